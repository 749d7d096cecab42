// Reading and writing whole document files. Paths may be drive paths
// ("c:\docs\a.txt"); drives.h maps them onto the host.
#pragma once

#include "host/base/errors.h"
#include "host/files/textcodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <initializer_list>

namespace host {

// Files larger than this are refused with ErrTooLarge.
constexpr qint64 kMaxDocumentBytes = qint64(1) << 30;

// Opens and reads the whole file. Failures to open (missing file, folder,
// refused permission) come back with their own numbers; a file that opens
// but is not text (a NUL) gives ErrNotText, naming what was tried, one too
// large to hold ErrTooLarge. On success *utf8 holds the text as UTF-8, its
// line breaks and stray bytes as the file has them. A file that starts with
// a UTF-16 byte order mark and reads as UTF-16 text (utf16ToEditor) is taken
// as that, whatever codec is; a UTF-8 one is read from after its mark. A
// file that is not text in codec is read again in fallback, where given
// (for TextCodec::legacy(), in the code page guessed for the file).
// *used tells which codec read it, with its mark.
HostError readDocumentBytes(const QString &path, const TextCodec &codec, QByteArray *utf8,
    const TextCodec *fallback = nullptr, const TextCodec **used = nullptr);

// As readDocumentBytes, handing the text to sink as it is read: in pieces of
// a few MB, each checked before it goes on, so the file and its text never
// stand whole in memory side by side. A file found not to be text in codec
// part way is read again from its start in fallback (sink restarts). On
// failure sink may hold part of a text, which the caller drops.
HostError readDocument(const QString &path, const TextCodec &codec, TextSink &sink,
    const TextCodec *fallback = nullptr, const TextCodec **used = nullptr);

// Writes the chunks, one after another, to a temporary file beside path and
// renames it over path only when everything reached the disk. A symbolic
// link keeps pointing where it pointed and its target is replaced (links in
// folders others may write as for writeDocumentFile); the old file's
// permission bits are kept. On failure the old file is untouched.
// For files of the program's own, such as its settings.
HostError writeFileAtomically(const QString &path, std::initializer_list<QByteArrayView> chunks);

// Saves a document. A file the user may not write is refused and left as it
// is, as is one without any write bit, for root too. A symbolic link
// anywhere on the path that lies in a folder anyone but the user and the
// folder's owner may write (sticky or not) is followed only when it belongs
// to the user or to the folder's owner, and a link there at the end of the
// path that leads nowhere is not made a new file: both are refused as
// "Permission denied". Where
// the rename of writeFileAtomically would keep the file as it is (owner,
// group, mode, hard links, symbolic links), that is how it is saved;
// otherwise, or when the folder refuses a new file, the file is written in
// place after its old text has been copied to a backup in the program's
// state folder (see programStateFolder), which is removed once the new text
// is on disk. A write that fails
// part way puts the old text back from the backup. Without a trusted
// backups folder (distrustedSaveFolder) a save in place is refused.
HostError writeDocumentFile(const QString &path, std::initializer_list<QByteArrayView> chunks);

// A save in place that did not finish: file may hold part of the new text,
// backup holds the whole old one.
struct InterruptedSave {
    QString file;
    QString backup;
};

// Cleans up after saves that are no longer running: removes the temporary
// files their records name, and returns the saves in place that did not
// finish, whose backups it keeps. Records an older start kept in the cache folder are taken up
// the same way, their kept backups moved to the backups folder. Each is
// returned once. A record that names anything but the files its save makes
// is damaged: it is renamed NAME.damaged and nothing it names is touched.
QList<InterruptedSave> recoverInterruptedSaves();

// The folder of backups and records of saves in progress.
QString saveRecordsFolder();

// One of the program's own folders that it does not use, and why.
struct DistrustedFolder {
    QString folder;
    QString reason; // "it belongs to another user", "other users may write to it", ...
};

// Why folder may not hold the program's own files (it is not a folder of
// this user's that nobody else may write, it is a symbolic link, or a link
// on the way to it is one a save would not follow), or the empty text when
// it may or does not exist yet. Links in its place are never followed.
QString folderDistrust(const QString &folder);

// The first of the folders of records and backups that exists but may not
// be trusted, or an empty folder. While there is one, saves that replace a
// file go on without a record, a save in place is refused, and start-up
// recovery leaves the records alone.
DistrustedFolder distrustedSaveFolder();

} // namespace host
