// Opening a large file should neither hold its text twice in memory nor
// change what is shown before the whole text has been read. So the reader
// fills a document of the engine's own beside the shown one, and that
// document then takes the shown one's place.
#pragma once

#include "host/base/errors.h"
#include "host/files/linebreaks.h"
#include "host/files/textcodec.h"

#include <Qsci/qsciscintillabase.h>

#include <QByteArrayView>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace host {

class RichTextBox;

// A text read into the engine beside the shown one, piece by piece; it
// replaces the shown text only through RichTextBox::ShowPendingText, and one
// never shown is let go with nothing shown changed.
class PendingText final : public TextSink {
public:
    explicit PendingText(RichTextBox &box);
    ~PendingText() override;
    PendingText(const PendingText &) = delete;
    PendingText &operator=(const PendingText &) = delete;

    HostError restart(qint64 sizeHint) override;
    HostError append(QByteArrayView utf8) override;

private:
    friend class RichTextBox;

    void letGo();

    RichTextBox &box_;
    // An engine view that is never shown, holding the new document while
    // it is filled; the document then moves to the shown view.
    std::unique_ptr<QsciScintillaBase> loader_;
    void *document_ = nullptr;
    qint64 length_ = 0;
    bool ascii_ = true;
    // The first line break seen; a CR that ended a piece waits for the next.
    std::optional<LineBreak> lineBreak_;
    bool cutCr_ = false;
};

} // namespace host
