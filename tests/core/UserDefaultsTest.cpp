/*
 * Checks that the settings store reads loosely and does not hang, whatever stands where its file
 * or lock should be. ConfigHome, TempDefaults and SettingsFolder each give a store a file of its
 * own, and a test plants an obstacle before or while the store runs. Work that might block runs on
 * a second thread in finishesInTime or in a child process in inChild, both with a deadline.
 * CoreWarnings collects what the store logged, and a second store or a plain read of the file
 * shows what was really saved. One test checks the service addresses in Endpoints.
 */
#include "core/UserDefaults.h"
#include "core/Endpoints.h"
#include "support/TempDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <grp.h>
#include <iostream>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vt;

namespace {

// A config home of its own, with an empty system folder beside it.
class ConfigHome {
public:
    // The old values are read in the initialiser list, before the body overwrites the variables.
    // An unset variable is read, and later put back, as an empty one, which the XDG base directory
    // specification treats like unset.
    ConfigHome() : m_previousHome(qgetenv("XDG_CONFIG_HOME")), m_previousDirs(qgetenv("XDG_CONFIG_DIRS"))
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("home/Versetide"));
        QDir(m_dir.path()).mkpath(QStringLiteral("system"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home()));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(system()));
        // QSettings keeps the folders it found first for the whole process.
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            // Without this, a second ConfigHome in the same process would leave QSettings with the
            // folders of the first, which are deleted by then.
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

// Fails when something already stands at the path, so what a test plants cannot be mistaken for
// something left over.
bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool isFifo(const QString& path)
{
    struct stat info {};
    // lstat looks at the entry itself, so a link to a FIFO does not count as one.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Runs the work on a thread of its own. Should it block on the FIFO, the
// FIFO is opened from the other end past the deadline until the work
// returns, so that the test fails instead of hanging.
bool finishesInTime(const QString& fifo, const std::function<void()>& work)
{
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    // The promise is set as the last step, so a ready future means that the work has returned. The
    // lambda holds references to this function's locals, which stay alive because the thread is
    // joined before the return.
    std::thread thread([&] {
        work();
        finished.set_value();
    });
    const bool inTime = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    const QByteArray path = QFile::encodeName(fifo);
    // A reader held open, so that a writer let through is not killed by SIGPIPE.
    const int reader = inTime ? -1 : ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Each round frees whichever side the work is stuck on: reading empties a full pipe for a
    // blocked writer, and opening the write end and closing it again gives a blocked reader its
    // end of file. When the work is in time, the future is ready at once and the loop does not
    // run.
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
        // Other messages are swallowed while the handler is installed; they are not passed on to
        // the previous one.
        if (type == QtWarningMsg && qstrcmp(context.category, "vt.core") == 0) {
            s_lines.append(message);
        }
    }
    // Static because a Qt message handler is a plain function without an object pointer. Two
    // CoreWarnings alive at once would therefore share, and clear, one list.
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
    // boolean() turns text it cannot read as a yes or no into false, just like an absent key;
    // optionalBoolean() tells such text apart from a real false.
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
    // A slash in a QSettings key separates groups, so this key would become a nested entry if the
    // map were spread over several keys.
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
        // Returns an empty string when planting failed, which the assertion below turns into a
        // failure instead of testing an ordinary file.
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
             // A folder leaves no FIFO to let go of, but the result must not be empty, so it names
             // a path where nothing exists; opening that just fails.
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

        // Both flags start as the opposite of what is expected, so a start that never set them
        // would fail the test.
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
        // Only after this has joined the thread may the results and the log be read without a
        // race.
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
        // QDir::System is what makes a FIFO show up in the listing, and QDir::Hidden would show a
        // temporary file or lock whose name starts with a dot.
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
    // One level above the user's own file is the one QSettings shares between all applications of
    // an organisation and falls back to for missing keys.
    const QString fifo = config.home() + QStringLiteral("/Versetide.conf");
    ASSERT_TRUE(makeFifo(fifo));
    const auto start = [&] {
        UserDefaults defaults;
        // Only the fallback is unusable here, so unlike in the test above the store must go on
        // saving.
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
    // A save that replaced the path with a new file, as a temporary file renamed into place would,
    // turns the link into a plain file and fails here.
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
        // The result is not checked because the lock may not exist at this point; were something
        // left at the path, creating the link would fail.
        QFile::remove(replaced);
        ASSERT_TRUE(QFile::link(fifo, replaced));
        CoreWarnings log;

        const auto save = [&] {
            temp->set(QStringLiteral("lyricsAnimation"), QStringLiteral("word"));
            temp->remove(QStringLiteral("provider"));
            temp->set(QStringLiteral("provider"), QStringLiteral("automatic"));
        };
        ASSERT_TRUE(finishesInTime(fifo, save)) << "the save blocked on the FIFO";
        // The store stops being persistent here, whereas a save that merely fails, as in the tests
        // further down, leaves it persistent.
        EXPECT_FALSE(temp->isPersistent());
        EXPECT_EQ(temp->string(QStringLiteral("lyricsAnimation")), QStringLiteral("word"));
        EXPECT_EQ(temp->string(QStringLiteral("provider")), QStringLiteral("automatic"));
        EXPECT_TRUE(QFileInfo(replaced).isSymLink());
        EXPECT_TRUE(isFifo(fifo)) << "the link's target is never replaced";
        EXPECT_TRUE(log.all().contains(QStringLiteral("not a regular file"))) << log.all().toStdString();
        // The contents are looked at only in the lock case: in the other one the path leads to the
        // FIFO, and opening that for reading could block.
        if (c.lock) {
            EXPECT_EQ(temp.fileContents(), "[General]\nprovider=spotify\n") << "the file keeps what was saved";
        }
    }
}

namespace {

// What a store saw in a child process, line by line as "name=value".
using Facts = QMap<QString, QString>;

// finished means that the child closed its end of the pipe before the deadline. When refused is
// not empty, the work was not run and facts holds no results of it.
struct Child {
    bool finished = false;
    // Why the child could not run the work (no ordinary user to run as).
    QString refused;
    Facts facts;
};

// Runs `work` in a child process, as an ordinary user when `unprivileged`
// and this runs as root (whom permission bits do not stop). A child still
// running after the deadline is killed, so that a store that hangs fails the
// test instead of hanging it.
// `reach` is a folder the work needs to enter.
Child inChild(bool unprivileged, const std::function<Facts()>& work, const QString& reach = QString())
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        QByteArray out;
        if (unprivileged && ::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            // The order matters: groups and group id go first, because a process that has given up
            // user 0 may no longer change them. Setting the real, effective and saved ids together
            // leaves no way back to root.
            if (!nobody || ::setgroups(0, nullptr) != 0
                || ::setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0
                || ::setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0) {
                out = "refused=no ordinary user to run as\n";
                [[maybe_unused]] const ssize_t written = ::write(channel[1], out.constData(), size_t(out.size()));
                ::_exit(0);
            }
            // access() goes by the real user id, which was just changed as well. X_OK on a folder
            // means permission to pass through it.
            if (!reach.isEmpty() && ::access(QFile::encodeName(reach).constData(), X_OK) != 0) {
                out = "refused=an ordinary user cannot reach the temporary folder\n";
                [[maybe_unused]] const ssize_t written = ::write(channel[1], out.constData(), size_t(out.size()));
                ::_exit(0);
            }
        }
        const Facts facts = work();
        for (auto fact = facts.cbegin(); fact != facts.cend(); ++fact) {
            QString value = fact.value();
            // One fact takes one line, so newlines inside a value are sent as \x1f and turned back
            // by the parent: "a\nb" travels as "a\x1fb".
            out += fact.key().toUtf8() + '=' + value.replace(u'\n', u'\x1f').toUtf8() + '\n';
        }
        // _exit ends the child without returning into the test, so it neither deletes the
        // temporary folder the parent still uses nor writes out its copy of the parent's buffered
        // output.
        [[maybe_unused]] const ssize_t written = ::write(channel[1], out.constData(), size_t(out.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    Child child;
    QByteArray in;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        // Worked out anew in each round, so a child that sends its output in pieces still has ten
        // seconds in all, not ten per piece.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{channel[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, int(left.count())) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t size = ::read(channel[0], buffer, sizeof buffer);
        // End of file comes once no write end is open. The parent closed its own above, so this
        // means that the child has ended.
        if (size <= 0) {
            child.finished = true;
            break;
        }
        in.append(buffer, size);
    }
    ::close(channel[0]);
    // The kill has to come before waitpid, which would otherwise wait as long as the stuck child
    // runs. waitpid then collects the child in either case.
    if (!child.finished) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (const QByteArray& line : in.split('\n')) {
        // Only the first equals sign separates, so a value may hold more:
        // "saved=[General]\x1flyricsAnimation=word" gives the name "saved" and the rest as value.
        // The empty piece after the last newline has none and is skipped.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0) {
            child.facts.insert(QString::fromUtf8(line.left(equals)),
                               QString::fromUtf8(line.mid(equals + 1)).replace(u'\x1f', u'\n'));
        }
    }
    child.refused = child.facts.value(QStringLiteral("refused"));
    return child;
}

bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QByteArray fileContents(const QString& path)
{
    // A file that cannot be opened reads as empty, so a link to nothing compares equal before and
    // after as long as nothing was created.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A lock as QLockFile writes it, by a process that is gone, an hour ago.
bool plantStaleLock(const QString& path)
{
    // A lock file holds the process number, the program and the host. The number lies above what
    // Linux gives out, so no running process can own it, and the host has to be this one, since a
    // process elsewhere cannot be looked up.
    const QByteArray contents = "2147483646\nversetide\n" + QSysInfo::machineHostName().toLocal8Bit() + '\n';
    const timeval past[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    return writeFile(path, contents) && ::utimes(QFile::encodeName(path).constData(), past) == 0;
}

bool giveTo(const QString& path, const char* user, mode_t mode)
{
    // Giving a file to another user needs root; without it this returns false and the case's
    // planting fails.
    const passwd* owner = ::getpwnam(user);
    const QByteArray name = QFile::encodeName(path);
    return owner && ::chown(name.constData(), owner->pw_uid, owner->pw_gid) == 0
        && ::chmod(name.constData(), mode) == 0;
}

// A folder for the settings file, in a temporary one that anyone may enter.
class SettingsFolder {
public:
    // QTemporaryDir makes its folder for the owner alone. Mode 0711 lets other users pass through
    // to the paths inside without listing them, which the child needs once it has become an
    // ordinary user.
    SettingsFolder()
    {
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0711);
        QDir(m_dir.path()).mkpath(QStringLiteral("Versetide"));
    }
    QString folder() const { return m_dir.filePath(QStringLiteral("Versetide")); }
    QString file() const { return folder() + QStringLiteral("/Versetide.conf"); }
    QString lock() const { return file() + QStringLiteral(".lock"); }
    QString elsewhere(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

const QByteArray savedBefore = "[General]\nprovider=spotify\n";

// Two saves of the kind a start and a resize make, and what the store shows
// after them.
Facts twoSaves(const QString& file)
{
    CoreWarnings log;
    UserDefaults defaults(file);
    Facts facts;
    facts.insert(QStringLiteral("provider"), defaults.string(QStringLiteral("provider")).value_or(QString()));
    defaults.set(QStringLiteral("lyricsAnimation"), QStringLiteral("word"));
    defaults.set(QStringLiteral("playerFrame"), QStringLiteral("10 20 300 400"));
    defaults.remove(QStringLiteral("gone"));
    facts.insert(QStringLiteral("lyricsAnimation"),
                 defaults.string(QStringLiteral("lyricsAnimation")).value_or(QString()));
    facts.insert(QStringLiteral("playerFrame"), defaults.string(QStringLiteral("playerFrame")).value_or(QString()));
    facts.insert(QStringLiteral("persistent"), defaults.isPersistent() ? QStringLiteral("yes") : QStringLiteral("no"));
    facts.insert(QStringLiteral("log"), log.all());
    return facts;
}

} // namespace

TEST(UserDefaultsTest, ASaveThatCannotBeMadeAtOnceIsGivenUpSaidAndKept)
{
    // What stands in the save's way, planted as root; whether the store runs
    // as an ordinary user; what the warning must name besides the file.
    struct Case {
        const char* name;
        bool unprivileged;
        std::function<bool(const SettingsFolder&)> plant;
        std::function<QString(const SettingsFolder&)> named;
    };
    const auto lock = [](const SettingsFolder& f) { return f.lock(); };
    const auto folder = [](const SettingsFolder& f) { return f.folder(); };
    const auto file = [](const SettingsFolder& f) { return f.file(); };
    const Case cases[] = {
        {"a lock that links to nothing", false,
         [](const SettingsFolder& f) { return QFile::link(f.elsewhere(QStringLiteral("nowhere")), f.lock()); }, lock},
        {"a lock that links to itself", false, [](const SettingsFolder& f) { return QFile::link(f.lock(), f.lock()); },
         lock},
        {"a lock held by a running program", false,
         [](const SettingsFolder& f) {
             // As QLockFile writes it for this very process.
             const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
             // The process number is the test's own, and the test outlives the child, so the child
             // finds a lock whose owner is running. The program name has to fit as well, because
             // QLockFile uses it to notice a number that was given to another program.
             return writeFile(f.lock(),
                              QByteArray::number(::getpid()) + '\n' + program.toLocal8Bit() + '\n'
                                  + QSysInfo::machineHostName().toLocal8Bit() + '\n');
         },
         lock},
        {"a stale lock in a read-only folder", true,
         [](const SettingsFolder& f) {
             // Removing a file needs write permission on its folder, so mode 0555 keeps the stale
             // lock in place although the settings file itself is writable.
             return plantStaleLock(f.lock()) && giveTo(f.file(), "nobody", 0644) && giveTo(f.folder(), "root", 0555);
         },
         lock},
        {"a FIFO beside a stale lock", false,
         [](const SettingsFolder& f) {
             // QLockFile guards the removal of a stale lock with a second lock of this name, so
             // blocking that one blocks the removal.
             return plantStaleLock(f.lock()) && makeFifo(f.lock() + QStringLiteral(".rmlock"));
         },
         lock},
        {"a link to nothing beside a stale lock", false,
         [](const SettingsFolder& f) {
             return plantStaleLock(f.lock())
                 && QFile::link(f.elsewhere(QStringLiteral("nowhere")), f.lock() + QStringLiteral(".rmlock"));
         },
         lock},
        {"a file that links to nothing", false,
         [](const SettingsFolder& f) {
             QFile::remove(f.file());
             // The target's folder exists and the target does not, so a save that followed the
             // link would create the file, which the check at the end looks for.
             return QDir().mkpath(f.elsewhere(QStringLiteral("dotfiles")))
                 && QFile::link(f.elsewhere(QStringLiteral("dotfiles/Versetide.conf")), f.file());
         },
         file},
        {"a file that links to itself", false,
         [](const SettingsFolder& f) { return QFile::remove(f.file()) && QFile::link(f.file(), f.file()); }, file},
        {"an unreadable file", true,
         [](const SettingsFolder& f) { return giveTo(f.folder(), "nobody", 0755) && giveTo(f.file(), "nobody", 0); },
         file},
        {"a read-only file", true,
         [](const SettingsFolder& f) { return giveTo(f.folder(), "nobody", 0755) && giveTo(f.file(), "nobody", 0444); },
         file},
        {"a file in a read-only folder", true,
         [](const SettingsFolder& f) { return giveTo(f.file(), "nobody", 0644) && giveTo(f.folder(), "root", 0555); },
         folder},
        {"a folder that is a file", false,
         [](const SettingsFolder& f) {
             return QDir(f.folder()).removeRecursively() && writeFile(f.folder(), savedBefore);
         },
         folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFolder settings;
        ASSERT_TRUE(writeFile(settings.file(), savedBefore));
        ASSERT_TRUE(c.plant(settings));
        const QFileInfo before(settings.file());
        const QByteArray contents = fileContents(settings.file());

        // The child works on its own copy of memory, so what the store saw comes back only as
        // facts. The temporary folder is passed too, so a user who cannot enter it is reported as
        // refused.
        const Child child = inChild(
            c.unprivileged, [&] { return twoSaves(settings.file()); }, settings.elsewhere(QString()));
        if (!child.refused.isEmpty()) {
            std::cout << c.name << ": not run, " << child.refused.toStdString() << '\n';
            continue;
        }
        if (!child.finished) {
            ADD_FAILURE() << "the save blocked";
            continue;
        }
        const Facts& seen = child.facts;
        EXPECT_EQ(seen.value(QStringLiteral("lyricsAnimation")), QStringLiteral("word")) << "kept for the session";
        EXPECT_EQ(seen.value(QStringLiteral("playerFrame")), QStringLiteral("10 20 300 400"));
        EXPECT_EQ(seen.value(QStringLiteral("persistent")), QStringLiteral("yes")) << "a later save tries again";
        const QString log = seen.value(QStringLiteral("log"));
        // twoSaves() makes two sets and a removal, but the warning must appear once, not per
        // attempt.
        EXPECT_EQ(log.count(QStringLiteral("Settings not saved")), 1) << log.toStdString();
        EXPECT_TRUE(log.contains(settings.file())) << log.toStdString();
        EXPECT_TRUE(log.contains(c.named(settings))) << log.toStdString();
        // Nothing was written, wherever a link leads.
        const QFileInfo after(settings.file());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(fileContents(settings.file()), contents);
        EXPECT_FALSE(QFileInfo::exists(settings.elsewhere(QStringLiteral("dotfiles/Versetide.conf"))));
        EXPECT_FALSE(QFileInfo::exists(settings.elsewhere(QStringLiteral("nowhere"))));
    }
}

TEST(UserDefaultsTest, ALaterSaveWritesWhatWasKept)
{
    SettingsFolder settings;
    ASSERT_TRUE(writeFile(settings.file(), savedBefore));
    // The lock cannot be taken while this link stands, so the first changes stay in memory.
    ASSERT_TRUE(QFile::link(settings.elsewhere(QStringLiteral("nowhere")), settings.lock()));
    const Child child = inChild(false, [&] {
        CoreWarnings log;
        UserDefaults defaults(settings.file());
        defaults.set(QStringLiteral("lyricsAnimation"), QStringLiteral("word"));
        defaults.remove(QStringLiteral("provider"));
        Facts facts;
        facts.insert(QStringLiteral("given up"), QString::fromUtf8(fileContents(settings.file())));
        QFile::remove(settings.lock());
        // Names just one key, yet this save must also carry out the earlier set and the earlier
        // removal that were given up.
        defaults.set(QStringLiteral("playerFrame"), QStringLiteral("10 20 300 400"));
        facts.insert(QStringLiteral("saved"), QString::fromUtf8(fileContents(settings.file())));
        // A stale lock left by a process that is gone is removed and taken.
        plantStaleLock(settings.lock());
        defaults.set(QStringLiteral("lyricsAnimation"), QStringLiteral("line"));
        facts.insert(QStringLiteral("after a stale lock"), QString::fromUtf8(fileContents(settings.file())));
        facts.insert(QStringLiteral("log"), log.all());
        return facts;
    });
    ASSERT_TRUE(child.finished) << "the save blocked";
    EXPECT_EQ(child.facts.value(QStringLiteral("given up")), QString::fromUtf8(savedBefore));
    // provider is gone and lyricsAnimation is there, though neither was touched again after the
    // lock was cleared.
    EXPECT_EQ(child.facts.value(QStringLiteral("saved")),
              QStringLiteral("[General]\nlyricsAnimation=word\nplayerFrame=10 20 300 400\n"));
    EXPECT_EQ(child.facts.value(QStringLiteral("after a stale lock")),
              QStringLiteral("[General]\nlyricsAnimation=line\nplayerFrame=10 20 300 400\n"));
    EXPECT_EQ(child.facts.value(QStringLiteral("log")).count(QStringLiteral("Settings not saved")), 1)
        << child.facts.value(QStringLiteral("log")).toStdString();
    EXPECT_FALSE(QFileInfo::exists(settings.lock()));
    EXPECT_FALSE(QFileInfo::exists(settings.lock() + QStringLiteral(".rmlock")));
}
