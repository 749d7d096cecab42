#include "handoffs.h"

#include "host/hostui.h"
#include "host/shellopen.h"

#include <QFileInfo>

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
    open(QUrl::fromLocalFile(QFileInfo(documentPath).absoluteFilePath()));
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
