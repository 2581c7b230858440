// go doc [doc flags] [package|[package.]symbol[.methodOrField]].
#include "cmd/go/internal/doc/doc.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "cmd/go/internal/str/str.h"

namespace doc {

namespace {

// The command line is the toolexec words, then the path of the doc tool, then the arguments. With
// no toolexec set, the tool itself comes first.
void runDoc(golib::context::Context, base::Command&, std::vector<std::string> args) {
  base::Run(str::StringList(cfg::BuildToolexec, base::Tool("doc"), args));
}

} // namespace

base::Command CmdDoc("go doc [doc flags] [package|[package.]symbol[.methodOrField]]",
                     "show documentation for package or symbol", R"(
Doc shows the documentation of a package, or of a constant, function, type, variable,
method or struct field in it, followed by a one-line summary of what lies directly
under it.

Without arguments it documents the package in the current directory. One argument
names a package, a symbol of the current package, or a symbol of a package
(pkg.Sym, pkg.Sym.Method); two arguments are a package and a symbol in it.

Its flags include -all (the whole package), -c (case-sensitive matching), -cmd (a main
package documented like any other), -short (one line per symbol), -src (the full source)
and -u (unexported names too).

The arguments are handed to 'go tool doc' exactly as given.
)");

// The static flag makes a repeated call harmless; the command cannot run before the first one.
void Setup() {
  static bool done = false;
  if (done)
    return;
  done = true;
  CmdDoc.Run = runDoc;
  // Keeps the go command from parsing the flags itself, so "-all" or "-src" reaches the tool
  // instead of being rejected as unknown.
  CmdDoc.CustomFlags = true;
}

} // namespace doc
