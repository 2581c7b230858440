// The unit listing the source splitter reads back from the compiler: any text must give a
// clear yes or no, and what it accepts must describe stretches that lie inside the input, in
// order, with file names that stay in the output directory.
#include "ada/chop/volechop.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the length of the input the listing describes.
  if (size == 0)
    return 0;
  const int64_t input_length = static_cast<int64_t>(data[0]) * 16;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  Volechop::Listing listing;
  std::string bad_name;
  if (!Volechop::Read_Listing(text, input_length, listing, bad_name))
    return 0;
  int64_t last = 0;
  for (const Volechop::Listed_Unit& unit : listing.Units) {
    if (unit.Offset < last || unit.Offset > input_length || unit.Start_Line < 1)
      std::abort();
    if (unit.Kind != Volechop::Unit_Kind::Config_Pragmas &&
        !Volechop::Is_Plain_File_Name(unit.File_Name))
      std::abort();
    last = unit.Offset;
  }
  return 0;
}
