/*
 * Reads and writes clipboard text through Qt, asking first whether the clipboard opens: the probe
 * answers if one is set, else the platform.
 */
#include "host/system/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace host {

// The platform's answer (clipboardprobe_*.cpp).
bool clipboardOpens();

namespace {

std::function<bool()> &probeSlot()
{
    static std::function<bool()> probe;
    return probe;
}

HostError cannotOpen()
{
    return HostError::standard(ErrCantOpenClipboard);
}

bool opens()
{
    const auto &probe = probeSlot();
    return probe ? probe() : clipboardOpens();
}

} // namespace

void setClipboardProbe(std::function<bool()> probe)
{
    // An empty function counts as no probe.
    probeSlot() = std::move(probe);
}

QString ClipboardText()
{
    QString text;
    // The error is dropped: a failed read gives the empty text.
    GetClipboardText(&text);
    return text;
}

HostError GetClipboardText(QString *text)
{
    // Cleared first, so a failure never leaves old text behind.
    text->clear();
    const QClipboard *c = QGuiApplication::clipboard();
    if (!c || !opens())
        return cannotOpen();
    *text = c->text();
    return {};
}

HostError SetClipboardText(const QString &text)
{
    QClipboard *c = QGuiApplication::clipboard();
    if (!c || !opens())
        return cannotOpen();
    c->setText(text);
    // Qt keeps quiet when the platform refuses the text.
    if (c->text() != text)
        return cannotOpen();
    return {};
}

} // namespace host
