// The hand-offs as the main window wires them: the preview button and
// item with the window's document, the Help menu's links and About box.
#include "editorfixture.h"
#include "standinopener.h"

#include "output/frmabout.h"
#include "output/handoffs.h"
#include "shell/document.h"

#include <QPushButton>
#include <QTimer>

using namespace shell;

class TestHandoffWiring : public QObject {
    Q_OBJECT
private slots:
    void preview();
    void previewShowsTheSavedFile();
    void previewOfADrivePath();
    void links();
    void aboutBox();
};

// The button hands over the window's document; which names open, and how
// the URL is formed, is tested in tests/output.
void TestHandoffWiring::preview()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    const QString path = f.env.writeFile("index.htm", "<p>saved</p>\r\n");
    ReadDocumentFile(w, path);
    const int before = opener().opened().size();
    w.picToolbar->imgBrowseButton->click();
    const QStringList opened = waitOpened(before + 1);
    QCOMPARE(opened.size(), before + 1);
    const QUrl url = QUrl::fromEncoded(opened.constLast().toLatin1());
    QVERIFY(url.isLocalFile());
    QCOMPARE(url.toLocalFile(), path);
    QVERIFY(f.ui.messages.isEmpty());
}

void TestHandoffWiring::previewOfADrivePath()
{
    // Read as the file tree reads it: the browser gets the host file.
    EditorFixture f;
    const QString path = f.env.writeFile("c/Site/index.htm", "<p>saved</p>\r\n");
    qputenv("SCRIVLET_DRIVES", ("c=" + f.env.scratch("c")).toLocal8Bit());
    FrmSdi &w = f.start();
    ReadDocumentFile(w, "c:\\site\\INDEX.HTM");
    QCOMPARE(w.Caption(), "Scrivlet - c:\\site\\INDEX.HTM");
    const int before = opener().opened().size();
    w.picToolbar->imgBrowseButton->click();
    const QStringList opened = waitOpened(before + 1);
    qunsetenv("SCRIVLET_DRIVES");
    QCOMPARE(opened.size(), before + 1);
    QCOMPARE(QUrl::fromEncoded(opened.constLast().toLatin1()).toLocalFile(), path);
    QVERIFY(f.ui.messages.isEmpty());
}

void TestHandoffWiring::previewShowsTheSavedFile()
{
    // Edited after saving: no save question, the saved file is what opens,
    // and the menu item runs the button's handler.
    EditorFixture f;
    FrmSdi &w = f.start();
    const QString path = f.env.writeFile("page.htm", "<p>saved</p>\r\n");
    ReadDocumentFile(w, path);
    w.txtNote->SetText(QStringLiteral("<p>not saved</p>"));
    QVERIFY(w.state.Modified);
    const int before = opener().opened().size();
    f.item("mnuBrowser")->trigger();
    QCOMPARE(waitOpened(before + 1).size(), before + 1);
    QVERIFY(f.ui.messages.isEmpty());
    QVERIFY(w.state.Modified);
    QCOMPARE(TestEnv::readFile(path), QByteArray("<p>saved</p>\r\n"));
}

// Each Help item reaches its hand-off; the addresses themselves, and a
// desktop that opens nothing, are tested in tests/output.
void TestHandoffWiring::links()
{
    EditorFixture f;
    f.start();
    const int before = opener().opened().size();
    f.item("mnuWWW")->trigger();
    waitOpened(before + 1);
    f.item("mnuMail")->trigger();
    const QStringList opened = waitOpened(before + 2);
    QCOMPARE(opened.mid(before),
        QStringList({ output::HomePageAddress,
            "mailto:" + output::SupportMailAddress + "?Subject=Scrivlet%201.0:%20Support" }));
}

// The item opens the box over the window and leaves the document as it was;
// what the box shows is tested in tests/output.
void TestHandoffWiring::aboutBox()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    w.txtNote->SetText(QStringLiteral("unsaved"));
    QVERIFY(w.state.Modified);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<output::FrmAbout *>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = true;
        box->cmdOK->click();
    });
    f.item("mnuAbout")->trigger();
    QVERIFY(shown);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(w.state.Modified);
    QCOMPARE(w.txtNote->Text(), QStringLiteral("unsaved"));
}

QTEST_MAIN(TestHandoffWiring)
#include "tst_handoffwiring.moc"
