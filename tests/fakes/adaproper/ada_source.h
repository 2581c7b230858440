// What the stand-in Ada compiler proper reads of a source text: its compilation units (the
// context clause, the header, where each unit starts and ends), the unit pragmas, the stubs
// of subunits, and the comment directives ("--! word: text") by which a test says what a
// real compiler would decide. It is a token scanner with a nesting count, not a parser:
// enough for the Ada of tests and of ordinary library sources.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace fake_ada {

struct context_with {
  std::string unit; // lower case, dotted
  bool limited = false;
  bool elaborate = false;
  bool elaborate_all = false;
  int line = 0, column = 0; // of the withed name
};

struct directive {
  std::string word; // "error", "sleep", ...
  std::string text; // after the colon, blanks trimmed
  int line = 0, column = 0;
};

struct compilation_unit {
  std::string name;         // lower case, dotted ("p.q")
  std::string written_name; // as written ("P.Q")
  bool is_body = false;
  bool is_subprogram = false;
  bool is_function = false;
  bool is_generic = false;
  bool has_parameters = false;
  std::string separate_parent; // lower case, for a subunit
  std::vector<context_with> withs;
  std::vector<std::string> stubs; // lower case simple names of "is separate" bodies
  std::vector<std::string> linker_options;
  bool elaborate_body = false, preelaborate = false, pure = false;
  // Where the unit starts (its line starts there) and the first byte after it.
  std::size_t offset = 0, end = 0;
  int line = 1;
  bool source_reference = false; // a Source_Reference pragma precedes it
};

struct configuration_pragmas {
  std::size_t offset = 0;
  int line = 0;
};

struct source_text {
  std::vector<compilation_unit> units;
  std::vector<configuration_pragmas> configuration; // leading pragmas of a unit
  std::vector<directive> directives;
  std::string source_reference_file; // of a Source_Reference pragma, if any
  // pragma Import (Convention, Entity, "link name"): entity in lower case, link name.
  std::vector<std::pair<std::string, std::string>> imports;
  // The first syntax problem: a message and its place (line 0 when none).
  std::string error;
  int error_line = 0, error_column = 0;
};

// Reads TEXT (the whole file).
source_text read_source(const std::string& text);

} // namespace fake_ada
