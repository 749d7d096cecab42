// Reading a large file while its text goes into the editor: the read and
// the check of the next piece run on a thread of their own, beside the
// engine's work on the piece before.
#pragma once

#include "host/base/errors.h"
#include "host/files/textcodec.h"

#include <functional>

namespace host {

// How many pieces the producer may be ahead of the sink.
inline constexpr int kPiecesAhead = 2;

// Runs produce on a thread of its own, appending to a sink that hands each
// piece over to sink on the calling thread, in order. The first failure
// wins: a failure of sink stops produce at its next append (which then
// fails), and one of produce is returned once sink has taken every piece
// appended before it. produce must not call restart.
HostError readAhead(const std::function<HostError(TextSink &)> &produce, TextSink &sink);

} // namespace host
