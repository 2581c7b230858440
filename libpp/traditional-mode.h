// Traditional mode: the pre-standard preprocessor, which works on text instead of tokens. A
// logical line is copied into the reader's output buffer (`trad_output`) character by
// character; comments are dropped or kept, names of macros are replaced by their
// replacement text, and a function-like macro's arguments are cut out of the text and
// substituted textually, also inside string literals of the replacement. Directive lines
// are scanned into the output buffer too, which is then laid over the input buffer so that
// the directive handlers lex that text.
//
// A traditional macro with parameters keeps its replacement as a sequence of blocks back to
// back, each on an 8-byte boundary: a 32-bit text length, a 16-bit parameter number (from
// 1; 0 in the last block) and the text, the parameter following the text. `token_count`
// holds the blocks' total size. A macro without parameters keeps its plain text,
// `token_count` bytes followed by a newline.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libpp/reader.h"

struct cpp_macro_def;

// Reads the next logical line of the input into trad_output (directives are carried out and
// skipped groups left out on the way). False when the input is exhausted; its last buffer
// has then been popped.
bool trad_read_logical_line(cpp_processor* reader);
// Copies one logical line into trad_output, expanding macros. While `macro` is being
// defined, its parameters are cut out and the text is saved as its replacement. False when
// the line was a directive (already carried out) or a null directive. `rescan` is the
// internal rescan of a built-in's arguments: the output is appended to, and line ends and
// line notes are left alone.
bool trad_scan_logical_line(cpp_processor* reader, cpp_macro_def* macro, bool rescan);
// Lays `length` bytes of text over the current input buffer, whose position, end and
// next-line position are saved until trad_remove_overlay.
void trad_overlay_text(cpp_processor* reader, const uint8_t* text, size_t length);
void trad_remove_overlay(cpp_processor* reader);
// The rest of a #define line after the name as a traditional definition; null after a
// syntax error in the parameter list (the line is consumed).
cpp_macro_def* trad_create_definition(cpp_processor* reader);
// True when the replacement texts differ other than in the amount of spacing outside
// quotes; the parameter lists are the caller's to compare.
bool trad_expansions_differ(const cpp_macro_def* a, const cpp_macro_def* b);
// The replacement text with each parameter written as its name (no NUL written).
size_t trad_replacement_length(const cpp_macro_def* macro);
uint8_t* trad_copy_replacement(const cpp_macro_def* macro, uint8_t* destination);
// A traditional record keeps a pointer to its replacement (the blocks or the plain text)
// right after itself.
const uint8_t* trad_expansion(const cpp_macro_def* macro);
void set_trad_expansion(cpp_macro_def* macro, const uint8_t* text);
