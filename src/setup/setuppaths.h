// The installer's paths and program names. Paths are Windows-style texts
// ("c:\program files\Varnholt\Scrivlet", a Windows folder followed by
// "\system\…"), mapped onto the host by the drive layer.
#pragma once

#include "host/base/errors.h"

#include <QString>

namespace setup {

// The host path that path names. Drive paths, paths on the current drive
// ("\system\x") and a host folder followed by backslashed names
// ("/srv/win\system\x") map through the drive layer, names matched without
// regard to case; every backslash left after that separates names, so a
// folder that does not exist stays a missing folder and never becomes part
// of a file's name.
host::HostError SetupPath(const QString &path, QString *hostPath);

// The editor's program file and the registration tool's, as this platform
// names programs: "scrivlet.exe" and "regsvr32.exe" on Windows, "scrivlet"
// and "regsvr32" elsewhere.
QString EditorFileName();
QString RegistrationToolName();

} // namespace setup
