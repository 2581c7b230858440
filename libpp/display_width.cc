// Display width of UTF-8 text, over the range tables generated from the Unicode character
// database (libpp/unicode/width_tables.inc). These run for every character of every quoted
// source line, so nothing here allocates and code points below U+0300 skip the table.
#include "libpp/display_width.h"

#include "libpp/charset.h"
#include "libutil/check.h"

namespace {
#include "libpp/unicode/width_tables.inc"

static_assert(width_table_rows > 1 && printable_table_rows > 1 && combining_table_rows > 1);

// Halving search over rows [1, count): the first row whose end is at or above the code
// point; `count` when the code point is past the last row.
size_t search_rows(const uint32_t* ends, size_t count, uint32_t code_point) {
  size_t begin = 1;
  size_t len = count - 1;
  while (len != 0) {
    size_t half = len / 2;
    size_t middle = begin + half;
    if (code_point > ends[middle]) {
      begin = middle + 1;
      len -= half + 1;
    } else {
      len = half;
    }
  }
  return begin;
}

bool lookup_flag(const uint32_t* ends, const uint8_t* values, size_t count, uint32_t code_point) {
  if (code_point <= ends[0])
    return values[0] != 0;
  size_t row = search_rows(ends, count, code_point);
  return row == count ? false : values[row] != 0;
}

} // namespace

cpp_display_width_computation::cpp_display_width_computation(const uint8_t* data, size_t length,
                                                             const char_column_policy& policy)
    : begin_(data), next_(data), bytes_left_(length), policy_(policy), display_cols_(0) {
  KOB_CHECK(policy.tab_stop > 0);
  KOB_CHECK(policy.width_callback != nullptr);
}

int cpp_display_width_computation::display_column_advance(decoded_char* out) {
  KOB_CHECK(bytes_left_ != 0);
  const uint8_t* start = next_;
  int width;
  bool valid = true;
  uint32_t ch = 0;
  if (*next_ == '\t') {
    ++next_;
    --bytes_left_;
    width = policy_.tab_stop - display_cols_ % policy_.tab_stop;
    ch = '\t';
  } else if (*next_ < 0x80) {
    // ASCII, the common case: what the decoder would answer, without calling it.
    ch = *next_++;
    --bytes_left_;
    width = policy_.width_callback(ch);
  } else {
    cppchar_t c;
    if (decode_utf8_char(&next_, &bytes_left_, &c) != 0) {
      // Not valid UTF-8 (or cut off by the end of the run): one byte, the caller's width.
      ++next_;
      --bytes_left_;
      width = policy_.undecoded_byte_width;
      valid = false;
    } else {
      width = policy_.width_callback(c);
      ch = c;
    }
  }
  if (out != nullptr) {
    out->start_byte = start;
    out->next_byte = next_;
    out->valid = valid;
    out->ch = ch;
  }
  display_cols_ += width;
  return width;
}

int cpp_display_width_computation::display_width_advance_columns(int n) {
  int counted = 0;
  while (counted < n && !done())
    counted += display_column_advance();
  return counted;
}

int byte_to_display_column(const char* data, int data_length, int column,
                           const char_column_policy& policy) {
  int excess = column - data_length;
  if (excess < 0)
    excess = 0;
  int walk = column - excess;
  if (walk < 0)
    walk = 0;
  cpp_display_width_computation dw(data, static_cast<size_t>(walk), policy);
  while (!dw.done())
    dw.display_column_advance();
  return dw.display_cols_processed() + excess;
}

int display_to_byte_column(const char* data, int data_length, int display_col,
                           const char_column_policy& policy) {
  cpp_display_width_computation dw(data, static_cast<size_t>(data_length < 0 ? 0 : data_length),
                                   policy);
  int available = dw.display_width_advance_columns(display_col);
  int missing = display_col - available;
  if (missing < 0)
    missing = 0;
  return dw.bytes_processed() + missing;
}

int32_t codepoint_display_width(uint32_t code_point) {
  if (code_point <= 0x2FF)
    return 1;
  size_t row = search_rows(width_table_ends, width_table_rows, code_point);
  return row == width_table_rows ? 1 : width_table_values[row];
}

bool is_printable_codepoint(uint32_t code_point) {
  return lookup_flag(printable_table_ends, printable_table_values, printable_table_rows,
                     code_point);
}

bool is_combining_codepoint(uint32_t code_point) {
  return lookup_flag(combining_table_ends, combining_table_values, combining_table_rows,
                     code_point);
}

uint32_t box_drawing_char(unsigned direction_bits) {
  // Indexed by the bits up (1), down (2), left (4), right (8).
  static const uint32_t table[16] = {
      0x0020, 0x2575, 0x2577, 0x2502, 0x2574, 0x2518, 0x2510, 0x2524,
      0x2576, 0x2514, 0x250C, 0x251C, 0x2500, 0x2534, 0x252C, 0x253C,
  };
  return table[direction_bits & 0xF];
}

size_t width_table_row_count() {
  return width_table_rows;
}
size_t printable_table_row_count() {
  return printable_table_rows;
}
size_t combining_table_row_count() {
  return combining_table_rows;
}
