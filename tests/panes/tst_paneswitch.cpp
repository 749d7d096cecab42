// The pane toggles on the panes, the editor and the ticks they are given,
// without the main window.

#include "host/controls/units.h"
#include "host/system/busypointer.h"
#include "panes/paneswitch.h"

#include <QApplication>
#include <QTest>

#include <memory>

using panes::PaneSwitch;

namespace {
using Toggle = void (*)(PaneSwitch &);
// The order is search, font, files. The names in switching_data() and the arrays in
// checkOnlyOpen() use the same indexes, so a change here must be made there too.
const Toggle kToggles[] = { panes::ToggleSearchPane, panes::ToggleFontPane, panes::ToggleFileViewerPane };

// The editor, the three panes and their View-menu ticks in a client area,
// placed as the main window places them.
struct PaneRig {
    QWidget client;
    host::RichTextBox *txtNote = new host::RichTextBox(&client, host::kMainWindowVerticalUnit);
    panes::SearchPane *searchPane = new panes::SearchPane(&client, host::kMainWindowVerticalUnit);
    panes::FontPane *fontPane = new panes::FontPane(&client, host::kMainWindowVerticalUnit);
    panes::FileViewerPane *fileViewerPane = new panes::FileViewerPane(&client, host::kMainWindowVerticalUnit);
    QAction mnuSearchFind, mnuFontView, mnuFileViewer;
    bool FontListLoaded = false;
    bool FileTreeBuilt = false;
    // Comes last because it is given the widgets, ticks and flags above. The empty braces leave
    // buildFileTree unset and the lambda is screenFonts; tests replace either one before the first
    // toggle.
    PaneSwitch p { *txtNote, *searchPane, *fontPane, *fileViewerPane, mnuSearchFind, mnuFontView,
        mnuFileViewer, FontListLoaded, FileTreeBuilt, {}, [] { return QStringList(); } };

    PaneRig()
    {
        client.resize(640, 480);
        txtNote->SetGeometry(0, 400, 7575, float(4695 / host::kMainWindowVerticalUnit));
        for (QAction *a : { &mnuSearchFind, &mnuFontView, &mnuFileViewer })
            a->setCheckable(true);
        // Hidden by hand so that showing the client does not open all three panes at once.
        for (panes::PaneFrame *frame : { static_cast<panes::PaneFrame *>(searchPane),
                 static_cast<panes::PaneFrame *>(fontPane), static_cast<panes::PaneFrame *>(fileViewerPane) })
            frame->setVisible(false);
        client.show();
    }
};

// Passing -1 for open matches no index and so demands that all panes are closed. A failed
// comparison marks the test as failed but returns only from this helper; the caller carries on.
void checkOnlyOpen(PaneRig &r, int open)
{
    QAction *marks[] = { &r.mnuSearchFind, &r.mnuFontView, &r.mnuFileViewer };
    panes::PaneFrame *frames[] = { r.searchPane, r.fontPane, r.fileViewerPane };
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(marks[i]->isChecked(), i == open);
        // Looks at the pane's own hidden state, which does not depend on whether the client window
        // is on screen.
        QCOMPARE(!frames[i]->isHidden(), i == open);
    }
}
} // namespace

class TestPaneSwitch : public QObject {
    Q_OBJECT
private slots:
    void switching_data();
    void switching();
    void fontListFilledOnceWithoutIndexZero();
    void fileViewerBuildsOnce();
    void narrowEditorStaysInStep();
};

// All nine pairs, including each pane with itself, where the second toggle closes what the first
// one opened.
void TestPaneSwitch::switching_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    const char *names[] = { "search", "font", "files" };
    for (int from = 0; from < 3; ++from)
        for (int to = 0; to < 3; ++to)
            QTest::addRow("%s to %s", names[from], names[to]) << from << to;
}

void TestPaneSwitch::switching()
{
    QFETCH(int, from);
    QFETCH(int, to);
    PaneRig w;
    const float left = w.txtNote->Left();
    const float width = w.txtNote->Width();
    kToggles[from](w.p);
    checkOnlyOpen(w, from);
    QCOMPARE(w.txtNote->Left(), left + panes::PaneShift);
    // The editor gives up on its left exactly what the pane takes, so its right edge stays put:
    // left 0 and width 7575 become 2820 and 4755.
    QCOMPARE(w.txtNote->Width(), width - panes::PaneShift);
    kToggles[to](w.p);
    if (from == to) {
        checkOnlyOpen(w, -1);
        QCOMPARE(w.txtNote->Left(), 0.f);
        QCOMPARE(w.txtNote->Width(), width);
    } else {
        checkOnlyOpen(w, to);
        // Still one shift, not two. Going from one pane to another must not push the editor to
        // 5640.
        QCOMPARE(w.txtNote->Left(), left + panes::PaneShift);
        QCOMPARE(w.txtNote->Width(), width - panes::PaneShift);
    }
}

void TestPaneSwitch::fontListFilledOnceWithoutIndexZero()
{
    PaneRig w;
    int calls = 0;
    // Replaced before the first toggle, since the fonts are asked for when the pane first opens.
    w.p.screenFonts = [&calls] {
        ++calls;
        return QStringList { "Zeta Sans", "Beta Serif", "Alpha Mono", "Gamma" };
    };
    QVERIFY(!w.FontListLoaded);
    panes::ToggleFontPane(w.p);
    panes::ToggleFontPane(w.p);
    // Open, close, open: the second opening has to reuse the filled list.
    panes::ToggleFontPane(w.p);
    QCOMPARE(calls, 1);
    QVERIFY(w.FontListLoaded);
    QStringList listed;
    for (int i = 0; i < w.fontPane->TreeView1->count(); ++i)
        listed << w.fontPane->TreeView1->item(i)->text();
    // The source's first entry, Zeta Sans, is dropped before sorting. Dropping after sorting would
    // have lost Alpha Mono instead.
    QCOMPARE(listed, QStringList({ "Alpha Mono", "Beta Serif", "Gamma" }));
}

void TestPaneSwitch::fileViewerBuildsOnce()
{
    PaneRig w;
    int builds = 0;
    bool busyDuringBuild = false;
    w.p.buildFileTree = [&] {
        ++builds;
        // Sampled inside the callback, the only moment at which the pointer has to be busy.
        busyDuringBuild = host::busyPointerShown();
    };
    panes::ToggleFileViewerPane(w.p);
    QVERIFY(w.FileTreeBuilt);
    panes::ToggleSearchPane(w.p); // closes the file viewer, opens search
    panes::ToggleFileViewerPane(w.p);
    QCOMPARE(builds, 1);
    QVERIFY(busyDuringBuild);
    QVERIFY(!host::busyPointerShown());
    checkOnlyOpen(w, 2);
}

void TestPaneSwitch::narrowEditorStaysInStep()
{
    PaneRig w;
    w.txtNote->SetWidth(1000);
    panes::ToggleFontPane(w.p);
    // The logical width goes negative, 1000 - 2820 = -1820, while the real widget stops at 0
    // pixels. Keeping the negative number is what lets closing add 2820 and arrive at exactly
    // 1000; a width clamped to 0 would come back as 2820.
    QCOMPARE(w.txtNote->Width(), 1000.f - 2820.f);
    QCOMPARE(w.txtNote->width(), 0);
    QCOMPARE(w.txtNote->Left(), 2820.f);
    QVERIFY(w.mnuFontView.isChecked());
    QVERIFY(!w.fontPane->isHidden());
    panes::ToggleFontPane(w.p);
    QCOMPARE(w.txtNote->Width(), 1000.f);
    QCOMPARE(w.txtNote->Left(), 0.f);
}

QTEST_MAIN(TestPaneSwitch)
#include "tst_paneswitch.moc"
