// The functions behind "%:name(arguments)" in specs. Each takes the expanded argument words
// and returns a spec text for the interpreter to read back at the call, or null.
//
// Argument-count mistakes come in three strengths, chosen per function: the predicates and
// "getenv" answer null (a spec may probe), functions whose arguments users write in their
// own specs report a fatal error, and functions only the built-in specs call treat a wrong
// count as a broken invariant.
#include "driver/spec_functions.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/command.h"
#include "driver/driver.h"
#include "driver/environment.h"
#include "driver/host_cpu.h"
#include "driver/named_specs.h"
#include "driver/prefixes.h"
#include "driver/spec_interp.h"
#include "driver/spec_state.h"
#include "driver/spec_switches.h"
#include "libpp/line-map/line_map.h"
#include "libutil/check.h"
#include "libutil/memory.h"
#include "libutil/regex/regex.h"
#include "libutil/strings.h"
#include "options/relocation.h"

namespace driver {

// An empty string means that no seed is in force. The first -fcompare-debug compilation fills it,
// the second reuses it and then empties it, so both get the same value.
char compare_random_seed[compare_random_seed_size];

namespace {

// Results live for the rest of the run: the interpreter reads them and never releases
// them. They are kept on a list so that they stay reachable rather than leaked.
const char* keep(char* heap_text) {
  // Takes ownership of heap_text. The vector is allocated and not destroyed, so the texts remain
  // valid even while static objects are torn down at exit. Passing a pointer that someone else
  // frees would leave a dangling result.
  static auto* kept = new std::vector<char*>;
  kept->push_back(heap_text);
  return heap_text;
}

// Copies the text, since the std::string usually is a local of the calling function and its buffer
// ends with it.
const char* keep(const std::string& text) {
  return keep(strdup_or_exit(text.c_str()));
}

// TEXT made safe to read back as spec text, as a std::string.
std::string quoted_text(const char* text) {
  // The quoting function gets a heap copy of its own, so the caller's text is not touched; the
  // only buffer released here is the one it returns.
  char* quoted = quote_spec_text(strdup_or_exit(text));
  std::string result = quoted;
  free(quoted);
  return result;
}

// Same ownership pattern as quoted_text, but with the quoting for whole arguments. The dumps
// function uses it for the values that follow -dumpdir, -dumpbase and -dumpbase-ext as separate
// words.
std::string quoted_argument(const char* text) {
  char* quoted = quote_spec_argument(strdup_or_exit(text));
  std::string result = quoted;
  free(quoted);
  return result;
}

// Only absolute names qualify, so that the answer does not depend on the directory the
// driver happens to run in.
bool absolute_and_readable(const char* name) {
  // An empty name fails on the first character, before the file system is asked.
  return name[0] == '/' && access(name, R_OK) == 0;
}

// An integer argument: the C library's decimal conversion, which must have read a number
// (leading blanks and a sign are allowed, trailing text is ignored).
bool read_integer(const char* text, long* value) {
  // strtol leaves end at the start when it found no number. "12abc" gives 12 and true; "abc" gives
  // false.
  char* end = nullptr;
  *value = strtol(text, &end, 10);
  return end != text;
}

// For arguments that must be numbers: a word without one stops at the check instead of being taken
// as 0.
long integer_argument(const char* text) {
  long value = 0;
  KOB_CHECK(read_integer(text, &value));
  return value;
}

bool has_bits(uint64_t set, uint64_t mask) {
  return (set & mask) != 0;
}

// The one is 64 bits wide because bits above 31 are in use, such as 32 for "memtag-stack";
// shifting a plain int that far is undefined. number must lie in 0..63.
constexpr uint64_t bit(int number) {
  return uint64_t{1} << number;
}

// The mask of bits FIRST..LAST.
constexpr uint64_t bit_range(int first, int last) {
  // For 5..25, bit(26) - 1 is 0x3ffffff, and shifting right and left by 5 clears the low five
  // bits, giving 0x3ffffe0. LAST 63 is handled apart because bit(64) would shift by the full
  // width, which is undefined.
  return ((last == 63 ? ~uint64_t{0} : (bit(last + 1) - 1)) >> first) << first;
}
static_assert(bit_range(5, 25) == 0x3ffffe0); // every undefined-behaviour check

// Zero stands for a version that was not set and reads as 5.
int dwarf_version() {
  int value = global_options.debug_dwarf_value;
  return value != 0 ? value : 5;
}

} // namespace

// -------------------------------------------------------------------------------------------
// Environment and files.

const char* getenv_spec_function(int argc, const char** argv) {
  // The arguments are the variable's name and a text to append to its value.
  if (argc != 2)
    return nullptr;
  const char* name = argv[0];
  const char* value = env_manager::getenv(name);
  if (value == nullptr) {
    // In this mode an undefined variable does not stop the run: a name HOME_X yields "/HOME_X",
    // without the suffix.
    if (undefined_spec_variables_allowed)
      return keep(concat_strings("/", name, nullptr));
    fatal_error(current_input_location, "environment variable %qs not defined", name);
  }
  // Every character of the value is escaped, so whatever the environment holds reads back
  // as plain text of one argument.
  size_t length = strlen(value);
  size_t suffix_length = strlen(argv[1]);
  // Each character of the value takes two bytes because of its backslash, and the suffix is copied
  // unescaped. The value "a b" with the suffix "/x" needs 6 + 2 + 1 = 9 bytes.
  char* result = static_cast<char*>(malloc_or_exit(2 * length + suffix_length + 1));
  char* out = result;
  for (size_t i = 0; i < length; ++i) {
    *out++ = '\\';
    *out++ = value[i];
  }
  // The extra byte copies the suffix's terminator, which ends the whole result; the loop above
  // writes none.
  memcpy(out, argv[1], suffix_length + 1);
  return keep(result);
}

const char* if_exists_spec_function(int argc, const char** argv) {
  if (argc == 1 && absolute_and_readable(argv[0]))
    return argv[0];
  return nullptr;
}

const char* if_exists_else_spec_function(int argc, const char** argv) {
  if (argc != 2)
    return nullptr;
  return absolute_and_readable(argv[0]) ? argv[0] : argv[1];
}

// With two arguments there is no else part, and an unreadable file then yields null.
const char* if_exists_then_else_spec_function(int argc, const char** argv) {
  if (argc < 2 || argc > 3)
    return nullptr;
  if (absolute_and_readable(argv[0]))
    return argv[1];
  return argc == 3 ? argv[2] : nullptr;
}

const char* sanitize_spec_function(int argc, const char** argv) {
  if (argc != 1)
    return nullptr;
  // The bit numbers below have to agree with the layout of sanitize_set. For "undefined", checks
  // that are also in the trap set are masked out first: with bit 5 in both sets and no other check
  // on, the answer is no.
  const uint64_t set = global_options.sanitize_set;
  const uint64_t trap = global_options.sanitize_trap_set;
  const char* name = argv[0];
  bool on;
  if (strcmp(name, "address") == 0)
    on = has_bits(set, bit(1));
  else if (strcmp(name, "hwaddress") == 0)
    on = has_bits(set, bit(29));
  else if (strcmp(name, "kernel-address") == 0)
    on = has_bits(set, bit(2));
  else if (strcmp(name, "kernel-hwaddress") == 0)
    on = has_bits(set, bit(30));
  else if (strcmp(name, "memtag-stack") == 0)
    on = has_bits(set, bit(32));
  else if (strcmp(name, "thread") == 0)
    on = has_bits(set, bit(3));
  else if (strcmp(name, "undefined") == 0)
    on = has_bits(set & ~trap, bit_range(5, 25));
  else if (strcmp(name, "leak") == 0)
    // The address and thread sanitizers bring their own leak checking.
    on = (set & (bit(0) | bit(3) | bit(4))) == bit(4);
  else
    return nullptr;
  // An empty text means yes and null means no. Returning null for yes, or text for no, would turn
  // the condition around in the spec that makes the call.
  return on ? "" : nullptr;
}

// -------------------------------------------------------------------------------------------
// Output names.

const char* replace_outfile_spec_function(int argc, const char** argv) {
  // Works through its side effect on output_names and puts nothing into the command. Each entry
  // that matches the first argument gets its own kept copy of the second, because argv is not
  // relied on to outlive the call.
  KOB_CHECK(argc == 2);
  // output_names is indexed by input. The smaller of the two sizes bounds the loop, so neither
  // entries beyond the inputs nor entries not yet made are touched.
  size_t inputs = std::min(input_table.size(), output_names.size());
  for (size_t i = 0; i < inputs; ++i)
    if (output_names[i] != nullptr && filename_compare(output_names[i], argv[0]) == 0)
      output_names[i] = keep(strdup_or_exit(argv[1]));
  return nullptr;
}

// A removed output becomes null and the table keeps its length, so the other entries stay at the
// index of their input. The loops here and in replace_outfile_spec_function skip such null
// entries.
const char* remove_outfile_spec_function(int argc, const char** argv) {
  KOB_CHECK(argc == 1);
  size_t inputs = std::min(input_table.size(), output_names.size());
  for (size_t i = 0; i < inputs; ++i)
    if (output_names[i] != nullptr && filename_compare(output_names[i], argv[0]) == 0)
      output_names[i] = nullptr;
  return nullptr;
}

// -------------------------------------------------------------------------------------------
// Versions.

int compare_version_strings(const char* v1, const char* v2) {
  // The pattern is compiled on the first call and kept for later ones. It accepts dot-separated
  // numbers without leading zeros: "16.2.0" passes, while "16.02", "16." and an empty text are
  // fatal.
  static regex::regex_pattern pattern;
  static bool compiled = false;
  if (!compiled) {
    int status = regex::regex_compile(&pattern, "^([1-9][0-9]*|0)(\\.([1-9][0-9]*|0))*$",
                                      regex::REG_EXTENDED | regex::REG_NOSUB);
    KOB_CHECK(status == 0);
    compiled = true;
  }
  for (const char* version : {v1, v2}) {
    int status = regex::regex_execute(&pattern, version, 0, nullptr, 0);
    if (status == regex::REG_NOMATCH)
      fatal_error(current_input_location, "invalid version number %qs", version);
    KOB_CHECK(status == 0);
  }
  // strverscmp compares runs of digits as numbers, so "10.9" sorts before "10.12". It treats
  // leading zeros as fractions, which the pattern above has already ruled out.
  return strverscmp(v1, v2);
}

const char* version_compare_spec_function(int argc, const char** argv) {
  if (argc < 3)
    fatal_error(current_input_location, "too few arguments to %%:version-compare");
  const char* op = argv[0];
  // op[1] is read next, which is within the string only when op[0] is not its terminator.
  KOB_CHECK(op[0] != '\0');
  // "><" and "<>" describe a range and take two versions. "!<" and "!>" also have an angle bracket
  // second, so the test of op[0] keeps them at one. The words are the operator, the versions, the
  // switch name and the result: four in all for ">=", five for "><".
  int versions = (op[1] == '<' || op[1] == '>') && op[0] != '!' ? 2 : 1;
  if (argc != 3 + versions)
    fatal_error(current_input_location, "too many arguments to %%:version-compare");
  const char* switch_name = argv[1 + versions];
  const char* result = argv[2 + versions];

  // The last live switch that starts with the name gives the value.
  size_t name_length = strlen(switch_name);
  const char* value = nullptr;
  // No break on a match, so a later switch replaces an earlier one. The value points into the
  // switch's own text, just past the name: "min=10.4" with the name "min=" gives "10.4".
  for (size_t i = 0; i < switch_table.size(); ++i) {
    const char* text = switch_table[i].text;
    if (text != nullptr && strncmp(text, switch_name, name_length) == 0 &&
        switch_is_live(static_cast<int>(i), static_cast<int>(name_length)))
      value = text + name_length;
  }

  // Without the switch both results stay at -1, as if its value were older than the bounds: ">="
  // and "><" fail, "<" and "<>" hold, and "!<" holds through absent.
  int c1 = -1, c2 = -1;
  if (value != nullptr) {
    c1 = compare_version_strings(value, argv[1]);
    if (versions == 2)
      c2 = compare_version_strings(value, argv[2]);
  }
  bool absent = value == nullptr;
  bool holds;
  // With the value 10.5 and the bounds 10.3 and 10.6, c1 is positive and c2 negative, so "><"
  // holds and "<>" does not. The lower bound is inside the range, the upper one outside.
  if (op[0] == '>' && op[1] == '=')
    holds = c1 >= 0;
  else if (op[0] == '!' && op[1] == '<')
    holds = c1 >= 0 || absent;
  else if (op[0] == '<' && op[1] == '\0')
    holds = c1 < 0;
  else if (op[0] == '!' && op[1] == '>')
    holds = c1 < 0 || absent;
  else if (op[0] == '>' && op[1] == '<')
    holds = c1 >= 0 && c2 < 0;
  else if (op[0] == '<' && op[1] == '>')
    holds = c1 < 0 || c2 >= 0;
  else
    fatal_error(current_input_location, "unknown operator %qs in %%:version-compare", op);
  return holds ? result : nullptr;
}

// -------------------------------------------------------------------------------------------
// Specs files, files and directories of the installation.

const char* include_spec_function(int argc, const char** argv) {
  KOB_CHECK(argc == 1);
  char* found = locate_startfile(argv[0]);
  // The path found is used while the file is read, so it is released only afterwards. If the
  // search finds nothing, the name is tried as it was written.
  read_specs_file(found != nullptr ? found : argv[0], false, false);
  free(found);
  return nullptr;
}

// Found paths are quoted: an installation directory may hold blanks or "%".
const char* find_file_spec_function(int argc, const char** argv) {
  KOB_CHECK(argc == 1);
  char* found = locate_startfile(argv[0]);
  const char* path = found != nullptr ? found : argv[0];
  // path may point into found, so the quoted copy has to be made before found is released.
  const char* result = keep(quoted_text(path));
  free(found);
  return result;
}

const char* find_plugindir_spec_function(int argc, const char**) {
  KOB_CHECK(argc == 0);
  char* found = locate_startfile("plugin");
  // Only the path is quoted; the option name is fixed text. When the search finds nothing, the
  // result is "-iplugindir=plugin".
  std::string result = "-iplugindir=" + quoted_text(found != nullptr ? found : "plugin");
  free(found);
  return keep(result);
}

// Prints at the moment the spec is expanded and adds nothing to the command. The flush puts the
// heading out before a subprocess writes to the same output.
const char* print_asm_header_spec_function(int, const char**) {
  fputs(gettext("Assembler options\n=================\n\n"), stdout);
  fputs(gettext("Use \"-Wa,OPTION\" to pass \"OPTION\" to the assembler.\n\n"), stdout);
  flush_standard_output();
  return nullptr;
}

// -------------------------------------------------------------------------------------------
// -fcompare-debug.

namespace {

// 64 random bits for the seed both compilations share; the clock and the process id when
// the system's random source is unavailable.
uint64_t new_random_seed() {
  uint64_t value = 0;
  bool have = false;
  if (FILE* source = fopen("/dev/urandom", "rb")) {
    // A short read or a value of zero counts as no seed and leads to the fallback below.
    have = fread(&value, sizeof value, 1, source) == 1 && value != 0;
    fclose(source);
  }
  if (!have) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    // The time in milliseconds, so 5 s and 250000 us give 5250. Mixing in the process id separates
    // drivers started within the same millisecond.
    value = static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_usec) / 1000;
    value ^= static_cast<uint64_t>(getpid());
  }
  return value;
}

// The pointer belongs to argument_buffer, so callers copy the word before they keep it.
const char* last_word() {
  return argument_buffer.empty() ? nullptr : argument_buffer.back();
}

} // namespace

const char* compare_debug_dump_opt_spec_function(int argc, const char**) {
  if (argc > 0)
    fatal_error(current_input_location, "too many arguments to %%:compare-debug-dump-opt");

  // Expanding the switch leaves its value as the last word of the argument buffer. The three cases
  // that follow are a file name, a lone "." and no word at all.
  expand_spec("%{fdump-final-insns=*:%*}", nullptr);
  const char* word = last_word();

  char* dump_name;
  const char* option = nullptr;
  if (word != nullptr && strcmp(word, ".") != 0) {
    // The user's own -fdump-final-insns= already names the file.
    if (compare_debug_mode == 0)
      return nullptr;
    dump_name = strdup_or_exit(word);
    keep(dump_name);
  } else {
    // A "." asks for a name made from the base name, even when the mode is 0. Without the switch,
    // a name is made only under -fcompare-debug.
    if (word != nullptr)
      expand_spec("%B.gkd", nullptr);
    else if (compare_debug_mode == 0)
      return nullptr;
    else
      expand_spec("%{!save-temps*:%g.gkd}%{save-temps*:%B.gkd}", nullptr);
    const char* made = last_word();
    KOB_CHECK(made != nullptr);
    dump_name = strdup_or_exit(made);
    keep(dump_name);
    // The option carries the quoted name because it is read back as spec text; compare_dump_names
    // below receives the plain one.
    option = keep("-fdump-final-insns=" + quoted_text(dump_name));
  }

  // A negative mode marks the second compilation. Its dump goes to slot 1 and the first one's to
  // slot 0, so the two names are not mixed up.
  const bool second_run = compare_debug_mode < 0;
  compare_dump_names[second_run ? 1 : 0] = dump_name;

  // Only the first run draws a seed. The second finds it still in the buffer; drawing again would
  // give the two compilations different seeds.
  if (!second_run)
    snprintf(compare_random_seed, sizeof compare_random_seed, "%#lx",
             static_cast<unsigned long>(new_random_seed()));

  const char* result = option;
  if (compare_random_seed[0] != '\0') {
    // The text is itself a spec, evaluated when it is read back: the seed is passed only if the
    // user gave no -frandom-seed= of their own.
    std::string text = "%{!frandom-seed=*:-frandom-seed=";
    text += compare_random_seed;
    text += "} ";
    if (option != nullptr)
      text += option;
    result = keep(text);
  }
  // Emptied after the text above has taken its copy. Doing it earlier would leave the second
  // compilation without the seed.
  if (second_run)
    compare_random_seed[0] = '\0';
  return result;
}

const char* compare_debug_self_opt_spec_function(int argc, const char**) {
  if (argc > 0)
    fatal_error(current_input_location, "too many arguments to %%:compare-debug-self-opt");
  // Applies to the second compilation alone. The text is returned unquoted so that the interpreter
  // acts on its escapes.
  if (compare_debug_mode >= 0)
    return nullptr;
  return keep(
      concat_strings("%<o %<MD %<MMD %<MF* %<MG %<MP %<MQ* %<MT* %<fdump-final-insns=* -w -S "
                     "-o %j %{!fcompare-debug-second:-fcompare-debug-second} ",
                     compare_debug_options != nullptr ? compare_debug_options : "", nullptr));
}

// -------------------------------------------------------------------------------------------
// Option texts.

// Library names come from the command line, so each is quoted: a name holding a blank or
// "%" must stay one word for the linker plug-in and must not be read as a spec escape.
const char* pass_through_libs_spec_func(int argc, const char** argv) {
  // Takes "-lc" as well as "-l" followed by "c", and files ending in ".a"; other words are
  // dropped. The words -lc, -l, m, crt.o, x.a yield pass-through options for -lc, -lm and x.a.
  std::string result = " ";
  for (int i = 0; i < argc; ++i) {
    const char* word = argv[i];
    if (strncmp(word, "-l", 2) == 0) {
      const char* library = word + 2;
      if (*library == '\0') {
        // Moves on to the next word, which holds the name, so the loop does not see it again. A
        // "-l" at the end has no name and is left out.
        if (++i >= argc)
          break;
        library = argv[i];
      }
      result += "-plugin-opt=-pass-through=-l" + quoted_text(library) + " ";
    } else {
      size_t length = strlen(word);
      // The length test comes first because word + length - 2 would point before a shorter word.
      if (length >= 2 && strcmp(word + length - 2, ".a") == 0)
        result += "-plugin-opt=-pass-through=" + quoted_text(word) + " ";
    }
  }
  return keep(result);
}

const char* dumps_spec_func(int argc, const char** argv) {
  // The extension comes from the first source that has one: dump_base_ext, an empty text if a dump
  // base was given without it, the argument, and finally the input's own suffix.
  const char* ext = dump_base_ext;
  if (dump_base != nullptr && dump_base[0] != '\0' && ext == nullptr)
    ext = "";
  if (argc > 1)
    fatal_error(current_input_location, "too many arguments for %%:dumps");
  if (argc == 1 && ext == nullptr)
    ext = argv[0];

  std::string result;
  if (dump_dir != nullptr)
    result += " -dumpdir " + quoted_argument(dump_dir);

  const char* input_base = current_input.base_name != nullptr ? current_input.base_name : "";
  // The recorded lengths are limited to the actual name, so a missing base name, read as "",
  // cannot lead past its end. For "foo.c" with a stem of 3, the extension taken below is ".c".
  const size_t input_stem = std::min(current_input.base_length_without_suffix, strlen(input_base));
  const size_t input_full = std::min(current_input.base_length_with_suffix, strlen(input_base));
  if (ext == nullptr)
    ext = input_base + input_stem;

  const bool second_run = compare_debug_mode < 0;
  std::string base;
  // Position in base where the extension begins. It is set when base may already hold an extension
  // that has to be checked or replaced.
  size_t cut = std::string::npos; // npos: the base is complete
  if (dump_base != nullptr && dump_base[0] != '\0') {
    base = dump_base;
    cut = aux_base_length;
  } else if (aux_base_length != 0 && aux_base != nullptr) {
    // The auxiliary name is cut to its length without extension, then rebuilt at once: "out" and
    // ".c" give "out.c", or "out.gk.c" in the second run. Nothing is left to adjust, so cut stays
    // npos.
    base.assign(aux_base, std::min(aux_base_length, strlen(aux_base)));
    if (second_run)
      base += ".gk";
    base += ext;
  } else {
    base.assign(input_base, input_full);
    cut = input_stem;
  }
  if (cut != std::string::npos) {
    // A position beyond the end would make compare throw and resize pad the name, so it is limited
    // to the size.
    cut = std::min(cut, base.size());
    // With "foo.c" and cut 3, the second run gives "foo.gk.c", which keeps its dumps apart from
    // the first run's. In the first run the name stays unless its tail differs from ext: with
    // ".cc" it becomes "foo.cc".
    if (second_run) {
      base.resize(cut);
      base += ".gk";
      base += ext;
    } else if (base.compare(cut, std::string::npos, ext) != 0) {
      base.resize(cut);
      base += ext;
    }
  }

  result += " -dumpbase " + quoted_argument(base.c_str());
  if (ext[0] != '\0')
    result += " -dumpbase-ext " + quoted_argument(ext);
  return keep(result);
}

const char* greater_than_spec_func(int argc, const char** argv) {
  // A lone word is the limit with no value to compare, which counts as not greater; no words at
  // all break the invariant below.
  if (argc == 1)
    return nullptr;
  KOB_CHECK(argc > 1);
  // Only the last two words count, so the last of several values decides: "2 5 3" compares 5 with
  // 3 and holds.
  long left = integer_argument(argv[argc - 2]);
  long right = integer_argument(argv[argc - 1]);
  return left > right ? "" : nullptr;
}

const char* debug_level_greater_than_spec_func(int argc, const char** argv) {
  if (argc != 1)
    fatal_error(current_input_location, "wrong number of arguments to %%:debug-level-gt");
  long level = integer_argument(argv[0]);
  // Strictly greater: at debug level 2 the argument 1 holds and 2 does not.
  return global_options.debug_level > level ? "" : nullptr;
}

const char* dwarf_version_greater_than_spec_func(int argc, const char** argv) {
  if (argc != 1)
    fatal_error(current_input_location, "wrong number of arguments to %%:dwarf-version-gt");
  long version = integer_argument(argv[0]);
  // With no version set the comparison uses 5, so 4 holds and 5 does not.
  return dwarf_version() > version ? "" : nullptr;
}

const char* find_fortran_preinclude_file(int argc, const char** argv) {
  // The arguments are the option text to put in front, the file name and a directory to search.
  if (argc != 3)
    return nullptr;
  path_prefix_list prefixes{nullptr, 0, "preinclude"};
  insert_prefix(&prefixes, argv[2], nullptr, 0, 0, 0);
  const std::string tool_include =
      std::string(options::configured_prefix) + "/" + target_suffix + "include/finclude/";
  insert_prefix(&prefixes, tool_include.c_str(), nullptr, 0, 0, 0);
  if (sysroot != nullptr) {
    std::string root = sysroot;
    // The slash is dropped because the appended parts start with their own: "/sr/" gives
    // "/sr/usr/include/finclude/", and "/" gives "/usr/include/finclude/".
    if (!root.empty() && root.back() == '/')
      root.pop_back();
    if (sysroot_headers_suffix != nullptr)
      root += sysroot_headers_suffix;
    root += "/usr/include/finclude/";
    insert_prefix(&prefixes, root.c_str(), "KOB", 0, 0, 0);
  } else {
    insert_prefix(&prefixes, "/usr/include/finclude/", nullptr, 0, 0, 0);
  }

  // The regular include directories are searched first; the list built above serves only when they
  // do not have the file. That list is local, so it is cleared on both outcomes.
  char* found = lookup_in_prefixes(&include_search_list, argv[1], R_OK, false);
  if (found == nullptr)
    found = lookup_in_prefixes(&prefixes, argv[1], R_OK, false);
  clear_prefix_list(&prefixes);
  if (found == nullptr)
    return nullptr;
  // The option text stays unquoted and the path is quoted. The result is a copy, which allows
  // found to be released next.
  const char* result = keep(argv[0] + quoted_text(found));
  free(found);
  return result;
}

// Joins the words with nothing between them: "a" and "b" give "ab". No words give an empty text,
// not null. The quoted buffer goes straight to keep, which owns it from then on.
const char* join_spec_func(int argc, const char** argv) {
  std::string joined;
  for (int i = 0; i < argc; ++i)
    joined += argv[i];
  return keep(quote_spec_text(strdup_or_exit(joined.c_str())));
}

// Fits a function that returns a heap text to the table's signature. keep takes the buffer over
// without copying it, and a null answer is passed on without being recorded.
const char* local_cpu_detect_spec_row(int argc, const char** argv) {
  char* result = local_cpu_detect_spec_function(argc, argv);
  return result != nullptr ? keep(result) : nullptr;
}

// The names are written as they appear after "%:". The extra null row ends the table, so
// spec_function_count has to change together with the rows: a surplus row does not compile, and a
// missing one leaves further null rows at the end.
const spec_function spec_function_table[spec_function_count + 1] = {
    {"getenv", getenv_spec_function},
    {"if-exists", if_exists_spec_function},
    {"if-exists-else", if_exists_else_spec_function},
    {"if-exists-then-else", if_exists_then_else_spec_function},
    {"sanitize", sanitize_spec_function},
    {"replace-outfile", replace_outfile_spec_function},
    {"remove-outfile", remove_outfile_spec_function},
    {"version-compare", version_compare_spec_function},
    {"include", include_spec_function},
    {"find-file", find_file_spec_function},
    {"find-plugindir", find_plugindir_spec_function},
    {"print-asm-header", print_asm_header_spec_function},
    {"compare-debug-dump-opt", compare_debug_dump_opt_spec_function},
    {"compare-debug-self-opt", compare_debug_self_opt_spec_function},
    {"pass-through-libs", pass_through_libs_spec_func},
    {"dumps", dumps_spec_func},
    {"gt", greater_than_spec_func},
    {"debug-level-gt", debug_level_greater_than_spec_func},
    {"dwarf-version-gt", dwarf_version_greater_than_spec_func},
    {"fortran-preinclude-file", find_fortran_preinclude_file},
    {"join", join_spec_func},
    {"local_cpu_detect", local_cpu_detect_spec_row},
    {nullptr, nullptr},
};

} // namespace driver
