// Texts read beside the shown one (PendingText), and RichTextBox's loading of a whole text.
#include "host/controls/pendingtext.h"
#include "host/controls/richtextbox.h"
#include "host/controls/surfaceaccessible.h"
#include "host/controls/surfaceinternals.h"
#include "host/system/prefault.h"

#include <QAccessible>
#include <QMetaMethod>

#include <algorithm>

namespace host {

using surface::isAscii;
using surface::kModEvents;

namespace {

// Room beyond the text wherever a document is made for it, so that neither
// the first key nor the first look at the whole text moves it to a bigger
// buffer.
std::uintptr_t withSlack(qint64 size)
{
    return std::uintptr_t(size + std::max<qint64>(qint64(64) << 10, size / 16));
}

} // namespace

PendingText::PendingText(RichTextBox &box)
    : box_(box)
{
}

PendingText::~PendingText()
{
    letGo();
}

void PendingText::letGo()
{
    if (document_)
        loader_->SendScintilla(QsciScintillaBase::SCI_RELEASEDOCUMENT, 0ul, document_);
    loader_.reset();
    document_ = nullptr;
    length_ = 0;
    ascii_ = true;
    lineBreak_.reset();
    cutCr_ = false;
}

HostError PendingText::restart(qint64 sizeHint)
{
    using Sci = QsciScintillaBase;
    letGo();
    loader_ = std::make_unique<QsciScintillaBase>();
    loader_->SendScintilla(Sci::SCI_SETMODEVENTMASK, 0ul);
    // Made with the options of the shown documents: no style bytes. The
    // engine zero-fills the buffer it makes, so it is mapped up front.
    {
        const PrefaultedBlocks mapped;
        document_ = reinterpret_cast<void *>(loader_->SendScintilla(Sci::SCI_CREATEDOCUMENT,
            withSlack(std::max<qint64>(sizeHint, 0)), long(Sci::SC_DOCUMENTOPTION_STYLES_NONE)));
    }
    if (!document_)
        return HostError::standard(ErrOutOfMemory);
    loader_->SendScintilla(Sci::SCI_SETDOCPOINTER, 0ul, document_);
    loader_->SendScintilla(Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
    loader_->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0ul);
    return HostError::ok();
}

HostError PendingText::append(QByteArrayView utf8)
{
    using Sci = QsciScintillaBase;
    if (!loader_) {
        if (HostError e = restart(utf8.size()))
            return e;
    }
    if (utf8.isEmpty())
        return HostError::ok();
    loader_->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.data());
    const long status = loader_->SendScintilla(Sci::SCI_GETSTATUS);
    if (status >= Sci::SC_STATUS_FAILURE && status < Sci::SC_STATUS_WARN_START) {
        loader_->SendScintilla(Sci::SCI_SETSTATUS, 0ul);
        return HostError::standard(ErrOutOfMemory);
    }
    length_ += utf8.size();
    ascii_ = ascii_ && isAscii(utf8);
    if (cutCr_) {
        lineBreak_ = utf8.front() == '\n' ? LineBreak::CrLf : LineBreak::Cr;
        cutCr_ = false;
    } else if (!lineBreak_) {
        lineBreak_ = firstLineBreak(utf8, &cutCr_);
    }
    return HostError::ok();
}

// --- Loading ---------------------------------------------------------------

std::unique_ptr<PendingText> RichTextBox::NewPendingText()
{
    return std::make_unique<PendingText>(*this);
}

// A new text is no undo step and is where the document was saved; the
// engine's notices come back once it is in.
void RichTextBox::startHistory(bool readOnly)
{
    sci(SCI_EMPTYUNDOBUFFER);
    sci(SCI_SETUNDOCOLLECTION, 1);
    sci(SCI_SETSAVEPOINT);
    sci(SCI_SETMODEVENTMASK, kModEvents);
    if (readOnly)
        sci(SCI_SETREADONLY, 1);
}

// What typing and Ctrl+Z go on from once a whole text has replaced the old.
void RichTextBox::textReplaced(std::uint32_t colour, bool same)
{
    loading_ = false;
    typingColor_ = colour;
    hasExplicitColor_ = false;
    lastWasUndo_ = false;
    if (!same)
        changePending_ = true;
}

HostError RichTextBox::ShowPendingText(PendingText &text)
{
    if (!text.document_) {
        if (HostError e = text.restart(0))
            return e;
    }
    // An insert not yet told belongs to the text being replaced.
    paintPending();
    ChangeBatch batch(this);
    const std::uint32_t colour = typingColour();
    const bool tellAny = SurfaceAccessible::listening();
    loading_ = true;
    const bool readOnly = isReadOnly();
    // The shown document stays alive until the new one is compared with it.
    const long oldLength = sci(SCI_GETLENGTH);
    void *const old = SendScintillaPtrResult(SCI_GETDOCPOINTER);
    sci(SCI_ADDREFDOCUMENT, 0, reinterpret_cast<std::intptr_t>(old));
    const QByteArrayView oldBytes = TextBytes();

    sci(SCI_SETMODEVENTMASK, 0);
    sci(SCI_SETDOCPOINTER, 0, reinterpret_cast<std::intptr_t>(text.document_));
    // What belongs to a document rather than to the view.
    sci(SCI_SETCODEPAGE, SC_CP_UTF8);
    SetLineBreakStyle(text.lineBreak_.value_or(LineBreak::CrLf));
    utf16Index_ = text.ascii_ ? Utf16Index::Ascii : Utf16Index::None;
    startHistory(readOnly);
    if (isSignalConnected(QMetaMethod::fromSignal(&RichTextBox::BytesLoaded))) {
        // The engine's own bytes, not a second copy of a text that may be large.
        const QByteArrayView loaded = TextBytes();
        emit BytesLoaded(QByteArray::fromRawData(loaded.data(), loaded.size()));
    }
    paintRange(0, text.length_, colour);
    sci(SCI_SETEMPTYSELECTION, 0);

    const bool same = oldLength == text.length_ && TextBytes() == oldBytes;
    if (tellAny && !same) {
        tellWholeText(oldBytes, false);
        tellWholeText(TextBytes(), true);
    }
    sci(SCI_RELEASEDOCUMENT, 0, reinterpret_cast<std::intptr_t>(old));
    text.letGo();
    textReplaced(colour, same);
    return HostError::ok();
}

void RichTextBox::loadBytes(const QByteArray &utf8)
{
    paintPending();
    ChangeBatch batch(this);
    const bool same = sci(SCI_GETLENGTH) == utf8.size() && TextBytes() == QByteArrayView(utf8);
    const std::uint32_t colour = typingColour();
    // Only a running screen reader pays for telling it the new text.
    const bool tell = SurfaceAccessible::listening() && !same;
    if (tell)
        tellWholeText(TextBytes(), false);
    loading_ = true;
    const bool readOnly = isReadOnly();
    if (readOnly)
        sci(SCI_SETREADONLY, 0);
    // No notifications while loading: QScintilla would copy the whole text
    // for each and convert it for accessibility. Loading is no undo step.
    // The UTF-16 index goes: keeping it up while appending costs more than
    // building it in one pass when a position is first asked for.
    sci(SCI_SETMODEVENTMASK, 0);
    sci(SCI_SETUNDOCOLLECTION, 0);
    sci(SCI_CLEARALL);
    if (utf16Index_ == Utf16Index::Built)
        sci(SCI_RELEASELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF16);
    utf16Index_ = isAscii(utf8) ? Utf16Index::Ascii : Utf16Index::None;
    if (!utf8.isEmpty()) {
        {
            const PrefaultedBlocks mapped;
            sci(SCI_ALLOCATE, withSlack(utf8.size()));
        }
        sci(SCI_APPENDTEXT, std::uintptr_t(utf8.size()), reinterpret_cast<std::intptr_t>(utf8.constData()));
    }
    startHistory(readOnly);
    emit BytesLoaded(utf8);
    paintRange(0, utf8.size(), colour);
    sci(SCI_SETEMPTYSELECTION, 0);
    textReplaced(colour, same);
    if (tell)
        tellWholeText(TextBytes(), true);
}

} // namespace host
