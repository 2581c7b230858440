/*
 * Combines the included arithmetic macros with local pasting, stringifying and variadic ones, so
 * that arguments pass through several nested expansions.
 */
#include "defs.h"
#define CAT(a, b) a##b
#define XCAT(a, b) CAT(a, b)
#define STR(x) #x
#define XSTR(x) STR(x)
#define LOG(fmt, ...) log(fmt __VA_OPT__(,) __VA_ARGS__)
#define ONE 1
#define TWO (ONE + ONE)
#define EMPTY
int a = CLAMP(v + TWO, MIN(p, q), MAX(ONE, SQ(w)));
int b = XCAT(x, ONE) + SQ(SQ(TWO));
/* XSTR expands its argument before stringifying it, while STR(TWO) gives "TWO". */
const char* c = XSTR(CLAMP(1, 2, 3)) STR(TWO);
LOG("a");
LOG("b %d %d", MIN(a, b), EMPTY SQ(a));
int d = MIN(MIN(MIN(1, 2), 3), MAX(4, MAX(5, 6)))
  + SQ(
      a
      + b);
