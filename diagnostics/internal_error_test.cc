// The pieces of the internal-error report: source-path trimming and the frame and error
// callbacks given to the backtrace library.
#include "diagnostics/internal_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace diagnostics {
extern const char* const context_source_path;
}

using namespace diagnostics;

namespace {

// The directory above this library's own directory, with its trailing "/".
std::string source_tree() {
  std::string own = context_source_path; // .../diagnostics/context.cc
  std::string dir = own.substr(0, own.rfind('/'));
  return dir.substr(0, dir.rfind('/') + 1);
}

TEST(InternalError, TrimmedSourcePath) {
  std::string tree = source_tree();
  struct {
    std::string path;
    const char* expected;
  } cases[] = {
      {tree + "options/decode.cc", "options/decode.cc"},
      {tree + "diagnostics/sink.cc", "sink.cc"},
      {tree + "diagnosticsx/unit.cc", "diagnosticsx/unit.cc"},
      {"../../other/file.cc", "other/file.cc"},
      {"relative.cc", "relative.cc"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(trimmed_source_path(c.path.c_str()), c.expected) << c.path;
}

std::string frame_output(int* counter, const char* file, const char* function, int* result) {
  testing::internal::CaptureStderr();
  *result = print_backtrace_frame(counter, 0x1234, file, 7, function);
  return testing::internal::GetCapturedStderr();
}

TEST(InternalError, FramePrintingDemanglesAndCounts) {
  int counter = 0;
  int result = -1;
  EXPECT_EQ(frame_output(&counter, "a/b.cc", "_Z3fooi", &result), "0x1234 foo(int)\n\ta/b.cc:7\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(counter, 1);
  // Neither file nor function: silent, not counted.
  EXPECT_EQ(frame_output(&counter, nullptr, nullptr, &result), "");
  EXPECT_EQ(counter, 1);
  // A name that does not demangle prints as it is; no function prints "???".
  EXPECT_EQ(frame_output(&counter, nullptr, "plain_c", &result), "0x1234 plain_c\n\t???:7\n");
  EXPECT_EQ(frame_output(&counter, "x.cc", nullptr, &result), "0x1234 ???\n\tx.cc:7\n");
  EXPECT_EQ(counter, 3);
}

TEST(InternalError, FramesInsideTheReportingUnitAreSkippedFirst) {
  int counter = 0;
  int result = -1;
  EXPECT_EQ(frame_output(&counter, "/src/diagnostics/report.cc", "f", &result), "");
  EXPECT_EQ(counter, 0);
  frame_output(&counter, "/src/x.cc", "g", &result);
  // Once the list has started, the same unit prints.
  EXPECT_NE(frame_output(&counter, "/src/diagnostics/report.cc", "f", &result), "");
  EXPECT_EQ(counter, 2);
}

TEST(InternalError, StopNamesEndTheList) {
  const char* stops[] = {"main", "_ZN8toplevel4mainEv", "run_one_pass", "_Z12compile_unitv"};
  for (const char* name : stops) {
    int counter = 0;
    int result = -1;
    EXPECT_EQ(frame_output(&counter, "m.cc", name, &result), "") << name;
    EXPECT_EQ(result, 1) << name;
  }
  // Only the whole name, or the name followed by its parameter list, stops.
  int counter = 0;
  int result = -1;
  EXPECT_NE(frame_output(&counter, "m.cc", "main_loop", &result), "");
  EXPECT_EQ(result, 0);
}

TEST(InternalError, AtMostTwentyFrames) {
  int counter = 0;
  int result = 0;
  for (int i = 0; i < 20; ++i)
    frame_output(&counter, "f.cc", "f", &result);
  EXPECT_EQ(counter, 20);
  EXPECT_EQ(frame_output(&counter, "f.cc", "f", &result), "");
  EXPECT_EQ(result, 1);
}

TEST(InternalError, ErrorCallback) {
  testing::internal::CaptureStderr();
  print_backtrace_error(nullptr, "no debug info", -1);
  print_backtrace_error(nullptr, "alone", 0);
  print_backtrace_error(nullptr, "open", ENOENT);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string("alone\nopen: ") + std::strerror(ENOENT) + "\n");
}

} // namespace
