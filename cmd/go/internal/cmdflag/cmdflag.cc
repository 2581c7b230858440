// Parsing one flag against a flag set.
#include "cmd/go/internal/cmdflag/cmdflag.h"

#include "golib/fmt/fmt.h"

namespace cmdflag {

using golib::error;

// One shared value, so a caller can tell the normal end of the flags from a failure.
const error ErrFlagTerminator = golib::errors::New("flag terminator");

std::string FlagNotDefinedError::Error() const {
  return golib::fmt::Sprintf("flag provided but not defined: -%s", Name);
}

std::string NonFlagError::Error() const {
  return golib::fmt::Sprintf("not a flag: %q", RawArg);
}

// Strips the dashes, splits off a value, looks the name up and sets it. Whatever the outcome,
// remainingArgs no longer holds args[0]; on a non-flag or an undefined flag the error carries the
// raw text for forwarding.
ParseResult ParseOne(golib::flag::FlagSet& fs, const std::vector<std::string>& args) {
  const std::string& raw = args.at(0);
  ParseResult r;
  r.remainingArgs.assign(args.begin() + 1, args.end());

  std::string_view arg = raw;
  if (arg.substr(0, 2) == "--") {
    if (arg == "--") {
      r.err = ErrFlagTerminator;
      return r;
    }
    // "--x" is treated as "-x" from here on. "---x" becomes "--x", which the non-flag test below
    // rejects.
    arg.remove_prefix(1);
  }
  // Tested before the lookup, so a set cannot give -h or -help a meaning of its own.
  if (arg == "-?" || arg == "-h" || arg == "-help") {
    r.err = golib::flag::ErrHelp;
    return r;
  }
  if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-' || arg[1] == '=') {
    auto e = std::make_shared<NonFlagError>();
    e->RawArg = raw;
    r.err = error(std::move(e));
    return r;
  }

  std::string name(arg.substr(1));
  std::string value;
  bool hasValue = false;
  // Splits at the first "=": "-v=a=b" has the value "a=b". "-v=" has an empty value but still
  // counts as having one, so it takes no further argument.
  if (size_t eq = name.find('='); eq != std::string::npos) {
    value = name.substr(eq + 1);
    hasValue = true;
    name.resize(eq);
  }

  golib::flag::Flag* f = fs.Lookup(name);
  if (!f) {
    auto e = std::make_shared<FlagNotDefinedError>();
    e->RawArg = raw;
    e->Name = name;
    e->HasValue = hasValue;
    e->Value = value;
    r.err = error(std::move(e));
    return r;
  }
  // Recorded before the value is checked, so a caller can tell which flag a bad or missing value
  // belongs to.
  r.f = f;

  if (f->Value->IsBoolFlag()) {
    if (hasValue) {
      if (error err = fs.Set(name, value))
        r.err = golib::fmt::Errorf("invalid boolean value %q for -%s: %v", value, name, err);
    } else if (error err = fs.Set(name, "true")) {
      r.err = golib::fmt::Errorf("invalid boolean flag %s: %v", name, err);
    }
    // A boolean leaves the next argument alone: "-b false" sets b to true and keeps "false" in
    // remainingArgs.
    return r;
  }

  // The next argument is taken even when it starts with a dash: "-count -n" tries "-n" as the
  // value of count.
  if (!hasValue && !r.remainingArgs.empty()) {
    value = r.remainingArgs.front();
    r.remainingArgs.erase(r.remainingArgs.begin());
    hasValue = true;
  }
  if (!hasValue) {
    r.err = golib::fmt::Errorf("flag needs an argument: -%s", name);
    return r;
  }
  if (error err = fs.Set(name, value))
    r.err = golib::fmt::Errorf("invalid value %q for flag -%s: %v", value, name, err);
  return r;
}

} // namespace cmdflag
