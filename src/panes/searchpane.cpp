/*
 * Builds the search pane: a logo box and a frame of find controls, laid over an empty tree. The
 * constructor makes and places the controls at their design size in twips, then fitTexts measures
 * the rendered texts and enlarges what is too small. The logo's labels are marked as they are
 * made, and an accessibility factory gives marked labels an interface that reports no text. No
 * signal is connected here; the controls are public members.
 */
#include "searchpane.h"

#include "host/controls/pictures.h"
#include "host/dialogs/hostui.h"

#include <QAccessibleWidget>
#include <QFont>
#include <QFontMetricsF>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace panes {

namespace {
// Colours are 0xBBGGRR, so 0xC00000 is a blue, not a red. Base and Text are fixed to white and
// black, and child widgets inherit them: the entry boxes in a painted frame keep black on white
// under a dark theme.
void paint(QWidget *w, std::uint32_t bgr, std::uint32_t textBgr = 0)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, host::toQColor(bgr));
    p.setColor(QPalette::WindowText, host::toQColor(textBgr));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    w->setPalette(p);
}

// The size a control needs to show its whole text. A push button's
// style asks for more width than its text needs; only the text counts.
QSize textNeed(QWidget *w)
{
    auto *b = qobject_cast<QPushButton *>(w);
    if (!b)
        return w->sizeHint();
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    const QSize room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).size();
    const QSize text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
    // Only the shortfall is added: a button 65 wide with room for 55 and a text of 70 needs 65 +
    // 15 = 80. A text that fits gives the button's present size back.
    return { b->width() + std::max(0, text.width() - room.width()),
        b->height() + std::max(0, text.height() - room.height()) };
}

// The logo's lettering is drawn with labels; the picture beside them names
// the whole logo, so a screen reader passes the labels by.
class DecorationAccessible : public QAccessibleWidget {
public:
    explicit DecorationAccessible(QWidget *w)
        : QAccessibleWidget(w, QAccessible::NoRole)
    {
    }
    QString text(QAccessible::Text) const override { return QString(); }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
};

const char kDecoration[] = "scrivletDecoration";

QAccessibleInterface *decorationFactory(const QString &className, QObject *object)
{
    // Qt asks for other classes and objects too. A label without the property reads as false and
    // gets null here, which leaves it to Qt's own interface.
    if (className == QLatin1String("QLabel") && object && object->property(kDecoration).toBool())
        return new DecorationAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

void decorate(QWidget *w)
{
    // The static's initialiser runs on the first call only, so the factory is registered once, and
    // before the first label is marked.
    static const bool installed = [] {
        QAccessible::installFactory(decorationFactory);
        return true;
    }();
    Q_UNUSED(installed);
    w->setProperty(kDecoration, true);
}

QLabel *label(QWidget *parent, const QString &name, const QString &text, std::uint32_t textBgr, double points,
    bool bold)
{
    // Marked before it has a text: a screen reader that already listens asks
    // for the label as soon as its text is set, and keeps what it got.
    auto *l = new QLabel(parent);
    decorate(l);
    l->setObjectName(name);
    paint(l, 0xFFFFFF, textBgr);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    l->setFont(f);
    l->setText(text);
    return l;
}

} // namespace

SearchPane::SearchPane(QWidget *window, double verticalUnit)
    : PaneFrame(window, QStringLiteral("Frame3(0)"), tr("Search Pane"), verticalUnit)
{
    TreeView2 = new QTreeWidget(this);
    TreeView2->setObjectName(QStringLiteral("TreeView2"));
    TreeView2->setHeaderHidden(true);
    nameList(TreeView2);
    // An empty backdrop under the pane's controls: Tab passes it by.
    TreeView2->setFocusPolicy(Qt::NoFocus);
    placeTwips(TreeView2, 0, 360, 2775, 4335);

    SearchPaneBttn = new host::SoftButton(this, QStringLiteral("SearchPaneBttn"),
        host::picture(QStringLiteral("search")), QString(), 60, 30, 1455, 330);
    SearchPaneBttn->setText(tr("Search"));
    SearchPaneBttn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SearchPaneBttn->setKind(host::SoftButton::Kind::Title);
    SoftBttn6 = addCloseButton(QStringLiteral("SoftBttn6"));

    Frame4 = new QFrame(this);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    paint(Frame4, 0xFFFFFF);
    placeTwips(Frame4, 120, 390, 2535, 855);
    Picture1 = new host::ClickLabel(Frame4);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    paint(Picture1, 0xFFFFFF);
    Picture1->setPixmap(host::picture(QStringLiteral("app")).pixmap(host::twipsToPixelsX(420, this)));
    Picture1->setToolTip(tr("Click here to open/close the FindBar"));
    Picture1->setAccessibleName(QStringLiteral("Scrivlet Search"));
    Picture1->setAccessibleDescription(Picture1->toolTip());
    placeTwips(Picture1, -30, 150, 480, 495);
    // Slot 0 of Label50 stays null; code that walks the array must skip it.
    Label50[1] = label(Frame4, QStringLiteral("Label50(1)"), QStringLiteral("varnholt"), 0, 15.75, true);
    placeTwips(Label50[1], 480, 120, 2055, 375);
    // Has no place yet: fitTexts lays it over the same letters of Label50(1).
    Label50[2] = label(Frame4, QStringLiteral("Label50(2)"), QStringLiteral("holt"), 0xC00000, 15.75, true);
    Label4 = label(Frame4, QStringLiteral("Label4"), QStringLiteral("S C R I V L E T   S E A R C H"),
        0x800000, 8.25, true);
    // 480 + 2175 = 2655 passes Frame4's width of 2535, so fitTexts widens the frame.
    placeTwips(Label4, 480, 480, 2175, 255);

    Frame5 = new QFrame(this);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    paint(Frame5, 0xC0C0C0);
    // Starts at 1120 while Frame4 runs to 390 + 855 = 1245; being made later, Frame5 covers the
    // overlap.
    placeTwips(Frame5, 120, 1120, 2550, 2055);
    Label3_0 = new QLabel(tr("Find text:"), Frame5);
    Label3_0->setObjectName(QStringLiteral("Label3(0)"));
    placeTwips(Label3_0, 120, 120, 1455, 255);
    txtFind = new QLineEdit(Frame5);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->setToolTip(tr("Text to Find"));
    placeTwips(txtFind, 120, 360, 2320, 285);
    Label3_0->setBuddy(txtFind);
    cmdFind = new QPushButton(tr("Find"), Frame5);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    cmdFind->setToolTip(tr("Start Search"));
    cmdFind->setAutoDefault(false);
    placeTwips(cmdFind, 720, 720, 975, 320);
    chkCase = new QCheckBox(tr("Match &Case"), Frame5);
    chkCase->setObjectName(QStringLiteral("chkCase"));
    chkCase->setToolTip(tr("Case Sensitivity"));
    placeTwips(chkCase, 120, 1200, 1335, 375);
    optDirection[0] = new QRadioButton(tr("&Up"), Frame5);
    optDirection[0]->setObjectName(QStringLiteral("optDirection(0)"));
    optDirection[0]->setToolTip(tr("Search to Beginning of Document"));
    placeTwips(optDirection[0], 120, 1680, 612, 252);
    optDirection[1] = new QRadioButton(tr("&Down"), Frame5);
    optDirection[1]->setObjectName(QStringLiteral("optDirection(1)"));
    optDirection[1]->setToolTip(tr("Search to End of Document"));
    optDirection[1]->setChecked(true);
    placeTwips(optDirection[1], 840, 1680, 852, 252);

    Label3_1 = new QLabel(tr("Replace with:"), Frame5);
    Label3_1->setObjectName(QStringLiteral("Label3(1)"));
    Text1 = new QLineEdit(Frame5);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setToolTip(tr("Text to Find"));
    Command1 = new QPushButton(tr("Replace"), Frame5);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(tr("Start Search"));
    Command2 = new QPushButton(tr("Replace All"), Frame5);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setToolTip(tr("Start Search"));
    // Hidden explicitly, so showing the pane does not bring them up; they get no place, and
    // fitTexts passes them by.
    for (QWidget *w : { static_cast<QWidget *>(Label3_1), static_cast<QWidget *>(Text1),
             static_cast<QWidget *>(Command1), static_cast<QWidget *>(Command2) })
        w->hide();

    // Has to come after the texts, fonts and places are set, since it measures them.
    fitTexts();
    // Puts the tree beneath the border strips as well, which PaneFrame made earlier; otherwise it
    // would cover part of the left one, as it starts at 0.
    TreeView2->lower();
}

// Where a text is wider or taller in the font as it renders than its
// design size leaves room for, the control keeps its place and grows just
// enough, and Frame4 with it; then "holt" is laid over its word again.
void SearchPane::fitTexts()
{
    for (QWidget *w : { static_cast<QWidget *>(Label50[1]), static_cast<QWidget *>(Label4),
             static_cast<QWidget *>(Label3_0), static_cast<QWidget *>(cmdFind),
             static_cast<QWidget *>(chkCase), static_cast<QWidget *>(optDirection[0]),
             static_cast<QWidget *>(optDirection[1]) }) {
        const QSize need = textNeed(w);
        w->resize(std::max(w->width(), need.width()), std::max(w->height(), need.height()));
    }
    // The two direction buttons stay side by side.
    if (optDirection[0]->geometry().right() >= optDirection[1]->x())
        optDirection[1]->move(optDirection[0]->geometry().right() + 1, optDirection[1]->y());
    const QFontMetricsF fm(Label50[1]->font());
    // The overlay starts where the first four letters end; adding 0.5 before the cut to int rounds
    // the advance, so 42.6 becomes 43.
    const int x = Label50[1]->x() + Label50[1]->contentsMargins().left()
        + int(fm.horizontalAdvance(QStringLiteral("varn")) + 0.5);
    // Its opaque white background hides the black letters beneath. Labels centre their text
    // vertically, so taking the same height keeps both on one line; this has to follow the
    // resizing above.
    Label50[2]->setGeometry(x, Label50[1]->y(),
        std::max(host::twipsToPixelsX(735, this), Label50[2]->sizeHint().width()), Label50[1]->height());
    int right = 0;
    // Positions are relative to Frame4, so the furthest right edge is the width it needs;
    // grandchildren would count from another origin.
    for (QWidget *w : Frame4->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        right = std::max(right, w->geometry().right() + 1);
    Frame4->resize(std::max(Frame4->width(), right), Frame4->height());
}

} // namespace panes
