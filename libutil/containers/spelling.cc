// Edit distances, the cut-off and the search for the closest candidate; see spelling.h.
#include "libutil/containers/spelling.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int edit_cost = 2;
constexpr int case_cost = 1;

int lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

int min3(int a, int b, int c) {
  int m = a < b ? a : b;
  return m < c ? m : c;
}

bool ends_with_equals(const char* s, size_t length) {
  return length && s[length - 1] == '=';
}

size_t length_difference(size_t a, size_t b) {
  return a > b ? a - b : b - a;
}

} // namespace

namespace {

// Rows this short live in the caller's frame: the search below measures thousands of
// option spellings, and three heap blocks per candidate would cost more than the work.
constexpr size_t stack_row_cells = 128;

// The distance when it is at most bound, else some value above bound.
//
// Two facts keep the work small when a bound is known. A cell for prefixes of lengths i and
// j is at least 2 |i - j|, so only a band of cells around the diagonal can hold values
// within the bound; cells outside it read as bound + 1, which changes no value within the
// bound and leaves every other value above it. And the smallest cell of a row never
// decreases from one row to the next (every step adds a non-negative cost to a cell of the
// row above, or 2 to a cell two rows up, which is at most 2 below the row between), so once
// a whole row exceeds the bound the result does too.
unsigned bounded_edit_distance(const char* s, int len_s, const char* t, int len_t, unsigned bound) {
  if (len_s == 0)
    return static_cast<unsigned>(edit_cost * len_t);
  if (len_t == 0)
    return static_cast<unsigned>(edit_cost * len_s);

  const int limit =
      bound > static_cast<unsigned>(INT32_MAX / 4) ? INT32_MAX / 4 : static_cast<int>(bound);
  const int outside = limit + 1;
  const int half = limit / 2; // cells with |i - j| above this lie outside the band

  // Three rows instead of the whole matrix: two back (for transpositions), previous, current.
  size_t cells = static_cast<size_t>(len_s) + 1;
  int stack_rows[3 * stack_row_cells];
  int* block = cells > stack_row_cells ? new_array_or_exit<int>(3 * cells) : nullptr;
  int* rows = block ? block : stack_rows;
  int* two_back = rows;
  int* previous = rows + cells;
  int* current = rows + 2 * cells;
  for (size_t i = 0; i < cells; ++i) {
    two_back[i] = current[i] = outside;
    previous[i] = static_cast<int>(i) * edit_cost;
  }

  const auto* us = reinterpret_cast<const unsigned char*>(s);
  const auto* ut = reinterpret_cast<const unsigned char*>(t);
  bool exceeded = false;
  unsigned result = 0;
  for (int j = 0; j < len_t && !exceeded; ++j) {
    const int row = j + 1;
    const int lo = row - half > 1 ? row - half : 1;
    const int hi = row + half < len_s ? row + half : len_s;
    // This buffer last held the row three above, whose band reached three cells further
    // left: those cells are outside the band now.
    for (int i = lo - 3 > 1 ? lo - 3 : 1; i < lo && i <= len_s; ++i)
      current[i] = outside;
    current[0] = row * edit_cost;
    int row_min = current[0];
    for (int i = lo - 1; i < hi; ++i) { // cell i + 1 pairs s[i] with t[j]
      int substitution;
      if (us[i] == ut[j])
        substitution = 0;
      else if (lower(us[i]) == lower(ut[j]))
        substitution = case_cost;
      else
        substitution = edit_cost;
      int best =
          min3(current[i] + edit_cost, previous[i + 1] + edit_cost, previous[i] + substitution);
      if (i > 0 && j > 0 && us[i] == ut[j - 1] && us[i - 1] == ut[j]) {
        int transposed = two_back[i - 1] + edit_cost;
        if (transposed < best)
          best = transposed;
      }
      current[i + 1] = best;
      if (best < row_min)
        row_min = best;
    }
    int* recycled = two_back;
    two_back = previous;
    previous = current;
    current = recycled;
    if (row_min > limit) {
      result = static_cast<unsigned>(row_min);
      exceeded = true;
    }
  }
  if (!exceeded)
    result = static_cast<unsigned>(previous[len_s]);
  std::free(block);
  return result;
}

} // namespace

unsigned string_edit_distance(const char* s, int len_s, const char* t, int len_t) {
  return bounded_edit_distance(s, len_s, t, len_t, UINT32_MAX);
}

unsigned get_edit_distance_cutoff(size_t goal_length, size_t candidate_length) {
  size_t longer = goal_length > candidate_length ? goal_length : candidate_length;
  size_t shorter = goal_length > candidate_length ? candidate_length : goal_length;
  if (longer <= 1)
    return 0;
  if (longer - shorter <= 1) {
    size_t third = longer / 3;
    return static_cast<unsigned>(edit_cost * (third > 1 ? third : 1));
  }
  return static_cast<unsigned>((edit_cost * (longer + 2)) / 3);
}

namespace {

// Letter counts with case folded. Every edit changes the sum of count differences by at
// most its cost (an insertion or deletion by 1, a substitution by 2, a case change or a
// transposition by 0), so that sum bounds the distance from below. The sum is the two
// lengths less twice the letters the strings have in common.
class letter_counts {
public:
  letter_counts(const char* s, size_t length) : length_(length) {
    for (size_t i = 0; i < length; ++i)
      ++count_[lower(static_cast<unsigned char>(s[i]))];
  }
  size_t bound(const char* s, size_t length) {
    size_t common = 0;
    for (size_t i = 0; i < length; ++i) {
      int c = lower(static_cast<unsigned char>(s[i]));
      if (count_[c] > 0) {
        --count_[c];
        ++used_[c];
        ++common;
      }
    }
    for (size_t i = 0; i < length; ++i) { // put back what was taken
      int c = lower(static_cast<unsigned char>(s[i]));
      count_[c] += used_[c];
      used_[c] = 0;
    }
    return length_ + length - 2 * common;
  }

private:
  size_t length_;
  int count_[256] = {};
  int used_[256] = {};
};

} // namespace

// The answer depends only on the candidates at the smallest distance: the first of them,
// or, when the target does not end in '=', the last of them that does (each such one
// displaces the best on a tie). A candidate whose distance exceeds the best so far is never
// at the smallest distance, whatever the order, so the order of measuring is free. A small
// bound found early makes most measurements stop at once: so the candidate of nearly the
// target's length with the most letters in common is measured first, then the others of
// nearly its length, then the rest, most of which then fall to the length test alone.
const char* find_closest_string(const char* target, const vec<const char*>* candidates) {
  KOB_CHECK(target != nullptr);
  if (!candidates || candidates->length() == 0)
    return nullptr;

  size_t target_length = std::strlen(target);
  bool prefer_equals = !ends_with_equals(target, target_length);
  letter_counts target_counts(target, target_length);
  const vec<const char*>& list = *candidates;
  unsigned best_distance = UINT32_MAX;
  size_t first_best = SIZE_MAX;  // index of the first candidate at best_distance
  size_t last_equals = SIZE_MAX; // index of the last one of those ending in '='

  auto consider = [&](unsigned index, size_t length) {
    const char* candidate = list[index];
    unsigned distance = bounded_edit_distance(target, static_cast<int>(target_length), candidate,
                                              static_cast<int>(length), best_distance);
    if (distance > best_distance)
      return;
    if (distance < best_distance) {
      best_distance = distance;
      first_best = index;
      last_equals = SIZE_MAX;
    } else if (index < first_best) {
      first_best = index;
    }
    if (ends_with_equals(candidate, length) && (last_equals == SIZE_MAX || index > last_equals))
      last_equals = index;
  };

  // Candidates of nearly the target's length, with their letter bounds: the one with the
  // smallest bound is measured first, then the others, then the far ones.
  struct near_candidate {
    unsigned index;
    unsigned length;
    size_t bound;
  };
  auto_vec<near_candidate> near;
  unsigned seed = 0;
  for (unsigned index = 0; index < list.length(); ++index) {
    const char* candidate = list[index];
    KOB_CHECK(candidate != nullptr);
    size_t length = std::strlen(candidate);
    size_t difference = length_difference(length, target_length);
    if (difference > 1 || difference > get_edit_distance_cutoff(target_length, length))
      continue;
    near.push({index, static_cast<unsigned>(length), target_counts.bound(candidate, length)});
    if (near[near.length() - 1].bound < near[seed].bound)
      seed = near.length() - 1;
  }
  if (!near.is_empty())
    consider(near[seed].index, near[seed].length);
  for (unsigned i = 0; i < near.length(); ++i) {
    const near_candidate& n = near[i];
    if (i != seed && n.bound <= best_distance &&
        2 * length_difference(n.length, target_length) <= best_distance)
      consider(n.index, n.length);
  }
  for (unsigned index = 0; index < list.length(); ++index) {
    const char* candidate = list[index];
    size_t length = std::strlen(candidate);
    size_t difference = length_difference(length, target_length);
    if (difference <= 1 || difference > get_edit_distance_cutoff(target_length, length))
      continue;
    // Each length difference costs a whole edit.
    if (2 * difference > best_distance || target_counts.bound(candidate, length) > best_distance)
      continue;
    consider(index, length);
  }
  if (first_best == SIZE_MAX)
    return nullptr;
  const char* best = list[prefer_equals && last_equals != SIZE_MAX ? last_equals : first_best];
  if (best_distance > get_edit_distance_cutoff(target_length, std::strlen(best)))
    return nullptr;
  if (best_distance == 0) // the target itself is a candidate
    return nullptr;
  return best;
}
