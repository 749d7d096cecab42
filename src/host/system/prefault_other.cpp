// Systems without a way to map a block's pages up front: they fault in as
// they are used, as any allocation's do.
#include "host/system/prefault.h"

namespace host {

PrefaultedBlocks::PrefaultedBlocks() = default;
PrefaultedBlocks::~PrefaultedBlocks() = default;

bool prefault(void *, std::size_t, unsigned)
{
    return false;
}

} // namespace host
