#include "host/files/iniformat.h"

#include <QStringDecoder>

#include <utility>

namespace host::ini {

namespace {

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Every value stays on one line and stays plain text: backslash, CR, LF and
// other control characters except tab are escaped. Keys also escape '=' and
// a leading '[' so that a key line can never read as a section line.
QString escape(QStringView text, bool isKey)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\') {
            out += QLatin1String("\\\\");
        } else if (c == u'\n') {
            out += QLatin1String("\\n");
        } else if (c == u'\r') {
            out += QLatin1String("\\r");
        } else if (c.unicode() < 0x20 && c != u'\t') {
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else if (isKey && (c == u'=' || (i == 0 && c == u'['))) {
            out += u'\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// An unknown escape keeps its backslash, so hand-written paths survive.
QString unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar n = text[i + 1];
        if (n == u'\\' || n == u'=' || n == u'[') {
            out += n;
            ++i;
        } else if (n == u'n') {
            out += u'\n';
            ++i;
        } else if (n == u'r') {
            out += u'\r';
            ++i;
        } else if (n == u'x' && i + 3 < text.size() && isHex(text[i + 2]) && isHex(text[i + 3])) {
            out += QChar(char16_t(text.mid(i + 2, 2).toUShort(nullptr, 16)));
            i += 3;
        } else {
            out += c;
        }
    }
    return out;
}

// The position of the first '=' that is not escaped, or -1.
qsizetype separatorOf(QStringView line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\')
            ++i;
        else if (line[i] == u'=')
            return i;
    }
    return -1;
}

// Our writer never leaves raw control characters in a line, so a line that
// holds them (or bytes that are not UTF-8) is damage.
bool decodeLine(QByteArrayView bytes, QString &line)
{
    // Only the file's first three bytes may be a byte-order mark; a U+FEFF
    // that starts a line is part of it.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    line = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    for (const QChar c : std::as_const(line)) {
        if (c.unicode() < 0x20 && c != u'\t')
            return false;
    }
    return true;
}

} // namespace

Document parse(QByteArrayView bytes)
{
    Document doc;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    qsizetype current = -1;
    QString line;
    while (!bytes.isEmpty()) {
        qsizetype end = bytes.indexOf('\n');
        QByteArrayView raw = end < 0 ? bytes : bytes.first(end);
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.isEmpty())
            continue;
        const bool decoded = decodeLine(raw, line);
        if (raw.startsWith('[')) {
            // A broken section line ends the section before it: the keys
            // after it belong to no section anyone can name.
            current = decoded && line.size() >= 2 && line.endsWith(u']')
                ? doc.obtain(unescape(QStringView(line).sliced(1, line.size() - 2)))
                : -1;
            continue;
        }
        const qsizetype sep = decoded ? separatorOf(line) : -1;
        if (sep < 0 || current < 0)
            continue;
        doc.sections[current].set(
            unescape(QStringView(line).first(sep)), unescape(QStringView(line).sliced(sep + 1)));
    }
    return doc;
}

QByteArray serialize(const Document &doc)
{
    QString text;
    for (const Section &s : doc.sections) {
        if (s.entries.isEmpty())
            continue;
        if (!text.isEmpty())
            text += u'\n';
        text += u'[' + escape(s.name, false) + QLatin1String("]\n");
        for (const Entry &e : s.entries)
            text += escape(e.first, true) + u'=' + escape(e.second, false) + u'\n';
    }
    return text.toUtf8();
}

} // namespace host::ini
