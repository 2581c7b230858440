// Any text as pkg-config output and as #cgo flag words: the --cflags splitter either refuses
// it with one of its two messages or gives non-empty words that, written back with every
// special byte escaped, split to the same words; the compiler and linker checks over those
// words (and over the text split at white space, as --libs output is) accept them or name
// one of them, and never accept a word that is neither on their list nor the argument of a
// flag that takes one.
#include "cmd/go/internal/work/security.h"

#include "cmd/go/internal/work/cgo.h"
#include "golib/strings/strings.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

bool special(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\\' ||
         c == '\'' || c == '"';
}

std::string escape(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty())
      out += ' ';
    for (char c : w) {
      if (special(c))
        out += '\\';
      out += c;
    }
  }
  return out;
}

bool onList(const std::string& word, const work::flagPatterns& patterns) {
  for (const auto& re : patterns)
    if (re->MatchWhole(word))
      return true;
  return false;
}

bool takesArg(const std::string& word, const std::vector<std::string_view>& next) {
  for (std::string_view n : next)
    if (word == n)
      return true;
  return false;
}

void checkWords(const std::vector<std::string>& words, bool linker) {
  const work::flagPatterns& patterns =
      linker ? work::validLinkerFlags() : work::validCompilerFlags();
  const std::vector<std::string_view>& next =
      linker ? work::validLinkerFlagsWithNextArg() : work::validCompilerFlagsWithNextArg();
  golib::error err = linker ? work::checkLinkerFlags("LDFLAGS", "pkg-config --libs", words)
                            : work::checkCompilerFlags("CFLAGS", "pkg-config --cflags", words);
  if (err) {
    std::string prefix =
        linker ? "invalid flag in pkg-config --libs: " : "invalid flag in pkg-config --cflags: ";
    check(golib::strings::HasPrefix(err.Error(), prefix));
    return;
  }
  for (size_t i = 0; i < words.size(); i++) {
    if (onList(words[i], patterns))
      continue;
    // Not on the list: it must be a flag whose argument follows.
    check(takesArg(words[i], next) && i + 1 < words.size());
    i++;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096)
    return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto [words, err] = work::splitPkgConfigOutput(text);
  if (err) {
    check(err.Error() == "broken character escaping in pkgconf output " ||
          err.Error() == "unterminated quoted string in pkgconf output ");
  } else {
    for (const std::string& w : words)
      check(!w.empty());
    auto [again, aerr] = work::splitPkgConfigOutput(escape(words));
    check(!aerr && again == words);
    checkWords(words, false);
  }
  checkWords(golib::strings::Fields(text), true);
  return 0;
}
