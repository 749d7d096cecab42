/*
 * Passes plain text to and from Qt's clipboard; without a clipboard object, reads are empty and
 * writes do nothing.
 */
#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace host {

QString ClipboardText()
{
    const QClipboard *c = QGuiApplication::clipboard();
    return c ? c->text() : QString();
}

void SetClipboardText(const QString &text)
{
    if (QClipboard *c = QGuiApplication::clipboard())
        c->setText(text);
}

} // namespace host
