// Go source through the scanner, with and without comments and semicolons: every input
// ends in EOF after at most two tokens per byte, positions never go backwards and stay in
// the file, and every error has a valid position in it.
#include "golib/go/scanner/scanner.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace golib;

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20))
    return 0;
  std::string_view src(reinterpret_cast<const char*>(data), size);
  for (unsigned mode : {0u, unsigned(scanner::ScanComments), unsigned(scanner::DontInsertSemis)}) {
    token::FileSet fset;
    token::File* f = fset.AddFile("f.go", -1, static_cast<int>(size));
    check(f != nullptr);
    scanner::Scanner s;
    s.Init(
        f, src,
        [&](const token::Position& p, const std::string& msg) {
          check(p.IsValid() && p.Offset >= 0 && p.Offset <= static_cast<int>(size) && !msg.empty());
        },
        mode);
    token::Pos last = f->Base();
    size_t n = 0;
    for (;;) {
      auto t = s.Scan();
      check(t.pos >= last && t.pos <= f->Base() + f->Size());
      last = t.pos;
      if (t.tok == token::Token::EOF_)
        break;
      check(++n <= 2 * size + 2);
    }
  }
  return 0;
}
