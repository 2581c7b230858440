// Spelling suggestions: what a did-you-mean hint should offer for a misspelt option name,
// option argument or keyword. Distances are counted in half-edits: an insertion, deletion,
// substitution or transposition of neighbours costs 2, changing only a letter's case 1.
#pragma once

#include "libutil/containers/vec.h"

// Optimal string alignment distance between s[0..len_s) and t[0..len_t), in half-edits.
unsigned string_edit_distance(const char* s, int len_s, const char* t, int len_t);
// The largest distance at which a candidate is still worth suggesting.
unsigned get_edit_distance_cutoff(size_t goal_length, size_t candidate_length);
// The best candidate for target, or null: none when nothing is close enough, or when the
// target is itself a candidate. Among equally close candidates the first wins, unless a
// later one ends in '=' and the target does not. A null vector has no candidates; a null
// target or candidate is a consistency-check failure.
const char* find_closest_string(const char* target, const vec<const char*>* candidates);
