/*
 * Stores the state each request asks for and appends the request's name to a single list, so a
 * test can check both the outcome and the order of calls. Only toggleFullScreen() and
 * miniaturize() emit a signal; the other requests change their fields silently.
 */
#include "RecordingPlayerWindow.h"

namespace vt::test {

RecordingPlayerWindow::RecordingPlayerWindow(bool panel, QObject* parent) : PlayerWindow(parent), m_panel(panel)
{
}

void RecordingPlayerWindow::setFloatingPanel(bool floating)
{
    floatingPanel = floating;
    orders.append(QStringLiteral("floating"));
}

void RecordingPlayerWindow::setLevel(int value)
{
    level = value;
    orders.append(QStringLiteral("level"));
}

void RecordingPlayerWindow::setCollectionBehavior(quint64 value)
{
    behavior = value;
    orders.append(QStringLiteral("behavior"));
}

void RecordingPlayerWindow::orderOut()
{
    visible = false;
    orders.append(QStringLiteral("orderOut"));
}

void RecordingPlayerWindow::orderFront()
{
    visible = true;
    orders.append(QStringLiteral("orderFront"));
}

void RecordingPlayerWindow::deminiaturize()
{
    miniaturizedState = false;
    orders.append(QStringLiteral("deminiaturize"));
}

void RecordingPlayerWindow::makeKeyAndOrderFront()
{
    // This leaves miniaturizedState alone: a miniaturized window still reports itself so until
    // deminiaturize() is called or the test clears the flag.
    visible = true;
    orders.append(QStringLiteral("makeKeyAndOrderFront"));
}

void RecordingPlayerWindow::toggleFullScreen()
{
    fullScreen = !fullScreen;
    orders.append(QStringLiteral("toggleFullScreen"));
    // Emitted last, so a slot that reads isFullScreen() or the orders already sees the new state.
    emit fullScreenChanged();
}

void RecordingPlayerWindow::miniaturize()
{
    miniaturizedState = true;
    orders.append(QStringLiteral("miniaturize"));
    emit miniaturized();
}

void RecordingPlayerWindow::close()
{
    visible = false;
    orders.append(QStringLiteral("close"));
}

} // namespace vt::test
