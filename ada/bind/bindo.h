// Unit Bindo: what every part of the graph-based elaboration engine shares: the steps of a
// run (phases) and their announcements under the debug switch -d_S, which trace how far an
// elaboration got.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Bindo {

enum Elaboration_Phase : uint8_t {
  Component_Discovery,
  Cycle_Diagnostics,
  Cycle_Discovery,
  Cycle_Validation,
  Elaboration_Order_Validation,
  Invocation_Graph_Construction,
  Invocation_Graph_Validation,
  Library_Graph_Augmentation,
  Library_Graph_Construction,
  Library_Graph_Elaboration,
  Library_Graph_Validation,
  Unit_Collection,
  Unit_Elaboration
};

// The texts of a phase's start ("collecting units...") and end ("units collected.").
std::string_view Start_Text(Elaboration_Phase phase);
std::string_view End_Text(Elaboration_Phase phase);

// With -d_S, the phase's start or end text as one line on the current output; else nothing.
void Start_Phase(Elaboration_Phase phase);
void End_Phase(Elaboration_Phase phase);

// VALUE in decimal, padded on the left with blanks to WIDTH characters (the engine's traces
// and statistics).
std::string Right_Aligned(long long value, std::size_t width);

} // namespace Bindo
