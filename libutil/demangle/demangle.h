// The C++ symbol demangler: turns a name mangled by the Itanium C++ ABI ("_Z...") into
// readable C++ text. Each call parses the whole name into a node tree held in arrays owned
// by the call, then prints the tree to a sink in chunks of at most 255 bytes. Nothing
// survives a call and nothing is shared between calls, so the entry points may run on
// several threads at once.
//
// For callers that must not allocate (backtraces printed while the process is failing), use
// demangle_with_callback with a sink that copies into a bounded buffer: for inputs within
// the default length limit the parser and printer use only automatic storage.
#pragma once

#include <cstddef>

namespace demangle {

// Option bits accepted by every entry point.
enum : int {
  opt_params = 1,                // parameter lists, whole input consumed, clone suffixes
  opt_ansi = 2,                  // accepted; const and volatile are always printed
  opt_java = 4,                  // Java-style output
  opt_verbose = 8,               // standard substitutions print their full expansion
  opt_types = 16,                // input that is not a mangled name is parsed as a bare type
  opt_ret_postfix = 32,          // a function's return type after its parameter list
  opt_ret_drop = 64,             // no return type
  opt_v3 = 16384,                // names the mangling style; not otherwise consulted
  opt_no_recurse_limit = 262144, // lifts the length and function-nesting limits
};

// The options the backtrace printers use: params, ansi, verbose, v3 (16395).
inline constexpr int backtrace_options = opt_params | opt_ansi | opt_verbose | opt_v3;

// Receives the demangled text in pieces; the text is not NUL-terminated by contract.
using demangle_sink = void (*)(const char* text, size_t length, void* opaque);

// 1 when the name was demangled and the whole text went to the sink; 0 otherwise (not a
// name this demangler accepts, malformed, over a limit, or printing failed). The sink
// receives nothing when parsing fails.
int demangle_with_callback(const char* mangled, int options, demangle_sink sink, void* opaque);
int demangle_symbol_callback(const char* mangled, int options, demangle_sink sink, void* opaque);

// Newly allocated text (free with std::free) or null. demangle_to_string also stores the
// buffer's allocated size, 1 when the text could not be allocated, 0 on failure.
char* demangle_to_string(const char* mangled, int options, size_t* allocated_size);
char* demangle_symbol(const char* mangled, int options);

// Java style: options opt_params | opt_java | opt_ret_postfix (37).
char* demangle_java_symbol(const char* mangled);
int demangle_java_symbol_callback(const char* mangled, demangle_sink sink, void* opaque);

// The constructor variant 1..5 (C1..C5) or destructor variant 1..5 (D0, D1, D2, D4, D5)
// that the name denotes; 0 when it names none or does not parse.
int mangled_constructor_kind(const char* mangled);
int mangled_destructor_kind(const char* mangled);

} // namespace demangle
