/* System headers' macros expanded: function-like macros of the C library, limits, the
   variadic argument macros, byte-order conversions, and a few GNU extensions. */
#define _GNU_SOURCE 1
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <stdarg.h>
#include <stddef.h>
#include <limits.h>
#include <stdint.h>
#include <inttypes.h>
#include <errno.h>
#include <ctype.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <assert.h>
#include <math.h>

struct s { int a; char b[4]; };
/* With a 4-byte int, b starts right after a, so this is 4. */
size_t off = offsetof(struct s, b);
int limits[] = { INT_MAX, INT_MIN, CHAR_BIT, LLONG_MIN, UINT_MAX, PATH_MAX, SSIZE_MAX };
/* UINT64_C makes the 1 a 64-bit unsigned constant; shifting a plain int by 63 would be undefined. */
intmax_t big = INTMAX_MAX; uint64_t u = UINT64_C(1) << 63;
const char* formats[] = { PRId64, PRIu32, PRIxPTR, SCNd16 };
int e = errno + EINVAL + ENOMEM;
void f(fd_set* set, int fd, int status) {
  FD_ZERO(set); FD_SET(fd, set); (void)FD_ISSET(fd, set);
  /* WEXITSTATUS has a meaning only once WIFEXITED holds, and WTERMSIG only once WIFSIGNALED does,
     so each is tested first. */
  if (WIFEXITED(status)) exit(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) raise(WTERMSIG(status));
  uint16_t port = htons(80); uint32_t addr = ntohl(INADDR_LOOPBACK);
  assert(port != 0 && addr != 0);
  /* Adding NAN makes the whole sum NaN, so isnan holds below and d becomes 0. */
  double d = HUGE_VAL + INFINITY + NAN + M_PI;
  if (isnan(d) || isinf(d) || signbit(d) || fpclassify(d) == FP_ZERO) d = 0;
}
/* The caller must pass an int after fmt, since va_arg reads one without any check. */
int g(const char* fmt, ...) { va_list ap; va_start(ap, fmt); int n = va_arg(ap, int); va_end(ap); return n + EOF + BUFSIZ; }
