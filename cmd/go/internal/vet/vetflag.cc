// The command line of go vet. The vet tool is chosen first, since it is asked which flags
// it takes ("-flags" prints them as JSON); those flags are then defined beside go vet's own
// and the build flags, so that GOFLAGS and the command line can set them and bad ones are
// caught here. Every flag of the tool is passed on exactly as the user wrote it; one set by
// GOFLAGS only goes first, as -name=value in name order.
#include "cmd/go/internal/vet/vet.h"

#include "cmd/go/internal/cmdflag/cmdflag.h"
#include "golib/encoding/json/json.h"
#include "golib/fmt/fmt.h"
#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "golib/strings/strings.h"

#include <map>
#include <set>

namespace vet {

using golib::error;
namespace fmt = golib::fmt;
namespace os = golib::os;
namespace strings = golib::strings;

namespace {

// One flag as the vet tool describes it.
struct analysisFlag {
  static constexpr std::string_view GoType = "struct { Name string; Bool bool; Usage string }";
  std::string Name;
  bool Bool = false;
  std::string Usage;

  static void Describe(golib::reflect::Record<analysisFlag>& r) {
    r.Field("Name", &analysisFlag::Name);
    r.Field("Bool", &analysisFlag::Bool);
    r.Field("Usage", &analysisFlag::Usage);
  }
};

// The process logger's fatal exit: the message alone, status 1, no exit handlers.
[[noreturn]] void logFatal(const std::string& message) {
  fmt::Fprintf(os::Stderr(), "%s\n", message);
  os::Exit(1);
}

[[noreturn]] void exitStatus2() {
  base::SetExitStatus(2);
  base::Exit();
}

// The -vettool value, looked for before any flag is parsed: the tool decides which flags
// there are. Empty when none is given.
std::string findVetTool(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& arg = args[i];
    if (arg == "-vettool" || arg == "--vettool") {
      if (i + 1 >= args.size())
        logFatal(fmt::Sprintf("%s requires a filename", arg));
      return args[i + 1];
    }
    for (std::string_view prefix : {"-vettool=", "--vettool="})
      if (strings::HasPrefix(arg, prefix))
        return arg.substr(prefix.size());
  }
  return "";
}

// The flags the tool describes. A flag name that no command line could spell (empty,
// starting with "-" or holding "=") makes the description unusable.
std::vector<analysisFlag> describeFlags(const std::string& tool) {
  auto cmd = golib::exec::Command(tool, {"-flags"});
  auto [out, err] = cmd->Output();
  if (err) {
    fmt::Fprintf(os::Stderr(), "go: can't execute %s -flags: %v\n", tool, err);
    exitStatus2();
  }
  std::vector<analysisFlag> flags;
  if (error jerr = golib::json::Unmarshal(out, &flags)) {
    fmt::Fprintf(os::Stderr(), "go: can't unmarshal JSON from %s -flags: %v", tool, jerr);
    exitStatus2();
  }
  for (const analysisFlag& f : flags) {
    if (f.Name.empty() || f.Name[0] == '-' || strings::Contains(f.Name, "=")) {
      fmt::Fprintf(os::Stderr(), "go: can't unmarshal JSON from %s -flags: invalid flag name %q",
                   tool, f.Name);
      exitStatus2();
    }
  }
  return flags;
}

std::string usageTool; // "go tool vet", or the chosen tool

[[noreturn]] void exitWithUsage() {
  fmt::Fprintf(os::Stderr(), "usage: %s\n", CmdVet.UsageLine);
  fmt::Fprintf(os::Stderr(), "Run 'go help %s' for details.\n", CmdVet.LongName());
  fmt::Fprintf(os::Stderr(), "Run '%s help' for a full list of flags and analyzers.\n", usageTool);
  fmt::Fprintf(os::Stderr(), "Run '%s -help' for an overview.\n", usageTool);
  exitStatus2();
}

} // namespace

VetArgs vetFlags(std::vector<std::string> args) {
  VetArgs out;
  std::string tool;
  if (std::string given = findVetTool(args); !given.empty()) {
    auto [abs, err] = golib::filepath::Abs(given);
    if (err)
      logFatal(err.Error());
    tool = out.vetTool = abs;
    usageTool = abs;
  } else {
    tool = base::Tool("vet");
    usageTool = "go tool vet";
  }

  // Flags the build defines as well (-tags, -v) keep the build's definition and still go to
  // the tool.
  golib::flag::FlagSet& cf = CmdVet.Flag;
  std::set<std::string, std::less<>> isVetFlag;
  for (const analysisFlag& f : describeFlags(tool)) {
    isVetFlag.insert(f.Name);
    if (cf.Lookup(f.Name))
      continue;
    if (f.Bool)
      cf.Bool(f.Name, false, f.Usage);
    else
      cf.String(f.Name, "", f.Usage);
  }

  base::SetFromGOFLAGS(cf);
  std::set<std::string, std::less<>> addFromGOFLAGS;
  cf.Visit([&](golib::flag::Flag& f) {
    if (isVetFlag.count(f.Name))
      addFromGOFLAGS.insert(f.Name);
  });

  std::vector<std::string> explicitFlags;
  while (!args.empty()) {
    cmdflag::ParseResult r = cmdflag::ParseOne(cf, args);
    if (r.err == golib::flag::ErrHelp)
      exitWithUsage();
    if (r.err == cmdflag::ErrFlagTerminator) {
      out.packageNames = std::move(r.remainingArgs);
      break;
    }
    std::shared_ptr<const cmdflag::NonFlagError> nf;
    if (golib::errors::As(r.err, &nf)) {
      out.packageNames = std::move(args);
      break;
    }
    if (r.err) {
      fmt::Fprintf(os::Stderr(), "%v\n", r.err);
      exitWithUsage();
    }
    if (isVetFlag.count(r.f->Name)) {
      // As written: "-printf=false" stays that, "-printf.funcs x" stays two words.
      size_t used = args.size() - r.remainingArgs.size();
      explicitFlags.insert(explicitFlags.end(), args.begin(), args.begin() + used);
      addFromGOFLAGS.erase(r.f->Name);
    }
    args = std::move(r.remainingArgs);
  }

  // The values as GOFLAGS wrote them: a flag's own text may not be its value (-tags
  // shows "<TagsFlag>").
  std::map<std::string, std::string, std::less<>> fromGOFLAGS;
  for (const std::string& word : base::GOFLAGS()) {
    std::string_view w = word;
    w.remove_prefix(strings::HasPrefix(w, "--") ? 2 : 1);
    size_t eq = w.find('=');
    std::string name(w.substr(0, eq));
    if (addFromGOFLAGS.count(name))
      fromGOFLAGS[name] = eq == std::string_view::npos ? "true" : std::string(w.substr(eq + 1));
  }
  for (const auto& [name, value] : fromGOFLAGS)
    out.passToVet.push_back(fmt::Sprintf("-%s=%s", name, value));
  out.passToVet.insert(out.passToVet.end(), explicitFlags.begin(), explicitFlags.end());
  return out;
}

} // namespace vet
