// go work edit: a command-line editor of go.work for tools and scripts. The editing flags
// queue their edits while they are parsed (a malformed -replace stops the command before
// anything is read); the edits run in command-line order, and the result is printed
// (-print, -json) or written back.
#include "cmd/go/internal/workcmd/workcmd.h"

#include "cmd/go/internal/modcmd/modcmd.h"
#include "cmd/go/internal/modload/modload.h"
#include "golib/encoding/json/json.h"
#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/path/filepath/filepath.h"
#include "x/mod/modfile/modfile.h"

namespace workcmd {

// Turns the command line into changes to a parsed go.work. setupEdit ties the flags to the
// file-level variables below, parsing fills those variables, and runEdit reads them, so parsing
// has to come first. The -go value stays out of the queue of edits and is applied ahead of it,
// wherever it stood on the command line. Writing the file is the last step and a failed edit is
// fatal, so such a failure leaves go.work as it was.
base::Command CmdEdit("go work edit [editing flags] [go.work]",
                      "edit go.work from tools or scripts",
                      R"(
Edit provides a command-line interface for editing go.work, for use primarily by tools or
scripts. It only reads go.work; it does not look up information about the modules
involved. If no file is specified, Edit looks for a go.work file in the current directory
and its parent directories.

The editing flags specify a sequence of editing operations, applied in the order given:

	-fmt                        reformat go.work without other changes
	-use=path                   add a use directive for the module directory path
	-dropuse=path               drop the use directive of that directory
	-replace=old[@v]=new[@v]    add a replacement of the given module path and version
	                            pair (every version of old when @v is left out)
	-dropreplace=old[@v]        drop that replacement
	-go=version                 set the expected Go language version

-print writes the final go.work in its text format instead of writing it back. -json
writes it in JSON format instead, one object of these Go types:

	type GoWork struct {
		Go      string
		Use     []Use
		Replace []Replace
	}

	type Use struct {
		DiskPath string
		ModPath  string
	}

	type Replace struct {
		Old Module
		New Module
	}

	type Module struct {
		Path    string
		Version string
	}

A list without entries is null, and ModPath is left out when it is not known.
)");

namespace {

using golib::error;

bool editFmt = false, editJSON = false, editPrint = false;
std::string editGo;
// Each entry keeps its own copy of the flag's text, because it runs after parsing, when the
// string_view given to the flag function may no longer be valid.
std::vector<std::function<void(modfile::WorkFile&)>> edits;
// Owns the flag values that CmdEdit.Flag is given as raw pointers. unique_ptr keeps their
// addresses fixed when the vector grows.
std::vector<std::unique_ptr<modcmd::flagFunc>> editFlags;

void flagUse(std::string_view a) {
  std::string arg(a);
  edits.push_back([arg](modfile::WorkFile& f) {
    // The go.mod is read when the edit runs, and only to learn the module path. A failed read or a
    // missing module directive is not an error: modulePath stays empty and the use directive is
    // still requested.
    auto [r, err] = modload::ReadModFile(golib::filepath::Join(arg, "go.mod"), nullptr);
    std::string modulePath;
    if (!err && r.file->Module)
      modulePath = r.file->Module->Mod.Path;
    if (error aerr = f.AddUse(modload::ToDirectoryPath(arg), modulePath))
      base::Fatalf("go: -use=%s: %v", arg, aerr);
  });
}

void flagDropUse(std::string_view a) {
  std::string arg(a);
  edits.push_back([arg](modfile::WorkFile& f) {
    // The same conversion as in flagUse, so that one spelling of a directory, given to both flags,
    // names the same directive.
    if (error err = f.DropUse(modload::ToDirectoryPath(arg)))
      base::Fatalf("go: -dropuse=%s: %v", arg, err);
  });
}

void flagReplace(std::string_view a) {
  std::string arg(a);
  modcmd::replaceArg r = modcmd::parseReplace(arg);
  edits.push_back([arg, r](modfile::WorkFile& f) {
    if (error err = f.AddReplace(r.oldPath, r.oldVersion, r.newPath, r.newVersion))
      base::Fatalf("go: -replace=%s: %v", arg, err);
  });
}

void flagDropReplace(std::string_view a) {
  std::string arg(a);
  // Parsed here and not inside the queued edit, so a malformed argument ends the command before
  // go.work is read.
  modcmd::optionalVersion o = modcmd::parsePathVersionOptional("old", arg, true);
  if (o.err)
    base::Fatalf("go: -dropreplace=%s: %v", arg, o.err);
  edits.push_back([arg, o](modfile::WorkFile& f) {
    if (error err = f.DropReplace(o.path, o.version))
      base::Fatalf("go: -dropreplace=%s: %v", arg, err);
  });
}

// The records of -json. Lists stay empty (printed as null) when the file has no entries.
struct useJSON {
  std::string DiskPath, ModulePath;
  static constexpr std::string_view GoType = "workcmd.useJSON";
  static void Describe(golib::reflect::Record<useJSON>& r) {
    r.Field("DiskPath", &useJSON::DiskPath);
    r.Field("ModPath", &useJSON::ModulePath, ",omitempty");
  }
};

struct workfileJSON {
  std::string Go;
  std::vector<useJSON> Use;
  std::vector<modcmd::replaceJSON> Replace;
  static constexpr std::string_view GoType = "workcmd.workfileJSON";
  static void Describe(golib::reflect::Record<workfileJSON>& r) {
    r.Field("Go", &workfileJSON::Go, ",omitempty");
    r.Field("Use", &workfileJSON::Use);
    r.Field("Replace", &workfileJSON::Replace);
  }
};

// Needs a file that has been through Cleanup, since dropped directives could otherwise appear as
// blank entries. Without a go directive wf.Go is null, f.Go stays empty and the Go key is omitted.
void printJSON(const modfile::WorkFile& wf) {
  workfileJSON f;
  if (wf.Go)
    f.Go = wf.Go->Version;
  for (const modfile::Use& u : wf.Use)
    f.Use.push_back({u.Path, u.ModulePath});
  for (const modfile::Replace& r : wf.Replace)
    f.Replace.push_back(modcmd::toReplaceJSON(r));
  auto [data, err] = golib::json::MarshalIndent(f, "", "\t");
  if (err)
    base::Fatalf("go: internal error: %v", err);
  data += '\n';
  (void)golib::os::Stdout().Write(data);
}

void runEdit(golib::context::Context, base::Command&, std::vector<std::string> args) {
  if (editJSON && editPrint)
    base::Fatalf("go: cannot use both -json and -print");
  if (args.size() > 1)
    base::Fatalf("go: 'go work edit' accepts at most one argument");
  // A file named as the argument is used as given; the workspace search runs only without one.
  std::string gowork = args.size() == 1 ? args[0] : mustWorkFile();
  if (!editGo.empty() && !modfile::IsGoVersion(editGo))
    base::Fatalf("go mod: invalid -go option; expecting something like \"-go %s\"",
                 modload::LatestGoVersion());
  // An empty -go= counts as no -go, so alone it ends here. -print, -json or -fmt alone is enough,
  // with no edit queued.
  if (editGo.empty() && !editJSON && !editPrint && !editFmt && edits.empty())
    base::Fatalf("go: no flags specified (see 'go help work edit').");

  auto [wf, err] = modload::ReadWorkFile(gowork);
  if (err)
    base::Fatalf("go: errors parsing %s:\n%s", base::ShortPath(gowork), err);
  if (!editGo.empty())
    if (error gerr = wf->AddGoStmt(editGo))
      base::Fatalf("go: internal error: %v", gerr);
  // With "-use=./a -go=1.20 -dropuse=./a" the go directive is set first, then ./a is added, then
  // dropped. Swapping the two use flags would leave ./a in the file.
  for (const auto& edit : edits)
    edit(*wf);
  modload::UpdateWorkFile(*wf);
  wf->SortBlocks();
  // Drops in modfile only blank their entries; this removes them. It has to follow the last edit
  // and precede both kinds of output.
  wf->Cleanup();

  if (editJSON) {
    printJSON(*wf);
    return;
  }
  if (editPrint) {
    (void)golib::os::Stdout().Write(modfile::Format(*wf->Syntax));
    return;
  }
  if (error werr = modload::WriteWorkFile(gowork, *wf))
    base::Fatalf("go: %v", werr);
}

} // namespace

// Meant to run once, before parsing: a second call would define the same flags again. Setup guards
// against that.
void setupEdit() {
  CmdEdit.Run = runEdit;
  golib::flag::FlagSet& fs = CmdEdit.Flag;
  fs.BoolVar(&editFmt, "fmt", false, "");
  fs.BoolVar(&editJSON, "json", false, "");
  fs.BoolVar(&editPrint, "print", false, "");
  fs.StringVar(&editGo, "go", "", "");
  const std::pair<const char*, void (*)(std::string_view)> flags[] = {
      {"use", flagUse},
      {"dropuse", flagDropUse},
      {"replace", flagReplace},
      {"dropreplace", flagDropReplace},
  };
  for (const auto& [name, fn] : flags) {
    editFlags.push_back(std::make_unique<modcmd::flagFunc>(fn));
    fs.Var(editFlags.back().get(), name, "");
  }
}

} // namespace workcmd
