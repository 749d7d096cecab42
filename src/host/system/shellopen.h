// Handing an item to the desktop: a file to the program registered for its
// type, a web address to the browser, a mail link to the mail program. The
// item always travels as a URL, never as a command text.
#pragma once

#include "host/base/errors.h"

#include <QUrl>

namespace host {

// Fails with ErrFileNotFound when the desktop has no program to open it.
HostError ShellOpen(const QUrl &item);

// The URL of a host file, a relative path taken from the current folder.
QUrl fileUrl(const QString &hostPath);

} // namespace host
