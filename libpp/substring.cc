// Source text, string concatenations and substring locations over the line table and the
// file cache.
#include "libpp/substring.h"

#include <cstring>
#include <string>

#include "libpp/interpret.h"
#include "libpp/ucn.h"
#include "libutil/check.h"
#include "libutil/memory.h"

namespace {

// A missing name matches nothing, not even another missing name, so a line map without a file name
// is rejected by the callers.
bool same_name(const char* a, const char* b) {
  return a && b && strcmp(a, b) == 0;
}

// Concatenations are keyed by the spelling point of the first token, reduced to the start
// of its range, so that lookups through macro expansions and ranged locations agree.
location_t concatenation_key(location_t location) {
  location_t spelled = linemap_resolve_location(line_table, location, spelling_point);
  location_t key = location_source_range(line_table, spelled).start;
  // The start of a range can itself be an ad-hoc location, whose number stands for a table entry
  // and not for a position. Reducing it to the plain locus gives equal positions equal keys.
  if (is_adhoc_location(key))
    key = adhoc_locus(line_table, key);
  return key;
}

} // namespace

int compute_display_column(file_cache* cache, const expanded_location& where,
                           const char_column_policy& policy) {
  // Without a file, line or column there is nothing to measure, so the byte column is returned as
  // it is, 0 included.
  if (where.file == nullptr || where.file[0] == 0 || where.line == 0 || where.column == 0)
    return where.column;
  text_span line = read_line_num(cache, where.file, static_cast<size_t>(where.line));
  if (line.data == nullptr)
    return where.column;
  return byte_to_display_column(line.data, static_cast<int>(line.length), where.column, policy);
}

char* source_text_between(file_cache* cache, location_t start, location_t end) {
  // The two aspects choose opposite ends when a location carries a range: the beginning for start
  // and the end for end, so both outer tokens are included whole.
  const expanded_location s = expand_location_in_table(start, aspect_start);
  const expanded_location e = expand_location_in_table(end, aspect_finish);
  if (s.file == nullptr || e.file == nullptr || strcmp(s.file, e.file) != 0)
    return nullptr;
  // Ruling out reversed ends here keeps the unsigned length computed below from wrapping around.
  if (e.line < s.line || (e.line == s.line && e.column < s.column))
    return nullptr;
  // Column 0 means that the column is unknown, and the text cannot be cut without one.
  if (s.column == 0 || e.column == 0)
    return nullptr;

  const size_t s_col = static_cast<size_t>(s.column);
  const size_t e_col = static_cast<size_t>(e.column);
  if (s.line == e.line) {
    text_span line = read_line_num(cache, s.file, static_cast<size_t>(s.line));
    if (line.data == nullptr || line.length == 0 || line.length < e_col)
      return nullptr;
    // Columns count from 1 and the end is inclusive: columns 3 to 5 start at offset 2 and take 3
    // bytes.
    return strndup_or_exit(line.data + s_col - 1, e_col - s_col + 1);
  }

  // Lines are joined without a line break. With a start at column 5, "foo (a," followed by an
  // indented "b)" gives "(a," then one space for the indentation, then "b)": "(a, b)". A following
  // line without indentation is appended directly.
  std::string text;
  for (int number = s.line; number <= e.line; number++) {
    text_span line = read_line_num(cache, s.file, static_cast<size_t>(number));
    if (line.data == nullptr)
      return nullptr;
    const bool first = number == s.line;
    const bool last = number == e.line;
    // An empty last line cannot contain the end column, so the request fails; an empty line in
    // between adds nothing. An empty first line goes on to the check below, which accepts only
    // start column 1.
    if (line.length == 0) {
      if (last)
        return nullptr;
      if (!first)
        continue;
    }
    size_t from = 0;
    size_t to = line.length;
    if (first) {
      // A start just past the last byte is allowed and contributes no text from this line.
      if (line.length < s_col - 1)
        return nullptr;
      from = s_col - 1;
    }
    if (last) {
      if (line.length < e_col)
        return nullptr;
      to = e_col;
    }
    if (!first) {
      size_t indent = from;
      // The skip stops at the end of the wanted part, so a range that ends inside the indentation
      // adds just the single space.
      while (indent < to && (line.data[indent] == ' ' || line.data[indent] == '\t'))
        indent++;
      if (indent > from)
        text += ' ';
      from = indent;
    }
    text.append(line.data + from, to - from);
  }
  return strdup_or_exit(text.c_str());
}

// The table points into records, and those point into arrays, so the three must be emptied
// together.
void string_concat_db_init(string_concat_db* db) {
  db->table.clear();
  db->table.reserve(64);
  db->records.clear();
  db->arrays.clear();
}

void record_string_concatenation(string_concat_db* db, int32_t count, const location_t* locations) {
  // A single token is no concatenation; callers must pass at least two locations.
  if (count < 2 || locations == nullptr)
    internal_check_failed(__FILE__, __LINE__, "record_string_concatenation");
  const location_t key = concatenation_key(locations[0]);
  // Unrelated literals could share these reserved locations, so nothing is recorded under them.
  if (key == UNKNOWN_LOCATION || key == BUILTINS_LOCATION)
    return;
  // Appending to a deque does not move its existing elements, so the pointers kept in the table
  // and in earlier records stay valid as the database grows.
  std::vector<location_t>& array = db->arrays.emplace_back(locations, locations + count);
  string_concatenation& record = db->records.emplace_back();
  record.count = count;
  record.locations = array.data();
  // A second record under the same key takes over the table entry, while the old one stays in the
  // deque for anyone still holding its locations.
  db->table[key] = &record;
}

bool get_string_concatenation(string_concat_db* db, location_t location, int32_t* out_count,
                              location_t** out_locations) {
  if (out_count == nullptr || out_locations == nullptr)
    internal_check_failed(__FILE__, __LINE__, "get_string_concatenation");
  // The key comes from the first token when recording, so asking with a later token of the same
  // literal does not find the record. On false the outputs are left untouched.
  const location_t key = concatenation_key(location);
  if (key == UNKNOWN_LOCATION || key == BUILTINS_LOCATION)
    return false;
  auto found = db->table.find(key);
  if (found == db->table.end())
    return false;
  *out_count = found->second->count;
  *out_locations = found->second->locations;
  return true;
}

// Works in stages: find the tokens of the literal, read the source text of each, pair it with the
// location of its first column, let literal_byte_ranges map the literal's contents to locations,
// then pick the three requested entries. Any stage that cannot be exact ends the lookup with a
// reason.
const char* get_location_within_string(cpp_processor* reader, file_cache* cache,
                                       string_concat_db* db, location_t string_location,
                                       cpp_token_kind kind, int caret_idx, int start_idx,
                                       int end_idx, location_t* out_location) {
  if (out_location == nullptr)
    internal_check_failed(__FILE__, __LINE__, "get_location_within_string");
  if (reader == nullptr)
    internal_check_failed(__FILE__, __LINE__, "get_substring_ranges_for_loc");
  if (string_location == UNKNOWN_LOCATION)
    return "unknown location";
  if (reader->options.expansion_tracking != 2)
    return "track_macro_expansion != 2";
  // After a #line directive the recorded file and line may no longer name the physical line that
  // the file cache would read.
  if (line_table->seen_line_directive)
    return "seen line directive";

  // Without a record the literal is treated as one token, and tokens points at the parameter
  // itself, which lives until the return.
  int32_t count = 1;
  location_t* tokens = &string_location;
  if (db) {
    int32_t found_count = 0;
    location_t* found = nullptr;
    if (get_string_concatenation(db, string_location, &found_count, &found)) {
      count = found_count;
      tokens = found;
    }
  }

  std::vector<std::string> texts;
  std::vector<literal_location_reader> readers;
  texts.reserve(static_cast<size_t>(count));
  readers.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; i++) {
    const source_extent x = location_source_range(line_table, tokens[i]);
    // Locations below the lowest macro location are ordinary ones and must be small enough to
    // carry columns. For a token from a macro expansion only a range of a single point is
    // accepted.
    if (x.start < linemap_lowest_macro_location(line_table)) {
      if (x.start >= LINE_MAP_MAX_LOCATION_WITH_COLS)
        return "range starts after LINE_MAP_MAX_LOCATION_WITH_COLS";
      if (x.finish >= LINE_MAP_MAX_LOCATION_WITH_COLS)
        return "range ends after LINE_MAP_MAX_LOCATION_WITH_COLS";
    } else if (x.start != x.finish) {
      return "macro expansion";
    }
    const expanded_location s = expand_location_1(line_table, x.start, aspect_start);
    const expanded_location f = expand_location_1(line_table, x.finish, aspect_finish);
    // Two null names pass this test; the empty span chosen below then ends the lookup as an
    // unreadable line.
    if (s.file != f.file)
      return "range endpoints are in different files";
    if (s.line != f.line)
      return "range endpoints are on different lines";
    if (f.column < s.column)
      return "range endpoints are reversed";
    text_span line =
        s.file ? read_line_num(cache, s.file, static_cast<size_t>(s.line)) : text_span{};
    if (line.data == nullptr)
      return "unable to read source line";
    // Checked before the subtraction below, which would turn negative and become a huge size.
    if (s.column < 1)
      return "zero start column";
    // Both columns are included: columns 5 to 9 make 5 bytes, and the line must then have at least
    // 4 + 5 = 9.
    const size_t n = static_cast<size_t>(f.column - s.column + 1);
    if (line.length < static_cast<size_t>(s.column - 1) + n)
      return "line is not wide enough";
    // Copied, so the text does not depend on the cache's buffer while further lines are read.
    texts.emplace_back(line.data + (s.column - 1), n);

    const ordinary_map* start_map = nullptr;
    const ordinary_map* finish_map = nullptr;
    linemap_resolve_location(line_table, x.start, spelling_point, &start_map);
    linemap_resolve_location(line_table, x.finish, spelling_point, &finish_map);
    if (start_map == nullptr || finish_map == nullptr)
      return "failed to get ordinary maps";
    // Two different maps are fine as long as they name the same file, since a new map can begin in
    // the middle of a token.
    if (start_map != finish_map && !same_name(start_map->to_file, finish_map->to_file))
      return "start and finish are spelled in different ordinary maps";
    if (!same_name(start_map->to_file, s.file))
      return "mismatching file after resolving linemap";

    // A map that began in the middle of a token encodes the token's line; the map of its
    // end does.
    literal_location_reader& token_reader = readers.emplace_back();
    token_reader.next_loc = linemap_location_for_line_and_column(
        line_table, finish_map, static_cast<uint32_t>(s.line), static_cast<uint32_t>(s.column));
    // The low range_bits of a location are reserved for a packed range, so neighbouring columns
    // lie this far apart: with 5 bits the step is 32.
    token_reader.step = 1 << finish_map->range_bits;
  }

  // These entries only point into texts, so they are built once texts is complete and must not
  // outlive it.
  std::vector<cpp_string> strings;
  strings.reserve(texts.size());
  for (const std::string& text : texts)
    strings.push_back({text.size(), reinterpret_cast<const uint8_t*>(text.data())});
  escape_range_list ranges;
  if (const char* reason = literal_byte_ranges(reader, strings.data(), readers.data(),
                                               strings.size(), &ranges, kind))
    return reason;
  // The three indices are checked only against the number of entries, not against each other, and
  // an empty result rejects them all. The output is written after the last check, so a failure
  // leaves it unchanged.
  if (caret_idx < 0 || caret_idx >= ranges.count)
    return "caret_idx out of range";
  if (start_idx < 0 || start_idx >= ranges.count)
    return "start_idx out of range";
  if (end_idx < 0 || end_idx >= ranges.count)
    return "end_idx out of range";
  *out_location =
      make_range_location(line_table, ranges.ranges[caret_idx].start,
                          ranges.ranges[start_idx].start, ranges.ranges[end_idx].finish);
  return nullptr;
}
