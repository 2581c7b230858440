// Argument lists written as one string with simple quoting: flags such as -gcflags, tool
// command lines from the environment (CC), and base::StringsFlag. Single or double quotes
// group a field verbatim (no escapes); nothing else is special.
#pragma once

#include "golib/errors/errors.h"
#include "golib/flag/flag.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quoted {

// Splits s at blanks, tabs, newlines and carriage returns; a quoted field ends at the same
// quote and the next field starts right after it. An unclosed quote is an error.
golib::Result<std::vector<std::string>> Split(std::string_view s);

// Joins args with blanks, quoting each field so that Split gives it back; a field holding
// both kinds of quote cannot be written and is an error.
golib::Result<std::string> Join(const std::vector<std::string>& args);

// A list of strings as a flag value: Set splits its text (an error keeps the old list).
class Flag final : public golib::flag::Value {
public:
  std::string String() const override;
  golib::error Set(std::string_view text) override;
  std::optional<std::vector<std::string>> list; // absent until set
};

} // namespace quoted
