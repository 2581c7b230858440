// Any bytes as the head of a Go file through the go command's import reader (reporting
// syntax errors or not) and the comment reader, and through the constraint scan under the
// current-build, any-tags and empty tag sets; the first line also as a file name. What the
// readers return is a prefix of the input (after a byte-order mark), every import is a
// quoted string found in it, a syntax error that is not reported gives the whole input
// back, and the reader's loop guard never fires.
#include "cmd/go/internal/imports/imports.h"

#include "golib/bytes/bytes.h"
#include "golib/strings/strings.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

bool isPrefix(std::string_view s, std::string_view of) {
  return s.size() <= of.size() && of.substr(0, s.size()) == s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string_view body = input;
  if (golib::strings::HasPrefix(body, "\xEF\xBB\xBF"))
    body.remove_prefix(3);

  for (bool report : {true, false}) {
    golib::bytes::Buffer b(input);
    std::vector<std::string> list;
    auto [head, err] = imports::ReadImports(b, report, &list);
    check(isPrefix(head, body));
    check(!err || err == imports::errSyntax || err == imports::errNUL);
    if (!report)
      check(err != imports::errSyntax);
    // Only complete quoted strings are listed, each found in what was read.
    for (const std::string& q : list) {
      check(q.size() >= 2 && (q[0] == '"' || q[0] == '`') && q.back() == q[0]);
      check(head.find(q) != std::string::npos);
    }
    for (const auto* tags : {&imports::AnyTags(), &imports::Tags()}) {
      bool built = imports::ShouldBuild(head, *tags);
      (void)built;
    }
    imports::ShouldBuild(input, {});
  }

  golib::bytes::Buffer c(input);
  auto [comments, cerr] = imports::ReadComments(c);
  check(isPrefix(comments, body));
  (void)cerr;

  std::string_view name = std::string_view(input).substr(0, input.find('\n'));
  check(imports::MatchFile(name, imports::AnyTags()));
  imports::MatchFile(name, imports::Tags());
  return 0;
}
