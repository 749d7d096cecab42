// What a drop from a file manager names: the window opens it, and the
// editing surface passes such a drop on instead of inserting it as text.
#pragma once

#include <QString>

class QMimeData;

namespace host {

// The first local file a drop names, its path made from the URL's own
// bytes (as the command line takes them, also where they are not UTF-8);
// empty when it names none.
QString DroppedFile(const QMimeData *mime);

} // namespace host
