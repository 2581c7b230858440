/*
 * Checks the spec texts the driver starts with, first as plain strings and then by running chosen
 * ones through the interpreter. The string tests cover row names and order, exact wording, the
 * order of pieces inside long specs, balanced braces and references that resolve. The expansion
 * tests fill switch_table by hand, call init_spec_list in SetUp and compare the resulting words
 * with those expected for a set of switches. Both groups read the same global tables, so one
 * changed text can fail in either. The switches must be in place before a spec is expanded.
 */
#include "driver/builtin_specs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "driver/command.h"
#include "driver/named_specs.h"
#include "driver/spec_interp.h"
#include "driver/spec_test_support.h"

namespace {

using driver::builtin_spec_texts;
using driver::extra_spec_table;

// Walks the extra rows in order and gives the text of the first whose name matches, or null when
// none does. Callers that build a std::string straight from the result, such as the asm_cpu test,
// depend on the row being there.
const char* extra_text(const char* name) {
  for (const auto& row : extra_spec_table)
    if (!std::strcmp(row.name, name))
      return row.text;
  return nullptr;
}

// Compares both tables row by row with name lists written out here, so adding, removing or moving
// a row means changing the list and the count constant in the header together.
TEST(builtin_specs, rows_in_table_order) {
  const std::vector<std::string> builtin_names = {
      "asm",
      "asm_debug",
      "asm_debug_option",
      "asm_final",
      "asm_options",
      "invoke_as",
      "cpp",
      "cpp_options",
      "cpp_debug_options",
      "cpp_unique_options",
      "trad_capable_cpp",
      "cproper",
      "cproper_options",
      "cxxproper",
      "link_kob_c_sequence",
      "link_ssp",
      "endfile",
      "link",
      "lib",
      "link_olmomp",
      "libkob",
      "startfile",
      "cross_compile",
      "version",
      "multilib",
      "multilib_defaults",
      "multilib_extra",
      "multilib_matches",
      "multilib_exclusions",
      "multilib_options",
      "multilib_reuse",
      "linker",
      "linker_plugin_file",
      "lto_wrapper",
      "lto_kob",
      "post_link",
      "link_libkob",
      "md_exec_prefix",
      "md_startfile_prefix",
      "md_startfile_prefix_1",
      "startfile_prefix_spec",
      "sysroot_spec",
      "sysroot_suffix_spec",
      "sysroot_hdrs_suffix_spec",
      "self_spec",
  };
  // Stops the test on a length mismatch, because the loop below indexes builtin_names up to
  // builtin_spec_count.
  ASSERT_EQ(builtin_names.size(), driver::builtin_spec_count);
  // Holds the addresses of the variables, not their texts. Two rows pointing at one variable
  // collapse into one element, so the set ends up smaller than 45, while two variables with equal
  // texts still count as two.
  std::set<const char**> variables;
  for (size_t i = 0; i < driver::builtin_spec_count; ++i) {
    EXPECT_EQ(builtin_spec_texts[i].name, builtin_names[i]) << "row " << i;
    variables.insert(builtin_spec_texts[i].variable);
  }
  EXPECT_EQ(variables.size(), driver::builtin_spec_count) << "a variable serves two rows";
  // The names alone would not show a row bound to the wrong variable, so the first and the last
  // row (index 44 of 45) are also checked against the variables they must point at.
  EXPECT_EQ(builtin_spec_texts[0].variable, &driver::asm_spec);
  EXPECT_EQ(builtin_spec_texts[44].variable, &driver::self_spec);

  const char* const extra_names[] = {
      "cpp_default",
      "asm_cpu",
      "asm_cpu_native",
      "asm_default",
      "cproper_cpu",
      "crtsavres_default",
      "lib_ads",
      "lib_yellowknife",
      "lib_mvme",
      "lib_sim",
      "lib_freebsd",
      "lib_linux",
      "lib_netbsd",
      "lib_openbsd",
      "lib_default",
      "startfile_ads",
      "startfile_yellowknife",
      "startfile_mvme",
      "startfile_sim",
      "startfile_freebsd",
      "startfile_linux",
      "startfile_netbsd",
      "startfile_openbsd",
      "startfile_default",
      "endfile_ads",
      "endfile_yellowknife",
      "endfile_mvme",
      "endfile_sim",
      "endfile_freebsd",
      "endfile_linux",
      "endfile_netbsd",
      "endfile_openbsd",
      "endfile_default",
      "link_shlib",
      "link_start",
      "link_start_ads",
      "link_start_yellowknife",
      "link_start_mvme",
      "link_start_sim",
      "link_start_freebsd",
      "link_start_linux",
      "link_start_netbsd",
      "link_start_openbsd",
      "link_start_default",
      "link_os",
      "link_os_ads",
      "link_os_yellowknife",
      "link_os_mvme",
      "link_os_sim",
      "link_os_freebsd",
      "link_os_linux",
      "link_os_netbsd",
      "link_os_openbsd",
      "link_os_default",
      "cproper_secure_plt_default",
      "link_secure_plt",
      "cpp_os_ads",
      "cpp_os_yellowknife",
      "cpp_os_mvme",
      "cpp_os_sim",
      "cpp_os_freebsd",
      "cpp_os_linux",
      "cpp_os_netbsd",
      "cpp_os_openbsd",
      "cpp_os_default",
      "fbsd_dynamic_linker",
      "asm_spec_common",
      "asm_spec32",
      "asm_spec64",
      "link_os_linux_spec32",
      "link_os_linux_spec64",
      "link_os_extra_spec32",
      "link_os_extra_spec64",
      "link_os_new_dtags",
      "include_extra",
      "dynamic_linker_prefix",
  };
  // Guards the loop below in the same way: extra_names is read up to extra_spec_count.
  ASSERT_EQ(std::size(extra_names), driver::extra_spec_count);
  for (size_t i = 0; i < driver::extra_spec_count; ++i) {
    EXPECT_STREQ(extra_spec_table[i].name, extra_names[i]) << "row " << i;
    // These rows hold their texts themselves, so there is no variable that the set-up could fill
    // in later. A null text is therefore an error here, though it is allowed for a built-in row.
    EXPECT_NE(extra_spec_table[i].text, nullptr) << extra_names[i];
  }
}

// Texts given whole, byte for byte (tabs and runs of blanks included).
TEST(builtin_specs, exact_texts) {
  // The name serves the failure message; the text is fetched when the array is built, either from
  // a driver variable or through extra_text.
  struct {
    const char* name;
    const char* text;
    const char* expected;
  } cases[] = {
      {"asm", driver::asm_spec, "%{m32:%(asm_spec32)}%{!m32:%(asm_spec64)} %(asm_spec_common)"},
      {"asm_final", driver::asm_final_spec,
       "%{gsplit-dwarf: \n       objcopy --extract-dwo \t %{c:%{o*:%*}%{!o*:%w%b%O}}%{!c:%U%O} "
       "\t %b.dwo \n       objcopy --strip-dwo \t %{c:%{o*:%*}%{!o*:%w%b%O}}%{!c:%U%O}     }"},
      {"invoke_as", driver::invoke_as_spec,
       "%{!fwpa*:   %{fcompare-debug=*|fdump-final-insns=*:%:compare-debug-dump-opt()}   "
       "%{!S:-o %|.s |\n as %(asm_options) %m.s %A }  }"},
      {"trad_capable_cpp", driver::trad_capable_cpp_spec,
       "cproper -E %{traditional|traditional-cpp:-traditional-cpp}"},
      {"link", driver::link_spec,
       "%{h*} %{v:-V} %{!msdata=none:%{G*}} %{msdata=none:-G0} %{R*} %(link_shlib) "
       "%{!T*: %(link_start) } %{!static: %{!mbss-plt: %(link_secure_plt)}} %(link_os)"},
      {"libkob", driver::libkob_spec, "-lkob"},
      {"cross_compile", driver::cross_compile_spec, "0"},
      {"multilib_options", driver::multilib_options_spec, "m64/m32"},
      {"linker", driver::linker_spec, "linkwrap"},
      {"link_libkob", driver::link_libkob_spec, "%D"},
      {"sysroot_spec", driver::sysroot_spec, "--sysroot=%R"},
      {"cxxproper", driver::cxxproper_spec, ""},
      {"self_spec", driver::self_spec, ""},
      {"asm_default", extra_text("asm_default"), "-mpower8"},
      {"asm_spec64", extra_text("asm_spec64"), "-a64"},
      {"cproper_cpu", extra_text("cproper_cpu"),
       "%{mcpu=native:%<mcpu=native %:local_cpu_detect(cpu)}  "
       "%{mtune=native:%<mtune=native %:local_cpu_detect(tune)}"},
      {"lib_linux", extra_text("lib_linux"),
       "%{mnewlib: --start-group -llinux -lc --end-group;      :%{pthread:-lpthread} "
       "%{shared:-lc}    %{!shared:%{profile:-lc_p}%{!profile:-lc}}}"},
      {"link_shlib", extra_text("link_shlib"),
       "%{shared:-shared} %{!shared: %{static:-static}}   "
       "%{static-pie:-static -pie --no-dynamic-linker -z text}"},
      {"cpp_os_freebsd", extra_text("cpp_os_freebsd"),
       "  -D__PPC__ -D__ppc__ -D__PowerPC__ -D__powerpc__   -Acpu=powerpc -Amachine=powerpc"},
      {"link_os_netbsd", extra_text("link_os_netbsd"),
       "%{!shared: %{!static:   %{rdynamic:-export-dynamic}   "
       "-dynamic-linker /usr/libexec/ld.elf_so}}"},
  };
  for (const auto& c : cases) {
    // A mistyped extra row name arrives here as null and ends the test with that name, before the
    // comparison.
    ASSERT_NE(c.text, nullptr) << c.name;
    EXPECT_STREQ(c.text, c.expected) << c.name;
  }
}

// The spec is too long to quote whole, so its length is fixed and its start, two inner choices and
// its end are compared. An edit in the unquoted stretches that changes the length shows up in the
// size check.
TEST(builtin_specs, processor_choice_of_the_assembler) {
  const std::string asm_cpu = extra_text("asm_cpu");
  EXPECT_EQ(asm_cpu.size(), 1741u);
  // rfind with position 0 can match at the very start and nowhere else, which makes this a prefix
  // test that does not scan the rest of the text.
  EXPECT_EQ(asm_cpu.rfind("%{mcpu=native: %(asm_cpu_native);   mcpu=future: -mfuture;   ", 0), 0u);
  EXPECT_NE(asm_cpu.find(";   mcpu=power8|mcpu=powerpc64le: -mpower8;   "), std::string::npos);
  // The branch taken without an -mcpu option. Its inner alternatives are tried in order, so
  // crypto, direct-move or htm give -mpower8 before mvsx can give -mpower7, and asm_default
  // applies when none of them matches.
  EXPECT_NE(asm_cpu.find(";   !mcpu*: %{mcrypto|mdirect-move|mhtm: -mpower8; \t    mvsx: "
                         "-mpower7; \t    mpowerpc64: -mppc64;: %(asm_default)};   "),
            std::string::npos);
  // The last alternative of the choice reports an error through %e, so an -mcpu value that no
  // earlier alternative matches ends there. The vector options and -many follow outside the choice
  // and do not depend on which processor was picked.
  const std::string tail = ";   : %eMissing -mcpu option in ASM_CPU_SPEC?\n}"
                           "%{mvsx: -mvsx -maltivec; maltivec: -maltivec} -many";
  EXPECT_EQ(asm_cpu.substr(asm_cpu.size() - tail.size()), tail);
}

// The link command: six guards, then the named pieces in their order, then the post-link
// line.
TEST(builtin_specs, link_command_pieces_in_order) {
  const std::string text = driver::link_command_spec;
  const std::string head = "%{!fsyntax-only:%{!c:%{!M:%{!MM:%{!E:%{!S:";
  const std::string tail = "\n%(post_link) }}}}}}";
  // Head and tail belong together: the head opens six braces and the tail closes six, so a guard
  // added to the command changes both strings.
  ASSERT_EQ(text.rfind(head, 0), 0u);
  ASSERT_EQ(text.substr(text.size() - tail.size()), tail);
  const char* const pieces[] = {
      "%(linker)",
      "-plugin %(linker_plugin_file)",
      "-plugin-opt=%(lto_wrapper)",
      "-plugin-opt=-fresolution=%u.res",
      "%{flinker-output=*:-plugin-opt=-linker-output-known}",
      "%:pass-through-libs(%(link_kob_c_sequence))",
      "%{flto|flto=*:%<fcompare-debug*}",
      "%{flto} %{fno-lto} %{flto=*} %l",
      "%{static|shared|r:;!no-pie:-pie}",
      "%{fuse-ld=*:-fuse-ld=%*}",
      "%{gz=zstd:--compress-debug-sections=zstd}",
      "%X %{o*} %{e*} %{N} %{n} %{r}    %{s} %{t} %{u*} %{z} %{Z}",
      "%{!nostartfiles:%S}",
      "%@{L*} %(link_libkob)",
      "%e-fvtable-verify=std is not supported in this configuration",
      "%e-fvtable-verify=preinit is not supported in this configuration",
      "libasan_preinit%O%s",
      "-Bstatic --whole-archive -lasan --no-whole-archive -Bdynamic",
      "libhwasan_preinit%O%s",
      "libtsan_preinit%O%s",
      "liblsan_preinit%O%s",
      "%o",
      ("%{fopenacc|fopenmp|%:gt(%{ftree-parallelize-loops=*:%*} "
       "1):\t%:include(libolmomp.spec)%(link_olmomp)}"),
      "%{folm-tm:%:include(libitm.spec)%(link_itm)}",
      "%{fsplit-stack: --wrap=pthread_create}",
      "-lolmcov",
      "%:include(libsanitizer.spec)%(link_libasan)",
      "%ecannot specify -static with -fsanitize=address",
      "%ecannot specify -static with -fsanitize=hwaddress",
      "%ecannot specify -static with -fsanitize=thread",
      "-lubsan",
      "%(link_ssp) %(link_kob_c_sequence)",
      "%{!nostartfiles:%E}",
      "%{T*}",
  };
  // The search starts behind the guards and moves forward past each match. A piece that exists but
  // stands too early is therefore reported as missing, and two pieces cannot match the same
  // characters.
  size_t at = head.size();
  for (const char* piece : pieces) {
    size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << piece;
    // Stepping over the whole piece, not just its first character, keeps a short piece such as
    // "%o" or "%{T*}" from matching inside the one just found.
    at = found + std::strlen(piece);
  }
}

// Every text must parse: braces and parentheses of the escapes balance, and every %(name)
// names a spec of the two tables or one that the included spec files of the run-time
// libraries define.
TEST(builtin_specs, texts_are_well_formed) {
  // Names from both tables go into one set, because a text in either table may refer to a row of
  // the other: the built-in "asm" text uses asm_spec32, which is an extra row.
  std::set<std::string> names;
  for (const auto& row : builtin_spec_texts)
    names.insert(row.name);
  for (const auto& row : extra_spec_table)
    names.insert(row.name);
  // These names have no row in the two tables, so they are listed by hand; a reference to a
  // further library spec has to be added here or it is reported as unknown.
  const std::set<std::string> from_included_files = {"link_itm",       "link_libasan",
                                                     "link_libhwasan", "link_libtsan",
                                                     "link_libubsan",  "link_liblsan"};

  std::vector<std::pair<std::string, const char*>> texts;
  // A built-in text may still be null at this point, and the scan below dereferences its pointer,
  // so such rows are left out. Their names remain valid targets for references.
  for (const auto& row : builtin_spec_texts)
    if (*row.variable)
      texts.emplace_back(row.name, *row.variable);
  for (const auto& row : extra_spec_table)
    texts.emplace_back(row.name, row.text);
  // The link command has its own variable and no row in either table, so the two loops above do
  // not pick it up.
  texts.emplace_back("link_command", driver::link_command_spec);

  for (const auto& [name, text] : texts) {
    // Counts each brace outside a %(name) reference, whether or not a '%' stands before it, so
    // nested conditions such as "%{a:%{b:x}}" go 1, 2, 1, 0.
    int depth = 0;
    for (const char* p = text; *p; ++p) {
      if (*p == '%' && p[1] == '(') {
        const char* close = std::strchr(p, ')');
        ASSERT_NE(close, nullptr) << name;
        std::string referenced(p + 2, close);
        EXPECT_TRUE(names.count(referenced) || from_included_files.count(referenced))
            << name << " refers to unknown spec " << referenced;
        // Continues from the closing parenthesis, so the characters of the name are not looked at
        // again; the loop's own increment then steps past it.
        p = close;
      } else if (*p == '{') {
        depth++;
      } else if (*p == '}') {
        depth--;
        // The final sum alone would miss a wrong order: "}{" ends at 0 but drops to -1 on its
        // first character.
        ASSERT_GE(depth, 0) << name << " closes a brace it never opened";
      }
    }
    EXPECT_EQ(depth, 0) << name << " leaves a brace open";
  }
}

// The board and BSD variants are chosen by their -m option; Linux is the default road.
TEST(builtin_specs, variant_choices) {
  // The cpp text has a part before the variant choice, so its opening is checked separately from
  // the loop that the six specs share.
  const std::string cpp = driver::cpp_spec;
  EXPECT_EQ(cpp.rfind("%{posix: -D_POSIX_SOURCE} %{mads ", 0), 0u);
  struct {
    const char* text;
    const char* prefix;
    const char* fallback;
  } cases[] = {
      {driver::cpp_spec, "cpp_os", "%(cpp_os_default)"},
      {driver::endfile_spec, "endfile", "%(crtsavres_default) %(endfile_default)"},
      {driver::lib_spec, "lib", "%(lib_default)"},
      {driver::startfile_spec, "startfile", "%(startfile_default)"},
      {extra_text("link_start"), "link_start", "%(link_start_default)"},
      {extra_text("link_os"), "link_os", "%(link_os_default)"},
  };
  // Each pair gives the option text and the ending of the row name. The order matters, since the
  // loop below looks for the options one after another in this order.
  const char* const variants[][2] = {
      {"mads", "ads"},
      {"myellowknife", "yellowknife"},
      {"mmvme", "mvme"},
      {"msim", "sim"},
      {"mcall-freebsd", "freebsd"},
      {"mcall-linux", "linux"},
      {"mcall-netbsd", "netbsd"},
      {"mcall-openbsd", "openbsd"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    size_t at = 0;
    for (const auto& variant : variants) {
      // Starts at the previous variant's body, so the eight options have to appear in the listed
      // order.
      size_t option = text.find(variant[0], at);
      ASSERT_NE(option, std::string::npos) << c.prefix << " " << variant[0];
      // For the prefix "lib" and the variant "ads" this builds ": %(lib_ads)". The leading colon
      // ties the reference to the body of a condition, and searching from the option onwards
      // places it after its own option.
      std::string body = std::string(": %(") + c.prefix + "_" + variant[1] + ")";
      size_t found = text.find(body, option);
      ASSERT_NE(found, std::string::npos) << c.prefix << " " << variant[1];
      at = found;
    }
    // The fallback has to come after the last variant. For the end files it holds two references,
    // because the default branch also brings in crtsavres_default.
    size_t fallback = text.find(std::string(": ") + c.fallback, at);
    EXPECT_NE(fallback, std::string::npos) << c.prefix;
    EXPECT_EQ(text.back(), '}') << c.prefix;
  }
}

} // namespace

namespace {

using spec_test::SpecTest;

// The texts composed for the Linux road, interpreted: which start files, end files, linker
// emulation and dynamic linker, and which assembler options each mode gets.
class builtin_spec_expansion : public SpecTest {
protected:
  // The expansions report nothing worth reading, so the diagnostics context stays as it is.
  static void SetUpTestSuite() {}
  // The base class prepares its state first, then the spec list is built, so that references such
  // as %(link_os) can be looked up in the tests below.
  void SetUp() override {
    SpecTest::SetUp();
    driver::init_spec_list();
  }
  // The switches as command processing records them (text without "-"); literals, so
  // nothing is left to free.
  static void command_line(const std::vector<const char*>& switches) {
    // Clearing first makes the rows of a test independent: a switch from one row does not carry
    // over into the next.
    driver::switch_table.clear();
    for (const char* text : switches)
      driver::switch_table.push_back({text, nullptr, 0, true, false, false});
  }
  // Sets the switches before expanding, since the conditions in the spec are decided by what
  // switch_table holds at that moment.
  std::string expand_with(const std::vector<const char*>& switches, const char* spec) {
    command_line(switches);
    return expand(spec);
  }
};

// One case: the switches without their leading "-", and the expected words, each in its own
// brackets, so that "-m elf64lppc" as two arguments reads "[-m][elf64lppc]".
struct expansion_row {
  std::vector<const char*> switches;
  const char* words;
};

// The row without switches shows that a position-independent executable is the default: it gets
// Scrt1.o and crtbeginS.o, while no-pie gets crt1.o and crtbegin.o. A shared library has no crt1
// object, static swaps in crtbeginT.o, and the board variants mads and msim put ecrti.o before
// their own crt0.
TEST_F(builtin_spec_expansion, start_files) {
  const expansion_row rows[] = {
      {{}, "[Scrt1.o][crti.o][crtbeginS.o]"},
      {{"shared"}, "[crti.o][crtbeginS.o]"},
      {{"static"}, "[crt1.o][crti.o][crtbeginT.o]"},
      {{"static-pie"}, "[rcrt1.o][crti.o][crtbeginS.o]"},
      {{"no-pie"}, "[crt1.o][crti.o][crtbegin.o]"},
      {{"pg"}, "[gcrt1.o][crti.o][crtbeginS.o]"},
      {{"pg", "static-pie"}, "[grcrt1.o][crti.o][crtbeginS.o]"},
      {{"mnewlib"}, "[Scrt1.o][ecrti.o][crtbeginS.o]"},
      {{"fvtable-verify=std"}, "[Scrt1.o][crti.o][crtbeginS.o][vtv_start.o]"},
      {{"fvtable-verify=preinit"}, "[Scrt1.o][crti.o][crtbeginS.o][vtv_start_preinit.o]"},
      {{"mads"}, "[ecrti.o][crt0.o][crtbegin.o]"},
      {{"msim"}, "[ecrti.o][sim-crt0.o][crtbegin.o]"},
  };
  for (const expansion_row& row : rows)
    EXPECT_EQ(expand_with(row.switches, "%S"), row.words) << row.words;
}

// The closing objects mirror the start files: the crtend object follows the same choice of S or
// plain form, and the crtn object comes last. With static, -fvtable-verify=std adds no vtv object.
TEST_F(builtin_spec_expansion, end_files) {
  const expansion_row rows[] = {
      {{}, "[crtendS.o][crtn.o]"},
      {{"shared"}, "[crtendS.o][crtn.o]"},
      {{"static"}, "[crtend.o][crtn.o]"},
      {{"no-pie"}, "[crtend.o][crtn.o]"},
      {{"mnewlib"}, "[crtendS.o][ecrtn.o]"},
      {{"fvtable-verify=preinit"}, "[vtv_end_preinit.o][crtendS.o][crtn.o]"},
      {{"fvtable-verify=std", "static"}, "[crtend.o][crtn.o]"},
      {{"mcall-netbsd"}, "[crtend.o][ncrtn.o]"},
  };
  for (const expansion_row& row : rows)
    EXPECT_EQ(expand_with(row.switches, "%E"), row.words) << row.words;
}

// Byte order and word size pick the emulation, and the C library and ABI pick the dynamic linker.
// For example mabi=elfv1 changes ld64.so.2 to ld64.so.1 and leaves the emulation alone. The shared
// and static-pie rows name no dynamic linker, and the musl name is put together from byte order
// and float mode.
TEST_F(builtin_spec_expansion, emulation_and_dynamic_linker) {
  const expansion_row rows[] = {
      {{}, "[-m][elf64lppc][-dynamic-linker][/lib64/ld64.so.2]"},
      {{"mbig"}, "[-m][elf64ppc][-dynamic-linker][/lib64/ld64.so.2]"},
      {{"mabi=elfv1"}, "[-m][elf64lppc][-dynamic-linker][/lib64/ld64.so.1]"},
      {{"rdynamic"}, "[-m][elf64lppc][-export-dynamic][-dynamic-linker][/lib64/ld64.so.2]"},
      {{"shared"}, "[-m][elf64lppc]"},
      {{"static-pie"}, "[-m][elf64lppc]"},
      {{"mmusl"}, "[-m][elf64lppc][-dynamic-linker][/lib/ld-musl-powerpc64le.so.1]"},
      {{"mmusl", "mbig", "msoft-float"},
       "[-m][elf64ppc][-dynamic-linker][/lib/ld-musl-powerpc64-sf.so.1]"},
      {{"muclibc"}, "[-m][elf64lppc][-dynamic-linker][/lib/ld64-uClibc.so.0]"},
      {{"mbionic"}, "[-m][elf64lppc][-dynamic-linker][/system/bin/linker64]"},
      {{"m32"}, "[-m][elf32lppclinux][-dynamic-linker][/lib/ld.so.1]"},
      {{"m32", "mbig-endian"}, "[-m][elf32ppclinux][-dynamic-linker][/lib/ld.so.1]"},
  };
  for (const expansion_row& row : rows)
    EXPECT_EQ(expand_with(row.switches, "%(link_os)"), row.words) << row.words;
}

// The words come in a fixed order: word size, processor, vector options, -many, byte order. With
// mcpu=970 and mvsx the processor stays -mpower4 and the vector options are added behind it; mvsx
// alone moves the processor from the default -mpower8 to -mpower7.
TEST_F(builtin_spec_expansion, assembler_options) {
  const expansion_row rows[] = {
      {{}, "[-a64][-mpower8][-many][-mlittle]"},
      {{"mcpu=power9"}, "[-a64][-mpower9][-many][-mlittle]"},
      {{"mcpu=powerpc64le"}, "[-a64][-mpower8][-many][-mlittle]"},
      {{"mcpu=power6"}, "[-a64][-mpower6][-maltivec][-many][-mlittle]"},
      {{"mcpu=970", "mvsx"}, "[-a64][-mpower4][-mvsx][-maltivec][-many][-mlittle]"},
      {{"mvsx"}, "[-a64][-mpower7][-mvsx][-maltivec][-many][-mlittle]"},
      {{"mbig"}, "[-a64][-mpower8][-many][-mbig]"},
      {{"m32"}, "[-a32][-K][PIC][-mpower8][-many][-mlittle]"},
  };
  for (const expansion_row& row : rows)
    EXPECT_EQ(expand_with(row.switches, "%a"), row.words) << row.words;
  // A processor the table does not know is a configuration fault, not a silent default.
  command_line({"mcpu=power99"});
  // Because an mcpu switch is present, the branch for a missing one is not taken either, so the
  // choice falls through to its %e alternative and the expansion returns -1.
  EXPECT_EQ(driver::expand_spec("%a", nullptr), -1);
}

} // namespace
