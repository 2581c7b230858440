// For the library's unit tests: a reader made the way a client makes one
// (cpp_create_processor) and destroyed when the scope ends.
#pragma once

#include "libpp/reader.h"

class scoped_processor {
public:
  explicit scoped_processor(c_lang language = CLK_GNUC17, line_table_record* line_table = nullptr)
      : reader_(cpp_create_processor(language, nullptr, line_table)) {}
  ~scoped_processor() { cpp_destroy_processor(reader_); }
  scoped_processor(const scoped_processor&) = delete;
  scoped_processor& operator=(const scoped_processor&) = delete;
  cpp_processor& operator*() const { return *reader_; }
  cpp_processor* operator->() const { return reader_; }
  cpp_processor* get() const { return reader_; }

private:
  cpp_processor* reader_;
};
