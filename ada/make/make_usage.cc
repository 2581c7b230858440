// The usage text of the build driver (--help, -h, -voleh): its own switches, then the
// compiler's.
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/make/make.h"
#include "ada/make/switch.h"
#include "ada/make/usage.h"

#include <span>
#include <string_view>

namespace Make {

namespace {

// Writes the help text of the driver to the current output. The text is held as tables of finished
// lines, one entry per output line, so a switch whose description needs a second line takes two
// entries. Usage fixes the order: synopsis, general switches, long switches, search path switches,
// section switches, and last the compiler's own text. Write_Lines prints a table as it stands,
// while headings and blank lines between the groups come from Usage itself. In this first table
// descriptions start after 11 characters, which leaves room for a switch of up to eight, such as
// -Xnm=val.
constexpr std::string_view Switch_Lines[] = {
    "  -Pproj   Build VOLE Project File proj using TARNbuild",
    "           Treats all other switches as TARNbuild switches",
    "  -a       Consider all files, even readonly ali files",
    "  -b       Bind only",
    "  -B       Build, bind and link full project",
    "  -c       Compile only",
    "  -C       Cache source mappings: invoke compiler with temp mapping file",
    "  -C=mapp  Cache source mappings: invoke compiler with mapping file mapp",
    "  -d       Display compilation progress",
    "  -D dir   Specify dir as the object directory",
    "  -eI      Index of unit in multi-unit source file",
    "  -eL      Follow symbolic links when processing project files",
    "  -eS      Echo commands to stdout instead of stderr",
    "  -f       Force recompilations of non predefined units",
    "  -F       Full project path name in brief error messages",
    "  -i       In place. Replace existing ali file, or put it with source",
    "  -jnum    Use nnn processes to compile",
    "  -k       Keep going after compilation errors",
    "  -l       Link only",
    "  -m       Minimal recompilation",
    "  -M       List object file dependences for Makefile",
    "  -n       Check objects up to date, output next file to compile if not",
    "  -o name  Choose an alternate executable name",
    "  -p       Create missing obj, lib and exec dirs",
    "  -q       Be quiet/terse",
    "  -R       Do not use a run_path_option when linking",
    "  -s       Recompile if compiler switches have changed",
    "  -u       Unique compilation, only compile the given files",
    "  -U       Unique compilation for all sources of all projects",
    "  -v       Display reasons for all (re)compilations",
    "  -vl      Verbose output (low verbosity)",
    "  -vm      Verbose output (medium verbosity)",
    "  -vh      Equivalent to -v (high verbosity)",
    "  -vPx     Specify verbosity when parsing VOLE Project Files",
    "  -we      Treat all warnings as errors",
    "  -wn      Normal warning mode (cancels -we/-ws)",
    "  -ws      Suppress all warnings",
    "  -x       Allow compilation of needed units external to the projects",
    "  -Xnm=val Specify an external reference for VOLE Project Files",
    "  -z       No main subprogram (zero main)",
};

// Descriptions start after 22 characters here. The form with =mapfile is too long for that, so its
// description is an entry of its own, indented to the same column.
constexpr std::string_view Long_Switch_Lines[] = {
    "  --create-map-file   Create map file mainprog.map",
    "  --create-map-file=mapfile",
    "                      Create map file mapfile",
    "  --keep-temp-files   Keep temporary files",
    "  --KOB=command       Use this kob command",
    "  --VOLEBIND=command  Use this volebind command",
    "  --VOLELINK=command  Use this volelink command",
};

// Descriptions start after 12 characters where the switch is short enough. Longer ones either run
// past the column, as --subdirs=dir does, or put the text on a following entry, so the order of
// entries matters.
constexpr std::string_view Search_Path_Lines[] = {
    "  -aPdir    Add directory dir to project search path",
    "  -aLdir    Skip missing library sources if ali in dir",
    "  -Adir     like -aLdir -aIdir",
    "  -aOdir    Specify library/object files search path",
    "  -aIdir    Specify source files search path",
    "  -Idir     Like -aIdir -aOdir",
    "  -I-       Don't look for sources & library files in the default directory",
    "  -Ldir     Look for program libraries also in dir",
    "  -nostdinc Don't look for sources in the system default directory",
    "  -nostdlib Don't look for library files in the system default directory",
    "  --RTS=dir specify the default source and object search path",
    "  --subdirs=dir real obj/lib/exec dirs are subdirs",
    "  --source-info=file specify a source info file",
    "  --unchecked-shared-lib-imports",
    "            Allow shared libraries to import static libraries",
};

// Each of these switches opens a section of the command line, and the word after it stands for the
// options handed to that tool.
constexpr std::string_view Section_Lines[] = {
    "  -cargs opts   opts are passed to the compiler",
    "  -bargs opts   opts are passed to the binder",
    "  -largs opts   opts are passed to the linker",
    "  -margs opts   opts are passed to volemake",
};

// Takes a span so that tables of different lengths share one loop. The views point at string
// literals, which live for the whole run, so nothing is copied.
void Write_Lines(std::span<const std::string_view> lines) {
  for (std::string_view line : lines) {
    Output::Write_String(line);
    // Ending the line after each entry, the last included, lets the caller add a blank line with a
    // single further call.
    Output::Write_End_Of_Line();
  }
}

} // namespace

// Writes everything through Output, so the text goes wherever that is directed at the time of the
// call.
void Usage() {
  Output::Write_String("Usage: ");
  Osint::Write_Program_Name();
  Output::Write_String("  opts  name  {[-cargs opts] [-bargs opts] [-largs opts] [-margs opts]}");
  Output::Write_End_Of_Line();
  // The first call ends the synopsis line and this second one leaves an empty line below it.
  Output::Write_End_Of_Line();
  Output::Write_String(
      "  name is one or more file name from which you can omit the .adb or .ads suffix");
  Output::Write_End_Of_Line();
  Output::Write_End_Of_Line();
  Output::Write_String("volemake switches:");
  Output::Write_End_Of_Line();
  // The version and help switches are written by unit Switch, which is why Switch_Lines has no
  // entries for them.
  Switch::Show_Version_And_Help_Lines();
  Write_Lines(Switch_Lines);
  Output::Write_End_Of_Line();
  Write_Lines(Long_Switch_Lines);
  Output::Write_End_Of_Line();
  Output::Write_String("Project, Source and Library search path switches:");
  Output::Write_End_Of_Line();
  Write_Lines(Search_Path_Lines);
  Output::Write_End_Of_Line();
  Output::Write_String("To pass an arbitrary switch to the Compiler, Binder or Linker:");
  Output::Write_End_Of_Line();
  // The table ends its own last line, so the compiler's usage text that follows starts on a fresh
  // one.
  Write_Lines(Section_Lines);
  ::Usage::Write_Compiler_Usage();
}

} // namespace Make
