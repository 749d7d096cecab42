// A file dropped on the window from a file manager opens as a recent file
// does; what names no local file is left to the editor or to nothing.
#include "editorfixture.h"

#include "host/controls/richtextbox.h"
#include "host/dialogs/hostui.h"
#include "shell/document.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

using shell::FrmSdi;
using shell::TitlePrefix;

class TestDropWiring : public QObject {
    Q_OBJECT
private slots:
    void drop_data();
    void drop();
    void fileOverTheEditorIsTheWindows();
    void nameAsBytes();
};

namespace {

std::unique_ptr<QMimeData> urls(const QList<QUrl> &list, const QString &text = QString())
{
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(list);
    if (!text.isNull())
        mime->setText(text);
    return mime;
}

// Delivers a drag that enters the window, and its drop; true when the
// window took the drag.
bool dropOn(QWidget *target, const QMimeData *mime)
{
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return true;
}

} // namespace

void TestDropWiring::drop_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer"); // 0: no question expected
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<QString>("urls"); // "dropped" and "other" stand for files, anything else as it is
    QTest::addColumn<bool>("opens");
    QTest::newRow("unmodified: opens") << false << 0 << false << "dropped" << true;
    QTest::newRow("several files: the first") << false << 0 << false << "dropped other" << true;
    QTest::newRow("a web address, then a file")
        << false << 0 << false << "https://example.org/a dropped" << true;
    QTest::newRow("modified, No: opens") << true << int(host::AnswerNo) << false << "dropped" << true;
    QTest::newRow("modified, Yes, saved: opens")
        << true << int(host::AnswerYes) << false << "dropped" << true;
    QTest::newRow("modified, Yes, save fails: nothing")
        << true << int(host::AnswerYes) << true << "dropped" << false;
    QTest::newRow("modified, Cancel: nothing")
        << true << int(host::AnswerCancel) << false << "dropped" << false;
    QTest::newRow("no file: nothing") << false << 0 << false << "https://example.org/a" << false;
}

void TestDropWiring::drop()
{
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, saveFails);
    QFETCH(QString, urls);
    QFETCH(bool, opens);
    EditorFixture f;
    const QString current = f.env.writeFile("current.txt", "current\r\n");
    const QString dropped = f.env.writeFile("dropped.txt", "dropped\r\n");
    const QString other = f.env.writeFile("other.txt", "other\r\n");
    FrmSdi &w = f.start(current);
    if (modified) {
        w.txtNote->SetSelText(QStringLiteral("edit "));
        QVERIFY(w.state.Modified);
    }
    if (saveFails)
        QVERIFY(QFile::setPermissions(current, QFileDevice::ReadOwner));
    if (answer)
        f.ui.messageAnswers.enqueue(answer);
    QList<QUrl> list;
    for (const QString &u : urls.split(' '))
        list << (u == "dropped" ? QUrl::fromLocalFile(dropped)
                : u == "other"  ? QUrl::fromLocalFile(other)
                                : QUrl(u));
    const auto mime = ::urls(list);
    const QString textBefore = w.txtNote->Text();

    const bool taken = dropOn(&w, mime.get());
    QCOMPARE(taken, list.contains(QUrl::fromLocalFile(dropped)));
    if (opens) {
        QCOMPARE(w.Caption(), TitlePrefix + dropped);
        QCOMPARE(w.txtNote->Text(), QStringLiteral("dropped\r\n"));
        QCOMPARE(f.stored("RecentFile1", "Recent Files"), dropped);
        QVERIFY(!w.state.Modified);
    } else {
        QCOMPARE(w.Caption(), TitlePrefix + current);
        QCOMPARE(w.txtNote->Text(), textBefore);
        QCOMPARE(w.state.Modified, modified);
        QVERIFY(f.stored("RecentFile1", "Recent Files") != dropped);
    }
    if (saveFails)
        QFile::setPermissions(current, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Over the editor, a file is the window's to open and text is the
// editor's to insert.
void TestDropWiring::fileOverTheEditorIsTheWindows()
{
    EditorFixture f;
    const QString dropped = f.env.writeFile("dropped.txt", "dropped\r\n");
    host::RichTextBox alone;
    alone.resize(200, 100);
    alone.show();
    const QPoint at(10, 10);
    const auto enters = [&](const QMimeData *mime) {
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(alone.viewport(), &enter);
        return enter.isAccepted();
    };
    // As file managers send it: the URL, and the path as text.
    const auto file = urls({ QUrl::fromLocalFile(dropped) }, dropped);
    QVERIFY(!enters(file.get()));
    const auto text = std::make_unique<QMimeData>();
    text->setText(QStringLiteral("typed elsewhere"));
    QVERIFY(enters(text.get()));
    // The window takes the file, and leaves text alone.
    FrmSdi &w = f.start();
    QVERIFY(dropOn(&w, file.get()));
    QCOMPARE(w.Caption(), TitlePrefix + dropped);
    QVERIFY(!dropOn(&w, text.get()));
}

// A name that is not UTF-8 reaches the file by its own bytes.
void TestDropWiring::nameAsBytes()
{
    EditorFixture f;
    FrmSdi &w = f.start();
    const QByteArray folder = QFile::encodeName(f.env.scratch());
    const QByteArray name = folder + "/caf\xe9.txt";
    FILE *raw = std::fopen(name.constData(), "wb");
    QVERIFY(raw);
    std::fputs("bytes\r\n", raw);
    std::fclose(raw);
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    url.setPath(QString::fromLatin1(QByteArray(folder + "/caf%E9.txt")), QUrl::TolerantMode);
    const auto mime = urls({ url });
    QVERIFY(dropOn(&w, mime.get()));
    QVERIFY(f.ui.messages.isEmpty());
    QCOMPARE(w.txtNote->Text(), QStringLiteral("bytes\r\n"));
}

QTEST_MAIN(TestDropWiring)
#include "tst_dropwiring.moc"
