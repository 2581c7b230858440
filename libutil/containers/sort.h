// The one array sort of the drivers, with qsort's calling convention. A merge sort whose
// pieces of up to five elements go through fixed sorting networks; the result is
// deterministic for any comparator. Pieces up to 256 bytes of scratch need no heap.
//
// Stability is asked for by passing the bitwise complement of the element size (which the
// stable_ forms do); networks are then limited to 3 elements, since the 4- and 5-element
// networks may reorder equal elements.
#pragma once

#include <cstddef>

using sort_compare_fn = int (*)(const void* a, const void* b);
using sort_compare_data_fn = int (*)(const void* a, const void* b, void* data);

void sort_array(void* base, size_t count, size_t size, sort_compare_fn compare);
void sort_array_with_data(void* base, size_t count, size_t size, sort_compare_data_fn compare,
                          void* data);
void stable_sort_array(void* base, size_t count, size_t size, sort_compare_fn compare);
void stable_sort_array_with_data(void* base, size_t count, size_t size,
                                 sort_compare_data_fn compare, void* data);
