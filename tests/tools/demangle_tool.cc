// Demangles the names given as arguments, or read one per line from standard input, and
// prints one text per line ("demangle-tool: failed: NAME" on standard error for a name that
// does not demangle; the exit status is then 1). Options: --options=N sets the option bits
// (default 16395, the backtrace set); --types adds opt_types; --chunks prints each chunk
// the sink receives in brackets.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libutil/demangle/demangle.h"

namespace {

bool show_chunks = false;

void write_chunk(const char* text, size_t length, void*) {
  if (show_chunks)
    std::printf("[%zu:", length);
  std::fwrite(text, 1, length, stdout);
  if (show_chunks)
    std::putchar(']');
}

bool demangle_one(const char* name, int options) {
  if (!demangle::demangle_with_callback(name, options, write_chunk, nullptr)) {
    std::fflush(stdout);
    std::fprintf(stderr, "demangle-tool: failed: %s\n", name);
    return false;
  }
  std::putchar('\n');
  return true;
}

} // namespace

int main(int argc, char** argv) {
  int options = demangle::backtrace_options;
  int first = 1;
  for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
    const char* arg = argv[first];
    if (std::strncmp(arg, "--options=", 10) == 0) {
      options = std::atoi(arg + 10);
    } else if (std::strcmp(arg, "--types") == 0) {
      options |= demangle::opt_types;
    } else if (std::strcmp(arg, "--chunks") == 0) {
      show_chunks = true;
    } else if (std::strcmp(arg, "--") == 0) {
      ++first;
      break;
    } else {
      std::fprintf(stderr, "demangle-tool: unknown option %s\n", arg);
      return 2;
    }
  }
  bool ok = true;
  if (first < argc) {
    for (int i = first; i < argc; ++i)
      ok = demangle_one(argv[i], options) && ok;
  } else {
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &capacity, stdin)) >= 0) {
      while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        line[--length] = '\0';
      ok = demangle_one(line, options) && ok;
    }
    std::free(line);
  }
  return ok ? 0 : 1;
}
