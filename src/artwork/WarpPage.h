#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

namespace vt {

// One call of a warp page function. Its text is exactly what a web page
// would run; a native page reads the values instead.
class WarpPageCall {
public:
    enum class Function { setState, setArtwork, renderBackgroundFrame, disposeBackground };

    static WarpPageCall setState(double saturation, bool running);
    static WarpPageCall setArtwork(const QImage& cover);
    static WarpPageCall renderBackgroundFrame();
    static WarpPageCall disposeBackground();

    Function function() const { return m_function; }
    double saturation() const { return m_saturation; }
    bool running() const { return m_running; }
    const QImage& cover() const { return m_cover; }

    // "window.setState(1.5, true)", "window.setArtwork('data:image/png;base64,…')",
    // "window.renderBackgroundFrame()", "window.disposeBackground()". A cover's
    // text encodes it as PNG on request, so a native page never pays for it;
    // a cover that cannot be encoded gives an empty text.
    QString text() const;

    // The shortest decimal that reads back as the same double, with ".0"
    // after a whole number: 1.5, 0.375, 3.0.
    static QString number(double value);

private:
    explicit WarpPageCall(Function function) : m_function(function) {}

    Function m_function;
    double m_saturation = 0;
    bool m_running = false;
    QImage m_cover;
};

// The page that draws the warp background. Calls arrive in order and never
// wait for the page; a completion, where one is given, runs on the main
// thread once the page has carried the call out, whether or not it worked.
class WarpPage : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void run(const WarpPageCall& call, std::function<void()> completion = {}) = 0;
    // The size of the page's canvas in device-independent pixels.
    virtual void resize(const QSize& size) = 0;

signals:
    // The page has finished loading and takes calls.
    void loaded();
};

} // namespace vt
