// Go's container/heap over any type with the heap interface's methods:
//   size_t Len() const; bool Less(size_t i, size_t j) const; void Swap(size_t i, size_t j);
//   void Push(T x); T Pop();   (Push appends; Pop removes and returns the last element)
// The minimum (by Less) is at index 0.
#pragma once

#include <cstddef>
#include <utility>

namespace golib::heap {

namespace detail {

template <typename H> void up(H& h, size_t j) {
  while (j > 0) {
    size_t i = (j - 1) / 2;
    if (i == j || !h.Less(j, i))
      break;
    h.Swap(i, j);
    j = i;
  }
}

template <typename H> bool down(H& h, size_t i0, size_t n) {
  size_t i = i0;
  for (;;) {
    size_t j1 = 2 * i + 1;
    if (j1 >= n)
      break;
    size_t j = j1;
    if (size_t j2 = j1 + 1; j2 < n && h.Less(j2, j1))
      j = j2;
    if (!h.Less(j, i))
      break;
    h.Swap(i, j);
    i = j;
  }
  return i > i0;
}

} // namespace detail

template <typename H> void Init(H& h) {
  size_t n = h.Len();
  for (size_t i = n / 2; i-- > 0;)
    detail::down(h, i, n);
}

template <typename H, typename T> void Push(H& h, T&& x) {
  h.Push(std::forward<T>(x));
  detail::up(h, h.Len() - 1);
}

template <typename H> auto Pop(H& h) {
  size_t n = h.Len() - 1;
  h.Swap(0, n);
  detail::down(h, 0, n);
  return h.Pop();
}

template <typename H> auto Remove(H& h, size_t i) {
  size_t n = h.Len() - 1;
  if (n != i) {
    h.Swap(i, n);
    if (!detail::down(h, i, n))
      detail::up(h, i);
  }
  return h.Pop();
}

template <typename H> void Fix(H& h, size_t i) {
  if (!detail::down(h, i, h.Len()))
    detail::up(h, i);
}

} // namespace golib::heap
