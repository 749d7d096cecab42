// Large blocks mapped up front with madvise(MADV_POPULATE_WRITE), through
// replacements of the plain operator new and delete: the engine allocates
// its buffers with std::vector, and this is where they can be reached.
#include "host/system/prefault.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14 on; older systems refuse it
#endif

namespace host {

namespace {

// Only ever linked into programs, so the simplest model of thread-local
// storage serves (and needs nothing of the dynamic loader).
[[gnu::tls_model("initial-exec")]] thread_local int prefaulting = 0;

// Four threads map a block about four times as fast as one; more gain
// nothing, as they then wait on each other in the kernel.
constexpr unsigned kMostThreads = 4;

bool populate(std::uintptr_t from, std::uintptr_t to)
{
    return from >= to || ::madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) == 0;
}

void *allocate(std::size_t size)
{
    void *const block = std::malloc(size ? size : 1);
    if (block && size >= kPrefaultFrom && prefaulting > 0)
        prefault(block, size, std::thread::hardware_concurrency());
    return block;
}

} // namespace

PrefaultedBlocks::PrefaultedBlocks()
{
    ++prefaulting;
}

PrefaultedBlocks::~PrefaultedBlocks()
{
    --prefaulting;
}

bool prefault(void *block, std::size_t size, unsigned threads)
{
    const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    // Whole pages only: the partial ones at the ends are shared with other blocks.
    const std::uintptr_t from = (start + page - 1) / page * page;
    const std::uintptr_t to = (start + size) / page * page;
    if (from >= to)
        return true;
    threads = std::clamp(threads, 1u, kMostThreads);
    // A share each, in whole pages; the last may be short or empty.
    const std::uintptr_t share = ((to - from) / threads + page - 1) / page * page;
    const auto shareOf = [&](unsigned i) {
        return std::pair { std::min(to, from + i * share), std::min(to, from + (i + 1) * share) };
    };
    std::array<std::thread, kMostThreads> helpers;
    std::array<bool, kMostThreads> mapped {};
    unsigned started = 1;
    for (; started < threads; ++started) {
        const auto [a, b] = shareOf(started);
        try {
            helpers[started] = std::thread([&mapped, started, a, b] { mapped[started] = populate(a, b); });
        } catch (...) {
            break; // no thread to be had: this one maps the rest
        }
    }
    const auto [a, b] = shareOf(0);
    const bool own = populate(a, b);
    bool all = populate(std::min(to, from + started * share), to) && own;
    for (unsigned i = 1; i < started; ++i) {
        helpers[i].join();
        all = all && mapped[i];
    }
    return all;
}

} // namespace host

// The plain forms only; the aligned ones keep the library's own, which
// pair with each other. Every block here comes from malloc, so each delete
// is a free, whichever form it is called in.
void *operator new(std::size_t size)
{
    for (;;) {
        if (void *block = host::allocate(size))
            return block;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void *operator new[](std::size_t size)
{
    return operator new(size);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return operator new(size, std::nothrow);
}

void operator delete(void *block) noexcept
{
    std::free(block);
}

void operator delete[](void *block) noexcept
{
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void *block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete(void *block, const std::nothrow_t &) noexcept
{
    std::free(block);
}

void operator delete[](void *block, const std::nothrow_t &) noexcept
{
    std::free(block);
}
