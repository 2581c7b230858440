// Exceptions of the Ada tools. An exception is identified by a constant record that names
// it (the full dotted name printed when it reaches the top); raising one throws an
// Occurrence that carries the identity, a message and the raw return addresses of the stack
// at the raise, which the start-up code turns into a symbolic traceback only when nobody
// handled it. The records are constant-initialised, so they exist before any unit starts.
//
// Units:
//   Ada::Exceptions  identities, occurrences, raising, names, information text, registry
//   Standard         Program_Error, Constraint_Error, Storage_Error
//   Ada::Assertions  Assertion_Error and the check used instead of C assert
//   Vole             Iterator_Exhausted, shared by every iterator of the containers
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Ada::Exceptions {

// The name of an exception: Prefix "." Name, or Name alone when Prefix is null (a prefix
// lets a generic instance name its own exceptions, "BINDO.GRAPHS.LGV_LISTS" "LIST_EMPTY").
struct Exception_Data {
  const char* Prefix;
  const char* Name;
};
using Exception_Id = const Exception_Data*;

inline constexpr std::size_t Max_Traceback = 32;

class Occurrence {
public:
  Occurrence(Exception_Id id, std::string_view message) : Id(id), Message(message) {}

  Exception_Id Id;
  std::string Message;
  // Where an explicit raise with a location stood: the unit ("uintp") and the line; null and
  // 0 for other raises.
  const char* File = nullptr;
  int Line = 0;
  void* Traceback[Max_Traceback] = {};
  std::size_t Traceback_Length = 0;
};

// Throws an Occurrence of id with the message; the traceback starts at the caller.
[[noreturn]] void Raise_Exception(Exception_Id id, std::string_view message = {});
// The same, located at a unit's source line ("explicit raise" at "uintp" line 2285).
[[noreturn]] void Raise_Exception_At(Exception_Id id, const char* file, int line,
                                     std::string_view message = {});

// Throws the occurrence again, keeping its traceback.
[[noreturn]] void Reraise_Occurrence(const Occurrence& occurrence);

// The full name in upper case as declared ("TYPES.UNRECOVERABLE_ERROR").
std::string Exception_Name(Exception_Id id);
inline std::string Exception_Name(const Occurrence& occurrence) {
  return Exception_Name(occurrence.Id);
}
inline const std::string& Exception_Message(const Occurrence& occurrence) {
  return occurrence.Message;
}
// "uintp:2285" for a located raise, else empty.
std::string Exception_Location(const Occurrence& occurrence);

// Several lines, each ending in a line feed: "Exception name: " and the name, "Message: "
// and the message, after the location and a blank for a located raise (when there is one), then
// "Call stack traceback:" and one line per frame with the address, the function and its source
// position when the program's debugging information names them.
std::string Exception_Information(const Occurrence& occurrence);

// Library exceptions are registered under their full names by their units' start-up, so
// that they can be found by name (the probe program and messages that name them use this).
// Registering a name twice keeps the first identity.
void Register_Exception(Exception_Id id);
Exception_Id Find_Exception(std::string_view full_name); // null when not registered

} // namespace Ada::Exceptions

namespace Standard {

inline constexpr Ada::Exceptions::Exception_Data Program_Error_Data{nullptr, "PROGRAM_ERROR"};
inline constexpr Ada::Exceptions::Exception_Data Constraint_Error_Data{nullptr, "CONSTRAINT_ERROR"};
inline constexpr Ada::Exceptions::Exception_Data Storage_Error_Data{nullptr, "STORAGE_ERROR"};
inline constexpr Ada::Exceptions::Exception_Id Program_Error = &Program_Error_Data;
inline constexpr Ada::Exceptions::Exception_Id Constraint_Error = &Constraint_Error_Data;
inline constexpr Ada::Exceptions::Exception_Id Storage_Error = &Storage_Error_Data;

// Explicit raises naming the unit's source file and the line: the message is
// "unit:line" ("atree.adb:2063").
[[noreturn]] void Raise_Program_Error(const char* unit, int line);
[[noreturn]] void Raise_Constraint_Error(const char* unit, int line);
[[noreturn]] void Raise_Storage_Error(const char* unit, int line);

} // namespace Standard

namespace Ada::Assertions {

inline constexpr Exceptions::Exception_Data Assertion_Error_Data{nullptr,
                                                                 "ADA.ASSERTIONS.ASSERTION_ERROR"};
inline constexpr Exceptions::Exception_Id Assertion_Error = &Assertion_Error_Data;

[[noreturn]] void Raise_Assert_Failure(std::string_view message);

// The check of every internal consistency rule; unlike C assert it is never compiled out.
inline void Assert(bool condition, std::string_view message) {
  if (!condition) [[unlikely]]
    Raise_Assert_Failure(message);
}

} // namespace Ada::Assertions

namespace Vole {

inline constexpr Ada::Exceptions::Exception_Data Iterator_Exhausted_Data{nullptr,
                                                                         "VOLE.ITERATOR_EXHAUSTED"};
inline constexpr Ada::Exceptions::Exception_Id Iterator_Exhausted = &Iterator_Exhausted_Data;

} // namespace Vole
