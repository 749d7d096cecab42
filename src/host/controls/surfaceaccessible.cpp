/*
 * Answers assistive technology's questions about the editing surface: text, caret, selection,
 * boundaries and where characters are on screen. Offsets arrive in UTF-16 units, become byte
 * positions for the Scintilla engine, and its results are converted back through the surface; no
 * copy of the text is kept here. The queries at, before and after an offset each find a span and
 * pass it to answer, which fills the out parameters and fetches the text. install must run before
 * Qt first asks for a surface's interface.
 */
#include "host/controls/surfaceaccessible.h"

#include "host/controls/richtextbox.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace host {

namespace {

// How far either side of an offset a word or a sentence is looked for: a
// line may be the whole of a large file.
constexpr int kSegmentReach = 512;

class ActivationWatch : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override { active_ = active; }
    bool active_ = false;
};

ActivationWatch &activationWatch()
{
    // Qt keeps a plain pointer to the observer and nothing here removes it, so the object has to
    // last as long as the program runs.
    static ActivationWatch watch;
    return watch;
}

} // namespace

void SurfaceAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installActivationObserver(&activationWatch());
        QAccessible::installFactory(SurfaceAccessible::factory);
        return true;
    }();
    Q_UNUSED(installed);
}

bool SurfaceAccessible::listening()
{
    // The watch hears only changes announced after install; isActive can still report an earlier
    // activation.
    return activationWatch().active_ || QAccessible::isActive();
}

SurfaceAccessible::SurfaceAccessible(RichTextBox *box)
    : QAccessibleWidget(box, QAccessible::EditableText)
{
}

QAccessibleInterface *SurfaceAccessible::factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("host::RichTextBox") && object && object->isWidgetType())
        return new SurfaceAccessible(static_cast<RichTextBox *>(object));
    return nullptr;
}

RichTextBox *SurfaceAccessible::box() const
{
    return static_cast<RichTextBox *>(widget());
}

void *SurfaceAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // The text interface is the second base class, so its address differs from that of the object.
    // The cast adjusts the pointer before it turns into void *; a bare this would point at the
    // wrong part.
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessible::State SurfaceAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = !box()->isReadOnly();
    s.readOnly = box()->isReadOnly();
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

// There is at most one selection, with index 0. Another index, or an empty selection, gives 0 and
// 0.
void SurfaceAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || box()->SelLength() == 0)
        return;
    *startOffset = box()->SelStart();
    *endOffset = *startOffset + box()->SelLength();
}

int SurfaceAccessible::selectionCount() const
{
    return box()->SelLength() > 0 ? 1 : 0;
}

// With only one selection to hold, adding a range replaces the present one.
void SurfaceAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void SurfaceAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        box()->SetSelLength(0);
}

void SurfaceAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    // The end is clamped against the start already clamped, so the length is never negative: 9 to
    // 4 in a text of 20 becomes an empty selection at 9. SetSelStart comes first because it
    // empties the selection that SetSelLength then extends.
    const int length = box()->TextLength();
    startOffset = std::clamp(startOffset, 0, length);
    endOffset = std::clamp(endOffset, startOffset, length);
    box()->SetSelStart(startOffset);
    box()->SetSelLength(endOffset - startOffset);
}

int SurfaceAccessible::cursorPosition() const
{
    // Asks for the caret itself, which can sit at either end of a selection.
    return box()->utf16Position(box()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
}

void SurfaceAccessible::setCursorPosition(int position)
{
    box()->SetSelStart(std::clamp(position, 0, box()->TextLength()));
}

QString SurfaceAccessible::text(QAccessible::Text t) const
{
    // The value of a large document is asked for by offsets instead.
    if (t == QAccessible::Value)
        return QString();
    return QAccessibleWidget::text(t);
}

QString SurfaceAccessible::text(int startOffset, int endOffset) const
{
    const int length = box()->TextLength();
    startOffset = std::clamp(startOffset, 0, length);
    endOffset = std::clamp(endOffset, startOffset, length);
    const long from = byteAt(startOffset);
    const long to = byteAt(endOffset);
    // Covers an empty range and two offsets that resolve to the same byte.
    if (to <= from)
        return QString();
    // The pointer leads into the engine's own buffer and holds only until the next change, so the
    // bytes are decoded into a QString at once.
    const char *bytes = reinterpret_cast<const char *>(
        box()->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, from, to - from));
    return QString::fromUtf8(bytes, to - from);
}

long SurfaceAccessible::byteAt(int offset) const
{
    // In "ab\r\ncd" offset 3 is the LF. The surface gives byte 2 for it, which converts back to 2,
    // less than 3; bytes 2 and 3 are CR and LF, so the answer is 3. The second half of a surrogate
    // pair also converts back short, but finds no CR and stays at the start of its character.
    const long byte = long(box()->bytePosition(offset));
    // The surface's own positions never fall between the CR and the LF.
    if (box()->utf16Position(byte) < offset
        && box()->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, byte) == '\r'
        && box()->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, byte + 1) == '\n')
        return byte + 1;
    return byte;
}

int SurfaceAccessible::lineOf(int offset) const
{
    return int(box()->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, byteAt(offset)));
}

SurfaceAccessible::Span SurfaceAccessible::lineSpan(long line) const
{
    using Sci = QsciScintillaBase;
    return { box()->utf16Position(box()->SendScintilla(Sci::SCI_POSITIONFROMLINE, line)),
        box()->utf16Position(box()->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line)) };
}

// Decodes a window around the offset, cut to its line, and lets Qt's boundary finder walk from the
// offset to the edges on both sides. A word or sentence longer than the window is cut at the
// window's edge.
SurfaceAccessible::Span SurfaceAccessible::segmentAt(int offset, QAccessible::TextBoundaryType type) const
{
    const Span line = lineSpan(lineOf(offset));
    // Each character of a line break stands alone.
    if (offset >= line.end)
        return { offset, offset + 1 };
    // Whole characters only: a window edge inside a surrogate pair moves
    // back to its start.
    const long fromByte = long(box()->bytePosition(std::max(line.start, offset - kSegmentReach)));
    const long toByte = long(box()->bytePosition(std::min(line.end, offset + kSegmentReach)));
    // Read back from the byte, which may have moved to the start of a pair, so that offset - from
    // indexes the decoded piece correctly.
    const int from = box()->utf16Position(fromByte);
    const char *bytes = reinterpret_cast<const char *>(
        box()->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, fromByte, toByte - fromByte));
    const QString piece = QString::fromUtf8(bytes, toByte - fromByte);

    const auto finderType = type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
        : type == QAccessible::SentenceBoundary               ? QTextBoundaryFinder::Sentence
                                                              : QTextBoundaryFinder::Grapheme;
    QTextBoundaryFinder finder(finderType, piece);
    constexpr auto edge = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
    // As Qt's own text widgets: the words and the runs between them.
    finder.setPosition(std::clamp<qsizetype>(offset - from, 0, piece.size()));
    // In "one two", offset 5 walks back to 4 and then on to 7, giving the word. Offset 3 is
    // already an edge, so it stays and the next edge is 4, giving the space alone.
    while (finder.position() > 0 && !(finder.boundaryReasons() & edge))
        finder.toPreviousBoundary();
    const int start = int(finder.position());
    while (finder.toNextBoundary() > 0 && finder.position() < piece.size()
        && !(finder.boundaryReasons() & edge)) { }
    // The finder's position turns negative when it runs out of boundaries; the segment then
    // reaches the end of the piece.
    const int end = finder.position() < 0 ? int(piece.size()) : int(finder.position());
    // At least one unit long, so a caller that goes on from the end always moves forward.
    return { from + start, from + std::max(end, start + 1) };
}

SurfaceAccessible::Span SurfaceAccessible::spanAt(int offset, QAccessible::TextBoundaryType type) const
{
    const int length = box()->TextLength();
    switch (type) {
    // Lines and paragraphs are the same here: a line of the document, however it is wrapped on
    // screen.
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        return lineSpan(lineOf(offset));
    case QAccessible::NoBoundary:
        return { 0, length };
    default:
        return offset >= length ? Span { length, length } : segmentAt(offset, type);
    }
}

// A default span, -1 to -1, means there is nothing to give: both offsets become -1 and the text is
// null.
QString SurfaceAccessible::answer(Span span, int *startOffset, int *endOffset) const
{
    *startOffset = span.start;
    *endOffset = span.end;
    return span.start < 0 ? QString() : text(span.start, span.end);
}

QString SurfaceAccessible::textAtOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
{
    const int length = box()->TextLength();
    // An offset of -1 stands for the end of the text, here and in the two queries below.
    if (offset == -1)
        offset = length;
    if (offset < 0 || offset > length)
        return answer({}, startOffset, endOffset);
    return answer(spanAt(offset, boundaryType), startOffset, endOffset);
}

QString SurfaceAccessible::textBeforeOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
{
    const int length = box()->TextLength();
    if (offset == -1)
        offset = length;
    if (offset <= 0 || offset > length || boundaryType == QAccessible::NoBoundary)
        return answer({}, startOffset, endOffset);
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary) {
        const int line = lineOf(offset);
        return answer(line > 0 ? lineSpan(line - 1) : Span {}, startOffset, endOffset);
    }
    // The unit that ends where the present one starts: in "one two", offset 5 has the word 4 to 7,
    // and the look at 3 gives the space. spanAt also accepts the very end, offset 7, where its
    // empty span leads to the last word.
    const Span at = spanAt(offset, boundaryType);
    return answer(at.start > 0 ? segmentAt(at.start - 1, boundaryType) : Span {}, startOffset, endOffset);
}

QString SurfaceAccessible::textAfterOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
{
    const int length = box()->TextLength();
    if (offset == -1)
        offset = length;
    if (offset < 0 || offset > length || boundaryType == QAccessible::NoBoundary)
        return answer({}, startOffset, endOffset);
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary) {
        const long line = lineOf(offset);
        const long lines = box()->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
        return answer(line + 1 < lines ? lineSpan(line + 1) : Span {}, startOffset, endOffset);
    }
    // segmentAt needs an offset below the length, so the end is turned away here and at.end is
    // tested below.
    if (offset >= length)
        return answer({}, startOffset, endOffset);
    const Span at = segmentAt(offset, boundaryType);
    return answer(at.end < length ? segmentAt(at.end, boundaryType) : Span {}, startOffset, endOffset);
}

int SurfaceAccessible::characterCount() const
{
    return box()->TextLength();
}

QRect SurfaceAccessible::characterRect(int offset) const
{
    const long pos = byteAt(offset);
    // Steps over a whole character, however many bytes it has.
    const long next = box()->SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, pos);
    const int x = int(box()->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos));
    const int y = int(box()->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos));
    const int x2 = int(box()->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, next));
    const int h = int(box()->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    const QPoint topLeft = box()->viewport()->mapToGlobal(QPoint(x, y));
    // The next character may be drawn on another row, further left, so the width is held to at
    // least one pixel.
    return QRect(topLeft, QSize(std::max(1, x2 - x), h));
}

int SurfaceAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = box()->viewport()->mapFromGlobal(point);
    const long pos
        = box()->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE, local.x(), local.y());
    // The engine answers -1 when no character is close to the point; that must not be converted as
    // a position.
    return pos < 0 ? -1 : box()->utf16Position(pos);
}

void SurfaceAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // Scrolling follows the caret, so the range is selected first, replacing what was selected
    // before.
    setSelection(0, startIndex, endIndex);
    box()->ensureCursorVisible();
}

QString SurfaceAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    return QString();
}

} // namespace host
