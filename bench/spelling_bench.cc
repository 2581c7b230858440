// Did-you-mean search over an option table: 1,000 misspelt names against 2,489 option-like
// spellings, the size of the real option table. The list is synthetic and deterministic.
#include "libutil/containers/spelling.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

const char* const words[] = {"align",  "auto",     "branch", "builtin", "call",   "check",
                             "common", "const",    "debug",  "dump",    "inline", "loop",
                             "math",   "merge",    "null",   "pointer", "return", "schedule",
                             "shadow", "stack",    "strict", "switch",  "tree",   "unroll",
                             "unused", "variable", "vector", "warn",    "zero",   "init"};

struct corpus {
  std::vector<std::string> spellings;
  std::vector<std::string> misspelt;
};

// Built once, on the first call; the strings are not changed afterwards, so pointers into them
// stay valid.
const corpus& make_corpus() {
  static corpus c = [] {
    corpus c;
    // The standard fixes this generator's sequence, so a given seed yields the same draws with any
    // library. Adding or reordering a draw below changes all the names after it.
    std::mt19937 rng(2489);
    const char* const prefixes[] = {"-f", "-fno-", "-W", "-Wno-", "-m", "-g", "-O", "--"};
    auto word = [&] { return std::string(words[rng() % std::size(words)]); };
    while (c.spellings.size() < 2489) {
      std::string s = prefixes[rng() % std::size(prefixes)];
      // One to four words joined by dashes, as in "-fno-" + "loop" + "-" + "unroll"; one name in
      // five or so also ends in "=". Duplicates are kept.
      unsigned parts = 1 + rng() % 4;
      for (unsigned i = 0; i < parts; ++i)
        s += (i ? "-" : "") + word();
      if (rng() % 5 == 0)
        s += "=";
      c.spellings.push_back(s);
    }
    // One edit of some kind per name: substitution, deletion, insertion, transposition,
    // case change.
    for (unsigned i = 0; i < 1000; ++i) {
      std::string s = c.spellings[rng() % c.spellings.size()];
      // Leaves the first two characters alone. The shortest spelling, such as "-fauto", has 6, so
      // the modulus is at least 4 and `at` falls between 2 and the last index.
      size_t at = 2 + rng() % (s.size() - 2);
      switch (rng() % 5) {
      case 0:
        s[at] = static_cast<char>('a' + rng() % 26);
        break;
      case 1:
        s.erase(at, 1);
        break;
      case 2:
        s.insert(at, 1, static_cast<char>('a' + rng() % 26));
        break;
      case 3:
        // The last character has no right-hand neighbour to swap with, so the name then stays as
        // it was.
        if (at + 1 < s.size())
          std::swap(s[at], s[at + 1]);
        break;
      default:
        s[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[at])));
      }
      c.misspelt.push_back(s);
    }
    return c;
  }();
  return c;
}

void BM_ThousandMisspeltNames(benchmark::State& state) {
  const corpus& c = make_corpus();
  // Holds bare pointers into the corpus strings and is filled before timing starts, so the loop
  // measures the searches alone.
  auto_vec<const char*> candidates;
  for (const std::string& s : c.spellings)
    candidates.push(s.c_str());
  size_t found = 0;
  for (auto _ : state) {
    // Reset for each pass, so the counter reports how many of the 1,000 names got a suggestion in
    // one pass, not a sum over iterations.
    found = 0;
    for (const std::string& target : c.misspelt)
      found += find_closest_string(target.c_str(), candidates.get()) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.counters["suggested"] = static_cast<double>(found);
  state.counters["candidates"] = static_cast<double>(candidates.length());
}
BENCHMARK(BM_ThousandMisspeltNames)->Unit(benchmark::kMillisecond);

} // namespace
