/* Expands macros with empty, repeated, stringified and nested arguments; the results are token
   sequences to preprocess, not valid initialisers. */
#define NONE() a b c
#define EDGES(x, y) x y
#define AROUND(x) ( x , x ) [ # x ]
#define TWICE(x) { x ; x }
#define LOG(fmt, ...) log(fmt, ## __VA_ARGS__)
#define OPT(fmt, ...) log(fmt __VA_OPT__(,) __VA_ARGS__)
#define CAT(a, b) a ## b
#define SEQ 1 + 2 + 3 + 4
#define EMPTY(x) < x >
int a = NONE() EDGES(p, q) EDGES(, q) EDGES(p,);
int b = AROUND(u v) TWICE(one two three) TWICE(SEQ);
/* With no variadic argument both forms drop the comma: LOG through ##, OPT through __VA_OPT__. */
int c = LOG("f") LOG("g", 1, 2) OPT("h") OPT("i", 3);
int d = CAT(x, y) CAT(, z) EMPTY() EMPTY(EDGES(SEQ, SEQ));
int e = TWICE(AROUND(TWICE(EDGES(SEQ, w))));
