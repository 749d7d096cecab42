// The hand-offs as the main window wires them: the preview button and
// item with the window's document, the Help menu's links and About box.
#include "editorfixture.h"
#include "standinopener.h"

#include "host/system/busypointer.h"
#include "output/frmabout.h"
#include "output/handoffs.h"
#include "shell/document.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace shell;

class TestHandoffWiring : public QObject {
    Q_OBJECT
private slots:
    void noOpener();
    void preview_data();
    void preview();
    void previewShowsTheSavedFile();
    void previewOfADrivePath();
    void links();
    void aboutBox();
};

// Runs before the stand-in is on PATH: a desktop with nothing to open a
// link says so.
void TestHandoffWiring::noOpener()
{
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", empty.path().toLocal8Bit());
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    EditorFixture f;
    f.start();
    f.item("mnuWWW")->trigger();
    qputenv("PATH", path);
    QCOMPARE(f.ui.messages.size(), 1);
    QVERIFY2(f.ui.messages[0].prompt.startsWith("No program on this desktop opens"),
        qPrintable(f.ui.messages[0].prompt));
    QCOMPARE(f.ui.messages[0].icon, host::MsgIcon::Exclamation);
}

void TestHandoffWiring::preview_data()
{
    QTest::addColumn<QString>("name"); // empty: untitled
    QTest::addColumn<bool>("opens");
    QTest::newRow("htm") << "index.htm" << true;
    QTest::newRow("HTML in capitals") << "INDEX.HTML" << true;
    QTest::newRow("shtml") << "page.shtml" << true;
    QTest::newRow("no dot, ends in htm") << "xhtm" << true;
    QTest::newRow("htm5") << "page.htm5" << false;
    QTest::newRow("txt") << "notes.txt" << false;
    QTest::newRow("untitled") << "" << false;
    QTest::newRow("spaces, hash, percent, letters of other scripts")
        << QString::fromUtf8("my page #1 100% Ünïcödé Ωμέγα 漢字.html") << true;
}

void TestHandoffWiring::preview()
{
    QFETCH(QString, name);
    QFETCH(bool, opens);
    EditorFixture f;
    FrmSdi &w = f.start();
    QString path;
    if (!name.isEmpty()) {
        path = f.env.writeFile(name, "<p>saved</p>\r\n");
        ReadDocumentFile(w, path);
    }
    const int before = opener().opened().size();
    w.picToolbar->imgBrowseButton->click();
    if (!opens) {
        QCOMPARE(f.ui.messages.size(), 1);
        QCOMPARE(f.ui.messages[0].prompt, QStringLiteral("This function is only available for HTML files"));
        QCOMPARE(f.ui.messages[0].icon, host::MsgIcon::Information);
        QCOMPARE(f.ui.messages[0].buttons, host::MsgButtons::OkOnly);
        QCOMPARE(f.ui.messages[0].title, QStringLiteral("Scrivlet"));
        QTest::qWait(300);
        QCOMPARE(opener().opened().size(), before);
        return;
    }
    const QStringList opened = waitOpened(before + 1);
    QCOMPARE(opened.size(), before + 1);
    // The URL names the file exactly, whatever characters its name holds.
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
    QCOMPARE(QUrl::fromEncoded(opened.constLast().toLatin1()).query(QUrl::FullyDecoded),
        QStringLiteral("Subject=Scrivlet 1.0: Support"));
    QVERIFY(f.ui.messages.isEmpty());
}

void TestHandoffWiring::aboutBox()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    w.txtNote->SetText(QStringLiteral("unsaved"));
    QVERIFY(w.state.Modified);
    const QString readme = output::FrmAbout::ReadmePath();
    const QByteArray original = TestEnv::readFile(readme);
    struct Restore {
        QString path;
        QByteArray bytes;
        ~Restore()
        {
            QFile f(path);
            if (bytes.isNull()) {
                f.remove();
            } else if (f.open(QIODevice::WriteOnly)) {
                f.write(bytes);
            }
        }
    } restore { readme, original };

    auto writeReadme = [&](const QByteArray &bytes) {
        QFile file(readme);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    // Each opening reads the file as it is then; a missing one leaves the box empty.
    QStringList shown;
    auto openAndClose = [&] {
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<output::FrmAbout *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown << box->text1->Text();
            QCOMPARE(box->windowTitle(), QStringLiteral("About Scrivlet 1.0"));
            QCOMPARE(box->Label1->text(), QStringLiteral("Scrivlet 1.01"));
            QVERIFY(box->Label1->font().bold());
            QVERIFY(!box->Image1->pixmap().isNull());
            QVERIFY(!(box->windowFlags() & Qt::WindowCloseButtonHint));
            QVERIFY(!(box->windowFlags() & Qt::WindowSystemMenuHint));
            QVERIFY(!host::busyPointerShown());
            box->cmdOK->click();
        });
        f.item("mnuAbout")->trigger();
    };
    writeReadme("first version\r\n");
    openAndClose();
    writeReadme("second version, \xc3\xa4\r\n");
    openAndClose();
    QFile::remove(readme);
    openAndClose();
    QCOMPARE(shown, QStringList({ "first version\r\n", QString::fromUtf8("second version, ä\r\n"), "" }));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(w.state.Modified);
    QCOMPARE(w.txtNote->Text(), QStringLiteral("unsaved"));
}

QTEST_MAIN(TestHandoffWiring)
#include "tst_handoffwiring.moc"
