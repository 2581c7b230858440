// Flag sets: definitions, parsing by Go's rules, visiting, usage output.
#include "golib/flag/flag.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/runtime/panic.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"

namespace golib::flag {

// Parse compares with this by ==, and a plain message equals only itself, so ParseOne must return
// this very value, unwrapped.
const error ErrHelp = errors::New("flag: help requested");

namespace {

const error errParse = errors::New("parse error");
const error errRange = errors::New("value out of range");

// strconv's errors as the flag values report them.
error NumError(const error& err) {
  // Swaps strconv's long message for a short one, because Failf already names the value and the
  // flag. Errors of another kind pass unchanged.
  if (errors::Is(err, strconv::ErrSyntax))
    return errParse;
  if (errors::Is(err, strconv::ErrRange))
    return errRange;
  return err;
}

// Each typed value keeps its own storage unless given the caller's.
template <typename T> class Stored : public Value {
public:
  // The default is written at once, so a caller's variable holds it even before Parse. With a null
  // p the pointer refers to own_ inside this object, so the object must not be copied or moved:
  // the copy would still point into the old one.
  Stored(T* p, T value) : p_(p ? p : &own_) { *p_ = value; }
  T* Pointer() { return p_; }

protected:
  T own_{};
  T* p_;
};

class BoolValue final : public Stored<bool> {
public:
  using Stored::Stored;
  std::string String() const override { return *p_ ? "true" : "false"; }
  error Set(std::string_view text) override {
    auto [v, err] = strconv::ParseBool(text);
    // On failure the stored value is left as it was.
    if (err)
      return errParse;
    *p_ = v;
    return nullptr;
  }
  // This answer keeps ParseOne from taking the next argument as the value.
  bool IsBoolFlag() const override { return true; }
  std::string ZeroText() const override { return "false"; }
};

class StringValue final : public Stored<std::string> {
public:
  using Stored::Stored;
  std::string String() const override { return *p_; }
  error Set(std::string_view text) override {
    *p_ = std::string(text);
    return nullptr;
  }
  std::string_view TypeWord() const override { return "string"; }
  bool QuoteDefault() const override { return true; }
};

template <typename T> class IntValue final : public Stored<T> {
public:
  using Stored<T>::Stored;
  std::string String() const override { return std::to_string(*this->p_); }
  error Set(std::string_view text) override {
    // Base 0 lets the prefix choose the base, so "0x10" gives 16. The bit size follows T, so a
    // number too large for T is refused here and the cast below loses nothing.
    auto [v, err] = strconv::ParseInt(text, 0, sizeof(T) * 8);
    if (err)
      return NumError(err);
    *this->p_ = static_cast<T>(v);
    return nullptr;
  }
  std::string_view TypeWord() const override { return "int"; }
  std::string ZeroText() const override { return "0"; }
};

class DurationValue final : public Stored<time::Duration> {
public:
  using Stored::Stored;
  std::string String() const override { return p_->String(); }
  error Set(std::string_view text) override {
    auto [v, err] = time::ParseDuration(text);
    if (err)
      return errParse;
    *p_ = v;
    return nullptr;
  }
  std::string_view TypeWord() const override { return "duration"; }
  // This must match what String gives for a zero duration, or PrintDefaults would show a needless
  // default.
  std::string ZeroText() const override { return "0s"; }
};

class FuncValue final : public Value {
public:
  explicit FuncValue(std::function<error(std::string_view)> fn) : fn_(std::move(fn)) {}
  // The empty text equals the default ZeroText, so the usage shows no default for these flags.
  std::string String() const override { return ""; }
  error Set(std::string_view text) override { return fn_(text); }

private:
  std::function<error(std::string_view)> fn_;
};

} // namespace

FlagSet::FlagSet(std::string name, ErrorHandling handling)
    : name_(std::move(name)), handling_(handling) {}

// Only the name and the error handling change; flags already defined or set remain.
void FlagSet::Init(std::string name, ErrorHandling handling) {
  name_ = std::move(name);
  handling_ = handling;
}

io::Writer& FlagSet::Output() {
  // The choice is made on each call, so SetOutput takes effect at once. The cast gives both
  // branches the same type.
  return output_ ? *output_ : static_cast<io::Writer&>(os::Stderr());
}

void FlagSet::Var(Value* value, std::string_view name, std::string_view usage) {
  // ParseOne strips the leading dashes and cuts the name at "=", so names with either could not be
  // matched on the command line.
  if (strings::HasPrefix(name, "-"))
    runtime::Panic(fmt::Sprintf("flag %q begins with -", name));
  if (strings::Contains(name, "="))
    runtime::Panic(fmt::Sprintf("flag %q contains =", name));
  if (formal_.find(name) != formal_.end()) {
    std::string message = name_.empty() ? fmt::Sprintf("flag redefined: %s", name)
                                        : fmt::Sprintf("%s flag redefined: %s", name_, name);
    fmt::Fprintln(Output(), message);
    runtime::Panic(message);
  }
  // The value's text is taken now, before any argument is parsed, and so records the default. The
  // value pointer must stay valid as long as the set uses the flag.
  formal_.emplace(std::string(name),
                  Flag{std::string(name), std::string(usage), value, value->String()});
}

Value& FlagSet::Own(std::unique_ptr<Value> value, std::string_view name, std::string_view usage) {
  // Var comes first, so owned_ gets only values whose names were accepted. Moving the unique_ptr
  // afterwards doesn't move the value, and the pointer kept in formal_ stays good.
  Var(value.get(), name, usage);
  owned_.push_back(std::move(value));
  return *owned_.back();
}

namespace {

// The storage of a value made with the set's own storage.
template <typename V, typename T> T* Storage(Value& v) {
  // The cast is unchecked: V must be the exact type that was just passed to Own.
  return static_cast<V&>(v).Pointer();
}

} // namespace

bool* FlagSet::Bool(std::string_view name, bool value, std::string_view usage) {
  // The null pointer selects the value's own storage, so the returned pointer lives only as long
  // as the flag set.
  return Storage<BoolValue, bool>(Own(std::make_unique<BoolValue>(nullptr, value), name, usage));
}

void FlagSet::BoolVar(bool* p, std::string_view name, bool value, std::string_view usage) {
  // The caller's variable is written now and again during parsing, so it must outlive the set's
  // use of it.
  Own(std::make_unique<BoolValue>(p, value), name, usage);
}

std::string* FlagSet::String(std::string_view name, std::string_view value,
                             std::string_view usage) {
  return Storage<StringValue, std::string>(
      Own(std::make_unique<StringValue>(nullptr, std::string(value)), name, usage));
}

void FlagSet::StringVar(std::string* p, std::string_view name, std::string_view value,
                        std::string_view usage) {
  Own(std::make_unique<StringValue>(p, std::string(value)), name, usage);
}

int* FlagSet::Int(std::string_view name, int value, std::string_view usage) {
  return Storage<IntValue<int>, int>(
      Own(std::make_unique<IntValue<int>>(nullptr, value), name, usage));
}

void FlagSet::IntVar(int* p, std::string_view name, int value, std::string_view usage) {
  Own(std::make_unique<IntValue<int>>(p, value), name, usage);
}

int64_t* FlagSet::Int64(std::string_view name, int64_t value, std::string_view usage) {
  return Storage<IntValue<int64_t>, int64_t>(
      Own(std::make_unique<IntValue<int64_t>>(nullptr, value), name, usage));
}

void FlagSet::Int64Var(int64_t* p, std::string_view name, int64_t value, std::string_view usage) {
  Own(std::make_unique<IntValue<int64_t>>(p, value), name, usage);
}

time::Duration* FlagSet::Duration(std::string_view name, time::Duration value,
                                  std::string_view usage) {
  return Storage<DurationValue, time::Duration>(
      Own(std::make_unique<DurationValue>(nullptr, value), name, usage));
}

void FlagSet::DurationVar(time::Duration* p, std::string_view name, time::Duration value,
                          std::string_view usage) {
  Own(std::make_unique<DurationValue>(p, value), name, usage);
}

void FlagSet::Func(std::string_view name, std::string_view usage,
                   std::function<error(std::string_view)> fn) {
  Own(std::make_unique<FuncValue>(std::move(fn)), name, usage);
}

Flag* FlagSet::Lookup(std::string_view name) {
  auto it = formal_.find(name);
  // Map entries don't move when others are added, so the pointer stays valid after later
  // definitions.
  return it == formal_.end() ? nullptr : &it->second;
}

error FlagSet::Set(std::string_view name, std::string_view value) {
  auto it = formal_.find(name);
  if (it == formal_.end())
    return fmt::Errorf("no such flag -%v", name);
  // The value is set before the flag is recorded, so a refused text doesn't count as set.
  if (error err = it->second.Value->Set(value))
    return err;
  // Setting a flag twice keeps one entry, so NFlag counts distinct flags.
  actual_[it->first] = &it->second;
  return nullptr;
}

void FlagSet::Visit(const std::function<void(Flag&)>& fn) {
  // If fn sets a further flag, the map's iterators stay valid, and the new flag is visited too
  // when its name sorts later.
  for (auto& [name, f] : actual_)
    fn(*f);
}

void FlagSet::VisitAll(const std::function<void(Flag&)>& fn) {
  for (auto& [name, f] : formal_)
    fn(f);
}

std::pair<std::string, std::string> UnquoteUsage(const Flag& f) {
  const std::string& usage = f.Usage;
  // For "write to `file` now" the result is "file" and "write to file now". With a single back
  // quote the usage is left alone and the type word is used.
  size_t open = usage.find('`');
  if (open != std::string::npos) {
    size_t close = usage.find('`', open + 1);
    if (close != std::string::npos)
      return {usage.substr(open + 1, close - open - 1),
              usage.substr(0, open) + usage.substr(open + 1, close - open - 1) +
                  usage.substr(close + 1)};
  }
  return {std::string(f.Value->TypeWord()), usage};
}

void FlagSet::PrintDefaults() {
  VisitAll([this](Flag& f) {
    std::string line = "  -" + f.Name;
    auto [word, usage] = UnquoteUsage(f);
    if (!word.empty())
      line += " " + word;
    // A one-letter flag without a value word keeps its usage on the same line.
    if (line.size() <= 4)
      line += "\t";
    else
      line += "\n    \t";
    line += strings::ReplaceAll(usage, "\n", "\n    \t");
    // An int flag with default 5 gets " (default 5)" and one with 0 gets nothing. A string default
    // a is shown as "a" in quotes.
    if (f.DefValue != f.Value->ZeroText()) {
      if (f.Value->QuoteDefault())
        line += fmt::Sprintf(" (default %q)", f.DefValue);
      else
        line += " (default " + f.DefValue + ")";
    }
    line += "\n";
    io::WriteString(Output(), line);
  });
}

void FlagSet::CallUsage() {
  // A custom Usage replaces the heading as well as the list of flags.
  if (Usage) {
    Usage();
    return;
  }
  if (name_.empty())
    io::WriteString(Output(), "Usage:\n");
  else
    io::WriteString(Output(), "Usage of " + name_ + ":\n");
  PrintDefaults();
}

error FlagSet::Failf(std::string message) {
  // Prints the message and then the usage, but doesn't end anything: Parse decides by handling_
  // what becomes of the returned error.
  error err = errors::New(std::move(message));
  fmt::Fprintln(Output(), err);
  CallUsage();
  return err;
}

// One flag from the front of args_: true when one was taken, false at the end of the flags.
Result<bool> FlagSet::ParseOne() {
  if (next_ == args_.size())
    return {false, nullptr};
  std::string s = args_[next_];
  // A lone "-" is an ordinary argument. next_ isn't advanced, so the argument that stops parsing
  // stays first in Args.
  if (s.size() < 2 || s[0] != '-')
    return {false, nullptr};
  size_t minuses = 1;
  if (s[1] == '-') {
    ++minuses;
    // The "--" itself is consumed: "-v -- -x" leaves only "-x" in Args.
    if (s.size() == 2) {
      ++next_;
      return {false, nullptr};
    }
  }
  std::string name = s.substr(minuses);
  // Refuses forms such as "---x" and "-=v". As next_ has not moved yet, the bad argument stays in
  // Args, while the errors further down drop theirs.
  if (name.empty() || name[0] == '-' || name[0] == '=')
    return {false, Failf("bad flag syntax: " + s)};
  ++next_;
  bool has_value = false;
  std::string value;
  // The split is at the first "=", so "-a=b=c" gives name a and value "b=c". "-s=" counts as
  // having a value, an empty one. The value is copied out before the name is cut.
  if (size_t eq = name.find('=', 1); eq != std::string::npos) {
    value = name.substr(eq + 1);
    has_value = true;
    name.resize(eq);
  }
  auto it = formal_.find(name);
  // Help is considered only after the lookup fails, so a set may define its own -h or -help.
  if (it == formal_.end()) {
    if (name == "help" || name == "h") {
      CallUsage();
      return {false, ErrHelp};
    }
    return {false, Failf(fmt::Sprintf("flag provided but not defined: -%s", name))};
  }
  Flag& f = it->second;
  // A boolean never looks ahead: in "-v false" the flag becomes true, and "false" ends the flags
  // as the first plain argument.
  if (f.Value->IsBoolFlag()) {
    if (has_value) {
      if (error err = f.Value->Set(value))
        return {false,
                Failf(fmt::Sprintf("invalid boolean value %q for -%s: %v", value, name, err))};
    } else if (error err = f.Value->Set("true")) {
      return {false, Failf(fmt::Sprintf("invalid boolean flag %s: %v", name, err))};
    }
  } else {
    // The next argument is taken whatever it looks like, so "-n -5" sets n to -5.
    if (!has_value && next_ < args_.size()) {
      has_value = true;
      value = args_[next_++];
    }
    if (!has_value)
      return {false, Failf(fmt::Sprintf("flag needs an argument: -%s", name))};
    if (error err = f.Value->Set(value))
      return {false, Failf(fmt::Sprintf("invalid value %q for flag -%s: %v", value, name, err))};
  }
  // Reached only when Set succeeded, so a failed flag isn't recorded.
  actual_[it->first] = &f;
  return {true, nullptr};
}

error FlagSet::Parse(const std::vector<std::string>& arguments) {
  // Set before any work, so Parsed answers true even after an error. actual_ isn't cleared, so a
  // second Parse adds to the flags already set.
  parsed_ = true;
  args_ = arguments;
  next_ = 0;
  for (;;) {
    auto [seen, err] = ParseOne();
    if (seen)
      continue;
    // What was consumed is dropped on success and on error alike, so Args holds only the rest: "-n
    // 3 a b", with n an int flag, leaves "a" and "b". next_ goes back to 0 because it counted from
    // the old front.
    args_.erase(args_.begin(), args_.begin() + static_cast<long>(next_));
    next_ = 0;
    if (!err)
      return nullptr;
    switch (handling_) {
    case ErrorHandling::ContinueOnError:
      return err;
    case ErrorHandling::ExitOnError:
      // A help request exits with 0, as the user got what was asked for; other errors exit with 2.
      // Exit ends the process, so control doesn't run on into the panic case.
      os::Exit(err == ErrHelp ? 0 : 2);
    case ErrorHandling::PanicOnError:
      runtime::Panic(err);
    }
    return err;
  }
}

} // namespace golib::flag
