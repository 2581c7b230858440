// $GOFLAGS: default flags for every command, each checked against the whole command tree
// once and applied to a command only when that command defines the flag.
#include "cmd/go/internal/base/base.h"
#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/str/str.h"

#include "golib/os/os.h"
#include "golib/strings/strings.h"

#include <mutex>
#include <optional>

namespace base {

namespace os = golib::os;
using golib::error;

namespace {

// Unset until InitGOFLAGS has finished; GOFLAGS and SetFromGOFLAGS call that first, so the
// optional holds a value when they dereference it.
std::once_flag goflagsOnce;
std::optional<std::vector<std::string>> goflags;

// Searches depth first and stops at the first hit, so a flag that a single subcommand defines is
// known to the whole tree.
bool hasFlag(Command& c, std::string_view name) {
  if (c.Flag.Lookup(name))
    return true;
  for (Command* sub : c.Commands)
    if (hasFlag(*sub, name))
      return true;
  return false;
}

// The word's flag name: one or two dashes off, cut before the first "=".
std::string_view flagName(std::string_view word) {
  // The word must start with a dash. "--mod=vendor" gives "mod"; "-n" has no "=", so find returns
  // npos and the rest of the word, "n", is kept.
  word.remove_prefix(word.substr(0, 2) == "--" ? 2 : 1);
  return word.substr(0, word.find('='));
}

} // namespace

void InitGOFLAGS() {
  std::call_once(goflagsOnce, [] {
    std::vector<std::string> words = golib::strings::Fields(cfg::Getenv("GOFLAGS"));
    // For env and bug a bad word is dropped instead of ending the program, so both still run when
    // $GOFLAGS is broken.
    bool hideErrors = cfg::CmdName == "env" || cfg::CmdName == "bug";
    std::vector<std::string> kept;
    for (const std::string& f : words) {
      std::string_view w = f;
      if (w.empty() || w[0] != '-' || w == "-" || w == "--" || w.substr(0, 3) == "---" ||
          w.substr(0, 2) == "-=" || w.substr(0, 3) == "--=") {
        if (hideErrors)
          continue;
        Fatalf("go: parsing $GOFLAGS: non-flag %q", f);
      }
      std::string name(flagName(w));
      if (!hasFlag(Go, name)) {
        if (hideErrors)
          continue;
        Fatalf("go: parsing $GOFLAGS: unknown flag %s", str::Printable("-" + name));
      }
      // The word is stored as written, with its dashes and value; InGOFLAGS and SetFromGOFLAGS
      // split it again.
      kept.push_back(f);
    }
    goflags = std::move(kept);
  });
}

const std::vector<std::string>& GOFLAGS() {
  InitGOFLAGS();
  return *goflags;
}

bool InGOFLAGS(std::string_view flag) {
  for (const std::string& word : GOFLAGS()) {
    std::string_view name = word;
    if (name.substr(0, 2) == "--")
      name.remove_prefix(1);
    // The caller's flag needs one dash and no value: "--mod=vendor" is cut to "-mod" before the
    // comparison, so an argument with "=" in it matches nothing.
    name = name.substr(0, name.find('='));
    if (name == flag)
      return true;
  }
  return false;
}

void SetFromGOFLAGS(golib::flag::FlagSet& flags) {
  InitGOFLAGS();
  constexpr std::string_view where = "$GOFLAGS";
  auto fail = [&](const std::string& message) {
    golib::io::WriteString(flags.Output(), message);
    if (flags.Usage)
      flags.Usage();
  };
  for (const std::string& goflag : *goflags) {
    std::string_view word = goflag;
    size_t eq = word.find('=');
    if (eq == 0)
      continue;
    bool hasValue = eq != std::string_view::npos;
    std::string_view name = word.substr(0, eq);
    std::string value = hasValue ? std::string(word.substr(eq + 1)) : "";
    if (name.substr(0, 2) == "--")
      name.remove_prefix(1);
    golib::flag::Flag* f = flags.Lookup(name.substr(1));
    // The word has passed the check against the tree, so a failed lookup here means that another
    // command defines the flag, which is no error.
    if (!f)
      continue;
    std::string shown(name);
    // A boolean flag may stand alone: "-n" sets "true", while "-n=false" passes "false" on to Set.
    if (f->Value->IsBoolFlag()) {
      if (hasValue) {
        if (error err = flags.Set(f->Name, value))
          fail(golib::fmt::Sprintf("go: invalid boolean value %q for flag %s (from %s): %v\n",
                                   value, shown, where, err));
      } else if (error err = flags.Set(f->Name, "true")) {
        fail(golib::fmt::Sprintf("go: invalid boolean flag %s (from %s): %v\n", shown, where, err));
      }
      continue;
    }
    if (!hasValue)
      fail(golib::fmt::Sprintf("go: flag needs an argument: %s (from %s)\n", shown, where));
    if (error err = flags.Set(f->Name, value))
      fail(golib::fmt::Sprintf("go: invalid value %q for flag %s (from %s): %v\n", value, shown,
                               where, err));
  }
}

} // namespace base
