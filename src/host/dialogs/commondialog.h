// The common dialog: one set of properties shared by the open, save, colour,
// font and printer dialogs. A Show method that is cancelled fails with
// ErrCancel and leaves the output properties as they were.
#pragma once

#include "host/base/convert.h"
#include "host/base/errors.h"
#include "host/dialogs/hostui.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace host {

// "Desc|pat;pat|Desc|pat" to Qt's "Desc (pat pat)" list.
QStringList qtFilterList(const QString &designFilter);

class CommonDialog {
public:
    CommonDialog();
    ~CommonDialog();

    // Design values.
    QString Filter;
    int FilterIndex = 1;

    std::int32_t Flags = 0;
    QString FileName;
    QString InitDir;
    std::uint32_t Color = 0;
    QString FontName;
    float FontSize = 0;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikethru = false;

    HostError ShowOpen();
    HostError ShowSave();
    HostError ShowColor();
    HostError ShowFont();
    HostError ShowPrinter();

private:
    using FileDialog = std::optional<QString> (HostUi::*)(QWidget *, FileDialogRequest &);
    HostError showFile(FileDialog dialog);
};

} // namespace host
