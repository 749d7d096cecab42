// Printing the document: its words, wrapped to the page, in the editor's font.
#pragma once

#include "host/controls/richtextbox.h"

#include <QString>
#include <QStringView>

namespace host {
class Printer;
}

namespace output {

// The part of text before the first separator; text loses that part and the
// separator. Without a separator the whole text, and text becomes empty.
QStringView SplitFirstToken(QStringView &text, QChar separator);

// Prints text word by word on printer in font's name and size, breaking the
// line before a word that would end beyond the page width less the width
// of "ZZZZZZZZ"; then ends the job. Steps that fail are skipped; a job that
// produced nothing is reported in a message.
void PrintText(host::Printer &printer, const host::ControlFont &font, const QString &text);

} // namespace output
