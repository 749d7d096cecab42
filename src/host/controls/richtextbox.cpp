#include "host/controls/richtextbox.h"
#include "host/controls/surfaceinternals.h"
#include "host/controls/textsearch.h"

#include "host/controls/surfaceaccessible.h"
#include "host/files/textcodec.h"
#include "host/system/clipboard.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>

#include <algorithm>

namespace host {

namespace {

constexpr std::int64_t kMaxFontSize = 1638 * 10000;

} // namespace

using surface::kColourIndicator;
using surface::kModEvents;

RichTextBox::RichTextBox(QWidget *parent, double verticalUnit)
    : QsciScintilla(parent)
    , place_(this, verticalUnit)
{
    // Installed after QScintilla's, so it is asked first.
    SurfaceAccessible::install();
    // A document without style bytes: colours live in an indicator, so a
    // large text costs little more than its bytes. QScintilla's own document
    // is kept alive and handed back on destruction.
    originalDocument_ = SendScintillaPtrResult(SCI_GETDOCPOINTER);
    sci(SCI_ADDREFDOCUMENT, 0, reinterpret_cast<std::intptr_t>(originalDocument_));
    const long doc = sci(SCI_CREATEDOCUMENT, 0, SC_DOCUMENTOPTION_STYLES_NONE);
    sci(SCI_SETDOCPOINTER, 0, doc);
    sci(SCI_RELEASEDOCUMENT, 0, doc);

    setUtf8(true);
    setEolMode(EolWindows);
    setWrapMode(WrapNone);
    setBraceMatching(NoBraceMatch);
    setAutoCompletionSource(AcsNone);
    setAutoCompletionThreshold(-1);
    setCallTipsStyle(CallTipsNone);
    setAutoIndent(false);
    setCaretLineVisible(false);
    setIndentationGuides(false);
    // QScintilla shows annotations by default, and the engine then measures
    // every line's annotation whenever a document is attached: a few ms on a
    // large file, for a feature the surface never uses.
    sci(SCI_ANNOTATIONSETVISIBLE, ANNOTATION_HIDDEN);
    for (int m = 0; m < 5; ++m)
        setMarginWidth(m, 0);
    sci(SCI_SETMARGINLEFT, 0, 2);
    sci(SCI_SETMARGINRIGHT, 0, 2);
    setScrollWidth(1);
    setScrollWidthTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No rectangular selections: plain text boxes have none.
    sci(SCI_SETRECTANGULARSELECTIONMODIFIER, SCMOD_SUPER);
    // Only text changes are of interest; indicator fills would notify too.
    sci(SCI_SETMODEVENTMASK, kModEvents);

    sci(SCI_INDICSETSTYLE, kColourIndicator, INDIC_TEXTFORE);
    sci(SCI_INDICSETFLAGS, kColourIndicator, SC_INDICFLAG_VALUEBEFORE);

    font_.Name = QStringLiteral("Arial");
    font_.Size = Currency { 97500 };
    restyle();
    removeForeignKeyBindings();

    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &RichTextBox::onModified);
    blinkPeriod_ = sci(SCI_GETCARETPERIOD);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if (updated & SC_UPDATE_SELECTION) {
            onCaretMoved();
            tellCaret();
        }
        if (updated & (SC_UPDATE_SELECTION | SC_UPDATE_CONTENT))
            steadyCaretOnLongLine();
    });
    // One font size for the surface: undo any zoom, by wheel or otherwise.
    connect(this, &QsciScintillaBase::SCN_ZOOM, this, [this] {
        if (sci(SCI_GETZOOM) != 0)
            sci(SCI_SETZOOM, 0);
    });
}

// Each blink repaints the caret's line, and the engine lays a line out whole
// to paint it: on a very long line that costs far more than a frame, over and
// over while the window sits idle. There the caret stays lit instead.
void RichTextBox::steadyCaretOnLongLine()
{
    constexpr long kLongLineBytes = 1 << 16;
    const long line = sci(SCI_LINEFROMPOSITION, std::uintptr_t(sci(SCI_GETCURRENTPOS)));
    const long period = sci(SCI_LINELENGTH, std::uintptr_t(line)) > kLongLineBytes ? 0 : blinkPeriod_;
    if (sci(SCI_GETCARETPERIOD) != period)
        sci(SCI_SETCARETPERIOD, std::uintptr_t(period));
}

RichTextBox::~RichTextBox()
{
    disconnect(this, nullptr, this, nullptr);
    sci(SCI_SETDOCPOINTER, 0, reinterpret_cast<std::intptr_t>(originalDocument_));
    sci(SCI_RELEASEDOCUMENT, 0, reinterpret_cast<std::intptr_t>(originalDocument_));
}

long RichTextBox::sci(unsigned int message, std::uintptr_t wParam, std::intptr_t lParam) const
{
    return SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

void RichTextBox::restyle()
{
    const QByteArray name = font_.Name.toUtf8();
    sci(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<std::intptr_t>(name.constData()));
    // Hundredths of a point; Currency keeps ten-thousandths.
    sci(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT, font_.Size.scaled / 100);
    sci(SCI_STYLESETWEIGHT, STYLE_DEFAULT, font_.Bold ? SC_WEIGHT_BOLD : SC_WEIGHT_NORMAL);
    sci(SCI_STYLESETITALIC, STYLE_DEFAULT, font_.Italic);
    sci(SCI_STYLESETUNDERLINE, STYLE_DEFAULT, font_.Underline);
    sci(SCI_STYLESETFORE, STYLE_DEFAULT, 0);
    sci(SCI_STYLESETBACK, STYLE_DEFAULT, backColor_);
    sci(SCI_STYLECLEARALL);
    // A caret that shows on dark backgrounds too.
    const int luma = int(backColor_ & 0xFF) * 3 + int((backColor_ >> 8) & 0xFF) * 6 + int(backColor_ >> 16);
    sci(SCI_SETCARETFORE, luma < 1280 ? 0xFFFFFF : 0);
}

// --- Text -------------------------------------------------------------

QString RichTextBox::Text() const
{
    const QByteArrayView bytes = TextBytes();
    return QString::fromUtf8(bytes.data(), bytes.size());
}

void RichTextBox::SetLineBreakStyle(LineBreak style)
{
    lineBreak_ = style;
    // The engine keeps the mode with the document, so a new one needs it again.
    sci(SCI_SETEOLMODE,
        style == LineBreak::Lf       ? SC_EOL_LF
            : style == LineBreak::Cr ? SC_EOL_CR
                                     : SC_EOL_CRLF);
}

void RichTextBox::SetText(const QString &text)
{
    loadBytes(convertLineBreaks(text.toUtf8(), lineBreak_));
}

std::pair<QByteArrayView, QByteArrayView> RichTextBox::TextPieces() const
{
    const auto length = qsizetype(sci(SCI_GETLENGTH));
    const auto gap = qsizetype(sci(SCI_GETGAPPOSITION));
    const auto piece = [this](qsizetype from, qsizetype size) {
        return size <= 0
            ? QByteArrayView()
            : QByteArrayView(
                reinterpret_cast<const char *>(sci(SCI_GETRANGEPOINTER, std::uintptr_t(from), size)), size);
    };
    return { piece(0, gap), piece(gap, length - gap) };
}

QByteArrayView RichTextBox::TextBytes() const
{
    const auto length = qsizetype(sci(SCI_GETLENGTH));
    if (length == 0)
        return {};
    return QByteArrayView(static_cast<const char *>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER)), length);
}

void RichTextBox::SetTextBytes(const QByteArray &utf8)
{
    loadBytes(utf8);
}

// --- Search -------------------------------------------------------------

std::int32_t RichTextBox::FindText(const TextPattern &pattern, std::int32_t from, bool forward) const
{
    // Pieces grow from a small one, so a match near `from` is found at once
    // and a long search takes few steps.
    constexpr std::int64_t kFirstPiece = 16 * 1024;
    constexpr std::int64_t kLargestPiece = 4 * 1024 * 1024;
    if (pattern.isEmpty() || from < 0)
        return -1;
    const std::int64_t length = sci(SCI_GETLENGTH);
    const std::int64_t reach = pattern.maxMatchBytes();
    std::int64_t piece = kFirstPiece;
    if (forward) {
        // Rounded down to a whole character; starts before `from` are
        // passed over below.
        for (std::int64_t begin = bytePosition(from); begin < length;) {
            const std::int64_t end = std::min(length, begin + piece);
            const QByteArrayView bytes = rangeBytes(begin, std::min(length, end + reach) - begin);
            for (qsizetype hit = pattern.findForward(bytes, 0, end - begin); hit >= 0;
                 hit = pattern.findForward(bytes, hit + 1, end - begin)) {
                const std::int32_t at = utf16Position(begin + hit);
                if (at >= from)
                    return at;
            }
            begin = end;
            piece = std::min(piece * 2, kLargestPiece);
        }
        return -1;
    }
    // A few bytes past the character at `from`, in case `from` lies inside
    // a line break or a surrogate pair; starts beyond it are passed over.
    for (std::int64_t end = std::min(length, bytePosition(from) + 4); end > 0;) {
        const std::int64_t begin = std::max<std::int64_t>(0, end - piece);
        const QByteArrayView bytes = rangeBytes(begin, std::min(length, end + reach) - begin);
        for (qsizetype hit = pattern.findBackward(bytes, 0, end - begin); hit >= 0;
             hit = pattern.findBackward(bytes, 0, hit)) {
            const std::int32_t at = utf16Position(begin + hit);
            if (at <= from)
                return at;
        }
        end = begin;
        piece = std::min(piece * 2, kLargestPiece);
    }
    return -1;
}

// --- Selection ----------------------------------------------------------

QString RichTextBox::SelText() const
{
    const long start = sci(SCI_GETSELECTIONSTART);
    const long end = sci(SCI_GETSELECTIONEND);
    if (end <= start)
        return {};
    return QString::fromUtf8(rangeBytes(start, end - start));
}

void RichTextBox::SetSelText(const QString &text)
{
    ChangeBatch batch(this);
    const QByteArray utf8 = convertLineBreaks(text.toUtf8(), lineBreak_);
    // Read-only keeps the user out, not the program.
    const bool readOnly = isReadOnly();
    if (readOnly)
        sci(SCI_SETREADONLY, 0);
    // The inserted text is coloured as typed text would be (onModified).
    sci(SCI_TARGETFROMSELECTION);
    sci(SCI_REPLACETARGET, std::uintptr_t(utf8.size()), reinterpret_cast<std::intptr_t>(utf8.constData()));
    sci(SCI_GOTOPOS, sci(SCI_GETTARGETEND));
    if (readOnly)
        sci(SCI_SETREADONLY, 1);
    hasExplicitColor_ = false;
}

// --- Font ---------------------------------------------------------------

HostError RichTextBox::SelFontName(QString *name) const
{
    *name = font_.Name;
    return {};
}

HostError RichTextBox::SelFontSize(float *size) const
{
    *size = float(font_.Size.toDouble());
    return {};
}

HostError RichTextBox::SelBold(bool *bold) const
{
    *bold = font_.Bold;
    return {};
}

HostError RichTextBox::SelItalic(bool *italic) const
{
    *italic = font_.Italic;
    return {};
}

HostError RichTextBox::SetFontName(const QString &name)
{
    if (name.trimmed().isEmpty())
        return HostError::standard(ErrInvalidPropertyValue);
    font_.Name = name;
    restyle();
    return {};
}

HostError RichTextBox::SetFontSize(Currency size)
{
    if (size.scaled <= 0 || size.scaled > kMaxFontSize)
        return HostError::standard(ErrInvalidPropertyValue);
    font_.Size = size;
    restyle();
    return {};
}

HostError RichTextBox::SetFontSize(const QString &text)
{
    const auto v = toCurrency(text);
    if (!v)
        return HostError::standard(ErrTypeMismatch);
    return SetFontSize(*v);
}

void RichTextBox::SetFontBold(bool on)
{
    font_.Bold = on;
    restyle();
}

void RichTextBox::SetFontItalic(bool on)
{
    font_.Italic = on;
    restyle();
}

void RichTextBox::SetFontUnderline(bool on)
{
    font_.Underline = on;
    restyle();
}

void RichTextBox::SetBackColor(std::uint32_t color)
{
    backColor_ = color & 0xFFFFFF;
    restyle();
}

// --- Focus, undo, events --------------------------------------------------

void RichTextBox::SetFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void RichTextBox::UndoToggle()
{
    if (isReadOnly())
        return;
    ChangeBatch batch(this);
    inUndoToggle_ = true;
    if (lastWasUndo_ && sci(SCI_CANREDO)) {
        sci(SCI_REDO);
        lastWasUndo_ = false;
    } else if (sci(SCI_CANUNDO)) {
        sci(SCI_UNDO);
        lastWasUndo_ = true;
    }
    inUndoToggle_ = false;
}

void RichTextBox::changeEvent(QEvent *event)
{
    QsciScintilla::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::StyleChange:
        // QScintilla takes style colours and fonts from the widget; ours win.
        restyle();
        break;
    default:
        break;
    }
}

void RichTextBox::append(const QString &text)
{
    ChangeBatch batch(this);
    QsciScintilla::append(text);
}

void RichTextBox::clear()
{
    ChangeBatch batch(this);
    QsciScintilla::clear();
}

// The clipboard commands of the keyboard and the surface's menu. When
// another program holds the clipboard the document stays as it was and a
// beep says that nothing happened.
void RichTextBox::copy()
{
    if (SetClipboardText(SelText()))
        QApplication::beep();
}

void RichTextBox::cut()
{
    if (isReadOnly())
        return;
    // The selection goes only once the clipboard holds it.
    if (SetClipboardText(SelText())) {
        QApplication::beep();
        return;
    }
    SetSelText(QString());
}

void RichTextBox::insert(const QString &text)
{
    ChangeBatch batch(this);
    QsciScintilla::insert(text);
}

void RichTextBox::insertAt(const QString &text, int line, int index)
{
    ChangeBatch batch(this);
    QsciScintilla::insertAt(text, line, index);
}

void RichTextBox::paste()
{
    if (isReadOnly())
        return;
    QString text;
    if (GetClipboardText(&text)) {
        QApplication::beep();
        return;
    }
    SetSelText(text);
}

void RichTextBox::redo()
{
    ChangeBatch batch(this);
    QsciScintilla::redo();
}

void RichTextBox::removeSelectedText()
{
    ChangeBatch batch(this);
    QsciScintilla::removeSelectedText();
}

void RichTextBox::replaceSelectedText(const QString &text)
{
    ChangeBatch batch(this);
    QsciScintilla::replaceSelectedText(text);
}

void RichTextBox::setText(const QString &text)
{
    ChangeBatch batch(this);
    QsciScintilla::setText(text);
}

void RichTextBox::undo()
{
    ChangeBatch batch(this);
    QsciScintilla::undo();
}

} // namespace host
