// The screen's fonts, by 0-based index, in the order the platform gives them.
#pragma once

#include <QString>
#include <QStringList>

namespace host {

QStringList screenFonts();

// Makes the classic face names resolve to metric-compatible faces.
void installFontSubstitutes();

} // namespace host
