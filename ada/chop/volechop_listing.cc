// The reader of the compiler's unit listing.
#include "ada/chop/volechop.h"

#include <cctype>
#include <limits>

namespace Volechop {

namespace {

// The words of one line: blanks and commas separate, double quotes group.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t j = 0;
  while (j < line.size()) {
    const char c = line[j];
    if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
      ++j;
      continue;
    }
    std::string word;
    if (c == '"') {
      ++j;
      while (j < line.size()) {
        if (line[j] == '"') {
          // Inside quotes a doubled quote stands for one and the word goes on, so "a""b" gives
          // a"b. A single quote ends the word, and so does the end of the line.
          if (j + 1 < line.size() && line[j + 1] == '"') {
            word += '"';
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        word += line[j++];
      }
    } else {
      while (j < line.size() && line[j] != ' ' && line[j] != ',' && line[j] != '\t' &&
             line[j] != '\r')
        word += line[j++];
    }
    // A pair of quotes with nothing between them still adds an empty word, so it counts in the
    // size checks of Read_Listing.
    words.push_back(std::move(word));
  }
  return words;
}

// Takes decimal digits alone, without a sign. The limit of 18 digits keeps the value below 10^18,
// which fits int64_t, so the loop needs no overflow test.
std::optional<int64_t> Number(const std::string& word) {
  if (word.empty() || word.size() > 18)
    return std::nullopt;
  int64_t value = 0;
  for (unsigned char c : word) {
    if (!std::isdigit(c))
      return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "line" N "file" "offset" M from word FROM on; FROM is left after them.
bool Position(const std::vector<std::string>& words, std::size_t& from, Listed_Unit& unit) {
  // The size test comes first because the later tests index up to FROM + 4. On failure FROM and
  // UNIT are left as they were.
  if (from + 5 > words.size() || words[from] != "line" || words[from + 2] != "file" ||
      words[from + 3] != "offset")
    return false;
  const std::optional<int64_t> line = Number(words[from + 1]);
  const std::optional<int64_t> offset = Number(words[from + 4]);
  // Lines count from 1, so 0 is malformed, while offset 0 is the start of the input.
  if (!line || !offset || *line == 0)
    return false;
  unit.Start_Line = *line;
  unit.Offset = *offset;
  from += 5;
  return true;
}

} // namespace

// Two dots in a row are refused anywhere in the name, so "a..b" fails as well as "..".
bool Is_Plain_File_Name(std::string_view name) {
  return !name.empty() && name != "." && name.find('/') == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

// Units are appended to LISTING without clearing it, and those read before a bad record stay there
// when the result is false.
bool Read_Listing(std::string_view text, int64_t input_length, Listing& listing,
                  std::string& bad_name) {
  bad_name.clear();
  int64_t last_offset = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    const std::vector<std::string> words = Words(text.substr(start, end - start));
    start = end + 1;
    if (words.empty())
      continue;

    Listed_Unit unit;
    std::size_t next = 0;
    if (words[0] == "Unit") {
      if (words.size() < 3)
        return false;
      unit.Unit_Name = words[1];
      if (words[2] == "(spec)")
        unit.Kind = Unit_Kind::Spec;
      else if (words[2] == "(body)")
        unit.Kind = Unit_Kind::Body;
      else
        return false;
      next = 3;
      if (!Position(words, next, unit))
        return false;
      if (next < words.size() && words[next] == "SR") {
        unit.Has_SR = true;
        ++next;
      }
      // The file name must be the last word. The sample body record has 12 words: NEXT goes from 3
      // to 8 after the position and to 9 after SR, and 9 + 3 = 12.
      if (next + 3 != words.size() || words[next] != "file" || words[next + 1] != "name")
        return false;
      unit.File_Name = words[next + 2];
      if (!Is_Plain_File_Name(unit.File_Name)) {
        bad_name = unit.File_Name;
        return false;
      }
    } else if (words[0] == "Configuration") {
      if (words.size() < 3 || words[1] != "pragmas" || words[2] != "at")
        return false;
      unit.Kind = Unit_Kind::Config_Pragmas;
      next = 3;
      if (!Position(words, next, unit) || next != words.size())
        return false;
    } else if (words[0] == "Source_Reference") {
      if (words.size() != 5 || words[1] != "pragma" || words[2] != "for" || words[3] != "file")
        return false;
      listing.SR_File_Name = words[4];
      // This record has no offset and adds no unit, so it skips the order check below. A later one
      // replaces the name.
      continue;
    } else {
      continue;
    }
    // Equal offsets pass, as does one equal to INPUT_LENGTH.
    if (unit.Offset < last_offset || unit.Offset > input_length)
      return false;
    last_offset = unit.Offset;
    listing.Units.push_back(std::move(unit));
  }
  return true;
}

} // namespace Volechop
