// The driver's urlifier: quoted option spellings go to the option's manual entry, a fixed set
// of pragma names to their pages, everything else nowhere.
#include "driver/urlifier.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "options/doc_urls.h"

namespace {

std::string url_of(const driver::kob_urlifier& u, const char* text, size_t length) {
  char* url = u.url_for_quoted_text(text, length);
  std::string result = url ? url : "(none)";
  std::free(url);
  return result;
}

TEST(Urlifier, QuotedTexts) {
  const std::string root = option_documentation_root;
  struct {
    const char* text;
    std::string expected; // "(none)" for no link
  } cases[] = {
      {"-Werror", root + "kob/Warning-Options.html#index-Werror"},
      // A negative spelling goes to the positive option's entry.
      {"-Wno-error", root + "kob/Warning-Options.html#index-Werror"},
      {"#pragma weak", root + "kob/Weak-Pragmas.html"},
      {"#pragma KOB diagnostic", root + "kob/Diagnostic-Pragmas.html"},
      {"#pragma KOB visibility pop", root + "kob/Visibility-Pragmas.html"},
      {"#pragma KOB unroll", root + "kob/Loop-Specific-Pragmas.html#index-pragma-KOB-unroll-n"},
      {"#pragma scalar_storage_order", root + "kob/Structure-Layout-Pragmas.html"},
      // A row that only begins with the quoted text is no match.
      {"#pragma wea", "(none)"},
      {"#pragma KOB", "(none)"},
      {"#pragma weak2", "(none)"},
      {"#pragma unknown", "(none)"},
      // No option page and no row.
      {"-fsanitize=", "(none)"},
      {"-no-such-option", "(none)"},
      {"-", "(none)"},
      {"unsigned int", "(none)"},
      {"", "(none)"},
  };
  auto u = std::unique_ptr<driver::kob_urlifier>(driver::make_kob_urlifier(0));
  for (const auto& c : cases)
    EXPECT_EQ(url_of(*u, c.text, std::strlen(c.text)), c.expected) << "for: " << c.text;
}

// The text is a slice of a longer message: only LENGTH bytes count.
TEST(Urlifier, OnlyTheGivenBytesCount) {
  const std::string root = option_documentation_root;
  driver::kob_urlifier u(0);
  const char message[] = "-Werror and #pragma weak are quoted";
  EXPECT_EQ(url_of(u, message, 7), root + "kob/Warning-Options.html#index-Werror");
  EXPECT_EQ(url_of(u, message + 12, 12), root + "kob/Weak-Pragmas.html");
  EXPECT_EQ(url_of(u, message + 12, 11), "(none)");
}

TEST(Urlifier, DocumentationUrlJoinsTheRoot) {
  char* url = driver::documentation_url("kob/Weak-Pragmas.html");
  EXPECT_EQ(std::string(url), std::string(option_documentation_root) + "kob/Weak-Pragmas.html");
  std::free(url);
  EXPECT_EQ(driver::documentation_url(nullptr), nullptr);
}

} // namespace
