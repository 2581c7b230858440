// Unit Volechop: the source splitter. The one thing of it that callers other than the program use
// is the reader of the unit listing that the compiler writes in its unit-listing mode
// (-voles -voleu), one record per line:
//
//   Unit P (spec) line 1, file offset 0, file name p.ads
//   Unit P (body) line 12, file offset 230, SR, file name p.adb
//   Configuration pragmas at line 1, file offset 0
//   Source_Reference pragma for file "orig.ada"
//
// Words are separated by blanks and commas; a word in double quotes may hold blanks and
// commas (a doubled quote inside stands for one). Other lines are not records and are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Volechop {

enum class Unit_Kind : uint8_t { Spec, Body, Config_Pragmas };

struct Listed_Unit {
  Unit_Kind Kind = Unit_Kind::Spec;
  std::string Unit_Name;  // empty for configuration pragmas
  std::string File_Name;  // the file to write; empty for configuration pragmas
  int64_t Start_Line = 0; // from 1
  int64_t Offset = 0;     // byte offset in the input
  bool Has_SR = false;    // the input already holds a Source_Reference pragma for it
};

struct Listing {
  std::vector<Listed_Unit> Units; // in the order listed
  // The file named by the input's own Source_Reference pragma, if any.
  std::optional<std::string> SR_File_Name;
};

// Reads TEXT into LISTING. False on a malformed record, on offsets that go backwards or lie
// beyond INPUT_LENGTH, and on a unit file name that is not a plain name in the output
// directory (empty, ".", a directory separator or ".."); BAD_NAME is then that name.
bool Read_Listing(std::string_view text, int64_t input_length, Listing& listing,
                  std::string& bad_name);

// Whether NAME may be written into the output directory as it stands.
bool Is_Plain_File_Name(std::string_view name);

} // namespace Volechop
