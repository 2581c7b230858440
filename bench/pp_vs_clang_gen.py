#!/usr/bin/env python3
"""Generates the inputs of bench/pp_vs_clang.sh.

usage: pp_vs_clang_gen.py KIND MEGABYTES OUTPUT

plain: ordinary C (declarations, functions with loops and calls, comments, string literals
and a few conditionals), no macro but a handful of object-like constants.
macros: the same shape of code written with nested function-like macros (min/max/clamp,
pasting, stringification, variadic logging), so that most tokens come from expansions.
xmacro: X-macro tables, as table-driven C has them: each table is a list macro of rows
applied to several "column" macros (an enumeration, a name table, a switch, initializers).
exponential: 20 definitions M1 ... M20, each M(i-1) twice, and one use of M20: about a
million tokens from one name (MEGABYTES is ignored).
long-line: one array initializer of that size on a single line.
wrapped-line: the same values, 12 to a line.
sum-line: one line "int x = 1+1+...;" of that size.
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


XMACRO_PRELUDE = """/* Generated: X-macro tables. */
#define AS_ENUM(name, value, text) name = value,
#define AS_NAME(name, value, text) [name] = text,
#define AS_CASE(name, value, text) case name: return #name;
#define AS_ROW(name, value, text) { value, text, sizeof(text) - 1, #name },
struct row { int value; const char *text; unsigned long length; const char *name; };
"""


def xmacro_table(i):
    rows = " \\\n".join(
        '  X(t{i}_item_{r}, {v}, "item {r} of table {i}")'.format(i=i, r=r, v=(i * 31 + r) % 1000)
        for r in range(64))
    return """
#define TABLE_{i}(X) \\
{rows}
enum table_{i} {{ TABLE_{i}(AS_ENUM) table_{i}_count }};
static const char *const table_{i}_names[] = {{ TABLE_{i}(AS_NAME) }};
static const char *table_{i}_name(enum table_{i} e) {{ switch (e) {{ TABLE_{i}(AS_CASE) default: return 0; }} }}
static const struct row table_{i}_rows[] = {{ TABLE_{i}(AS_ROW) }};
""".format(i=i, rows=rows)


def write_blocks(f, goal, prelude, block):
    size = len(prelude)
    f.write(prelude)
    i = 0
    while size < goal:
        text = block(i)
        f.write(text)
        size += len(text)
        i += 1


def main():
    kind, megabytes, output = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    goal = int(megabytes * 1000 * 1000)
    if kind in ("plain", "macros"):
        pass
    elif kind == "xmacro":
        with open(output, "w") as f:
            write_blocks(f, goal, XMACRO_PRELUDE, xmacro_table)
        return
    elif kind == "exponential":
        with open(output, "w") as f:
            f.write("/* Generated: 2^20 tokens from one name. */\n#define M0 x\n")
            for i in range(1, 21):
                f.write("#define M%d M%d M%d\n" % (i, i - 1, i - 1))
            f.write("M20\n")
        return
    elif kind in ("long-line", "wrapped-line"):
        with open(output, "w") as f:
            head = "/* Generated: one array initializer. */\nint values[] = {"
            f.write(head)
            size = len(head)
            i = 0
            while size < goal:
                text = "%d, " % (i * 7919 % 100000)
                if kind == "wrapped-line" and i % 12 == 11:
                    text += "\n"
                f.write(text)
                size += len(text)
                i += 1
            f.write("};\n")
        return
    elif kind == "sum-line":
        with open(output, "w") as f:
            f.write("/* Generated: one long sum. */\nint x = 1")
            f.write("+1" * max(1, goal // 2))
            f.write(";\n")
        return
    else:
        sys.exit("pp_vs_clang_gen.py: unknown kind " + kind)
    prelude, block = (PLAIN_PRELUDE, PLAIN_BLOCK) if kind == "plain" else (MACRO_PRELUDE,
                                                                            MACRO_BLOCK)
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
