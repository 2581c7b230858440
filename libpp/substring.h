// Source text read back through locations: display columns of expanded locations, the
// text between two locations, the record of which string-literal tokens were concatenated
// into one literal, and the location of a range of characters inside a string literal
// (so that a diagnostic can point into the middle of a string). Failures of the substring
// lookup come back as reason texts and are never reported here.
#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "libpp/charset.h"
#include "libpp/display_width.h"
#include "libpp/input/file_cache.h"
#include "libpp/line-map/line_map.h"
#include "libpp/reader.h"

// The display column of the byte column of `where`, or the byte column itself when its
// line cannot be read.
int compute_display_column(file_cache* cache, const expanded_location& where,
                           const char_column_policy& policy);

// The source text from `start` to `end` (inclusive) as a heap string the caller frees, or
// null. Lines after the first lose their indentation, which becomes a single space.
char* source_text_between(file_cache* cache, location_t start, location_t end);

// The locations of the tokens that were concatenated into one string literal.
struct string_concatenation {
  int32_t count;
  location_t* locations; // `count` entries, in source order
};

// From the key of a literal's first token to its concatenation record. Records live as
// long as the database, even when a later record replaces one under the same key.
struct string_concat_db {
  std::unordered_map<location_t, string_concatenation*> table;
  std::deque<string_concatenation> records;
  std::deque<std::vector<location_t>> arrays;
};

void string_concat_db_init(string_concat_db* db);
void record_string_concatenation(string_concat_db* db, int32_t count, const location_t* locations);
// True with the tokens (owned by the database) when `location` keys a record.
bool get_string_concatenation(string_concat_db* db, location_t location, int32_t* out_count,
                              location_t** out_locations);

// The location of characters [start_idx, end_idx] (caret at caret_idx) of the string
// literal at `string_location`, whose tokens may be recorded in `db` (may be null). Null
// on success with *out_location set, else the reason there is no such location.
const char* get_location_within_string(cpp_processor* reader, file_cache* cache,
                                       string_concat_db* db, location_t string_location,
                                       cpp_token_kind kind, int caret_idx, int start_idx,
                                       int end_idx, location_t* out_location);
