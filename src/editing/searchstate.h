// What links one search to the next; lives for the run, never stored.
#pragma once

#include <QString>

#include <cstdint>

namespace editing {

enum SearchDirectionIndex : std::int16_t { SearchUp = 0, SearchDown = 1 };

struct SearchState {
    QString SearchText;
    std::int16_t MatchCase = 0;
    std::int16_t SearchDirection = SearchDown;
    // As wide as the surface's positions, so matches deep in a long
    // document are found like any other.
    std::int32_t LastFoundPos = 0;
};

} // namespace editing
