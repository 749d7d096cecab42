/*
 * Checks the text conversions from host/base/convert.h: parsing text into numbers, currency and
 * booleans, writing values as text, and reading that text back. Qt Test pairs each test slot with
 * the slot of the same name ending in _data, which builds the table of rows, and runs the test
 * once per row. The conversions take no locale argument, so each test first makes the row's locale
 * the process-wide default. That default is shared state, reset after every row.
 */
#include "host/base/convert.h"

#include <QLocale>
#include <QTest>

#include <cstdint>
#include <optional>

using namespace host;

namespace {
// An invalid QVariant stands for "does not convert".
template <typename T> QVariant got(const std::optional<T> &v)
{
    // Folding value and failure into one QVariant lets a table column hold either, so a single
    // QCOMPARE covers both outcomes.
    return v ? QVariant::fromValue(*v) : QVariant();
}

QVariant none()
{
    return QVariant();
}
} // namespace

class TestConvert : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every data row, even when a failed QCOMPARE has returned early from
    // the test, so de_DE can't leak into the next row.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void numbers_data();
    void numbers();
    void booleans_data();
    void booleans();
    void texts_data();
    void texts();
    void textsReadBack_data();
    void textsReadBack();
};

void TestConvert::numbers_data()
{
    // Values streamed into a row must follow the order and types of these columns, and QFETCH
    // later looks them up by the same names.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("single"); // float
    QTest::addColumn<QVariant>("longValue"); // qint32
    QTest::addColumn<QVariant>("integer"); // qint16
    QTest::addColumn<QVariant>("currency"); // scaled by 10000

    // These rows expect the same results under both locales. The locale goes into the tag, as in
    // "de_DE whole", which keeps row names distinct.
    for (const char *loc : { "C", "de_DE" }) {
        const QString l = QString::fromLatin1(loc);
        auto row = [&](const char *tag, const QString &text, QVariant s, QVariant lv, QVariant i,
                       QVariant c) { QTest::addRow("%s %s", loc, tag) << l << text << s << lv << i << c; };
        // The currency column holds the amount times 10000, so 420 becomes 4200000.
        row("whole", "420", 420.0f, 420, qint16(420), qint64(4200000));
        row("blanks", " 12 ", 12.0f, 12, qint16(12), qint64(120000));
        row("exponent", "1e3", 1000.0f, 1000, qint16(1000), qint64(10000000));
        row("negative", "-7", -7.0f, -7, qint16(-7), qint64(-70000));
        row("letters", "abc", none(), none(), none(), none());
        row("empty", "", none(), none(), none(), none());
        row("only blanks", "   ", none(), none(), none(), none());
        row("trailing letters", "12abc", none(), none(), none(), none());
        // Whole-number targets round half to even.
        row("half down to even", "2.5", 2.5f, 2, qint16(2), qint64(25000));
        // 3.5 lies midway between 3 and 4 and goes to 4, the even one, while currency keeps the
        // fraction as 35000.
        row("half up to even", "3.5", 3.5f, 4, qint16(4), qint64(35000));
        row("integer top", "32767", 32767.0f, 32767, qint16(32767), qint64(327670000));
        row("integer bottom", "-32768", -32768.0f, -32768, qint16(-32768), qint64(-327680000));
        row("integer overflow", "32768", 32768.0f, 32768, none(), qint64(327680000));
        row("integer underflow", "-32769", -32769.0f, -32769, none(), qint64(-327690000));
        // The range limit applies to the rounded result: 32767.5 rounds to the even 32768, one
        // past the qint16 maximum, so only the integer conversion fails.
        row("integer overflow by rounding", "32767.5", 32767.5f, 32768, none(), qint64(327675000));
        // 2147483648 is 2^31, one above the qint32 maximum. A float holds it exactly, and the
        // scaled amount still fits in 64 bits.
        row("long overflow", "2147483648", 2147483648.0f, none(), none(), qint64(21474836480000));
        // 1e39 fits in a double but exceeds the largest float, about 3.4e38, and must fail rather
        // than turn into infinity.
        row("single overflow", "1e39", none(), none(), none(), none());
        row("infinity", "inf", none(), none(), none(), none());
        row("not a number", "nan", none(), none(), none(), none());
        // The C notation is understood in every locale, so values written
        // under one locale read back under another.
        row("C decimal point", "9.75", 9.75f, 10, qint16(10), qint64(97500));
    }
    // The comma must not be skipped as a group separator either, which would read 9,75 as 975.
    QTest::newRow("C comma is no decimal point") << "C"
                                                 << "9,75" << none() << none() << none() << none();
    // The expected values are wrapped in QVariant because the columns are declared with that type;
    // a bare float or int would not match.
    QTest::newRow("de_DE decimal comma")
        << "de_DE"
        << "9,75" << QVariant(9.75f) << QVariant(10) << QVariant(qint16(10)) << QVariant(qint64(97500));
    // "1.000" is valid in both notations, as 1000 in German and as 1 in C. The locale's own
    // reading has to win, with C notation applying to text such as "9.75" that isn't valid German
    // grouping.
    QTest::newRow("de_DE group separator") << "de_DE"
                                           << "1.000" << QVariant(1000.0f) << QVariant(1000)
                                           << QVariant(qint16(1000)) << QVariant(qint64(10000000));
    QTest::newRow("de_DE decimal comma with exponent")
        << "de_DE"
        << "2,5e2" << QVariant(250.0f) << QVariant(250) << QVariant(qint16(250)) << QVariant(qint64(2500000));
}

void TestConvert::numbers()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QVariant, single);
    QFETCH(QVariant, longValue);
    QFETCH(QVariant, integer);
    QFETCH(QVariant, currency);
    // This has to come before the conversions, which would otherwise read the text under the C
    // locale left by cleanup.
    QLocale::setDefault(QLocale(locale));

    QCOMPARE(got(toSingle(text)), single);
    QCOMPARE(got(toLong(text)), longValue);
    QCOMPARE(got(toInteger(text)), integer);
    const auto c = toCurrency(text);
    // Currency is compared through its scaled integer, which keeps the check exact, and a failed
    // conversion again becomes an invalid QVariant.
    QCOMPARE(c ? QVariant(qint64(c->scaled)) : QVariant(), currency);
}

void TestConvert::booleans_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");

    for (const char *loc : { "C", "de_DE" }) {
        const QString l = QString::fromLatin1(loc);
        auto row = [&](const char *tag, const QString &text, QVariant v) {
            QTest::addRow("%s %s", loc, tag) << l << text << v;
        };
        row("True", "True", true);
        row("false", "false", false);
        row("upper case", "TRUE", true);
        row("blanks", "  False ", false);
        row("minus one", "-1", true);
        row("zero", "0", false);
        // Any nonzero number counts as true, not just -1, whereas words other than true and false
        // fail to convert.
        row("other number", "2", true);
        row("yes", "yes", none());
        row("empty", "", none());
        row("letters", "abc", none());
    }
    // The number is tested for zero without rounding first: 0.5 rounded half to even would be 0
    // and give false.
    QTest::newRow("de_DE decimal comma") << "de_DE"
                                         << "0,5" << QVariant(true);
    QTest::newRow("de_DE zero with comma") << "de_DE"
                                           << "0,0" << QVariant(false);
}

void TestConvert::booleans()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(got(toBoolean(text)), expected);
}

void TestConvert::texts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("single");
    QTest::addColumn<QString>("currency");

    QTest::newRow("C whole") << "C" << 420.0 << "420"
                             << "420";
    QTest::newRow("C fraction") << "C" << 9.75 << "9.75"
                                << "9.75";
    QTest::newRow("C ten") << "C" << 10.0 << "10"
                           << "10";
    QTest::newRow("C zero") << "C" << 0.0 << "0"
                            << "0";
    QTest::newRow("C negative") << "C" << -2.5 << "-2.5"
                                << "-2.5";
    // Four decimal places are the finest step a scale of 10000 can hold; 0.1234 is stored as 1234.
    QTest::newRow("C four places") << "C" << 0.1234 << "0.1234"
                                   << "0.1234";
    QTest::newRow("C thousands") << "C" << 123456.5 << "123456.5"
                                 << "123456.5";
    // The nearest float to 0.1 is about 0.1000000015, and those extra digits must not show in the
    // text.
    QTest::newRow("C float noise") << "C" << 0.1 << "0.1"
                                   << "0.1";
    QTest::newRow("de_DE whole") << "de_DE" << 420.0 << "420"
                                 << "420";
    QTest::newRow("de_DE fraction") << "de_DE" << 9.75 << "9,75"
                                    << "9,75";
    QTest::newRow("de_DE ten") << "de_DE" << 10.0 << "10"
                               << "10";
    // Written text carries the locale's decimal comma but no group separators, so 123.456,5 would
    // be wrong.
    QTest::newRow("de_DE thousands") << "de_DE" << 123456.5 << "123456,5"
                                     << "123456,5";
    // Seven digits must be written out in full; a six-digit general format would give 1.23457e+06.
    QTest::newRow("de_DE million") << "de_DE" << 1234567.0 << "1234567"
                                   << "1234567";
}

void TestConvert::texts()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, single);
    QFETCH(QString, currency);
    QLocale::setDefault(QLocale(locale));

    QCOMPARE(singleText(float(value)), single);
    QCOMPARE(currencyText(Currency::fromDouble(value)), currency);
}

void TestConvert::textsReadBack_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    for (const char *loc : { "C", "de_DE", "fr_FR" }) {
        // 0.0001 is the smallest nonzero currency amount, scaled to 1. The %g in the tag shortens
        // 1234567 to 1.23457e+06, which affects only the row's name, as the value is streamed
        // separately.
        for (double v : { 420.0, 9.75, 10.0, -0.5, 12345.25, 0.0001, 1234567.0 })
            QTest::addRow("%s %g", loc, v) << QString::fromLatin1(loc) << v;
    }
}

// What the settings store writes, it reads back.
void TestConvert::textsReadBack()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QLocale::setDefault(QLocale(locale));

    const Currency c = Currency::fromDouble(value);
    // Comparing against a filled optional makes a failed conversion a mismatch too, without
    // dereferencing an empty result.
    QCOMPARE(toCurrency(currencyText(c)), std::optional<Currency>(c));
    QCOMPARE(toSingle(singleText(float(value))), std::optional<float>(float(value)));
    // This and the boolean checks ignore the row's value; they repeat so that each locale is
    // covered.
    QCOMPARE(toLong(longText(-1234567)), std::optional<std::int32_t>(-1234567));
    QCOMPARE(toBoolean(booleanText(true)), std::optional<bool>(true));
    QCOMPARE(toBoolean(booleanText(false)), std::optional<bool>(false));
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc file is
// included below because the Q_OBJECT class is defined in this source file rather than in a
// header.
QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"
