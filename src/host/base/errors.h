// Error numbers and descriptions reported by the host layer.
//
// Every fallible host call returns a HostError; number 0 means success.
// Procedures that go on after a failed step keep the last failure in an
// ErrorTrap and test it where they need to.
#pragma once

#include <QString>

namespace host {

enum ErrorNumber : int {
    ErrNone = 0,
    ErrInvalidCall = 5, // invalid procedure call or argument
    ErrOverflow = 6,
    ErrOutOfMemory = 7,
    ErrTypeMismatch = 13, // a text that does not convert
    ErrBadFileName = 52,
    ErrFileNotFound = 53,
    ErrDeviceIo = 57,
    ErrDiskFull = 61,
    ErrDeviceUnavailable = 68,
    ErrPermissionDenied = 70,
    ErrPathFileAccess = 75, // e.g. a folder where a file was expected
    ErrPathNotFound = 76,
    ErrInvalidUseOfNull = 94, // a property with no single value
    ErrCantOpenClipboard = 521, // another program holds the clipboard
    ErrInvalidPropertyValue = 380,
    ErrNotText = 31001, // bytes that are not text in the code page
    ErrTooLarge = 31002, // a file too large to hold
    ErrCharactersLost = 31003, // the user declined to lose characters
    ErrCancel = 32755, // a common dialog was cancelled
    ErrElementNotFound = 35601, // a tree's relative names no node
    ErrKeyNotUnique = 35602, // a tree's key is already taken
};

struct HostError {
    int number = ErrNone;
    QString description;

    bool failed() const { return number != ErrNone; }
    // True when it failed, so that `if (HostError e = f()) return e;` passes
    // a failure on. A test for success says `!e.failed()`, never `!e`.
    explicit operator bool() const { return failed(); }
    // `!e` would read as a failure and mean success.
    bool operator!() const = delete;

    static HostError ok() { return {}; }
    static HostError make(int number, const QString &description) { return { number, description }; }
    // A failure with the standard description of its number ("File not
    // found" for ErrFileNotFound), so that every layer words it alike.
    static HostError standard(int number);
    // The standard description alone; empty for a number without one.
    static QString standardText(int number);
    // The platform's description of errno, mapped to the nearest number above.
    static HostError fromErrno(int err);
};

// "Skip failed statements": records the last failure of a sequence of steps.
class ErrorTrap {
public:
    // Records e when it is a failure; returns true when the step succeeded.
    bool step(const HostError &e)
    {
        if (e.failed())
            last_ = e;
        return !e.failed();
    }
    int number() const { return last_.number; }
    const HostError &last() const { return last_; }
    bool failed() const { return last_.failed(); }
    void clear() { last_ = {}; }

private:
    HostError last_;
};

} // namespace host
