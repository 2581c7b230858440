// Test helpers of the shared Ada units: what a call writes on the real standard output and
// standard error (the descriptors are redirected to files around the call), and what it
// raised.
#pragma once

#include "ada/rtl/exceptions.h"

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace Frontend_Test {

struct Written {
  std::string Out, Err;
  std::string Raised; // "NAME: message" ("NAME: unit:line message" when located), or empty
};

inline std::string Slurp(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
    text.append(chunk, n);
  std::fclose(f);
  return text;
}

inline Written Capture(const std::function<void()>& f) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int saved_out = ::dup(1), saved_err = ::dup(2);
  ::dup2(::fileno(out), 1);
  ::dup2(::fileno(err), 2);
  Written w;
  try {
    f();
  } catch (const Ada::Exceptions::Occurrence& e) {
    std::string location = Ada::Exceptions::Exception_Location(e);
    w.Raised = Ada::Exceptions::Exception_Name(e) + ": " +
               (location.empty() ? e.Message : location + " " + e.Message);
  }
  ::dup2(saved_out, 1);
  ::dup2(saved_err, 2);
  ::close(saved_out);
  ::close(saved_err);
  w.Out = Slurp(out);
  w.Err = Slurp(err);
  return w;
}

} // namespace Frontend_Test
