// Sends a signal to a process the moment a file whose name begins with a
// given prefix is made in a folder, for end-to-end tests that must catch a
// save while its temporary file is being written: polling from a script
// misses a save that takes a few milliseconds on a busy machine.
//
// Usage: kill_on_create FOLDER PREFIX PID [SIGNAL]
// Prints "watching" once the folder is watched, then the name it saw.
// Exits 0 after the signal, 1 when nothing was made within a minute, 2 on a
// usage or system error.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr int kTimeoutMs = 60'000;

int fail(const char *what)
{
    std::fprintf(stderr, "kill_on_create: %s: %s\n", what, std::strerror(errno));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: kill_on_create FOLDER PREFIX PID [SIGNAL]\n");
        return 2;
    }
    const std::string_view prefix = argv[2];
    const pid_t pid = static_cast<pid_t>(std::atol(argv[3]));
    const int signal = argc == 5 ? std::atoi(argv[4]) : SIGTERM;
    if (pid <= 0 || signal <= 0) {
        std::fprintf(stderr, "kill_on_create: bad pid or signal\n");
        return 2;
    }

    const int fd = inotify_init1(IN_CLOEXEC);
    if (fd < 0)
        return fail("inotify_init1");
    if (inotify_add_watch(fd, argv[1], IN_CREATE | IN_MOVED_TO) < 0)
        return fail(argv[1]);
    std::printf("watching\n");
    std::fflush(stdout);

    alignas(inotify_event) std::array<char, 64 * 1024> buffer {};
    pollfd ready { fd, POLLIN, 0 };
    for (;;) {
        const int polled = poll(&ready, 1, kTimeoutMs);
        if (polled == 0)
            return 1;
        if (polled < 0) {
            if (errno == EINTR)
                continue;
            return fail("poll");
        }
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail("read");
        }
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer.data() + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0 || !std::string_view(event->name).starts_with(prefix))
                continue;
            if (kill(pid, signal) != 0)
                return fail("kill");
            std::printf("%s\n", event->name);
            return 0;
        }
    }
}
