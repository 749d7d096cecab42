#include "handoffs.h"

#include "host/dialogs/hostui.h"
#include "host/files/drives.h"
#include "host/system/shellopen.h"

namespace output {

namespace {

// The desktop may have no opener at all; saying so keeps a hand-off that
// did nothing from looking as if it worked.
void open(const QUrl &item)
{
    if (const host::HostError e = host::ShellOpen(item))
        host::MsgBox(e.description, host::MsgButtons::OkOnly, host::MsgIcon::Exclamation);
}

} // namespace

bool IsHtmlCaption(const QString &caption)
{
    return caption.right(3).toUpper() == QLatin1String("HTM")
        || caption.right(4).toUpper() == QLatin1String("HTML");
}

QUrl SupportMailUrl()
{
    return QUrl(
        QStringLiteral("mailto:") + SupportMailAddress + QStringLiteral("?Subject=Scrivlet 1.0: Support"));
}

void PreviewInBrowser(const QString &caption, const QString &documentPath)
{
    if (!IsHtmlCaption(caption)) {
        host::MsgBox(QStringLiteral("This function is only available for HTML files"),
            host::MsgButtons::OkOnly, host::MsgIcon::Information);
        return;
    }
    // A document read from the file tree has a drive path as its caption.
    QString hostPath;
    if (const host::HostError e = host::toHostPath(documentPath, &hostPath)) {
        host::MsgBox(e.description + QStringLiteral(": ") + documentPath, host::MsgButtons::OkOnly,
            host::MsgIcon::Exclamation);
        return;
    }
    open(host::fileUrl(hostPath));
}

void OpenHomePage()
{
    open(QUrl(HomePageAddress));
}

void OpenSupportMail()
{
    open(SupportMailUrl());
}

} // namespace output
