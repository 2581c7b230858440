// The toolchain's side of objabi: flag helpers, the object header, relocation and symbol
// kinds, function IDs and the "-d" debug option.
#include "cmd/internal/objabi/tool.h"

#include "golib/fmt/fmt.h"
#include "golib/internal/buildcfg/buildcfg.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/runtime/panic.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"

#include <algorithm>
#include <array>

namespace objabi {

namespace fmt = golib::fmt;
namespace strings = golib::strings;
namespace os = golib::os;
using golib::error;

namespace {

// The experiments as the toolchain reports them, from GOEXPERIMENT.
golib::buildcfg::ExperimentFlags experiments() {
  // A setting that does not parse is not reported here; the baseline set stands in for it.
  auto [exp, err] = golib::buildcfg::ParseGOEXPERIMENT(
      golib::buildcfg::DefaultGOOS, golib::buildcfg::DefaultGOARCH, os::Getenv("GOEXPERIMENT"));
  return err ? golib::buildcfg::Baseline() : exp;
}

// A flag that acts while it is being parsed: Set prints the version line and ends the process, so
// the arguments after it are never looked at.
class versionFlag final : public golib::flag::Value {
public:
  versionFlag(std::string program, std::string buildID)
      : program_(std::move(program)), buildID_(std::move(buildID)) {}
  // Lets the flag stand without a value, in which case Set receives "true"; "-V=full" passes
  // "full".
  bool IsBoolFlag() const override { return true; }
  std::string String() const override { return ""; }
  error Set(std::string_view s) override {
    std::string name = golib::filepath::Base(program_);
    if (strings::HasSuffix(name, ".exe"))
      name.resize(name.size() - 4);
    std::string_view version = golib::buildcfg::Version;
    std::string suffix;
    golib::buildcfg::ExperimentFlags exp = experiments();
    // "goexperiment" prints the whole list even when it is empty; for other values the suffix
    // appears only if String has something to report.
    if (s == "goexperiment") {
      suffix = " X:" + strings::Join(exp.List(), ",");
    } else if (std::string changed = exp.String(); !changed.empty()) {
      suffix = " X:" + changed;
    }
    // The build ID is added only when both hold: the value is "full" and the version starts with
    // "devel".
    if (s == "full" && strings::HasPrefix(version, "devel"))
      suffix += " buildID=" + buildID_;
    (void)fmt::Printf("%s version %s%s\n", name, version, suffix);
    // No return follows, so Set depends on Exit not coming back.
    os::Exit(0);
  }

private:
  std::string program_, buildID_;
};

// Counts repeated uses: "-v -v" adds 2, "-v=5" sets 5 and "-v=false" resets to 0. The int belongs
// to the caller and must outlive the flag set.
class countFlag final : public golib::flag::Value {
public:
  explicit countFlag(int* p) : p_(p) {}
  bool IsBoolFlag() const override { return true; }
  std::string String() const override { return fmt::Sprintf("%d", *p_); }
  error Set(std::string_view s) override {
    if (s == "true") {
      ++*p_;
    } else if (s == "false") {
      *p_ = 0;
    } else {
      auto [n, err] = golib::strconv::Atoi(s);
      if (err)
        return fmt::Errorf("invalid count %q", s);
      *p_ = static_cast<int>(n);
    }
    return nullptr;
  }

private:
  int* p_;
};

// Values the flag sets keep for the process's life, as the tools' globals would be.
std::vector<std::unique_ptr<golib::flag::Value>>& keptValues() {
  // The flag sets get raw pointers to these values. Growing the vector moves only the unique_ptrs,
  // so pointers handed out earlier stay good.
  static std::vector<std::unique_ptr<golib::flag::Value>> kept;
  return kept;
}

} // namespace

void AddVersionFlag(golib::flag::FlagSet& fs, std::string program, std::string buildID) {
  keptValues().push_back(std::make_unique<versionFlag>(std::move(program), std::move(buildID)));
  fs.Var(keptValues().back().get(), "V", "print version and exit");
}

void Flagcount(golib::flag::FlagSet& fs, std::string_view name, std::string_view usage, int* val) {
  keptValues().push_back(std::make_unique<countFlag>(val));
  fs.Var(keptValues().back().get(), name, usage);
}

void Flagfn1(golib::flag::FlagSet& fs, std::string_view name, std::string_view usage,
             std::function<void(std::string_view)> fn) {
  // The callback has no way to reject a value, so the wrapper reports success whatever it does.
  fs.Func(name, usage, [fn = std::move(fn)](std::string_view v) -> error {
    fn(v);
    return nullptr;
  });
}

void Flagprint(golib::flag::FlagSet& fs, golib::io::Writer& w) {
  golib::io::Writer& old = fs.Output();
  // PrintDefaults writes to the set's own output, so that is swapped for the call and then put
  // back.
  fs.SetOutput(&w);
  fs.PrintDefaults();
  fs.SetOutput(&old);
}

// Undoes the escaping of one line of an argument file: backslash-n becomes a newline and a doubled
// backslash becomes one. Text without a backslash is copied unchanged.
std::string DecodeArg(std::string_view arg) {
  if (arg.find('\\') == std::string_view::npos)
    return std::string(arg);
  std::string out;
  out.reserve(arg.size());
  for (size_t i = 0; i < arg.size(); i++) {
    if (arg[i] != '\\') {
      out += arg[i];
      continue;
    }
    // A backslash at the very end gives a NUL here, which matches neither escape and so panics
    // like any unknown one.
    char next = i + 1 < arg.size() ? arg[i + 1] : '\0';
    if (next == 'n')
      out += '\n';
    else if (next == '\\')
      out += '\\';
    else
      golib::runtime::Panic("badly formatted input");
    i++;
  }
  return out;
}

// Replaces each "@file" argument, in place, by the arguments in that file, one per line. The lines
// go through the same expansion, so a file may name further files; the order of arguments is kept.
std::vector<std::string> ExpandArgs(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const std::string& a : args) {
    if (!strings::HasPrefix(a, "@")) {
      out.push_back(a);
      continue;
    }
    auto [data, err] = os::ReadFile(std::string_view(a).substr(1));
    if (err) {
      fmt::Fprintf(os::Stderr(), "%v\n", err);
      os::Exit(2);
    }
    // Dropping carriage returns lets files with CRLF line ends split cleanly, and the trim keeps a
    // final newline from adding an empty last argument.
    std::string text = strings::ReplaceAll(data, "\r", "");
    std::vector<std::string> lines = strings::Split(strings::TrimSpace(text), "\n");
    // Decoding has to follow the split: an escaped newline then stays inside its argument instead
    // of cutting it in two.
    for (std::string& l : lines)
      l = DecodeArg(l);
    for (std::string& x : ExpandArgs(lines))
      out.push_back(std::move(x));
  }
  return out;
}

void Flagparse(golib::flag::FlagSet& fs, std::function<void()> usage,
               const std::vector<std::string>& args) {
  // Installed before parsing, because Parse itself calls it for a bad flag or a help request.
  fs.Usage = std::move(usage);
  (void)fs.Parse(ExpandArgs(args));
}

std::string HeaderString() {
  return fmt::Sprintf("go object %s %s %s X:%s\n", golib::buildcfg::DefaultGOOS,
                      golib::buildcfg::DefaultGOARCH, golib::buildcfg::Version,
                      strings::Join(experiments().List(), ","));
}

namespace {

// Indexed by the enum value minus one, so the order must follow RelocType exactly; a name left out
// would shift all those after it.
constexpr std::array<std::string_view, 34> relocNames = {
    "R_ADDR",         "R_ADDRPOWER",  "R_ADDRARM64",
    "R_ADDRMIPS",     "R_ADDROFF",    "R_SIZE",
    "R_CALL",         "R_CALLARM",    "R_CALLARM64",
    "R_CALLIND",      "R_CALLPOWER",  "R_CALLMIPS",
    "R_CONST",        "R_PCREL",      "R_TLS_LE",
    "R_TLS_IE",       "R_GOTOFF",     "R_PLT0",
    "R_PLT1",         "R_PLT2",       "R_USEFIELD",
    "R_USETYPE",      "R_USEIFACE",   "R_USEIFACEMETHOD",
    "R_METHODOFF",    "R_KEEP",       "R_POWER_TOC",
    "R_GOTPCREL",     "R_JMPMIPS",    "R_DWARFSECREF",
    "R_DWARFFILEREF", "R_RISCV_CALL", "R_RISCV_CALL_TRAMP",
    "R_WEAK",
};

// Indexed by the enum value itself, starting at 0, so it must stay in step with SymKind.
constexpr std::array<std::string_view, 18> symKindNames = {
    "Sxxx",        "STEXT",       "SRODATA",
    "SNOPTRDATA",  "SDATA",       "SBSS",
    "SNOPTRBSS",   "STLSBSS",     "SDWARFCUINFO",
    "SDWARFCONST", "SDWARFFCN",   "SDWARFABSFCN",
    "SDWARFTYPE",  "SDWARFVAR",   "SDWARFRANGE",
    "SDWARFLOC",   "SDWARFLINES", "SLIBFUZZER_EXTRA_COUNTER",
};

// The special run-time functions, by name without "runtime.".
struct funcIDEntry {
  std::string_view name;
  FuncID id;
};
// Searched from front to back for an exact name; the names are distinct, so their order carries no
// meaning.
constexpr funcIDEntry funcIDs[] = {
    {"abort", FuncID::FuncID_abort},
    {"asmcgocall", FuncID::FuncID_asmcgocall},
    {"asyncPreempt", FuncID::FuncID_asyncPreempt},
    {"cgocallback", FuncID::FuncID_cgocallback},
    {"debugCallV2", FuncID::FuncID_debugCallV2},
    {"gcBgMarkWorker", FuncID::FuncID_gcBgMarkWorker},
    {"goexit", FuncID::FuncID_goexit},
    {"gogo", FuncID::FuncID_gogo},
    {"gopanic", FuncID::FuncID_gopanic},
    {"handleAsyncEvent", FuncID::FuncID_handleAsyncEvent},
    {"main", FuncID::FuncID_runtime_main},
    {"mcall", FuncID::FuncID_mcall},
    {"morestack", FuncID::FuncID_morestack},
    {"mstart", FuncID::FuncID_mstart},
    {"panicwrap", FuncID::FuncID_panicwrap},
    {"rt0_go", FuncID::FuncID_rt0_go},
    {"runfinq", FuncID::FuncID_runfinq},
    {"sigpanic", FuncID::FuncID_sigpanic},
    {"systemstack", FuncID::FuncID_systemstack},
    {"systemstack_switch", FuncID::FuncID_systemstack_switch},
};

} // namespace

std::string RelocTypeString(RelocType r) {
  auto i = static_cast<size_t>(static_cast<int>(r) - 1);
  // The lower bound is tested on the int because 0 minus 1 wraps to a huge size_t. Value 1 gives
  // "R_ADDR", 34 gives "R_WEAK", and 35 prints as "RelocType(35)".
  if (static_cast<int>(r) >= 1 && i < relocNames.size())
    return std::string(relocNames[i]);
  return fmt::Sprintf("RelocType(%d)", static_cast<int>(r));
}

bool IsDirectCall(RelocType r) {
  switch (r) {
  case RelocType::R_CALL:
  case RelocType::R_CALLARM:
  case RelocType::R_CALLARM64:
  case RelocType::R_CALLPOWER:
  case RelocType::R_CALLMIPS:
  case RelocType::R_RISCV_CALL:
  case RelocType::R_RISCV_CALL_TRAMP:
    return true;
  // R_CALLIND lands here too, since an indirect call has no fixed target.
  default:
    return false;
  }
}

bool IsDirectJump(RelocType r) {
  return r == RelocType::R_JMPMIPS;
}

bool IsDirectCallOrJump(RelocType r) {
  return IsDirectCall(r) || IsDirectJump(r);
}

std::string SymKindString(SymKind k) {
  auto i = static_cast<size_t>(k);
  if (i < symKindNames.size())
    return std::string(symKindNames[i]);
  return fmt::Sprintf("SymKind(%d)", static_cast<int>(i));
}

FuncID GetFuncID(std::string_view name, bool isWrapper) {
  // The wrapper mark outranks the name: "runtime.gopanic" flagged as a wrapper gets
  // FuncID_wrapper.
  if (isWrapper)
    return FuncID::FuncID_wrapper;
  if (strings::HasPrefix(name, "runtime.")) {
    // 8 is the length of "runtime."; thus "runtime.main" finds the entry "main", whereas
    // "main.main" never reaches the table and is normal.
    std::string_view rest = name.substr(8);
    for (const funcIDEntry& e : funcIDs)
      if (e.name == rest)
        return e.id;
  }
  return FuncID::FuncID_normal;
}

// Builds the key table from the field descriptions. Badly described fields panic at once, as they
// are mistakes in the program and not in user input. The Ptr targets stay with the caller and must
// live as long as the flag.
std::unique_ptr<DebugFlag> NewDebugFlag(const std::vector<DebugField>& fields,
                                        DebugFlag::SSAHandler debugSSA) {
  auto f = std::unique_ptr<DebugFlag>(new DebugFlag());
  f->debugSSA_ = std::move(debugSSA);
  for (const DebugField& d : fields) {
    // "Any" is not a key users can set; its bool is kept aside for Set to turn on once an option
    // has been accepted.
    if (d.Name == "Any") {
      if (d.Type != DebugField::Bool)
        golib::runtime::Panic("debug.Any must have type bool");
      f->any_ = static_cast<bool*>(d.Ptr);
      continue;
    }
    if (d.Help.empty())
      golib::runtime::Panic(fmt::Sprintf("debug.%s is missing help text", d.Name));
    if (d.Type != DebugField::Int && d.Type != DebugField::String)
      golib::runtime::Panic(fmt::Sprintf("debug.%s has invalid type %v (must be int or string)",
                                         d.Name, std::string_view("bool")));
    // Keys are stored in lower case but Set looks them up as typed, so a field Foo answers to
    // "foo" only.
    f->tab_.emplace(strings::ToLower(d.Name), d);
  }
  return f;
}

// Applies the comma-separated options from left to right. An error stops at the offending one, and
// those before it remain in effect.
error DebugFlag::Set(std::string_view text) {
  for (const std::string& arg : strings::Split(text, ",")) {
    if (arg.empty())
      continue;
    if (arg == "help") {
      // The column must also fit "ssa/help" when that line will be printed, even if all table keys
      // are shorter.
      size_t width = debugSSA_ ? std::string_view("ssa/help").size() : 0;
      for (const auto& [key, d] : tab_)
        width = std::max(width, key.size());
      (void)fmt::Printf("usage: -d arg[,arg]* and arg is <key>[=<value>]\n\n<key> is one of:\n\n");
      // Continuation lines of a help text are padded to the width of the key column, so they line
      // up under its first line.
      std::string indent = "\n\t" + std::string(width, ' ') + "\t";
      for (const auto& [key, d] : tab_)
        (void)fmt::Printf("\t%-*s\t%s\n", static_cast<int>(width), key,
                          strings::ReplaceAll(d.Help, "\n", indent));
      if (debugSSA_)
        (void)fmt::Printf("\t%-*s\t%s\n", static_cast<int>(width), "ssa/help",
                          "print help about SSA debugging");
      os::Exit(0);
    }
    std::string key = arg, value;
    // A key without a value counts as 1: "foo" stores 1 and "foo=3" stores 3 in an int field.
    int n = 1;
    bool isInt = true;
    // Only the first "=" or ":" separates, so "foo=b:c" has the value "b:c".
    if (size_t i = arg.find_first_of("=:"); i != std::string::npos) {
      key = arg.substr(0, i);
      value = arg.substr(i + 1);
      auto [v, err] = golib::strconv::Atoi(value);
      // Not yet an error, since a string field or the SSA handler may want text; only an int field
      // rejects it below.
      if (err)
        isInt = false;
      else
        n = static_cast<int>(v);
    }
    if (auto it = tab_.find(key); it != tab_.end()) {
      if (it->second.Type == DebugField::String) {
        *static_cast<std::string*>(it->second.Ptr) = value;
      } else {
        if (!isInt)
          return fmt::Errorf("invalid debug value %s", arg);
        *static_cast<int*>(it->second.Ptr) = n;
      }
    } else if (debugSSA_ && strings::HasPrefix(key, "ssa/")) {
      // "ssa/p/stats=2" becomes phase "p", flag "stats", number 2 and text "2"; without a second
      // slash the flag is "debug".
      std::string phase = key.substr(4), flag = "debug";
      if (size_t i = phase.find('/'); i != std::string::npos) {
        flag = phase.substr(i + 1);
        // Cut only after the flag has been copied out, because the resize discards that part.
        phase.resize(i);
      }
      // The handler gets both forms of the value, and for text that is no number n is still 1. A
      // message from it ends the process with status 2 rather than becoming a returned error.
      if (std::string msg = debugSSA_(phase, flag, n, value); !msg.empty()) {
        fmt::Fprintf(os::Stderr(), "%s\n", msg);
        os::Exit(2);
      }
    } else {
      return fmt::Errorf("unknown debug key %s", key);
    }
    // Reached only by an accepted option: empty items, help and errors have left the loop body
    // earlier.
    if (any_)
      *any_ = true;
  }
  return nullptr;
}

} // namespace objabi
