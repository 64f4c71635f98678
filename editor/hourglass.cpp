#include "editor/hourglass.h"

#include <QApplication>
#include <QCursor>

namespace zim {

namespace {

int g_depth = 0;
std::function<void()> g_onRelease;

void RunPendingMessages() {
    // Only what is already queued: no wait, and user input stays queued until the work is
    // done, so a click cannot start a second action in the middle of the first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void THourglass::Request() {
    if (g_depth++ == 0 && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    RunPendingMessages();
}

void THourglass::Release() {
    if (g_depth == 0)
        return;
    if (--g_depth == 0 && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
    if (g_onRelease)
        g_onRelease();
    RunPendingMessages();
}

int THourglass::Depth() {
    return g_depth;
}

void THourglass::SetOnRelease(std::function<void()> onRelease) {
    g_onRelease = std::move(onRelease);
}

}  // namespace zim
