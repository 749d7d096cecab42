#include "frmsdi.h"
#include "recovery.h"

#include "hiddenpanes.h"
#include "layout.h"
#include "startup.h"

#include "host/dialogs/hostui.h"
#include "host/files/names.h"
#include "host/controls/pictures.h"
#include "host/system/screenfonts.h"
#include "host/controls/units.h"

#include <QCloseEvent>
#include <QWindowStateChangeEvent>
#include <QMoveEvent>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace shell {

using host::kMainWindowVerticalUnit;

FrmSdi::FrmSdi(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmSDI"));
    SetCaption(QStringLiteral("Scrivlet - Untitled"));
    setWindowIcon(host::picture(QStringLiteral("app")));
    createControls();
    createFileMenu();
    createEditMenu();
    createViewMenu();
    createOptionsMenu();
    createFavoritesMenu();
    createHelpMenu();
    createPopupMenus();
    wireToolbar();
    wirePanes();
    wireFormatting();
    wireOutput();
    wireFileTree();
    createSearch();
    CMDialog1.Filter = QStringLiteral(
        "Text Files (*.txt)|*.txt|HTML Files (*.htm,*.html)|*.htm;*.html|MS-DOS Batch Files (*.bat)|*.bat|"
        "Windows System Files (*.ini,*.inf)|*.ini;*.inf|LOG Files (*.log)|*.log|Registry Files (*.reg)|*.reg|"
        "All Files (*.*)|*.*");
    settleTimer_.setInterval(50);
    connect(&settleTimer_, &QTimer::timeout, this, [this] {
        if (--settleChecks_ <= 0)
            settleTimer_.stop();
        noteFrame();
    });
    applyOuterGeometry();
    if (qEnvironmentVariable("SCRIVLET_SHOW_HIDDEN_PANES") == QLatin1String("1"))
        ShowHiddenPanes(*this);
}

FrmSdi::~FrmSdi() = default;

void FrmSdi::SetCaption(const QString &caption)
{
    caption_ = caption;
    // Qt reads "[*]" in a title as its modified marker; doubled, it shows as
    // itself, so a path that holds it is shown exactly.
    setWindowTitle(host::displayName(caption).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
}

void FrmSdi::createControls()
{
    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    picToolbar = new ToolbarBand(client, kMainWindowVerticalUnit);

    auto *rule = new QFrame(client);
    rule->setObjectName(QStringLiteral("Image2(3)"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(0, 0, host::twipsToPixelsX(19500, this), std::max(2, host::twipsToPixelsY(30, this)));
    Image2_3 = rule;

    txtNote = new host::RichTextBox(client, kMainWindowVerticalUnit);
    txtNote->setObjectName(QStringLiteral("txtNote"));
    txtNote->SetGeometry(0, 400, 7575, float(4695 / kMainWindowVerticalUnit));
    connect(txtNote, &host::RichTextBox::Change, this, [this] { state.Modified = true; });
    recovery = new RecoveryKeeper(*this);

    searchPane = new panes::SearchPane(client, kMainWindowVerticalUnit);
    fontPane = new panes::FontPane(client, kMainWindowVerticalUnit);
    fileViewerPane = new panes::FileViewerPane(client, kMainWindowVerticalUnit);
    Frame3 = {searchPane, fontPane, fileViewerPane};
}

QLineEdit *FrmSdi::txtFind() const
{
    return searchPane->txtFind;
}

QMargins FrmSdi::liveFrame() const
{
    if (!isWindow() || !windowHandle())
        return {};
    const QRect f = frameGeometry(), g = geometry();
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

QMargins FrmSdi::outerFrame() const
{
    if (WindowState() == 0 && normalFrame_)
        return *normalFrame_;
    return liveFrame();
}

QRect FrmSdi::outerGeometry() const
{
    return geometry().marginsAdded(outerFrame());
}

void FrmSdi::applyOuterGeometry()
{
    const QMargins frame = outerFrame();
    const int w = std::max(1, host::twipsToPixelsX(reqWidth_, this) - frame.left() - frame.right());
    const int h = std::max(1, host::twipsToPixelsY(reqHeight_, this) - frame.top() - frame.bottom());
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
        // Takes effect when the window is restored.
        setGeometry(QRect(geometry().topLeft(), QSize(w, h)));
        return;
    }
    if (settling_ && !appliedWhileSettling_) {
        appliedWhileSettling_ = true;
        // The new frame comes without an event of its own: look for it a
        // few times a second, for a while.
        settleChecks_ = 40;
        settleTimer_.start();
    }
    const QPoint outer(host::twipsToPixelsX(reqLeft_, this), host::twipsToPixelsY(reqTop_, this));
    if (!normalFrame_) {
        // Frame unknown: the window manager places the frame there.
        move(outer);
        resize(w, h);
        return;
    }
    // The inner geometry, placed from the frame of a normal window: Qt would
    // place a frame position with the frame it last saw, which is the
    // maximized one for a while after the window leaves that state.
    setGeometry(QRect(outer + QPoint(frame.left(), frame.top()), QSize(w, h)));
}

float FrmSdi::Left() const
{
    return float(std::round(host::pixelsToTwipsX(outerGeometry().x(), this)));
}
float FrmSdi::Top() const
{
    return float(std::round(host::pixelsToTwipsY(outerGeometry().y(), this)));
}
float FrmSdi::Width() const
{
    return float(std::round(host::pixelsToTwipsX(outerGeometry().width(), this)));
}
float FrmSdi::Height() const
{
    return float(std::round(host::pixelsToTwipsY(outerGeometry().height(), this)));
}
void FrmSdi::SetLeft(float twips)
{
    reqLeft_ = twips;
    applyOuterGeometry();
}
void FrmSdi::SetTop(float twips)
{
    reqTop_ = twips;
    applyOuterGeometry();
}
void FrmSdi::SetWidth(float twips)
{
    reqWidth_ = twips;
    applyOuterGeometry();
}
void FrmSdi::SetHeight(float twips)
{
    reqHeight_ = twips;
    applyOuterGeometry();
}

float FrmSdi::ScaleHeight() const
{
    return float(host::pixelsToTwipsY(client->height(), this) / kMainWindowVerticalUnit);
}

std::int16_t FrmSdi::WindowState() const
{
    const Qt::WindowStates s = windowState();
    if (s & Qt::WindowMinimized)
        return 1;
    if (s & Qt::WindowMaximized)
        return 2;
    return 0;
}

host::HostError FrmSdi::SetWindowState(std::int16_t value)
{
    switch (value) {
    case 0: setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)); break;
    case 1: setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized); break;
    case 2: setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized); break;
    default: return {host::ErrInvalidPropertyValue, tr("Invalid property value")};
    }
    return {};
}

void FrmSdi::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    noteFrame();
    LayoutEditor(*this);
}

void FrmSdi::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    noteFrame();
}

void FrmSdi::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    QTimer::singleShot(0, this, [this] { noteFrame(); });
}

void FrmSdi::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    const Qt::WindowStates other = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
    if ((change->oldState() & other) && !(windowState() & other) && isVisible()) {
        // The window manager changes the frame some time after the state.
        settling_ = true;
        leftFrame_ = liveFrame();
    }
}

// The window manager adds its frame only after the window is shown, and the
// stored size is the outer one: once the frame of a normal window is known,
// the inner geometry is set again so that the window does not grow by a
// frame at every start. A geometry set while the window was leaving another
// state is set again once the normal frame shows.
void FrmSdi::noteFrame()
{
    if (!isVisible() || WindowState() != 0)
        return;
    const QMargins live = liveFrame();
    if (live.isNull() || (settling_ && live == leftFrame_))
        return;
    const bool reapply = !normalFrame_ || appliedWhileSettling_;
    normalFrame_ = live;
    settling_ = false;
    appliedWhileSettling_ = false;
    settleTimer_.stop();
    if (reapply)
        applyOuterGeometry();
}

void FrmSdi::closeEvent(QCloseEvent *event)
{
    if (QueryUnload(*this)) {
        event->ignore();
        return;
    }
    // The text was saved or the user gave it up: nothing to recover.
    recovery->Discard();
    event->accept();
}

} // namespace shell
