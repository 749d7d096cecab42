// The editing surface: a plain-text box with one control-wide font, text
// colours per range and a background colour, over QScintilla.
//
// Positions and lengths count UTF-16 code units, with each CR LF line break
// counting two and a lone CR or LF one, as the callers expect. The document
// is kept as UTF-8 with the line breaks and stray bytes its file had; the
// UTF-16 line index keeps every position conversion local to one line.
//
// The members are defined by job: richtextbox.cpp the widget (setup, keys,
// the public API, QScintilla's overrides), surfacepositions.cpp the UTF-16
// index and the position conversions, surfacecolours.cpp the colour runs,
// pendingtext.cpp the loading of a whole text, surfacechanges.cpp the
// notices of changes; surfaceinternals.h holds what they share.
#pragma once

#include "host/base/convert.h"
#include "host/base/errors.h"
#include "host/controls/pendingtext.h"
#include "host/controls/units.h"
#include "host/files/linebreaks.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <utility>

#include <cstdint>
#include <memory>

namespace host {

class TextPattern;

struct ControlFont {
    QString Name;
    Currency Size;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};

class RichTextBox : public QsciScintilla {
    Q_OBJECT
public:
    // verticalUnit: twips per vertical unit of the container's coordinates.
    explicit RichTextBox(QWidget *parent = nullptr, double verticalUnit = 1.0);
    ~RichTextBox() override;

    // The whole text, its line breaks as they are; a byte that is not
    // UTF-8 (kept from a file as it was) reads as U+FFFD.
    QString Text() const;
    // Replaces the whole content; its line breaks become the document's
    // style. Raises Change when the content changes; not an undo step.
    void SetText(const QString &text);
    // The content as UTF-8 bytes without a copy; valid until the next change.
    QByteArrayView TextBytes() const;
    // The same as the two pieces the engine holds it in, which a copy can
    // take without the engine first moving half of a large text.
    std::pair<QByteArrayView, QByteArrayView> TextPieces() const;
    // Replaces the content with bytes as they are, line breaks included.
    void SetTextBytes(const QByteArray &utf8);
    // A new text to read into, and putting it in place of the text: as
    // SetTextBytes, without a second copy of a large file in memory. The
    // document's style becomes that of the new text's first line break,
    // CR LF when it has none.
    std::unique_ptr<PendingText> NewPendingText();
    // Fails, changing nothing, only when an empty text cannot be made.
    HostError ShowPendingText(PendingText &text);
    // The style that Enter, SetText and SetSelText make line breaks in.
    LineBreak LineBreakStyle() const { return lineBreak_; }
    void SetLineBreakStyle(LineBreak style);
    // Length of Text() in UTF-16 code units.
    std::int32_t TextLength() const;

    std::int32_t SelStart() const;
    // Moves the caret and empties the selection; fails beyond the text.
    HostError SetSelStart(std::int32_t start);
    std::int32_t SelLength() const;
    HostError SetSelLength(std::int32_t length);
    QString SelText() const;
    // Replaces the selection (or inserts at the caret); the caret ends after it.
    void SetSelText(const QString &text);

    // Colour of the selection, or of what is typed at the caret. Fails with
    // ErrInvalidUseOfNull for a selection of mixed colours.
    HostError SelColor(std::uint32_t *color) const;
    HostError SetSelColor(std::uint32_t color);
    // The decimal text of a colour.
    HostError SetSelColor(const QString &text);

    // The font of the selection; one font for the whole surface here.
    HostError SelFontName(QString *name) const;
    HostError SelFontSize(float *size) const;
    HostError SelBold(bool *bold) const;
    HostError SelItalic(bool *italic) const;

    ControlFont Font() const { return font_; }
    // Each of these restyles the whole surface. The empty name fails.
    HostError SetFontName(const QString &name);
    HostError SetFontSize(Currency size);
    HostError SetFontSize(const QString &text);
    void SetFontBold(bool on);
    void SetFontItalic(bool on);
    void SetFontUnderline(bool on);

    std::uint32_t BackColor() const { return backColor_; }
    void SetBackColor(std::uint32_t color);

    // Geometry in the container's units.
    float Left() const { return place_.Left(); }
    float Top() const { return place_.Top(); }
    float Width() const { return place_.Width(); }
    float Height() const { return place_.Height(); }
    void SetLeft(float v) { place_.setLeft(v); }
    void SetTop(float v) { place_.setTop(v); }
    void SetWidth(float v) { place_.setWidth(v); }
    void SetHeight(float v) { place_.setHeight(v); }
    void SetGeometry(float left, float top, float width, float height)
    {
        place_.setGeometry(left, top, width, height);
    }

    void SetFocus();
    // What Ctrl+Z does: undo the last change, or undo that undo.
    void UndoToggle();

    // The first match that starts at or after UTF-16 position from (forward),
    // or the last one that starts at or before it, as a UTF-16 position; -1
    // when there is none. Reads the surface's own bytes piece by piece
    // outward from `from`, so a near match costs little in any document.
    std::int32_t FindText(const TextPattern &pattern, std::int32_t from, bool forward) const;

    // Byte offset of a UTF-16 position and back (for tests and benchmarks).
    std::int64_t bytePosition(std::int32_t utf16) const;
    std::int32_t utf16Position(std::int64_t byte) const;

    // QScintilla's own edits, each finished (coloured, Change raised) before
    // it returns.
    void append(const QString &text) override;
    void clear() override;
    // Plain text through the host clipboard; see clipboard.h.
    void copy() override;
    void cut() override;
    void insert(const QString &text) override;
    void insertAt(const QString &text, int line, int index) override;
    void paste() override;
    void redo() override;
    void removeSelectedText() override;
    void replaceSelectedText(const QString &text) override;
    void setText(const QString &text) override;
    void undo() override;

signals:
    // The content changed, by typing or by assignment.
    void Change();
    // Each change of the content as bytes, for a copy kept elsewhere: the
    // whole content after an assignment, each insert and removal otherwise
    // (announced just before it is made). The loaded bytes may be the
    // engine's own, valid only while the signal is handled: a receiver that
    // keeps them copies them.
    void BytesLoaded(const QByteArray &utf8);
    void BytesInserted(qint64 bytePosition, QByteArrayView bytes);
    void BytesRemoved(qint64 bytePosition, qint64 length);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A drop of local files is the window's to open; text drops in as now.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    class ChangeBatch;
    friend class PendingText;

    void removeForeignKeyBindings();
    void restyle();
    int colourIndicatorValue(std::uint32_t color) const;
    void paintRange(std::int64_t bytePos, std::int64_t byteLen, std::uint32_t color);
    void onModified(int position, int modificationType, const char *text, int length, int linesAdded,
        int line, int foldNow, int foldPrev, int token, int annotationLinesAdded);
    void onCaretMoved();
    void steadyCaretOnLongLine();
    // Tells assistive technology where the caret and the selection went.
    void tellCaret();
    void tellWholeText(QByteArrayView bytes, bool inserted);
    long sci(unsigned int message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;
    // The bytes of a range of the text; valid until the next change.
    QByteArrayView rangeBytes(std::int64_t bytePos, std::int64_t byteLen) const;
    std::uint32_t colourAt(std::int64_t bytePos) const;
    std::uint32_t colourNextTo(std::int64_t pos, std::int64_t after) const;
    std::uint32_t typingColour() const;
    void loadBytes(const QByteArray &utf8);
    void startHistory(bool readOnly);
    void textReplaced(std::uint32_t colour, bool same);

    Placement place_;
    ControlFont font_;
    std::uint32_t backColor_ = 0xFFFFFF;
    mutable std::uint32_t typingColor_ = 0;
    bool lastWasUndo_ = false;
    bool inUndoToggle_ = false;
    bool loading_ = false;
    // SetSelColor at an empty selection holds while the caret stays here.
    mutable bool hasExplicitColor_ = false;
    std::int64_t explicitCaret_ = -1;
    // Caret and anchor (bytes) as assistive technology last heard them.
    long toldCaret_ = 0;
    long toldAnchor_ = 0;
    int changeDepth_ = 0;
    bool changePending_ = false;
    bool flushQueued_ = false;
    // Text announced for insertion, coloured once it is in.
    struct PendingPaint {
        std::int64_t position = 0;
        std::int64_t length = 0;
        std::uint32_t colour = 0;
    };
    PendingPaint pendingPaint_;
    void paintPending();
    void *originalDocument_ = nullptr;
    // The engine's UTF-16 line index costs a pass over the text and memory
    // beside it, so it is built when a position in characters is first
    // asked for; pure ASCII text, where positions are bytes, needs none.
    enum class Utf16Index { Ascii, None, Built };
    mutable Utf16Index utf16Index_ = Utf16Index::Ascii;
    // Builds the index where needed; false when positions are bytes.
    bool needsUtf16Index() const;
    long blinkPeriod_ = 0; // the caret's blink period on ordinary lines, in ms
    LineBreak lineBreak_ = LineBreak::CrLf;
};

} // namespace host
