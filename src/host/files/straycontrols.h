// The codec (textcodec.cpp) and its piece decoders (piecedecoders.cpp)
// refuse the same characters in text read in a guessed code page, whole or
// piece by piece; the rule is here so that they share it. Nothing else
// includes this.
#pragma once

namespace host {

// The control characters that bytes read as text in a guessed encoding must
// not hold: all but TAB, CR, LF and FF, the C1 ones and DEL included.
inline bool isStrayControl(char16_t u)
{
    return (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n' && u != u'\f') || (u >= 0x7F && u <= 0x9F);
}

} // namespace host
