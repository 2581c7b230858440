// Lines of any text as build constraints (as they are, and after "//go:build " and
// "// +build ") and the whole text as a cgo comment: a constraint that parses prints as a
// //go:build line that parses to the same text and evaluates the same under several tag
// sets; a syntax error is a value with an offset inside the line; #cgo directives end in
// an error or in arguments that are not empty.
#include "golib/go/build/build.h"
#include "golib/go/build/constraint/constraint.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace golib;

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

void CheckLine(const std::string& line) {
  auto [x, err] = constraint::Parse(line);
  if (err) {
    std::shared_ptr<const constraint::SyntaxError> se;
    check(errors::As(err, &se) && se->Offset >= 0 &&
          static_cast<size_t>(se->Offset) <= line.size() && !se->Err.empty());
    return;
  }
  check(x != nullptr);
  std::string printed = x->String();
  auto [y, yerr] = constraint::Parse("//go:build " + printed);
  check(!yerr && y->String() == printed);
  for (int set = 0; set < 4; ++set) {
    auto ok = [set](std::string_view tag) {
      size_t h = std::hash<std::string_view>()(tag);
      return set == 0 ? true : set == 1 ? false : ((h >> set) & 1) != 0;
    };
    check(x->Eval(ok) == y->Eval(ok));
  }
  check(!x->GoTypeName().empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16))
    return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string line(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    CheckLine(line);
    CheckLine("//go:build " + line);
    CheckLine("// +build " + line);
  }

  build::Context ctxt;
  ctxt.GOOS = "linux";
  ctxt.GOARCH = "ppc64le";
  ctxt.Compiler = "kobgo";
  ctxt.CgoEnabled = true;
  build::Package p;
  p.Dir = "/src/dir";
  if (!ctxt.SaveCgo("f.go", text, p))
    for (const auto* list : {&p.CgoCFLAGS, &p.CgoCPPFLAGS, &p.CgoCXXFLAGS, &p.CgoFFLAGS,
                             &p.CgoLDFLAGS, &p.CgoPkgConfig})
      for (const std::string& a : *list)
        check(!a.empty());
  return 0;
}
