// Shared by the preprocessor benchmarks: the input copied as the file layer leaves a file
// (a newline after the text, then padding the line cleaner may read), and the release of a
// line table a run filled.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libpp/line-map/line_map.h"

inline void fill_padded_copy(uint8_t* copy, const std::string& source) {
  std::memcpy(copy, source.data(), source.size());
  std::memset(copy + source.size(), 0, 16);
  copy[source.size()] = '\n';
}

inline void release_line_table(line_table_record* table) {
  line_table_release(table);
  line_table = nullptr;
}
