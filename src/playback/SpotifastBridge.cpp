/*
 * Talks to Spotifast by running the executable of its live process with arguments. Commands and
 * state reads both go through run() on m_executor, since it waits for the child process; a command
 * keeps only whether there was output to return, while a read passes the text to report(), which
 * parses one tab-separated line. Failures come back as false or an empty optional.
 */
#include "SpotifastBridge.h"

#include "core/ExecutorCall.h"

#include <QLocale>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// A decimal number, finite: "nan" and "inf" are no durations.
std::optional<double> decimal(const QString& text)
{
    bool ok = false;
    // The C locale keeps "." as the decimal point whatever the user's region.
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

SpotifastBridge::SpotifastBridge(Workspace& workspace, ChildProcess& processes)
    : m_workspace(workspace), m_processes(processes)
{
}

std::optional<QString> SpotifastBridge::run(const QStringList& arguments)
{
    // Only the user's own processes, in a stable order; the executable is the
    // one the system names for that process, never one found by name.
    const std::vector<Workspace::RunningProcess> processes = m_workspace.processesNamed(QStringLiteral("spotifast"));
    const auto found = std::min_element(processes.begin(), processes.end(),
                                        [](const auto& a, const auto& b) { return a.pid < b.pid; });
    // With no such process min_element returns end(), so that test must come before the path is
    // read.
    if (found == processes.end() || found->executablePath.isEmpty()) {
        return std::nullopt;
    }
    const auto output = m_processes.run(found->executablePath, arguments, {timeout, outputLimit});
    if (!output) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(*output);
    // Output flagged as invalid UTF-8 is dropped whole, so no replacement characters reach a
    // title.
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

QCoro::Task<bool> SpotifastBridge::command(QStringList arguments)
{
    // The job holds this, so the bridge must outlive a run in progress.
    auto job = [this, arguments] { return run(arguments).has_value(); };
    co_return co_await callOn(m_executor, job);
}

QCoro::Task<std::optional<MusicSnapshot>> SpotifastBridge::readSnapshot()
{
    auto job = [this]() -> std::optional<MusicSnapshot> {
        const auto output = run({QStringLiteral("now-playing"), QStringLiteral("--raw")});
        return output ? report(*output) : std::nullopt;
    };
    co_return co_await callOn(m_executor, job);
}

std::optional<MusicSnapshot> SpotifastBridge::report(const QString& line)
{
    // Only line breaks are stripped, not all white space: with no artwork the line ends in a tab,
    // and trimming that would leave nine fields and fail the count below.
    QString text = line;
    while (!text.isEmpty() && (text.front() == u'\n' || text.front() == u'\r')) {
        text.remove(0, 1);
    }
    while (!text.isEmpty() && (text.back() == u'\n' || text.back() == u'\r')) {
        text.chop(1);
    }
    const QStringList fields = text.split(u'\t');
    if (fields.size() < 10 || fields[1].isEmpty()) {
        return std::nullopt;
    }
    const auto duration = decimal(fields[4]);
    const auto position = decimal(fields[5]);
    if (!duration || !position) {
        return std::nullopt;
    }
    const QString& shuffle = fields[7];
    const QString& repeat = fields[8];

    MusicSnapshot report;
    report.source = PlaybackSource::system;
    // The identifier is put together from title, artist and album, so tracks that agree in all
    // three count as the same one.
    report.trackID = fields[1] + u'|' + fields[2] + u'|' + fields[3];
    report.title = fields[1];
    report.artist = fields[2];
    report.album = fields[3];
    // Milliseconds become seconds: 215000 gives 215.
    report.duration = *duration / 1000;
    report.position = *position / 1000;
    report.isPlaying = fields[0] == QLatin1StringView("playing");
    report.shuffleEnabled = shuffle == QLatin1StringView("on");
    report.repeatEnabled = repeat == QLatin1StringView("context") || repeat == QLatin1StringView("track");
    const QUrl artwork(fields[9], QUrl::StrictMode);
    // Unusable artwork leaves the URL unset but does not reject the report.
    if (!fields[9].isEmpty() && artwork.isValid()) {
        report.artworkURL = artwork;
    }
    report.sourceName = QStringLiteral("Spotifast");
    report.sourceBundleIdentifier = pseudoBundleIdentifier();
    // A word other than "on" or "off" marks shuffle as unsupported, not merely off. Repeat works
    // the same way with its three words; "track" sets both repeatEnabled and repeatOne, "context"
    // only the first.
    report.supportsShuffle = shuffle == QLatin1StringView("on") || shuffle == QLatin1StringView("off");
    report.supportsRepeat = repeat == QLatin1StringView("off") || repeat == QLatin1StringView("context")
        || repeat == QLatin1StringView("track");
    report.repeatOne = repeat == QLatin1StringView("track");
    return report;
}

} // namespace vt
