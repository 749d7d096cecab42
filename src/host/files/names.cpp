/*
 * Converts host file names between bytes and text without losing any byte. Decoding takes
 * well-formed UTF-8 as characters and turns each other byte b into U+F780 + (b - 0x80); encoding
 * reverses both steps. The two must stay exact inverses, because carriesName tests a text by
 * sending it through both. The display forms give up that exactness and cannot be turned back into
 * the name.
 */
#include "host/files/names.h"

#include <QFile>

namespace host {

namespace {

constexpr char32_t kEscapeFirst = 0xF780;
constexpr char32_t kEscapeLast = 0xF7FF;

bool isEscape(char32_t c)
{
    return c >= kEscapeFirst && c <= kEscapeLast;
}

bool continuation(QByteArrayView bytes, qsizetype i, uchar low = 0x80, uchar high = 0xBF)
{
    // A sequence cut off by the end of the name counts as malformed, so its bytes are escaped one
    // by one.
    if (i >= bytes.size())
        return false;
    const uchar c = uchar(bytes.at(i));
    return c >= low && c <= high;
}

// The length of the well-formed UTF-8 sequence at i, 0 when there is none,
// and the code point it stands for.
int sequenceAt(QByteArrayView bytes, qsizetype i, char32_t *code)
{
    const uchar lead = uchar(bytes.at(i));
    int length = 0;
    uchar low = 0x80, high = 0xBF;
    // C0 and C1 could only start overlong forms. Refusing every second spelling of a code point is
    // what lets encodeName restore the same bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    if (!continuation(bytes, i + 1, low, high))
        return 0;
    for (int k = 2; k < length; ++k) {
        if (!continuation(bytes, i + k))
            return 0;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes. E2
    // 82 AC gives 2, then 0x82, then 0x20AC.
    char32_t c = lead & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k)
        c = (c << 6) | (uchar(bytes.at(i + k)) & 0x3F);
    *code = c;
    return length;
}

void appendCode(QString &out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

} // namespace

QString decodeName(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar b = uchar(bytes.at(i));
        if (b < 0x80) {
            out.append(QChar(char16_t(b)));
            ++i;
            continue;
        }
        char32_t code = 0;
        const int length = sequenceAt(bytes, i, &code);
        // EF 9E 80 is valid UTF-8 for U+F780, which encodeName would turn into the single byte 80;
        // it is escaped as U+F7EF, U+F79E, U+F780 instead.
        if (length > 0 && !isEscape(code)) {
            appendCode(out, code);
            i += length;
        } else {
            // Only one byte is consumed, so decoding resumes at the next: E2 41 gives U+F7E2 and
            // then "A".
            out.append(QChar(char16_t(kEscapeFirst + (b - 0x80))));
            ++i;
        }
    }
    return out;
}

QByteArray encodeName(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            ++i;
        } else if (c.isSurrogate()) {
            // A lone surrogate has no UTF-8 form; the replacement makes the round trip in
            // carriesName fail, which marks the text as no name.
            code = QChar::ReplacementCharacter;
        }
        if (isEscape(code))
            out.append(char(0x80 + (code - kEscapeFirst)));
        else
            appendUtf8(out, code);
    }
    return out;
}

// A NUL would end the name early at every system call, naming another file.
bool carriesName(const QString &text)
{
    // U+F7C3 U+F7A9 encodes to C3 A9, which decodes to U+00E9, so that text is refused.
    return !text.contains(QChar(0)) && decodeName(encodeName(text)) == text;
}

HostError badFileName()
{
    return HostError::make(
        ErrBadFileName, QStringLiteral("Bad file name: it holds characters that name no file."));
}

QString displayName(const QString &text)
{
    QString out = text;
    // Escapes lie below U+10000, so looking at single UTF-16 units is enough and surrogate pairs
    // pass through untouched.
    for (QChar &c : out) {
        if (isEscape(c.unicode()))
            c = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

QString lossyName(QByteArrayView bytes)
{
    // Different stray bytes look alike here, so two names on disk can give the same text.
    return QFile::decodeName(bytes.toByteArray());
}

} // namespace host
