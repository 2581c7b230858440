// The usage text of volebind, on the current output.
#include "ada/bind/binder_usage.h"

#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/make/switch.h"

#include <string_view>

namespace Binder_Usage {

namespace {

// Writes the command-line help of the binder to whichever output is current, in one pass from the
// usage line through the switches to the library file argument. Two fixed tables hold the switch
// lines, and a line built in code goes between them, because its list of letters comes from a
// string rather than from fixed text. Display works through these parts in order. The flag here is
// shared by successive calls, so the first call prints and later ones return without writing.
bool Already_Displayed = false;

// Lines are printed as they stand, in table order, so the two-space indent and the column of the
// descriptions are part of the text. A description that needs a second line takes an entry of its
// own, padded to that column, as -Es does. A new switch that sorts up to -w belongs in this table.
constexpr std::string_view Switch_Lines[] = {
    "  -aOdir    Specify library files search path",
    "  -aIdir    Specify source files search path",
    "  -a        Automatically initialize elaboration procedure",
    "  -A        Give list of ALI files in partition",
    "  -A=file   Write ALI file list to named file",
    "  -b        Generate brief messages to stderr even if verbose mode set",
    "  -c        Check only, no generation of binder output file",
    "  -dnn[k|m] Default primary stack size = nn [kilo|mega] bytes",
    "  -Dnn[k|m] Default secondary stack size = nn [kilo|mega] bytes",
    "  -e        Output complete list of elaboration order dependencies",
    "  -Ea       Store tracebacks in exception occurrences",
    "  -Es       Store tracebacks in exception occurrences,",
    "            and enable symbolic tracebacks",
    "  -E        Same as -Ea",
    "  -ffile    Force elaboration order from given file",
    "  -F        Force checking of elaboration Flags",
    "  -G        Generate binder file suitable for Quern",
    "  -h        Output this usage (help) information",
    "  -H        Legacy elaboration order model enabled",
    "  -Idir     Specify library and source files search path",
    "  -I-       Don't look for sources & library files in default directory",
    "  -k        Disable checking of elaboration flags",
    "  -K        Give list of linker options specified for link",
    "  -l        Output chosen elaboration order",
    "  -Lxyz     Library build: adainit/final renamed to xyzinit/final, implies -n",
    "  -mnnn     Limit number of detected errors/warnings to nnn (1-999999)",
    "  -minimal  Generate binder file suitable for space-constrained applications",
    "  -Mxyz     Rename generated main program from main to xyz",
    "  -n        No Ada main program (foreign main routine)",
    "  -nostdinc Don't look for source files in the system default directory",
    "  -nostdlib Don't look for library files in the system default directory",
    "  -o file   Give the output file name (default is b~xxx.adb)",
    "  -O        Give list of objects required for link",
    "  -p        Pessimistic (worst-case) elaboration order",
    "  -P        Generate binder file suitable for Sifter",
    "  -Qnnn     Generate nnn additional default-sized secondary stacks",
    "  -r        List restrictions that could be applied to this partition",
    "  -R        List sources referenced in closure",
    "  -s        Require all source files to be present",
    "  -S??      Sin/lo/hi/xx/ev Initialize_Scalars invalid/low/high/hex/env var",
    "  -static   Link against a static VOLE run time",
    "  -shared   Link against a shared VOLE run time",
    "  -t        Tolerate time stamp and other consistency errors",
    "  -Tn       Set time slice value to n milliseconds (n >= 0)",
    "  -un       Enable dynamic stack analysis, with n results stored",
    "  -v        Verbose mode. Error messages, header, summary output to stdout",
    "  -Vkey=val Record bind-time variable key with value val",
    "  -wx       Warning mode. (x=s/e for suppress/treat as error)",
};

// Kept apart from Switch_Lines because the -W line is written between the two. Entries here follow
// it in the output, so a switch that sorts after -W goes here, ahead of the lfile line, which
// closes the text.
constexpr std::string_view Closing_Lines[] = {
    "  -x        Exclude source files (check object consistency only)",
    "  -xdr      Use the XDR protocol for streaming",
    "  -Xnnn     Default exit status value = nnn",
    "  -y        Enable leap seconds",
    "  -z        No main subprogram (zero main)",
    "  -Z        Zero formatting in auxiliary outputs (-e, -K, -l, -R)",
    "  --RTS=dir Specify the default source and object search path",
    "  lfile     Library file names",
};

} // namespace

void Display() {
  if (Already_Displayed)
    return;
  // Set before the first write, so a call made while the text is still being written would also
  // return at once.
  Already_Displayed = true;
  Output::Write_String("Usage: ");
  Osint::Write_Program_Name();
  Output::Write_String(" switches lfile");
  Output::Write_End_Of_Line();
  Output::Write_End_Of_Line();
  Switch::Show_Version_And_Help_Lines();
  Output::Write_Text_Line("  @<resp_file> Get arguments from response file");
  Output::Write_End_Of_Line();
  for (std::string_view line : Switch_Lines)
    Output::Write_Text_Line(line);
  // The wide-character methods in the order of their codes.
  Output::Write_String("  -W?       Wide character encoding method (");
  // One character stands for one method, so adding a letter here is enough to extend the line.
  constexpr std::string_view Methods = "huse8b";
  for (std::size_t i = 0; i < Methods.size(); ++i) {
    Output::Write_Character(Methods[i]);
    // A slash follows a letter that has a successor, and the bracket opened above closes after the
    // last. With six letters, i = 4 gives 4 + 1 < 6 and a slash, while i = 5 gives the bracket, so
    // the result is (h/u/s/e/8/b).
    Output::Write_Character(i + 1 < Methods.size() ? '/' : ')');
  }
  Output::Write_End_Of_Line();
  for (std::string_view line : Closing_Lines)
    Output::Write_Text_Line(line);
}

} // namespace Binder_Usage
