// The writer shared by the stand-in Ada compiler proper and the synthetic-closure generator:
// the text of a library information (ALI) file and the ppc64le assembly of an object, from
// a plain description of the compilation. It knows the line formats and nothing of Ada
// source; callers fill the records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fake_ada {

// One W, Y or Z line.
struct with_line {
  std::string unit;   // "q%s" or "q%b"
  std::string source; // empty: the line names the unit alone
  std::string ali;
  char key = 'W'; // 'W', 'Y' (limited) or 'Z' (implicit)
  bool elaborate = false;
  bool elaborate_all = false;
};

// One U line with the lines that belong to it.
struct unit_record {
  std::string name;   // "p%b"
  std::string source; // "p.adb"
  uint32_t version = 0;
  std::vector<std::string> attributes; // two-letter codes, in order
  std::vector<with_line> withs;
  std::vector<std::string> linker_options; // L lines, as plain text
};

// One D line.
struct dependency {
  std::string source;
  std::string stamp; // 14 characters
  uint32_t checksum = 0;
  std::string unit; // "p%s", a subunit name, or empty
};

struct ali_file {
  std::string version = "VOLE Lib v16";
  char main_kind = 0;                  // 'P' or 'F' for a main subprogram, 0 for none
  std::vector<std::string> arguments;  // A lines
  std::vector<std::string> parameters; // P codes
  std::string restrictions;            // the positional R text; empty: nothing restricted
  std::vector<unit_record> units;
  std::vector<dependency> dependencies;
  std::vector<std::string> invocation_lines; // G lines without their key
};

// The ALI text, every line ended by a line feed.
std::string ali_text(const ali_file& file);

// The positional R text with no restriction set or violated.
std::string no_restrictions();

// "p%b" gives "p", "a.b%s" gives "a__b": the unit's link name.
std::string link_name(const std::string& unit);

// What an object defines and what it calls.
struct object_contents {
  std::vector<std::string> elaboration_entities; // "<unit>_E" data symbols defined
  std::string main_symbol;                       // "_ada_<name>", empty for none
  std::string main_text;                         // printed by the main with puts
  // A binder file: "main" calls this subprogram and references every entity below.
  std::string binder_main_program;
  std::vector<std::string> binder_references;
};

// ppc64le (ELF v2) assembly for the GNU assembler.
std::string assembly_text(const object_contents& contents);

// The bytes of a ppc64le (ELF v2) relocatable object that defines nothing: what a closure
// generator puts where the tools expect object files, without running the assembler.
std::string empty_object();

// Writes TEXT to PATH through a temporary file renamed into place; false on failure.
bool write_file(const std::string& path, const std::string& text);

} // namespace fake_ada
