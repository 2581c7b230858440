// Line writers of the debug dumps; see dump.h.
#include "libutil/dump.h"

// The field writers print their indentation through dump_indent and then the rest of the line,
// straight to the caller's stream; no depth is kept between calls, so a nested dump passes its own
// each time.
static_assert(sizeof(long) == sizeof(int64_t), "the long field is printed with %ld");

void dump_indent(FILE* stream, unsigned indent) {
  // The empty string is padded to the width taken from the argument list, which printf reads as an
  // int: 4 gives four spaces, 0 gives nothing.
  std::fprintf(stream, "%*s", static_cast<int>(indent), "");
}

void dump_heading(FILE* stream, unsigned indent, const char* name) {
  dump_indent(stream, indent);
  std::fprintf(stream, "%s:\n", name);
}

void dump_string_field(FILE* stream, unsigned indent, const char* name, const char* value) {
  dump_indent(stream, indent);
  std::fprintf(stream, "%s: %s\n", name, value);
}

void dump_bool_field(FILE* stream, unsigned indent, const char* name, int flag) {
  dump_string_field(stream, indent, name, flag != 0 ? "true" : "false");
}

void dump_long_field(FILE* stream, unsigned indent, const char* name, int64_t value) {
  dump_indent(stream, indent);
  // %ld needs a long whatever type int64_t names; the size assertion above makes this cast
  // lossless.
  std::fprintf(stream, "%s: %ld\n", name, static_cast<long>(value));
}

void dump_int_field(FILE* stream, unsigned indent, const char* name, int32_t value) {
  dump_indent(stream, indent);
  std::fprintf(stream, "%s: %i\n", name, value);
}

void dump_unsigned_field(FILE* stream, unsigned indent, const char* name, uint32_t value) {
  dump_indent(stream, indent);
  std::fprintf(stream, "%s: %u\n", name, value);
}

void dump_none(FILE* stream, unsigned indent) {
  dump_indent(stream, indent);
  std::fputs("(none)\n", stream);
}
