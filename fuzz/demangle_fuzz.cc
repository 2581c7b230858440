// Mangled names from outside (symbol tables of any binary a backtrace walks): demangling
// must never crash, hang or leak, the callback and string forms must agree, and a result
// must always arrive in chunks of at most 255 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libutil/demangle/demangle.h"

namespace {

void collect(const char* text, size_t length, void* opaque) {
  if (length > 255)
    std::abort();
  static_cast<std::string*>(opaque)->append(text, length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096)
    return 0;
  // The first byte picks the options; the rest is the NUL-terminated name.
  static const int option_sets[] = {
      demangle::backtrace_options,
      demangle::backtrace_options | demangle::opt_types,
      demangle::opt_params | demangle::opt_java | demangle::opt_ret_postfix,
      demangle::opt_v3,
      demangle::backtrace_options | demangle::opt_ret_drop,
      demangle::backtrace_options | demangle::opt_no_recurse_limit,
  };
  int options = option_sets[data[0] % (sizeof option_sets / sizeof option_sets[0])];
  std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
  name.resize(std::strlen(name.c_str()));

  std::string streamed;
  int status = demangle::demangle_with_callback(name.c_str(), options, collect, &streamed);
  char* text = demangle::demangle_symbol(name.c_str(), options);
  if ((status != 0) != (text != nullptr))
    std::abort();
  if (text != nullptr && streamed != text)
    std::abort();
  std::free(text);
  demangle::mangled_constructor_kind(name.c_str());
  demangle::mangled_destructor_kind(name.c_str());
  return 0;
}
