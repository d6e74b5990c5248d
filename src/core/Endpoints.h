#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace vt {

// Every service address and fixed identifier in one place. The shipped values
// are compiled in; tests build their own with loopback addresses.
struct Endpoints {
    QUrl lrclib;
    QUrl spotifyAccounts;
    QUrl spotifyApi;
    QUrl catalogSearch;
    QUrl lyricsBackend;
    QUrl spicyApi;
    QUrl spicyProfileSite;
    QString spotifyTrackLinkHost;
    QStringList imageHosts;
    QString spicyKeyPrefix;
    QString spicyKeyPrefixAlt;
    QString spotifyClientId;
    // Named in the settings' warning never to enter a secret key.
    QString spicySecretKeyPrefix;
    // Pages the settings window links to; empty where none is configured.
    QUrl spicyDeveloperSite;
    QUrl productSite;
    QString supportEmail;
    QUrl lrclibSite;
    QUrl mediaRemoteAdapterPage;

    static const Endpoints& shipped();

    // A base a request may go to: https anywhere, plain http only to loopback.
    static bool isUsableBase(const QUrl& base);
    static bool isLoopback(const QUrl& url);
};

} // namespace vt
