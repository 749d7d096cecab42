/*
 * Hands one setup form to SetupMain and exits with its result.
 */
#include "setup/form1.h"
#include "setup/runsetup.h"

#include "host/system/screenfonts.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Qt removes its own options, such as -style, from argv.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivlet Setup"));
    host::installFontSubstitutes();
    setup::Form1 form;
    return setup::SetupMain(form);
}
