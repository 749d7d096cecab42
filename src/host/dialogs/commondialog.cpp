#include "host/dialogs/commondialog.h"

#include "host/files/drives.h"

#include "host/dialogs/hostui.h"
#include "host/dialogs/printer.h"

#include <QRegularExpression>

namespace host {

namespace {

HostError cancelled()
{
    return HostError::standard(ErrCancel);
}

QString describe(QString description, const QStringList &patterns)
{
    // "HTML Files (*.htm,*.html)" carries its own pattern list; ours replaces it.
    static const QRegularExpression ownGroup(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    description.remove(ownGroup);
    description = description.trimmed();
    const QString list = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    return description.isEmpty() ? list : description + QLatin1Char(' ') + list;
}

} // namespace

// Qt matches its own pattern syntax, "HTML Files (*.htm *.html)" and "*" for
// every file; the comma form and "*.*" would not match files here.
QStringList qtFilterList(const QString &designFilter)
{
    QStringList result;
    const QStringList parts = designFilter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            if (pattern.isEmpty())
                continue;
            patterns.append(pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty())
            continue;
        result.append(describe(parts.at(i), patterns));
    }
    return result;
}

CommonDialog::CommonDialog() = default;
CommonDialog::~CommonDialog() = default;

HostError CommonDialog::ShowOpen()
{
    return showFile(&HostUi::openFile);
}

HostError CommonDialog::ShowSave()
{
    return showFile(&HostUi::saveFile);
}

HostError CommonDialog::showFile(FileDialog dialog)
{
    // A drive path (a document read from the file tree) is shown to the
    // dialog as the host path it names.
    const auto shown = [](const QString &path) {
        QString host;
        return toHostPath(path, &host) ? path : host;
    };
    FileDialogRequest request { shown(InitDir), shown(FileName), qtFilterList(Filter),
        qMax(0, FilterIndex - 1) };
    const auto chosen = (ui().*dialog)(dialogOwner(), request);
    if (!chosen)
        return cancelled();
    FileName = *chosen;
    // One set of properties for every dialog: the next one starts on the
    // filter chosen in this one.
    FilterIndex = request.filterIndex + 1;
    return HostError::ok();
}

HostError CommonDialog::ShowColor()
{
    const auto chosen = ui().chooseColor(dialogOwner(), Color);
    if (!chosen)
        return cancelled();
    Color = *chosen;
    return HostError::ok();
}

HostError CommonDialog::ShowFont()
{
    FontChoice initial;
    initial.name = FontName;
    initial.size = FontSize;
    initial.bold = FontBold;
    initial.italic = FontItalic;
    initial.underline = FontUnderline;
    initial.strikeout = FontStrikethru;
    initial.color = Color;
    const auto chosen = ui().chooseFont(dialogOwner(), initial);
    if (!chosen)
        return cancelled();
    FontName = chosen->name;
    FontSize = float(chosen->size);
    FontBold = chosen->bold;
    FontItalic = chosen->italic;
    FontUnderline = chosen->underline;
    FontStrikethru = chosen->strikeout;
    Color = chosen->color;
    return HostError::ok();
}

// The printer confirmed here is the one that later print jobs use.
HostError CommonDialog::ShowPrinter()
{
    Printer &p = host::printer();
    if (p.JobOpen())
        return HostError::make(ErrInvalidCall, QStringLiteral("A print job is running."));
    if (!ui().setupPrinter(dialogOwner(), p.device()))
        return cancelled();
    p.SetChosen();
    return HostError::ok();
}

} // namespace host
