/* Supplies arithmetic macros that repeat their arguments, so an argument's side effects can happen
   twice. */
#define MIN(a, b) ((a) < (b) ? (a) : (b))
#define MAX(a, b) ((a) > (b) ? (a) : (b))
#define CLAMP(x, lo, hi) MIN(MAX((x), (lo)), (hi))
#define SQ(x) ((x) * (x))
