#include "shell/frmsdi.h"
#include "shell/startup.h"

#include "host/dialogs/hostui.h"
#include "host/files/names.h"
#include "host/system/screenfonts.h"

#include <QApplication>

#include <cstdio>
#include <optional>

int main(int argc, char **argv)
{
    // The whole command line is the document's path: the toolkit is given
    // none of it, so "-reverse" or "-style x" name a file like any other text.
    // Its bytes are kept exactly, also where they are not UTF-8.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(host::decodeName(argv[i]));
    // Answered before the toolkit starts, so they need no display.
    if (const std::optional<QString> reply = shell::CommandLineReply(arguments)) {
        std::fputs(reply->toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivlet"));
    // Matches the window to its desktop entry (icon, grouping) under Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.varnholt.scrivlet"));
    host::installFontSubstitutes();
    const QString commandLine = shell::CommandLineText(arguments);

    shell::FrmSdi window;
    host::setDialogOwner(&window);
    shell::FormLoad(window, commandLine);
    return QApplication::exec();
}
