#include "editcommands.h"

#include "host/clipboard.h"
#include "host/richtextbox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>

namespace editing {

void SendUndoKey(host::RichTextBox &note)
{
    // Delivered after the command returns, like a typed Ctrl+Z.
    QCoreApplication::postEvent(&note, new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier,
                                                     QStringLiteral("\x1a")));
    QCoreApplication::postEvent(&note, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier,
                                                     QStringLiteral("\x1a")));
    note.SetFocus();
}

void CopyToClipboard(host::RichTextBox &note)
{
    host::SetClipboardText(note.SelText());
}

void CutToClipboard(host::RichTextBox &note)
{
    CopyToClipboard(note);
    note.SetSelText(QString());
}

void PasteFromClipboard(host::RichTextBox &note)
{
    note.SetSelText(host::ClipboardText());
}

void DeleteAtCaret(host::RichTextBox &note)
{
    if (note.SelStart() != note.TextLength()) {
        if (note.SelLength() == 0) {
            note.SetSelLength(1);
            // A line break goes as a whole. The surface never ends a
            // selection inside CR LF, so one unit there selects nothing.
            if (note.SelLength() == 0 || note.SelText() == QLatin1String("\r"))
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

void InsertTimeDate(host::RichTextBox &note)
{
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    note.SetSelText(locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                    + locale.toString(now.time(), timeFormat.trimmed()));
}

} // namespace editing
