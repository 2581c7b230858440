/* Stand-in for the C++ run-time core under qemu, where no C++ library is linked: the few
   symbols the debug-mode object and the pool refer to. __cxa_throw prints the thrown type's
   stored name and what() text and exits with status 43; __cxa_demangle knows a few names;
   the stack walker reports a fixed list of frames. */
#define _POSIX_C_SOURCE 200809L
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* std::exception: its destructor, and type records whose virtual tables nothing here
   calls through. */
void exception_destructor(void* self) __asm__("_ZNSt9exceptionD2Ev");
void exception_destructor(void* self) { (void)self; }
void* const si_class_type_info_vtable[8] __asm__("_ZTVN10__cxxabiv120__si_class_type_infoE") = {0};
void* const class_type_info_vtable[8] = {0};
const void* const exception_type_info[2] __asm__("_ZTISt9exception") = {
    class_type_info_vtable + 2, "St9exception"};

void operator_delete(void* p) __asm__("_ZdlPv");
void operator_delete(void* p) { free(p); }

void terminate(void) __asm__("_ZSt9terminatev");
void terminate(void) { abort(); }

void* __cxa_allocate_exception(size_t size) { return calloc(1, size); }
void* __cxa_begin_catch(void* exception) { return exception; }
void __gxx_personality_v0(void) { abort(); }
void _Unwind_Resume(void* exception) {
  (void)exception;
  abort();
}

void __cxa_throw(void* object, void* type, void (*destroy)(void*)) {
  (void)destroy;
  const char* name = ((const char* const*)type)[1];
  typedef const char* (*what_fn)(void*);
  what_fn what = (what_fn)(*(void***)object)[2];
  printf("__cxa_throw %s what=%s\n", name, what(object));
  fflush(stdout);
  exit(43);
}

char* __cxa_demangle(const char* mangled, char* buffer, size_t* length, int* status) {
  static const char* const known[][2] = {
      {"_Z4workv", "work()"},
      {"N11__cxx19983std6vectorE", "__cxx1998::std::vector"},
      {"N3app6widgetE", "app::widget"},
  };
  (void)buffer, (void)length;
  for (size_t i = 0; i < sizeof known / sizeof known[0]; i++)
    if (strcmp(mangled, known[i][0]) == 0) {
      *status = 0;
      return strdup(known[i][1]);
    }
  *status = -2;
  return NULL;
}

typedef int (*frame_fn)(void*, uintptr_t, const char*, int, const char*);
typedef void (*error_fn)(void*, const char*, int);

/* Frames: a demangled function with its file and line, one that does not demangle and has
   no file, then main (where the walk stops), then one that must never be printed. */
int fake_backtrace_full(void* state, int skip, frame_fn frame, error_fn error, void* data) {
  (void)skip;
  if (strcmp((const char*)state, "error") == 0) {
    error(data, "no debug info", 2);
    return 0;
  }
  if (frame(data, 0x1000, "work.cc", 12, "_Z4workv"))
    return 1;
  if (frame(data, 0x2000, NULL, 0, "mystery"))
    return 1;
  if (frame(data, 0x3000, "main.cc", 0, "main"))
    return 1;
  return frame(data, 0x4000, "never.cc", 1, "never");
}
