// What the program tests cannot reach from a command line: the version line when the
// compiler proper's version differs from the driver's, and the order in which the query
// step picks one of several queries.
#include "driver/queries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver/multilib.h"
#include "driver/option_handler.h"
#include "driver/prefixes.h"
#include "driver/spec_state.h"

namespace {

std::string configuration_text() {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  driver::print_configuration(stream);
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST(queries_test, configuration_block) {
  struct {
    const char* compiler_version;
    const char* version_line;
  } cases[] = {
      {nullptr, "kob version 16.2.0 (KOB) \n"},
      {"16.2.0", "kob version 16.2.0 (KOB) \n"},
      // A prefix of the driver's version, or a longer text, is another version.
      {"16.2", "kob driver version 16.2.0 (KOB) executing kob version 16.2\n"},
      {"16.2.0.1", "kob driver version 16.2.0 (KOB) executing kob version 16.2.0.1\n"},
  };
  for (const auto& c : cases) {
    driver::compiler_version_text = c.compiler_version;
    const std::string text = configuration_text();
    EXPECT_EQ(text.rfind("Target: powerpc64le-linux-olm\nConfigured with: ", 0), 0u) << text;
    EXPECT_NE(text.find("\nThread model: posix\n"
                        "Supported LTO compression algorithms: zlib zstd\n"),
              std::string::npos)
        << text;
    const std::string line = c.version_line;
    ASSERT_GE(text.size(), line.size());
    EXPECT_EQ(text.substr(text.size() - line.size()), line)
        << "compiler version " << (c.compiler_version ? c.compiler_version : "(null)");
  }
  driver::reset_query_state();
}

// Several queries on one command line: only the first in the fixed order is answered.
class query_order_test : public ::testing::Test {
protected:
  void TearDown() override {
    driver::reset_query_state();
    driver::print_multi_lib_requested = driver::print_multi_directory_requested = false;
    driver::print_multiarch_requested = driver::print_multi_os_directory_requested = false;
    driver::sysroot = driver::sysroot_suffix = nullptr;
    driver::multilib_dir = driver::multilib_os_dir = driver::multiarch_dir = nullptr;
  }
  static std::string answer(int* result) {
    ::testing::internal::CaptureStdout();
    *result = driver::answer_queries();
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(query_order_test, first_query_wins) {
  driver::multilib_os_dir = "../lib64";
  driver::multiarch_dir = "powerpc64le-linux-olm";
  driver::sysroot = "/sysroot";
  struct step {
    void (*ask)();
    const char* answer;
  } steps[] = {
      // Asked from the last in the order to the first; each new one takes over.
      {[] { driver::print_multi_os_directory_requested = true; }, "../lib64\n"},
      {[] { driver::print_sysroot_requested = true; }, "/sysroot\n"},
      {[] { driver::print_multiarch_requested = true; }, "powerpc64le-linux-olm\n"},
      {[] { driver::print_multi_directory_requested = true; }, ".\n"},
      {[] { driver::print_prog_name = "no-such-program-anywhere"; }, "no-such-program-anywhere\n"},
      {[] { driver::print_file_name = "no-such-file-anywhere.a"; }, "no-such-file-anywhere.a\n"},
      {[] { driver::print_autofdo_version_requested = true; }, "3\n"},
  };
  for (const step& s : steps) {
    s.ask();
    int result = -1;
    EXPECT_EQ(answer(&result), s.answer);
    EXPECT_EQ(result, 0) << s.answer;
  }
}

TEST_F(query_order_test, sysroot_and_its_suffix) {
  driver::print_sysroot_requested = true;
  int result = -1;
  EXPECT_EQ(answer(&result), "");
  EXPECT_EQ(result, 0);
  driver::sysroot = "/root";
  driver::sysroot_suffix = "/m32";
  EXPECT_EQ(answer(&result), "/root/m32\n");
}

TEST_F(query_order_test, nothing_asked_goes_on_to_compile) {
  int result = -1;
  EXPECT_EQ(answer(&result), "");
  EXPECT_EQ(result, 1);
}

TEST(queries_test, empty_completion_prefix_is_not_an_error) {
  decoded_option decoded[2] = {};
  decoded[0].option_index = opt__completion_eq_;
  decoded[0].error_bits = error_missing_argument;
  decoded[1].option_index = opt__help_eq_;
  decoded[1].error_bits = error_missing_argument;
  driver::accept_empty_completion_prefix(decoded, 2);
  EXPECT_EQ(decoded[0].error_bits, 0);
  EXPECT_STREQ(decoded[0].argument, "");
  // Other options keep their errors.
  EXPECT_EQ(decoded[1].error_bits, error_missing_argument);
  EXPECT_EQ(decoded[1].argument, nullptr);
}

} // namespace
