#include "document.h"

#include "frmsdi.h"
#include "recentfiles.h"
#include "recoverykeeper.h"

#include "host/dialogs/hostui.h"
#include "host/files/documentfile.h"
#include "host/files/linebreaks.h"
#include "host/files/settingsstore.h"
#include "host/files/textcodec.h"
#include "host/system/busypointer.h"

#include <QLineEdit>

namespace shell {

using host::MsgBox;
using host::MsgButtons;
using host::MsgIcon;

namespace {

// The unsaved changes have ended: the recovery copy goes in the same step,
// so no end of the program after it leaves a copy of a text nobody lost.
void ChangesEnded(FrmSdi &w)
{
    w.state.Modified = false;
    w.state.ChangedFile.clear();
    if (w.recovery)
        w.recovery->Sync();
}

} // namespace

QString DocumentPath(const FrmSdi &w)
{
    // Cuts off as many characters as TitlePrefix has without comparing them, so the caption must
    // begin with it.
    return w.Caption().mid(TitlePrefix.size());
}

bool IsUntitled(const FrmSdi &w)
{
    return w.Caption() == UntitledCaption;
}

QString ChangedFileLine(const QString &path)
{
    return QStringLiteral("The file '%1' has changed since this copy was made.").arg(path);
}

QString SaveQuestion(const FrmSdi &w)
{
    return QStringLiteral("The text in '") + DocumentPath(w) + QStringLiteral("' has changed.\r\n")
        + QStringLiteral("Do you want to save the changes?");
}

void PromptSaveChanges(FrmSdi &w)
{
    if (!w.state.Modified)
        return;
    switch (
        MsgBox(SaveQuestion(w), MsgButtons::YesNoCancel, MsgIcon::Question, QStringLiteral("Save Dialog"))) {
    case host::AnswerCancel:
        w.state.PromptCancelled = true;
        break;
    case host::AnswerYes:
        SaveDocument(w);
        break;
    case host::AnswerNo:
        ChangesEnded(w);
        break;
    default:
        break;
    }
}

void ClearDocument(FrmSdi &w)
{
    if (w.state.Modified && !SaveDocument(w))
        return;
    w.txtNote->SetText(QString());
    w.txtNote->SetLineBreakStyle(host::LineBreak::CrLf);
    w.state.ChangedFile.clear();
    w.SetCaption(UntitledCaption);
    w.state.DocumentCodec = nullptr;
    w.txtNote->SetFocus();
}

void OpenDocument(FrmSdi &w)
{
    if (w.state.Modified && !SaveDocument(w))
        return;
    host::ErrorTrap trap;
    w.CMDialog1.InitDir = host::settings().GetSetting(QStringLiteral("Settings"), QStringLiteral("Folder"));
    // ShowSaveDialog uses the same dialog object, so a name left from an earlier save would
    // otherwise be proposed.
    w.CMDialog1.FileName.clear();
    if (!trap.step(w.CMDialog1.ShowOpen()) && trap.number() == host::ErrCancel)
        return;
    const QString path = w.CMDialog1.FileName;
    ReadDocumentFile(w, path);
    NoteRecentFile(w, path);
}

QString ShowSaveDialog(FrmSdi &w, const QString &proposal)
{
    w.CMDialog1.FileName = proposal;
    const host::HostError e = w.CMDialog1.ShowSave();
    // A cancel is returned as an empty path, which both callers take to mean that nothing is to be
    // written.
    if (e.number == host::ErrCancel)
        return QString();
    return w.CMDialog1.FileName;
}

bool SaveDocument(FrmSdi &w)
{
    QString path = IsUntitled(w) ? ShowSaveDialog(w, QString()) : DocumentPath(w);
    if (!path.isEmpty() && path == w.state.ChangedFile) {
        // A recovered text over a file that is newer than its copy.
        switch (MsgBox(
            ChangedFileLine(path) + QStringLiteral("\r\nDo you want to replace it with the recovered text?"),
            MsgButtons::YesNoCancel, MsgIcon::Question, QStringLiteral("Scrivlet"))) {
        case host::AnswerYes:
            break;
        case host::AnswerNo: {
            const QString chosen = ShowSaveDialog(w, path);
            // Saved under a new name, it takes the system's code page, as Save As.
            const bool saved = !chosen.isEmpty() && WriteDocumentFile(w, chosen, &host::TextCodec::system());
            if (saved)
                NoteRecentFile(w, chosen);
            w.txtNote->SetFocus();
            return saved;
        }
        default:
            w.txtNote->SetFocus();
            return false;
        }
    }
    // A failed write counts as no save: callers that would discard the text
    // afterwards must not.
    const bool saved = !path.isEmpty() && WriteDocumentFile(w, path);
    w.txtNote->SetFocus();
    return saved;
}

void SaveDocumentAs(FrmSdi &w)
{
    const QString chosen
        = ShowSaveDialog(w, IsUntitled(w) ? QStringLiteral("Untitled.txt") : DocumentPath(w));
    if (chosen.isEmpty())
        return;
    // A document saved under a new name takes the system's code page.
    WriteDocumentFile(w, chosen, &host::TextCodec::system());
    NoteRecentFile(w, chosen);
}

bool WriteDocumentFile(FrmSdi &w, const QString &path, const host::TextCodec *codecGiven)
{
    const host::TextCodec &codec = codecGiven ? *codecGiven
        : w.state.DocumentCodec               ? *w.state.DocumentCodec
                                              : host::TextCodec::system();
    QByteArrayView body = w.txtNote->TextBytes();
    QByteArray converted;
    if (!codec.isUtf8()) {
        bool lossy = false;
        converted = codec.fromEditor(body, &lossy);
        // Characters the code page cannot hold are never dropped silently.
        if (lossy
            && MsgBox(QStringLiteral("Some characters of this document cannot be saved in the code page %1 "
                                     "and will be lost.\r\nSave '%2' anyway?")
                          .arg(codec.name(), path),
                   MsgButtons::OkCancel, MsgIcon::Exclamation)
                != host::AnswerOK)
            return false;
        body = converted;
    }
    // Every saved document ends with a line break, in its own style; one
    // that has it already gains nothing, so a save without edits writes
    // back the bytes the file was read from.
    QByteArray lineBreak;
    if (!body.isEmpty() && !host::endsWithLineBreak(w.txtNote->TextBytes())) {
        bool lossy = false;
        lineBreak = codec.fromEditor(host::lineBreakBytes(w.txtNote->LineBreakStyle()), &lossy);
    }
    host::HostError e;
    {
        host::BusyPointer busy;
        e = host::writeDocumentFile(path, { codec.byteOrderMark(), body, lineBreak });
    }
    if (e) {
        MsgBox(e.description, MsgButtons::OkOnly, MsgIcon::Exclamation);
        return false;
    }
    w.SetCaption(TitlePrefix + path);
    w.state.DocumentCodec = &codec == &host::TextCodec::system() ? nullptr : &codec;
    ChangesEnded(w);
    return true;
}

void ReadDocumentFile(FrmSdi &w, const QString &path)
{
    w.txtFind()->clear();
    w.txtNote->SetFocus();
    // Read beside the shown text, which stays as it is unless all is read.
    const std::unique_ptr<host::PendingText> text = w.txtNote->NewPendingText();
    host::HostError e;
    const host::TextCodec &system = host::TextCodec::system();
    const host::TextCodec *codec = &system;
    {
        host::BusyPointer busy;
        e = host::readDocument(path, system, *text, host::TextCodec::fallback(), &codec);
        if (!e.failed())
            e = w.txtNote->ShowPendingText(*text);
    }
    if (e.number == host::ErrNotText || e.number == host::ErrTooLarge || e.number == host::ErrOutOfMemory) {
        // The file opened but cannot be shown: the editor keeps what it has.
        MsgBox(QStringLiteral("Scrivlet cannot read '%1' as text.\r\n%2").arg(path, e.description),
            MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    if (e) {
        MsgBox(QStringLiteral("Scrivlet cannot open: ") + path);
        return;
    }
    w.SetCaption(TitlePrefix + path);
    w.state.DocumentCodec = codec == &system ? nullptr : codec;
    ChangesEnded(w);
}

void SetDefaultFolder(FrmSdi &w)
{
    Q_UNUSED(w);
    host::SettingsStore &store = host::settings();
    const QString folder = store.GetSetting(QStringLiteral("Settings"), QStringLiteral("Folder"));
    const QString answer = host::InputBox(
        QStringLiteral("Please type in your default folder"), QStringLiteral("Scrivlet"), folder);
    if (const host::HostError e
        = store.SaveSetting(QStringLiteral("Settings"), QStringLiteral("Folder"), answer))
        MsgBox(QStringLiteral("Scrivlet cannot store the default folder.\r\n") + e.description,
            MsgButtons::OkOnly, MsgIcon::Exclamation);
}

bool AskedAndCancelled(FrmSdi &w)
{
    // Cleared before asking, so an earlier cancel cannot count, and again once it has been read,
    // so this one does not linger.
    w.state.PromptCancelled = false;
    PromptSaveChanges(w);
    if (!w.state.PromptCancelled)
        return false;
    w.state.PromptCancelled = false;
    return true;
}

// Differs from the check in NewCommand and OpenCommand, whose next step tries the save again: here
// a save that did not happen already means no.
bool MayReplaceText(FrmSdi &w)
{
    if (AskedAndCancelled(w))
        return false;
    // No clears Modified and a save that happened clears it, so only a Yes
    // whose save did not happen leaves it set.
    return !w.state.Modified;
}

void ReportInterruptedSaves()
{
    for (const host::InterruptedSave &s : host::recoverInterruptedSaves())
        MsgBox(QStringLiteral(
                   "Scrivlet did not finish saving '%1', so it may hold only part of its new text.\r\n"
                   "The text from before that save is kept in '%2'.")
                   .arg(s.file, s.backup),
            MsgButtons::OkOnly, MsgIcon::Exclamation);
}

void OpenDroppedFile(FrmSdi &w, const QString &path)
{
    if (!MayReplaceText(w))
        return;
    ReadDocumentFile(w, path);
    NoteRecentFile(w, path);
}

void NewCommand(FrmSdi &w)
{
    // Only Cancel stops here. Yes and No both go on, and ClearDocument decides by Modified whether
    // the text may go.
    if (!AskedAndCancelled(w))
        ClearDocument(w);
}

void OpenCommand(FrmSdi &w)
{
    if (!AskedAndCancelled(w))
        OpenDocument(w);
}

} // namespace shell
