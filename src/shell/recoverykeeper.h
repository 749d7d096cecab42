// The recovery copy of the window's text: kept while the document has
// unsaved changes, offered at the next start when the program ended without
// closing the window.
#pragma once

#include "host/files/recoverycopy.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace shell {

class FrmSdi;

// The name of the environment variable that tells a new instance which
// copy to open.
inline constexpr char kRecoverVariable[] = "SCRIVLET_RECOVER";

class RecoveryKeeper : public QObject {
public:
    explicit RecoveryKeeper(FrmSdi &w);

    // Brings the copy in line with Modified, the text and the caption: a
    // copy while Modified is True and there is text, none otherwise.
    void Sync();
    // The window closes in order; waits until the copy is gone.
    void Discard();
    // The window now holds the text of copy, which it keeps from here on;
    // the old file goes once the window's own copy is on disk.
    void Adopt(host::RecoveryCopy copy);
    host::RecoveryWriter &Writer() { return writer_; }

private:
    void queueSync();
    // Lets the kept copy go; nothing is polled until the next one.
    void dropCopy();
    // Gives the writer the text as it is now, when it has none of this
    // text yet; true when it did.
    bool mirror();

    FrmSdi &w_;
    host::RecoveryWriter writer_;
    QTimer poll_;
    // Until a pause in the typing: the failure not yet told.
    QTimer quiet_;
    QString untold_;
    host::RecoveryCopy adopted_;
    QString keptCaption_;
    bool kept_ = false;
    bool mirrored_ = false;
    bool closed_ = false;
    bool syncQueued_ = false;
    bool told_ = false;
};

// Queued at the end of start-up: offers each copy that an ended process
// left, newest first, or opens the one this instance was started for.
void OfferRecoveryCopies(FrmSdi &w);
// Puts a copy's text into the window under its document's name, modified.
void OpenRecoveredText(FrmSdi &w, host::RecoveryCopy copy);

} // namespace shell
