// Line writers of the debug dumps. Every dump of the diagnostics machinery and of the
// structures beneath it writes indented "name: value" lines through these, so all dumps
// share one layout. Each writer starts its line with indent spaces.
#pragma once

#include <cstdint>
#include <cstdio>

// The indentation alone, without a newline (for lines a dump finishes itself).
void dump_indent(FILE* stream, unsigned indent);
// "name:" and a newline.
void dump_heading(FILE* stream, unsigned indent, const char* name);
void dump_string_field(FILE* stream, unsigned indent, const char* name, const char* value);
// "true" for any non-zero flag, else "false".
void dump_bool_field(FILE* stream, unsigned indent, const char* name, int flag);
void dump_long_field(FILE* stream, unsigned indent, const char* name, int64_t value);
void dump_int_field(FILE* stream, unsigned indent, const char* name, int32_t value);
void dump_unsigned_field(FILE* stream, unsigned indent, const char* name, uint32_t value);
// "(none)": the dumped thing is empty or absent.
void dump_none(FILE* stream, unsigned indent);
