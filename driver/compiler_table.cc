// The compiler table and the per-input compilation loop. The table maps suffixes to
// language keys and language keys to specs; the loop runs each input's spec, runs it a
// second time under -fcompare-debug and compares the dumps, and cleans up after a failure.
#include "driver/compiler_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diagnostics/context.h"
#include "diagnostics/diagnostic.h"
#include "driver/command.h"
#include "driver/lang/hooks.h"
#include "driver/option_handler.h"
#include "driver/spec_interp.h"
#include "driver/spec_setup.h"
#include "driver/temp_queue.h"
#include "libutil/check.h"
#include "libutil/strings.h"

namespace driver {

namespace {

// The C++ compile: preprocessing alone for -E/-M/-MM; a separate preprocessing run when the
// preprocessed text is kept or the integrated preprocessor is refused; then the compiler
// proper and the assembler.
#define CXX_COMPILE_SPEC(PP_EXTRA, COMPILE_EXTRA, TAIL)                                            \
  "%{E|M|MM:cxxproper -E %(cpp_options) %2 %(cpp_debug_options)" PP_EXTRA "}"                      \
  "%{!E:%{!M:%{!MM:"                                                                               \
  "  %{save-temps*|no-integrated-cpp:cxxproper -E\t   %(cpp_options) %2" PP_EXTRA                  \
  " -o %{save-temps*:%b.ii} %{!save-temps*:%g.ii} \n}"                                             \
  "  cxxproper %{save-temps*|no-integrated-cpp:-fpreprocessed \t   %{save-temps*:%b.ii} "          \
  "%{!save-temps*:%g.ii}}"                                                                         \
  "  %{!save-temps*:%{!no-integrated-cpp:%(cpp_unique_options)" PP_EXTRA "}}"                      \
  "  %(cproper_options) %2" COMPILE_EXTRA "  " TAIL "}}}"

// With -fsyntax-only this adds nothing. With -fmodule-only the compiler proper's output goes to a
// %g.s that no assembler command follows, and otherwise %(invoke_as) finishes the job. The two
// inner conditions are exact opposites, so one compile never gets both endings.
#define CXX_OBJECT_TAIL                                                                            \
  "%{!fsyntax-only:    %{fmodule-only:%{!S:-o %g.s%V}}    %{!fmodule-only:%(invoke_as)}}"

// A header is compiled to a precompiled header, which never reaches the linker.
#define CXX_HEADER_TAIL                                                                            \
  "%{!fsyntax-only:%{!S:-o %g.s} "                                                                 \
  "%{!fmodule-*:%{!fmodules*:%{!fdump-ada-spec*:"                                                  \
  "%{!o*:--output-pch %w%i.gch}%W{o*:--output-pch %w%*}}}}%{!S:%V}}"

// KIND must be a string literal, because it is joined to -fmodule-header by literal concatenation
// in both the preprocessing and the compile arguments. An empty KIND leaves plain -fmodule-header,
// and "=system" gives -fmodule-header=system.
#define CXX_HEADER_SPEC(KIND)                                                                      \
  CXX_COMPILE_SPEC(" %{fmodules*:-fdirectives-only -fmodule-header" KIND "}",                      \
                   " %{fmodules*:-fmodule-header" KIND " %{fpreprocessed:-fdirectives-only}}",     \
                   CXX_HEADER_TAIL)

// It has no guard of its own, so each spec that uses it wraps it in %{E|M|MM:...}. It must stay a
// macro rather than a variable, since it is pasted between string literals.
#define CPP_PREPROCESS_ONLY "%(trad_capable_cpp) %(cpp_options) %(cpp_debug_options)"

// Outside -E, -M and -MM there are two forms. Any of -save-temps, -traditional-cpp and
// -no-integrated-cpp gives two commands, split at the \n, which meet in %b.i or %g.i; the file
// written by the first must be the one read by the second. The other form is guarded by the
// negation of all three switches, so exactly one cproper command results.
const char* const c_spec =
    "%{E|M|MM:" CPP_PREPROCESS_ONLY "}"
    "%{!E:%{!M:%{!MM:"
    "%{traditional:%eOlm C no longer supports -traditional without -E}"
    "%{save-temps*|traditional-cpp|no-integrated-cpp:%(trad_capable_cpp) %(cpp_options)"
    " -o %{save-temps*:%b.i} %{!save-temps*:%g.i} \n"
    "    cproper -fpreprocessed %{save-temps*:%b.i} %{!save-temps*:%g.i} %(cproper_options)}"
    "%{!save-temps*:%{!traditional-cpp:%{!no-integrated-cpp:"
    "    cproper %(cpp_unique_options) %(cproper_options)}}}"
    "  %{!fsyntax-only:%(invoke_as)}}}}";

// The compile has the same two forms as c_spec, but the ending differs: no %(invoke_as) follows,
// and the result is a precompiled header. Without -o its name is the input's name plus .gch, so
// a.h gives a.h.gch; with -o the given name is used. Under -fdump-ada-spec neither --output-pch is
// passed.
const char* const c_header_spec =
    "%{E|M|MM:" CPP_PREPROCESS_ONLY "}"
    "%{!E:%{!M:%{!MM:"
    "%{save-temps*|traditional-cpp|no-integrated-cpp:%(trad_capable_cpp) %(cpp_options)"
    " -o %{save-temps*:%b.i} %{!save-temps*:%g.i} \n"
    "    cproper -fpreprocessed %{save-temps*:%b.i} %{!save-temps*:%g.i} %(cproper_options)}"
    "%{!save-temps*:%{!traditional-cpp:%{!no-integrated-cpp:"
    "    cproper %(cpp_unique_options) %(cproper_options)}}}"
    "  %{!fsyntax-only:%{!S:-o %g.s} %{!fdump-ada-spec*:%{!o*:--output-pch %w%i.gch}"
    "%W{o*:--output-pch %w%*}}%{!S:%V}}}}}";

const char* const cxx_spec = CXX_COMPILE_SPEC("", "", CXX_OBJECT_TAIL);
const char* const cxx_header_spec = CXX_HEADER_SPEC("");
const char* const cxx_system_header_spec = CXX_HEADER_SPEC("=system");
const char* const cxx_user_header_spec = CXX_HEADER_SPEC("=user");
// Although its text comes from the system include path, this is compiled as a module and not as a
// header, hence the object tail with its assembler step. The extra switch goes in as PP_EXTRA, so
// it reaches whichever command does the preprocessing and not a compile of already preprocessed
// text.
const char* const cxx_system_module_spec =
    CXX_COMPILE_SPEC(" -fsearch-include-path=system", "", CXX_OBJECT_TAIL);

// The input is already preprocessed, so -E, -M and -MM leave nothing to do and the whole spec
// expands to nothing. With any -fmodule-header switch the assembler step is dropped as well.
const char* const cxx_cpp_output_spec =
    "%{!E:%{!M:%{!MM:  cxxproper -fpreprocessed %i %(cproper_options) %2  %{!fsyntax-only:"
    "    %{fmodule-only:%{!S:-o %g.s%V}}    %{!fmodule-only:%{!fmodule-header*:%(invoke_as)}}}}}}";

// Standard input has no suffix to tell its language, so only preprocessing is accepted here.
// Giving -x avoids this row altogether, because find_compiler then looks up the language and not
// the "-" key.
const char* const stdin_spec = "%{!E:%e-E or -x required when input is from standard input}"
                               "    %(trad_capable_cpp) %(cpp_options) %(cpp_debug_options)";

const char* const cpp_output_spec =
    "%{!M:%{!MM:%{!E:cproper -fpreprocessed %i %(cproper_options) %{!fsyntax-only:%(invoke_as)}}}}";

// Besides the preprocessing modes, -S also makes this empty: the input is assembly already, and
// assembling it would go further than asked.
const char* const assembler_spec = "%{!M:%{!MM:%{!E:%{!S:as %(asm_debug) %(asm_options) %i %A }}}}";

// The preprocessor command stands outside the guards and runs in every mode. Just the redirection
// to %|.s and the as command after the \n depend on -E, -M, -MM and -S being absent.
const char* const assembler_with_cpp_spec =
    "%(trad_capable_cpp) -lang-asm %(cpp_options) -fno-directives-only"
    "      %{E|M|MM:%(cpp_debug_options)}"
    "      %{!M:%{!MM:%{!E:%{!S:-o %|.s |\n       as %(asm_debug) %(asm_options) %m.s %A }}}}";

// Every -vole switch reaches the Ada compiler proper, in command-line order; with -voles
// (syntax only) or -volec (checks only) it writes no assembly and no assembler runs.
const char* const ada_spec = "%{!E:%{!M:%{!MM:%{!c:%{!S:%eolmada requires -c or -S}}"
                             " adaproper %{I*} %{!fsyntax-only:%{!voles:%{!volec:%{!S:-o %g.s}}}}"
                             " %(cproper_options) %{vole*} %i"
                             " %{!fsyntax-only:%{!voles:%{!volec:%(invoke_as)}}}}}}";
const char* const adawhy_spec = "%{!c:%eolmada verification requires -c}"
                                " adaproper -fverify %{I*} %(cproper_options) %{vole*} %i"
                                " %{!S:-o %g.s%V}";
const char* const adascil_spec =
    "%{!c:%eolmada static analysis requires -c}"
    " adaproper -fdump-scil %{I*} %(cproper_options) %{vole*} %i %{!S:-o %g.s%V}";

const char* const d_spec = "%{!E:dproper %(cpp_unique_options) %{I*} %{J*} %(cproper_options)"
                           " %{!fsyntax-only:%(invoke_as)}}";

// PREPROCESSED is the bare suffix of the intermediate file, again a literal for concatenation:
// "fi" turns -cpp into -cpp=%g.fi and "fii" into -cpp=%g.fii.
#define FORTRAN_SPEC(PREPROCESSED)                                                                 \
  "%{E:%{!cpp:%eolmfortran does not support -E without -cpp}}"                                     \
  "%{!E:fortproper %{cpp:-cpp=%g." PREPROCESSED "} %(cpp_unique_options) %{I*} "                   \
  "%(cproper_options) %{!fsyntax-only:%(invoke_as)}}"

const char* const f77_cpp_spec = FORTRAN_SPEC("fi");
const char* const f77_spec = FORTRAN_SPEC("fi");
const char* const f95_cpp_spec = FORTRAN_SPEC("fii");
const char* const f95_spec = FORTRAN_SPEC("fii");

const char* const go_spec =
    "goproper %i %(cproper_options) %{I*} %{L*} %D %{!fsyntax-only:%(invoke_as)}";
const char* const lto_spec = "ltoproper %(cproper_options) %i %{!fsyntax-only:%(invoke_as)}";

const char* const m2_spec = "%{!E:m2proper %(cpp_unique_options) %{I*} %(cproper_options)"
                            " %{!fsyntax-only:%(invoke_as)}}";
const char* const m2_cpp_output_spec =
    "%{!E:m2proper -fpreprocessed %i %{I*} %(cproper_options) %{!fsyntax-only:%(invoke_as)}}";

// Unlike c_spec this has a single compile form: the compiler proper receives the preprocessor
// options itself, with no separate preprocessing command even under -save-temps.
const char* const objc_spec = "%{E|M|MM:" CPP_PREPROCESS_ONLY "}"
                              "%{!E:%{!M:%{!MM:objcproper %(cpp_unique_options) %(cproper_options)"
                              " %{!fsyntax-only:%(invoke_as)}}}}";
const char* const objc_header_spec =
    "%{E|M|MM:" CPP_PREPROCESS_ONLY "}"
    "%{!E:%{!M:%{!MM:objcproper %(cpp_unique_options) %(cproper_options)"
    " %{!fsyntax-only:%{!S:-o %g.s} %{!o*:--output-pch %w%i.gch}%W{o*:--output-pch "
    "%w%*}%{!S:%V}}}}}";
const char* const objc_cpp_output_spec = "%{!M:%{!MM:%{!E:objcproper -fpreprocessed %i "
                                         "%(cproper_options) %{!fsyntax-only:%(invoke_as)}}}}";
// Apart from the leading notice this equals objc_cpp_output_spec, and the two should be changed
// together. No suffix row leads here; only the language name objc-cpp-output does. The notice
// stands before the guards, so it does not depend on the mode.
const char* const objc_old_cpp_output_spec =
    "%nobjc-cpp-output is deprecated; please use objective-c-cpp-output instead\n"
    "%{!M:%{!MM:%{!E:objcproper -fpreprocessed %i %(cproper_options) "
    "%{!fsyntax-only:%(invoke_as)}}}}";
const char* const objcxx_spec =
    "%{E|M|MM:objcxxproper -E %(cpp_options) %2 %(cpp_debug_options)}"
    "%{!E:%{!M:%{!MM:objcxxproper %(cpp_unique_options) %(cproper_options) %2"
    " %{!fsyntax-only:%(invoke_as)}}}}";
const char* const objcxx_header_spec =
    "%{E|M|MM:objcxxproper -E %(cpp_options) %2 %(cpp_debug_options)}"
    "%{!E:%{!M:%{!MM:objcxxproper %(cpp_unique_options) %(cproper_options) %2"
    " %{!fsyntax-only:%{!S:-o %g.s} %{!o*:--output-pch %w%i.gch}%W{o*:--output-pch "
    "%w%*}%{!S:%V}}}}}";
const char* const objcxx_cpp_output_spec =
    "%{!M:%{!MM:%{!E:objcxxproper -fpreprocessed %i %(cproper_options) %2"
    " %{!fsyntax-only:%(invoke_as)}}}}";
const char* const objcxx_old_cpp_output_spec =
    "%nobjc++-cpp-output is deprecated; please use objective-c++-cpp-output instead\n"
    "%{!M:%{!MM:%{!E:objcxxproper -fpreprocessed %i %(cproper_options) %2"
    " %{!fsyntax-only:%(invoke_as)}}}}";

// CXX_ROW puts this in the third field of a row; rows made with the other macros leave that field
// null.
const char* const cxx_cpp = "-D_OLM_SOURCE %(cpp)";

} // namespace

// The row macros fill the fields by position, so a change to the order of the fields in
// compiler_entry must be repeated in all three and in the rows written out by hand.
#define ROW(key, spec)                                                                             \
  { key, spec, nullptr, 0, 0 }
#define COMBINABLE(key, spec)                                                                      \
  { key, spec, nullptr, 1, 0 }
#define CXX_ROW(key, spec)                                                                         \
  { key, spec, cxx_cpp, 0, 0 }

const compiler_entry builtin_compilers[builtin_compiler_count + 1] = {
    // Languages that an installation may lack; the rows below override those it has.
    ROW(".m", "#Objective-C"),
    ROW(".mi", "#Objective-C"),
    ROW(".mm", "#Objective-C++"),
    ROW(".M", "#Objective-C++"),
    ROW(".mii", "#Objective-C++"),
    ROW(".cc", "#C++"),
    ROW(".cxx", "#C++"),
    ROW(".cpp", "#C++"),
    ROW(".cp", "#C++"),
    ROW(".c++", "#C++"),
    ROW(".C", "#C++"),
    ROW(".CPP", "#C++"),
    ROW(".ii", "#C++"),
    ROW(".ads", "#Ada"),
    ROW(".adb", "#Ada"),
    ROW(".f", "#Fortran"),
    ROW(".F", "#Fortran"),
    ROW(".for", "#Fortran"),
    ROW(".FOR", "#Fortran"),
    ROW(".ftn", "#Fortran"),
    ROW(".FTN", "#Fortran"),
    ROW(".fpp", "#Fortran"),
    ROW(".FPP", "#Fortran"),
    ROW(".f90", "#Fortran"),
    ROW(".F90", "#Fortran"),
    ROW(".f95", "#Fortran"),
    ROW(".F95", "#Fortran"),
    ROW(".f03", "#Fortran"),
    ROW(".F03", "#Fortran"),
    ROW(".f08", "#Fortran"),
    ROW(".F08", "#Fortran"),
    ROW(".r", "#Ratfor"),
    COMBINABLE(".go", "#Go"),
    COMBINABLE(".d", "#D"),
    COMBINABLE(".dd", "#D"),
    COMBINABLE(".di", "#D"),
    ROW(".mod", "#Modula-2"),
    ROW(".m2i", "#Modula-2"),
    // C and assembler.
    {".c", "@c", nullptr, 0, 1},
    {"@c", c_spec, nullptr, 0, 1},
    ROW("-", stdin_spec),
    ROW(".h", "@c-header"),
    ROW("@c-header", c_header_spec),
    ROW(".i", "@cpp-output"),
    ROW("@cpp-output", cpp_output_spec),
    ROW(".s", "@assembler"),
    ROW("@assembler", assembler_spec),
    ROW(".sx", "@assembler-with-cpp"),
    ROW(".S", "@assembler-with-cpp"),
    ROW("@assembler-with-cpp", assembler_with_cpp_spec),
    // Ada.
    ROW(".ads", "@ada"),
    ROW(".adb", "@ada"),
    ROW("@ada", ada_spec),
    ROW("@adawhy", adawhy_spec),
    ROW("@adascil", adascil_spec),
    // C++.
    ROW(".cc", "@c++"),
    ROW(".cp", "@c++"),
    ROW(".cxx", "@c++"),
    ROW(".cpp", "@c++"),
    ROW(".c++", "@c++"),
    ROW(".C", "@c++"),
    ROW(".CPP", "@c++"),
    ROW(".H", "@c++-header"),
    ROW(".hpp", "@c++-header"),
    ROW(".hp", "@c++-header"),
    ROW(".hxx", "@c++-header"),
    ROW(".h++", "@c++-header"),
    ROW(".HPP", "@c++-header"),
    ROW(".tcc", "@c++-header"),
    ROW(".hh", "@c++-header"),
    ROW(".ixx", "@c++"),
    ROW(".cppm", "@c++"),
    ROW(".cxxm", "@c++"),
    ROW(".c++m", "@c++"),
    ROW(".ccm", "@c++"),
    CXX_ROW("@c++-header", cxx_header_spec),
    CXX_ROW("@c++-system-header", cxx_system_header_spec),
    CXX_ROW("@c++-user-header", cxx_user_header_spec),
    CXX_ROW("@c++-system-module", cxx_system_module_spec),
    CXX_ROW("@c++", cxx_spec),
    ROW(".ii", "@c++-cpp-output"),
    ROW("@c++-cpp-output", cxx_cpp_output_spec),
    // D.
    COMBINABLE(".d", "@d"),
    COMBINABLE(".dd", "@d"),
    COMBINABLE(".di", "@d"),
    COMBINABLE("@d", d_spec),
    // Fortran.
    ROW(".F", "@f77-cpp-input"),
    ROW(".FOR", "@f77-cpp-input"),
    ROW(".FTN", "@f77-cpp-input"),
    ROW(".fpp", "@f77-cpp-input"),
    ROW(".FPP", "@f77-cpp-input"),
    ROW("@f77-cpp-input", f77_cpp_spec),
    ROW(".f", "@f77"),
    ROW(".for", "@f77"),
    ROW(".ftn", "@f77"),
    ROW(".fi", "@f77"),
    ROW("@f77", f77_spec),
    ROW(".F90", "@f95-cpp-input"),
    ROW(".F95", "@f95-cpp-input"),
    ROW(".F03", "@f95-cpp-input"),
    ROW(".F08", "@f95-cpp-input"),
    ROW("@f95-cpp-input", f95_cpp_spec),
    ROW(".f90", "@f95"),
    ROW(".f95", "@f95"),
    ROW(".f03", "@f95"),
    ROW(".f08", "@f95"),
    ROW(".fii", "@f95"),
    ROW("@f95", f95_spec),
    // Go and link-time optimisation.
    COMBINABLE(".go", "@go"),
    COMBINABLE("@go", go_spec),
    COMBINABLE("@lto", lto_spec),
    // Modula-2.
    ROW(".mod", "@modula-2"),
    ROW("@modula-2", m2_spec),
    ROW(".m2i", "@modula-2-cpp-output"),
    ROW("@modula-2-cpp-output", m2_cpp_output_spec),
    // Objective-C and Objective-C++.
    ROW(".m", "@objective-c"),
    ROW("@objective-c", objc_spec),
    ROW("@objective-c-header", objc_header_spec),
    ROW(".mi", "@objective-c-cpp-output"),
    ROW("@objective-c-cpp-output", objc_cpp_output_spec),
    ROW("@objc-cpp-output", objc_old_cpp_output_spec),
    ROW(".mm", "@objective-c++"),
    ROW(".M", "@objective-c++"),
    CXX_ROW("@objective-c++-header", objcxx_header_spec),
    CXX_ROW("@objective-c++", objcxx_spec),
    ROW(".mii", "@objective-c++-cpp-output"),
    ROW("@objective-c++-cpp-output", objcxx_cpp_output_spec),
    ROW("@objc++-cpp-output", objcxx_old_cpp_output_spec),
    // End of the table.
    {nullptr, nullptr, nullptr, 0, 0},
};

#undef ROW
#undef COMBINABLE
#undef CXX_ROW

// Later rows take precedence here too, so a row added at the end overrides a built-in one. The
// lookups return pointers to elements of this vector, and input_file_entry keeps such a pointer;
// adding or replacing rows after inputs have been classified can leave those pointers dangling.
std::vector<compiler_entry> compiler_table;

// Replaces whatever the table held. The closing null row is left out of the copy, which is why the
// lookups can read row.key without a null test.
void init_compiler_table() {
  compiler_table.assign(builtin_compilers, builtin_compilers + builtin_compiler_count);
}

namespace {

// The table before the set-up made its working copy (unit tests, early lookups).
void ensure_compiler_table() {
  if (compiler_table.empty())
    init_compiler_table();
}

// Finds the row whose key is '@' followed by the language, so "c++" matches "@c++". A null result
// has two meanings: for a language starting with '*' it is silent and means a linker input, while
// for an unknown language an error has been reported.
const compiler_entry* find_language(const char* language, bool check_stdin, const char* name) {
  if (language[0] == '*')
    return nullptr;
  for (size_t i = compiler_table.size(); i-- > 0;) {
    const compiler_entry& row = compiler_table[i];
    if (row.key[0] != '@' || std::strcmp(row.key + 1, language) != 0)
      continue;
    // Tested only when the language was given explicitly, as the alias call in find_compiler
    // passes false. Preprocessing a header from standard input stays allowed, because no
    // precompiled header is written then.
    if (check_stdin && std::strcmp(name, "-") == 0 && !preprocess_only_given &&
        (std::strcmp(row.key, "@c-header") == 0 || std::strcmp(row.key, "@c++-header") == 0))
      fatal_error(0, "cannot use %<-%> as input filename for a precompiled header");
    return &row;
  }
  error("language %s not recognized", language);
  return nullptr;
}

} // namespace

// An explicit language decides alone and the suffix is not looked at: a.cc with language "c" gets
// the "@c" row. Without one the suffix decides, and null means that no row matched, which
// do_spec_on_infiles treats as a file for the linker.
const compiler_entry* find_compiler(const char* name, size_t length, const char* language) {
  ensure_compiler_table();
  if (language)
    return find_language(language, true, name);
  const bool is_stdin = length == 1 && name[0] == '-';
  for (size_t i = compiler_table.size(); i-- > 0;) {
    const compiler_entry& row = compiler_table[i];
    bool match;
    if (is_stdin) {
      match = std::strcmp(row.key, "-") == 0;
    } else if (row.key[0] == '@' || std::strcmp(row.key, "-") == 0) {
      // Language rows and the standard-input row are not suffixes: a file named "x-" or
      // "x@c" is an ordinary file, not standard input or C source.
      match = false;
    } else {
      // The key must be strictly shorter than the name, so a file called just ".c" is not taken
      // for C source. The same test keeps the start of the comparison inside the name. For "a.c"
      // the key length is 2 and the last two of three characters are compared. Case counts: .c and
      // .C are different languages.
      const size_t key_length = std::strlen(row.key);
      match =
          key_length < length && std::memcmp(name + length - key_length, row.key, key_length) == 0;
    }
    if (!match)
      continue;
    // Follows the alias one step: a.cc matches ".cc", whose spec "@c++" leads to the row that
    // holds the real spec text. A '#' spec is returned as it is, and the compile loop reports it.
    if (row.spec[0] == '@')
      return find_language(row.spec + 1, false, name);
    return &row;
  }
  return nullptr;
}

// Stores pointers into name and copies nothing, so the string must live as long as current_input
// refers to it.
void set_input_file(const char* name) {
  current_input.name = name;
  current_input.name_length = std::strlen(name);
  const char* base = path_basename(name);
  current_input.base_name = base;
  const size_t base_length = std::strlen(base);
  current_input.base_length_with_suffix = base_length;
  current_input.base_length_without_suffix = base_length;
  current_input.suffix = "";
  // Searches for the last dot but stops before index 0, so ".profile" has no suffix and keeps its
  // full length. For "a.tar.gz" the dot at index 5 gives a length of 5 without the suffix and the
  // suffix "gz". An empty base name skips the loop.
  for (size_t i = base_length; i-- > 1;) {
    if (base[i] == '.') {
      current_input.base_length_without_suffix = i;
      current_input.suffix = base + i + 1;
      break;
    }
  }
  current_input.file_status = 0;
}

namespace {

// Adds to the counter without printing a message, so that a failed command or pre-link step still
// counts as an error of the run.
void raise_error_count() {
  diagnostics::global_context->m_diagnostic_counters.m_count_for_kind[diagnostics::kind_error]++;
}

// The names are owned here and released with free, so they must come from malloc. Setting them to
// null matters as much: the compile loop takes a non-null first name as the sign that this input's
// first run produced a dump.
void clear_compare_dump_names() {
  for (char*& name : compare_dump_names) {
    std::free(name);
    name = nullptr;
  }
}

// Runs the second compilation of -fcompare-debug with its own switch table and compares
// the two dumps; false when the input failed.
bool recompile_and_compare(const char* spec) {
  if (verbose_requested)
    inform(UNKNOWN_LOCATION, "recompiling with %<-fcompare-debug%>");
  bool ok = true;
  // The sign tells the two compilations apart: a mode of 1 is -1 during the second run and is
  // turned back below. Without the second negation the next input would start in the wrong phase.
  compare_debug_mode = -compare_debug_mode;
  compare_debug_switch_tables[0] = switch_table;
  switch_table = compare_debug_switch_tables[1];
  const int result = run_spec(spec);
  // The second run may have changed its switch table, so the table is stored back before the first
  // one returns. The next input's second compilation then starts from it.
  compare_debug_switch_tables[1] = switch_table;
  switch_table = compare_debug_switch_tables[0];
  compare_debug_mode = -compare_debug_mode;
  if (result < 0) {
    error("during %<-fcompare-debug%> recompilation");
    ok = false;
  }
  // The two names must denote different files. If the second run had written over the first dump,
  // the comparison would read one file twice and always succeed.
  KOB_CHECK(compare_dump_names[0] && compare_dump_names[1] &&
            filename_compare(compare_dump_names[0], compare_dump_names[1]) != 0);
  if (verbose_requested)
    inform(UNKNOWN_LOCATION, "comparing final insns dumps");
  if (compare_debug_dumps(compare_dump_names))
    ok = false;
  return ok;
}

} // namespace

// Runs each input's spec in command-line order and carries on after a failure, so one run reports
// the problems of all inputs. On return explicit_link_inputs marks the inputs that had no
// compiler, and output_names has at least one slot per input.
void do_spec_on_infiles(std::vector<unsigned char>& explicit_link_inputs) {
  const size_t count = input_table.size();
  explicit_link_inputs.resize(count, 0);
  if (output_names.size() < count)
    output_names.resize(count, nullptr);
  for (size_t i = 0; i < count; i++) {
    input_file_entry& input = input_table[i];
    current_input.index = static_cast<int>(i);
    set_input_file(input.name);
    if (input.compiled)
      continue;
    // The output starts out as the input itself, which is what an object file or library with no
    // compiler needs in order to reach the linker under its own name.
    output_names[i] = input.name;
    // classify_inputs looked the compiler up (and reported an unknown language) already.
    const compiler_entry* compiler = input.compiler;
    current_input.compiler = compiler;
    bool failed = false;
    if (!compiler) {
      explicit_link_inputs[i] = 1;
      empty_queue(failure_remove_queue);
      continue;
    }
    if (compiler->spec[0] == '#') {
      error("%s: %s compiler not installed on this system", input.name, compiler->spec + 1);
      failed = true;
    } else {
      // Names left from an earlier input would make the test after the run believe that this one
      // had dumped, so they are cleared before the run as well as after it.
      if (compare_debug_mode)
        clear_compare_dump_names();
      const int result = run_spec(compiler->spec);
      input.compiled = true;
      if (result < 0)
        failed = true;
      else if (compare_debug_mode && compare_dump_names[0])
        failed = !recompile_and_compare(compiler->spec);
      if (compare_debug_mode)
        clear_compare_dump_names();
    }
    // The order matters: a failed input's queued files are deleted first, and then the queue is
    // emptied whether the input failed or not. If a successful input left its entries behind, a
    // later failure would delete its good output.
    if (failed) {
      remove_queued_files(failure_remove_queue);
      raise_error_count();
    }
    empty_queue(failure_remove_queue);
  }

  // %b in the link spec names the first input that was compiled or meant to be.
  for (size_t i = 0; i < count; i++) {
    const input_file_entry& input = input_table[i];
    // An input whose language was named but whose compiler was not found still counts here; files
    // meant straight for the linker do not.
    if (input.compiler || (input.language && input.language[0] != '*')) {
      set_input_file(input.name);
      break;
    }
  }
  // The pre-link step is skipped once anything has failed. The index is set one past the last
  // input, so it no longer refers to any of them.
  if (!errors_seen()) {
    current_input.index = static_cast<int>(count);
    if (language_pre_link_step())
      raise_error_count();
  }
}

namespace {

// Closes the descriptor on every way out of its scope. Copying one would close the same descriptor
// twice, so keep it a plain local.
struct file_closer {
  int fd = -1;
  ~file_closer() {
    if (fd >= 0)
      close(fd);
  }
};

// Directories, devices and pipes are refused along with missing files, since their size says
// nothing about their content. The size is written only on success.
bool regular_file_size(const char* name, off_t* size) {
  struct stat st;
  if (stat(name, &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  *size = st.st_size;
  return true;
}

// The fallback when the dumps cannot be mapped: compare them as streams.
int compare_as_streams(char* const names[2]) {
  FILE* files[2] = {nullptr, nullptr};
  int result = 0;
  for (int k = 0; k < 2; k++) {
    files[k] = std::fopen(names[k], "r");
    if (!files[k]) {
      error("%s: could not open compare-debug file %s", current_input.name, names[k]);
      result = 1;
      break;
    }
  }
  if (result == 0) {
    // The bytes are kept as int so that EOF differs from every byte value. If one file ends first,
    // the other's byte differs from EOF and counts as a failure; equal values that are EOF mean
    // both ended together.
    for (;;) {
      const int a = std::getc(files[0]);
      const int b = std::getc(files[1]);
      if (a != b) {
        error("%s: %<-fcompare-debug%> failure", current_input.name);
        result = 1;
        break;
      }
      if (a == EOF)
        break;
    }
  }
  for (FILE* f : files)
    if (f)
      std::fclose(f);
  return result;
}

} // namespace

// Returns 0 only for identical dumps and 1 for a difference or an unreadable file, with an error
// reported in each case. Cheap checks come first: sizes, then a mapped comparison, then streams if
// mapping is not possible.
int compare_debug_dumps(char* const names[2]) {
  off_t sizes[2];
  for (int k = 0; k < 2; k++) {
    if (!regular_file_size(names[k], &sizes[k])) {
      error("%s: could not determine length of compare-debug file %s", current_input.name,
            names[k]);
      return 1;
    }
  }
  // Besides saving the reads, this guarantees that one length serves both mappings in the
  // comparison below.
  if (sizes[0] != sizes[1]) {
    error("%s: %<-fcompare-debug%> failure (length)", current_input.name);
    return 1;
  }
  const size_t length = static_cast<size_t>(sizes[0]);
  void* maps[2] = {MAP_FAILED, MAP_FAILED};
  bool mapped = true;
  for (int k = 0; k < 2; k++) {
    // The descriptor is closed at the end of each round, although the mapping is used later: a
    // mapping stays valid after its file is closed.
    file_closer file;
    file.fd = open(names[k], O_RDONLY);
    if (file.fd < 0) {
      error("%s: could not open compare-debug file %s", current_input.name, names[k]);
      // The mappings have no owner that frees them, so this early return must release the first
      // one itself.
      if (k == 1 && maps[0] != MAP_FAILED)
        munmap(maps[0], length);
      return 1;
    }
    // Empty files cannot be mapped; they are equal as streams.
    maps[k] = length ? mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.fd, 0) : MAP_FAILED;
    if (maps[k] == MAP_FAILED)
      mapped = false;
  }
  if (!mapped) {
    // Only one of the two may have been mapped, so each is tested before it is released. For two
    // empty files neither was mapped, and the stream comparison meets EOF in both at once and
    // returns 0.
    for (void* map : maps)
      if (map != MAP_FAILED)
        munmap(map, length);
    return compare_as_streams(names);
  }
  const bool equal = std::memcmp(maps[0], maps[1], length) == 0;
  munmap(maps[0], length);
  munmap(maps[1], length);
  if (!equal) {
    error("%s: %<-fcompare-debug%> failure", current_input.name);
    return 1;
  }
  return 0;
}

} // namespace driver
