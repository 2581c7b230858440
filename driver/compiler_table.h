// How each input is compiled: the table that maps file-name suffixes and language names to
// the specs that compile them, and the loop that makes every input current in turn and runs
// its spec (twice under -fcompare-debug, comparing the final-insns dumps).
#pragma once

#include <cstddef>
#include <vector>

#include "driver/spec_state.h"

namespace driver {

// The built-in rows, in table order, followed by an all-null row.
constexpr size_t builtin_compiler_count = 128;
extern const compiler_entry builtin_compilers[builtin_compiler_count + 1];

// The working table: a copy of the built-in rows (without the null row) that specs files
// append to. It is searched from its last row towards its first, so later rows win.
extern std::vector<compiler_entry> compiler_table;
// Fills compiler_table with the built-in rows.
void init_compiler_table();

// The compiler of an input named NAME (LENGTH bytes), or of LANGUAGE when it is given; null
// for linker inputs and unknown languages ("language %s not recognized" is reported then).
const compiler_entry* find_compiler(const char* name, size_t length, const char* language);

// Makes NAME the current input: name, base name, suffix and lengths in current_input.
void set_input_file(const char* name);

// Compiles every input of input_table; inputs without a compiler are marked in
// EXPLICIT_LINK_INPUTS for the link step. Failed inputs raise the error count.
void do_spec_on_infiles(std::vector<unsigned char>& explicit_link_inputs);

// Compares the two final-insns dumps of a -fcompare-debug run: 0 equal, 1 different or
// unreadable (with an error naming the current input).
int compare_debug_dumps(char* const names[2]);

} // namespace driver
