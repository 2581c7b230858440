// Shared by the object-file and archive fuzz targets: aborts unless a view returned by a
// reader lies inside the input it was given.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace go_objects_fuzz {

inline void check(bool ok) {
  if (!ok)
    std::abort();
}

inline void inside(std::string_view part, std::string_view whole) {
  if (part.empty())
    return;
  check(part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

} // namespace go_objects_fuzz
