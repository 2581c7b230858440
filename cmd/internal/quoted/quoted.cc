// Splitting and joining quoted argument lists.
#include "cmd/internal/quoted/quoted.h"

#include "golib/fmt/fmt.h"
#include "golib/strings/strings.h"

namespace quoted {

using golib::error;

namespace {

// Split and Join share this test, so whatever would split a field also makes Join quote it.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

golib::Result<std::vector<std::string>> Split(std::string_view s) {
  std::vector<std::string> args;
  size_t i = 0;
  while (true) {
    while (i < s.size() && is_space(s[i]))
      ++i;
    if (i == s.size())
      break;
    char c = s[i];
    // A quote counts only at the start of a field: "a'b c" gives "a'b" and "c".
    if (c == '"' || c == '\'') {
      size_t end = s.find(c, i + 1);
      if (end == std::string_view::npos)
        return {{}, golib::fmt::Errorf("unterminated %c string", c)};
      // The text between the quotes is taken as it stands, and '' gives an empty field.
      args.emplace_back(s.substr(i + 1, end - i - 1));
      i = end + 1;
      // No blank is needed after the closing quote, so 'b c'd gives "b c" and "d".
      continue;
    }
    size_t start = i;
    while (i < s.size() && !is_space(s[i]))
      ++i;
    args.emplace_back(s.substr(start, i - start));
  }
  return {std::move(args), nullptr};
}

golib::Result<std::string> Join(const std::vector<std::string>& args) {
  std::string out;
  for (size_t n = 0; n < args.size(); ++n) {
    const std::string& arg = args[n];
    if (n > 0)
      out += ' ';
    bool space = false, single = false, dbl = false;
    for (unsigned char c : arg) {
      // Bytes of multi-byte UTF-8 characters are neither blanks nor quotes and never call for
      // quoting.
      if (c >= 0x80)
        continue;
      if (is_space(static_cast<char>(c)))
        space = true;
      else if (c == '\'')
        single = true;
      else if (c == '"')
        dbl = true;
    }
    if (!space && !single && !dbl)
      out += arg;
    else if (single && dbl)
      return {"",
              golib::fmt::Errorf(
                  "argument %q contains both single and double quotes and cannot be quoted", arg)};
    else if (single)
      out += '"' + arg + '"';
    else
      out += '\'' + arg + '\'';
  }
  return {std::move(out), nullptr};
}

std::string Flag::String() const {
  if (!list)
    return "";
  auto [s, err] = Join(*list);
  // String cannot report an error, so a list that cannot be quoted is shown joined with plain
  // blanks, a form Set may not read back.
  if (err)
    return golib::strings::Join(*list, " ");
  return s;
}

error Flag::Set(std::string_view text) {
  auto [fields, err] = Split(text);
  // Returning before the assignment is what keeps the old list.
  if (err)
    return err;
  list = std::move(fields);
  return nullptr;
}

} // namespace quoted
