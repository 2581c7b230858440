/*
 * Expands macros with empty arguments and bodies, where the spacing between the remaining tokens
 * matters.
 */
#define NO_PREFIX
#define STR(x) #x
/* prefix is expanded before STR receives it, so NO_PREFIX gives "" and not its own name. */
#define NAME2(prefix, name) STR(prefix) name
#define NAME(name) NAME2(NO_PREFIX, name)
#define ALIAS NAME(f)
const char *s = NAME(f) ALIAS;
#define GLUE(a, b) a ## b
#define BAD GLUE(+, -)
#define ONCE BAD
#define TWICE ONCE ONCE
int g = TWICE;
#define EMPTY
#define SPACED EMPTY STR(EMPTY) EMPTY
const char *t = SPACED SPACED;
