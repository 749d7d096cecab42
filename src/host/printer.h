// The process's printer object: what printing draws with.
#pragma once

#include <cstdint>

namespace host {

class Printer {
public:
    // Colour of the printed text, 0x00BBGGRR.
    std::uint32_t ForeColor() const { return foreColor_; }
    void SetForeColor(std::uint32_t bgr) { foreColor_ = bgr & 0xFFFFFF; }

private:
    std::uint32_t foreColor_ = 0;
};

// The one printer object of the process.
Printer &printer();

} // namespace host
