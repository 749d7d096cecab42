/*
 * Drives a shown RichTextBox through its QAccessibleTextInterface and checks that both sides agree
 * on length and selection, so that a selection set through the accessible interface shows in the
 * box's own getters.
 */
#include "host/controls/richtextbox.h"

#include <QAccessible>
#include <QTest>

class TestSurfaceAccessible : public QObject {
    Q_OBJECT
private slots:
    void textInterfaceCountsLikeTheSurface();
};

// Assistive technology sees the same UTF-16 positions as every caller.
void TestSurfaceAccessible::textInterfaceCountsLikeTheSurface()
{
    host::RichTextBox box;
    // In UTF-16 units the accented e is at 3, CR at 4, LF at 5, the emoji's surrogate pair at 6
    // and 7 and the space at 8. The range 6 to 8 therefore selects one emoji with length 2.
    box.SetText(QString::fromUtf8("caf\xc3\xa9\r\n\xf0\x9f\x98\x80 end"));
    box.show();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), box.TextLength());
    QCOMPARE(text->text(0, 4), QString::fromUtf8("caf\xc3\xa9"));
    QCOMPARE(text->text(4, 8), QString::fromUtf8("\r\n\xf0\x9f\x98\x80"));
    text->setSelection(0, 6, 8);
    QCOMPARE(box.SelStart(), 6);
    QCOMPARE(box.SelLength(), 2);
    QCOMPARE(box.SelText(), QString::fromUtf8("\xf0\x9f\x98\x80"));
    QCOMPARE(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 6);
    QCOMPARE(end, 8);
    text->setCursorPosition(9);
    QCOMPARE(text->cursorPosition(), 9);
    QCOMPARE(text->selectionCount(), 0);
    QCOMPARE(text->offsetAtPoint(text->characterRect(2).center()), 2);
}

QTEST_MAIN(TestSurfaceAccessible)
#include "tst_surfaceaccessible.moc"
