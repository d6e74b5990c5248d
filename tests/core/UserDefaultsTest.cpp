#include "core/UserDefaults.h"
#include "core/Endpoints.h"
#include "support/TempDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace vt;

namespace {

// A config home of its own, with an empty system folder beside it.
class ConfigHome {
public:
    ConfigHome() : m_previousHome(qgetenv("XDG_CONFIG_HOME")), m_previousDirs(qgetenv("XDG_CONFIG_DIRS"))
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("home/Versetide"));
        QDir(m_dir.path()).mkpath(QStringLiteral("system"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home()));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(system()));
        // QSettings keeps the folders it found first for the whole process.
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope, home());
            QSettings::setPath(format, QSettings::SystemScope, system());
        }
    }
    ~ConfigHome()
    {
        qputenv("XDG_CONFIG_HOME", m_previousHome);
        qputenv("XDG_CONFIG_DIRS", m_previousDirs);
    }

    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    QString system() const { return m_dir.filePath(QStringLiteral("system")); }
    QString file() const { return home() + QStringLiteral("/Versetide/Versetide.conf"); }
    QString elsewhere(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previousHome;
    QByteArray m_previousDirs;
};

bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool isFifo(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Runs the work on a thread of its own. Should it block on the FIFO, the
// FIFO is opened from the other end past the deadline until the work
// returns, so that the test fails instead of hanging.
bool finishesInTime(const QString& fifo, const std::function<void()>& work)
{
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread thread([&] {
        work();
        finished.set_value();
    });
    const bool inTime = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    const QByteArray path = QFile::encodeName(fifo);
    // A reader held open, so that a writer let through is not killed by SIGPIPE.
    const int reader = inTime ? -1 : ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        char sink[256];
        while (reader >= 0 && ::read(reader, sink, sizeof sink) > 0) {}
        const int writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ::close(writer);
        }
    }
    if (reader >= 0) {
        ::close(reader);
    }
    thread.join();
    return inTime;
}

// The warnings of the core's category logged while it lives.
class CoreWarnings {
public:
    CoreWarnings()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&CoreWarnings::handle);
    }
    ~CoreWarnings() { qInstallMessageHandler(m_previous); }
    QString all() const { return s_lines.join(u'\n'); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && qstrcmp(context.category, "vt.core") == 0) {
            s_lines.append(message);
        }
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

} // namespace

TEST(UserDefaultsTest, LooseReadsSurviveTheFile)
{
    test::TempDefaults temp;
    temp->set(QStringLiteral("flag"), true);
    temp->set(QStringLiteral("yesText"), QStringLiteral("yes"));
    temp->set(QStringLiteral("oneText"), QStringLiteral("1"));
    temp->set(QStringLiteral("otherText"), QStringLiteral("maybe"));
    temp->set(QStringLiteral("dim"), 0.25);
    temp->set(QStringLiteral("numericText"), QStringLiteral("1.7"));
    temp->set(QStringLiteral("word"), QStringLiteral("balanced"));

    // Read back through a second store, as after a restart: everything comes
    // from the file as text.
    const auto reread = temp.reopen();
    EXPECT_TRUE(reread->boolean(QStringLiteral("flag")));
    EXPECT_TRUE(reread->boolean(QStringLiteral("yesText")));
    EXPECT_TRUE(reread->boolean(QStringLiteral("oneText")));
    EXPECT_FALSE(reread->boolean(QStringLiteral("otherText")));
    EXPECT_EQ(reread->optionalBoolean(QStringLiteral("otherText")), std::nullopt);
    EXPECT_FALSE(reread->boolean(QStringLiteral("absent")));
    EXPECT_DOUBLE_EQ(reread->number(QStringLiteral("dim")), 0.25);
    EXPECT_DOUBLE_EQ(reread->number(QStringLiteral("numericText")), 1.7);
    EXPECT_DOUBLE_EQ(reread->number(QStringLiteral("word")), 0);
    EXPECT_EQ(reread->optionalNumber(QStringLiteral("word")), std::nullopt);
    EXPECT_EQ(reread->optionalNumber(QStringLiteral("absent")), std::nullopt);
    EXPECT_EQ(reread->string(QStringLiteral("word")), QStringLiteral("balanced"));
    EXPECT_EQ(reread->string(QStringLiteral("absent")), std::nullopt);
    EXPECT_TRUE(reread->contains(QStringLiteral("dim")));
    EXPECT_FALSE(reread->contains(QStringLiteral("absent")));
}

TEST(UserDefaultsTest, AMapIsOneValue)
{
    test::TempDefaults temp;
    QVariantMap mappings;
    mappings.insert(QStringLiteral("spotify:abc|1.00"), QStringLiteral("4uLU6hMCjMI75M1A2tKUQC"));
    mappings.insert(QStringLiteral("key/with/slashes"), QStringLiteral("x"));
    temp->set(QStringLiteral("spicyTrackMappings"), mappings);

    const auto reread = temp.reopen();
    EXPECT_EQ(reread->map(QStringLiteral("spicyTrackMappings")), mappings);
    EXPECT_FALSE(reread->contains(QStringLiteral("spicyTrackMappings/key")));
    EXPECT_TRUE(reread->map(QStringLiteral("absent")).isEmpty());

    reread->remove(QStringLiteral("spicyTrackMappings"));
    EXPECT_FALSE(temp.reopen()->contains(QStringLiteral("spicyTrackMappings")));
}

TEST(EndpointsTest, ShippedDefaultsAndUsableBases)
{
    const Endpoints& shipped = Endpoints::shipped();
    EXPECT_EQ(shipped.lrclib, QUrl(QStringLiteral("https://lrclib.net")));
    EXPECT_EQ(shipped.spotifyAccounts, QUrl(QStringLiteral("https://accounts.spotify.com")));
    EXPECT_EQ(shipped.spotifyApi, QUrl(QStringLiteral("https://api.spotify.com")));
    EXPECT_EQ(shipped.catalogSearch, QUrl(QStringLiteral("https://itunes.apple.com")));
    EXPECT_EQ(shipped.spotifyTrackLinkHost, QStringLiteral("open.spotify.com"));
    EXPECT_EQ(shipped.imageHosts,
              (QStringList{QStringLiteral("googleusercontent.com"), QStringLiteral("yt3.ggpht.com")}));

    struct Case {
        const char* url;
        bool usable;
    };
    for (const Case& c :
         {Case{"https://lrclib.net", true}, Case{"http://127.0.0.1:8080", true}, Case{"http://localhost:1", true},
          Case{"http://[::1]:9/", true}, Case{"http://lrclib.net", false}, Case{"ftp://127.0.0.1", false},
          Case{"", false}, Case{"https://", false}}) {
        EXPECT_EQ(Endpoints::isUsableBase(QUrl(QString::fromUtf8(c.url))), c.usable) << c.url;
    }
}

TEST(UserDefaultsTest, ASettingsFileThatIsNoRegularFileOpensAtOnceWithTheDefaults)
{
    // What is put in the file's place; the FIFO to let go of should the open block.
    struct Case {
        const char* name;
        std::function<QString(const ConfigHome&)> plant;
    };
    const Case cases[] = {
        {"a FIFO", [](const ConfigHome& c) { return makeFifo(c.file()) ? c.file() : QString(); }},
        {"a link to a FIFO",
         [](const ConfigHome& c) {
             const QString fifo = c.elsewhere(QStringLiteral("pipe"));
             return makeFifo(fifo) && QFile::link(fifo, c.file()) ? fifo : QString();
         }},
        {"a folder",
         [](const ConfigHome& c) {
             QDir().mkpath(c.file());
             return c.elsewhere(QStringLiteral("none"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigHome config;
        const QString fifo = c.plant(config);
        ASSERT_FALSE(fifo.isEmpty());
        const QFileInfo before(config.file());
        CoreWarnings log;

        bool persistent = true;
        bool hadValue = true;
        std::optional<QString> readBack;
        const auto start = [&] {
            UserDefaults defaults;
            persistent = defaults.isPersistent();
            hadValue = defaults.contains(QStringLiteral("lyricsAnimation"));
            // A start writes back the lyrics style it normalised.
            defaults.set(QStringLiteral("lyricsAnimation"), QStringLiteral("word"));
            defaults.set(QStringLiteral("gone"), true);
            defaults.remove(QStringLiteral("gone"));
            readBack = defaults.string(QStringLiteral("lyricsAnimation"));
            EXPECT_FALSE(defaults.contains(QStringLiteral("gone")));
            EXPECT_EQ(defaults.fileName(), config.file());
        };
        ASSERT_TRUE(finishesInTime(fifo, start)) << "the open blocked on the settings file";

        EXPECT_FALSE(persistent);
        EXPECT_FALSE(hadValue) << "starts from the defaults";
        EXPECT_EQ(readBack, QStringLiteral("word")) << "values live in memory";
        EXPECT_TRUE(log.all().contains(config.file())) << log.all().toStdString();
        EXPECT_TRUE(log.all().contains(QStringLiteral("default settings"))) << log.all().toStdString();
        // What stood there still does, and nothing was saved beside it.
        const QFileInfo after(config.file());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_FALSE(after.isFile());
        if (fifo != config.elsewhere(QStringLiteral("none"))) {
            EXPECT_TRUE(isFifo(fifo));
        }
        EXPECT_EQ(QDir(config.home() + QStringLiteral("/Versetide"))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Versetide.conf")});
    }
}

TEST(UserDefaultsTest, ASharedFileThatIsNoRegularFileLeavesTheUsersOwn)
{
    ConfigHome config;
    {
        QFile file(config.file());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nprovider=spotify\n");
    }
    const QString fifo = config.home() + QStringLiteral("/Versetide.conf");
    ASSERT_TRUE(makeFifo(fifo));
    const auto start = [&] {
        UserDefaults defaults;
        EXPECT_TRUE(defaults.isPersistent());
        EXPECT_EQ(defaults.string(QStringLiteral("provider")), QStringLiteral("spotify"));
        defaults.set(QStringLiteral("lyricsAnimation"), QStringLiteral("word"));
    };
    ASSERT_TRUE(finishesInTime(fifo, start)) << "the open blocked on the shared file";
    EXPECT_EQ(UserDefaults(config.file()).string(QStringLiteral("lyricsAnimation")), QStringLiteral("word"));
    EXPECT_TRUE(isFifo(fifo));
}

TEST(UserDefaultsTest, ALinkToARegularFileIsWrittenThrough)
{
    ConfigHome config;
    const QString dotfile = config.elsewhere(QStringLiteral("dotfiles/Versetide.conf"));
    QDir().mkpath(QFileInfo(dotfile).path());
    {
        QFile file(dotfile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nprovider=spotify\n");
    }
    ASSERT_TRUE(QFile::link(dotfile, config.file()));
    {
        UserDefaults defaults;
        ASSERT_TRUE(defaults.isPersistent());
        EXPECT_EQ(defaults.string(QStringLiteral("provider")), QStringLiteral("spotify"));
        defaults.set(QStringLiteral("lyricsAnimation"), QStringLiteral("word"));
    }
    EXPECT_TRUE(QFileInfo(config.file()).isSymLink()) << "the link stays a link";
    EXPECT_EQ(QFileInfo(config.file()).symLinkTarget(), dotfile);
    EXPECT_EQ(UserDefaults(dotfile).string(QStringLiteral("lyricsAnimation")), QStringLiteral("word"));
}

TEST(UserDefaultsTest, AFileThatTurnsIntoNoRegularFileIsNeverWritten)
{
    // While the program runs, the file or its lock is replaced by a link to a
    // FIFO (or by a FIFO).
    const struct {
        const char* name;
        bool lock;
    } cases[] = {{"the file", false}, {"its lock", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDefaults temp;
        temp->set(QStringLiteral("provider"), QStringLiteral("spotify"));
        ASSERT_TRUE(temp->isPersistent());
        const QString fifo = temp.path() + QStringLiteral(".pipe");
        ASSERT_TRUE(makeFifo(fifo));
        const QString replaced = c.lock ? temp.path() + QStringLiteral(".lock") : temp.path();
        QFile::remove(replaced);
        ASSERT_TRUE(QFile::link(fifo, replaced));
        CoreWarnings log;

        const auto save = [&] {
            temp->set(QStringLiteral("lyricsAnimation"), QStringLiteral("word"));
            temp->remove(QStringLiteral("provider"));
            temp->set(QStringLiteral("provider"), QStringLiteral("automatic"));
        };
        ASSERT_TRUE(finishesInTime(fifo, save)) << "the save blocked on the FIFO";
        EXPECT_FALSE(temp->isPersistent());
        EXPECT_EQ(temp->string(QStringLiteral("lyricsAnimation")), QStringLiteral("word"));
        EXPECT_EQ(temp->string(QStringLiteral("provider")), QStringLiteral("automatic"));
        EXPECT_TRUE(QFileInfo(replaced).isSymLink());
        EXPECT_TRUE(isFifo(fifo)) << "the link's target is never replaced";
        EXPECT_TRUE(log.all().contains(QStringLiteral("not a regular file"))) << log.all().toStdString();
        if (c.lock) {
            EXPECT_EQ(temp.fileContents(), "[General]\nprovider=spotify\n") << "the file keeps what was saved";
        }
    }
}
