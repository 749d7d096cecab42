// The guard a save holds against the signals that would end the program.
//
// SIGTERM, SIGINT and SIGHUP end the program as they would, but first remove
// the temporary files of replacing saves; while a save in place runs, they
// wait until it is done, so the file is never left half written. A file size
// limit makes writes fail with EFBIG instead of killing the program.
#include "host/files/posix/saving.h"

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace host::posix {

enum SlotKind : int { SlotFree = 0, SlotClaimed = 1, SlotInPlace = 2 };

struct GuardedPath {
    std::atomic<bool> armed { false };
    int folder = AT_FDCWD;
    char text[PATH_MAX];
};

struct GuardSlot {
    std::atomic<int> kind { SlotFree };
    std::array<GuardedPath, SlotFiles> files;
};

namespace {

constexpr std::array<int, 3> kEndingSignals = { SIGTERM, SIGINT, SIGHUP };

std::array<GuardSlot, 8> guardSlots;
std::array<struct sigaction, kEndingSignals.size()> previousActions;
struct sigaction previousSizeAction;
std::atomic<int> deferredSignal { 0 };
std::mutex guardMutex;
int guardUsers = 0;

void onEndingSignal(int sig)
{
    for (const GuardSlot &slot : guardSlots) {
        if (slot.kind.load() == SlotInPlace) {
            deferredSignal.store(sig);
            return;
        }
    }
    for (const GuardSlot &slot : guardSlots) {
        for (const GuardedPath &file : slot.files) {
            if (file.armed.load())
                ::unlinkat(file.folder, file.text, 0);
        }
    }
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (kEndingSignals[i] == sig)
            ::sigaction(sig, &previousActions[i], nullptr);
    }
    // Delivered with the program's own disposition once this handler returns.
    ::raise(sig);
}

} // namespace

SaveGuard::SaveGuard()
{
    {
        const std::lock_guard lock(guardMutex);
        if (guardUsers++ == 0)
            install();
    }
    for (GuardSlot &slot : guardSlots) {
        int expected = SlotFree;
        if (slot.kind.compare_exchange_strong(expected, SlotClaimed)) {
            slot_ = &slot;
            break;
        }
    }
}

SaveGuard::~SaveGuard()
{
    if (slot_) {
        for (GuardedPath &file : slot_->files)
            file.armed.store(false);
        slot_->kind.store(SlotFree);
    }
    int deferred = 0;
    {
        const std::lock_guard lock(guardMutex);
        if (--guardUsers == 0) {
            uninstall();
            deferred = deferredSignal.exchange(0);
        }
    }
    if (deferred)
        ::raise(deferred);
}

void SaveGuard::arm(SlotFile which, int folder, const QByteArray &name)
{
    if (!slot_ || name.size() >= PATH_MAX)
        return;
    GuardedPath &file = slot_->files[which];
    file.armed.store(false);
    file.folder = folder;
    std::memcpy(file.text, name.constData(), size_t(name.size()) + 1);
    file.armed.store(true);
}

void SaveGuard::disarm(SlotFile which)
{
    if (slot_)
        slot_->files[which].armed.store(false);
}

void SaveGuard::inPlace()
{
    if (slot_)
        slot_->kind.store(SlotInPlace);
}

void SaveGuard::install()
{
    struct sigaction action { };
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kEndingSignals)
        sigaddset(&action.sa_mask, sig);
    // A signal the program was started with ignored (nohup, a
    // background job) stays ignored: it must not end the save half way.
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        ::sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
        const struct sigaction &before = previousActions[i];
        if ((before.sa_flags & SA_SIGINFO) || before.sa_handler != SIG_IGN)
            ::sigaction(kEndingSignals[i], &action, nullptr);
    }
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &previousSizeAction);
}

void SaveGuard::uninstall()
{
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
        ::sigaction(kEndingSignals[i], &previousActions[i], nullptr);
    ::sigaction(SIGXFSZ, &previousSizeAction, nullptr);
}

} // namespace host::posix
