// What more than one of the editing surface's files needs. RichTextBox's
// members are defined by job in several files of this folder (see
// richtextbox.h); the constants, helpers and the change batch they share
// live here rather than in richtextbox.h, so that callers of the surface see
// none of them. Include it from those files only.
#pragma once

#include "host/base/errors.h"
#include "host/controls/richtextbox.h"

#include <Qsci/qsciscintillabase.h>

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstring>

namespace host {

namespace surface {

using Sci = QsciScintillaBase;

// The indicator that carries text colours: its value is SC_INDICVALUEBIT
// plus the colour, drawn as the text's foreground.
constexpr int kColourIndicator = Sci::INDIC_CONTAINER;
// Only the notices that come before a change: QScintilla answers every
// insert or delete notice by counting characters from the start of the
// document for accessibility, which makes typing in a large one crawl.
// Inserted bytes are read back from the text once they are in.
constexpr int kModEvents = Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE;

// Whether the bytes are all ASCII, read eight at a time.
inline bool isAscii(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    std::uint64_t high = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        high |= word;
    }
    for (; p < end; ++p)
        high |= std::uint8_t(*p);
    return (high & 0x8080808080808080u) == 0;
}

} // namespace surface

// Groups the notifications of one operation so Change is raised once, after
// the document is consistent again (Scintilla refuses edits made from inside
// its own modification notifications).
class RichTextBox::ChangeBatch {
public:
    explicit ChangeBatch(RichTextBox *box)
        : box_(box)
    {
        ++box_->changeDepth_;
    }
    ~ChangeBatch()
    {
        if (box_->changeDepth_ == 1)
            box_->paintPending();
        if (--box_->changeDepth_ == 0 && box_->changePending_) {
            box_->changePending_ = false;
            emit box_->Change();
        }
    }
    ChangeBatch(const ChangeBatch &) = delete;
    ChangeBatch &operator=(const ChangeBatch &) = delete;

private:
    RichTextBox *box_;
};

} // namespace host
