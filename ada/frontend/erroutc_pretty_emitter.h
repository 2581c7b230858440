// Unit Erroutc.Pretty_Emitter: every message of a compilation on standard error with source
// excerpts. Each message gets a header line (identifier, level word, text, tag), then the
// source lines its labeled spans touch, framed by a line-number gutter, with markers under
// the spans, their labels, bars for multi-line regions and a ":" row for every gap; then its
// continuations, each with its own excerpt when it points elsewhere; then its fixes, each
// edit shown as a removed and an added source line; then an empty line.
//
// It reads the message store and writes through Output; it changes neither, and keeps no
// state between calls.
#pragma once

namespace Erroutc::Pretty_Emitter {

// Prints every message of the chain that is neither deleted nor a continuation, in chain
// order, on standard error; the output is left on standard output.
void Print_Messages();

} // namespace Erroutc::Pretty_Emitter
