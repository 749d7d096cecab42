/*
 * Checks the common dialogs on two levels. The first tests put a ScriptedUi in place of the
 * screen: answers are queued, a Show method of CommonDialog is called, and what it asked and which
 * properties it changed are compared. The tests named real... call QtHostUi and open true Qt
 * dialogs. Those calls block until the dialog closes, so whenModal() must be set up before them;
 * its timer runs inside the dialog's own event loop and types or clicks there. What the handler
 * saw is kept in locals and compared once the call has returned.
 */
#include "host/dialogs/commondialog.h"
#include "host/dialogs/hostui.h"
#include "host/dialogs/printer.h"
#include "host/files/names.h"
#include "scriptedui.h"
#include "testenv.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace host;

// Lets the two enums serve as column types in realMessageBox_data().
Q_DECLARE_METATYPE(host::MsgButtons)
Q_DECLARE_METATYPE(host::MsgIcon)

namespace {

// Descriptions and patterns alternate between the bars, seven pairs in all. Tests refer to filters
// by their place here, such as LOG at 5 and All Files at 7 when counted from 1, so a new pair
// belongs at the end.
const QString kDesignFilter = QStringLiteral(
    "Text Files (*.txt)|*.txt|HTML Files (*.htm,*.html)|*.htm;*.html|MS-DOS Batch Files (*.bat)|*.bat|"
    "Windows System Files (*.ini,*.inf)|*.ini;*.inf|LOG Files (*.log)|*.log|Registry Files (*.reg)|*.reg|"
    "All Files (*.*)|*.*");

// Runs act on the next modal dialog of type T (other than skip) once it is
// up and active, as a user would meet it. A dialog that never comes would hang exec(), so the watch gives
// up after a while, closes whatever modal widget there is and flags it.
template <typename T> void whenModal(std::function<void(T *)> act, bool *missed, QWidget *skip = nullptr)
{
    auto *timer = new QTimer(qApp);
    // On the heap, as the watch outlives this call. The lambda copies the pointer, and each of its
    // two ways out deletes it once, after stopping the timer.
    auto *deadline = new QElapsedTimer;
    deadline->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, qApp, [=] {
        // Null for a modal widget of another type, and the watch then goes on polling.
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        // Focus and typed keys depend on the window being active, so being visible is not enough.
        // skip rules out a dialog already handled that is still open and may be of type T too.
        if (w && w != skip && w->isVisible() && QApplication::activeWindow() == w) {
            // Stopped before act runs, because act may open a dialog with an event loop of its
            // own, in which a running timer would fire again.
            timer->stop();
            timer->deleteLater();
            delete deadline;
            act(w);
        } else if (deadline->elapsed() > 10000) {
            // missed, and whatever act refers to, must still exist when this happens up to ten
            // seconds later. In the tests they are locals of a function that is blocked by the
            // dialog meanwhile.
            timer->stop();
            timer->deleteLater();
            delete deadline;
            *missed = true;
            // Rejecting the dialog lets the blocked call return, so the test fails on missed
            // instead of hanging.
            if (auto *stuck = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                stuck->reject();
        }
    });
    timer->start();
}

// Resolves symbolic links, so two spellings of one file compare equal, as when the temporary
// folder is itself a link. The result is empty for a file that does not exist; such names have to
// be compared as they are.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

FontChoice sampleFont()
{
    FontChoice f;
    f.name = QStringLiteral("Liberation Sans");
    // 9.75 is exact in binary, so it passes through float and double unchanged and can be compared
    // with ==.
    f.size = 9.75;
    f.bold = true;
    f.italic = false;
    f.underline = true;
    f.strikeout = false;
    // Red is the low byte: red 0x99, green 0x66, blue 0x33.
    f.color = 0x00336699;
    return f;
}

bool sameFont(const FontChoice &a, const FontChoice &b)
{
    return a.name == b.name && a.size == b.size && a.bold == b.bold && a.italic == b.italic
        && a.underline == b.underline && a.strikeout == b.strikeout && a.color == b.color;
}

// Types path into the file dialog's name box, which has the focus, and
// presses Return; without a name box the dialog is cancelled and missed set.
void typeName(QFileDialog *dialog, const QString &path, bool *missed)
{
    // The focus is part of the test: a dialog that opens with the focus elsewhere counts as
    // missed.
    auto *nameBox = qobject_cast<QLineEdit *>(dialog->focusWidget());
    if (!nameBox) {
        *missed = true;
        dialog->reject();
        return;
    }
    nameBox->clear();
    QTest::keyClicks(nameBox, path);
    // Return may open a further message box and come back only when that is closed, so a watch for
    // the box has to be set before typeName() is called.
    QTest::keyClick(nameBox, Qt::Key_Return);
}

} // namespace

// The scripted tests come first, the ones with real dialogs after them. Slots run in this order
// within one process, which matters to printerIsKept() because the printer object is shared.
class TestCommonDialog : public QObject {
    Q_OBJECT

private slots:
    void filterList_data();
    void filterList();

    void fileDialogs_data();
    void fileDialogs();
    void filterIndexIsShared();
    void cancelKeepsProperties_data();
    void cancelKeepsProperties();
    void drivePathsShownAsHostPaths();
    void fontRoundTrip();
    void colorRoundTrip();
    void printerIsKept();

    void realMessageBox_data();
    void realMessageBox();
    void realFontDialog_data();
    void realFontDialog();
    void realFontDialogArrowKeys();
    void realOpenDialog();
    void realOpenDialogTakesAMissingName();
    void realSaveDialogAsksBeforeReplacing();
    void realDialogsFindNamesThatAreNotUtf8_data();
    void realDialogsFindNamesThatAreNotUtf8();
};

void TestCommonDialog::filterList_data()
{
    QTest::addColumn<QString>("design");
    QTest::addColumn<QStringList>("expected");

    // The group in brackets is written anew from the patterns: "(*.htm,*.html)" with
    // "*.htm;*.html" becomes "(*.htm *.html)". "*.*" turns into "*", so that names without a dot
    // match too.
    QTest::newRow("editor") << kDesignFilter
                            << QStringList { "Text Files (*.txt)", "HTML Files (*.htm *.html)",
                                   "MS-DOS Batch Files (*.bat)", "Windows System Files (*.ini *.inf)",
                                   "LOG Files (*.log)", "Registry Files (*.reg)", "All Files (*)" };
    QTest::newRow("no own group") << "Pictures|*.png;*.jpg" << QStringList { "Pictures (*.png *.jpg)" };
    QTest::newRow("blanks around patterns") << "Notes| *.txt ; *.md " << QStringList { "Notes (*.txt *.md)" };
    QTest::newRow("empty") << "" << QStringList {};
    // Text after the last complete pair is dropped, and the pairs before it are kept.
    QTest::newRow("description without pattern")
        << "Text (*.txt)|*.txt|Orphan" << QStringList { "Text (*.txt)" };
}

void TestCommonDialog::filterList()
{
    QFETCH(QString, design);
    QFETCH(QStringList, expected);
    QCOMPARE(qtFilterList(design), expected);
}

void TestCommonDialog::fileDialogs_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

void TestCommonDialog::fileDialogs()
{
    QFETCH(bool, save);
    ScriptedUi scripted;
    // Queued before the call, since the scripted dialog answers at once.
    scripted.fileAnswers.enqueue(QStringLiteral("/data/chosen.log"));

    CommonDialog cd;
    cd.Filter = kDesignFilter;
    cd.FilterIndex = 5;
    cd.InitDir = QStringLiteral("/data/start");
    cd.FileName = QStringLiteral("proposed.txt");
    // Both methods have to hand over the same request; only the save flag differs.
    const HostError e = save ? cd.ShowSave() : cd.ShowOpen();

    QCOMPARE(e.number, 0);
    // The proposed name has been replaced by the answer.
    QCOMPARE(cd.FileName, QStringLiteral("/data/chosen.log"));
    QCOMPARE(scripted.files.size(), 1);
    const AskedFile asked = scripted.files.first();
    QCOMPARE(asked.save, save);
    QCOMPARE(asked.request.initDir, QStringLiteral("/data/start"));
    QCOMPARE(asked.request.fileName, QStringLiteral("proposed.txt"));
    QCOMPARE(asked.request.filters, qtFilterList(kDesignFilter));
    // FilterIndex counts from 1, the request from 0.
    QCOMPARE(asked.request.filterIndex, 4);
    QCOMPARE(asked.request.filters.value(asked.request.filterIndex), QStringLiteral("LOG Files (*.log)"));
}

// One set of properties for all dialogs: the filter chosen in one file
// dialog is where the next one starts, open or save; a cancel keeps it.
void TestCommonDialog::filterIndexIsShared()
{
    ScriptedUi scripted;
    CommonDialog cd;
    cd.Filter = kDesignFilter;
    scripted.fileAnswers.enqueue(QStringLiteral("/data/any"));
    // Answers count from 0, so 6 is the seventh filter and FilterIndex becomes 7.
    scripted.filterAnswers.enqueue(6);
    QVERIFY(!cd.ShowOpen().failed());
    QCOMPARE(cd.FilterIndex, 7);
    // An empty optional stands for Cancel.
    scripted.fileAnswers.enqueue(std::nullopt);
    QCOMPARE(cd.ShowOpen().number, 32755);
    QCOMPARE(cd.FilterIndex, 7);
    scripted.fileAnswers.enqueue(QStringLiteral("/data/x.log"));
    // The save dialog's choice of 4 makes FilterIndex 5, which the next open dialog must start
    // from.
    scripted.filterAnswers.enqueue(4);
    QVERIFY(!cd.ShowSave().failed());
    scripted.fileAnswers.enqueue(QStringLiteral("/data/y.log"));
    QVERIFY(!cd.ShowOpen().failed());
    QCOMPARE(scripted.files.size(), 4);
    // The requests follow from the steps above: 0 at first, 6 after the choice of the seventh
    // filter, 6 again because the cancel changed nothing, then 4 from the save dialog.
    QCOMPARE(scripted.files.at(0).request.filterIndex, 0);
    QCOMPARE(scripted.files.at(1).request.filterIndex, 6);
    QCOMPARE(scripted.files.at(2).request.filterIndex, 6);
    QCOMPARE(scripted.files.at(3).request.filterIndex, 4);
}

void TestCommonDialog::cancelKeepsProperties_data()
{
    QTest::addColumn<QString>("method");
    for (const char *m : { "ShowOpen", "ShowSave", "ShowColor", "ShowFont", "ShowPrinter" })
        QTest::newRow(m) << QString::fromLatin1(m);
}

void TestCommonDialog::cancelKeepsProperties()
{
    QFETCH(QString, method);
    ScriptedUi scripted;
    // Every kind of dialog gets a cancel queued, so the row's method finds one whichever it is;
    // the other queues stay unused.
    scripted.fileAnswers.enqueue(std::nullopt);
    scripted.colorAnswers.enqueue(std::nullopt);
    scripted.fontAnswers.enqueue(std::nullopt);
    scripted.printerAnswers.enqueue(false);

    CommonDialog cd;
    cd.Filter = kDesignFilter;
    // Each property gets a value the test can recognise, so that one cleared or overwritten on
    // cancel would show.
    cd.FileName = QStringLiteral("/keep/me.txt");
    cd.InitDir = QStringLiteral("/keep");
    cd.Color = 0x00123456;
    cd.FontName = QStringLiteral("Liberation Mono");
    cd.FontSize = 13.5f;
    cd.FontBold = true;
    cd.FontItalic = true;
    cd.FontUnderline = true;
    cd.FontStrikethru = true;

    HostError e;
    if (method == QLatin1String("ShowOpen"))
        e = cd.ShowOpen();
    else if (method == QLatin1String("ShowSave"))
        e = cd.ShowSave();
    else if (method == QLatin1String("ShowColor"))
        e = cd.ShowColor();
    else if (method == QLatin1String("ShowFont"))
        e = cd.ShowFont();
    else
        e = cd.ShowPrinter();

    // Cancel is reported as an error with this number and text, the same for all five methods.
    QCOMPARE(e.number, 32755);
    QCOMPARE(e.description, QStringLiteral("Cancel was selected."));
    QCOMPARE(cd.FileName, QStringLiteral("/keep/me.txt"));
    QCOMPARE(cd.InitDir, QStringLiteral("/keep"));
    QCOMPARE(cd.Color, 0x00123456u);
    QCOMPARE(cd.FontName, QStringLiteral("Liberation Mono"));
    QCOMPARE(cd.FontSize, 13.5f);
    QVERIFY(cd.FontBold && cd.FontItalic && cd.FontUnderline && cd.FontStrikethru);
    // The dialog was shown: the cancel came from it.
    QCOMPARE(scripted.files.size() + scripted.colorsShown.size() + scripted.fontsShown.size()
            + scripted.printerDialogs,
        1);
}

void TestCommonDialog::drivePathsShownAsHostPaths()
{
    TestEnv env;
    env.writeFile("c/Docs/a.txt", "a");
    // Maps drive c: to a folder under the scratch folder, so that c:\docs can be found on disk.
    qputenv("SCRIVLET_DRIVES", ("c=" + env.scratch("c")).toLocal8Bit());
    ScriptedUi ui;
    ui.fileAnswers.enqueue(env.scratch("c/Docs/b.txt"));
    host::CommonDialog dialog;
    dialog.InitDir = "c:\\docs";
    // The case differs from that on disk. The request must carry the names as the disk spells
    // them, Docs and a.txt.
    dialog.FileName = "c:\\DOCS\\A.TXT";
    QVERIFY(!dialog.ShowSave().failed());
    qunsetenv("SCRIVLET_DRIVES");
    QCOMPARE(ui.files.size(), 1);
    QCOMPARE(ui.files[0].request.initDir, env.scratch("c/Docs"));
    QCOMPARE(ui.files[0].request.fileName, env.scratch("c/Docs/a.txt"));
    // The chosen path stays a host path and is not turned back into one on drive c:.
    QCOMPARE(dialog.FileName, env.scratch("c/Docs/b.txt"));
}

void TestCommonDialog::fontRoundTrip()
{
    ScriptedUi scripted;
    // All four styles differ from what the dialog is opened with, so a value that is not copied
    // back shows up.
    FontChoice answer;
    answer.name = QStringLiteral("Liberation Serif");
    answer.size = 14.25;
    answer.bold = false;
    answer.italic = true;
    answer.underline = false;
    answer.strikeout = true;
    answer.color = 0x000000FF;
    scripted.fontAnswers.enqueue(answer);

    CommonDialog cd;
    cd.FontName = QStringLiteral("Liberation Sans");
    cd.FontSize = 9.75f;
    cd.FontBold = true;
    cd.FontUnderline = true;
    // The font dialog shares Color with the colour dialog: it starts from it and writes its own
    // choice back.
    cd.Color = 0x00336699;
    QCOMPARE(cd.ShowFont().number, 0);

    QCOMPARE(scripted.fontsShown.size(), 1);
    // FontItalic and FontStrikethru were not set above, so this also checks that they begin as
    // false.
    QVERIFY(sameFont(scripted.fontsShown.first(), sampleFont()));
    QCOMPARE(cd.FontName, QStringLiteral("Liberation Serif"));
    QCOMPARE(cd.FontSize, 14.25f);
    QCOMPARE(cd.FontBold, false);
    QCOMPARE(cd.FontItalic, true);
    QCOMPARE(cd.FontUnderline, false);
    QCOMPARE(cd.FontStrikethru, true);
    QCOMPARE(cd.Color, 0x000000FFu);
}

void TestCommonDialog::colorRoundTrip()
{
    ScriptedUi scripted;
    scripted.colorAnswers.enqueue(0x00FF8000u);
    CommonDialog cd;
    cd.Color = 0x00010203;
    QCOMPARE(cd.ShowColor().number, 0);
    // The colour handed to the dialog is the one set before, unchanged.
    QCOMPARE(scripted.colorsShown, QList<std::uint32_t> { 0x00010203u });
    QCOMPARE(cd.Color, 0x00FF8000u);

    // Red sits in the low byte.
    QCOMPARE(toQColor(0x00FF8000u), QColor(0x00, 0x80, 0xFF));
    // 0x12 is red and ends up lowest, green 0x34 above it, blue 0x56 above that: 0x563412.
    QCOMPARE(fromQColor(QColor(0x12, 0x34, 0x56)), 0x00563412u);
}

void TestCommonDialog::printerIsKept()
{
    // The dialog sets up the one printer object that printing uses; only a
    // confirmed dialog makes its choice stick.
    ScriptedUi scripted;
    CommonDialog cd;
    // No answer is queued, and the scripted dialog then acts as cancelled.
    QCOMPARE(cd.ShowPrinter().number, int(ErrCancel));
    QCOMPARE(scripted.printerShown, &host::printer().device());
    // Relies on no earlier test having confirmed a printer dialog, since host::printer() gives the
    // same object throughout the process.
    QVERIFY(!host::printer().Chosen());
    scripted.printerAnswers.enqueue(true);
    QCOMPARE(cd.ShowPrinter().number, 0);
    QCOMPARE(scripted.printerDialogs, 2);
    // The address is compared: the dialog must work on the printing device itself, as changes to a
    // copy would be lost.
    QCOMPARE(scripted.printerShown, &host::printer().device());
    QVERIFY(host::printer().Chosen());
    QVERIFY(host::printer().device().resolution() > 300);
}

void TestCommonDialog::realMessageBox_data()
{
    QTest::addColumn<MsgButtons>("buttons");
    QTest::addColumn<MsgIcon>("icon");
    QTest::addColumn<QString>("title");
    // Each row sets either press or key and leaves the other 0; realMessageBox() types the key
    // when press is 0.
    QTest::addColumn<int>("press"); // a QMessageBox::StandardButton, or 0
    QTest::addColumn<int>("key"); // a key typed instead
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("qtButtons");
    QTest::addColumn<int>("qtIcon");

    // The buttons are flags, so a set of them is compared as one number.
    const int ync = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    const int yn = QMessageBox::Yes | QMessageBox::No;
    const int okc = QMessageBox::Ok | QMessageBox::Cancel;
    const int ok = QMessageBox::Ok;
    const QString t = QStringLiteral("Own title");

    QTest::newRow("yes") << MsgButtons::YesNoCancel << MsgIcon::Exclamation << t << int(QMessageBox::Yes) << 0
                         << int(AnswerYes) << ync << int(QMessageBox::Warning);
    QTest::newRow("no") << MsgButtons::YesNoCancel << MsgIcon::Question << t << int(QMessageBox::No) << 0
                        << int(AnswerNo) << ync << int(QMessageBox::Question);
    QTest::newRow("cancel") << MsgButtons::YesNoCancel << MsgIcon::Information << t
                            << int(QMessageBox::Cancel) << 0 << int(AnswerCancel) << ync
                            << int(QMessageBox::Information);
    QTest::newRow("escape on yes/no/cancel")
        << MsgButtons::YesNoCancel << MsgIcon::None << t << 0 << int(Qt::Key_Escape) << int(AnswerCancel)
        << ync << int(QMessageBox::NoIcon);
    // Without a press, Return goes to the default button, which has to be the first one.
    QTest::newRow("enter takes the first button")
        << MsgButtons::YesNoCancel << MsgIcon::Exclamation << t << 0 << int(Qt::Key_Return) << int(AnswerYes)
        << ync << int(QMessageBox::Warning);
    QTest::newRow("no of yes/no") << MsgButtons::YesNo << MsgIcon::Question << t << int(QMessageBox::No) << 0
                                  << int(AnswerNo) << yn << int(QMessageBox::Question);
    QTest::newRow("cancel of ok/cancel")
        << MsgButtons::OkCancel << MsgIcon::Exclamation << t << int(QMessageBox::Cancel) << 0
        << int(AnswerCancel) << okc << int(QMessageBox::Warning);
    QTest::newRow("escape on ok/cancel")
        << MsgButtons::OkCancel << MsgIcon::None << t << 0 << int(Qt::Key_Escape) << int(AnswerCancel) << okc
        << int(QMessageBox::NoIcon);
    // An empty title asks for the application's name, which realMessageBox() expects in its place.
    QTest::newRow("ok, application title")
        << MsgButtons::OkOnly << MsgIcon::Information << QString() << int(QMessageBox::Ok) << 0
        << int(AnswerOK) << ok << int(QMessageBox::Information);
    // With OK alone there is nothing to cancel, so Escape gives the same answer as the button.
    QTest::newRow("escape on ok") << MsgButtons::OkOnly << MsgIcon::Exclamation << t << 0
                                  << int(Qt::Key_Escape) << int(AnswerOK) << ok << int(QMessageBox::Warning);
}

void TestCommonDialog::realMessageBox()
{
    QFETCH(MsgButtons, buttons);
    QFETCH(MsgIcon, icon);
    QFETCH(QString, title);
    QFETCH(int, press);
    QFETCH(int, key);
    QFETCH(int, expected);
    QFETCH(int, qtButtons);
    QFETCH(int, qtIcon);

    // Markup in a prompt (a file name, say) is shown as typed; a byte of a
    // name that is not UTF-8 shows as U+FFFD.
    const QString prompt = QStringLiteral("Save the changes to <b>notes</b>\uF7FF.txt?");
    const QString shown = QStringLiteral("Save the changes to <b>notes</b>\uFFFD.txt?");
    QString seenText, seenTitle;
    // The starting values are ones no row expects: -1 is no icon value (NoIcon is 0), and AutoText
    // is not the PlainText asked for.
    int seenButtons = 0, seenIcon = -1;
    Qt::TextFormat seenFormat = Qt::AutoText;
    bool missed = false;
    whenModal<QMessageBox>(
        [&](QMessageBox *box) {
            // Everything is read before the click, because the click closes the box and the box
            // need not outlive the call.
            seenText = box->text();
            seenTitle = box->windowTitle();
            seenButtons = int(box->standardButtons());
            seenIcon = int(box->icon());
            seenFormat = box->textFormat();
            if (press)
                box->button(QMessageBox::StandardButton(press))->click();
            else
                QTest::keyClick(box, Qt::Key(key));
        },
        &missed);

    QtHostUi real;
    // Blocks until the handler has answered the box.
    const int result = real.messageBox(nullptr, prompt, buttons, icon, title);
    QVERIFY(!missed);
    QCOMPARE(result, expected);
    QCOMPARE(seenText, shown);
    // With AutoText Qt would take the <b> in the prompt for markup and show the name in bold.
    QCOMPARE(seenFormat, Qt::PlainText);
    QCOMPARE(seenTitle, title.isEmpty() ? QStringLiteral("Scrivlet") : title);
    QCOMPARE(seenButtons, qtButtons);
    QCOMPARE(seenIcon, qtIcon);
}

namespace {

// Keys typed into whatever has the focus: "type:text", "key:Tab".
void typeScript(const QString &script)
{
    // Bars separate the steps, so typed text cannot contain one.
    for (const QString &step : script.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // The dialog's own focus, also while its window waits to be active
        // again after a message box.
        QWidget *modal = QApplication::activeModalWidget();
        QWidget *target = modal && modal->focusWidget() ? modal->focusWidget() : QApplication::focusWidget();
        // A failed check returns from typeScript() alone. The caller goes on, and in
        // realFontDialog() closes a dialog left open.
        QVERIFY2(target, qPrintable(step));
        // Takes all that follows the first colon, so typed text may hold colons itself.
        const QString what = step.section(QLatin1Char(':'), 1);
        if (step.startsWith(QLatin1String("type:"))) {
            QTest::keyClicks(target, what);
            continue;
        }
        static const QMap<QString, Qt::Key> keys
            = { { "Tab", Qt::Key_Tab }, { "Return", Qt::Key_Return }, { "Escape", Qt::Key_Escape },
                  { "Down", Qt::Key_Down }, { "End", Qt::Key_End }, { "Up", Qt::Key_Up } };
        QVERIFY2(keys.contains(what), qPrintable(step));
        QTest::keyClick(target, keys.value(what));
    }
}

// Builds the list the font dialog is expected to show, in the same order: private families left
// out, case ignored in sorting. realFontDialogArrowKeys() uses it to tell which family comes next.
QStringList sortedFamilies()
{
    QStringList families;
    for (const QString &f : QFontDatabase::families()) {
        if (!QFontDatabase::isPrivateFamily(f))
            families.append(f);
    }
    families.sort(Qt::CaseInsensitive);
    return families;
}

} // namespace

void TestCommonDialog::realFontDialog_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<uint>("color");
    // How many message boxes the script brings up. The handler answers one at most.
    QTest::addColumn<int>("warnings");

    const FontChoice s = sampleFont();
    QTest::newRow("enter keeps what was shown, fractional size and own colour too")
        << "key:Return" << true << s.name << 9.75 << true << false << uint(s.color) << 0;
    // The script never clears a box, so the row also checks that typing replaces what is there: 14
    // has to come out, not 14 added to 9.75. The family comes back in its proper spelling although
    // typed in small letters.
    QTest::newRow("type a family, tab to the size")
        << "type:liberation serif|key:Tab|type:14|key:Return" << true << "Liberation Serif" << 14.0 << true
        << false << uint(s.color) << 0;
    // Two tabs lead from the name past the size to the styles, where End takes the last one, bold
    // italic. One more leads to the colours; red is 0x0000FF because red is the low byte.
    QTest::newRow("style and colour by keyboard") << "key:Tab|key:Tab|key:End|key:Tab|type:Red|key:Return"
                                                  << true << s.name << 9.75 << true << true << 0x0000FFu << 0;
    // For a cancelled dialog the values after false only fill the columns; realFontDialog()
    // returns before it compares them.
    QTest::newRow("escape cancels") << "type:Liberation Mono|key:Escape" << false << QString() << 0.0 << false
                                    << false << 0u << 0;
    QTest::newRow("an unknown family is refused, the dialog stays")
        << "type:No Such Font|key:Return|key:Escape" << false << QString() << 0.0 << false << false << 0u
        << 1;
    QTest::newRow("a size that is no number is refused")
        << "key:Tab|type:big|key:Return|key:Escape" << false << QString() << 0.0 << false << false << 0u << 1;
    // After the refusal 12 is typed straight away, so the size box must have the focus again with
    // its old text selected; otherwise the digits would join the 2000.
    QTest::newRow("a size out of range is refused, then mended")
        << "key:Tab|type:2000|key:Return|type:12|key:Return" << true << s.name << 12.0 << true << false
        << uint(s.color) << 1;
}

void TestCommonDialog::realFontDialog()
{
    QFETCH(QString, script);
    QFETCH(bool, accepted);
    QFETCH(QString, name);
    QFETCH(double, size);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(uint, color);
    QFETCH(int, warnings);

    int warned = 0;
    bool missed = false;
    QString shownName, shownSize, sampleFamily;
    QColor sampleColor;
    auto answerWarning = [&](QMessageBox *box) {
        ++warned;
        box->accept();
    };
    whenModal<QDialog>(
        [&](QDialog *dialog) {
            // The boxes are found by object name. Renaming fontName, fontSize or sample in the
            // dialog makes findChild() return null here.
            shownName = dialog->findChild<QLineEdit *>(QStringLiteral("fontName"))->text();
            shownSize = dialog->findChild<QLineEdit *>(QStringLiteral("fontSize"))->text();
            // Set before the script runs, because the warning opens inside the key press and
            // blocks it until answered. With no warning expected no watch is set, as it would run
            // out and set missed.
            if (warnings > 0)
                whenModal<QMessageBox>(answerWarning, &missed, dialog);
            typeScript(script);
            auto *sample = dialog->findChild<QLabel *>(QStringLiteral("sample"));
            // The script may have closed the dialog already, but it still exists: this handler
            // runs inside chooseFont(), which has not returned yet.
            sampleFamily = sample->font().family();
            sampleColor = sample->palette().color(QPalette::WindowText);
            // Every script ends by accepting or cancelling, so a dialog still open means a key did
            // not do its work. It is closed here to let the test go on.
            if (dialog->isVisible()) {
                missed = true;
                dialog->reject();
            }
        },
        &missed);

    QtHostUi real;
    const auto result = real.chooseFont(nullptr, sampleFont());
    QCOMPARE(shownName, sampleFont().name);
    // The size is shown in the user's number format, so with a decimal comma the box holds "9,75".
    QCOMPARE(shownSize, QLocale().toString(9.75));
    QCOMPARE(warned, warnings);
    QVERIFY(!missed);
    QCOMPARE(result.has_value(), accepted);
    // A cancelled dialog gives no font to compare.
    if (!accepted)
        return;
    QCOMPARE(result->name, name);
    QCOMPARE(result->size, size);
    QCOMPARE(result->bold, bold);
    QCOMPARE(result->italic, italic);
    QCOMPARE(result->color, std::uint32_t(color));
    // Effects the editor does not take pass through as they came.
    QCOMPARE(result->underline, sampleFont().underline);
    QCOMPARE(result->strikeout, sampleFont().strikeout);
    // The sample shows the choice.
    QCOMPARE(sampleFamily, name);
    QCOMPARE(fromQColor(sampleColor), std::uint32_t(color));
}

void TestCommonDialog::realFontDialogArrowKeys()
{
    const QStringList families = sortedFamilies();
    const qsizetype at = families.indexOf(sampleFont().name);
    // Down needs a family after the sample one, so that font must be installed and must not be the
    // last in the list.
    QVERIFY(at >= 0 && at + 1 < families.size());
    bool missed = false;
    whenModal<QDialog>(
        [&](QDialog *) { typeScript(QStringLiteral("key:Down|key:Tab|key:Up|key:Return")); }, &missed);
    QtHostUi real;
    const auto result = real.chooseFont(nullptr, sampleFont());
    QVERIFY(!missed);
    QVERIFY(result);
    // Down in the name box takes the next family; Up in the size box the
    // listed size below 9.75's neighbour.
    QCOMPARE(result->name, families.at(at + 1));
    // 9.75 need not be among the listed sizes, so only the direction is checked and no particular
    // size.
    QVERIFY(result->size < 9.75);
}

void TestCommonDialog::realOpenDialog()
{
    TestEnv env;
    const QString proposed = env.writeFile(QStringLiteral("notes.txt"), "a");
    // In another folder than the proposed file, so the result shows that a full path typed into
    // the box is followed.
    const QString wanted = env.writeFile(QStringLiteral("deep/other.log"), "b");

    QString shownFolder, shownFilter, focusText;
    bool focusInNameBox = false;
    bool missed = false;
    whenModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            shownFolder = dialog->directory().absolutePath();
            shownFilter = dialog->selectedNameFilter();
            auto *nameBox = qobject_cast<QLineEdit *>(dialog->focusWidget());
            // Noted here and checked after the call, because a failed check in the handler would
            // only leave the handler, with the dialog still open.
            focusInNameBox = nameBox != nullptr;
            if (!nameBox) {
                dialog->reject();
                return;
            }
            focusText = nameBox->text();
            nameBox->clear();
            QTest::keyClicks(nameBox, wanted);
            QTest::keyClick(nameBox, Qt::Key_Return);
            // Return on an existing file should close the dialog at once.
            if (dialog->isVisible()) {
                missed = true;
                dialog->reject();
            }
        },
        &missed);

    FileDialogRequest request;
    // Not the folder of the proposed file, so the folder shown tells which of the two won.
    request.initDir = QDir::tempPath();
    request.fileName = proposed; // a full path wins over initDir
    request.filters = qtFilterList(kDesignFilter);
    request.filterIndex = 4;
    QtHostUi real;
    const auto result = real.openFile(nullptr, request);

    QVERIFY(!missed);
    QCOMPARE(canonical(shownFolder), canonical(env.scratch()));
    QCOMPARE(shownFilter, QStringLiteral("LOG Files (*.log)"));
    QVERIFY(focusInNameBox);
    // The box holds the name only; its folder is the one the dialog is in.
    QCOMPARE(focusText, QStringLiteral("notes.txt"));
    QVERIFY(result);
    QCOMPARE(canonical(*result), canonical(wanted));
}

// A name that does not exist comes back as typed, so that the reader can
// say it cannot open it; the filter chosen in the dialog comes back too.
void TestCommonDialog::realOpenDialogTakesAMissingName()
{
    TestEnv env;
    const QString missing = env.scratch(QStringLiteral("not here.txt"));
    bool missed = false;
    whenModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            // Must be spelled as qtFilterList() writes it, with "*" and not "*.*".
            dialog->selectNameFilter(QStringLiteral("All Files (*)"));
            typeName(dialog, missing, &missed);
            // Qt's "File not found" box, were it shown, would keep the dialog up.
            if (dialog->isVisible()) {
                missed = true;
                if (auto *box = dialog->findChild<QMessageBox *>())
                    box->reject();
                dialog->reject();
            }
        },
        &missed);

    FileDialogRequest request;
    request.initDir = env.scratch();
    request.filters = qtFilterList(kDesignFilter);
    QtHostUi real;
    const auto result = real.openFile(nullptr, request);

    QVERIFY(!missed);
    QVERIFY(result);
    // Compared as typed: canonical() would give an empty string for a file that is not there.
    QCOMPARE(*result, missing);
    // openFile() writes the filter chosen back into the request; All Files is the seventh, so 6.
    QCOMPARE(request.filterIndex, 6);
}

void TestCommonDialog::realSaveDialogAsksBeforeReplacing()
{
    TestEnv env;
    const QString existing = env.writeFile(QStringLiteral("old.txt"), "keep");

    QString question;
    bool missed = false;
    whenModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            // The watch for the question is set inside the file dialog's handler and before the
            // name is typed, since the question comes up during the Return key.
            whenModal<QMessageBox>(
                [&](QMessageBox *box) {
                    question = box->text();
                    // Yes lets the file dialog close with the existing name.
                    box->button(QMessageBox::Yes)->click();
                },
                &missed, dialog);
            typeName(dialog, existing, &missed);
        },
        &missed);

    FileDialogRequest request;
    request.initDir = env.scratch();
    request.fileName = QStringLiteral("Untitled.txt");
    request.filters = qtFilterList(kDesignFilter);
    QtHostUi real;
    const auto result = real.saveFile(nullptr, request);

    QVERIFY(!missed);
    // The question must name the file it is about.
    QVERIFY2(question.contains(QLatin1String("old.txt")), qPrintable(question));
    QVERIFY(result);
    QCOMPARE(canonical(*result), canonical(existing));
    // The old content is still there after Yes; writing the file is left to the caller.
    QCOMPARE(TestEnv::readFile(existing), QByteArray("keep")); // asking is all the dialog does
}

// Qt's dialogs show a name with bytes 0xff 0xfe as "bad\uFFFD\uFFFDname.txt",
// as they show its twin that holds two U+FFFD. The name given back is the
// one file on disk that Qt shows so; with both there, it is refused.
void TestCommonDialog::realDialogsFindNamesThatAreNotUtf8_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("twinThere");
    QTest::addColumn<bool>("bytesThere");
    QTest::addColumn<QStringList>("boxes"); // what the message boxes after the dialog say, in order
    QTest::addColumn<bool>("given"); // a path comes back

    // Parts of the messages, not the whole text. Each box is searched for its part, so the rest of
    // the wording may change.
    const QString replace = QStringLiteral("already exists");
    const QString refused = QStringLiteral("cannot tell which one");
    QTest::newRow("open, bytes alone") << false << false << true << QStringList() << true;
    QTest::newRow("open, twin alone") << false << true << false << QStringList() << true;
    QTest::newRow("open, both: refused") << false << true << true << QStringList { refused } << false;
    // Qt finds no file by its name for the bytes, so the question is ours.
    QTest::newRow("save over bytes, asked") << true << false << true << QStringList { replace } << true;
    QTest::newRow("save, both: asked, then refused")
        << true << true << true << QStringList { replace, refused } << false;
}

void TestCommonDialog::realDialogsFindNamesThatAreNotUtf8()
{
    QFETCH(bool, save);
    QFETCH(bool, twinThere);
    QFETCH(bool, bytesThere);
    QFETCH(QStringList, boxes);
    QFETCH(bool, given);
    TestEnv env;
    // Built as raw bytes, because 0xff 0xfe is not valid UTF-8. In the twin below, EF BF BD is
    // U+FFFD written in UTF-8, so the two are different files that look the same in the dialog.
    const QByteArray bytes = env.nativeScratch() + "/bad\xff\xfename.txt";
    const QByteArray twin = env.nativeScratch() + "/bad\xef\xbf\xbd\xef\xbf\xbdname.txt";
    if (bytesThere)
        TestEnv::writeBytesAt(bytes, "bytes");
    if (twinThere)
        TestEnv::writeBytesAt(twin, "twin");

    QStringList said;
    bool missed = false;
    // Each box is answered Yes (or OK), and the next one awaited.
    std::function<void(QWidget *)> answerBoxes = [&](QWidget *after) {
        whenModal<QMessageBox>(
            [&](QMessageBox *b) {
                said << b->text();
                // The next watch is set while this box is still open, since the next box may come
                // up as soon as this one closes. Passing the box as the one to skip keeps the new
                // watch from answering it twice.
                if (said.size() < boxes.size())
                    answerBoxes(b);
                // The question has a Yes button. The refusal has none, and button() then returns
                // null.
                if (auto *yes = b->button(QMessageBox::Yes))
                    yes->click();
                else
                    b->accept();
            },
            &missed, after);
    };
    whenModal<QFileDialog>(
        [&](QFileDialog *dialog) {
            // Without an expected box no watch is set. It would go on waiting after the row had
            // ended, then write to a missed that no longer exists.
            if (!boxes.isEmpty())
                answerBoxes(dialog);
            // As a click on the file would put it there; key clicks type only ASCII.
            auto *nameBox = qobject_cast<QLineEdit *>(dialog->focusWidget());
            if (!nameBox) {
                missed = true;
                dialog->reject();
                return;
            }
            nameBox->setText(env.scratch() + QStringLiteral("/bad\uFFFD\uFFFDname.txt"));
            QTest::keyClick(nameBox, Qt::Key_Return);
        },
        &missed);

    FileDialogRequest request;
    request.initDir = env.scratch();
    request.filters = qtFilterList(kDesignFilter);
    QtHostUi real;
    const auto result = save ? real.saveFile(nullptr, request) : real.openFile(nullptr, request);

    QVERIFY(!missed);
    // Checked before the loop, which uses the same index for both lists.
    QCOMPARE(said.size(), boxes.size());
    for (qsizetype i = 0; i < boxes.size(); ++i)
        QVERIFY2(said.at(i).contains(boxes.at(i)), qPrintable(said.at(i)));
    QCOMPARE(bool(result), given);
    // The path is turned back into the bytes of its name, the only form in which the two files
    // differ. With both there nothing is given, so bytesThere alone decides which is expected.
    if (given)
        QCOMPARE(encodeName(*result), bytesThere ? bytes : twin);
    // Asking is all the dialog does.
    QCOMPARE(TestEnv::readBytesAt(bytes), bytesThere ? QByteArray("bytes") : QByteArray("<missing>"));
    // "<missing>" stands for a file that is not there, so this also shows that the dialog did not
    // create the one left out.
    QCOMPARE(TestEnv::readBytesAt(twin), twinThere ? QByteArray("twin") : QByteArray("<missing>"));
}

// Makes a QApplication, which the real dialogs need.
QTEST_MAIN(TestCommonDialog)
#include "tst_commondialog.moc"
