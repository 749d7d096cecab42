// RichTextBox's keys: the bindings of a plain text box, the keys it takes
// itself, and its context menu.
#include "host/controls/richtextbox.h"
#include "host/controls/surfaceinternals.h"
#include "host/system/droppedfile.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>

namespace host {

namespace {

// The keys of a plain text box; every other Scintilla binding goes.
struct Binding {
    QsciCommand::Command command;
    int key;
    int alternateKey;
};

constexpr int Shift = Qt::SHIFT;
constexpr int Ctrl = Qt::CTRL;

const Binding kBindings[] = {
    { QsciCommand::LineDown, Qt::Key_Down, 0 },
    { QsciCommand::LineDownExtend, Qt::Key_Down | Shift, 0 },
    { QsciCommand::LineUp, Qt::Key_Up, 0 },
    { QsciCommand::LineUpExtend, Qt::Key_Up | Shift, 0 },
    { QsciCommand::CharLeft, Qt::Key_Left, 0 },
    { QsciCommand::CharLeftExtend, Qt::Key_Left | Shift, 0 },
    { QsciCommand::CharRight, Qt::Key_Right, 0 },
    { QsciCommand::CharRightExtend, Qt::Key_Right | Shift, 0 },
    { QsciCommand::WordLeft, Qt::Key_Left | Ctrl, 0 },
    { QsciCommand::WordLeftExtend, Qt::Key_Left | Ctrl | Shift, 0 },
    { QsciCommand::WordRight, Qt::Key_Right | Ctrl, 0 },
    { QsciCommand::WordRightExtend, Qt::Key_Right | Ctrl | Shift, 0 },
    { QsciCommand::Home, Qt::Key_Home, 0 },
    { QsciCommand::HomeExtend, Qt::Key_Home | Shift, 0 },
    { QsciCommand::LineEnd, Qt::Key_End, 0 },
    { QsciCommand::LineEndExtend, Qt::Key_End | Shift, 0 },
    { QsciCommand::DocumentStart, Qt::Key_Home | Ctrl, 0 },
    { QsciCommand::DocumentStartExtend, Qt::Key_Home | Ctrl | Shift, 0 },
    { QsciCommand::DocumentEnd, Qt::Key_End | Ctrl, 0 },
    { QsciCommand::DocumentEndExtend, Qt::Key_End | Ctrl | Shift, 0 },
    { QsciCommand::PageUp, Qt::Key_PageUp, 0 },
    { QsciCommand::PageUpExtend, Qt::Key_PageUp | Shift, 0 },
    { QsciCommand::PageDown, Qt::Key_PageDown, 0 },
    { QsciCommand::PageDownExtend, Qt::Key_PageDown | Shift, 0 },
    { QsciCommand::Delete, Qt::Key_Delete, 0 },
    { QsciCommand::DeleteBack, Qt::Key_Backspace, Qt::Key_Backspace | Shift },
    { QsciCommand::DeleteWordLeft, Qt::Key_Backspace | Ctrl, 0 },
    { QsciCommand::DeleteWordRight, Qt::Key_Delete | Ctrl, 0 },
    { QsciCommand::EditToggleOvertype, Qt::Key_Insert, 0 },
    { QsciCommand::Newline, Qt::Key_Return, Qt::Key_Return | Shift },
    { QsciCommand::Tab, Qt::Key_Tab, 0 },
    { QsciCommand::SelectionCut, Qt::Key_Delete | Shift, 0 },
    { QsciCommand::Paste, Qt::Key_Insert | Shift, 0 },
    { QsciCommand::SelectionCopy, Qt::Key_Insert | Ctrl, 0 },
};

} // namespace

void RichTextBox::removeForeignKeyBindings()
{
    QsciCommandSet *commands = standardCommands();
    commands->clearKeys();
    commands->clearAlternateKeys();
    // Scintilla's own table may hold keys QScintilla does not list.
    sci(SCI_CLEARALLCMDKEYS);
    for (const Binding &b : kBindings) {
        QsciCommand *c = commands->find(b.command);
        if (!c)
            continue;
        c->setKey(b.key);
        if (b.alternateKey)
            c->setAlternateKey(b.alternateKey);
    }
}

// The engine's own menu would undo step by step; this one offers the same
// undo toggle as Ctrl+Z.
void RichTextBox::contextMenuEvent(QContextMenuEvent *event)
{
    const bool writable = !isReadOnly();
    const bool selected = SelLength() > 0;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("surfaceMenu"));
    menu.addAction(tr("&Undo"), this, [this] { UndoToggle(); })
        ->setEnabled(writable && (isUndoAvailable() || isRedoAvailable()));
    menu.addSeparator();
    menu.addAction(tr("Cu&t"), this, [this] { cut(); })->setEnabled(writable && selected);
    menu.addAction(tr("&Copy"), this, [this] { copy(); })->setEnabled(selected);
    menu.addAction(tr("&Paste"), this, [this] { paste(); })->setEnabled(writable);
    menu.addAction(tr("De&lete"), this, [this] { removeSelectedText(); })->setEnabled(writable && selected);
    menu.addSeparator();
    menu.addAction(tr("Select &All"), this, [this] { selectAll(); })->setEnabled(TextLength() > 0);
    menu.exec(event->globalPos());
}

void RichTextBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    ChangeBatch batch(this);

    if (mods == Qt::ControlModifier) {
        // These arrive here only when no window action claims them.
        switch (key) {
        case Qt::Key_Z:
            UndoToggle();
            return;
        case Qt::Key_X:
            cut();
            return;
        case Qt::Key_C:
            copy();
            return;
        case Qt::Key_V:
            paste();
            return;
        case Qt::Key_A:
            selectAll();
            return;
        default:
            break;
        }
    }
    // The engine's own clipboard keys would bypass the checks above.
    if (key == Qt::Key_Delete && mods == Qt::ShiftModifier) {
        cut();
        return;
    }
    if (key == Qt::Key_Insert && (mods == Qt::ShiftModifier || mods == Qt::ControlModifier)) {
        mods == Qt::ShiftModifier ? paste() : copy();
        return;
    }
    // A chord the surface does not bind is not text either (AltGr on
    // Windows arrives as Ctrl+Alt with its character).
    bool altGr = false;
#ifdef Q_OS_WIN
    altGr = mods == (Qt::ControlModifier | Qt::AltModifier) && !event->text().isEmpty()
        && event->text().at(0).isPrint();
#endif
    // Tab is typed, so Ctrl+Tab leaves the surface, and Shift+Tab, which
    // types nothing, goes back.
    if (key == Qt::Key_Tab && mods == Qt::ControlModifier) {
        QWidget::focusNextPrevChild(true);
        return;
    }
    if (key == Qt::Key_Backtab
        && (mods == Qt::ShiftModifier || mods == (Qt::ShiftModifier | Qt::ControlModifier))) {
        QWidget::focusNextPrevChild(false);
        return;
    }
    if ((mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !altGr
        && !standardCommands()->boundTo(key | int(mods))) {
        event->ignore();
        return;
    }
    // Tab replaces a selection over several lines instead of indenting it.
    if (key == Qt::Key_Tab && mods == Qt::NoModifier && !isReadOnly()) {
        const long start = sci(SCI_GETSELECTIONSTART);
        const long end = sci(SCI_GETSELECTIONEND);
        if (sci(SCI_LINEFROMPOSITION, start) != sci(SCI_LINEFROMPOSITION, end)) {
            SetSelText(QStringLiteral("\t"));
            return;
        }
    }
    QsciScintilla::keyPressEvent(event);
    onCaretMoved();
    // Each key is told as it lands; the engine's own notice waits for the
    // next paint.
    tellCaret();
}

void RichTextBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        QsciScintilla::dragEnterEvent(event);
}

void RichTextBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        QsciScintilla::dragMoveEvent(event);
}

void RichTextBox::dropEvent(QDropEvent *event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->ignore();
    else
        QsciScintilla::dropEvent(event);
}

} // namespace host
