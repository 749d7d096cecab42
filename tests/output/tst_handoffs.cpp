// The hand-offs to other programs and the About box, on the caption and
// path they are given, without the main window.
#include "scriptedui.h"
#include "standinopener.h"
#include "testenv.h"

#include "host/controls/richtextbox.h"
#include "host/files/names.h"
#include "host/system/busypointer.h"
#include "output/frmabout.h"
#include "output/handoffs.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The caption the main window shows for a document read from path, or for
// an untitled one; the document's path is the caption less the title.
const QString kTitle = QStringLiteral("Scrivlet - ");

// An empty path gives "Scrivlet - Untitled", so what preview cuts off after the title is then the
// word Untitled, not an empty string.
QString captionOf(const QString &path)
{
    return kTitle + (path.isEmpty() ? QStringLiteral("Untitled") : path);
}

} // namespace

// QTest runs the slots in the order declared here, and noOpener has to stay first.
class TestHandoffs : public QObject {
    Q_OBJECT
private slots:
    void noOpener();
    void preview_data();
    void preview();
    void links();
    void aboutBox();
    void aboutBoxTakesNoKeys();
};

// Runs before the stand-in is on PATH: a desktop with nothing to open a
// link says so.
void TestHandoffs::noOpener()
{
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", empty.path().toLocal8Bit());
    // Either variable can name a browser outright, which could let the link open without PATH.
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    TestEnv env;
    ScriptedUi ui;
    output::OpenHomePage();
    // Put back before the first check, since a failing check returns from the slot at once and
    // would leave the later tests without their PATH.
    qputenv("PATH", path);
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages[0].prompt.startsWith("No program on this desktop opens"),
        qPrintable(ui.messages[0].prompt));
    QCOMPARE(ui.messages[0].icon, host::MsgIcon::Exclamation);
}

void TestHandoffs::preview_data()
{
    QTest::addColumn<QString>("name"); // empty: untitled
    QTest::addColumn<bool>("opens");
    QTest::newRow("htm") << "index.htm" << true;
    QTest::newRow("HTML in capitals") << "INDEX.HTML" << true;
    QTest::newRow("shtml") << "page.shtml" << true;
    // The ending alone decides, with or without a dot: xhtm and shtml pass, while htm5 has another
    // character after htm.
    QTest::newRow("no dot, ends in htm") << "xhtm" << true;
    QTest::newRow("htm5") << "page.htm5" << false;
    QTest::newRow("txt") << "notes.txt" << false;
    QTest::newRow("untitled") << "" << false;
    // Unescaped, the # would end the path of the URL and the % would start an escape.
    QTest::newRow("spaces, hash, percent, letters of other scripts")
        << QString::fromUtf8("my page #1 100% Ünïcödé Ωμέγα 漢字.html") << true;
    // The byte 0xE9 alone, as a name written in Latin-1 holds it.
    QTest::newRow("a byte that is not UTF-8") << host::decodeName("caf\xe9.html") << true;
}

void TestHandoffs::preview()
{
    QFETCH(QString, name);
    QFETCH(bool, opens);
    TestEnv env;
    ScriptedUi ui;
    QString path;
    if (!name.isEmpty()) {
        path = env.scratch(name);
        // The POSIX calls take the name as bytes, so the lone 0xE9 reaches the disk as it is,
        // where QFile would encode the name itself.
        const int fd = ::open(host::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0 && ::write(fd, "<p>saved</p>\r\n", 14) == 14 && ::close(fd) == 0);
    }
    const QString caption = captionOf(path);
    // The record may already hold links from earlier rows, so the checks count from here.
    const int before = opener().opened().size();
    output::PreviewInBrowser(caption, caption.mid(kTitle.size()));
    if (!opens) {
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages[0].prompt, QStringLiteral("This function is only available for HTML files"));
        QCOMPARE(ui.messages[0].icon, host::MsgIcon::Information);
        QCOMPARE(ui.messages[0].buttons, host::MsgButtons::OkOnly);
        QCOMPARE(ui.messages[0].title, QStringLiteral("Scrivlet"));
        // An opener started by mistake would report only after a moment, so the count is read
        // late.
        QTest::qWait(300);
        QCOMPARE(opener().opened().size(), before);
        return;
    }
    const QStringList opened = waitOpened(before + 1);
    QCOMPARE(opened.size(), before + 1);
    // The URL names the file exactly, whatever characters its name holds.
    const QUrl url = QUrl::fromEncoded(opened.constLast().toLatin1());
    QVERIFY(url.isLocalFile());
    // Compared as bytes: the fully encoded path keeps %E9 as an escape, and undoing the escapes
    // yields the single byte again, which decoding to text would lose.
    QCOMPARE(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()), host::encodeName(path));
    if (host::displayName(path) == path) // Qt's text of a name that is all UTF-8
        QCOMPARE(url.toLocalFile(), path);
    QVERIFY(ui.messages.isEmpty());
}

void TestHandoffs::links()
{
    TestEnv env;
    ScriptedUi ui;
    const int before = opener().opened().size();
    output::OpenHomePage();
    // Waiting here fixes the order of the two links; started together, their openers could report
    // in either order.
    waitOpened(before + 1);
    output::OpenSupportMail();
    const QStringList opened = waitOpened(before + 2);
    QCOMPARE(opened.mid(before),
        QStringList({ output::HomePageAddress,
            "mailto:" + output::SupportMailAddress + "?Subject=Scrivlet%201.0:%20Support" }));
    QCOMPARE(QUrl::fromEncoded(opened.constLast().toLatin1()).query(QUrl::FullyDecoded),
        QStringLiteral("Subject=Scrivlet 1.0: Support"));
    QVERIFY(ui.messages.isEmpty());
}

void TestHandoffs::aboutBox()
{
    TestEnv env;
    ScriptedUi ui;
    const QString readme = output::FrmAbout::ReadmePath();
    const QByteArray original = TestEnv::readFile(readme);
    // The destructor puts the readme back however the slot ends, also when a failing check returns
    // early. A null array stands for a file that was not there, so the one written here is
    // removed, while an empty array is written back as an empty file.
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
        // ShowAbout returns only once the box is closed, so the checks are queued before the call
        // and run in the box's own event loop, which the click on OK ends. If no box is up,
        // nothing is added to shown and the comparison at the end fails.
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
        output::ShowAbout(nullptr);
    };
    writeReadme("first version\r\n");
    openAndClose();
    // C3 A4 is ä in UTF-8, and reading it as Latin-1 would show two letters instead.
    writeReadme("second version, \xc3\xa4\r\n");
    openAndClose();
    QFile::remove(readme);
    openAndClose();
    QCOMPARE(shown, QStringList({ "first version\r\n", QString::fromUtf8("second version, ä\r\n"), "" }));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestHandoffs::aboutBoxTakesNoKeys()
{
    output::FrmAbout box;
    box.text1->SetText(QStringLiteral("line one\r\nline two"));
    QCOMPARE(
        QAccessible::queryAccessibleInterface(box.text1)->text(QAccessible::Name), QStringLiteral("Readme"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.text1->setFocus();
    // With the caret at 0 and nothing selected, a key that moves right or down or selects would
    // show in the checks below.
    box.text1->SetSelStart(0);
    // Space is among them because it would press a button that had the focus; the box must still
    // be visible afterwards.
    const QList<QPair<int, Qt::KeyboardModifiers>> keys = {
        { Qt::Key_A, Qt::NoModifier },
        { Qt::Key_Delete, Qt::NoModifier },
        { Qt::Key_Backspace, Qt::NoModifier },
        { Qt::Key_Down, Qt::NoModifier },
        { Qt::Key_End, Qt::NoModifier },
        { Qt::Key_Right, Qt::ShiftModifier },
        { Qt::Key_A, Qt::ControlModifier },
        { Qt::Key_V, Qt::ControlModifier },
        { Qt::Key_PageDown, Qt::NoModifier },
        { Qt::Key_Z, Qt::ControlModifier },
        { Qt::Key_Space, Qt::NoModifier },
    };
    for (const auto &[key, mods] : keys)
        QTest::keyClick(box.text1, Qt::Key(key), mods);
    QTest::keyClicks(box.text1, "typed");
    QCOMPARE(box.text1->Text(), QStringLiteral("line one\r\nline two"));
    QCOMPARE(box.text1->SelStart(), 0);
    QCOMPARE(box.text1->SelLength(), 0);
    QVERIFY(box.isVisible());
    // Enter takes OK.
    QTest::keyClick(box.text1, Qt::Key_Return);
    QVERIFY(!box.isVisible());
    // Return went to the text box and had to get from there to the OK button; the result tells
    // acceptance from a plain close.
    QCOMPARE(box.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestHandoffs)
#include "tst_handoffs.moc"
