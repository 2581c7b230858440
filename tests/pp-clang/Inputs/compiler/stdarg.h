/* A stand-in for the compiler's own <stdarg.h>: __gnuc_va_list alone when __need___va_list
   asks for it, else va_list and its macros too. */
#ifndef __kob_gnuc_va_list
#define __kob_gnuc_va_list
typedef __builtin_va_list __gnuc_va_list;
#endif

#ifndef __need___va_list
#ifndef __kob_stdarg_h
#define __kob_stdarg_h
typedef __gnuc_va_list va_list;
#define va_start(ap, param) __builtin_va_start(ap, param)
#define va_end(ap) __builtin_va_end(ap)
#define va_arg(ap, type) __builtin_va_arg(ap, type)
#define va_copy(dest, src) __builtin_va_copy(dest, src)
#endif
#endif
#undef __need___va_list
