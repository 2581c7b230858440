// One flag at a time: for the commands that mix their own flags with flags meant for
// another program (the test driver, vet), which forward what they do not know.
#pragma once

#include "golib/errors/errors.h"
#include "golib/flag/flag.h"

#include <string>
#include <vector>

namespace cmdflag {

// An argument naming a flag the set does not define.
class FlagNotDefinedError final : public golib::ErrorValue {
public:
  std::string RawArg, Name, Value;
  bool HasValue = false;
  std::string Error() const override;
  std::string_view TypeName() const override { return "cmdflag.FlagNotDefinedError"; }
};

// An argument that is not a flag at all.
class NonFlagError final : public golib::ErrorValue {
public:
  std::string RawArg;
  std::string Error() const override;
  std::string_view TypeName() const override { return "cmdflag.NonFlagError"; }
};

// "--": the end of the flags.
extern const golib::error ErrFlagTerminator;

struct ParseResult {
  golib::flag::Flag* f = nullptr;
  std::vector<std::string> remainingArgs;
  golib::error err;
};

// Parses args[0] (args must not be empty) against fs, taking the next argument as the value
// of a non-boolean flag written without "=". Values are set through fs, so fs.Visit sees
// them.
ParseResult ParseOne(golib::flag::FlagSet& fs, const std::vector<std::string>& args);

} // namespace cmdflag
