// Heap sort over caller-supplied operations (unit Vole::Heap_Sort): the caller keeps the
// items, numbered 1 .. N, and an extra slot 0 for the item being moved; the sort only calls
// Move (from, to) and Lt (op1, op2), each with numbers in 0 .. N. Not stable: the order of
// equal items is the heap's.
#pragma once

namespace Vole::Heap_Sort {

template <typename Move, typename Lt> void Sort(int n, Move move, Lt lt) {
  // Sinks the item held in slot 0 from position start into the heap of the first max items.
  auto sift = [&](int start, int max) {
    int hole = start;
    for (;;) {
      int child = 2 * hole;
      if (child > max)
        break;
      if (child < max && lt(child, child + 1))
        ++child;
      if (!lt(0, child))
        break;
      move(child, hole);
      hole = child;
    }
    move(0, hole);
  };
  for (int start = n / 2; start >= 1; --start) {
    move(start, 0);
    sift(start, n);
  }
  for (int max = n; max > 1; --max) {
    move(max, 0);
    move(1, max);
    sift(1, max - 1);
  }
}

} // namespace Vole::Heap_Sort
