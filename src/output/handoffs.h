// Handing the user over to other programs: the saved HTML document to the
// browser, the home page, the support mail link.
#pragma once

#include <QString>
#include <QUrl>

namespace output {

// The maker's addresses.
inline const QString HomePageAddress = QStringLiteral("https://www.varnholt.example/scrivlet/");
inline const QString SupportMailAddress = QStringLiteral("support@varnholt.example");

// True when the caption ends in "htm" or "html", in any case.
bool IsHtmlCaption(const QString &caption);
QUrl SupportMailUrl();

// Opens the saved file documentPath when the caption names an HTML file,
// else says that the preview is only for HTML files.
void PreviewInBrowser(const QString &caption, const QString &documentPath);
void OpenHomePage();
void OpenSupportMail();

} // namespace output
