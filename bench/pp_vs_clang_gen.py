#!/usr/bin/env python3
"""Generates the inputs of bench/pp_vs_clang.sh.

usage: pp_vs_clang_gen.py plain|macros MEGABYTES OUTPUT

plain: ordinary C (declarations, functions with loops and calls, comments, string literals
and a few conditionals), no macro but a handful of object-like constants.
macros: the same shape of code written with nested function-like macros (min/max/clamp,
pasting, stringification, variadic logging), so that most tokens come from expansions.
"""
import sys

PLAIN_PRELUDE = """/* Generated: ordinary C. */
#define BUFFER_SIZE 4096
#define LIMIT 100
typedef unsigned long size_type;
struct record { int id; double weight; const char *name; struct record *next; };
int printf(const char *, ...);
"""

PLAIN_BLOCK = """
/* Function {i}: walks a list and sums weights above a limit. */
static double sum_{i}(struct record *head, int limit) {{
  double total = 0.0;
  int count = 0;
  for (struct record *r = head; r != 0; r = r->next) {{
    if (r->id > limit && r->weight >= {i}.5) {{
      total += r->weight * {k};
      count++;
    }} else if (r->name != 0 && r->name[0] == 'x') {{
      total -= 1.0 / (count + 1);
    }}
  }}
#if LIMIT > 50
  if (count > LIMIT) printf("sum_{i}: %d records over %d\\n", count, limit);
#endif
  char buffer[BUFFER_SIZE];
  buffer[{k} % BUFFER_SIZE] = (char)count;
  return total + buffer[0] + 0x{i:x}u;
}}
"""

MACRO_PRELUDE = """/* Generated: macro-heavy C. */
int printf(const char *, ...);
#define MIN(a, b) ((a) < (b) ? (a) : (b))
#define MAX(a, b) ((a) > (b) ? (a) : (b))
#define CLAMP(x, lo, hi) MIN(MAX((x), (lo)), (hi))
#define SQ(x) ((x) * (x))
#define CAT(a, b) a##b
#define XCAT(a, b) CAT(a, b)
#define STR(x) #x
#define XSTR(x) STR(x)
#define FIELD(type, name) type XCAT(field_, name);
#define LOG(fmt, ...) printf("%s:%d: " fmt "\\n", __FILE__, __LINE__, __VA_ARGS__)
#define CHECK(cond) do { if (!(cond)) LOG("check failed: %s", STR(cond)); } while (0)
#define DIST2(ax, ay, bx, by) (SQ((ax) - (bx)) + SQ((ay) - (by)))
#define LIMIT 100
"""

MACRO_BLOCK = """
struct CAT(point_, {i}) {{ FIELD(int, x) FIELD(int, y) FIELD(double, w) }};
static int XCAT(score_, {i})(struct CAT(point_, {i}) *p, struct CAT(point_, {i}) *q) {{
  int d = DIST2(p->field_x, p->field_y, q->field_x, q->field_y);
  int c = CLAMP(d + {k}, MIN(p->field_x, q->field_x), MAX(LIMIT, SQ(q->field_y)));
  CHECK(c >= MIN(d, {k}) && c <= MAX(LIMIT, d));
  LOG("score %d of %s", CLAMP(c, 0, LIMIT * {k}), XSTR(XCAT(score_, {i})));
  return c + SQ(MAX(d, {k})) - MIN(CLAMP(d, 1, 9), CLAMP(c, 2, 8));
}}
"""


def main():
    kind, megabytes, output = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    prelude, block = (PLAIN_PRELUDE, PLAIN_BLOCK) if kind == "plain" else (MACRO_PRELUDE,
                                                                            MACRO_BLOCK)
    goal = int(megabytes * 1000 * 1000)
    size = 0
    i = 0
    with open(output, "w") as f:
        f.write(prelude)
        size += len(prelude)
        while size < goal:
            text = block.format(i=i, k=i % 97 + 1)
            f.write(text)
            size += len(text)
            i += 1


if __name__ == "__main__":
    main()
