/*
 * Checks how a path given on the command line is made absolute against the folder the program was
 * started in. Each row gives the text, that folder and the path expected. CommandLinePath() is
 * given both as strings, and none of the paths has to exist.
 */
#include "host/files/commandline.h"

#include <QTest>

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void path_data();
    void path();
};

void TestCommandLine::path_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("expected");
    const QString home = QStringLiteral("/home/u/notes");
    // The start folder is three levels deep; the rows that climb depend on that.
    QTest::newRow("relative name") << "todo.txt" << home << "/home/u/notes/todo.txt";
    QTest::newRow("relative folder and name") << "sub/todo.txt" << home << "/home/u/notes/sub/todo.txt";
    QTest::newRow("dot step") << "./todo.txt" << home << "/home/u/notes/todo.txt";
    QTest::newRow("parent steps") << "../../x.txt" << home << "/home/x.txt";
    // Four steps up from three levels: the extra one stays at the root.
    QTest::newRow("parent beyond the root") << "../../../../x.txt" << home << "/x.txt";
    // Only leading steps are worked out. If link is a symbolic link, link/.. need not be the start
    // folder, so the text has to stay.
    QTest::newRow("inner parent step stays") << "link/../x.txt" << home << "/home/u/notes/link/../x.txt";
    QTest::newRow("start folder is the root") << "x.txt"
                                              << "/"
                                              << "/x.txt";
    QTest::newRow("start folder with a slash") << "x.txt"
                                               << "/tmp/"
                                               << "/tmp/x.txt";
    QTest::newRow("absolute stays") << "/etc/hosts" << home << "/etc/hosts";
    // The comparison is exact: the next row differs only in case and is a file name.
    QTest::newRow("Untitled stays the untitled case") << "Untitled" << home << "Untitled";
    QTest::newRow("other case of Untitled is a file") << "untitled" << home << "/home/u/notes/untitled";
    QTest::newRow("drive path stays") << "c:\\notes\\a.txt" << home << "c:\\notes\\a.txt";
    QTest::newRow("drive path with slash stays") << "D:/a.txt" << home << "D:/a.txt";
    QTest::newRow("path on the current drive stays") << "\\notes\\a.txt" << home << "\\notes\\a.txt";
    // A colon makes a drive path only after a letter.
    QTest::newRow("colon name is relative") << ":memo" << home << "/home/u/notes/:memo";
    QTest::newRow("quotes stay, relative") << "\"my notes.txt\"" << home << "/home/u/notes/\"my notes.txt\"";
    QTest::newRow("toolkit option is a name") << "-reverse" << home << "/home/u/notes/-reverse";
    QTest::newRow("empty stays empty") << "" << home << "";
}

void TestCommandLine::path()
{
    QFETCH(QString, text);
    QFETCH(QString, start);
    QFETCH(QString, expected);
    QCOMPARE(host::CommandLinePath(text, start), expected);
}

// No application object is made; the function is tested on strings alone.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
