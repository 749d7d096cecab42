#include "host/files/codepageguess.h"

#include <QChar>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <uchardet.h>

#include <algorithm>
#include <array>
#include <memory>
#include <type_traits>
#include <utility>

namespace host {

namespace {

constexpr char kWestern[] = "windows-1252";

// uchardet reads about 14 ms a megabyte and has settled on a text long
// before one, so a large file is judged by its first megabyte.
constexpr qsizetype kSampleLimit = 1024 * 1024;

// The control characters that text never holds: all but TAB, CR, LF and FF,
// DEL and the C1 ones included.
bool isStrayControl(char32_t c)
{
    return (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f') || (c >= 0x7F && c <= 0x9F);
}

// The first kSampleLimit bytes at most, cut after a byte below 0x30 (a line
// break, a space, punctuation), which no multi-byte code page uses inside a
// character, so the sample ends with a whole one.
QByteArrayView sampleOf(QByteArrayView bytes)
{
    if (bytes.size() <= kSampleLimit)
        return bytes;
    for (qsizetype end = kSampleLimit; end > kSampleLimit / 2; --end) {
        if (uchar(bytes[end - 1]) < 0x30)
            return bytes.first(end);
    }
    return bytes.first(kSampleLimit);
}

QByteArray uchardetAnswer(QByteArrayView bytes)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(
        uchardet_new(), &uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), size_t(bytes.size())) != 0)
        return {};
    uchardet_data_end(detector.get());
    return QByteArray(uchardet_get_charset(detector.get()));
}

enum class Family {
    Western, // Latin-1 and the code pages it is part of: read as windows-1252
    CentralEuropean,
    OtherScript, // one byte a character, a script other than Latin
    MultiByte,
};

struct Answer {
    const char *uchardet;
    const char *codePage;
    Family family;
    QChar::Script script = QChar::Script_Unknown; // of OtherScript
    // The code page the same texts are also written in, which reads uchardet's
    // answer better at times: it names ISO-8859-7 for most windows-1253 texts.
    const char *twin = nullptr;
};

// What uchardet names, as Qt's converters know it. It names ISO-8859-3, -4,
// -9, -10, -13, windows-1257, windows-1258, IBM852 and VISCII for Western
// texts (a third of its answers to windows-1252 texts that are not Latin-1,
// steadily ISO-8859-9 for Icelandic), so none of those is taken, nor a Mac
// code page; all of them fall to windows-1252.
const Answer kAnswers[] = {
    { "ASCII", kWestern, Family::Western },
    { "ISO-8859-1", kWestern, Family::Western },
    { "ISO-8859-15", kWestern, Family::Western },
    { "WINDOWS-1252", kWestern, Family::Western },
    { "WINDOWS-1250", "windows-1250", Family::CentralEuropean, QChar::Script_Latin, "ISO-8859-2" },
    { "ISO-8859-2", "ISO-8859-2", Family::CentralEuropean, QChar::Script_Latin, "windows-1250" },
    { "WINDOWS-1251", "windows-1251", Family::OtherScript, QChar::Script_Cyrillic },
    // Mac Cyrillic has the small letters where windows-1251 has them, and
    // uchardet names it for windows-1251 texts now and then.
    { "MAC-CYRILLIC", "windows-1251", Family::OtherScript, QChar::Script_Cyrillic },
    { "KOI8-R", "KOI8-R", Family::OtherScript, QChar::Script_Cyrillic },
    { "IBM866", "IBM866", Family::OtherScript, QChar::Script_Cyrillic },
    { "IBM855", "IBM855", Family::OtherScript, QChar::Script_Cyrillic },
    { "ISO-8859-5", "ISO-8859-5", Family::OtherScript, QChar::Script_Cyrillic },
    { "WINDOWS-1253", "windows-1253", Family::OtherScript, QChar::Script_Greek, "ISO-8859-7" },
    { "ISO-8859-7", "ISO-8859-7", Family::OtherScript, QChar::Script_Greek, "windows-1253" },
    { "WINDOWS-1255", "windows-1255", Family::OtherScript, QChar::Script_Hebrew },
    { "ISO-8859-8", "ISO-8859-8", Family::OtherScript, QChar::Script_Hebrew },
    { "WINDOWS-1256", "windows-1256", Family::OtherScript, QChar::Script_Arabic },
    { "ISO-8859-6", "ISO-8859-6", Family::OtherScript, QChar::Script_Arabic },
    { "TIS-620", "TIS-620", Family::OtherScript, QChar::Script_Thai },
    { "SHIFT_JIS", "Shift_JIS", Family::MultiByte },
    { "EUC-JP", "EUC-JP", Family::MultiByte },
    { "BIG5", "Big5", Family::MultiByte },
    { "GB18030", "GB18030", Family::MultiByte },
    { "EUC-KR", "EUC-KR", Family::MultiByte },
    // uchardet's name for EUC-KR and its superset windows-949; the plain one
    // is tried first.
    { "UHC", "EUC-KR", Family::MultiByte, QChar::Script_Unknown, "windows-949" },
    { "EUC-TW", "EUC-TW", Family::MultiByte },
};

const Answer *findAnswer(const QByteArray &name)
{
    for (const Answer &answer : kAnswers) {
        if (name.compare(answer.uchardet, Qt::CaseInsensitive) == 0)
            return &answer;
    }
    return nullptr;
}

// Whether bytes read as text in a code page: every sequence valid, no
// control character but TAB, CR, LF and FF.
bool readsAsText(QByteArrayView bytes, const char *codePage, QString *text)
{
    QStringDecoder decoder(codePage, QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return false;
    *text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    for (const QChar c : std::as_const(*text)) {
        if (isStrayControl(c.unicode()))
            return false;
    }
    return true;
}

qsizetype lettersBeyondAscii(QStringView text)
{
    qsizetype letters = 0;
    for (const QChar c : text)
        letters += c.unicode() >= 0x80 && c.isLetter();
    return letters;
}

// Text in a script other than Latin, read in its code page: most of its
// characters beyond ASCII are letters of that script, and of its words of
// two letters or more that hold one, almost all are written in it alone.
// Western text read in such a code page has that script's letters inside
// Latin words; East Asian text read in cp737 has box-drawing characters.
bool inScript(QStringView text, QChar::Script script, qsizetype minWords)
{
    qsizetype beyondAscii = 0;
    qsizetype scriptLetters = 0;
    qsizetype wordsInScript = 0;
    qsizetype otherWords = 0;
    qsizetype letters = 0;
    bool wordBeyondAscii = false;
    bool wordInScript = true;
    const auto endWord = [&] {
        if (letters >= 2 && wordBeyondAscii)
            ++(wordInScript ? wordsInScript : otherWords);
        letters = 0;
        wordBeyondAscii = false;
        wordInScript = true;
    };
    for (const QChar c : text) {
        const bool ascii = c.unicode() < 0x80;
        beyondAscii += !ascii;
        if (c.isLetter()) {
            const bool ofScript = c.script() == script;
            scriptLetters += !ascii && ofScript;
            ++letters;
            wordBeyondAscii = wordBeyondAscii || !ascii;
            wordInScript = wordInScript && ofScript;
        } else if (!c.isMark()) {
            endWord();
        }
    }
    endWord();
    return scriptLetters * 4 >= beyondAscii * 3 && wordsInScript >= minWords
        && wordsInScript * 4 >= (wordsInScript + otherWords) * 3;
}

// Text in a multi-byte code page has its characters beyond ASCII in runs.
// Central European text that uchardet calls Big5 or UHC, and that decodes
// in them, has single ones between Latin letters.
bool charactersInRuns(QStringView text)
{
    qsizetype beyondAscii = 0;
    qsizetype inRuns = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() < 0x80)
            continue;
        ++beyondAscii;
        inRuns += (i > 0 && text[i - 1].unicode() >= 0x80)
            || (i + 1 < text.size() && text[i + 1].unicode() >= 0x80);
    }
    return inRuns * 2 >= beyondAscii;
}

// uchardet names windows-1250 or ISO-8859-2 for one Western text in ten,
// short ones most. It is taken where at least this many letters read
// differently from windows-1252 and uchardet names a Central European code
// page for each third of the text too. Measured on translated program
// messages re-encoded, 17,600 windows-1252 samples of 3 to 300 lines in 14
// Western languages: one, Icelandic, passed; of windows-1250 and ISO-8859-2
// samples, two in three of 30 lines and nineteen in twenty of 100 lines pass.
constexpr qsizetype kCentralEuropeanMinLetters = 8;

bool centralEuropeanThroughout(QByteArrayView sample)
{
    qsizetype beyondAscii = 0;
    for (const char c : sample)
        beyondAscii += uchar(c) >= 0x80;
    qsizetype start = 0;
    qsizetype seen = 0;
    for (int part = 1; part <= 3; ++part) {
        qsizetype end = sample.size();
        if (part < 3) {
            end = start;
            while (end < sample.size() && seen * 3 < beyondAscii * part)
                seen += uchar(sample[end++]) >= 0x80;
            while (end < sample.size() && uchar(sample[end - 1]) >= 0x30)
                seen += uchar(sample[end++]) >= 0x80;
        }
        const Answer *answer = findAnswer(uchardetAnswer(sample.sliced(start, end - start)));
        if (!answer || answer->family != Family::CentralEuropean)
            return false;
        start = end;
    }
    return true;
}

bool centralEuropean(QByteArrayView sample, const QString &text)
{
    QString western;
    // Bytes that windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90,
    // 0x9D) read in it as C1 controls: no Western text holds them.
    if (!readsAsText(sample, kWestern, &western))
        return true;
    if (western.size() != text.size())
        return false;
    // Western text has « » ¿ ¡ as punctuation, which ISO-8859-2 and
    // windows-1250 read as letters; they tell nothing.
    qsizetype differing = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        differing += text[i] != western[i] && !western[i].isPunct();
    return differing >= kCentralEuropeanMinLetters && centralEuropeanThroughout(sample);
}

// cp737, the Greek code page of DOS, which uchardet does not know. Western
// text read in it has Greek letters inside Latin words; none of the 17,600
// samples above had four words of Greek letters only, while cp737 texts of
// three lines or more have.
constexpr qsizetype kDosGreekMinWords = 4;

} // namespace

QByteArray guessCodePage(QByteArrayView bytes)
{
    const QByteArrayView sample = sampleOf(bytes);
    QString text;
    if (const Answer *answer = findAnswer(uchardetAnswer(sample));
        answer && answer->family != Family::Western) {
        const char *codePage = answer->codePage;
        bool reads = readsAsText(sample, codePage, &text);
        if (answer->twin) {
            QString twinText;
            if (readsAsText(sample, answer->twin, &twinText)) {
                const bool better = answer->family == Family::MultiByte
                    ? !reads
                    : !reads || lettersBeyondAscii(twinText) > lettersBeyondAscii(text);
                if (better) {
                    codePage = answer->twin;
                    text = std::move(twinText);
                    reads = true;
                }
            }
        }
        if (reads) {
            switch (answer->family) {
            case Family::CentralEuropean:
                if (centralEuropean(sample, text))
                    return codePage;
                break;
            case Family::OtherScript:
                if (inScript(text, answer->script, 1))
                    return codePage;
                break;
            case Family::MultiByte:
                if (charactersInRuns(text))
                    return codePage;
                break;
            case Family::Western:
                break;
            }
        }
    }
    if (readsAsText(sample, "IBM737", &text) && inScript(text, QChar::Script_Greek, kDosGreekMinWords))
        return "IBM737";
    return kWestern;
}

namespace {

// Han, kana, Hangul and Bopomofo, which East Asian texts mix, count as one.
QChar::Script scriptGroup(char32_t c)
{
    const QChar::Script script = QChar::script(c);
    switch (script) {
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return QChar::Script_Han;
    default:
        return script;
    }
}

bool isAsciiTextByte(uchar b)
{
    return (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\r' || b == '\n';
}

} // namespace

Utf16Reading readUtf16(QByteArrayView afterMark, bool littleEndian)
{
    if (afterMark.size() % 2 != 0)
        return {};
    const qsizetype units = afterMark.size() / 2;
    const auto unitAt = [&](qsizetype i, uchar *low, uchar *high) {
        *low = uchar(afterMark[2 * i + (littleEndian ? 0 : 1)]);
        *high = uchar(afterMark[2 * i + (littleEndian ? 1 : 0)]);
        return char16_t(*low | *high << 8);
    };
    qsizetype latin1 = 0; // units with a zero high byte
    qsizetype asciiPairs = 0; // units both of whose bytes are ASCII text
    qsizetype inScripts = 0; // characters beyond ASCII of some script
    std::array<qsizetype, QChar::ScriptCount> perScript {};
    for (qsizetype i = 0; i < units; ++i) {
        uchar low, high;
        char32_t c = unitAt(i, &low, &high);
        if (QChar::isLowSurrogate(c))
            return {};
        if (QChar::isHighSurrogate(c)) {
            uchar nextLow, nextHigh;
            if (i + 1 == units)
                return {};
            const char16_t next = unitAt(++i, &nextLow, &nextHigh);
            if (!QChar::isLowSurrogate(next))
                return {};
            c = QChar::surrogateToUcs4(char16_t(c), next);
        }
        if (isStrayControl(c))
            return {};
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_NotAssigned || category == QChar::Other_PrivateUse)
            return {};
        latin1 += c < 0x100;
        asciiPairs += c < 0x10000 && isAsciiTextByte(low) && isAsciiTextByte(high);
        if (c >= 0x80) {
            const QChar::Script script = scriptGroup(c);
            if (script != QChar::Script_Common && script != QChar::Script_Inherited) {
                ++inScripts;
                ++perScript[script];
            }
        }
    }
    // Text in Latin scripts, and most with line breaks and spaces, has many
    // units below U+0100; windows-1252 text read two bytes at a time has none,
    // as it holds no NUL.
    if (latin1 * 4 >= units)
        return { true, true };
    // Other text keeps to one script; windows-1252 text read two bytes at a
    // time keeps to Han too, but with both bytes of almost every unit ASCII.
    qsizetype top = 0;
    for (const qsizetype n : perScript)
        top = std::max(top, n);
    return { true, inScripts > 0 && top * 4 >= inScripts * 3 && asciiPairs * 4 < units * 3 };
}

bool plausibleUtf16(QByteArrayView afterMark, bool littleEndian)
{
    const Utf16Reading reading = readUtf16(afterMark, littleEndian);
    return reading.text && reading.plausible;
}

} // namespace host
