// Test support for the option handlers' unit tests: a fixture whose suite brings the global
// diagnostics context up and down, so that the handlers can report. Suites of the same
// program that do not use it (death tests among them) run without a live context. The
// option arena is set up on first use and stays, as in the programs.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "diagnostics/context.h"
#include "options/decode.h"
#include "options/option_table.h"

class handler_test : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Option texts live in the option arena, which the handlers expect to exist.
    if (!option_obstack.chunk)
      option_obstack_init();
    diagnostics::global_context->initialize(static_cast<int>(option_count));
  }
  static void TearDownTestSuite() { diagnostics::global_context->finish(); }
};

// The messages quote with ` and ' under the C locale; one quote character keeps the
// expectations readable.
inline std::string with_plain_quotes(std::string text) {
  for (char& ch : text)
    if (ch == '`')
      ch = '\'';
  return text;
}
