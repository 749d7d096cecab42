#include "recoverykeeper.h"

#include "document.h"
#include "frmsdi.h"

#include "host/dialogs/hostui.h"
#include "host/files/documentfile.h"
#include "host/files/linebreaks.h"
#include "host/files/names.h"
#include "host/files/textcodec.h"
#include "host/system/busypointer.h"
#include "host/system/process.h"

#include <QLocale>

#include <algorithm>
#include <utility>

namespace shell {

using host::MsgBox;
using host::MsgButtons;
using host::MsgIcon;

namespace {

// While a copy is kept, a save, No to the save question or a read can clear
// Modified without a change of the text: the copy follows within this time.
constexpr int kPollMs = 200;
// A pause in the typing this long is when a warning is shown.
constexpr int kQuietMs = 1000;

QString codecName(const FrmSdi &w)
{
    return w.state.DocumentCodec ? w.state.DocumentCodec->name() : QString();
}

// The codec a copy's document was saved in: any code page by its name,
// UTF-8 with its mark where the file had one.
const host::TextCodec *codecNamed(const QString &name, bool mark)
{
    if (name.isEmpty())
        return nullptr;
    for (const host::TextCodec *c : { &host::TextCodec::utf16Le(), &host::TextCodec::utf16Be() }) {
        if (c->name() == name)
            return c;
    }
    const host::TextCodec &named = host::TextCodec::named(name.toLatin1());
    if (named.isUtf8())
        return mark ? &host::TextCodec::utf8WithMark() : nullptr;
    return &named;
}

qsizetype characterCount(const QByteArray &utf8)
{
    return std::count_if(utf8.begin(), utf8.end(), [](char c) { return (quint8(c) & 0xC0) != 0x80; });
}

QString shownDocument(const host::RecoveryCopy &copy)
{
    return copy.document().isEmpty() ? QStringLiteral("Untitled") : host::displayName(copy.document());
}

bool mayOpenHere(const FrmSdi &w, const host::RecoveryCopy &copy)
{
    return !w.state.Modified && (IsUntitled(w) || DocumentPath(w) == copy.document());
}

// Whether the file, read as Open would read it in the copy's code page,
// holds the copy's text as a save would have written it: then nothing was
// lost.
bool fileHoldsText(const host::RecoveryCopy &copy)
{
    QByteArray utf8;
    const host::TextCodec *codec = codecNamed(copy.codec(), copy.hasMark());
    if (host::readDocumentBytes(copy.document(), codec ? *codec : host::TextCodec::system(), &utf8).failed())
        return false;
    const QByteArray &text = copy.text();
    if (utf8 == text)
        return true;
    // A save ends the text with a line break in its style.
    const QByteArrayView lineBreak = host::lineBreakBytes(copy.lineBreak());
    return !text.isEmpty() && !host::endsWithLineBreak(text) && utf8.size() == text.size() + lineBreak.size()
        && utf8.startsWith(text) && utf8.endsWith(lineBreak);
}

QString offerText(const host::RecoveryCopy &copy, bool fileChanged)
{
    QString text = QStringLiteral("Scrivlet ended before the changes to '%1' were saved.\r\n"
                                  "A recovery copy of its text, last changed %2, holds %3 characters.")
                       .arg(shownDocument(copy), QLocale().toString(copy.lastChanged(), QLocale::ShortFormat),
                           QString::number(characterCount(copy.text())));
    if (fileChanged)
        text += QStringLiteral("\r\n") + ChangedFileLine(shownDocument(copy));
    if (!copy.isWhole())
        text += QStringLiteral(
            "\r\nThe copy is incomplete: it is damaged or cut short, and holds only the part "
            "of the text that could be read.");
    return text + QStringLiteral("\r\nDo you want to open it?");
}

// A second window, as New Window starts one, told which copy to take.
void OpenInNewWindow(host::RecoveryCopy &copy)
{
    const QString program = host::programFolder() + QLatin1Char('/') + host::programBaseName();
    // The new instance inherits the lock, so no other start can take the copy meanwhile.
    copy.shareWithChild();
    const host::HostError e = host::StartProgram(
        program, {}, {}, { QLatin1String(kRecoverVariable) + QLatin1Char('=') + copy.fileName() });
    copy.release();
    if (e)
        MsgBox(QStringLiteral("Scrivlet cannot start a new window for the recovered text of '%1'.\r\n%2\r\n"
                              "The copy is kept for the next start.")
                   .arg(shownDocument(copy), e.description),
            MsgButtons::OkOnly, MsgIcon::Exclamation);
}

} // namespace

RecoveryKeeper::RecoveryKeeper(FrmSdi &w)
    : QObject(&w)
    , w_(w)
{
    host::RichTextBox *note = w.txtNote;
    connect(note, &host::RichTextBox::BytesLoaded, this, [this](const QByteArray &) {
        // A new text: the copy of the old one is no longer what the window
        // holds. An unchanged text needs no mirror; it is taken at the
        // first change.
        if (kept_)
            dropCopy();
        if (mirrored_)
            writer_.load(QByteArray());
        mirrored_ = false;
        queueSync();
    });
    connect(note, &host::RichTextBox::BytesInserted, this, [this](qint64 position, QByteArrayView bytes) {
        // Told once the bytes are in: a mirror taken now holds them.
        if (!mirror())
            writer_.insert(position, bytes);
    });
    connect(note, &host::RichTextBox::BytesRemoved, this, [this](qint64 position, qint64 length) {
        // Told before the bytes go.
        mirror();
        writer_.remove(position, length);
    });
    // After the window's own handler has set Modified.
    connect(note, &host::RichTextBox::Change, this, [this] {
        queueSync();
        if (quiet_.isActive())
            quiet_.start();
    });
    connect(&writer_, &host::RecoveryWriter::Failed, this, [this](int, const QString &description) {
        if (told_ || closed_)
            return;
        told_ = true;
        // Raised while the user types: told at the next pause, in a box
        // that leaves the keys with the document.
        untold_ = QStringLiteral("Scrivlet cannot keep a recovery copy of this text, so changes not yet "
                                 "saved are lost if Scrivlet ends before you save them.\r\n")
            + description;
        quiet_.start();
    });
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    connect(&quiet_, &QTimer::timeout, this, [this] {
        if (!untold_.isEmpty() && !closed_)
            host::Notice(std::exchange(untold_, QString()), MsgIcon::Exclamation);
    });
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &RecoveryKeeper::Sync);
}

bool RecoveryKeeper::mirror()
{
    if (mirrored_)
        return false;
    mirrored_ = true;
    // The engine's pieces as they lie: no half of a large text moved first.
    const auto [before, after] = w_.txtNote->TextPieces();
    writer_.load(before, after);
    return true;
}

void RecoveryKeeper::queueSync()
{
    if (syncQueued_)
        return;
    syncQueued_ = true;
    // Queued, so that a read or a New that clears Modified right after its
    // text is in never makes a copy of the text it has just read.
    QMetaObject::invokeMethod(
        this,
        [this] {
            syncQueued_ = false;
            Sync();
        },
        Qt::QueuedConnection);
}

void RecoveryKeeper::Sync()
{
    const bool want = !closed_ && w_.state.Modified && w_.txtNote->length() > 0;
    if (want && (!kept_ || w_.Caption() != keptCaption_)) {
        if (!kept_)
            told_ = false; // a failure of this new copy is told again
        // A recovered text is kept before any change.
        mirror();
        writer_.keep(DocumentPath(w_), codecName(w_), w_.txtNote->LineBreakStyle(),
            w_.state.DocumentCodec && !w_.state.DocumentCodec->byteOrderMark().isEmpty(),
            std::move(adopted_));
        kept_ = true;
        keptCaption_ = w_.Caption();
        poll_.start();
    } else if (!want && kept_) {
        dropCopy();
    } else if (!want && adopted_.isHeld()) {
        adopted_.remove();
    }
}

void RecoveryKeeper::dropCopy()
{
    writer_.discard();
    kept_ = false;
    poll_.stop();
}

void RecoveryKeeper::Discard()
{
    closed_ = true;
    adopted_.remove();
    dropCopy();
    writer_.flush();
}

void RecoveryKeeper::Adopt(host::RecoveryCopy copy)
{
    adopted_ = std::move(copy);
    Sync();
}

void OpenRecoveredText(FrmSdi &w, host::RecoveryCopy copy)
{
    {
        host::BusyPointer busy;
        const QString document = copy.document().isEmpty() ? QStringLiteral("Untitled") : copy.document();
        w.SetCaption(TitlePrefix + document);
        // The editor's own bytes, stray ones and line breaks as they were;
        // a damaged copy's bytes that are not UTF-8 show as such.
        w.txtNote->SetTextBytes(copy.text());
        w.txtNote->SetLineBreakStyle(copy.lineBreak());
        w.state.DocumentCodec = codecNamed(copy.codec(), copy.hasMark());
        w.state.ChangedFile = copy.fileChanged() ? document : QString();
        // Nothing reaches the file until the user saves.
        w.state.Modified = true;
    }
    w.recovery->Adopt(std::move(copy));
    w.txtNote->SetFocus();
}

void OfferRecoveryCopies(FrmSdi &w)
{
    const QByteArray handed = qgetenv(kRecoverVariable);
    if (!handed.isEmpty()) {
        // Not passed on to the windows this one starts.
        qunsetenv(kRecoverVariable);
        host::RecoveryCopy copy = host::takeHandedRecoveryCopy(host::decodeName(handed));
        if (copy.isHeld())
            OpenRecoveredText(w, std::move(copy));
        else
            MsgBox(
                QStringLiteral("Scrivlet cannot open the recovery copy %1: it is gone, or another window has "
                               "opened it.")
                    .arg(host::displayName(host::decodeName(handed))),
                MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    std::vector<host::RecoveryCopy> copies = host::takeRecoveryCopies();
    for (host::RecoveryCopy &copy : copies) {
        // Only a file that changed is read: its new text may be the copy's.
        const bool fileChanged = copy.fileChanged();
        if (fileChanged && copy.isWhole() && fileHoldsText(copy)) {
            copy.remove();
            continue;
        }
        switch (MsgBox(offerText(copy, fileChanged), MsgButtons::YesNoCancel, MsgIcon::Question,
            QStringLiteral("Scrivlet"))) {
        case host::AnswerYes:
            if (mayOpenHere(w, copy))
                OpenRecoveredText(w, std::move(copy));
            else
                OpenInNewWindow(copy);
            break;
        case host::AnswerNo:
            copy.remove();
            break;
        default:
            copy.release();
            break;
        }
    }
}

} // namespace shell
