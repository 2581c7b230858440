// Templates from outside (go list -f) through the parser; what parses is executed over a
// small package tree. Parse and execution failures must be error values with a message.
// Templates that could loop for long (ranging over number literals) are only parsed.
#include "go_json_fuzz_records.h"
#include "golib/strings/strings.h"
#include "golib/text/template/template.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace golib;

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

// Stops an execution whose output grows past a megabyte.
struct bounded : io::Writer {
  size_t n = 0;
  io::IOResult Write(std::string_view p) override {
    n += p.size();
    if (n > (1 << 20))
      return {0, errors::New("too much output")};
    return {p.size(), nullptr};
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  template_::Template t("main");
  t.Funcs({
      {"join", template_::MakeFunc([](std::vector<std::string> l, std::string sep) {
         return strings::Join(l, sep);
       })},
      {"context", template_::MakeFunc([]() { return std::string("ctx"); })},
  });
  error err = t.Parse(text);
  if (err) {
    check(err.Error().starts_with("template: "));
    return 0;
  }
  if (text.find_first_of("0123456789") != std::string_view::npos &&
      text.find("range") != std::string_view::npos)
    return 0;
  fuzz_records::Package root;
  root.P.ImportPath = "example.com/a";
  root.P.GoFiles = {"a.go", "b.go"};
  root.P.ImportMap = {{"x", "y"}};
  root.P.Module = std::make_shared<fuzz_records::Module>();
  root.P.Module->Path = "example.com";
  root.Deps.push_back(std::make_unique<fuzz_records::Package>());
  root.Deps[0]->P.ImportPath = "example.com/b";
  bounded w;
  err = t.Execute(w, reflect::Value::Ref(root));
  if (err)
    check(!err.Error().empty());
  return 0;
}
