#include "shell/frmsdi.h"
#include "shell/startup.h"

#include "host/hostui.h"
#include "host/screenfonts.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivlet"));
    host::installFontSubstitutes();
    const QString commandLine = shell::CommandLineText(QApplication::arguments());

    shell::FrmSdi window;
    host::setDialogOwner(&window);
    shell::FormLoad(window, commandLine);
    return QApplication::exec();
}
