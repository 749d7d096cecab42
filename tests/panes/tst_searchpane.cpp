/*
 * Checks the search pane as it is really laid out and rendered: where its controls sit, what they
 * say, whether their text fits, and their fonts and colours. Before each test a fresh window with
 * one pane is shown and exposed, and afterwards the window is deleted, so tests share no widget
 * state. Controls are reached either by object name, which also proves the names, or through the
 * pane's own members. Expected places are written in twips and converted to pixels for the widget
 * at hand, so the numbers hold at different screen resolutions.
 */
#include "panes/searchpane.h"

#include "host/controls/units.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>

using panes::SearchPane;

namespace {

// Red is in the lowest byte and blue in the third, the reverse of the usual web order: 0xC00000
// gives red 0, green 0, blue 192.
QColor bgr(std::uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Each axis has its own conversion, and both take the widget, so the expected point is worked out
// for that widget.
QPoint twips(int left, int top, const QWidget *w)
{
    return { host::twipsToPixelsX(left, w), host::twipsToPixelsY(top, w) };
}

} // namespace

class TestSearchPane : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around every test function and around every row of a
    // data-driven one.
    void init();
    void cleanup();
    void controls_data();
    void controls();
    void wholeTexts();
    void holtLiesOverItsWord();
    void fontsAndColours();
    void replaceControlsHiddenAndTreeBehind();

private:
    // Owns everything: the pane is its child and is deleted with it, so pane_ is valid only
    // between init() and cleanup().
    QWidget *window_ = nullptr;
    SearchPane *pane_ = nullptr;
    // Searches the whole tree below the pane, so controls inside the inner frames are found too.
    // The result is null for an unknown name.
    QWidget *child(const QString &name) const { return pane_->findChild<QWidget *>(name); }
};

void TestSearchPane::init()
{
    window_ = new QWidget;
    window_->resize(800, 600);
    pane_ = new SearchPane(window_, host::kMainWindowVerticalUnit);
    pane_->show();
    window_->show();
    // Waits until the window is really on screen, so that sizes and fonts are the ones in use when
    // a test measures them.
    QVERIFY(QTest::qWaitForWindowExposed(window_));
}

void TestSearchPane::cleanup()
{
    delete window_;
    window_ = nullptr;
}

void TestSearchPane::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    // Relative to the control's own parent, not to the pane, because it is compared with pos().
    QTest::addColumn<QPoint>("place"); // twips
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("SearchPaneBttn") << "SearchPaneBttn"
                                    << "Frame3(0)" << QPoint(60, 30) << ""
                                    << "";
    QTest::newRow("Frame4") << "Frame4"
                            << "Frame3(0)" << QPoint(120, 390) << ""
                            << "";
    // Starts 30 twips left of its frame, which is why wholeTexts() excuses this one control from
    // lying inside its parent.
    QTest::newRow("Picture1") << "Picture1"
                              << "Frame4" << QPoint(-30, 150) << ""
                              << "Click here to open/close the FindBar";
    QTest::newRow("Label50(1)") << "Label50(1)"
                                << "Frame4" << QPoint(480, 120) << "varnholt"
                                << "";
    QTest::newRow("Label4") << "Label4"
                            << "Frame4" << QPoint(480, 480) << "S C R I V L E T   S E A R C H"
                            << "";
    QTest::newRow("Frame5") << "Frame5"
                            << "Frame3(0)" << QPoint(120, 1120) << ""
                            << "";
    QTest::newRow("Label3(0)") << "Label3(0)"
                               << "Frame5" << QPoint(120, 120) << "Find text:"
                               << "";
    QTest::newRow("txtFind") << "txtFind"
                             << "Frame5" << QPoint(120, 360) << ""
                             << "Text to Find";
    QTest::newRow("cmdFind") << "cmdFind"
                             << "Frame5" << QPoint(720, 720) << "Find"
                             << "Start Search";
    QTest::newRow("chkCase") << "chkCase"
                             << "Frame5" << QPoint(120, 1200) << "Match &Case"
                             << "Case Sensitivity";
    QTest::newRow("optDirection(0)") << "optDirection(0)"
                                     << "Frame5" << QPoint(120, 1680) << "&Up"
                                     << "Search to Beginning of Document";
    QTest::newRow("optDirection(1)") << "optDirection(1)"
                                     << "Frame5" << QPoint(840, 1680) << "&Down"
                                     << "Search to End of Document";
    // Its parent is the pane itself, whose object name is Frame3(0).
    QTest::newRow("TreeView2") << "TreeView2"
                               << "Frame3(0)" << QPoint(0, 360) << ""
                               << "";
}

void TestSearchPane::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QPoint, place);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QWidget *w = child(name);
    // Stops the row here when the name is not found, before the pointer is used.
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->pos(), twips(place.x(), place.y(), w));
    QCOMPARE(w->toolTip(), toolTip);
    QVERIFY(w->isVisibleTo(pane_));
    // An empty expected text means the row makes no claim about the caption, so nothing is
    // compared.
    if (auto *label = qobject_cast<QLabel *>(w); label && !text.isEmpty())
        QCOMPARE(label->text(), text);
    // Compares the raw caption, so the ampersand that marks the shortcut letter has to be in the
    // expected text.
    if (auto *button = qobject_cast<QAbstractButton *>(w); button && !text.isEmpty())
        QCOMPARE(button->text(), text);
}

// Every label and button shows its whole text in the font as it renders,
// and stays inside its frame.
void TestSearchPane::wholeTexts()
{
    for (QWidget *w : pane_->findChildren<QWidget *>()) {
        // Passes over the hidden replace controls as well as everything that is neither a label
        // nor a button.
        if (!w->isVisibleTo(pane_) || !(qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)))
            continue;
        if (auto *b = qobject_cast<QToolButton *>(w); b && b->text().isEmpty())
            continue; // a picture only
        const QByteArray name = w->objectName().toUtf8();
        if (auto *b = qobject_cast<QPushButton *>(w)) {
            // Its text inside the bevel; the style's wish for a wider
            // button is no need.
            const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
            const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
            // Measured with the mnemonic flag so that a shortcut ampersand does not count as a
            // visible character.
            const QSize text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
            QVERIFY2(text.width() + 2 * margin <= b->width(), name.constData());
            QVERIFY2(text.height() + 2 * frame <= b->height(), name.constData());
        } else {
            // A picture button's height is its picture's; its caption must fit.
            const QSize hint = w->sizeHint();
            const int height = qobject_cast<QToolButton *>(w) ? w->fontMetrics().height() : hint.height();
            QVERIFY2(hint.width() <= w->width() && height <= w->height(), name.constData());
        }
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty()) {
            // Measured against the contents rectangle, since a label's margins take room away from
            // its text.
            const int advance = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(advance <= label->contentsRect().width(), name.constData());
        }
        QWidget *frame = w->parentWidget();
        // Controls directly on the pane are not tested against it; only those inside an inner
        // frame are.
        if (frame != pane_)
            QVERIFY2(frame->rect().contains(w->geometry()) || w->objectName() == QLatin1String("Picture1"),
                name.constData());
    }
    // Up and Down share a row and begin only 720 twips apart, at 120 and 840, so a wide caption on
    // the first could run into the second.
    QVERIFY(pane_->optDirection[0]->geometry().right() < pane_->optDirection[1]->x());
    QVERIFY(pane_->Frame4->geometry().right() < pane_->width());
}

// The word varnholt is one label, and a second label with only holt lies over its last four
// letters to give them another colour. The two match up only if font, height and starting point
// agree.
void TestSearchPane::holtLiesOverItsWord()
{
    QLabel *whole = pane_->Label50[1];
    QLabel *holt = pane_->Label50[2];
    QCOMPARE(holt->text(), QStringLiteral("holt"));
    QCOMPARE(holt->font(), whole->font());
    QCOMPARE(holt->y(), whole->y());
    // The width of the first four letters is measured in the label's real font and rounded to
    // whole pixels, as widget positions are whole numbers.
    const int varn = qRound(QFontMetricsF(whole->font()).horizontalAdvance(QStringLiteral("varn")));
    // Compares where the letters begin, not where the labels begin, so each label's left margin is
    // added to its position.
    QCOMPARE(holt->x() + holt->contentsMargins().left(), whole->x() + whole->contentsMargins().left() + varn);
    QVERIFY(holt->geometry().right() <= pane_->Frame4->width());
}

void TestSearchPane::fontsAndColours()
{
    for (QLabel *l : { pane_->Label50[1], pane_->Label50[2], pane_->Label4 }) {
        QCOMPARE(l->font().family(), QStringLiteral("Arial"));
        QVERIFY(l->font().bold());
        QCOMPARE(l->palette().color(QPalette::Window), bgr(0xFFFFFF));
    }
    QCOMPARE(pane_->Label50[1]->font().pointSizeF(), 15.75);
    QCOMPARE(pane_->Label4->font().pointSizeF(), 8.25);
    // Low byte red, so this is a medium blue and the next one, 0x800000, a darker blue.
    QCOMPARE(pane_->Label50[2]->palette().color(QPalette::WindowText), bgr(0xC00000));
    QCOMPARE(pane_->Label4->palette().color(QPalette::WindowText), bgr(0x800000));
    QCOMPARE(pane_->Frame4->palette().color(QPalette::Window), bgr(0xFFFFFF));
    QCOMPARE(pane_->Frame5->palette().color(QPalette::Window), bgr(0xC0C0C0));
    QCOMPARE(pane_->txtFind->palette().color(QPalette::Base), bgr(0xFFFFFF));
    QCOMPARE(pane_->txtFind->palette().color(QPalette::Text), bgr(0));
    QVERIFY(pane_->txtFind->text().isEmpty());
    QVERIFY(!pane_->chkCase->isChecked());
    // A new pane searches downwards with case ignored and nothing typed in.
    QVERIFY(pane_->optDirection[1]->isChecked() && !pane_->optDirection[0]->isChecked());
    // Neither flag may be set, otherwise Enter in a dialog could press Find without the button
    // having been chosen.
    QVERIFY(!pane_->cmdFind->isDefault() && !pane_->cmdFind->autoDefault());
}

void TestSearchPane::replaceControlsHiddenAndTreeBehind()
{
    const struct {
        const char *name;
        const char *text;
        const char *toolTip;
    } hidden[] = { { "Label3(1)", "Replace with:", "" }, { "Text1", "", "Text to Find" },
        { "Command1", "Replace", "Start Search" }, { "Command2", "Replace All", "Start Search" } };
    for (const auto &h : hidden) {
        QWidget *w = child(QString::fromLatin1(h.name));
        // Tests the pointer first, so a missing control fails with its name in the message. The
        // control must be hidden itself, not merely out of sight.
        QVERIFY2(w && w->isHidden(), h.name);
        QCOMPARE(w->parentWidget(), static_cast<QWidget *>(pane_->Frame5));
        QCOMPARE(w->toolTip(), QString::fromLatin1(h.toolTip));
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            QCOMPARE(b->text(), QString::fromLatin1(h.text));
    }
    QCOMPARE(pane_->TreeView2->topLevelItemCount(), 0);
    // Lowest of the pane's children, so both frames lie over it.
    const QObjectList kids = pane_->children();
    const auto index = [&](QWidget *w) { return kids.indexOf(w); };
    QVERIFY(index(pane_->TreeView2) < index(pane_->Frame4));
    QVERIFY(index(pane_->TreeView2) < index(pane_->Frame5));
    // The expected size, 2775 by 4335 twips, goes through the same conversion as the positions.
    QCOMPARE(pane_->TreeView2->size(),
        QSize(host::twipsToPixelsX(2775, pane_), host::twipsToPixelsY(4335, pane_)));
}

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestSearchPane)
#include "tst_searchpane.moc"
