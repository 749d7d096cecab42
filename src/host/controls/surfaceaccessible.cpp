#include "host/controls/surfaceaccessible.h"

#include "host/controls/richtextbox.h"

#include <algorithm>

namespace host {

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
    const int length = box()->TextLength();
    startOffset = std::clamp(startOffset, 0, length);
    endOffset = std::clamp(endOffset, startOffset, length);
    box()->SetSelStart(startOffset);
    box()->SetSelLength(endOffset - startOffset);
}

int SurfaceAccessible::cursorPosition() const
{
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
    const long from = long(box()->bytePosition(startOffset));
    const long to = long(box()->bytePosition(endOffset));
    if (to <= from)
        return QString();
    const char *bytes = reinterpret_cast<const char *>(
        box()->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, from, to - from));
    return QString::fromUtf8(bytes, to - from);
}

int SurfaceAccessible::characterCount() const
{
    return box()->TextLength();
}

QRect SurfaceAccessible::characterRect(int offset) const
{
    const long pos = long(box()->bytePosition(offset));
    const long next = box()->SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, pos);
    const int x = int(box()->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos));
    const int y = int(box()->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos));
    const int x2 = int(box()->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, next));
    const int h = int(box()->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    const QPoint topLeft = box()->viewport()->mapToGlobal(QPoint(x, y));
    return QRect(topLeft, QSize(std::max(1, x2 - x), h));
}

int SurfaceAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = box()->viewport()->mapFromGlobal(point);
    const long pos
        = box()->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE, local.x(), local.y());
    return pos < 0 ? -1 : box()->utf16Position(pos);
}

void SurfaceAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    setSelection(0, startIndex, endIndex);
    box()->ensureCursorVisible();
}

QString SurfaceAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    return QString();
}

} // namespace host
