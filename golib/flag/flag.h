// Go's flag: flag sets with Go's command-line rules. "-name", "--name", "-name=value" and
// "-name value" (not for booleans, which take only "-name" or "-name=value"); parsing stops
// at the first non-flag argument and after "--"; "-h" and "-help" ask for the usage unless
// defined. Values are booleans, strings, integers, durations, or any Value; a Value whose
// IsBoolFlag answers true is a boolean.
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/time/time.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace golib::flag {

// "flag: help requested": what Parse gives for "-h" or "-help" when they are not defined.
extern const error ErrHelp;

// A flag's value: its text and how to set it from text.
class Value {
public:
  virtual ~Value() = default;
  virtual std::string String() const = 0;
  virtual error Set(std::string_view text) = 0;
  virtual bool IsBoolFlag() const { return false; }
  // The word PrintDefaults shows for the value ("int", "string", "duration", "value"), ""
  // for booleans; and the text of the zero value, after which no default is shown.
  virtual std::string_view TypeWord() const { return IsBoolFlag() ? "" : "value"; }
  virtual std::string ZeroText() const { return ""; }
  // Strings show their default quoted.
  virtual bool QuoteDefault() const { return false; }
};

struct Flag {
  std::string Name;
  std::string Usage;
  flag::Value* Value; // owned by the flag set for the typed definitions, else by the caller
  std::string DefValue;
};

enum class ErrorHandling {
  ContinueOnError, // Parse returns the error
  ExitOnError,     // exit status 2 (0 for a help request)
  PanicOnError,    // panic with the error
};

class FlagSet {
public:
  FlagSet(std::string name, ErrorHandling handling);
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

  // Called on a parse error and for help; null: "Usage of NAME:" and PrintDefaults.
  std::function<void()> Usage;

  bool* Bool(std::string_view name, bool value, std::string_view usage);
  void BoolVar(bool* p, std::string_view name, bool value, std::string_view usage);
  std::string* String(std::string_view name, std::string_view value, std::string_view usage);
  void StringVar(std::string* p, std::string_view name, std::string_view value,
                 std::string_view usage);
  int* Int(std::string_view name, int value, std::string_view usage);
  void IntVar(int* p, std::string_view name, int value, std::string_view usage);
  int64_t* Int64(std::string_view name, int64_t value, std::string_view usage);
  void Int64Var(int64_t* p, std::string_view name, int64_t value, std::string_view usage);
  time::Duration* Duration(std::string_view name, time::Duration value, std::string_view usage);
  void DurationVar(time::Duration* p, std::string_view name, time::Duration value,
                   std::string_view usage);
  // A flag whose every occurrence calls fn with its text.
  void Func(std::string_view name, std::string_view usage,
            std::function<error(std::string_view)> fn);
  // value stays the caller's. Defining a name twice panics ("flag redefined: NAME").
  void Var(Value* value, std::string_view name, std::string_view usage);

  // Parses the arguments (without the program name). ErrHelp for "-h"/"-help" when they are
  // not defined; other errors are printed with the usage first.
  error Parse(const std::vector<std::string>& arguments);
  bool Parsed() const { return parsed_; }
  // The arguments after the flags.
  const std::vector<std::string>& Args() const { return args_; }
  std::string Arg(size_t i) const { return i < args_.size() ? args_[i] : ""; }
  size_t NArg() const { return args_.size(); }
  // The number of flags set.
  size_t NFlag() const { return actual_.size(); }

  Flag* Lookup(std::string_view name);
  // Sets a flag as the command line would, and records it as set.
  error Set(std::string_view name, std::string_view value);
  // The flags set, in name order.
  void Visit(const std::function<void(Flag&)>& fn);
  // Every flag, in name order.
  void VisitAll(const std::function<void(Flag&)>& fn);
  void PrintDefaults();

  const std::string& Name() const { return name_; }
  ErrorHandling GetErrorHandling() const { return handling_; }
  // Where usage and errors go; standard error when not set.
  io::Writer& Output();
  void SetOutput(io::Writer* w) { output_ = w; }
  void Init(std::string name, ErrorHandling handling);

private:
  // Defines a flag over a value the set keeps.
  Value& Own(std::unique_ptr<Value> value, std::string_view name, std::string_view usage);
  Result<bool> ParseOne();
  error Failf(std::string message);
  void CallUsage();

  std::string name_;
  ErrorHandling handling_;
  bool parsed_ = false;
  std::map<std::string, Flag, std::less<>> formal_;
  std::map<std::string, Flag*, std::less<>> actual_;
  std::vector<std::string> args_;
  size_t next_ = 0; // while parsing: the first argument not yet taken
  std::vector<std::unique_ptr<Value>> owned_;
  io::Writer* output_ = nullptr;
};

// The back-quoted word of a flag's usage (the quotes removed from the usage) or its type word.
std::pair<std::string, std::string> UnquoteUsage(const Flag& f);

} // namespace golib::flag
