// Helpers for tests of the XHTML writers: an element tree as text, and a well-formedness
// (or validity) check of a document through xmllint.
#pragma once

#include "diagnostics/xml/xml.h"
#include "libpp/pretty-print/pretty_print.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace html_test {

inline std::string as_xml(const xml::node& n) {
  pretty_printer pp;
  n.write_as_xml(&pp, 0, true);
  return pp_get_formatted_text(&pp);
}

inline bool have_xmllint() {
  return access("/usr/bin/xmllint", X_OK) == 0;
}

// Runs xmllint with the given flags on the text; answers its exit status (0: accepted).
inline int xmllint(const std::string& text, const char* flags = "--noout") {
  char name[] = "/tmp/kob-html-test-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0)
    return -1;
  FILE* f = fdopen(fd, "w");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  std::string command = std::string("/usr/bin/xmllint --nonet ") + flags + " " + name;
  int status = std::system(command.c_str());
  unlink(name);
  return status;
}

inline size_t count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

} // namespace html_test
