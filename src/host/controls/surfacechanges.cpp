// RichTextBox's notices of changes: to the recovery copy (the Bytes* signals) and to assistive technology.
#include "host/controls/richtextbox.h"
#include "host/controls/surfaceaccessible.h"
#include "host/controls/surfaceinternals.h"

#include <QAccessible>

#include <algorithm>

namespace host {

using surface::isAscii;

void RichTextBox::onModified(
    int position, int modificationType, const char *text, int length, int, int, int, int, int, int)
{
    if (loading_ || !(modificationType & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)))
        return;
    // The change announced before this one has landed by now.
    paintPending();
    if (modificationType & SC_MOD_BEFOREDELETE)
        emit BytesRemoved(position, length);
    if (modificationType & SC_MOD_BEFOREINSERT) {
        if (utf16Index_ == Utf16Index::Ascii && (!text || !isAscii(QByteArrayView(text, length))))
            utf16Index_ = Utf16Index::None;
        // Typed, pasted or assigned text: the explicit colour where it was
        // set, else that of the text it joins (the text is not in yet).
        pendingPaint_ = { position, length,
            hasExplicitColor_ && position == explicitCaret_ ? typingColor_
                                                            : colourNextTo(position, position) };
    } else if (SurfaceAccessible::listening() && length > 0) {
        QAccessibleTextRemoveEvent event(
            this, utf16Position(position), QString::fromUtf8(rangeBytes(position, length)));
        QAccessible::updateAccessibility(&event);
    }
    if (!inUndoToggle_)
        lastWasUndo_ = false;
    changePending_ = true;
    if (changeDepth_ == 0 && !flushQueued_) {
        // A change from inside the editing engine (drag and drop, its own
        // menu): finish it once the engine is done.
        flushQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                flushQueued_ = false;
                ChangeBatch batch(this);
            },
            Qt::QueuedConnection);
    }
}

void RichTextBox::paintPending()
{
    if (pendingPaint_.length <= 0)
        return;
    const PendingPaint p = pendingPaint_;
    pendingPaint_ = {};
    // Read back once in: the engine's after-insert notice would also make
    // QScintilla count the characters before it, all of them, on every key.
    emit BytesInserted(p.position, rangeBytes(p.position, p.length));
    paintRange(p.position, p.length, p.colour);
    // Told once the text is in, read back from it: the engine's notice
    // before an insert carries no text here.
    if (SurfaceAccessible::listening()) {
        QAccessibleTextInsertEvent event(
            this, utf16Position(p.position), QString::fromUtf8(rangeBytes(p.position, p.length)));
        QAccessible::updateAccessibility(&event);
    }
}

// A whole text replaced, told as the old one's removal and the new one's
// insert, so that at most one copy of either is made at a time.
void RichTextBox::tellWholeText(QByteArrayView bytes, bool inserted)
{
    if (bytes.isEmpty())
        return;
    if (inserted) {
        QAccessibleTextInsertEvent event(this, 0, QString::fromUtf8(bytes));
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextRemoveEvent event(this, 0, QString::fromUtf8(bytes));
        QAccessible::updateAccessibility(&event);
    }
}

// A screen reader follows arrow keys by the caret, and Shift+arrows by the
// selection. Each conversion stays within one line.
void RichTextBox::tellCaret()
{
    if (!SurfaceAccessible::listening())
        return;
    const long caret = sci(SCI_GETCURRENTPOS);
    const long anchor = sci(SCI_GETANCHOR);
    if (caret == toldCaret_ && anchor == toldAnchor_)
        return;
    const bool hadSelection = toldCaret_ != toldAnchor_;
    const bool caretMoved = caret != toldCaret_;
    toldCaret_ = caret;
    toldAnchor_ = anchor;
    const int position = utf16Position(caret);
    if (caret != anchor || hadSelection) {
        const int other = anchor == caret ? position : utf16Position(anchor);
        QAccessibleTextSelectionEvent event(this, std::min(position, other), std::max(position, other));
        event.setCursorPosition(position);
        QAccessible::updateAccessibility(&event);
    }
    if (caretMoved) {
        QAccessibleTextCursorEvent event(this, position);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace host
