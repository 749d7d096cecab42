#include "host/controls/windowframe.h"

#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace host {

namespace {
constexpr Qt::WindowStates kOtherStates = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
}

WindowFrame::WindowFrame(QWidget *window, std::function<void()> reapply)
    : window_(window)
    , reapply_(std::move(reapply))
{
    settleTimer_.setInterval(50);
    connect(&settleTimer_, &QTimer::timeout, this, [this] {
        if (--settleChecks_ <= 0)
            settleTimer_.stop();
        note();
    });
}

bool WindowFrame::isNormal() const
{
    return !(window_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
}

QMargins WindowFrame::live() const
{
    if (!window_->isWindow() || !window_->windowHandle())
        return {};
    const QRect f = window_->frameGeometry(), g = window_->geometry();
    return { g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom() };
}

QMargins WindowFrame::outer() const
{
    if (isNormal() && normal_)
        return *normal_;
    return live();
}

void WindowFrame::geometryApplied()
{
    if (settling_ && !appliedWhileSettling_) {
        appliedWhileSettling_ = true;
        // Looked for a few times a second, for a while.
        settleChecks_ = 40;
        settleTimer_.start();
    }
}

void WindowFrame::stateChanged(QEvent *event)
{
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    if ((change->oldState() & kOtherStates) && !(window_->windowState() & kOtherStates)
        && window_->isVisible()) {
        // The window manager changes the frame some time after the state.
        settling_ = true;
        frameBeingLeft_ = live();
    }
}

void WindowFrame::shown()
{
    QTimer::singleShot(0, this, [this] { note(); });
}

// The stored size is the outer one: once the frame of a normal window is
// known, the inner geometry is set again so that the window does not grow
// by a frame at every start.
void WindowFrame::note()
{
    if (!window_->isVisible() || !isNormal())
        return;
    const QMargins now = live();
    if (now.isNull() || (settling_ && now == frameBeingLeft_))
        return;
    const bool reapply = !normal_ || appliedWhileSettling_;
    normal_ = now;
    settling_ = false;
    appliedWhileSettling_ = false;
    settleTimer_.stop();
    if (reapply)
        reapply_();
}

} // namespace host
