// What the parts of a save share, each under the file that holds it; the
// entry points that use them are in savefile.cpp. Only files/posix
// includes this.
#pragma once

#include "host/base/errors.h"
#include "host/files/posix/pathwalk.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <initializer_list>

#include <sys/stat.h>

namespace host::posix {

// --- saveguard.cpp: the guard against signals -------------------------------

// The files a save would leave behind if it ended now, each armed before the
// file is created, so that no moment leaves one unnamed.
enum SlotFile : int { TempFile = 0, PartialRecord = 1, Record = 2, SlotFiles = 3 };

struct GuardSlot;

// Holds one slot while a save runs; the handlers are in place while any
// slot is held.
class SaveGuard {
public:
    SaveGuard();
    ~SaveGuard();
    SaveGuard(const SaveGuard &) = delete;
    SaveGuard &operator=(const SaveGuard &) = delete;

    // name in folder (a descriptor held until disarm(), or AT_FDCWD for a
    // path) is removed if the program is ended by a signal before disarm().
    void arm(SlotFile which, int folder, const QByteArray &name);
    void disarm(SlotFile which);
    // From here the file itself changes: ending signals wait for the save.
    void inPlace();

private:
    static void install();
    static void uninstall();

    GuardSlot *slot_ = nullptr;
};

// --- saverecords.cpp: the folders, the records and the names of the files ---

constexpr char kReplaceKind = 'R';
constexpr char kInPlaceKind = 'I';

QByteArray saveFolder();
QByteArray recordsFolder(const QByteArray &base = saveFolder());
QByteArray backupsFolder(const QByteArray &base = saveFolder());
HostError holdSaveFolder(const QByteArray &folder, Fd *held);

// A record of one save, created and locked when the save starts, before
// the file it names exists, and removed when it ends.
class SaveRecord {
public:
    explicit SaveRecord(SaveGuard &guard)
        : guard_(guard)
    {
    }
    ~SaveRecord();
    SaveRecord(const SaveRecord &) = delete;
    SaveRecord &operator=(const SaveRecord &) = delete;

    // Best effort for a replacing save, which goes on without a record: a
    // temporary file it leaves after a crash is then left to the user.
    HostError create(char kind, const QByteArray &target, const QByteArray &other, bool durable);
    // Names other instead, a name of the same length (the temporary file's
    // next random name); false, and the record gone, when it cannot.
    bool renameOther(const QByteArray &other);

    bool markWriting();

    void remove();

private:
    bool write(const QByteArray &bytes);

    SaveGuard &guard_;
    Fd folder_;
    QByteArray name_;
    int fd_ = -1;
    off_t otherAt_ = 0;
    qsizetype otherSize_ = 0;
};

constexpr int kRandomLength = 6;

QByteArray tempStem(const QByteArray &document);
QByteArray backupName(const QByteArray &target);
// Removes the temporary files of target that the records of ended saves
// name, and those records; nothing else.
void sweepLeftovers(const QByteArray &target);

// --- replacesave.cpp: saving by replacing -----------------------------------

enum class Outcome { Done, Failed, NeedsInPlace };

Outcome replaceSave(const WalkedPath &target, const struct stat *old, bool keepExactly,
    std::initializer_list<QByteArrayView> chunks, HostError *error);

// --- saveinplace.cpp: saving in place ---------------------------------------

HostError backupError(const QByteArray &folder, const QString &cause, int number);
HostError backupError(const QByteArray &folder, int err);
HostError saveInPlace(const WalkedPath &target, std::initializer_list<QByteArrayView> chunks);

} // namespace host::posix
