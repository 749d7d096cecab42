/*
 * Checks the INI reader and writer of host::ini against tables of texts and the sections they
 * stand for. Expected content is written as plain nested lists, and documentOf() turns such a list
 * into a Document through the same obtain() and set() calls for the writing tests. Results pass
 * through compareDocument(), which compares names, entries and order and then checks that the
 * document's lookups agree with its lists. parse() tests reading alone, serialize() compares exact
 * bytes and reads them back, and roundTrip() puts awkward texts in the place of a section name, a
 * key and a value.
 */
#include "host/files/iniformat.h"

#include <QTest>

#include <cstddef>

using host::ini::Document;
using host::ini::Entry;
using Entries = QList<Entry>;
// A document as its sections in order, each with its entries in order.
using Sections = QList<QPair<QString, Entries>>;

namespace {

// A literal with its NUL bytes.
template <std::size_t N> QByteArray bytesOf(const char (&literal)[N])
{
    // N counts the closing NUL of the literal, so "a\0b" has N = 4 and gives 3 bytes. Without a
    // length the text would end at the first NUL.
    return QByteArray(literal, N - 1);
}

// The same as a text, NULs included.
template <std::size_t N> QString textOf(const char (&literal)[N])
{
    return QString::fromUtf8(literal, N - 1);
}

// Order and repeats are kept, so comparing two such lists also catches a section that is misplaced
// or present twice.
QStringList namesOf(const Sections &sections)
{
    QStringList names;
    for (const auto &s : sections)
        names << s.first;
    return names;
}

QStringList namesOf(const Document &doc)
{
    QStringList names;
    for (const host::ini::Section &s : doc.sections)
        names << s.name;
    return names;
}

// Built the way the store builds it: sections by name, keys one by one.
Document documentOf(const Sections &sections)
{
    Document doc;
    for (const auto &s : sections) {
        // The section is reached through its index each time, which stays right even if the list
        // moves its elements as it grows.
        const qsizetype i = doc.obtain(s.first);
        for (const Entry &e : s.second)
            doc.sections[i].set(e.first, e.second);
    }
    return doc;
}

// What the store looks up must find what the document holds.
bool lookUpsAgree(const Document &doc)
{
    for (const host::ini::Section &s : doc.sections) {
        // Comparing addresses proves that the lookup gives this very section; with two sections of
        // one name, one of them would fail. Equal sizes rule out index keys that have no entry.
        if (doc.find(s.name) != &s || s.index.size() != s.entries.size())
            return false;
        for (qsizetype i = 0; i < s.entries.size(); ++i) {
            // A key missing from the index yields -1, which is no position, so it fails just as a
            // wrong position does.
            if (s.index.value(s.entries[i].first, -1) != i)
                return false;
        }
    }
    return true;
}

// A failing QCOMPARE leaves only this function and not its caller. A caller that goes on
// afterwards has to ask QTest::currentTestFailed(), as roundTrip() does.
void compareDocument(const Document &doc, const Sections &expected)
{
    // Has to come first: equal name lists mean equally many sections, which keeps the index into
    // doc.sections below within range.
    QCOMPARE(namesOf(doc), namesOf(expected));
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(doc.sections[i].entries, expected[i].second);
    QVERIFY(lookUpsAgree(doc));
}

// The sections that hold entries, as the document holds them.
Sections filledSectionsOf(const Document &doc)
{
    Sections sections;
    // The writer leaves out sections without entries, so what it wrote can be compared only with
    // the sections kept here.
    for (const host::ini::Section &s : doc.sections) {
        if (!s.entries.isEmpty())
            sections.append({ s.name, s.entries });
    }
    return sections;
}

} // namespace

class TstIniFormat : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void serialize_data();
    void serialize();
    void roundTrip_data();
    void roundTrip();
};

// Expected sections stand in the order in which they first appear in the text. Lines that cannot
// be read are dropped without an error, so many rows show which neighbouring lines survive.
void TstIniFormat::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Sections>("expected");

    QTest::newRow("empty text") << QByteArray("") << Sections {};
    QTest::newRow("blank lines only") << QByteArray("\n\r\n\n") << Sections {};
    QTest::newRow("one entry") << QByteArray("[A]\nk=v\n") << Sections { { "A", { { "k", "v" } } } };
    QTest::newRow("file order, not sorted")
        << QByteArray("[B]\nz=1\na=2\n\n[A]\nm=3\n")
        << Sections { { "B", { { "z", "1" }, { "a", "2" } } }, { "A", { { "m", "3" } } } };
    // Reading keeps the empty section, while writing drops it, so a text like this does not come
    // back unchanged.
    QTest::newRow("a section without keys is kept")
        << QByteArray("[A]\n[B]\nk=v\n") << Sections { { "A", {} }, { "B", { { "k", "v" } } } };
    QTest::newRow("no line break at the end")
        << QByteArray("[A]\nk=v") << Sections { { "A", { { "k", "v" } } } };
    // The blank line in the middle does not close the section; j still belongs to A.
    QTest::newRow("CR LF") << QByteArray("[A]\r\nk=v\r\n\r\nj=2\r\n")
                           << Sections { { "A", { { "k", "v" }, { "j", "2" } } } };
    QTest::newRow("CR LF and LF mixed")
        << QByteArray("[A]\nk=v\r\nj=2\n[B]\r\nx=1")
        << Sections { { "A", { { "k", "v" }, { "j", "2" } } }, { "B", { { "x", "1" } } } };
    // A CR that ends the text is dropped like one before LF, so the value is "v" and not "v\r".
    QTest::newRow("CR at the very end") << QByteArray("[A]\nk=v\r") << Sections { { "A", { { "k", "v" } } } };
    // Only LF ends a line; a CR left inside one is a control character.
    QTest::newRow("bare CRs end no line") << QByteArray("[A]\rk=v\rj=2\r\n") << Sections {};
    // One CR goes with the LF. The other stays inside the line as a control character, and the
    // whole line k=v is lost.
    QTest::newRow("two CRs before LF")
        << QByteArray("[A]\nk=v\r\r\nj=2\n") << Sections { { "A", { { "j", "2" } } } };
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[A]\nk=v\n")
                                     << Sections { { "A", { { "k", "v" } } } };
    QTest::newRow("U+FEFF starting a later line is text") << QByteArray(
        "[A]\n\xEF\xBB\xBFk=v\n") << Sections { { "A", { { QStringLiteral("\uFEFFk"), "v" } } } };
    // The line no longer starts with '[' and has no '=', so it is dropped like any such line, and
    // x=1 falls to the section still open, A.
    QTest::newRow("U+FEFF before a section line hides it") << QByteArray(
        "[A]\nk=v\n\xEF\xBB\xBF[B]\nx=1\n") << Sections { { "A", { { "k", "v" }, { "x", "1" } } } };
    // One mark is taken off the start. The second hides "[A]", so no section is open when k=v
    // comes and nothing is kept.
    QTest::newRow("two byte order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[A]\nk=v\n") << Sections {};
    QTest::newRow("keys before any section")
        << QByteArray("k=v\n=w\n[A]\nj=1\n") << Sections { { "A", { { "j", "1" } } } };
    QTest::newRow("the first '=' parts key and value")
        << QByteArray("[A]\nk=a=b=\n") << Sections { { "A", { { "k", "a=b=" } } } };
    QTest::newRow("blanks are kept") << QByteArray("[A]\n k = v \n\tt\t=\t\n")
                                     << Sections { { "A", { { " k ", " v " }, { "\tt\t", "\t" } } } };
    QTest::newRow("empty value") << QByteArray("[A]\nk=\n") << Sections { { "A", { { "k", "" } } } };
    QTest::newRow("empty key") << QByteArray("[A]\n=v\n") << Sections { { "A", { { "", "v" } } } };
    QTest::newRow("a key twice: first place, last value")
        << QByteArray("[A]\nk=1\nj=2\nk=3\n") << Sections { { "A", { { "k", "3" }, { "j", "2" } } } };
    // The second [A] continues the first: j is added at its end, k is overwritten in place, and A
    // stays before B.
    QTest::newRow("a section twice is one")
        << QByteArray("[A]\nk=1\n[B]\nx=1\n[A]\nj=2\nk=3\n")
        << Sections { { "A", { { "k", "3" }, { "j", "2" } } }, { "B", { { "x", "1" } } } };
    QTest::newRow("names are case-sensitive")
        << QByteArray("[A]\nk=1\nK=2\n[a]\nk=3\n")
        << Sections { { "A", { { "k", "1" }, { "K", "2" } } }, { "a", { { "k", "3" } } } };
    QTest::newRow("a line without '='")
        << QByteArray("[A]\njunk\nk=v\n") << Sections { { "A", { { "k", "v" } } } };
    // There are no comments: a line after ';' or '#' with an '=' is a key.
    QTest::newRow("comment-like lines")
        << QByteArray("[A]\n;note\n# note\n;k=v\n") << Sections { { "A", { { ";k", "v" } } } };
    // " [B]" is a line without '=' and is skipped. Unlike a damaged section line it does not close
    // A, so k=v lands there.
    QTest::newRow("a blank before '[' makes no section")
        << QByteArray("[A]\n [B]\nk=v\n") << Sections { { "A", { { "k", "v" } } } };
    // "[B" closes A without opening anything. Otherwise b=2 would be filed under A, a section it
    // was not written for.
    QTest::newRow("a damaged section line drops keys until the next") << QByteArray(
        "[A]\na=1\n[B\nb=2\n[C]\nc=3\n") << Sections { { "A", { { "a", "1" } } }, { "C", { { "c", "3" } } } };
    QTest::newRow("text after ']'") << QByteArray("[A]\na=1\n[B] x\nb=2\n")
                                    << Sections { { "A", { { "a", "1" } } } };
    QTest::newRow("a lone '['") << QByteArray("[A]\na=1\n[\nb=2\n") << Sections { { "A", { { "a", "1" } } } };
    // A line that starts with '[' is never read as a key, even with an '=' in it.
    QTest::newRow("a section line with '='")
        << QByteArray("[A]\na=1\n[x=1\nb=2\n") << Sections { { "A", { { "a", "1" } } } };
    QTest::newRow("empty section name") << QByteArray("[]\nk=v\n") << Sections { { "", { { "k", "v" } } } };
    // The name lies between the first '[' and the last ']' of the line: "[[A]]]" gives "[A]]".
    QTest::newRow("brackets and '=' in a section name")
        << QByteArray("[[A]]]\nk=v\n[a=b]\nj=1\n")
        << Sections { { "[A]]", { { "k", "v" } } }, { "a=b", { { "j", "1" } } } };
    QTest::newRow("escapes in a section name")
        << QByteArray("[a\\nb\\\\c\\x41\\q]\nk=v\n") << Sections { { "a\nb\\cA\\q", { { "k", "v" } } } };
    QTest::newRow("escapes in a value") << QByteArray("[A]\nk="
                                                      R"(\\ \n \r \= \[ \x41 \x7e\x7E \x09)"
                                                      "\n")
                                        << Sections { { "A", { { "k", "\\ \n \r = [ A ~~ \t" } } } };
    // An escaped NUL is part of the value, whereas a raw NUL byte costs the whole line, as a later
    // row shows.
    QTest::newRow("escaped NUL") << QByteArray("[A]\nk=a"
                                               R"(\x00)"
                                               "b\n")
                                 << Sections { { "A", { { "k", textOf("a\0b") } } } };
    // A tab has no letter escape, so \t stays two characters, and a backslash at the end of the
    // line stays as well.
    QTest::newRow("unknown escapes keep the backslash") << QByteArray(
        "[A]\nk="
        R"(C:\temp\dir\ \t\"\)"
        "\n") << Sections { { "A", { { "k", R"(C:\temp\dir\ \t\"\)" } } } };
    // The cases end at a blank, at a character that is no hex digit, and at the end of the line,
    // where the reader must not look past the text for the missing digits.
    QTest::newRow("\\x wants two hex digits") << QByteArray(
        "[A]\nk="
        R"(\x4 \xg1 \x)"
        "\nj="
        R"(\x4)"
        "\n") << Sections { { "A", { { "k", R"(\x4 \xg1 \x)" }, { "j", R"(\x4)" } } } };
    // Windows paths written by hand read as escapes where they look like one.
    QTest::newRow("a hand-written path") << QByteArray("[A]\nk="
                                                       R"(C:\new\xed\records)"
                                                       "\n")
                                         << Sections { { "A", { { "k", "C:\new\u00ed\records" } } } };
    // The '=' after the backslash belongs to the key, so the split comes at the second one: "a=b"
    // and "c".
    QTest::newRow("escaped '=' in a key") << QByteArray("[A]\n"
                                                        R"(a\=b=c)"
                                                        "\n")
                                          << Sections { { "A", { { "a=b", "c" } } } };
    // The two backslashes form one escape, so the '=' after them does split. Looking only at the
    // character before the '=' would take it for an escaped one.
    QTest::newRow("escaped backslash before '='") << QByteArray("[A]\n"
                                                                R"(a\\=b)"
                                                                "\n")
                                                  << Sections { { "A", { { "a\\", "b" } } } };
    // The backslash keeps the line from being taken for a section line and is gone from the key.
    QTest::newRow("escaped '[' opening a key") << QByteArray("[A]\n"
                                                             R"(\[k]=v)"
                                                             "\n")
                                               << Sections { { "A", { { "[k]", "v" } } } };
    // Damage is confined to its line: C3 28 is no valid sequence and the last C3 is cut short, yet
    // j=2 between them is kept.
    QTest::newRow("a line that is not UTF-8")
        << QByteArray("[A]\nk=\xC3\x28\nj=2\nx=caf\xC3") << Sections { { "A", { { "j", "2" } } } };
    // An unreadable section line still closes the open section, so j=2 is dropped and not added to
    // A.
    QTest::newRow("a section line that is not UTF-8")
        << QByteArray("[A]\nk=1\n[\xFF]\nj=2\n") << Sections { { "A", { { "k", "1" } } } };
    QTest::newRow("a control character")
        << QByteArray("[A]\nk=a\x01z\nj=2\n[B\x1b]\nx=1\n") << Sections { { "A", { { "j", "2" } } } };
    // Built with bytesOf() because a QByteArray made from the bare literal would stop at the first
    // NUL.
    QTest::newRow("NUL bytes") << bytesOf("[A]\nk=a\0b\nj=2\n\0\n") << Sections { { "A", { { "j", "2" } } } };
    // Only the characters below U+0020 count as control characters here; C2 85 is U+0085 in UTF-8
    // and passes as text.
    QTest::newRow("DEL and C1 characters are text")
        << QByteArray("[A]\nk=a\x7F\xC2\x85z\n") << Sections { { "A", { { "k", "a\x7F\u0085z" } } } };
    QTest::newRow("non-ASCII") << QByteArray("[Übersicht]\nSchlüssel=日本語 😀\n")
                               << Sections { { "Übersicht", { { "Schlüssel", "日本語 😀" } } } };
}

void TstIniFormat::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(Sections, expected);

    // The last check in this function, so a failure inside the helper needs no further test here.
    compareDocument(host::ini::parse(text), expected);
}

// Expected bytes are exact, since the blank lines and the choice of escapes are part of what is
// tested.
void TstIniFormat::serialize_data()
{
    QTest::addColumn<Sections>("sections");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("nothing") << Sections {} << QByteArray("");
    QTest::newRow("one entry") << Sections { { "A", { { "k", "v" } } } } << QByteArray("[A]\nk=v\n");
    QTest::newRow("in order, a blank line between sections")
        << Sections { { "B", { { "z", "1" }, { "a", "2" } } }, { "A", { { "m", "3" } } } }
        << QByteArray("[B]\nz=1\na=2\n\n[A]\nm=3\n");
    // A and C leave no trace, not even a blank line: the separator stands only between sections
    // that are written.
    QTest::newRow("sections without entries are left out")
        << Sections { { "A", {} }, { "B", { { "k", "v" } } }, { "C", {} }, { "D", { { "j", "1" } } } }
        << QByteArray("[B]\nk=v\n\n[D]\nj=1\n");
    // documentOf() sets k twice, so the document already holds one entry, k=3, in first place
    // before it is written.
    QTest::newRow("a key set twice: first place, last value")
        << Sections { { "A", { { "k", "1" }, { "j", "2" }, { "k", "3" } } } }
        << QByteArray("[A]\nk=3\nj=2\n");
    QTest::newRow("empty key, value and section name")
        << Sections { { "", { { "", "" } } } } << QByteArray("[]\n=\n");
    QTest::newRow("blanks as they are")
        << Sections { { " A ", { { " k\t", "\t v " } } } } << QByteArray("[ A ]\n k\t=\t v \n");
    // CR and LF have to be escaped, as a raw LF would end the entry and a raw CR would make the
    // reader drop the line or strip it from the end.
    QTest::newRow("backslash, CR and LF in a value") << Sections { { "A", { { "k", "a\\b\nc\rd\r\n" } } } }
                                                     << QByteArray("[A]\nk="
                                                                   R"(a\\b\nc\rd\r\n)"
                                                                   "\n");
    // Two hex digits in small letters: the character 1B becomes \x1b. The tab needs no escape
    // because the reader accepts it as it is.
    QTest::newRow("control characters as \\x, tab as itself")
        << Sections { { "A", { { "k", textOf("\0\x01\x1b\x1f\t") } } } }
        << QByteArray("[A]\nk="
                      R"(\x00\x01\x1b\x1f)"
                      "\t\n");
    QTest::newRow("DEL and C1 characters as themselves")
        << Sections { { "A", { { "k", "\x7F\u0085\u009F" } } } }
        << QByteArray("[A]\nk=\x7F\xC2\x85\xC2\x9F\n");
    // The line is split at its first '=', which comes before the value, and '[' matters only at
    // the start of a line, so neither needs an escape here.
    QTest::newRow("'=' and '[' in a value as themselves")
        << Sections { { "A", { { "k", "[x]=y" } } } } << QByteArray("[A]\nk=[x]=y\n");
    // Each '=' is escaped, the last one too; a bare one would end the key early, giving "a" and
    // "b==c".
    QTest::newRow("'=' in a key escaped") << Sections { { "A", { { "a=b=", "c" } } } }
                                          << QByteArray("[A]\n"
                                                        R"(a\=b\=)"
                                                        "=c\n");
    // The first '[' would turn the line into a section line. The second is harmless and stays as
    // it is.
    QTest::newRow("only a leading '[' in a key escaped") << Sections { { "A", { { "[k[]", "v" } } } }
                                                         << QByteArray("[A]\n"
                                                                       R"(\[k[])"
                                                                       "=v\n");
    QTest::newRow("escapes in a key") << Sections { { "A", { { "a\\b\r\n\x01", "v" } } } }
                                      << QByteArray("[A]\n"
                                                    R"(a\\b\r\n\x01)"
                                                    "=v\n");
    // The outer brackets mark off the name, so those inside need no escape, but a raw line feed
    // would break the section line in two.
    QTest::newRow("escapes in a section name, brackets and '=' as they are")
        << Sections { { "[a=b]\n\\", { { "k", "v" } } } }
        << QByteArray("[[a=b]"
                      R"(\n\\)"
                      "]\nk=v\n");
    // The mark U+FEFF belongs to the name and follows the '[', so it is not at the start of the
    // text and is not stripped on reading.
    QTest::newRow("UTF-8 without a byte order mark")
        << Sections { { QStringLiteral("\uFEFFÜ"), { { "k", "日本語 😀" } } } }
        << QByteArray("[\xEF\xBB\xBFÜ]\nk=日本語 😀\n");
}

void TstIniFormat::serialize()
{
    QFETCH(Sections, sections);
    QFETCH(QByteArray, expected);

    const Document doc = documentOf(sections);
    const QByteArray text = host::ini::serialize(doc);
    QCOMPARE(text, expected);
    // Compared with the document and not with the row's list, because repeated keys are merged and
    // empty sections are left out by then.
    compareDocument(host::ini::parse(text), filledSectionsOf(doc));
}

// Texts that each escape has to carry, in every place a text can take.
void TstIniFormat::roundTrip_data()
{
    QTest::addColumn<QString>("text");

    QString controls;
    // Covers 0x00 to 0x1F, including LF, CR and NUL; with DEL added below, the row has 33
    // characters.
    for (char16_t u = 0; u < 0x20; ++u)
        controls += QChar(u);
    QString latin1;
    for (char16_t u = 0x20; u <= 0xFF; ++u)
        latin1 += QChar(u);
    QTest::newRow("every control character") << controls + QChar(0x7F);
    QTest::newRow("every Latin-1 character") << latin1;
    // These characters look like escapes but are plain text. Unless each backslash is doubled, the
    // reader would turn \x41 into "A".
    QTest::newRow("escapes written out") << QString(R"(\n\r\x41\x\\\=\[\)");
    QTest::newRow("a lone backslash") << QString("\\");
    QTest::newRow("a lone '='") << QString("=");
    QTest::newRow("a lone '['") << QString("[");
    QTest::newRow("a section line") << QString("[S]");
    QTest::newRow("a key line") << QString("k=v");
    // Written raw, this text would become sections and entries of its own.
    QTest::newRow("lines of a file") << QString("[S]\r\nk=v\n\n[T]\r");
    QTest::newRow("blanks at both ends") << QString(" \t x \t ");
    // In each place the text follows a '[', an '=' or an earlier line, so U+FEFF is not the first
    // character of the file and must survive.
    QTest::newRow("U+FEFF first") << QStringLiteral("\uFEFFx");
    QTest::newRow("beyond the BMP and combining marks") << QString("😀 e\u0301 \U0010FFFD");
    // Other characters that can count as line ends must not split a line, since only LF does.
    QTest::newRow("line and paragraph separators") << QString("a\u2028b\u2029c\u0085d");
}

void TstIniFormat::roundTrip()
{
    QFETCH(QString, text);

    // The text stands as section name, as key, as value and as all three at once. Neighbours after
    // it show whether it spills over into the next line. A row's text must not be "S" or "k", or
    // it would merge with such a neighbour.
    const Sections places[] = {
        { { text, { { "k", "v" } } }, { "S", { { "k", "v" } } } },
        { { "S", { { text, "v" }, { "k", "v" } } } },
        { { "S", { { "k", text }, { "j", "v" } } }, { "T", { { "k", "v" } } } },
        { { text, { { text, text }, { "k", "v" } } } },
    };
    for (const Sections &sections : places) {
        const QByteArray bytes = host::ini::serialize(documentOf(sections));
        compareDocument(host::ini::parse(bytes), sections);
        // The helper's failure does not end this function, so the loop stops here and does not
        // pile up further failures.
        if (QTest::currentTestFailed())
            return;
        // Each entry stays on its line: one per section and per entry, one
        // between sections.
        qsizetype lines = sections.size() - 1;
        // For the first place this gives 1 between the two sections, plus 2 for each section with
        // its one entry: 5. A line feed written raw would raise the count in the bytes above that.
        for (const auto &s : sections)
            lines += 1 + s.second.size();
        QCOMPARE(bytes.count('\n'), lines);
    }
}

QTEST_GUILESS_MAIN(TstIniFormat)
#include "tst_iniformat.moc"
