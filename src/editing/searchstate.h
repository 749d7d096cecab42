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
    std::int16_t LastFoundPos = 0;
};

} // namespace editing
