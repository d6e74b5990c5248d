# Service addresses and fixed identifiers, compiled in. Services without a
# public address stay empty; the features that need them say so at run time.
set(VT_LRCLIB_BASE "https://lrclib.net" CACHE STRING "LRCLIB base address")
set(VT_SPOTIFY_ACCOUNTS_BASE "https://accounts.spotify.com" CACHE STRING "Spotify accounts service")
set(VT_SPOTIFY_API_BASE "https://api.spotify.com" CACHE STRING "Spotify Web API")
set(VT_CATALOG_SEARCH_BASE "https://itunes.apple.com" CACHE STRING "Catalog search service")
set(VT_SPOTIFY_TRACK_LINK_HOST "open.spotify.com" CACHE STRING "Host of Spotify track links")
set(VT_IMAGE_HOSTS "googleusercontent.com;yt3.ggpht.com" CACHE STRING "Image hosts whose addresses can be widened")
set(VT_LYRICS_BACKEND_BASE "" CACHE STRING "The program's own lyrics backend")
set(VT_SPICY_API_BASE "" CACHE STRING "Spicy Lyrics API")
set(VT_SPICY_PROFILE_SITE "" CACHE STRING "Spicy Lyrics profile site")
set(VT_SPICY_KEY_PREFIX "" CACHE STRING "First accepted prefix of a Spicy Lyrics publishable key")
set(VT_SPICY_KEY_PREFIX_ALT "" CACHE STRING "Second accepted prefix of a Spicy Lyrics publishable key")
set(VT_SPOTIFY_CLIENT_ID "" CACHE STRING "Spotify application client identifier")
set(VT_SPICY_SECRET_KEY_PREFIX "" CACHE STRING "Prefix of a Spicy Lyrics secret key, named in the warning")
set(VT_SPICY_DEVELOPER_SITE "" CACHE STRING "Spicy Lyrics developer site (documentation and dashboard)")
set(VT_PRODUCT_SITE "" CACHE STRING "The product's web site (release notes, install guide, privacy policy)")
set(VT_SUPPORT_EMAIL "" CACHE STRING "The product's support e-mail address")
set(VT_LRCLIB_SITE "https://lrclib.net" CACHE STRING "LRCLIB web site")
set(VT_MEDIAREMOTE_ADAPTER_PAGE "https://github.com/ungive/mediaremote-adapter" CACHE STRING
    "Source and licence page of the MediaRemote adapter")

set(VT_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
string(REPLACE ";" "," VT_IMAGE_HOSTS_LIST "${VT_IMAGE_HOSTS}")
configure_file("${PROJECT_SOURCE_DIR}/src/core/EndpointDefaults.h.in"
               "${VT_GENERATED_DIR}/EndpointDefaults.h" @ONLY)
