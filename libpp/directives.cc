// The directive machinery's accessors of the reader and the directive-name set-up.
#include "libpp/reader.h"

#include <cstring>

cpp_option_set* cpp_get_options(cpp_processor* reader) {
  return &reader->options;
}

cpp_client_hooks* cpp_get_client_hooks(cpp_processor* reader) {
  return &reader->hooks;
}

void cpp_set_client_hooks(cpp_processor* reader, const cpp_client_hooks* hooks) {
  std::memcpy(&reader->hooks, hooks, sizeof reader->hooks);
}

// The dependency collector does not exist yet, so no run has one.
deps_collector* cpp_get_deps(cpp_processor* reader) {
  return reader->deps;
}

const char* cpp_narrow_charset_name(cpp_processor* reader) {
  return reader->narrow_converter.to;
}

const char* cpp_wide_charset_name(cpp_processor* reader) {
  return reader->wide_converter.to;
}

// The directive table and the internal pragmas join with their directives.
void init_directive_names(cpp_processor*) {}
void register_internal_pragmas(cpp_processor*) {}
