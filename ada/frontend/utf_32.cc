// The wide-character tables of the Ada scanners, searched by halving.
#include "ada/frontend/utf_32.h"

#include <algorithm>

namespace UTF_32 {
namespace {

// A row stores only where its run of codes ends; the run starts just after the Last of the row
// before. The rows must therefore ascend and leave no gap, because a code in a gap would take the
// category of the next row.
struct Category_Row {
  Char_Code Last;
  Category Value;
};
struct Upper_Pair {
  Char_Code Code;
  Char_Code Upper;
};
struct Code_Range {
  Char_Code First;
  Char_Code Last;
};

#include "ada/frontend/utf_32_tables.inc"

} // namespace

Category Get_Category(Char_Code c) {
  const auto* end = std::end(Category_Rows);
  const auto* row = std::lower_bound(std::begin(Category_Rows), end, c,
                                     [](const Category_Row& r, Char_Code v) { return r.Last < v; });
  return row == end ? Category::Cn : row->Value;
}

Char_Code To_Upper_Case(Char_Code c) {
  const auto* end = std::end(Upper_Pairs);
  // The search gives the first pair whose Code is not below c, which may belong to a higher code,
  // so the result counts only when Code equals c.
  const auto* pair = std::lower_bound(std::begin(Upper_Pairs), end, c,
                                      [](const Upper_Pair& p, Char_Code v) { return p.Code < v; });
  return pair != end && pair->Code == c ? pair->Upper : c;
}

bool Is_NFKC(Char_Code c) {
  const auto* end = std::end(NFKC_No_Rows);
  // The first range that ends at or after c is the only one that can hold it, provided the ranges
  // ascend without overlapping; c is outside when it lies before First.
  const auto* range = std::lower_bound(std::begin(NFKC_No_Rows), end, c,
                                       [](const Code_Range& r, Char_Code v) { return r.Last < v; });
  return range == end || c < range->First;
}

bool Is_Graphic(Char_Code c) {
  // The mask drops the lowest bit and the plane number, so one test covers every plane: 0x1FFFF &
  // 0xFFFE is 0xFFFE.
  if ((c & 0xFFFE) == 0xFFFE)
    return false;
  switch (Get_Category(c)) {
  case Category::Cc:
  case Category::Co:
  case Category::Cs:
    return false;
  // Unassigned codes (Cn) also come here and count as graphic.
  default:
    return true;
  }
}

} // namespace UTF_32
