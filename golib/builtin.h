// Go's predeclared numeric aliases for the Go family: a byte and a Unicode code point.
#pragma once

#include <cstdint>

namespace golib {

using byte = uint8_t;
using rune = int32_t;

} // namespace golib
