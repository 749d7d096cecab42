// The document: its caption, the save question, and the file commands.
// The path lives only in the caption, the unsaved state only in Modified.
#pragma once

#include <QString>

namespace host {
class TextCodec;
}

namespace shell {

class FrmSdi;

inline const QString TitlePrefix = QStringLiteral("Scrivlet - ");
inline const QString UntitledCaption = QStringLiteral("Scrivlet - Untitled");

// The caption less its first 11 characters; "Untitled" for an untitled document.
QString DocumentPath(const FrmSdi &w);
bool IsUntitled(const FrmSdi &w);
// The text of the save question.
QString SaveQuestion(const FrmSdi &w);
// "The file '…' has changed since this copy was made."
QString ChangedFileLine(const QString &path);

void PromptSaveChanges(FrmSdi &w);
void ClearDocument(FrmSdi &w);
void OpenDocument(FrmSdi &w);
// True when the document was written; false when the save dialog was
// cancelled or the write failed.
bool SaveDocument(FrmSdi &w);
QString ShowSaveDialog(FrmSdi &w, const QString &proposal);
void SaveDocumentAs(FrmSdi &w);
// True when the whole text reached the file, written in the document's
// code page, or in codec when one is given (the document then has it).
bool WriteDocumentFile(FrmSdi &w, const QString &path, const host::TextCodec *codec = nullptr);
void ReadDocumentFile(FrmSdi &w, const QString &path);
void SetDefaultFolder(FrmSdi &w);

// The save question with PromptCancelled cleared before and after; true
// when it was answered Cancel.
bool AskedAndCancelled(FrmSdi &w);
// True when the text may be replaced: the save question was not answered
// Cancel, and a Yes did save the document.
bool MayReplaceText(FrmSdi &w);
// The New and Open commands: the save question, then the command unless
// it was answered Cancel.
void NewCommand(FrmSdi &w);
void OpenCommand(FrmSdi &w);
// A dropped file: the save question, then it is read and noted as a recent
// file, as Open does; Cancel, or a Yes whose save did not happen, changes
// nothing.
void OpenDroppedFile(FrmSdi &w, const QString &path);
// Tells of saves in place that an ended process did not finish.
void ReportInterruptedSaves();

} // namespace shell
