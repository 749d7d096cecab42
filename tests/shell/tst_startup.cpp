/*
 * Runs the real main window through start and close and checks what it reads, what it shows and
 * what it leaves on disk. A test prepares the settings store, files, environment or queued dialog
 * answers, calls EditorFixture::start, acts on the window, closes it, and compares the recorded
 * messages, stored texts or file bytes. Preparation has to come first, because the start reads the
 * settings and a dialog takes its answer from the queue. Some tests change things the whole
 * process shares, such as the current folder, environment variables, a resource limit or a mount;
 * scope guards put most of these back, since a failed check returns from the test at once.
 */
#include "editorfixture.h"

#include "host/controls/units.h"
#include "host/files/documentfile.h"
#include "host/system/process.h"
#include "shell/document.h"
#include "shell/layout.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shell;

// Qt Test runs the private slots in order. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name without that ending, which then runs once per
// row and reads it with QFETCH. The names must therefore match exactly. A test that opens a window
// makes its own EditorFixture, so rows do not share a window.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void firstStartDefaults();
    void storedValuesThatDoNotConvert_data();
    void storedValuesThatDoNotConvert();
    void unusableStoredGeometry_data();
    void unusableStoredGeometry();
    void hugeSettingsFileIsMovedAside();
    void closeQuestion_data();
    void closeQuestion();
    void closeStoresThirteenValuesInOrder();
    void settingsFileWrittenAtClose_data();
    void settingsFileWrittenAtClose();
    void saveSettingsOffStoresNothing();
    void maximizedRoundTrip();
    void restoreDefaultsKeepsModified_data();
    void restoreDefaultsKeepsModified();
    void commandLine_data();
    void commandLine();
    void commandLineIsOneText();
    void failedSaveKeepsTheWindow_data();
    void failedSaveKeepsTheWindow();
    void interruptedSaveNamedAtStart();
    void untrustedFoldersNamedAtStart_data();
    void untrustedFoldersNamedAtStart();
    void relativeConfigFolderIgnored_data();
    void relativeConfigFolderIgnored();
};

// For horizontal measures only: tops and heights go through host::twipsToPixelsY, as the two axes
// may have different scales.
static int px(double twips)
{
    return host::twipsToPixelsX(twips);
}

// Nothing is stored beforehand, so this pins the values used for missing keys. They differ from
// the design values that an unreadable text falls back to: Top is 420 here, but 1050 in
// storedValuesThatDoNotConvert.
void TestStartup::firstStartDefaults()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    QCOMPARE(w.frameGeometry().topLeft(), QPoint(px(1525), host::twipsToPixelsY(420)));
    QCOMPARE(w.frameGeometry().width(), px(7000));
    QCOMPARE(w.frameGeometry().height(), host::twipsToPixelsY(6045));
    QCOMPARE(w.WindowState(), std::int16_t(0));
    QCOMPARE(w.txtNote->Font().Name, QString("Arial"));
    QCOMPARE(w.txtNote->Font().Size, host::Currency::fromDouble(10));
    QVERIFY(!w.txtNote->Font().Bold);
    QVERIFY(!w.txtNote->Font().Italic);
    QCOMPARE(w.txtNote->BackColor(), 0xFFFFFFu);
    // SelColor hands the colour back through the pointer and returns a status, so the status is
    // checked before the value is used. The start value 0 differs from the expected 1, so a call
    // that wrote nothing would be noticed.
    std::uint32_t color = 0;
    QVERIFY(!w.txtNote->SelColor(&color).failed());
    QCOMPARE(color, 1u);
    QVERIFY(!w.picToolbar->isHidden());
    QVERIFY(w.mnuOptionsToolbar->isChecked());
    QVERIFY(w.mnuSaveOptions->isChecked());
    // The recent file actions exist from the start and are merely hidden; an entry in the store
    // makes one visible, as commandLine shows.
    for (QAction *a : w.mnuRecentFile)
        QVERIFY(!a->isVisible());
    QVERIFY(!w.state.Modified);
    QCOMPARE(w.state.SearchDirection, std::int16_t(1));
    QCOMPARE(w.Caption(), UntitledCaption);
    QCOMPARE(QDir::currentPath(), QCoreApplication::applicationDirPath());
    // Where the platform does not activate the window, no widget has the focus, and that passes
    // too. Focus on any other widget fails.
    QVERIFY(w.txtNote->hasFocus() || QApplication::focusWidget() == nullptr);
}

// A stored text that does not convert leaves the design value in place.
void TestStartup::storedValuesThatDoNotConvert_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("Top junk keeps design Top") << "Top"
                                               << "high";
    QTest::newRow("Width junk keeps design Width") << "Width"
                                                   << "12x";
    QTest::newRow("Size junk keeps design size") << "Size"
                                                 << "big";
    QTest::newRow("empty Font keeps Arial") << "Font"
                                            << "";
    // 7 does convert to a number but is no window state used here, so the window must open normal,
    // state 0.
    QTest::newRow("Max out of range stays normal") << "Max"
                                                   << "7";
    // Toolbar and SaveSettings act differently from the numbers: an unreadable text counts as off,
    // while a missing key counts as on. That is why these two rows expect a hidden band and a
    // cleared tick, although firstStartDefaults expects the opposite.
    QTest::newRow("Toolbar junk hides the band") << "Toolbar"
                                                 << "maybe";
    QTest::newRow("SaveSettings junk leaves it unticked") << "SaveSettings"
                                                          << "perhaps";
    QTest::newRow("BG junk keeps white") << "BG"
                                         << "red";
    QTest::newRow("Bold junk keeps regular") << "Bold"
                                             << "very";
}

// One key is spoiled per row and the other keys stay missing. A number that cannot be read takes
// the design value, not the first-start default: Width "12x" gives 8535 twips, where a missing
// Width gives 7000. The conditional checks look at the spoiled key; those at the end hold on every
// row.
void TestStartup::storedValuesThatDoNotConvert()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    EditorFixture f;
    // Stored before the start, because the window takes its settings while starting.
    QVERIFY(!f.store.SaveSetting("Settings", key, value).failed());
    // A damaged line elsewhere in the file changes nothing either.
    QFile file(f.env.settingsFile());
    QVERIFY(file.open(QIODevice::Append));
    // The leading newline ends whatever line the store wrote last, so the junk forms lines of its
    // own and cannot lengthen the stored value.
    file.write("\njunk line without equals\n\x01\x02\x03\n");
    file.close();
    FrmSdi &w = f.start();
    if (key == "Top")
        QCOMPARE(w.frameGeometry().y(), host::twipsToPixelsY(1050));
    if (key == "Width")
        QCOMPARE(w.frameGeometry().width(), px(8535));
    if (key == "Size")
        QCOMPARE(w.txtNote->Font().Size, host::Currency::fromDouble(9.75));
    if (key == "Font")
        QCOMPARE(w.txtNote->Font().Name, QString("Arial"));
    if (key == "Max")
        QCOMPARE(w.WindowState(), std::int16_t(0));
    // The band and its menu tick are set from the same stored value and must agree, so both are
    // checked on every row.
    QCOMPARE(w.picToolbar->isHidden(), key == "Toolbar");
    QCOMPARE(w.mnuOptionsToolbar->isChecked(), key != "Toolbar");
    QCOMPARE(w.mnuSaveOptions->isChecked(), key != "SaveSettings");
    QCOMPARE(w.txtNote->BackColor(), 0xFFFFFFu);
    QVERIFY(!w.txtNote->Font().Bold);
}

// Values that convert but would leave the window unusable take the
// defaults for the values at fault; the others keep what was stored.
void TestStartup::unusableStoredGeometry_data()
{
    QTest::addColumn<QStringList>("stored"); // Top, Left, Height, Width
    QTest::addColumn<QList<float>>("used");
    // In the order Top, Left, Height, Width, like the stored column; the test rearranges them for
    // QRectF.
    const QList<float> defaults { 420, 1525, 6045, 7000 };
    QTest::newRow("usable geometry is kept")
        << QStringList { "300", "600", "4000", "5000" } << QList<float> { 300, 600, 4000, 5000 };
    // Height and Width are judged separately: the Width of 9 is replaced by 7000, while the stored
    // Height of 4000 stays.
    QTest::newRow("truncated Width=9")
        << QStringList { "300", "600", "4000", "9" } << QList<float> { 300, 600, 4000, 7000 };
    QTest::newRow("Height below the minimum")
        << QStringList { "300", "600", "1000", "5000" } << QList<float> { 300, 600, 6045, 5000 };
    QTest::newRow("negative size") << QStringList { "300", "600", "-6000", "-1" }
                                   << QList<float> { 300, 600, 6045, 7000 };
    // The text converts to a float, but at 15 twips to a pixel it is about 6.7 billion pixels,
    // more than a 32-bit int holds. It has to be rejected before the conversion to pixels.
    QTest::newRow("Width that would overflow")
        << QStringList { "300", "600", "4000", "99999999999" } << QList<float> { 300, 600, 4000, 7000 };
    // Top and Left stand or fall together: a Top of -100000 also discards the good Left of 600,
    // and the position becomes 420, 1525. The size is kept.
    QTest::newRow("Top far above the screen")
        << QStringList { "-100000", "600", "4000", "5000" } << QList<float> { 420, 1525, 4000, 5000 };
    QTest::newRow("Left far beyond the screen")
        << QStringList { "300", "1e9", "4000", "5000" } << QList<float> { 420, 1525, 4000, 5000 };
    // With a Width of 5000 and a Left of -1500, 3500 twips of the title bar remain on the screen,
    // enough to drag the window back, so a negative position alone is no reason to reject it.
    QTest::newRow("title bar half off the left edge is kept")
        << QStringList { "300", "-1500", "4000", "5000" } << QList<float> { 300, -1500, 4000, 5000 };
    QTest::newRow("title bar below the lower edge")
        << QStringList { "1e6", "600", "4000", "5000" } << QList<float> { 420, 1525, 4000, 5000 };
    QTest::newRow("everything damaged") << QStringList { "-1e30", "1e30", "9", "99999999999" } << defaults;
}

// Stores four numbers, starts, and compares twice: RequestedGeometry in twips, before any rounding
// to pixels, and the frame's size in pixels.
void TestStartup::unusableStoredGeometry()
{
    QFETCH(QStringList, stored);
    QFETCH(QList<float>, used);
    EditorFixture f;
    const QStringList keys { "Top", "Left", "Height", "Width" };
    for (int i = 0; i < 4; ++i)
        QVERIFY(!f.store.SaveSetting("Settings", keys[i], stored[i]).failed());
    FrmSdi &w = f.start();
    // QRectF takes x, y, width, height, so the indexes swap within each pair: Left is used[1], Top
    // used[0], Width used[3], Height used[2].
    QCOMPARE(w.RequestedGeometry(), QRectF(used[1], used[0], used[3], used[2]));
    QCOMPARE(w.frameGeometry().height(), host::twipsToPixelsY(used[2]));
    QCOMPARE(w.frameGeometry().width(), px(used[3]));
    // What the close stores is usable again.
    QVERIFY(w.close());
    // Compared with the window's own Width, not with used[3], because whole pixels change it: 7000
    // twips become 467 pixels, which read back as 7005.
    QCOMPARE(f.stored("Width").toFloat(), w.Width());
    QVERIFY(f.stored("Width").toFloat() >= 3000);
}

// A settings file far larger than any real one is moved aside, the window
// starts with the defaults and a message names both files.
void TestStartup::hugeSettingsFileIsMovedAside()
{
    EditorFixture f;
    // The file begins with a valid Width of 5000. If any part of it were read, the window would be
    // 5000 twips wide and not the default 7000.
    QByteArray bytes("[Settings]\nWidth=5000\n");
    // 2 << 20 is 2097152 bytes, added to the 22 bytes of the valid head.
    bytes += QByteArray(2 << 20, 'x');
    QVERIFY(QDir().mkpath(QFileInfo(f.env.settingsFile()).path()));
    {
        // The inner block closes the file, and so writes out its buffer, before the window starts
        // and looks at it.
        QFile file(f.env.settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    FrmSdi &w = f.start();
    QCOMPARE(w.frameGeometry().width(), px(7000));
    QCOMPARE(f.ui.messages.size(), 1);
    const QString damaged = f.env.settingsFile() + ".damaged";
    QVERIFY(f.ui.messages.at(0).prompt.contains(f.env.settingsFile()));
    QVERIFY(f.ui.messages.at(0).prompt.contains(damaged));
    // The size must match to the byte: the old file is moved whole, not cut short, so the user can
    // still recover what it held.
    QCOMPARE(QFileInfo(damaged).size(), qint64(bytes.size()));
    QVERIFY(w.close());
    // The close writes a fresh, small file under the usual name, so the next start does not meet
    // the large one again.
    QVERIFY(QFileInfo(f.env.settingsFile()).size() < 1000);
}

void TestStartup::closeQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("saveTo"); // "" the save dialog cancelled, "bad" a write that fails
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("Cancel keeps the window, settings still stored") << int(host::AnswerCancel) << "" << true;
    QTest::newRow("Yes with a cancelled save dialog keeps the text") << int(host::AnswerYes) << "" << true;
    QTest::newRow("Yes with a failed write keeps the text") << int(host::AnswerYes) << "bad" << true;
    QTest::newRow("Yes with a save closes") << int(host::AnswerYes) << "saved.txt" << false;
    QTest::newRow("No closes without saving") << int(host::AnswerNo) << "" << false;
}

// Types a text, closes, and plays the user's answers. The number of dialogs tells the paths apart:
// a failed write shows a second message after the question, and the file dialog appears only after
// Yes.
void TestStartup::closeQuestion()
{
    QFETCH(int, answer);
    QFETCH(QString, saveTo);
    QFETCH(bool, staysOpen);
    EditorFixture f;
    FrmSdi &w = f.start();
    QTest::keyClicks(w.txtNote, "typed");
    QVERIFY(w.state.Modified);
    // Both answers are queued before close(), which asks while it runs and returns only when the
    // dialogs are done. On the Cancel and No rows the file answer stays in the queue, as the count
    // of file dialogs below shows.
    f.ui.messageAnswers.enqueue(answer);
    // For "bad" the path lies in a folder that is not created, so the file cannot be opened for
    // writing.
    const QString path = f.env.scratch(saveTo == "bad" ? "missing-folder/x.txt" : saveTo);
    f.ui.fileAnswers.enqueue(saveTo.isEmpty() ? std::nullopt : std::optional<QString>(path));
    QCOMPARE(w.close(), !staysOpen);
    QCOMPARE(f.ui.messages.size(), saveTo == "bad" ? 2 : 1);
    QCOMPARE(f.ui.messages.at(0).prompt,
        QString("The text in 'Untitled' has changed.\r\nDo you want to save the changes?"));
    QCOMPARE(f.ui.files.size(), answer == host::AnswerYes ? 1 : 0);
    // Settings are stored whatever the answer, even when the window stays open.
    QCOMPARE(f.stored("SaveSettings"), QString("True"));
    QCOMPARE(w.isVisible(), staysOpen);
    if (staysOpen) {
        QCOMPARE(w.txtNote->Text(), QString("typed"));
        QVERIFY(w.state.Modified);
    }
    // The editor holds "typed" with no line end; the save ends the last line, so the file has
    // "\r\n" after it.
    if (answer == host::AnswerYes && !staysOpen)
        QCOMPARE(TestEnv::readFile(path), QByteArray("typed\r\n"));
}

// Changes the look, closes, and checks both the key order and the texts. The order is part of the
// file's format here, so a new setting has to be added to this list at its place.
void TestStartup::closeStoresThirteenValuesInOrder()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    w.txtNote->SetFontName("Liberation Serif");
    w.txtNote->SetFontSize(host::Currency::fromDouble(9.75));
    w.txtNote->SetFontBold(true);
    // The colour is stored as a decimal number: 0x00FF00 is 255 * 256, hence "65280" below.
    w.txtNote->SetBackColor(0x00FF00);
    ToggleToolbar(w);
    QVERIFY(w.close());
    const QList<host::SettingEntry> all = f.store.GetAllSettings("Settings");
    QStringList keys;
    for (const auto &e : all)
        keys << e.first;
    QCOMPARE(keys,
        QStringList({ "Top", "Left", "Height", "Width", "Font", "Size", "BG", "Color", "SaveSettings", "Max",
            "Toolbar", "Bold", "Italic" }));
    QCOMPARE(f.stored("Font"), QString("Liberation Serif"));
    QCOMPARE(f.stored("Size"), host::currencyText(host::Currency::fromDouble(9.75)));
    QCOMPARE(f.stored("BG"), QString("65280"));
    QCOMPARE(f.stored("Color"), QString("1"));
    QCOMPARE(f.stored("Toolbar"), QString("False"));
    QCOMPARE(f.stored("Bold"), QString("True"));
    QCOMPARE(f.stored("Italic"), QString("False"));
    QCOMPARE(f.stored("Max"), QString("0"));
    // The window object outlives its close and can still be asked for its Top; it goes when the
    // fixture's pointer is reset.
    QCOMPARE(f.stored("Top").toFloat(), w.Top());

    // The next start takes them back.
    f.w.reset();
    // The same fixture keeps the same store, so this second window reads what the first one wrote.
    FrmSdi &again = f.start();
    QCOMPARE(again.txtNote->Font().Name, QString("Liberation Serif"));
    QVERIFY(again.txtNote->Font().Bold);
    QCOMPARE(again.txtNote->BackColor(), 0x00FF00u);
    QVERIFY(again.picToolbar->isHidden());
}

// The file users have: every stored text and the order of the keys, byte for
// byte, after a start from it (or from nothing) and a close.
void TestStartup::settingsFileWrittenAtClose_data()
{
    QTest::addColumn<QStringList>("before"); // key=value, stored before the start
    QTest::addColumn<bool>("restoreDefaults");
    QTest::addColumn<QByteArray>("after");
    // The four geometry values are multiples of 15 twips, one pixel here (Left 1500 is 100
    // pixels), so they pass through the window unchanged and the file can be compared byte for
    // byte.
    const QStringList stored = { "Top=840", "Left=1500", "Height=4500", "Width=6000", "Font=Liberation Serif",
        "Size=9.75", "BG=65280", "Color=255", "SaveSettings=True", "Max=0", "Toolbar=False", "Bold=True",
        "Italic=True" };
    // The defaults, as the offscreen screen rounds them to whole pixels.
    const QByteArray defaults = "[Settings]\nTop=420\nLeft=1530\nHeight=6045\nWidth=7005\nFont=Arial\nSize="
                                "10\nBG=16777215\nColor=1\n"
                                "SaveSettings=True\nMax=0\nToolbar=True\nBold=False\nItalic=False\n";
    // Left 1525 is 101.67 pixels and becomes 102, stored as 1530; Width 7000 becomes 467 pixels,
    // stored as 7005. Top 420 and Height 6045 are whole pixels already, 28 and 403.
    QTest::newRow("empty store") << QStringList() << false << defaults;
    QTest::newRow("stored values")
        << stored << false
        << QByteArray("[Settings]\nTop=840\nLeft=1500\nHeight=4500\nWidth=6000\n"
                      "Font=Liberation Serif\nSize=9.75\nBG=65280\nColor=255\n"
                      "SaveSettings=True\nMax=0\nToolbar=False\nBold=True\nItalic=True\n");
    // The same bytes as for an empty store: after a restore, nothing of the earlier values may
    // survive in the file.
    QTest::newRow("stored values, then Restore Default Settings") << stored << true << defaults;
}

void TestStartup::settingsFileWrittenAtClose()
{
    QFETCH(QStringList, before);
    QFETCH(bool, restoreDefaults);
    QFETCH(QByteArray, after);
    EditorFixture f;
    QList<host::SettingEntry> entries;
    // The first '=' separates key and value; section('=', 1) takes everything after it, so a value
    // may itself contain '='.
    for (const QString &line : before)
        entries.append({ line.section('=', 0, 0), line.section('=', 1) });
    // With no entries nothing is written, so that row starts without any settings from this test.
    if (!entries.isEmpty())
        QVERIFY(!f.store.SaveSettings("Settings", entries).failed());
    FrmSdi &w = f.start();
    if (restoreDefaults)
        RestoreDefaultSettings(w);
    QVERIFY(w.close());
    QCOMPARE(TestEnv::readFile(f.env.settingsFile()), after);
}

void TestStartup::saveSettingsOffStoresNothing()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    // The option starts ticked, so one trigger clears it.
    w.mnuSaveOptions->trigger();
    QVERIFY(!w.mnuSaveOptions->isChecked());
    w.txtNote->SetFontName("Liberation Mono");
    QVERIFY(w.close());
    // The fixture returns this text for a key that is not in the store. The cleared tick is not
    // stored either, which is why the option is ticked again at the next start.
    QCOMPARE(f.stored("Font"), QString("<missing>"));
    // The tick comes back at the next start.
    f.w.reset();
    QVERIFY(f.start().mnuSaveOptions->isChecked());
}

// State 2 is maximized. The close must store it as it is and not fall back to 0.
void TestStartup::maximizedRoundTrip()
{
    EditorFixture f;
    QVERIFY(!f.store.SaveSetting("Settings", "Max", "2").failed());
    FrmSdi &w = f.start();
    QCOMPARE(w.WindowState(), std::int16_t(2));
    QVERIFY(w.close());
    QCOMPARE(f.stored("Max"), QString("2"));
}

void TestStartup::restoreDefaultsKeepsModified_data()
{
    QTest::addColumn<bool>("modified");
    QTest::newRow("modified stays modified") << true;
    QTest::newRow("unchanged stays unchanged") << false;
}

// Restoring the defaults changes fonts, colours, size and toolbar but is no edit of the text, so
// the Modified flag must come out as it went in, whether set or clear.
void TestStartup::restoreDefaultsKeepsModified()
{
    QFETCH(bool, modified);
    EditorFixture f;
    FrmSdi &w = f.start();
    w.txtNote->SetText("some text");
    // Set after SetText, so the row's value replaces whatever that call left in the flag. The
    // format changes that follow must leave it alone too, or the check after the restore fails.
    w.state.Modified = modified;
    w.txtNote->SetFontName("Liberation Mono");
    w.txtNote->SetFontItalic(true);
    w.txtNote->SetBackColor(0x123456);
    w.SetWidth(9000);
    ToggleToolbar(w);
    RestoreDefaultSettings(w);
    QCOMPARE(w.state.Modified, modified);
    QCOMPARE(w.txtNote->Font().Name, QString("Arial"));
    QVERIFY(!w.txtNote->Font().Italic);
    QCOMPARE(w.txtNote->BackColor(), 0xFFFFFFu);
    QCOMPARE(w.frameGeometry().width(), px(7000));
    QVERIFY(!w.picToolbar->isHidden());
    QVERIFY(w.mnuOptionsToolbar->isChecked());
    QCOMPARE(f.stored("Font"), QString("<missing>")); // nothing is written
}

void TestStartup::commandLine_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("path"); // "@" stands for the folder the program was started in
    QTest::addColumn<bool>("opens");
    QTest::newRow("relative to the folder it was started in") << "doc.txt"
                                                              << "@/doc.txt" << true;
    QTest::newRow("not the program's folder") << "doc-in-program-folder.txt"
                                              << "@/doc-in-program-folder.txt" << false;
    // The quotes count as characters of the file name, so this looks for a file actually called
    // "doc.txt" with its quotes and finds none, although doc.txt exists.
    QTest::newRow("quoted path keeps its quotes and fails") << "\"doc.txt\""
                                                            << "@/\"doc.txt\"" << false;
    QTest::newRow("missing file") << "/nonexistent/missing.txt"
                                  << "/nonexistent/missing.txt" << false;
}

// The start changes to the program's folder, so a relative name has to be resolved before that. A
// file planted in the program's folder shows the order: were the name resolved afterwards, the
// second row would open it.
void TestStartup::commandLine()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, path);
    QFETCH(bool, opens);
    EditorFixture f;
    const QString programDoc = QCoreApplication::applicationDirPath() + "/doc-in-program-folder.txt";
    {
        QFile doc(programDoc);
        QVERIFY(doc.open(QIODevice::WriteOnly));
        doc.write("from the program's folder\r\n");
    }
    f.env.writeFile("doc.txt", "from the command line\r\n");
    QDir::setCurrent(f.env.scratch());
    // Taken from the current folder after the change and not from scratch(), so it has the form
    // the system reports, which can differ where a symbolic link lies on the way.
    path.replace("@", QDir::currentPath());
    FrmSdi &w = f.start(commandLine);
    // Removed right after the start, before the first check, because a failing check would leave
    // the function and the file would stay in the program's folder.
    QFile::remove(programDoc);
    QCOMPARE(w.Caption() == TitlePrefix + path, opens);
    QCOMPARE(f.ui.messages.size(), opens ? 0 : 1);
    if (!opens)
        QCOMPARE(f.ui.messages.at(0).prompt, "Scrivlet cannot open: " + path);
    else
        QCOMPARE(w.txtNote->Text(), QString("from the command line\r\n"));
    QVERIFY(!w.state.Modified);
    // Noted as a recent file either way, by the path that was used.
    QCOMPARE(f.stored("RecentFile1", "Recent Files"), path);
    // Index 1 of the menu goes with the key RecentFile1.
    QVERIFY(w.mnuRecentFile[1]->isVisible());
    // The program still moves to its own folder.
    QCOMPARE(QDir::currentPath(), QCoreApplication::applicationDirPath());
}

// The arguments after the program name are joined with single spaces into one file name, so a,
// b.txt gives "a b.txt". CommandLineReply yields a text to print for exactly one known option, and
// no value in the other cases tried here.
void TestStartup::commandLineIsOneText()
{
    QCOMPARE(CommandLineText({ "scrivlet" }), QString());
    QCOMPARE(CommandLineText({ "scrivlet", "my notes.txt" }), QString("my notes.txt"));
    QCOMPARE(CommandLineText({ "scrivlet", "a", "b.txt" }), QString("a b.txt"));
    QCOMPARE(CommandLineText({ "scrivlet", "\"quoted.txt\"" }), QString("\"quoted.txt\""));
    // "--" takes what follows as the name; --help and --version alone are
    // answered, anywhere else they are names.
    QCOMPARE(CommandLineText({ "scrivlet", "--", "--help" }), QString("--help"));
    QCOMPARE(CommandLineText({ "scrivlet", "--", "a", "b.txt" }), QString("a b.txt"));
    // Only a leading "--" is dropped; a later one belongs to the name.
    QCOMPARE(CommandLineText({ "scrivlet", "a", "--" }), QString("a --"));
    QCOMPARE(CommandLineReply({ "scrivlet", "--version" }), std::optional<QString>("Scrivlet 1.0\n"));
    QVERIFY(CommandLineReply({ "scrivlet", "--help" })->startsWith("Usage: scrivlet [FILE]\n"));
    QCOMPARE(CommandLineReply({ "scrivlet", "--", "--help" }), std::nullopt);
    QCOMPARE(CommandLineReply({ "scrivlet", "--help", "me" }), std::nullopt);
    QCOMPARE(CommandLineReply({ "scrivlet", "-help" }), std::nullopt);
}

// Close, Yes, and a write that fails against a real fault: the window stays
// with its text.
void TestStartup::failedSaveKeepsTheWindow_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("file size limit") << "limit";
    QTest::newRow("full disk") << "full disk";
}

// Opens a small file, replaces its text with 200 KiB, and closes with Yes while the system allows
// just 64 KiB. The write starts and then fails, and neither the old file nor the text in the
// editor may be lost.
void TestStartup::failedSaveKeepsTheWindow()
{
    QFETCH(QString, fault);
    EditorFixture f;
    const QString folder = f.env.scratch("disk");
    QDir().mkpath(folder);
    const QByteArray mountPoint = QFile::encodeName(folder);
    bool mounted = false;
    // Declared after the fixture, so it runs before the fixture is destroyed, and also when a
    // check fails or the test is skipped. If the plain unmount fails, for instance because
    // something still uses the folder, MNT_DETACH takes it out of the tree anyway.
    const auto unmount = qScopeGuard([&] {
        if (mounted && ::umount(mountPoint.constData()) != 0)
            ::umount2(mountPoint.constData(), MNT_DETACH);
    });
    if (fault == "full disk") {
        if (::geteuid() != 0)
            QSKIP("mounting a small file system to fill needs root");
        // Root may still be refused a mount, as in a container, so a failure here skips the row.
        if (::mount(
                "scrivlet-test", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755")
            != 0)
            QSKIP("cannot mount a tmpfs");
        mounted = true;
    }
    // Written after the mount; made earlier, the file would be hidden beneath the new file system.
    const QString path = f.env.writeFile("disk/doc.txt", "old\r\n");
    FrmSdi &w = f.start(path);
    // One byte per character when saved, so 204800 bytes against a limit of 65536.
    const QString text(200 * 1024, u'x');
    w.txtNote->SetText(text);

    rlimit saved;
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // Covers the early returns. The limit is also put back straight after the close, so the checks
    // run without it.
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_FSIZE, &saved); });
    if (fault == "limit") {
        rlimit limit = saved;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without special rights.
        limit.rlim_cur = 64 * 1024;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
    }
    // One answer for the question about saving, one for the message that reports the failure.
    f.ui.messageAnswers.enqueue(host::AnswerYes);
    f.ui.messageAnswers.enqueue(host::AnswerOK);
    QVERIFY(!w.close());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    QCOMPARE(f.ui.messages.size(), 2);
    // The system's own text for the error is expected: EFBIG for the size limit, ENOSPC for the
    // full disk. A write past the size limit also raises SIGXFSZ, which ends a process by default,
    // so EFBIG can be seen only while that signal is ignored or handled.
    QCOMPARE(
        f.ui.messages.at(1).prompt, QString::fromLocal8Bit(std::strerror(fault == "limit" ? EFBIG : ENOSPC)));
    QVERIFY(w.isVisible());
    QVERIFY(w.txtNote->Text() == text);
    QVERIFY(w.state.Modified);
    QCOMPARE(TestEnv::readFile(path), QByteArray("old\r\n"));
    // Hidden files are listed as well, so a temporary file left behind by the failed save would be
    // found.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { "doc.txt" });
}

// Folders of the program's own that another user owns or may write are
// named at the start, once, with the reason; nothing a record there names
// is touched, settings there are not read, and a save that would need a
// backup is refused with the folder named, the text kept in the editor.
void TestStartup::untrustedFoldersNamedAtStart_data()
{
    QTest::addColumn<bool>("cacheOfNobody");
    QTest::addColumn<bool>("settingsOpen");
    QTest::addColumn<bool>("stateLink"); // the state folder a link to a folder of mine
    QTest::newRow("cache folder of another user") << true << false << false;
    QTest::newRow("settings folder others may write") << false << true << false;
    QTest::newRow("both, in one message") << true << true << false;
    QTest::newRow("state folder a link") << false << false << true;
}

// Builds the folders a row asks for, points XDG_STATE_HOME at them, and starts once. The
// environment and the permissions must be in place before the start, which examines the folders
// and shows its notes.
void TestStartup::untrustedFoldersNamedAtStart()
{
    QFETCH(bool, cacheOfNobody);
    QFETCH(bool, settingsOpen);
    QFETCH(bool, stateLink);
    if (cacheOfNobody && ::geteuid() != 0)
        QSKIP("a folder of another user needs root");
    EditorFixture f;
    QTemporaryDir base(QStringLiteral("/tmp/scrivlet-cache.XXXXXX"));
    ::chmod(QFile::encodeName(base.path()).constData(), 0755);
    const QString cache = base.path() + "/cache";
    const QString victim = base.path() + "/victim.txt";
    QVERIFY(QDir().mkdir(cache));
    {
        QFile v(victim);
        // The text is 10 bytes long; a short write fails here and not later, where it would look
        // like a changed file.
        QVERIFY(v.open(QIODevice::WriteOnly) && v.write("the victim") == 10);
    }
    // Records and backups live with the program's state.
    const QByteArray savedCache = qgetenv("XDG_STATE_HOME");
    const auto restoreCache = qScopeGuard([&] { qputenv("XDG_STATE_HOME", savedCache); });
    if (cacheOfNobody) {
        const passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        // From the outermost folder inwards, since a change of owner applies to that one folder
        // and not to those inside it.
        for (const char *sub : { "", "/Scrivlet", "/Scrivlet/saves", "/Scrivlet/backups" }) {
            const QString folder = cache + QLatin1String(sub);
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chown(QFile::encodeName(folder).constData(), nobody->pw_uid, gid_t(-1)) == 0);
        }
        QFile record(cache + "/Scrivlet/saves/99999-0.save");
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write("scrivlet save 1\nI\0/x\0" + QFile::encodeName(cache)
            + "/Scrivlet/backups/../../../victim.txt\0");
        record.close();
        QVERIFY(::chown(QFile::encodeName(record.fileName()).constData(), nobody->pw_uid, gid_t(-1)) == 0);
        qputenv("XDG_STATE_HOME", QFile::encodeName(cache));
    }
    const QString mine = base.path() + "/mine";
    if (stateLink) {
        QVERIFY(QDir().mkdir(mine));
        // The target belongs to the user running the test, so the link itself is the only reason
        // for refusing the folder.
        QVERIFY(
            ::symlink(QFile::encodeName(mine).constData(), QFile::encodeName(cache + "/Scrivlet").constData())
            == 0);
        qputenv("XDG_STATE_HOME", QFile::encodeName(cache));
    }
    const QString settingsFolder = QFileInfo(f.env.settingsFile()).path();
    if (settingsOpen) {
        QVERIFY(QDir().mkpath(settingsFolder));
        QFile ini(f.env.settingsFile());
        QVERIFY(ini.open(QIODevice::WriteOnly) && ini.write("[Settings]\nWidth=5000\n") > 0);
        ini.close();
        QVERIFY(::chmod(QFile::encodeName(settingsFolder).constData(), 0777) == 0);
    }

    FrmSdi &w = f.start();
    // One message however many folders are named; the row with both problems depends on this.
    QCOMPARE(f.ui.messages.size(), 1);
    const AskedMessage &m = f.ui.messages.first();
    QCOMPARE(m.icon, host::MsgIcon::Exclamation);
    const QString cacheNote
        = "Scrivlet does not use the folder " + cache + "/Scrivlet, because it belongs to another user.";
    const QString settingsNote
        = "Scrivlet does not use the folder " + settingsFolder + ", because other users may write to it.";
    const QString linkNote
        = "Scrivlet does not use the folder " + cache + "/Scrivlet, because it is a symbolic link.";
    // Compared with the row's flag and not just looked for, so a note about a folder that is in
    // order fails as well.
    QCOMPARE(m.prompt.contains(cacheNote), cacheOfNobody);
    QCOMPARE(m.prompt.contains(settingsNote), settingsOpen);
    QCOMPARE(m.prompt.contains(linkNote), stateLink);
    if (stateLink)
        QCOMPARE(QDir(mine).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(TestEnv::readFile(victim), QByteArray("the victim"));
    // The file in the open folder says 5000; the default 7000 shows that it was not read.
    if (settingsOpen)
        QCOMPARE(w.frameGeometry().width(), px(7000));

    if (cacheOfNobody) {
        QCOMPARE(QDir(cache + "/Scrivlet/saves").entryList(QDir::Files), QStringList { "99999-0.save" });
        // A hard-linked file is saved in place, which needs its backup.
        const QString path = f.env.writeFile("doc.txt", "old\r\n");
        QVERIFY(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(f.env.scratch("second")).constData())
            == 0);
        ReadDocumentFile(w, path);
        const QString text = QStringLiteral("new text");
        w.txtNote->SetText(text);
        SaveDocument(w);
        // The second message comes from the refused save; reading the document added none.
        QCOMPARE(f.ui.messages.size(), 2);
        QVERIFY2(f.ui.messages.last().prompt.contains(cache + "/Scrivlet"),
            qPrintable(f.ui.messages.last().prompt));
        QVERIFY(w.txtNote->Text() == text);
        QVERIFY(w.state.Modified);
        QCOMPARE(TestEnv::readFile(path), QByteArray("old\r\n"));
        QCOMPARE(QDir(cache + "/Scrivlet/backups").entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// A save in place killed while it wrote: the next start names the file and
// the backup that holds its old text, once.
void TestStartup::interruptedSaveNamedAtStart()
{
    const QString tool = QString::fromLocal8Bit(qgetenv("SAVE_TOOL"));
    if (tool.isEmpty())
        QSKIP("needs SAVE_TOOL");
    EditorFixture f;
    // 20 MiB makes the write last long enough for the polling below to catch it.
    const qsizetype size = 20 * 1024 * 1024;
    const QString path = f.env.writeFile("doc.txt", QByteArray(size, 'a'));
    // The second hard link makes the save write in place, the way that needs a backup and a
    // record.
    QVERIFY(
        ::link(QFile::encodeName(path).constData(), QFile::encodeName(f.env.scratch("second")).constData())
        == 0);
    const QDir records(host::saveRecordsFolder());
    // A record whose last byte is 'W' is taken as a write under way. The folder is listed anew at
    // each call, because records come and go while the tool runs.
    const auto writingRecord = [&] {
        for (const QString &name : records.entryList({ "*.save" }, QDir::Files))
            if (TestEnv::readFile(records.filePath(name)).endsWith('W'))
                return true;
        return false;
    };
    bool interrupted = false;
    // The tool can finish its write between the moment the record is seen and the kill. An attempt
    // therefore counts only if the record still ends in 'W' once the process is gone; otherwise it
    // is tried again, up to 20 times.
    for (int attempt = 0; attempt < 20 && !interrupted; ++attempt) {
        QProcess saver;
        saver.start(tool, { "churn", path, QString::number(size) });
        QVERIFY(saver.waitForStarted());
        while (saver.state() == QProcess::Running && !writingRecord())
            QThread::usleep(100);
        saver.kill();
        saver.waitForFinished();
        interrupted = writingRecord();
    }
    QVERIFY(interrupted);

    FrmSdi &w = f.start();
    QCOMPARE(f.ui.messages.size(), 1);
    const AskedMessage &m = f.ui.messages.first();
    QCOMPARE(m.icon, host::MsgIcon::Exclamation);
    QVERIFY2(m.prompt.contains("'" + path + "'"), qPrintable(m.prompt));
    // The backups folder lies beside the records folder, under the same parent.
    const QString backupsFolder = QFileInfo(records.path()).path() + "/backups/";
    QVERIFY2(m.prompt.contains("'" + backupsFolder), qPrintable(m.prompt));
    // Cuts the backup's path out of the message: from just after its opening quote to the end,
    // less the last two characters. The path must therefore stay the last thing named in the
    // message, with exactly two characters after it.
    const QString backup = m.prompt.mid(m.prompt.indexOf("'" + backupsFolder) + 1).chopped(2);
    QVERIFY(TestEnv::readFile(backup).size() == size);
    w.close();
    f.w.reset();

    f.start();
    // The message list belongs to the fixture and still holds the first start's message, so a size
    // of 1 means that the second start added none. The backup must remain even after it has been
    // named.
    QCOMPARE(f.ui.messages.size(), 1);
    QVERIFY(QFile::exists(backup));
}

// A relative XDG_CONFIG_HOME is ignored: the settings are read from and
// stored in ~/.config, not beside the folder the program was started in nor
// in the program's folder, which the start changes to.
void TestStartup::relativeConfigFolderIgnored_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("XDG_CONFIG_HOME=relc") << QByteArray("relc");
    QTest::newRow("XDG_CONFIG_HOME=./relc") << QByteArray("./relc");
}

// Plants a settings file where a relative path would lead from the starting folder, and gives HOME
// an empty folder. A wrong lookup shows itself as a width of 5000, a changed planted file, or a
// relc folder beside the program.
void TestStartup::relativeConfigFolderIgnored()
{
    QFETCH(QByteArray, value);
    EditorFixture f;
    QTemporaryDir home;
    QTemporaryDir started;
    const QString program = host::programFolder();
    const QString startedIn = QDir::currentPath();
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    // Declared after the fixture and the two temporary folders, so it runs while they still exist:
    // the store goes back to the fixture's, and the process leaves the starting folder before that
    // is deleted. It also removes a relc folder that a failing run may have made in the program's
    // folder.
    const auto restore = qScopeGuard([&] {
        host::setSettingsStore(&f.store);
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
        QDir::setCurrent(startedIn);
        QDir(program + "/relc").removeRecursively();
    });
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", value);
    const QByteArray planted = "[Settings]\nWidth=5000\n";
    QVERIFY(QDir().mkpath(started.path() + "/relc/Scrivlet"));
    {
        QFile ini(started.path() + "/relc/Scrivlet/Scrivlet.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly) && ini.write(planted) == planted.size());
    }
    QVERIFY(QDir::setCurrent(started.path()));

    // The store as the program makes it, before the start changes folder.
    host::SettingsStore store;
    // The window must use this store and not the fixture's, whose file is not found through the
    // variables set above.
    host::setSettingsStore(&store);
    const QString expected = home.path() + "/.config/Scrivlet/Scrivlet.ini";
    QCOMPARE(store.filePath(), expected);
    FrmSdi &w = f.start();
    QCOMPARE(QDir::currentPath(), program);
    QCOMPARE(w.frameGeometry().width(), px(7000));
    QVERIFY(w.close());
    // Top is the first key a close writes, so this shows that the settings went to the folder
    // under HOME.
    QVERIFY(TestEnv::readFile(expected).startsWith("[Settings]\nTop="));
    QVERIFY(!QFileInfo::exists(program + "/relc"));
    QCOMPARE(TestEnv::readFile(started.path() + "/relc/Scrivlet/Scrivlet.ini"), planted);
}

// The class with Q_OBJECT is defined in this .cpp, so moc's output has to be included after it;
// without that the program would not link.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
