// Go's sort over the C++ library: slices sorted by a less function (stable or not),
// strings and integers in increasing order, and binary search.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace golib::sort {

template <typename T, typename Less> void Slice(std::vector<T>& v, Less less) {
  std::sort(v.begin(), v.end(), less);
}

template <typename T, typename Less> void SliceStable(std::vector<T>& v, Less less) {
  std::stable_sort(v.begin(), v.end(), less);
}

template <typename T, typename Less> bool SliceIsSorted(const std::vector<T>& v, Less less) {
  return std::is_sorted(v.begin(), v.end(), less);
}

inline void Strings(std::vector<std::string>& v) {
  std::sort(v.begin(), v.end());
}
inline bool StringsAreSorted(const std::vector<std::string>& v) {
  return std::is_sorted(v.begin(), v.end());
}
template <typename T> void Ints(std::vector<T>& v) {
  std::sort(v.begin(), v.end());
}

// The smallest i in [0, n) for which f(i) is true, n when there is none; f must be
// false and then true over the range.
inline size_t Search(size_t n, const std::function<bool(size_t)>& f) {
  size_t i = 0, j = n;
  while (i < j) {
    size_t h = i + (j - i) / 2;
    if (!f(h))
      i = h + 1;
    else
      j = h;
  }
  return i;
}

inline size_t SearchStrings(const std::vector<std::string>& a, const std::string& x) {
  return static_cast<size_t>(std::lower_bound(a.begin(), a.end(), x) - a.begin());
}

} // namespace golib::sort
