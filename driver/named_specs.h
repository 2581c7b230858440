// The named specs (what %(name) interprets), how they are defined, replaced or extended, and
// specs files: "*name:" sections, suffix rows for the compiler table, %include,
// %include_noerr and %rename. Also the two ways specs produce driver options: self specs and
// option default specs (-mcpu= and -mtune= when the user gave none).
#pragma once

#include <cstddef>
#include <string>

namespace driver {

// One row of the spec list.
struct builtin_spec {
  const char* name;
  const char* own_text;  // the text of rows that hold it themselves
  const char** variable; // a driver-wide variable for the built-in rows, else &own_text
  builtin_spec* next;
  int name_length;
  bool user;                // last defined by a user specs file
  bool allocated;           // the current text belongs to the row
  const char* default_text; // the text at program start
};

// The head of the spec list: rows made by specs files (newest first), the built-in rows in
// table order, then the target's extra rows.
extern builtin_spec* spec_list;

// Builds the spec list from the built-in and extra tables, once; later calls do nothing.
void init_spec_list();

// The current text of the spec NAME, or null when there is no such spec.
const char* lookup_spec(const char* name);
// The row of NAME (LENGTH bytes), or null.
builtin_spec* find_spec(const char* name, size_t length);

// Sets spec NAME; a TEXT of "+" and white space appends to the old text.
void define_spec(const char* name, const char* text, bool user);
// Replaces the text of the built-in row whose variable is VARIABLE.
void set_static_spec(const char** variable, const char* text, bool allocated);
// Records each built-in row's text as its default; runs at program start.
void capture_spec_defaults();
// Puts every built-in row's program-start text back.
void restore_spec_defaults();

// Reads one specs file. MAIN_FILE disables % directives; USER is stored in every spec the
// file defines.
void read_specs_file(const char* file, bool main_file, bool user);
// The file's contents with line ends normalised (malloc; the caller frees it).
char* load_specs_text(const char* file);
const char* skip_specs_blanks(const char* position);

// Interprets SPEC, whose output is driver options, and handles them as if given on the
// command line.
void run_self_spec(const char* spec);

struct option_default_spec {
  const char* name;
  const char* spec;
};
constexpr size_t option_default_spec_count = 8;
extern const option_default_spec option_default_specs[option_default_spec_count];
// Runs SPEC with its %(VALUE) replaced when NAME has a configured value.
void apply_option_default_spec(const char* name, const char* spec);
// The configured value of NAME ("cpu", "tune"), or null.
const char* configured_option_default(const char* name);

// The libkob selection spec for the static library name S and the unwinder name E.
std::string build_libkob_fragment(const char* static_name, const char* eh_name);

} // namespace driver
