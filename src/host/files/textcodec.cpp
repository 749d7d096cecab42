/*
 * Moves document text between a file's encoding and the UTF-8 the editor holds. A codec is either
 * one of Qt's own encodings, kept as an enum value, or a converter known by name; a non-empty name
 * decides which kind decoder() and encoder() build. UTF-8 is judged by counting bytes and passed
 * on unconverted, while other encodings go through QString. The shared codecs are function-local
 * statics or entries of a map that is never emptied, so pointers to them stay good while the
 * program runs.
 */
#include "host/files/textcodec.h"

#include "host/files/bytescan.h"
#include "host/files/codepageguess.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace host {

namespace {

// Judges the system converter by its output, not its name: the three probe characters must come
// out as their two-, three- and four-byte UTF-8 forms. The answer is worked out once and kept.
bool systemIsUtf8()
{
    static const bool utf8 = [] {
        QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
        const QByteArray probe = encoder.encode(QStringView(u"\u00e9\u20ac\U0001F600"));
        return !encoder.hasError() && probe == "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    }();
    return utf8;
}

// Not owned: the codec set here must live as long as system() may hand it out.
const TextCodec *systemOverride = nullptr;

constexpr char kUtf16LeMark[] = "\xFF\xFE";
constexpr char kUtf16BeMark[] = "\xFE\xFF";

} // namespace

// A system encoding that turns out to be UTF-8 is stored as Utf8, so isUtf8() holds and its text
// skips the conversion.
TextCodec::TextCodec(QStringConverter::Encoding encoding)
    : encoding_(encoding == QStringConverter::System && systemIsUtf8() ? QStringConverter::Utf8 : encoding)
{
}

TextCodec::TextCodec(const QByteArray &name)
    : encoding_(QStringConverter::Utf8)
{
    // Qt's own encodings are left without a name_, so a codec asked for as "UTF-8" still answers
    // true to isUtf8().
    if (const std::optional<QStringConverter::Encoding> own
        = QStringConverter::encodingForName(name.constData())) {
        *this = TextCodec(*own);
        return;
    }
    // For an unknown name encoding_ stays Utf8 and name_ empty, so isValid() has to be asked
    // before such a codec is used, as named() does.
    const QStringDecoder probe(name.constData());
    valid_ = probe.isValid();
    // ICU knows some code pages ("IBM737", "TIS-620") by names it does not
    // give back: the name asked for is kept then.
    if (valid_)
        name_ = probe.name() && *probe.name() ? QByteArray(probe.name()) : name;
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

const TextCodec &TextCodec::named(const QByteArray &name)
{
    static std::mutex mutex;
    static std::map<QByteArray, std::unique_ptr<TextCodec>> codecs;
    // Held over both lookup and creation, so two threads asking for the same name get the same
    // object.
    const std::lock_guard lock(mutex);
    auto it = codecs.find(name);
    if (it == codecs.end()) {
        auto codec = std::make_unique<TextCodec>(name);
        // The substitute is stored under the name asked for, so an unknown name is tried once. It
        // is a separate object from the entry for "windows-1252".
        if (!codec->isValid())
            codec = std::make_unique<TextCodec>(QByteArray("windows-1252"));
        it = codecs.emplace(name, std::move(codec)).first;
    }
    return *it->second;
}

const TextCodec &TextCodec::legacy()
{
    // Read anew on each call; a value of blanks only counts as unset.
    const QByteArray name = qgetenv("SCRIVLET_CODEPAGE").trimmed();
    return named(name.isEmpty() ? QByteArray("windows-1252") : name);
}

const TextCodec *TextCodec::fallback()
{
    return system().isUtf8() ? &legacy() : nullptr;
}

const TextCodec &TextCodec::fallbackFor(QByteArrayView sample)
{
    // A code page the user set wins over the guess even when Qt does not know it: legacy() then
    // gives windows-1252.
    if (!qgetenv("SCRIVLET_CODEPAGE").trimmed().isEmpty())
        return legacy();
    return named(guessCodePage(sample));
}

const TextCodec &TextCodec::utf8WithMark()
{
    static const TextCodec codec = [] {
        TextCodec c(QStringConverter::Utf8);
        // mark_ is only a view, so it needs bytes that outlive the codec; a string literal does.
        c.mark_ = QByteArrayView("\xEF\xBB\xBF", 3);
        return c;
    }();
    return codec;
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

QString TextCodec::name() const
{
    // Has to come first: a codec with a name_ keeps encoding_ at Utf8, which would give the wrong
    // name below.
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
    // Without the WriteBom flag the encoder adds no mark, which fromEditor relies on.
    const auto flags = QStringConverter::Flag::Stateless;
    return name_.isEmpty() ? QStringEncoder(encoding_, flags) : QStringEncoder(name_.constData(), flags);
}

HostError TextCodec::nulBytes() const
{
    return HostError::make(ErrNotText, QStringLiteral("it holds NUL bytes"));
}

HostError TextCodec::notText() const
{
    return HostError::make(ErrNotText, QStringLiteral("it holds bytes that are not %1").arg(name()));
}

bool readsAsUtf8(qsizetype sequences, qsizetype stray, bool nul)
{
    // With 2 stray bytes, 8 sequences are enough and 7 are not. Without stray bytes no sequences
    // are needed, so plain ASCII passes.
    return !nul && (stray == 0 || sequences >= kSequencesPerStrayByte * stray);
}

HostError TextCodec::takeToEditor(QByteArray &bytes, QByteArray *utf8) const
{
    // The check comes before the move, so refused bytes are still there for a try in another
    // codec.
    if (isUtf8()) {
        const bytescan::Utf8Counts counts = bytescan::scanUtf8(bytes);
        if (!readsAsUtf8(counts.sequences, counts.stray, counts.nul))
            return counts.nul ? nulBytes() : notText();
        *utf8 = std::move(bytes);
        // The move may swap the old contents of *utf8 into bytes, so it is emptied outright.
        bytes = QByteArray();
        return HostError::ok();
    }
    QStringDecoder decode = decoder();
    // NUL is looked for in the decoded text, since in UTF-16 a zero byte is half of many ordinary
    // characters.
    const QString text = decode.decode(bytes);
    if (text.contains(QChar(0)))
        return nulBytes();
    if (decode.hasError())
        return notText();
    // Lets go of the file's bytes before the UTF-8 copy is built, to keep the peak memory down.
    bytes = QByteArray();
    *utf8 = text.toUtf8();
    return HostError::ok();
}

QByteArray TextCodec::fromEditor(QByteArrayView utf8, bool *lossy) const
{
    // Stray bytes are copied along with the rest, which is how a file holding a few of them saves
    // back unchanged.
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
        // A euro sign written as "?" reads back as "?", which differs from the text. The second
        // conversion is skipped when the encoder already reported an error.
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
    const auto notUtf16
        = [] { return HostError::make(ErrNotText, QStringLiteral("it holds bytes that are not UTF-16")); };
    if (!marked || bytes.size() % 2 != 0)
        return notUtf16();
    const bool little = marked == &TextCodec::utf16Le();
    // Bytes without a NUL read in a code page too: there they must also
    // look like UTF-16 text rather than 8-bit text paired up.
    const Utf16Reading reading = readUtf16(bytes.sliced(2), little);
    if (!reading.text || (!reading.plausible && !bytes.contains('\0')))
        return notUtf16();
    // Read byte by byte through the endian helpers, so neither alignment nor the machine's byte
    // order matters. The 6 bytes FF FE 48 00 69 00 give 2 units, "Hi".
    const auto *p = reinterpret_cast<const uchar *>(bytes.data()) + 2;
    QString text((bytes.size() - 2) / 2, Qt::Uninitialized);
    QChar *const units = text.data();
    for (qsizetype i = 0; i < text.size(); ++i, p += 2)
        units[i] = QChar(little ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p));
    *utf8 = text.toUtf8();
    *codec = marked;
    return HostError::ok();
}

bool isUtf8Text(QByteArrayView bytes)
{
    // Stricter than readsAsUtf8: one stray byte is enough for false.
    const bytescan::Utf8Counts counts = bytescan::scanUtf8(bytes);
    return !counts.nul && counts.stray == 0;
}

} // namespace host
