// The editing surface's interface for assistive technology. QScintilla's
// own counts characters from the start of the document on every caret move,
// which makes a large document crawl; this one uses the surface's UTF-16
// line index, so every answer stays local to a line.
#pragma once

#include <QAccessibleWidget>

namespace host {

class RichTextBox;

class SurfaceAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit SurfaceAccessible(RichTextBox *box);

    static QAccessibleInterface *factory(const QString &className, QObject *object);
    // Puts the factory in place, once, before any surface is asked for.
    static void install();
    // Whether assistive technology listens: what the surface tells it costs
    // nothing otherwise. A bridge (or a test's update handler) that Qt
    // activates counts, through QAccessible::setActive's observers.
    static bool listening();

    void *interface_cast(QAccessible::InterfaceType t) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(QAccessible::Text t) const override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;
    // Lines are given without their line break; a CR and an LF are one
    // character each, as the surface counts them.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
        int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
        int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
        int *endOffset) const override;

private:
    struct Span {
        int start = -1;
        int end = -1;
    };

    RichTextBox *box() const;
    // The byte of a UTF-16 offset; the LF of a CR LF is a position here.
    long byteAt(int offset) const;
    int lineOf(int offset) const;
    // Line `line` without its line break.
    Span lineSpan(long line) const;
    // The character, word or sentence at offset (below characterCount()).
    Span segmentAt(int offset, QAccessible::TextBoundaryType type) const;
    Span spanAt(int offset, QAccessible::TextBoundaryType type) const;
    QString answer(Span span, int *startOffset, int *endOffset) const;
};

} // namespace host
