// Display width: how many terminal cells (display columns) a run of UTF-8 bytes takes.
// Locations store byte columns; diagnostics show display columns. Tabs advance to the next
// tab stop, East Asian wide characters take two cells, combining marks and most format
// characters none, and bytes that are not valid UTF-8 a width the caller chooses.
#pragma once

#include <cstddef>
#include <cstdint>

// How a walker counts. The walker refers to the policy; it must outlive the walker.
struct char_column_policy {
  int32_t tab_stop;             // cells between tab stops; positive
  int32_t undecoded_byte_width; // cells for one byte that does not start valid UTF-8
  int32_t (*width_callback)(uint32_t code_point);
};

// What one step of a walker consumed.
struct decoded_char {
  const uint8_t* start_byte;
  const uint8_t* next_byte;
  bool valid; // a code point was decoded (a tab counts as valid)
  uint32_t ch;
};

// Steps through a byte run one code point at a time, counting display columns. A value on
// the caller's stack; owns nothing.
class cpp_display_width_computation {
public:
  cpp_display_width_computation(const uint8_t* data, size_t length,
                                const char_column_policy& policy);
  cpp_display_width_computation(const char* data, size_t length, const char_column_policy& policy)
      : cpp_display_width_computation(reinterpret_cast<const uint8_t*>(data), length, policy) {}

  // Consumes one step and answers its width; fills *out when given. Not when done().
  int display_column_advance(decoded_char* out = nullptr);
  // Steps until at least n more cells are counted or the run ends; answers the cells
  // counted, which exceed n when a tab or wide character straddles the target.
  int display_width_advance_columns(int n);

  bool done() const { return bytes_left_ == 0; }
  int bytes_processed() const { return static_cast<int>(next_ - begin_); }
  int display_cols_processed() const { return display_cols_; }

private:
  const uint8_t* begin_;
  const uint8_t* next_;
  size_t bytes_left_;
  const char_column_policy& policy_;
  int32_t display_cols_;
};

// Display column of a 1-based byte column; columns past the end count one cell each.
int byte_to_display_column(const char* data, int data_length, int column,
                           const char_column_policy& policy);
// Byte column at which a display column is reached (the end of a wide character or tab
// that straddles it; one byte per cell past the end of the line).
int display_to_byte_column(const char* data, int data_length, int display_col,
                           const char_column_policy& policy);

// Cells taken by a code point: 0, 1 or 2. Values above U+10FFFF count 1.
int32_t codepoint_display_width(uint32_t code_point);
bool is_printable_codepoint(uint32_t code_point);
bool is_combining_codepoint(uint32_t code_point);
// Light box-drawing character for direction bits 1 up, 2 down, 4 left, 8 right.
uint32_t box_drawing_char(unsigned direction_bits);

// Row counts of the generated range tables (for tests and dumps).
size_t width_table_row_count();
size_t printable_table_row_count();
size_t combining_table_row_count();
