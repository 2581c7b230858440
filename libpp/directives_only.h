// Directives-only preprocessing: the text of every file reaches the client unlexed and
// unexpanded, while directives ("#" at the start of a line) are carried out and C++ module
// control lines are tokenized. The scanner only finds line starts, comments and literals so
// that a "#" or a keyword inside them is not taken for a directive.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libpp/reader.h"

// The tasks of the client's callback, with their arguments after the client's data:
//   directive_only_print    (unsigned lines, const uint8_t* text, size_t length): pass the
//                           text on unchanged; it holds `lines` line ends;
//   directive_only_location (location_t): the next text starts at this location;
//   directive_only_token    (const cpp_lexeme*, location_t): a token made by a directive or
//                           a module control line.
enum directive_only_task : int {
  directive_only_print = 0,
  directive_only_location = 1,
  directive_only_token = 2,
};
using directive_only_callback = void (*)(cpp_processor* reader, int task, void* data, ...);

// Processes the buffer stack until it is empty.
void cpp_directive_only_process(cpp_processor* reader, void* data,
                                directive_only_callback callback);

// The position after the keyword (whose first byte has been matched at position - 1) and
// the blanks after it, line splices skipped; null when the text is not exactly the keyword
// followed by a byte that cannot continue an identifier.
const uint8_t* directives_only_keyword(const char* keyword, const uint8_t* position,
                                       const uint8_t* limit);
// The real byte before position, stepping back over line splices; null at the bound.
const uint8_t* directives_only_back_over_splices(const uint8_t* position, const uint8_t* bound);
