#include "frmsdi.h"
#include "document.h"
#include "recoverykeeper.h"

#include "hiddenpanes.h"
#include "layout.h"
#include "startup.h"

#include "host/controls/pictures.h"
#include "host/controls/units.h"
#include "host/dialogs/hostui.h"
#include "host/files/names.h"
#include "host/system/droppedfile.h"
#include "host/system/screenfonts.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>

#include <cmath>
#include <iterator>

namespace shell {

using host::kMainWindowVerticalUnit;

FrmSdi::FrmSdi(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmSDI"));
    SetCaption(QStringLiteral("Scrivlet - Untitled"));
    setWindowIcon(host::picture(QStringLiteral("app")));
    setAcceptDrops(true);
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
    createTabOrder();
    CMDialog1.Filter = QStringLiteral(
        "Text Files (*.txt)|*.txt|HTML Files (*.htm,*.html)|*.htm;*.html|MS-DOS Batch Files (*.bat)|*.bat|"
        "Windows System Files (*.ini,*.inf)|*.ini;*.inf|LOG Files (*.log)|*.log|Registry Files (*.reg)|*.reg|"
        "All Files (*.*)|*.*");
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
    nameEditor();
}

// A screen reader names the editor on every focus: the document's file
// name, as the caption shows it, without its folder.
void FrmSdi::nameEditor()
{
    if (!txtNote)
        return;
    QString name = host::displayName(caption_);
    if (name.startsWith(TitlePrefix))
        name.remove(0, TitlePrefix.size());
    name.remove(0, std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    txtNote->setAccessibleName(name.isEmpty() ? QStringLiteral("Untitled") : name);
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
    nameEditor();
    txtNote->SetGeometry(0, 400, 7575, float(4695 / kMainWindowVerticalUnit));
    connect(txtNote, &host::RichTextBox::Change, this, [this] { state.Modified = true; });
    recovery = new RecoveryKeeper(*this);

    searchPane = new panes::SearchPane(client, kMainWindowVerticalUnit);
    fontPane = new panes::FontPane(client, kMainWindowVerticalUnit);
    fileViewerPane = new panes::FileViewerPane(client, kMainWindowVerticalUnit);
    Frame3 = { searchPane, fontPane, fileViewerPane };
}

// Tab goes as the eye does: the toolbar from left to right, then the open
// pane from its title row down, then the document (where Ctrl+Tab leaves
// it, as Tab is typed). Hidden controls are passed by.
void FrmSdi::createTabOrder()
{
    ToolbarBand &t = *picToolbar;
    panes::SearchPane &s = *searchPane;
    QWidget *const order[] = { t.imgFileNew, t.imgFileOpenButton, t.imgSaveButton, t.imgPrintButton,
        t.imgBrowseButton, t.SoftBttn2, t.imgRedo, t.imgCutButton, t.imgCopyButton, t.imgPasteButton,
        t.SoftBttn3, t.imgFontButton, t.imgColorButton, t.SoftBttn5, t.FileViewBttn, t.SoftBttn4, s.SoftBttn6,
        s.txtFind, s.cmdFind, s.chkCase, s.optDirection[0], s.optDirection[1], s.Text1, s.Command1,
        s.Command2, fontPane->FontViewBttn, fontPane->SoftBttn1, fontPane->TreeView1,
        fileViewerPane->SoftBttn7, fileViewerPane->SoftBttn8, fileViewerPane->TreeView3, txtNote };
    // Each call places the second widget right after the first, so the pairs must be walked from
    // front to back to form one chain.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

QLineEdit *FrmSdi::txtFind() const
{
    return searchPane->txtFind;
}

QRect FrmSdi::outerGeometry() const
{
    return geometry().marginsAdded(frame_.outer());
}

// Example at 96 dpi with a frame of 8 left, 31 top, 8 right and 8 bottom: the design size of 8535
// by 5355 twips is 569 by 357 pixels, which leaves 553 by 318 inside. The design position is (106,
// 70), so the inner area starts at (114, 101).
void FrmSdi::applyOuterGeometry()
{
    const QMargins frame = frame_.outer();
    // A request smaller than the frame would give a zero or negative inner size; 1 is the floor.
    const int w = std::max(1, host::twipsToPixelsX(reqWidth_, this) - frame.left() - frame.right());
    const int h = std::max(1, host::twipsToPixelsY(reqHeight_, this) - frame.top() - frame.bottom());
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
        // Takes effect when the window is restored.
        setGeometry(QRect(geometry().topLeft(), QSize(w, h)));
        return;
    }
    // Comes before the calls below, whose move and resize events lead to frame_.note().
    frame_.geometryApplied();
    const QPoint outer(host::twipsToPixelsX(reqLeft_, this), host::twipsToPixelsY(reqTop_, this));
    if (!frame_.known()) {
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

// Reports the actual place in whole pixels, so a request between two pixels does not read back as
// given: at 96 dpi, 1595 lies between 1590 and 1605.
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
// Like the other setters, it applies all four requested values again, so the top and size also
// return to what was last asked for, even if the user has moved or resized the window since.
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
    // Both flags can be set at once; minimized is tested first and wins.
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
    case 0:
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        break;
    case 1:
        setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
        break;
    case 2:
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        break;
    default:
        return host::HostError::standard(host::ErrInvalidPropertyValue);
    }
    return {};
}

void FrmSdi::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    frame_.note();
    LayoutEditor(*this);
}

void FrmSdi::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    frame_.note();
}

void FrmSdi::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    frame_.shown();
}

void FrmSdi::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    frame_.stateChanged(event);
}

// A file dropped from a file manager opens as a recent file would; a drop
// of anything else is the editor's (text) or nothing.
void FrmSdi::dragEnterEvent(QDragEnterEvent *event)
{
    if (!host::DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void FrmSdi::dragMoveEvent(QDragMoveEvent *event)
{
    if (!host::DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void FrmSdi::dropEvent(QDropEvent *event)
{
    const QString path = host::DroppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    OpenDroppedFile(*this, path);
}

void FrmSdi::closeEvent(QCloseEvent *event)
{
    // A true result means the window stays open, so the recovery copy must be kept on this path.
    if (QueryUnload(*this)) {
        event->ignore();
        return;
    }
    // The text was saved or the user gave it up: nothing to recover.
    recovery->Discard();
    event->accept();
}

} // namespace shell
