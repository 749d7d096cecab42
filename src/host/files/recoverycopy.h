// Recovery copies: the unsaved text of a document, kept on disk while it is
// modified, so that a program that ends without closing (killed, a lost
// session, a power cut) leaves it for the next start.
//
// A copy is one file in the private folder recoveryFolder(), named
// PID-N.recovery and locked by the process that keeps it for as long as it
// exists. It holds the whole text at one moment, followed by a journal of
// the edits made since; the journal is folded into a new whole copy when it
// grows past the text's size or 64 MiB. The file is written off the
// caller's thread, so typing never waits for the disk: edits reach the file
// at once and the disk within a second.
#pragma once

#include "host/base/errors.h"
#include "host/files/recoveryformat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace host {

// $XDG_STATE_HOME/Scrivlet (normally ~/.local/state/Scrivlet): state the
// system must not throw away, unlike a cache.
QString programStateFolder();
// Where the recovery copies live.
QString recoveryFolder();

// The file named document (a path; none for "Untitled") as it is now: all
// 0 when there is no such file.
recoveryformat::FileIdentity fileIdentity(const QString &document);

// A copy left by a process that has ended, held (locked) by this process
// from the moment it is taken until it is removed, released or handed on.
class RecoveryCopy {
public:
    RecoveryCopy() = default;
    ~RecoveryCopy();
    RecoveryCopy(RecoveryCopy &&other) noexcept;
    RecoveryCopy &operator=(RecoveryCopy &&other) noexcept;
    RecoveryCopy(const RecoveryCopy &) = delete;
    RecoveryCopy &operator=(const RecoveryCopy &) = delete;

    bool isHeld() const { return fd_ >= 0; }
    QString path() const { return path_; }
    // The name of the file within the recovery folder.
    QString fileName() const { return path_.mid(path_.lastIndexOf(QLatin1Char('/')) + 1); }
    // The name of the document it was kept for: a path, or "Untitled".
    QString document() const { return document_; }
    // The name of the code page its document is saved in; empty for the system's.
    QString codec() const { return codec_; }
    QDateTime lastChanged() const { return changed_; }
    // The text as the editor held it, as far as it could be read: read
    // from the file when first asked for, while the copy is held.
    const QByteArray &text() const
    {
        readText();
        return text_;
    }
    // Its document's line-break style, whether its file starts with a byte
    // order mark, and the file as it was when the copy began.
    LineBreak lineBreak() const { return lineBreak_; }
    bool hasMark() const { return mark_; }
    recoveryformat::FileIdentity fileIdentity() const { return identity_; }
    // Whether the document's file is there but no longer the one the copy
    // began from (written since, or replaced); false when either is unknown.
    bool fileChanged() const;
    // False when the file could not be read to its end: damaged,
    // truncated, or not a copy at all. text() then holds what came before.
    bool isWhole() const
    {
        readText();
        return whole_;
    }

    // Deletes the file.
    void remove();
    // Gives up the lock and keeps the file, for a later start; the text
    // read goes too.
    void release();
    // Lets a program started next inherit the lock, so no other start can
    // take the copy before that program does; release() afterwards.
    void shareWithChild();

private:
    friend class RecoveryWriter;
    friend std::vector<RecoveryCopy> takeRecoveryCopies();
    friend RecoveryCopy takeHandedRecoveryCopy(const QString &path);
    // What the header says; the text is read by readText.
    void readFrom(int fd);
    void readText() const;
    int takeFd();

    int fd_ = -1;
    QString path_;
    QString document_;
    QString codec_;
    QDateTime changed_;
    mutable QByteArray text_;
    mutable bool whole_ = false;
    mutable bool read_ = false;
    LineBreak lineBreak_ = LineBreak::CrLf;
    bool mark_ = false;
    recoveryformat::FileIdentity identity_;
};

// Takes the copies of processes that have ended, newest first, each locked
// until given up. A copy another process still holds (its keeper running,
// or another start offering it) is left alone. Nothing is taken from a
// folder that is not private to this user.
std::vector<RecoveryCopy> takeRecoveryCopies();
// The copy of the recovery folder named name (as fileName() gives it) that
// a starting program was told to take: the one whose lock it inherited
// (see shareWithChild), else the copy when no process holds it; a copy not
// held when neither.
RecoveryCopy takeHandedRecoveryCopy(const QString &name);

// Keeps the recovery copy of one editor's text. The owner reports every
// change of the text (load, insert, remove) and says when a copy is wanted
// (keep) and when not (discard); a worker thread mirrors the text and
// writes the file. All members are called on the owner's thread and return
// at once.
class RecoveryWriter : public QObject {
    Q_OBJECT
public:
    explicit RecoveryWriter(QObject *parent = nullptr);
    // Removes the copy: an orderly end leaves nothing to recover.
    ~RecoveryWriter() override;

    // The whole text is now before followed by after, copied here once,
    // with the room the mirror needs.
    void load(QByteArrayView before, QByteArrayView after = {});
    void insert(qint64 position, QByteArrayView bytes);
    void remove(qint64 position, qint64 length);
    // Keeps a copy on disk from now on, for the document named document
    // (a path or "Untitled") saved in codec, with its line-break style and
    // whether its file starts with a byte order mark; the file's identity
    // as it is now goes with it. A copy taken over (replacing) is deleted
    // once this one is on disk. Called again while kept, it renames the
    // document.
    void keep(const QString &document, const QString &codec, LineBreak lineBreak = LineBreak::CrLf,
        bool mark = false, RecoveryCopy replacing = {});
    // Deletes the copy; nothing is kept until the next keep.
    void discard();
    // Waits until everything reported so far is on disk and flushed.
    void flush();
    // The copy's file while one is kept (for tests).
    QString copyPath() const;

signals:
    // The copy cannot be kept; raised on the owner's thread, at most once
    // for each keep.
    void Failed(int number, const QString &description);

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

} // namespace host
