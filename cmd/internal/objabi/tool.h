// The toolchain's side of objabi: the flag helpers every tool shares (counting flags,
// response files, -V), the object-file header line, relocation and symbol kinds, function
// IDs of special run-time functions, and the "-d" debug option. No go command path calls
// them; a tool built on golib's flag package would.
#pragma once

#include "golib/errors/errors.h"
#include "golib/flag/flag.h"
#include "golib/io/io.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace objabi {

// ---- Flags ----

// Registers "-V" ("print version and exit"): setting it prints "NAME version VERSION" with
// the program's base name (no ".exe"), the toolchain version and the experiments (all of
// them for "-V=goexperiment", else the ones off their default), a build ID for "-V=full" of
// a devel version, and exits with status 0. program is the name the tool was run as.
void AddVersionFlag(golib::flag::FlagSet& fs, std::string program, std::string buildID = "");

// A counting flag: "true" (the flag alone) adds one, "false" resets to 0, a number sets it;
// anything else is "invalid count %q".
void Flagcount(golib::flag::FlagSet& fs, std::string_view name, std::string_view usage, int* val);
// A flag whose every occurrence calls fn with its value.
void Flagfn1(golib::flag::FlagSet& fs, std::string_view name, std::string_view usage,
             std::function<void(std::string_view)> fn);
// The flag defaults, printed to w.
void Flagprint(golib::flag::FlagSet& fs, golib::io::Writer& w);

// A response-file line back to the argument: "\n" is a newline, "\\" a backslash; any
// other backslash sequence panics "badly formatted input".
std::string DecodeArg(std::string_view arg);
// The arguments with every "@file" replaced by the file's lines (carriage returns removed,
// trimmed, each decoded and expanded again). An unreadable file is fatal.
std::vector<std::string> ExpandArgs(const std::vector<std::string>& args);
// Sets the usage function, expands the response files and parses the flags.
void Flagparse(golib::flag::FlagSet& fs, std::function<void()> usage,
               const std::vector<std::string>& args);

// ---- Object files ----

// "go object GOOS GOARCH VERSION X:EXPERIMENTS\n", the first line of an object file.
std::string HeaderString();

enum class RelocType : int16_t {
  R_ADDR = 1,
  R_ADDRPOWER,
  R_ADDRARM64,
  R_ADDRMIPS,
  R_ADDROFF,
  R_SIZE,
  R_CALL,
  R_CALLARM,
  R_CALLARM64,
  R_CALLIND,
  R_CALLPOWER,
  R_CALLMIPS,
  R_CONST,
  R_PCREL,
  R_TLS_LE,
  R_TLS_IE,
  R_GOTOFF,
  R_PLT0,
  R_PLT1,
  R_PLT2,
  R_USEFIELD,
  R_USETYPE,
  R_USEIFACE,
  R_USEIFACEMETHOD,
  R_METHODOFF,
  R_KEEP,
  R_POWER_TOC,
  R_GOTPCREL,
  R_JMPMIPS,
  R_DWARFSECREF,
  R_DWARFFILEREF,
  R_RISCV_CALL,
  R_RISCV_CALL_TRAMP,
  R_WEAK,
};
// The kind's name; an unknown value is "RelocType(N)".
std::string RelocTypeString(RelocType r);
bool IsDirectCall(RelocType r);
bool IsDirectJump(RelocType r);
bool IsDirectCallOrJump(RelocType r);

enum class SymKind : uint8_t {
  Sxxx,
  STEXT,
  SRODATA,
  SNOPTRDATA,
  SDATA,
  SBSS,
  SNOPTRBSS,
  STLSBSS,
  SDWARFCUINFO,
  SDWARFCONST,
  SDWARFFCN,
  SDWARFABSFCN,
  SDWARFTYPE,
  SDWARFVAR,
  SDWARFRANGE,
  SDWARFLOC,
  SDWARFLINES,
  SLIBFUZZER_EXTRA_COUNTER,
};
// The kind's name; an unknown value is "SymKind(N)".
std::string SymKindString(SymKind k);

// The run-time functions the traceback and the garbage collector treat specially.
enum class FuncID : uint8_t {
  FuncID_normal,
  FuncID_abort,
  FuncID_asmcgocall,
  FuncID_asyncPreempt,
  FuncID_cgocallback,
  FuncID_debugCallV2,
  FuncID_gcBgMarkWorker,
  FuncID_goexit,
  FuncID_gogo,
  FuncID_gopanic,
  FuncID_handleAsyncEvent,
  FuncID_mcall,
  FuncID_morestack,
  FuncID_mstart,
  FuncID_panicwrap,
  FuncID_rt0_go,
  FuncID_runfinq,
  FuncID_runtime_main,
  FuncID_sigpanic,
  FuncID_systemstack,
  FuncID_systemstack_switch,
  FuncID_wrapper,
};
// FuncID_wrapper for wrappers; for "runtime." + a special function's name its ID; else
// FuncID_normal.
FuncID GetFuncID(std::string_view name, bool isWrapper);

// ---- The "-d" debug option ----

// One key of the option: a field of the tool's debug record. Any names the boolean that is
// set whenever some key is.
struct DebugField {
  std::string Name; // the field's name; the key is its lower-case form
  std::string Help;
  enum Kind { Int, String, Bool } Type = Int;
  void* Ptr = nullptr; // int*, std::string* or (for Any) bool*
};

// "-d arg[,arg]*", each arg "<key>[=<value>]" (a key alone is 1); "help" prints the keys and
// their help and exits 0; a key beginning "ssa/" goes to debugSSA (phase, flag, int value,
// text value) when there is one, whose non-empty answer is fatal.
class DebugFlag final : public golib::flag::Value {
public:
  using SSAHandler = std::function<std::string(std::string_view phase, std::string_view flag,
                                               int val, std::string_view text)>;
  std::string String() const override { return ""; }
  golib::error Set(std::string_view text) override;

private:
  friend std::unique_ptr<DebugFlag> NewDebugFlag(const std::vector<DebugField>&, SSAHandler);
  std::map<std::string, DebugField, std::less<>> tab_;
  bool* any_ = nullptr;
  SSAHandler debugSSA_;
};
// Builds the option over the record's fields. A field without help text, of kind Bool
// other than Any, or an Any that is not Bool is a programming error (panics).
std::unique_ptr<DebugFlag> NewDebugFlag(const std::vector<DebugField>& fields,
                                        DebugFlag::SSAHandler debugSSA);

} // namespace objabi
