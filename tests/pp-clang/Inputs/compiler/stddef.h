/* A stand-in for the compiler's own <stddef.h>: the types the C library's headers ask for
   with __need_ macros, or all of them. */
#if !defined __need_size_t && !defined __need_NULL && !defined __need_wchar_t &&              \
    !defined __need_ptrdiff_t && !defined __need_wint_t
#define __kob_stddef_all
#endif

#if (defined __kob_stddef_all || defined __need_size_t) && !defined __kob_size_t
#define __kob_size_t
/* The guard is per type, so a request for size_t alone followed by a full include defines it once. */
typedef __SIZE_TYPE__ size_t;
#endif
#if (defined __kob_stddef_all || defined __need_ptrdiff_t) && !defined __kob_ptrdiff_t
#define __kob_ptrdiff_t
typedef __PTRDIFF_TYPE__ ptrdiff_t;
#endif
#if (defined __kob_stddef_all || defined __need_wchar_t) && !defined __kob_wchar_t
#define __kob_wchar_t
typedef __WCHAR_TYPE__ wchar_t;
#endif
#if defined __need_wint_t && !defined __kob_wint_t
#define __kob_wint_t
/* wint_t comes on request alone: a plain include leaves it out, as this condition does not test
   __kob_stddef_all. */
typedef __WINT_TYPE__ wint_t;
#endif
#if defined __kob_stddef_all || defined __need_NULL
#undef NULL
/* Has no guard of its own: each request drops the current NULL, even one from another header, and
   sets this one. */
#define NULL ((void *)0)
#endif
#if defined __kob_stddef_all && !defined __kob_stddef_rest
#define __kob_stddef_rest
typedef struct {
  /* __alignof__ can exceed the alignment a struct member gets by default, as for long long on
     32-bit x86 (8 against 4), hence the explicit attribute. */
  long long __ll __attribute__((__aligned__(__alignof__(long long))));
  long double __ld __attribute__((__aligned__(__alignof__(long double))));
} max_align_t;
#define offsetof(type, member) __builtin_offsetof(type, member)
#endif

#undef __kob_stddef_all
#undef __need_size_t
#undef __need_ptrdiff_t
#undef __need_wchar_t
#undef __need_wint_t
#undef __need_NULL
