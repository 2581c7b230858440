// Unit Switch.B: the binder's single-letter switches, the -d family (stack size or debug
// flags) and --RTS=. Volebind's argument scanner hands every switch it does not know itself
// to Scan_Binder_Switch. Every refusal is fatal: the program name, ": " and the message on
// standard error, status 4.
#pragma once

#include <string_view>

namespace Switch::B {

// Applies one switch that starts with '-'; never returns after an invalid one.
void Scan_Binder_Switch(std::string_view switch_chars);

} // namespace Switch::B
