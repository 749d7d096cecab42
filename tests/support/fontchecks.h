// The font a test answers the font dialog with, and the colour of a whole
// text read back from the surface.
#pragma once

#include "host/controls/richtextbox.h"
#include "host/dialogs/hostui.h"

#include <cstdint>
#include <optional>

// The colour of every character, or nullopt when they differ.
inline std::optional<std::uint32_t> wholeColour(host::RichTextBox &note)
{
    note.SetSelStart(0);
    note.SetSelLength(note.TextLength());
    std::uint32_t c = 0;
    const bool failed = note.SelColor(&c).failed();
    note.SetSelStart(0);
    if (failed)
        return std::nullopt;
    return c;
}

inline host::FontChoice chosenFont()
{
    host::FontChoice c;
    c.name = QStringLiteral("Liberation Serif");
    c.size = 14.5;
    c.bold = true;
    c.italic = true;
    c.color = 0x00008000;
    return c;
}
