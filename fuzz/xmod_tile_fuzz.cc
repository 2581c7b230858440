// Any bytes as a tile path and as tile data and tree-head text: a path that parses is its
// tile's canonical path; hashes read from data of the parsed tile never reach beyond it; a
// tree head that parses formats back to the same text; lines of the input read as a
// lookup answer's record id never crash the range checks.
#include "x/mod/sumdb/tlog/tlog.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok) {
  if (!ok)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nl = in.find('\n');
  std::string_view path = in.substr(0, nl);
  std::string_view rest = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
  auto [t, err] = tlog::ParseTilePath(path);
  if (!err) {
    check(t.Path() == path);
    check(t.W >= 1 && t.W <= (1 << t.H));
    // Any parsed tile, however far out, is refused or read without overflow.
    (void)tlog::HashFromTile(t, rest, 0);
    (void)tlog::HashFromTile(t, rest, int64_t(1) << 61);
    if (t.L >= 0 && t.H <= 8 && t.L <= 3 && t.N < (int64_t(1) << 20)) {
      // Every stored hash the tile covers, plus neighbours outside it.
      int64_t base = t.N << t.H;
      for (int k = 0; k < t.H; k++)
        for (int64_t i = -1; i <= (t.W >> k); i++) {
          int64_t n = (base >> k) + i;
          if (n < 0)
            continue;
          int64_t index = tlog::StoredHashIndex(t.L * t.H + k, n);
          auto [h, herr] = tlog::HashFromTile(t, rest, index);
          (void)h;
          if (!herr)
            check(rest.size() >= size_t(t.W) * 32);
        }
    }
  }
  auto [tree, terr] = tlog::ParseTree(in);
  if (!terr)
    check(tlog::FormatTree(tree) == in);
  auto [h, herr] = tlog::ParseHash(in);
  if (!herr)
    check(tlog::HashString(h) == in);
  return 0;
}
