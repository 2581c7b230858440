/* Arguments read from the arrays of other expansions, with what ends or breaks a stretch
   of such an array inside them: nested parentheses, a variadic's commas, a comment, a
   #pragma line, _Pragma, "#" and "##", GNU comma elision. */
#define ID(x) x
#define TWO(a, b) [a|b]
#define VA(f, ...) f(__VA_ARGS__) __VA_OPT__(<__VA_ARGS__>) #__VA_ARGS__
#define CAT(a, b) a ## b
#define XCAT(a, b) CAT(a, b)
#define LIST a, (b, c), d
#define ALL(...) {__VA_ARGS__}
#define APPLY(m, args) m args
#define EMPTY()
#define DEFER(x) x EMPTY()
#define STR(x) #x
#define XSTR(x) STR(x)
#define P(x) _Pragma("omp parallel") x
#define GNU(fmt, args...) printf(fmt, ## args)
int a = ID(ID(ID(1 2 3 4 5 6 7 8 9 10 (11, 12) 13)));
int b = TWO(ID(a b c d e f), ID((x, y) z w v u));
int c = VA(TWO, 1 2 3 4 5, 6 7 8 9 10) VA(ID);
int d = XCAT(ID(pre), ID(post)) APPLY(VA, (ALL, LIST, (LIST)));
int e = DEFER(ID)(1 2 3 4 5 6) ID(ID(TWO)(1 2 3, 4 5 6));
int f = XSTR(ID(  a   "s\n"  'c'  b  /* c */ d e f g));
int g = ID(P(1 2 3 4 5 6 7)) ID(GNU("x")) ID(GNU("y", 1, 2, 3, 4, 5));
int h = ID(ID(ID(
#pragma foo bar
 1 2 3 4 5)));
int i = ID(TWO(ID(1 2 3 4), ID(5 6 7 8 ID(9 10 11 12 ID(13 14 15 16)))));
int j = ID(ID(ID(1 2 3 4 5 6 7 8 9 10 /* comment */ 11 12 13 14 15 16)));
