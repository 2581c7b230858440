// The compiler switch help: the header, the general rows, then one row per compiler switch
// with the letter blocks of the validity, warning and style switches after their rows.
#include "ada/make/usage.h"

#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"

#include <cctype>
#include <span>
#include <string>

namespace Usage {

namespace {

// Prints the switch help by walking constant tables in one fixed order and sending each line to
// Output. Write_Compiler_Usage drives the run: Write_Header picks the opening from the running
// program's name, Write_Rows prints pairs of switch and text through Write_Switch, and Write_Block
// copies lines that are already laid out. A row table ends where a block or the built row W? must
// follow, so a row's table and its place there decide where it appears. Nothing is kept between
// calls; the functions share just the name buffer and the current output.
constexpr std::size_t Switch_Field = 9;

// One help line before layout. Both members are views of string literals, which live as long as
// the program, so the tables can be constexpr and own no memory. A row built from a temporary
// string would leave its views dangling.
struct Row {
  // Holds the switch without the dash and without the prefix, because Write_Switch adds both. The
  // row "a" prints as "-volea", and "83" prints as "-vole83".
  std::string_view Switch;
  // Follows the padded switch on the same line and is written as it stands. Nothing wraps it, so a
  // long text makes a long line.
  std::string_view Text;
};

// These switches carry no "vole", so this table must be written with an empty prefix. With the
// default prefix of Write_Rows the first row would come out as "-voleg", which is a different
// switch with a row of its own below.
constexpr Row General_Rows[] = {
    {"g", "Generate debugging information"},
    {"Idir", "Specify source files search path"},
    {"I-", "Do not look for sources in current directory"},
    {"O[?]", "Control the optimization level (?=0/1/2/3/s/z/g)"},
};

// The compiler rows up to Vxx, then from wxx, W? and yxx on; the blocks and the built row
// W? are written between them.
constexpr Row Rows_To_Validity[] = {
    {"a", "Assertions enabled: pragmas Assert and Debug take effect"},
    {"A", "Ignore the configuration pragmas file vole.adc"},
    {"b", "Brief messages on standard error, even in verbose mode"},
    {"B", "Assume no invalid values except where 'Valid is used"},
    {"c", "Check syntax and semantics only, generate no code"},
    {"C", "Compile for the static analyser"},
    {"d?", "Compiler debug option ? ([.]a-z,A-Z,0-9), see debug.adb"},
    {"D", "Write the expanded code for debugging (lines of at most 72)"},
    {"Dnn", "Write the expanded code for debugging (lines of at most nn)"},
    {"eA", "Check parameters of subprograms for aliasing"},
    {"ec=?", "Use configuration pragmas file ?, e.g. -voleec=/x/f.adc"},
    {"eC", "Write messages in the static analyser's form"},
    {"ed", "No synchronization of atomic variables"},
    {"eD?", "Write debugging source files into directory ?"},
    {"eE", "Extra information in the messages of exceptions"},
    {"ef", "Full source path in brief messages"},
    {"eF", "Full source path in every message"},
    {"eG[?]", "Write the preprocessed source (? = suffix of the file)"},
    {"eH", "Explain the elaboration order needs of the unit"},
    {"einn", "At most nn nested instantiations"},
    {"eInn", "Index in multi-unit source, e.g. -voleeI2"},
    {"el", "Information messages on the elaboration checks added"},
    {"eL", "List the symbols of the preprocessor"},
    {"em=?", "Specify mapping file, e.g. -voleem=mapping"},
    {"ep=?", "Specify preprocessing data file, e.g. -voleep=prep.data"},
    {"eP", "Report violations of Pure and Preelaborate as warnings"},
    {"eS", "Write source coverage obligations"},
    {"et=?", "Write the target description to file ?"},
    {"eT=?", "Read the target description from file ?"},
    {"eu", "Ignore unrecognized style/validity/warning switches"},
    {"eV", "Check the validity of subprogram parameters"},
    {"eY", "Ignore every Style_Checks pragma of the sources"},
    {"E", "Dynamic elaboration checking"},
    {"f", "Full messages: every undefined reference, all details"},
    {"F", "External names of imports and exports in upper case"},
    {"g", "Compile with the toolset's own style checks and warnings"},
    {"G", "Write the expanded code in source form"},
    {"Gnn", "Write the expanded code in source form, lines of at most nn"},
    {"h", "Print this help"},
    {"H", "Legacy elaboration checking"},
    {"i?", "Identifier character set (?=1/2/3/4/5/8/9/p/f/n/w)"},
    {"I", "Ignore every representation clause"},
    {"jnn", "Fit messages into lines of nn characters"},
    {"k", "Crunch file names to 8 characters"},
    {"l", "Full source listing with the messages in it"},
    {"l=f", "Full source listing into file f"},
    {"L", "Exceptions handled by setjmp and longjmp"},
    {"mnn", "Limit number of detected errors/warnings to nn (1-999999)"},
    {"n[?]", "Inline subprograms across units (? = n or p)"},
    {"o0", "No overflow checks"},
    {"o", "Overflow checks in the checked mode"},
    {"o?", "Overflow checks in mode ? (1 strict, 2 minimized, 3 eliminated)"},
    {"o??", "Overflow modes for general and for assertion expressions"},
    {"p", "Suppress every check"},
    {"q", "Go on to semantic analysis after syntax errors"},
    {"Q", "Write the library file even after errors"},
    {"r", "Pragma Restrictions as warnings only"},
    {"R?", "List representation information (?=0/1/2/3/4/e/m)"},
    {"R?j", "List representation information in JSON"},
    {"R?s", "List representation information into a .rep file"},
    {"s", "Check syntax only"},
    {"S", "List package Standard"},
    {"Tnn", "All compiler tables start at nn times usual starting size"},
    {"u", "List the units of the compilation"},
    {"U", "Give error messages a tag of their own"},
    {"v", "Verbose: messages with their source lines on standard output"},
    {"Vxx", "Enable selected validity checking mode, xx = list of parameters:"},
};

// Explains the letters that stand for xx in the Vxx row, so it has to be written straight after
// the table that row ends. A lower-case letter turns a check on and its capital turns the same
// check off; a and n have no partner, as they act on all checks at once. The eight leading blanks
// are part of each line.
constexpr std::string_view Validity_Block[] = {
    "        a    turn on all validity checks",
    "        c    check copies (assignments and initializations)",
    "        C    no checks of copies",
    "        d    the reference manual's default checks",
    "        D    no default checks",
    "        e    check elementary components",
    "        E    no checks of elementary components",
    "        f    check floating-point values",
    "        F    no checks of floating-point values",
    "        i    check in parameters",
    "        I    no checks of in parameters",
    "        m    check in out parameters",
    "        M    no checks of in out parameters",
    "        n    no validity checks at all",
    "        o    check operators and attributes",
    "        O    no checks of operators and attributes",
    "        p    check parameters",
    "        P    no checks of parameters",
    "        r    check function returns",
    "        R    no checks of function returns",
    "        s    check subscripts",
    "        S    no checks of subscripts",
    "        t    check tests (conditions)",
    "        T    no checks of tests",
};

// Stands apart from the tables because a block comes before it and another after it.
// Write_Compiler_Usage passes it to Write_Rows as a span of length 1, so it gets the same layout
// as the other rows.
constexpr Row Warning_Row = {"wxx", "Enable selected warning modes, xx = list of parameters:"};

// The marks after a letter must agree with the defaults the compiler really sets, as nothing here
// derives them. In a pair of on and off letters at most one has the star: "u+" with "U*" says that
// unused entities are not reported by default but are with -volewa, while ".a*+" is on in both
// cases. Letters with a dot or an underscore are separate switches from the plain letter. The
// marks use up the blanks before the text, which keeps the texts in one column.
constexpr std::string_view Warning_Block[] = {
    "        *    indicates default setting",
    "        +    indicates warning flag included in -volewa",
    "        a    turn on all optional warnings (the ones marked +)",
    "        A    turn off all optional warnings",
    "        .a*+ turn on warnings for assertions and checks that will fail",
    "        .A   turn off warnings for assertions and checks that will fail",
    "        _a*+ turn on warnings for anonymous allocators",
    "        _A   turn off warnings for anonymous allocators",
    "        b+   turn on warnings for bad fixed-point values",
    "        B*   turn off warnings for bad fixed-point values",
    "        .b*+ turn on warnings for biased representations",
    "        .B   turn off warnings for biased representations",
    "        c+   turn on warnings for conditions known to be constant",
    "        C*   turn off warnings for conditions known to be constant",
    "        .c+  turn on warnings for record components without a representation clause",
    "        .C*  turn off warnings for record components without a representation clause",
    "        _c*  turn on warnings for unknown Compile_Time_Warning conditions",
    "        _C   turn off warnings for unknown Compile_Time_Warning conditions",
    "        d    turn on warnings for implicit dereferences",
    "        D*   turn off warnings for implicit dereferences",
    "        .d*  tag each warning with the switch that controls it",
    "        .D   do not tag warnings with their switch",
    "        e    treat warnings and style messages as errors",
    "        .e   turn on every optional warning",
    "        E    treat run-time warnings as errors",
    "        f+   turn on warnings for unreferenced formal parameters",
    "        F*   turn off warnings for unreferenced formal parameters",
    "        .f   turn on warnings for 'Access of subprograms during elaboration",
    "        .F*  turn off warnings for 'Access of subprograms during elaboration",
    "        g*+  turn on warnings for unrecognized pragmas",
    "        G    turn off warnings for unrecognized pragmas",
    "        .g   the warnings the toolset's own sources are compiled with",
    "        h    turn on warnings for declarations that hide others",
    "        H*   turn off warnings for declarations that hide others",
    "        .h   turn on warnings for holes in record layouts",
    "        .H*  turn off warnings for holes in record layouts",
    "        i*+  turn on warnings for withs of implementation units",
    "        I    turn off warnings for withs of implementation units",
    "        .i+  turn on warnings for overlapping actual parameters",
    "        .I*  turn off warnings for overlapping actual parameters",
    "        j+   turn on warnings for obsolescent features",
    "        J*   turn off warnings for obsolescent features",
    "        .j+  turn on warnings for primitives declared after a freezing point",
    "        .J*  turn off warnings for primitives declared after a freezing point",
    "        _j   turn on warnings for non-dispatching primitives of tagged types",
    "        k+   turn on warnings for variables that could be constants",
    "        K*   turn off warnings for variables that could be constants",
    "        .k   turn on warnings for redefinitions of names from package Standard",
    "        .K*  turn off warnings for redefinitions of names from package Standard",
    "        l    turn on warnings for missing elaboration pragmas",
    "        L*   turn off warnings for missing elaboration pragmas",
    "        .l   turn on warnings for inherited aspects",
    "        .L*  turn off warnings for inherited aspects",
    "        _l   turn on warnings for aspects specified late",
    "        _L*  turn off warnings for aspects specified late",
    "        m+   turn on warnings for variables assigned but never read",
    "        M*   turn off warnings for variables assigned but never read",
    "        .m*+ turn on warnings for suspicious modulus values",
    "        .M   turn off warnings for suspicious modulus values",
    "        n*   normal warning mode (cancels -volewe, -volewE and -volews)",
    "        .n   turn on warnings for atomic synchronization",
    "        .N*  turn off warnings for atomic synchronization",
    "        o*   turn on warnings for overlays made by address clauses",
    "        O    turn off warnings for overlays made by address clauses",
    "        .o   turn on warnings for out parameters assigned but never read",
    "        .O*  turn off warnings for out parameters assigned but never read",
    "        p+   turn on warnings for subprograms that cannot be inlined",
    "        P*   turn off warnings for subprograms that cannot be inlined",
    "        .p+  turn on warnings for suspicious order of actual parameters",
    "        .P*  turn off warnings for suspicious order of actual parameters",
    "        _p   turn on warnings for pedantic checks",
    "        _P   turn off warnings for pedantic checks",
    "        q*+  turn on warnings for questionable missing parentheses",
    "        Q    turn off warnings for questionable missing parentheses",
    "        .q+  turn on warnings for questionable record layouts",
    "        .Q*  turn off warnings for questionable record layouts",
    "        _q   turn on warnings for ignored equality operators",
    "        _Q*  turn off warnings for ignored equality operators",
    "        r+   turn on warnings for redundant constructs",
    "        R*   turn off warnings for redundant constructs",
    "        .r+  turn on warnings for object renamings of function results",
    "        .R*  turn off warnings for object renamings of function results",
    "        _r   turn on warnings for record components out of declaration order",
    "        _R   turn off warnings for record components out of declaration order",
    "        s    suppress all warnings",
    "        .s   turn on warnings for overridden size clauses",
    "        .S*  turn off warnings for overridden size clauses",
    "        _s+  turn on warnings for ineffective predicate tests",
    "        _S*  turn off warnings for ineffective predicate tests",
    "        t    turn on warnings for deleted conditional code (tracking)",
    "        T*   turn off warnings for deleted conditional code (tracking)",
    "        .t*+ turn on warnings for suspicious contracts",
    "        .T   turn off warnings for suspicious contracts",
    "        u+   turn on warnings for unused entities",
    "        U*   turn off warnings for unused entities",
    "        .u   turn on warnings for unordered enumeration types",
    "        .U*  turn off warnings for unordered enumeration types",
    "        v*+  turn on warnings for variables never assigned a value",
    "        V    turn off warnings for variables never assigned a value",
    "        .v*+ turn on warnings for reversed bit order in record representations",
    "        .V   turn off warnings for reversed bit order in record representations",
    "        w*+  turn on warnings for assumed low bounds of arrays",
    "        W    turn off warnings for assumed low bounds of arrays",
    "        .w   turn on warnings for Warnings Off pragmas that have no effect",
    "        .W*  turn off warnings for Warnings Off pragmas that have no effect",
    "        x*+  turn on warnings for import and export mismatches",
    "        X    turn off warnings for import and export mismatches",
    "        .x+  turn on warnings for non-local exceptions",
    "        .X*  turn off warnings for non-local exceptions",
    "        y*+  turn on warnings for constructs incompatible with later Ada versions",
    "        Y    turn off warnings for constructs incompatible with later Ada versions",
    "        .y   turn on warnings for reasons why a package needs a body",
    "        .Y*  turn off warnings for reasons why a package needs a body",
    "        z*+  turn on warnings for unchecked conversions between types of different sizes",
    "        Z    turn off warnings for unchecked conversions between types of different sizes",
    "        .z*+ turn on warnings for sizes that are not a multiple of the alignment",
    "        .Z   turn off warnings for sizes that are not a multiple of the alignment",
};

// Takes up the list after the W? row. The yxx row must stay last, since its text ends in a colon
// and the style letters are written right after this table.
constexpr Row Rows_To_Style[] = {
    {"x", "No cross-reference information"},
    {"X", "Language extensions allowed"},
    {"y", "Enable default style checks (same as -voley3abcefhiklmnprst)"},
    {"yxx", "Enable selected style checks xx = list of parameters:"},
};

// Unlike in the validity block, a capital here is mostly a check of its own and not the off form
// of the small letter: b looks at trailing blanks, B at Boolean operators. Turning checks off is
// done with N or with a minus sign before the letters. L and M take a number, so their entries
// show nn and have fewer blanks before the text.
constexpr std::string_view Style_Block[] = {
    "        1-9  check indentation by that many columns",
    "        a    check attribute casing",
    "        A    check array attribute indexes",
    "        b    check no blanks at end of lines",
    "        B    check no AND/OR for Boolean expressions (use AND THEN/OR ELSE)",
    "        c    check comment format (two blanks)",
    "        C    check comment format (one blank)",
    "        d    check no DOS line terminators",
    "        D    check declared identifiers in mixed case",
    "        e    check end/exit labels present",
    "        f    check no form feeds or vertical tabs",
    "        g    check the toolset's own style rules",
    "        h    check no horizontal tabs",
    "        i    check if-then layout",
    "        I    check mode in",
    "        k    check keyword casing",
    "        l    check reference manual layout",
    "        Lnn  check maximum nesting level of nn",
    "        m    check line length of at most 79 characters",
    "        Mnn  check line length of at most nn characters",
    "        n    check casing of package Standard identifiers",
    "        N    turn off all checks",
    "        o    check subprogram bodies in alphabetical order",
    "        O    check overriding indicators",
    "        p    check pragma casing",
    "        r    check casing of identifier references",
    "        s    check separate subprogram specs present",
    "        S    check separate lines after THEN or ELSE",
    "        t    check token separation",
    "        u    check no unnecessary blank lines",
    "        x    check extra parentheses around conditionals",
    "        y    turn on the default style checks",
    "        z    check parentheses not required by operator precedence",
    "        -    subtract (turn off) subsequent checks",
    "        +    add (turn on) subsequent checks",
};

// These rows come after the style letters, so yN appears below the block it cancels. They get the
// normal prefix too: "2012" prints as "-vole2012", and "-p" keeps its own dash and prints as
// "-vole-p".
constexpr Row Last_Rows[] = {
    {"yN", "Cancel all previously set style checks"},
    {"zc", "Generate the caller stubs of distribution"},
    {"zr", "Generate the receiver stubs of distribution"},
    {"83", "Ada 83 mode"},
    {"95", "Ada 95 mode"},
    {"2005", "Ada 2005 mode"},
    {"2012", "Ada 2012 mode (default)"},
    {"2022", "Ada 2022 mode"},
    {"-p", "Cancel effect of previous -volep switch"},
};

// The letters of the wide-character encodings, in the order of their method codes.
constexpr char Encoding_Letters[] = {'h', 'u', 's', 'e', '8', 'b'};

// Lays out a table one row per line. The default prefix suits the compiler's own switches, so just
// the general rows need to pass another one. The span takes arrays of different lengths without a
// separate count, and an empty span writes nothing.
void Write_Rows(std::span<const Row> rows, std::string_view prefix = "vole") {
  for (const Row& row : rows) {
    // Write_Switch leaves the line open after its padding, so the text has to follow at once and
    // the line end has to come last.
    Write_Switch(row.Switch, prefix);
    Output::Write_String(row.Text);
    Output::Write_End_Of_Line();
  }
}

// Copies the lines without adding a dash, a prefix or padding. Each line therefore has to bring
// its own indentation, and a new entry must be aligned by hand with its neighbours.
void Write_Block(std::span<const std::string_view> lines) {
  for (std::string_view line : lines)
    Output::Write_Text_Line(line);
}

// volemake (in either case) names itself in the header; any other program gives a usage line.
void Write_Header() {
  // Puts the program's name into the shared Namet::Name_Buffer, so it must run before the buffer
  // is read on the next line.
  Osint::Command_Name_To_Buffer();
  // Takes a copy of the buffer, so the lowering of letters further down changes this string and
  // leaves the shared buffer alone.
  std::string name(Namet::Name_Buffer.View());
  // The last eight characters are compared, the length of "volemake", so a name with a prefix such
  // as "arm-volemake" matches as well. A shorter name gives an empty tail; without the size test
  // the subtraction would wrap round and substr would throw. The tail is a view into name, so name
  // must stay alive and unchanged until the comparison is done.
  const std::string_view tail =
      name.size() >= 8 ? std::string_view(name).substr(name.size() - 8) : std::string_view();
  // Just the two spellings in a single case are accepted. This test has to come before the loop
  // that lowers name, because tail looks at the same characters.
  if (tail == "volemake" || tail == "VOLEMAKE") {
    Output::Write_End_Of_Line();
    Output::Write_Text_Line("Compiler switches (passed to the compiler by volemake):");
    // Returns before the usage line, as this header introduces a section of a longer help text and
    // not a command of its own.
    return;
  }
  // Lowers the name in place through a reference, so "KOB1" would be shown as "kob1". The cast to
  // unsigned char is needed because std::tolower is undefined for negative values, which a plain
  // char can hold for bytes above 127.
  for (char& c : name)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The line is put together from three writes, and the last one ends it. For a program named kob1
  // it reads "Usage: kob1 switches sfile".
  Output::Write_String("Usage: ");
  Output::Write_String(name);
  Output::Write_Text_Line(" switches sfile");
  Output::Write_End_Of_Line();
  Output::Write_Text_Line("  sfile     Source file name");
}

} // namespace

// Both overloads are declared in the header, which lets Write_Rows call this one although its body
// comes later. The caller has to write the text and end the line.
void Write_Switch(std::string_view switch_text, std::string_view prefix) {
  Output::Write_String("  -");
  Output::Write_String(prefix);
  Output::Write_String(switch_text);
  // Counts the prefix and the switch but not the three characters "  -" before them, so the field
  // begins after the dash and texts normally begin in column 13. With "vole" and "Dnn" the width
  // is 7, and two blanks follow; with an empty prefix and "g" it is 1, and eight follow.
  const std::size_t width = prefix.size() + switch_text.size();
  // Counting up from width makes the loop end at once when width has reached the field size.
  // Computing the number of blanks as a difference would wrap round for a longer switch, since the
  // type is unsigned.
  for (std::size_t j = width; j < Switch_Field; ++j)
    Output::Write_Character(' ');
}

// Forwards to the general form, so the padding rule exists in one place. The W? row below uses it
// because its text is not in a table.
void Write_Switch(std::string_view switch_text) {
  Write_Switch(switch_text, "vole");
}

// The order of these calls is the order of the help text. Each table that ends in "list of
// parameters:" must be followed directly by its block, so a new row goes into the table that
// covers its place and not between two calls here.
void Write_Compiler_Usage() {
  Write_Header();
  Output::Write_End_Of_Line();
  // The empty prefix gives "-g" and "-Idir" here; the later calls leave the argument out and get
  // "vole".
  Write_Rows(General_Rows, "");
  Output::Write_End_Of_Line();
  Write_Rows(Rows_To_Validity);
  Write_Block(Validity_Block);
  // The braces build a span from the address and a count of 1. Warning_Row is a constant with
  // static storage, so the pointer stays good for the whole call.
  Write_Rows({&Warning_Row, 1});
  Write_Block(Warning_Block);
  // Built by hand so that the letters come from Encoding_Letters, and the help follows that array
  // when an encoding is added or moved. The result is "Wide character encoding method
  // (?=h/u/s/e/8/b)".
  Write_Switch("W?");
  Output::Write_String("Wide character encoding method (?=");
  // sizeof gives the number of letters here because the elements are of type char, whose size is
  // 1. An array of a wider type would need std::size instead.
  for (std::size_t j = 0; j < sizeof Encoding_Letters; ++j) {
    // The slash goes before each letter but the first, so six letters get five slashes and none is
    // left before the closing parenthesis.
    if (j > 0)
      Output::Write_Character('/');
    Output::Write_Character(Encoding_Letters[j]);
  }
  Output::Write_Character(')');
  // Write_Switch and the writes after it have left the line open, so it must be ended here before
  // the next table begins.
  Output::Write_End_Of_Line();
  Write_Rows(Rows_To_Style);
  Write_Block(Style_Block);
  Write_Rows(Last_Rows);
}

} // namespace Usage
