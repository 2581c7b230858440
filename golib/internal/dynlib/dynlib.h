// Shared libraries opened on first use. Linking a library costs every start of the
// program the mapping and relocation of it and of everything it pulls in, whether or not
// the run touches it; the heavy ones that only some commands use (HTTP, hashes, ZIP
// archives) are opened with dlopen when first needed and reached through a table of
// function pointers instead. The table is declared from the library's own header:
//
//   #define FOO_FUNCTIONS(X) X(foo_open) X(foo_close)
//   struct FooApi { FOO_FUNCTIONS(GOLIB_DYNLIB_FIELD) };
//   error LoadFoo(FooApi* api) {
//     void* h;
//     if (error err = dynlib::Open("libfoo.so.1", "foo: libfoo", &h)) return err;
//     return dynlib::BindAll(h, "foo: libfoo", {FOO_FUNCTIONS(GOLIB_DYNLIB_SLOT)}, api);
//   }
#pragma once

#include "golib/errors/errors.h"

#include <initializer_list>

namespace golib::dynlib {

// A field of an API table holding a pointer to the library function of the same name.
#define GOLIB_DYNLIB_FIELD(name) decltype(&::name) name;

// The lookup of one table field: its name and where to store the address found.
struct Slot {
  const char* name;
  void** target;
};

// Opens soname for the rest of the process (symbols bound now, kept local). The error,
// when it cannot be opened, reads "<what> not available: <reason>".
error Open(const char* soname, const char* what, void** handle);

// Looks up every slot in handle; on a missing name the handle is closed and the error
// reads "<what> not available: <reason>".
error Bind(void* handle, const char* what, std::initializer_list<Slot> slots);

// Stops the process for a library that a call with no error result needs and cannot
// have: "fatal error: <err>" on the standard error, exit status 2.
[[noreturn]] void Fatal(const error& err);

} // namespace golib::dynlib

// The slot of a table field, for a table named api (a pointer) in the enclosing scope.
#define GOLIB_DYNLIB_SLOT(name) ::golib::dynlib::Slot{#name, reinterpret_cast<void**>(&api->name)},
