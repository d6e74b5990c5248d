/*
 * Builds page calls as plain values: each factory fills just the fields its function uses, and
 * text() turns them into script on request, with number() writing the saturation.
 */
#include "WarpPage.h"

#include <QBuffer>

#include <charconv>
#include <cmath>

namespace vt {

WarpPageCall WarpPageCall::setState(double saturation, bool running)
{
    WarpPageCall call(Function::setState);
    call.m_saturation = saturation;
    call.m_running = running;
    return call;
}

WarpPageCall WarpPageCall::setArtwork(const QImage& cover)
{
    WarpPageCall call(Function::setArtwork);
    // QImage shares its pixels until one side is written to, so this copies no pixel data.
    call.m_cover = cover;
    return call;
}

WarpPageCall WarpPageCall::renderBackgroundFrame()
{
    return WarpPageCall(Function::renderBackgroundFrame);
}

WarpPageCall WarpPageCall::disposeBackground()
{
    return WarpPageCall(Function::disposeBackground);
}

QString WarpPageCall::text() const
{
    switch (m_function) {
    case Function::setState:
        return QStringLiteral("window.setState(%1, %2)")
            .arg(number(m_saturation), m_running ? QStringLiteral("true") : QStringLiteral("false"));
    case Function::setArtwork: {
        QByteArray png;
        QBuffer buffer(&png);
        if (m_cover.isNull() || !buffer.open(QIODevice::WriteOnly) || !m_cover.save(&buffer, "PNG")) {
            return {};
        }
        // Base64 holds no quote or backslash, so the data cannot end the quoted script string
        // early.
        return QStringLiteral("window.setArtwork('data:image/png;base64,") + QString::fromLatin1(png.toBase64())
            + QStringLiteral("')");
    }
    case Function::renderBackgroundFrame:
        return QStringLiteral("window.renderBackgroundFrame()");
    case Function::disposeBackground:
        return QStringLiteral("window.disposeBackground()");
    }
    return {};
}

QString WarpPageCall::number(double value)
{
    char digits[64];
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out.
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    QString text = QString::fromLatin1(digits, int(result.ptr - digits));
    // 3.0 arrives as "3" and gains ".0"; 1e30 arrives as "1e+30" and stays, as do infinity and
    // NaN.
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e')) {
        text += QStringLiteral(".0");
    }
    return text;
}

} // namespace vt
