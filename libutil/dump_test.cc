// Tests of the dump line writers: the exact text each writer produces, at indentation 0 and 4.
#include "libutil/dump.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

// Runs the writers against an in-memory stream and compares the text they leave with literals.
// capture lends the stream to a callback and returns what was written as a string. The first test
// passes it one writer at a time from a table, the second a whole nested dump, so that indentation
// and line ends are also checked across successive calls.
std::string capture(const std::function<void(FILE*)>& write) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  write(stream);
  // Closing flushes the stream and settles buffer and size, so the copy below must come after it.
  // The buffer is malloc memory that outlives the stream and is left to the caller to free.
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST(DumpTest, LinesAtIndentationZeroAndFour) {
  struct {
    const char* what;
    std::function<void(FILE*, unsigned)> write;
    const char* expected; // at indentation 0; indentation 4 adds four leading spaces
  } cases[] = {
      {"indent", [](FILE* f, unsigned w) { dump_indent(f, w); }, ""},
      {"heading", [](FILE* f, unsigned w) { dump_heading(f, w, "m_buffer"); }, "m_buffer:\n"},
      {"string", [](FILE* f, unsigned w) { dump_string_field(f, w, "file_path", "a.c"); },
       "file_path: a.c\n"},
      {"empty string", [](FILE* f, unsigned w) { dump_string_field(f, w, "name", ""); },
       "name: \n"},
      {"bool 0", [](FILE* f, unsigned w) { dump_bool_field(f, w, "flag", 0); }, "flag: false\n"},
      {"bool 1", [](FILE* f, unsigned w) { dump_bool_field(f, w, "flag", 1); }, "flag: true\n"},
      {"bool 2", [](FILE* f, unsigned w) { dump_bool_field(f, w, "flag", 2); }, "flag: true\n"},
      {"bool -1", [](FILE* f, unsigned w) { dump_bool_field(f, w, "flag", -1); }, "flag: true\n"},
      {"long min", [](FILE* f, unsigned w) { dump_long_field(f, w, "size", INT64_MIN); },
       "size: -9223372036854775808\n"},
      {"long max", [](FILE* f, unsigned w) { dump_long_field(f, w, "size", INT64_MAX); },
       "size: 9223372036854775807\n"},
      {"int", [](FILE* f, unsigned w) { dump_int_field(f, w, "count", -7); }, "count: -7\n"},
      {"unsigned max",
       [](FILE* f, unsigned w) { dump_unsigned_field(f, w, "use_count", UINT32_MAX); },
       "use_count: 4294967295\n"},
      {"none", [](FILE* f, unsigned w) { dump_none(f, w); }, "(none)\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(capture([&](FILE* f) { c.write(f, 0); }), c.expected) << c.what;
    // The prefix applies even where the table expects nothing: the bare indent case must yield
    // exactly four spaces and no newline.
    EXPECT_EQ(capture([&](FILE* f) { c.write(f, 4); }), std::string("    ") + c.expected) << c.what;
  }
}

TEST(DumpTest, NestedDumpLayout) {
  std::string text = capture([](FILE* f) {
    dump_heading(f, 0, "context");
    dump_heading(f, 2, "printer");
    dump_bool_field(f, 4, "m_show_color", 0);
    // A line whose name is computed: dump_indent supplies the four spaces, the fprintf after it
    // the text and the newline.
    dump_indent(f, 4);
    std::fprintf(f, "slot[%i]:\n", 3);
    dump_none(f, 6);
  });
  EXPECT_EQ(text, "context:\n  printer:\n    m_show_color: false\n    slot[3]:\n      (none)\n");
}

} // namespace
