#include "shell/frmsdi.h"
#include "shell/startup.h"

#include "host/dialogs/hostui.h"
#include "host/files/names.h"
#include "host/system/screenfonts.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The whole command line is the document's path: the toolkit is given
    // none of it, so "-reverse" or "-style x" name a file like any other text.
    // Its bytes are kept exactly, also where they are not UTF-8.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(host::decodeName(argv[i]));
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivlet"));
    host::installFontSubstitutes();
    const QString commandLine = shell::CommandLineText(arguments);

    shell::FrmSdi window;
    host::setDialogOwner(&window);
    shell::FormLoad(window, commandLine);
    return QApplication::exec();
}
