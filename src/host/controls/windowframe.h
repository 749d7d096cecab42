// The frame that the window manager puts around a top-level window. Qt
// learns it only after the window is shown, and after a maximized or
// minimized window is restored it reports the old frame for a while: the
// new one comes without an event of its own. This keeps the frame of a
// normal window once seen, so that an outer geometry in twips can be
// turned into the inner one that Qt places.
#pragma once

#include <QMargins>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class QEvent;
class QWidget;

namespace host {

class WindowFrame : public QObject {
public:
    // reapply sets the window's inner geometry again from outer(); it runs
    // when the normal frame first shows, and when a geometry set while the
    // window was leaving another state can now be placed right.
    WindowFrame(QWidget *window, std::function<void()> reapply);

    // The frame as Qt reports it now.
    QMargins live() const;
    // The frame the window reckons with: the normal frame, once seen, while
    // the window is normal; otherwise the live one.
    QMargins outer() const;
    bool known() const { return normal_.has_value(); }

    // Called when a geometry is applied to a normal window.
    void geometryApplied();
    // The window's events that may show a new frame.
    void stateChanged(QEvent *event);
    void shown();
    void note();

private:
    bool isNormal() const;

    QWidget *window_;
    std::function<void()> reapply_;
    std::optional<QMargins> normal_;
    QMargins frameBeingLeft_;
    bool settling_ = false; // left another state; the frame may still be the old one
    bool appliedWhileSettling_ = false;
    QTimer settleTimer_;
    int settleChecks_ = 0;
};

} // namespace host
