#include "host/system/screenfonts.h"

#include <QFont>
#include <QFontDatabase>

namespace host {

QStringList screenFonts()
{
    return QFontDatabase::families();
}

void installFontSubstitutes()
{
    static const struct {
        const char *classic;
        const char *compatible;
    } substitutes[] = {
        { "Arial", "Liberation Sans" },
        { "MS Sans Serif", "Liberation Sans" },
        { "Times New Roman", "Liberation Serif" },
        { "Courier New", "Liberation Mono" },
    };
    const QStringList installed = QFontDatabase::families();
    // Qt turns to a substitute only when the classic family itself is missing, so an installed
    // Arial still wins. A pair whose Liberation face is absent is passed over.
    for (const auto &s : substitutes) {
        const QString compatible = QString::fromLatin1(s.compatible);
        if (installed.contains(compatible, Qt::CaseInsensitive))
            QFont::insertSubstitution(QString::fromLatin1(s.classic), compatible);
    }
}

} // namespace host
