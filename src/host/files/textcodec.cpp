#include "host/files/textcodec.h"

#include "host/files/bytescan.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace host {

namespace {

bool systemIsUtf8()
{
    static const bool utf8 = [] {
        QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
        const QByteArray probe = encoder.encode(QStringView(u"\u00e9\u20ac\U0001F600"));
        return !encoder.hasError() && probe == "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    }();
    return utf8;
}

const TextCodec *systemOverride = nullptr;

// The control characters that bytes read as text in a guessed encoding must
// not hold: all but TAB, CR, LF and FF, the C1 ones and DEL included.
inline bool isStrayControl(char16_t u)
{
    return (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n' && u != u'\f') || (u >= 0x7F && u <= 0x9F);
}

constexpr char kUtf16LeMark[] = "\xFF\xFE";
constexpr char kUtf16BeMark[] = "\xFE\xFF";

class Utf8Pieces final : public PieceDecoder {
public:
    explicit Utf8Pieces(HostError notText) : notText_(std::move(notText)) {}

    HostError decode(QByteArray &piece, bool last, TextSink &sink) override
    {
        const qsizetype cut = last ? piece.size() : bytescan::utf8Cut(piece);
        qsizetype bare = 0;
        if (!bytescan::scanUtf8(QByteArrayView(piece).first(cut), &bare))
            return notText_;
        const HostError e = bare == 0 ? sink.append(QByteArrayView(piece).first(cut))
                                      : sink.append(bytescan::expandLineBreaks(piece.first(cut), bare));
        piece.remove(0, cut);
        return e;
    }

private:
    HostError notText_;
};

// A code page of one byte a character as a table of each byte's UTF-8 form.
class TablePieces final : public PieceDecoder {
public:
    struct Entry {
        std::uint8_t length = 0; // 0: the byte is refused
        char utf8[3] = {};
    };

    TablePieces(const std::array<Entry, 256> &table, HostError notText)
        : table_(table), notText_(std::move(notText))
    {
    }

    HostError decode(QByteArray &piece, bool last, TextSink &sink) override
    {
        const auto *p = reinterpret_cast<const unsigned char *>(piece.constData());
        const qsizetype size = piece.size();
        const qsizetype end = !last && size > 0 && p[size - 1] == '\r' ? size - 1 : size;
        out_.resize(3 * end + 2);
        char *o = out_.data();
        for (qsizetype i = 0; i < end; ++i) {
            // Printable ASCII, as most text is, eight bytes at a time.
            while (end - i >= 8) {
                std::uint64_t v;
                std::memcpy(&v, p + i, 8);
                if ((((v - kOnes * 0x20) & ~v) | v | ((v & ~kHigh) + kOnes)) & kHigh)
                    break;
                std::memcpy(o, p + i, 8);
                o += 8;
                i += 8;
            }
            if (i == end)
                break;
            const unsigned char c = p[i];
            if (c == '\r' || c == '\n') {
                // A CR LF, or a bare CR or LF, becomes CR LF.
                if (c == '\r' && i + 1 < size && p[i + 1] == '\n')
                    ++i;
                *o++ = '\r';
                *o++ = '\n';
                continue;
            }
            const Entry &entry = table_[c];
            if (entry.length == 1) {
                *o++ = entry.utf8[0];
            } else if (entry.length == 0) {
                return notText_;
            } else {
                std::memcpy(o, entry.utf8, entry.length);
                o += entry.length;
            }
        }
        const HostError e = sink.append(QByteArrayView(out_.constData(), o - out_.constData()));
        piece.remove(0, end);
        return e;
    }

private:
    // Bytes below 0x20 or above 0x7E set the high bit of their byte in the
    // test above (bytes below 0x20 through the borrow, as in a zero-byte test).
    static constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    static constexpr std::uint64_t kHigh = 0x8080808080808080ull;

    std::array<Entry, 256> table_;
    HostError notText_;
    QByteArray out_;
};

} // namespace

std::unique_ptr<PieceDecoder> TextCodec::pieceDecoder(bool refuseControls) const
{
    if (isUtf8())
        return refuseControls ? nullptr : std::make_unique<Utf8Pieces>(notText());
    // One byte a character, without states: each byte decodes alone, and
    // the same before another character or in an escape sequence.
    QStringDecoder decode = decoder();
    const auto decodeAlone = [&decode](QByteArrayView bytes, bool *failed) {
        decode.resetState();
        const QString text = decode.decode(bytes);
        *failed = decode.hasError();
        return text;
    };
    std::array<TablePieces::Entry, 256> table;
    QString each;
    for (int b = 0; b < 256; ++b) {
        const char byte[2] = { char(b), 'A' };
        bool failed = false, pairFailed = false;
        const QString alone = decodeAlone(QByteArrayView(byte, 1), &failed);
        const QString paired = decodeAlone(QByteArrayView(byte, 2), &pairFailed);
        if (paired != alone + QLatin1Char('A') || alone.size() != 1)
            return nullptr;
        each += alone;
        const char16_t u = alone.at(0).unicode();
        if (failed || u == 0 || QChar::isSurrogate(u) || (refuseControls && isStrayControl(u)))
            continue;
        const QByteArray utf8 = alone.toUtf8();
        // ASCII as itself, so line breaks are what they look like.
        if (b < 0x80 && utf8 != QByteArray(1, char(b)))
            return nullptr;
        table[b].length = std::uint8_t(utf8.size());
        std::memcpy(table[b].utf8, utf8.constData(), size_t(utf8.size()));
    }
    if (table['\r'].length != 1 || table['\n'].length != 1)
        return nullptr;
    for (int b = 0x20; b < 0x7F; ++b) {
        if (table[b].length != 1)
            return nullptr;
    }
    bool failed = false;
    const char shifts[] = "\x1b$B0!\x1b(B\x0e!\x0f";
    QString alone;
    for (const char c : QByteArrayView(shifts))
        alone += each.at(static_cast<unsigned char>(c));
    if (decodeAlone(QByteArrayView(shifts), &failed) != alone)
        return nullptr;
    return std::make_unique<TablePieces>(table, notText());
}

TextCodec::TextCodec(QStringConverter::Encoding encoding)
    : encoding_(encoding == QStringConverter::System && systemIsUtf8() ? QStringConverter::Utf8
                                                                       : encoding)
{
}

TextCodec::TextCodec(const QByteArray &name) : encoding_(QStringConverter::Utf8)
{
    if (const std::optional<QStringConverter::Encoding> own = QStringConverter::encodingForName(name.constData())) {
        *this = TextCodec(*own);
        return;
    }
    const QStringDecoder probe(name.constData());
    valid_ = probe.isValid();
    if (valid_)
        name_ = probe.name();
}

const TextCodec &TextCodec::system()
{
    static const TextCodec codec(QStringConverter::System);
    return systemOverride ? *systemOverride : codec;
}

void TextCodec::setSystemCodec(const TextCodec *codec)
{
    systemOverride = codec;
}

const TextCodec &TextCodec::legacy()
{
    // One codec per name asked for, never freed: documents keep pointers to
    // the codec they were read in.
    static std::mutex mutex;
    static std::map<QByteArray, std::unique_ptr<TextCodec>> codecs;
    QByteArray name = qgetenv("SCRIVLET_CODEPAGE").trimmed();
    if (name.isEmpty())
        name = "windows-1252";
    const std::lock_guard lock(mutex);
    auto it = codecs.find(name);
    if (it == codecs.end()) {
        auto codec = std::make_unique<TextCodec>(name);
        if (!codec->isValid())
            codec = std::make_unique<TextCodec>(QByteArray("windows-1252"));
        it = codecs.emplace(name, std::move(codec)).first;
    }
    return *it->second;
}

const TextCodec *TextCodec::fallback()
{
    return system().isUtf8() ? &legacy() : nullptr;
}

const TextCodec &TextCodec::utf16Le()
{
    static const TextCodec codec = [] {
        TextCodec c(QStringConverter::Utf16LE);
        c.mark_ = QByteArrayView(kUtf16LeMark, 2);
        return c;
    }();
    return codec;
}

const TextCodec &TextCodec::utf16Be()
{
    static const TextCodec codec = [] {
        TextCodec c(QStringConverter::Utf16BE);
        c.mark_ = QByteArrayView(kUtf16BeMark, 2);
        return c;
    }();
    return codec;
}

QByteArray TextCodec::lineBreak() const
{
    if (isUtf8())
        return QByteArrayLiteral("\r\n");
    QStringEncoder encode = encoder();
    return encode.encode(QStringView(u"\r\n"));
}

QString TextCodec::name() const
{
    if (!name_.isEmpty())
        return QString::fromLatin1(name_);
    if (encoding_ == QStringConverter::System)
        return QStringLiteral("System");
    return QString::fromLatin1(QStringConverter::nameForEncoding(encoding_));
}

QStringDecoder TextCodec::decoder() const
{
    // Keep a leading byte order mark as text, as the UTF-8 path does.
    const auto flags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    return name_.isEmpty() ? QStringDecoder(encoding_, flags) : QStringDecoder(name_.constData(), flags);
}

QStringEncoder TextCodec::encoder() const
{
    const auto flags = QStringConverter::Flag::Stateless;
    return name_.isEmpty() ? QStringEncoder(encoding_, flags) : QStringEncoder(name_.constData(), flags);
}

HostError TextCodec::notText() const
{
    return HostError::make(ErrNotText,
                           QStringLiteral("The file holds bytes that are not text in the code page %1.").arg(name()));
}

HostError TextCodec::takeToEditor(QByteArray &bytes, QByteArray *utf8) const
{
    if (isUtf8()) {
        qsizetype bare = 0;
        if (!bytescan::scanUtf8(bytes, &bare))
            return notText();
        *utf8 = bytescan::expandLineBreaks(std::move(bytes), bare);
        return HostError::ok();
    }
    QStringDecoder decode = decoder();
    const QString text = decode.decode(bytes);
    if (decode.hasError() || text.contains(QChar(0)))
        return notText();
    bytes = QByteArray();
    *utf8 = normalizeLineBreaks(text.toUtf8());
    return HostError::ok();
}

HostError TextCodec::textToEditor(QByteArrayView bytes, QByteArray *utf8) const
{
    QStringDecoder decode = decoder();
    const QString text = decode.decode(bytes);
    if (decode.hasError())
        return notText();
    for (const QChar c : text) {
        if (isStrayControl(c.unicode()))
            return notText();
    }
    *utf8 = normalizeLineBreaks(text.toUtf8());
    return HostError::ok();
}

QByteArray TextCodec::fromEditor(QByteArrayView utf8, bool *lossy) const
{
    if (isUtf8()) {
        if (lossy)
            *lossy = false;
        return utf8.toByteArray();
    }
    const QString text = QString::fromUtf8(utf8);
    QStringEncoder encode = encoder();
    QByteArray bytes = encode.encode(text);
    // UTF-16 has a form for every character the editor can hold.
    if (lossy && !mark_.isEmpty()) {
        *lossy = false;
    } else if (lossy) {
        // Qt's Latin1 encoder, and code pages that map characters they lack
        // to look-alikes, report no error: the round trip is the real test.
        bool lost = encode.hasError();
        if (!lost) {
            QStringDecoder decode = decoder();
            const QString back = decode.decode(bytes);
            lost = decode.hasError() || back != text;
        }
        *lossy = lost;
    }
    return bytes;
}

HostError utf16ToEditor(QByteArrayView bytes, QByteArray *utf8, const TextCodec **codec)
{
    const TextCodec *marked = nullptr;
    if (bytes.startsWith(QByteArrayView(kUtf16LeMark, 2)))
        marked = &TextCodec::utf16Le();
    else if (bytes.startsWith(QByteArrayView(kUtf16BeMark, 2)))
        marked = &TextCodec::utf16Be();
    const auto notUtf16 = [] {
        return HostError::make(ErrNotText, QStringLiteral("The file holds bytes that are not UTF-16 text."));
    };
    if (!marked || bytes.size() % 2 != 0)
        return notUtf16();
    const bool little = marked == &TextCodec::utf16Le();
    const auto *p = reinterpret_cast<const uchar *>(bytes.data()) + 2;
    QString text((bytes.size() - 2) / 2, Qt::Uninitialized);
    QChar *const units = text.data();
    for (qsizetype i = 0; i < text.size(); ++i, p += 2)
        units[i] = QChar(little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = units[i].unicode();
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 == text.size() || !units[i + 1].isLowSurrogate())
                return notUtf16();
            ++i;
        } else if (QChar::isLowSurrogate(u) || isStrayControl(u)) {
            return notUtf16();
        }
    }
    *utf8 = normalizeLineBreaks(text.toUtf8());
    *codec = marked;
    return HostError::ok();
}

bool isUtf8Text(QByteArrayView bytes)
{
    qsizetype bare;
    return bytescan::scanUtf8(bytes, &bare);
}

QByteArray normalizeLineBreaks(QByteArray bytes)
{
    const qsizetype bare = bytescan::bareLineBreaks(bytes);
    return bytescan::expandLineBreaks(std::move(bytes), bare);
}

} // namespace host
