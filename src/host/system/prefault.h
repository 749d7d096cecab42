// A large block that is zero-filled as soon as it is made (the engine's
// document buffer, for one) faults its pages in one at a time on the
// thread that fills it: for a 50 MB text that is most of the time an open
// takes beyond the read. While a PrefaultedBlocks is alive on a thread, a
// large block that thread takes from operator new comes with its pages
// already mapped, by a few threads side by side.
#pragma once

#include <cstddef>

namespace host {

// Blocks of at least this size are mapped up front.
inline constexpr std::size_t kPrefaultFrom = std::size_t(8) << 20;

class PrefaultedBlocks {
public:
    PrefaultedBlocks();
    ~PrefaultedBlocks();
    PrefaultedBlocks(const PrefaultedBlocks &) = delete;
    PrefaultedBlocks &operator=(const PrefaultedBlocks &) = delete;
};

// Maps the pages of [block, block + size) now, on up to threads threads
// (four at most);
// false where the system cannot (the pages then fault in as they are used).
bool prefault(void *block, std::size_t size, unsigned threads);

} // namespace host
