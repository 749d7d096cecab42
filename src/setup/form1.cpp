/*
 * Draws the installer's backdrop with its shadowed title, and starts the registration tool for a
 * copied control. The constructor sets up everything visible. Register reads WindowsFolder at the
 * time of the call, so the folder must be chosen first.
 */
#include "form1.h"

#include "setuppaths.h"

#include "host/controls/pictures.h"
#include "host/controls/units.h"
#include "host/dialogs/hostui.h"
#include "host/system/process.h"

#include <QFont>
#include <QLabel>
#include <QPalette>

#include <cstdint>

namespace setup {

namespace {

constexpr std::uint32_t kBackColor = 0x00808000; // 0x00BBGGRR: dark cyan
constexpr std::uint32_t kShadowColor = 0x00000000;
constexpr std::uint32_t kTitleColor = 0x00C0C0C0;

QLabel *titleLabel(QWidget *form, int index, std::uint32_t color, int left, int top)
{
    auto *label = new QLabel(QStringLiteral("Scrivlet 1.0 Setup"), form);
    label->setObjectName(QStringLiteral("Label1_%1").arg(index));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(24);
    font.setBold(true);
    font.setItalic(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, host::toQColor(color));
    label->setPalette(palette);
    label->setAutoFillBackground(false);
    // The upper label must not paint a background, or it would hide the shadow beneath it.
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setGeometry(host::twipsToPixelsX(left, form), host::twipsToPixelsY(top, form),
        host::twipsToPixelsX(6735, form), host::twipsToPixelsY(615, form));
    return label;
}

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Varnholt Setup"));
    setWindowIcon(host::picture(QStringLiteral("app")));
    QPalette back = palette();
    back.setColor(QPalette::Window, host::toQColor(kBackColor));
    setPalette(back);
    setAutoFillBackground(true);
    // The designed size, kept for when the window is restored.
    resize(host::twipsToPixelsX(7230, this), host::twipsToPixelsY(5835, this));
    // Set before the window is shown, so it opens maximized.
    setWindowState(Qt::WindowMaximized);

    Label1[1] = titleLabel(this, 1, kShadowColor, 90, 90);
    Label1[0] = titleLabel(this, 0, kTitleColor, 120, 120);
    Label1[0]->raise();
}

void Form1::Register(const QString &name)
{
    // With c:\windows chosen this is c:\windows\system; an empty WindowsFolder gives just \system.
    const QString system = WindowsFolder + QStringLiteral("\\system");
    QString folder;
    QString tool;
    // A path error counts as true, so the first mapping that fails ends the call, and the tool's
    // path is mapped only once the folder's has succeeded.
    if (SetupPath(system, &folder) || SetupPath(system + QLatin1Char('\\') + RegistrationToolName(), &tool))
        return;
    // Started by its full path: a bare name would be looked up on PATH.
    (void)host::StartProgram(tool, { QStringLiteral("/s"), name }, folder);
}

} // namespace setup
