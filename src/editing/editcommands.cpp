#include "editcommands.h"

#include "host/controls/richtextbox.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>

namespace editing {

void SendUndoKey(host::RichTextBox &note)
{
    // Delivered after the command returns, like a typed Ctrl+Z.
    QApplication::postEvent(
        &note, new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a")));
    QApplication::postEvent(
        &note, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a")));
    note.SetFocus();
}

// The surface's own clipboard commands: plain text, and the document left
// as it was when another program holds the clipboard.
void CopyToClipboard(host::RichTextBox &note)
{
    note.copy();
}

void CutToClipboard(host::RichTextBox &note)
{
    note.cut();
}

void PasteFromClipboard(host::RichTextBox &note)
{
    note.paste();
}

void DeleteAtCaret(host::RichTextBox &note)
{
    if (note.SelStart() != note.TextLength()) {
        if (note.SelLength() == 0) {
            note.SetSelLength(1);
            // A CR LF goes as a whole: the surface never ends a selection
            // inside one, so one unit there selects nothing. A lone CR or
            // LF is one character, and goes alone.
            if (note.SelLength() == 0)
                note.SetSelLength(2);
        }
        note.SetSelText(QString());
    }
    note.SetFocus();
}

void SelectAll(host::RichTextBox &note)
{
    note.SetSelStart(0);
    note.SetSelLength(note.TextLength());
}

namespace {
// The locale's long time format, which has the seconds, without its time
// zone; quoted literal text stays as it is.
QString timeWithSeconds(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            result += c;
    }
    return result.simplified();
}
} // namespace

void InsertTimeDate(host::RichTextBox &note)
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    note.SetSelText(locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(now.time(), timeWithSeconds(locale)));
}

} // namespace editing
