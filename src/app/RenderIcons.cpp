// Draws the application's icon into a hicolor theme folder at build time:
// vt_render_icons <folder> <pixels>... writes <folder>/<n>x<n>/apps/<id>.png.

#include "shell/ApplicationIcon.h"
#include "shell/ApplicationIdentity.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    // Exit code 2 means a bad command line, 1 a failed write.
    if (argc < 3) {
        std::fputs("usage: vt_render_icons <folder> <pixels>...\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Sizes are checked as they come up, so a bad one ends the run with the icons before it
    // already written.
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int pixels = QString::fromLatin1(argv[i]).toInt(&ok);
        if (!ok || pixels <= 0) {
            std::fprintf(stderr, "vt_render_icons: not a size: %s\n", argv[i]);
            return 2;
        }
        // The second arg() fills both places of %2: 48 gives <folder>/48x48/apps.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(pixels);
        const QString path = dir + QLatin1Char('/') + QLatin1StringView(vt::ApplicationIdentity::desktopFileName)
            + QStringLiteral(".png");
        // mkpath also succeeds when the folder is already there, so a build can run this again.
        if (!QDir().mkpath(dir) || !vt::ApplicationIcon::image(pixels).save(path, "PNG")) {
            std::fprintf(stderr, "vt_render_icons: could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
