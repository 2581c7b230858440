/*
 * Runs the option suggester against the real option table, through its three uses: closest
 * spelling, candidate list and shell completion. Suggestions are checked with one suggester for
 * all inputs, while the completion helper makes a new one for each call. The list tests build the
 * candidates by hand to look at order and at the special treatment of "all". The last test
 * installs a value lister, which has to happen before the first request because the list is built
 * once.
 */
#include "options/suggest.h"

#include <gtest/gtest.h>

#include "libutil/memory.h"
#include "options/option_table.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Each call builds a fresh list with its own prefix. The texts are copied into strings before they
// are freed, so the result outlives both the vector and the suggester.
std::vector<std::string> completions(const char* prefix) {
  option_suggester suggester;
  auto_vec<char*> results;
  suggester.get_completions(prefix, &results);
  std::vector<std::string> out(results.begin(), results.end());
  free_completions(&results);
  return out;
}

bool contains(const std::vector<std::string>& list, const char* text) {
  for (const std::string& s : list)
    if (s == text)
      return true;
  return false;
}

TEST(Suggest, MisspellingsGetTheClosestSpelling) {
  struct {
    const char* bad;
    const char* expected; // null: no suggestion
  } cases[] = {
      {"fsanitize=adress", "fsanitize=address"},
      // At distance 2 from both "Wtrivial-auto-var-init" and "ftrivial-auto-var-init=": the
      // one ending in '=' wins because the input does not end in one.
      {"ftrivial-auto-var-init", "ftrivial-auto-var-init="},
      {"fno-stack-protectr", "fno-stack-protector"},
      {"Wno-unused-varable", "Wno-unused-variable"},
      {"fdiagnostics-color=alwas", "fdiagnostics-color=always"},
      {"fsanitize-recover=undefned", "fsanitize-recover=undefined"},
      {"fno-sanitize=al", "fno-sanitize=all"},
      // An exact spelling is no misspelling.
      {"Wall", nullptr},
      {"fsanitize=address", nullptr},
      {"qqqqqqqqqqqqqqqqqqqqqqq", nullptr},
  };
  // One suggester serves all rows, so the list is built for the first row only. The returned
  // pointers belong to it and stay valid through the loop.
  option_suggester suggester;
  for (const auto& c : cases) {
    const char* got = suggester.suggest_option(c.bad);
    if (!c.expected)
      EXPECT_EQ(got, nullptr) << c.bad << " -> " << got;
    else
      EXPECT_STREQ(got, c.expected) << c.bad;
  }
}

TEST(Suggest, PositiveSanitizeAllIsNeverACandidate) {
  option_suggester suggester;
  suggester.build_option_suggestions(nullptr);
  bool negative = false, recover_all = false;
  // Candidates carry no first dash, so "-fsanitize=all" would appear here as "fsanitize=all". The
  // recover option has no such exception and keeps its "all".
  for (const char* c : *suggester.candidates()) {
    EXPECT_STRNE(c, "fsanitize=all");
    negative |= std::strcmp(c, "fno-sanitize=all") == 0;
    recover_all |= std::strcmp(c, "fsanitize-recover=all") == 0;
  }
  EXPECT_TRUE(negative);
  EXPECT_TRUE(recover_all);
}

TEST(Suggest, CandidateListOrderAndVariants) {
  option_suggester suggester;
  EXPECT_EQ(suggester.candidates(), nullptr); // built only on demand
  suggester.build_option_suggestions(nullptr);
  std::vector<std::string> list(suggester.candidates()->begin(), suggester.candidates()->end());
  auto at = [&](const char* text) {
    for (size_t i = 0; i < list.size(); i++)
      if (list[i] == text)
        return static_cast<long>(i);
    // A missing text gives -1, which the checks for 0 or more reject.
    return -1L;
  };
  // An enumeration's values come before the plain text; each spelling is followed by its
  // variants under the other prefixes.
  EXPECT_LT(at("fdiagnostics-color=always"), at("fdiagnostics-color="));
  EXPECT_GE(at("fdiagnostics-color="), 0);
  // The negative form has to be the very next entry, which pins down that variants follow their
  // own spelling directly.
  EXPECT_EQ(at("fno-stack-protector"), at("fstack-protector") + 1);
  // This is "--help" as the list stores it, with the first of its two dashes dropped.
  EXPECT_GE(at("-help"), 0);
}

TEST(Completion, Prefixes) {
  // Comparing the whole vector also shows that no second candidate matches and that the spelling
  // is offered once.
  EXPECT_EQ(completions("-fsanitize=add"), std::vector<std::string>{"-fsanitize=address"});
  EXPECT_TRUE(completions("").empty());
  EXPECT_TRUE(completions(nullptr).empty());
  EXPECT_TRUE(completions("-zzzz-no-such").empty());

  std::vector<std::string> help = completions("--hel");
  EXPECT_TRUE(contains(help, "--help"));
  EXPECT_TRUE(contains(help, "--help="));
  for (const std::string& s : help)
    EXPECT_EQ(s.compare(0, 5, "--hel"), 0) << s;
  // "-fhelp" and "-fhelp=" have "--help" and "--help=" among their variants: once each.
  EXPECT_EQ(std::set<std::string>(help.begin(), help.end()).size(), help.size());

  // Variants are candidates too, so negative forms complete.
  std::vector<std::string> neg = completions("-fno-stack-prot");
  EXPECT_TRUE(contains(neg, "-fno-stack-protector"));
}

TEST(Completion, PrintsOneALine) {
  option_suggester suggester;
  testing::internal::CaptureStdout();
  suggester.print_completions("-fsanitize=add");
  suggester.print_completions("");
  // The second call has an empty prefix and adds nothing, so the captured text is exactly one
  // line.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "-fsanitize=address\n");
}

// Lists values for one option and nothing for the others, which therefore keep their plain text.
// The values are heap copies because the suggester frees them after use.
void two_values(size_t index, const char*, auto_vec<char*>* out) {
  if (index == opt_maltivec) {
    out->push(strdup_or_exit("power9"));
    out->push(strdup_or_exit("power10"));
  }
}

TEST(Completion, TargetValuesReplaceThePlainText) {
  option_suggester suggester;
  suggester.set_target_value_lister(two_values);
  std::vector<std::string> got;
  auto_vec<char*> results;
  suggester.get_completions("-maltiv", &results);
  got.assign(results.begin(), results.end());
  free_completions(&results);
  // The values keep the order in which they were pushed. A plain "-maltivec" would match the
  // prefix too, so its absence shows that the values replaced it.
  EXPECT_EQ(got, (std::vector<std::string>{"-maltivecpower9", "-maltivecpower10"}));
}

} // namespace
