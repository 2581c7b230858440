// Decoding single options and whole vectors, integer arguments, pruning, and the spelling
// helpers.
#include "options/decode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Finds a row by its full text, leading dash included, and gives its position, the same number a
// decoded record holds in option_index. A text with no row fails the test but does not stop it:
// the 0 returned is still a usable index.
size_t row(const char* text) {
  for (size_t i = 0; i < option_count; i++)
    if (strcmp(option_table[i].option_text, text) == 0)
      return i;
  ADD_FAILURE() << "no row " << text;
  return 0;
}

// Bit b stands for entry b of option_language_names, so a name found at position 2 gives 1u << 2 =
// 4. A name that is not found gives 0, which adds no language to a mask and records no failure.
// The search may read all 16 entries, so each must be a text.
unsigned lang_bit(const char* name) {
  for (unsigned b = 0; b < 16; b++)
    if (strcmp(option_language_names[b], name) == 0)
      return 1u << b;
  return 0;
}

// Worked out at start-up by a call, not at compile time, so option_language_names must hold its
// texts by then. The driver bit matters: with it "-mcpu=native" decodes without error, while
// class_target alone gives error_enum_argument.
const unsigned cxx_mask = lang_bit("C++") | class_common | class_target | class_driver;

struct decoded {
  decoded_option rec;
  size_t used;
};

// Decodes just the first option of elements. The vector is taken by value because the terminator
// is added to it. It is gone on return, but the texts it pointed to belong to the caller.
decoded decode(std::vector<const char*> elements, unsigned mask = cxx_mask) {
  // The null marks the end of the arguments: for {"-o"} the decoder finds it where the file name
  // would be and reports error_missing_argument with one element used. It has to be added before
  // data() is taken, since growing the vector can move its storage.
  elements.push_back(nullptr);
  decoded d;
  // Zeroed so that a field the decoder leaves alone reads as 0 or null, not as an indeterminate
  // value.
  memset(&d.rec, 0, sizeof d.rec);
  d.used = decode_cmdline_option(elements.data(), mask, &d.rec);
  return d;
}

// Joins the first canonical_count entries into one text, so that a table row can state both their
// number and their contents: "-o" with a separate "file" becomes "-o | file", but a joined "-O2"
// stays one entry.
std::string canonical(const decoded_option& r) {
  std::string s;
  for (size_t i = 0; i < r.canonical_count; i++) {
    if (i)
      s += " | ";
    // Appending a null pointer to a std::string is undefined, so a null entry is spelled out and
    // shows up in the failure message.
    s += r.canonical[i] ? r.canonical[i] : "(null)";
  }
  return s;
}

// Turns an index into a readable text for comparison. Real rows are handled first, which relies on
// the special indexes not being below option_count.
std::string name(size_t index) {
  if (index < option_count)
    return option_table[index].option_text;
  if (index == option_unknown)
    return "(unknown)";
  if (index == option_ignored)
    return "(ignored)";
  if (index == option_removed)
    return "(removed)";
  // Shared by the program name and input files, so a test that has to tell these apart compares
  // option_index itself.
  return "(special)";
}

TEST(Decode, SingleOptions) {
  struct {
    std::vector<const char*> elements;
    // The languages and classes the option is decoded for. The same elements can decode
    // differently under another mask: "-MD" "deps" uses two elements for C, but only one once
    // class_driver is added.
    unsigned mask;
    const char* option;   // row text, or "(unknown)" and the like
    const char* argument; // null for none
    // 1 for a plain flag and 0 for its negated form; otherwise the number or enum value of the
    // argument, as in 4 for "-gdwarf-4".
    long long value;
    // Compared as a whole, so an extra bit fails as well as a lacking one.
    // "--param=align-threshold=x" expects two bits at once.
    int errors;
    // Elements consumed, the option itself included: 1 for "-ofile", 2 for "-o" "file". A caller
    // can step forward by this number.
    size_t used;
    const char* canonical; // entries joined by " | "
  } const cases[] = {
      {{"-Wno-all"}, cxx_mask, "-Wall", nullptr, 0, 0, 1, "-Wno-all"},
      {{"-fno-diagnostics-color"},
       cxx_mask,
       "-fdiagnostics-color=",
       "never",
       0,
       0,
       1,
       "-fdiagnostics-color=never"},
      {{"-fdiagnostics-color"},
       cxx_mask,
       "-fdiagnostics-color=",
       "always",
       1,
       0,
       1,
       "-fdiagnostics-color=always"},
      {{"--machine", "altivec"}, cxx_mask, "-maltivec", nullptr, 1, 0, 2, "-maltivec"},
      {{"--machine", "no-altivec"}, cxx_mask, "-maltivec", nullptr, 0, 0, 2, "-mno-altivec"},
      {{"--machine-no-altivec"}, cxx_mask, "-maltivec", nullptr, 0, 0, 1, "-mno-altivec"},
      {{"--machine"}, cxx_mask, "(unknown)", "--machine", 1, 0, 1, "--machine"},
      {{"-fno-diagnostics-color=always"},
       cxx_mask,
       "(unknown)",
       "-fno-diagnostics-color=always",
       0,
       error_negative,
       1,
       "-fno-diagnostics-color=always"},
      {{"-o"}, cxx_mask, "-o", nullptr, 1, error_missing_argument, 1, "-o"},
      {{"-ofile"}, cxx_mask, "-o", "file", 1, 0, 1, "-o | file"},
      {{"-o", "file"}, cxx_mask, "-o", "file", 1, 0, 2, "-o | file"},
      {{"-gdwarf-4"}, cxx_mask, "-gdwarf-", "4", 4, 0, 1, "-gdwarf-4"},
      {{"-gno-foo"}, cxx_mask, "(unknown)", "-gno-foo", 0, error_negative, 1, "-gno-foo"},
      {{"-gno-pubnames"}, cxx_mask, "-gno-pubnames", nullptr, 1, 0, 1, "-gno-pubnames"},
      {{"--hel"}, cxx_mask, "--help", nullptr, 1, 0, 1, "--help"},
      {{"--he"}, cxx_mask, "--help", nullptr, 1, 0, 1, "--help"},
      {{"--sysr", "/sys"}, cxx_mask, "--sysroot=", "/sys", 1, 0, 2, "--sysroot=/sys"},
      {{"--param"}, cxx_mask, "(unknown)", "--param", 1, 0, 1, "--param"},
      {{"--param=align-threshold=0"},
       cxx_mask,
       "--param=align-threshold=",
       "0",
       0,
       error_range,
       1,
       "--param=align-threshold=0"},
      {{"--param=align-threshold=x"},
       cxx_mask,
       "--param=align-threshold=",
       "x",
       -1,
       error_unsigned_argument | error_range,
       1,
       "--param=align-threshold=x"},
      {{"--param=align-threshold=70000"},
       cxx_mask,
       "--param=align-threshold=",
       "70000",
       70000,
       error_range,
       1,
       "--param=align-threshold=70000"},
      {{"-Walloc-size-larger-than=4KiB"},
       cxx_mask,
       "-Walloc-size-larger-than=",
       "4KiB",
       4096,
       0,
       1,
       "-Walloc-size-larger-than=4KiB"},
      {{"-Wno-alloc-size-larger-than"},
       cxx_mask,
       "-Walloc-size-larger-than=",
       "18446744073709551615EiB",
       -1,
       0,
       1,
       "-Walloc-size-larger-than=18446744073709551615EiB"},
      {{"-fcf-protection=branch,return"},
       cxx_mask,
       "-fcf-protection=",
       "branch,return",
       3,
       0,
       1,
       "-fcf-protection=branch,return"},
      {{"-fcf-protection=full,none"},
       cxx_mask,
       "-fcf-protection=",
       "full,none",
       3,
       error_enum_set_argument,
       1,
       "-fcf-protection=full,none"},
      {{"-fcf-protection=,branch"},
       cxx_mask,
       "-fcf-protection=",
       ",branch",
       0,
       error_enum_set_argument,
       1,
       "-fcf-protection=,branch"},
      {{"-fdiagnostics-color=sometimes"},
       cxx_mask,
       "-fdiagnostics-color=",
       "sometimes",
       1,
       error_enum_argument,
       1,
       "-fdiagnostics-color=sometimes"},
      {{"-finit-real=NaN"}, lang_bit("Fortran"), "-finit-real=", "nan", 2, 0, 1, "-finit-real=nan"},
      // Driver-only values need the driver bit; canonical texts replace aliases of values.
      {{"-mcpu=native"}, cxx_mask, "-mcpu=", "native", -1, 0, 1, "-mcpu=native"},
      {{"-mcpu=native"},
       class_target,
       "-mcpu=",
       "native",
       1,
       error_enum_argument,
       1,
       "-mcpu=native"},
      {{"-dialect", "olm"}, lang_bit("Cobol"), "-dialect", "olm", 8, 0, 2, "-dialect | olm"},
      {{"-fstrength-reduce"}, cxx_mask, "(ignored)", nullptr, 1, 0, 1, ""},
      {{"-fmudflap"}, cxx_mask, "(removed)", nullptr, 1, 0, 1, ""},
      {{"-fno-mudflap"}, cxx_mask, "(removed)", nullptr, 0, 0, 1, ""},
      {{"-freg-struct-return"},
       cxx_mask,
       "-fpcc-struct-return",
       nullptr,
       0,
       0,
       1,
       "-fno-pcc-struct-return"},
      {{"-fkeep-inline-dllexport"},
       cxx_mask,
       "-fkeep-inline-dllexport",
       nullptr,
       1,
       error_disabled | error_wrong_language,
       1,
       "-fkeep-inline-dllexport"},
      {{"-Werror=pointer-sign"},
       lang_bit("Fortran") | class_common,
       "-Werror=",
       "pointer-sign",
       1,
       error_wrong_language,
       1,
       "-Werror=pointer-sign"},
      {{"-Werror=pointer-sign,address"},
       lang_bit("Fortran") | class_common,
       "-Werror=",
       "pointer-sign,address",
       1,
       0,
       1,
       "-Werror=pointer-sign,address"},
      {{"-Werror=pointer-sign"},
       class_driver,
       "-Werror=",
       "pointer-sign",
       1,
       error_wrong_language,
       1,
       "-Werror=pointer-sign"},
      {{"-Werror=pointer-sign"},
       lang_bit("C") | class_common,
       "-Werror=",
       "pointer-sign",
       1,
       0,
       1,
       "-Werror=pointer-sign"},
      // A separate argument of a joined-or-separate option.
      {{"-D", "X=1"}, cxx_mask, "-D", "X=1", 1, 0, 2, "-D | X=1"},
      // -MD takes its file separately except under the driver.
      {{"-MD", "deps"}, lang_bit("C"), "-MD", "deps", 1, 0, 2, "-MD | deps"},
      {{"-MD", "deps"}, class_driver | lang_bit("C"), "-MD", nullptr, 1, 0, 1, "-MD"},
      {{"-std=c++17"}, cxx_mask, "-std=c++17", nullptr, 1, 0, 1, "-std=c++17"},
      {{"--std", "c++17"}, cxx_mask, "-std=c++17", nullptr, 1, 0, 2, "-std=c++17"},
      {{"--optimize=2"}, cxx_mask, "-O", "2", 1, 0, 1, "-O2"},
      {{"--no-exceptions"}, cxx_mask, "-fexceptions", nullptr, 0, 0, 1, "-fno-exceptions"},
      {{"--warn-no-all"}, cxx_mask, "-Wall", nullptr, 0, 0, 1, "-Wno-all"},
      {{"-Wall"},
       lang_bit("Go") | class_driver,
       "-Wall",
       nullptr,
       1,
       error_wrong_language,
       1,
       "-Wall"},
  };
  for (const auto& k : cases) {
    // Only the first element is shown, with dots when more follow, so rows that differ only in
    // mask share a label.
    std::string label = k.elements[0] + std::string(k.elements.size() > 1 ? " ..." : "");
    decoded d = decode(k.elements, k.mask);
    EXPECT_EQ(name(d.rec.option_index), k.option) << label;
    // A null in the table asks for a null pointer; an empty argument would not match it.
    if (k.argument)
      EXPECT_STREQ(d.rec.argument, k.argument) << label;
    else
      EXPECT_EQ(d.rec.argument, nullptr) << label;
    EXPECT_EQ(d.rec.value, k.value) << label;
    EXPECT_EQ(d.rec.error_bits, k.errors) << label;
    EXPECT_EQ(d.used, k.used) << label;
    // Ignored and removed options have no canonical text to compare. Their first entry is null
    // while the count still equals the elements used, so the table's canonical column is not read
    // for them.
    if (d.rec.option_index == option_ignored || d.rec.option_index == option_removed) {
      EXPECT_EQ(d.rec.canonical[0], nullptr) << label;
      EXPECT_EQ(d.rec.canonical_count, k.used) << label;
    } else {
      EXPECT_EQ(canonical(d.rec), k.canonical) << label;
    }
  }
}

// Covers two fields the table above leaves out: which bits of an enum set were given, and the
// option as it was typed.
TEST(Decode, EnumSetMaskAndOriginalText) {
  decoded d = decode({"-fcf-protection=branch,return"});
  EXPECT_EQ(d.rec.mask, 3); // the values of groups 2 and 3
  // With a single name the mask equals the value, 8 here, just as the pair above gives 3 for both.
  d = decode({"-fcf-protection=check"});
  EXPECT_EQ(d.rec.value, 8);
  EXPECT_EQ(d.rec.mask, 8);
  // An empty separate argument is written as a pair of quotes, since otherwise the text would end
  // in a space with nothing to see after it.
  d = decode({"-o", ""});
  EXPECT_STREQ(d.rec.original_text, "-o \"\"");
  // The original text keeps the two elements as given, joined by a space, although the canonical
  // form of the same option is "-mno-altivec".
  d = decode({"--machine", "no-altivec"});
  EXPECT_STREQ(d.rec.original_text, "--machine no-altivec");
}

// The text is passed without its first dash, so "-he" here stands for "--he" on the command line.
TEST(Decode, LookupByText) {
  // A joined argument does not hinder the match: "gdwarf-4" finds "-gdwarf-" with "4" left over,
  // while "gdwarf" lacks the last dash and finds the row of its own.
  EXPECT_EQ(lookup_option_by_text("gdwarf-4", cxx_mask), row("-gdwarf-"));
  EXPECT_EQ(lookup_option_by_text("gdwarf", cxx_mask), row("-gdwarf"));
  EXPECT_EQ(lookup_option_by_text("gno-foo", cxx_mask), option_unknown);  // placeholder
  EXPECT_EQ(lookup_option_by_text("Wall", lang_bit("Go")), row("-Wall")); // wrong language
  // An unfinished long option is completed to "--help", but "-param" on the next line is not
  // completed to one of the "--param=" rows.
  EXPECT_EQ(lookup_option_by_text("-he", cxx_mask), row("--help"));
  EXPECT_EQ(lookup_option_by_text("-param", cxx_mask), option_unknown);
  EXPECT_EQ(lookup_option_by_text("zzz", cxx_mask), row("-z")); // "-z" takes "zz" joined
  // Case counts: "-z" takes the lower-case text above, but not this one.
  EXPECT_EQ(lookup_option_by_text("Zzz", cxx_mask), option_unknown);
  EXPECT_EQ(lookup_option_by_text("", cxx_mask), option_unknown);
}

// Owns the array that decode_command_line allocates and releases it with free. It must not be
// copied, because both copies would free the same array; it is therefore handed on by pointer.
struct vector_decode {
  // Null until a decode fills it in, which the destructor accepts because free does nothing with
  // null.
  decoded_option* array = nullptr;
  size_t count = 0;
  // Filled by decode_vector only; a test that calls decode_command_line itself finds it empty.
  std::vector<std::string> names;
  ~vector_decode() { free(array); }
};

// Takes argv by value because the decoder may rewrite its entries, and the tables passed in are
// const. No null is added here, as the count alone marks the end. Give it a fresh out: an earlier
// array would be overwritten without being freed, and the names would pile up.
void decode_vector(std::vector<const char*> argv, vector_decode* out, unsigned mask = cxx_mask) {
  decode_command_line(argv.size(), argv.data(), mask, &out->array, &out->count);
  for (size_t i = 0; i < out->count; i++)
    out->names.push_back(name(out->array[i].option_index));
}

TEST(DecodeCommandLine, TheMixedLine) {
  vector_decode v;
  decode_vector({"x", "-Wno-all", "-fno-diagnostics-color", "--machine", "no-altivec", "-gdwarf-4",
                 "--hel", "-gno-foo"},
                &v);
  // Eight elements give seven records, since "--machine" and "no-altivec" form one. The colour
  // option comes out ahead of "-Wno-all" although it was typed after it.
  std::vector<std::string> want = {
      "(special)", "-fdiagnostics-color=", "-Wall", "-maltivec", "-gdwarf-", "--help", "(unknown)"};
  EXPECT_EQ(v.names, want);
  // Stops the test here on a wrong count, so that the indexing below stays inside the array.
  ASSERT_EQ(v.count, want.size());
  EXPECT_EQ(v.array[0].option_index, option_program_name);
  EXPECT_STREQ(v.array[0].argument, "x");
  EXPECT_STREQ(v.array[1].argument, "never");
  EXPECT_STREQ(v.array[2].canonical[0], "-Wno-all");
  EXPECT_EQ(v.array[3].value, 0);
  EXPECT_STREQ(v.array[4].argument, "4");
  EXPECT_EQ(v.array[6].error_bits, error_negative);
}

// A later option removes earlier ones that it cancels: "-pie -static-pie -shared" leaves
// "-shared", and three settings of "-Wall" leave one. The surviving colour option also moves up to
// just behind the program name, before "-c".
TEST(DecodeCommandLine, Pruning) {
  struct {
    std::vector<const char*> argv;
    std::vector<std::string> names;
  } const cases[] = {
      {{"x", "-fpic", "-fPIE"}, {"(special)", "-fPIE"}},
      {{"x", "-fPIE", "-fpic"}, {"(special)", "-fpic"}},
      {{"x", "-Wall", "-Wno-all", "-Wall"}, {"(special)", "-Wall"}},
      {{"x", "-fdiagnostics-color=always", "-c", "-fdiagnostics-color=never"},
       {"(special)", "-fdiagnostics-color=", "-c"}},
      {{"x", "-m32", "a.c", "-m64"}, {"(special)", "(special)", "-m64"}},
      {{"x", "-pie", "-static-pie", "-shared"}, {"(special)", "-shared"}},
      // Options without a cancellation cycle stay.
      {{"x", "-D", "A", "-DB"}, {"(special)", "-D", "-D"}},
      // An option with an error is kept even when a later use would cancel it.
      {{"x", "--param=align-threshold=0", "--param=align-threshold=5"},
       {"(special)", "--param=align-threshold=", "--param=align-threshold="}},
  };
  for (const auto& k : cases) {
    // Made anew for each row, so names start empty and the previous array has been freed.
    vector_decode v;
    decode_vector(k.argv, &v);
    EXPECT_EQ(v.names, k.names) << k.argv[1];
  }
  // Both colour options have the same name, so the table cannot tell which one was kept. The
  // argument shows that it is the later one, at the front position.
  vector_decode v;
  decode_vector({"x", "-fdiagnostics-color=always", "-c", "-fdiagnostics-color=never"}, &v);
  ASSERT_EQ(v.count, 3u);
  EXPECT_STREQ(v.array[1].argument, "never");
}

TEST(DecodeCommandLine, ParamJoinAndPlainOutput) {
  // Kept here and passed directly, because decode_vector works on a copy and would hide the
  // rewritten entry.
  std::vector<const char*> argv = {"x", "--param", "max-unroll-times=3",
                                   "-fdiagnostics-plain-output"};
  vector_decode v;
  decode_command_line(argv.size(), argv.data(), cxx_mask, &v.array, &v.count);
  EXPECT_STREQ(argv[2], "--param=max-unroll-times=3"); // the caller's vector is rewritten
  // The program name and the parameter are two of the ten; the other eight come from
  // "-fdiagnostics-plain-output". Two of those go in front of the parameter and six follow it, at
  // positions 4 to 9.
  ASSERT_EQ(v.count, 10u);
  EXPECT_EQ(v.array[1].option_index, row("-fdiagnostics-color=")); // moved forward
  EXPECT_EQ(v.array[2].option_index, row("-fdiagnostics-urls="));
  EXPECT_EQ(v.array[3].option_index, row("--param=max-unroll-times="));
  EXPECT_EQ(v.array[3].value, 3);
  EXPECT_STREQ(v.array[4].canonical[0], "-fno-diagnostics-show-caret");
  EXPECT_STREQ(v.array[9].canonical[0], "-fno-diagnostics-show-nesting");
}

TEST(DecodeCommandLine, StopsAtTheCountWithoutANullAfterIt) {
  // Found by fuzzing: a separate argument was taken from beyond the vector's count.
  const char* argv[] = {"x", "-o", "file", "--machine", "altivec"};
  vector_decode v;
  // The count of 2 ends the input right after "-o". The next pointer is a usable text, so only the
  // count can show that the argument is missing.
  decode_command_line(2, argv, cxx_mask, &v.array, &v.count);
  ASSERT_EQ(v.count, 2u);
  EXPECT_EQ(v.array[1].option_index, row("-o"));
  EXPECT_EQ(v.array[1].error_bits, error_missing_argument);
  vector_decode m;
  // The same array with a count of 4: "file" is now within it and is taken, while "altivec" lies
  // just past the end.
  decode_command_line(4, argv, cxx_mask, &m.array, &m.count);
  ASSERT_EQ(m.count, 3u);
  EXPECT_STREQ(m.array[1].argument, "file");
  EXPECT_EQ(m.array[2].option_index, option_unknown); // "--machine" alone
}

TEST(DecodeCommandLine, InputsAndLoneDash) {
  vector_decode v;
  decode_vector({"x", "a.c", "-", "-c"}, &v);
  ASSERT_EQ(v.count, 4u);
  // name() would give "(special)" for the program name too, so the index is compared directly.
  EXPECT_EQ(v.array[1].option_index, option_input_file);
  EXPECT_EQ(v.array[2].option_index, option_input_file);
  // A dash alone is not an option without a name but an input file whose argument is "-".
  EXPECT_STREQ(v.array[2].argument, "-");
}

// The case of a suffix decides its factor: "4KB" is 4 * 1024 = 4096, "4kB" is 4 * 1000 = 4000, and
// "4kb" is refused. "4kib" passes, so the binary suffixes are looser.
TEST(IntegralArgument, Table) {
  struct {
    const char* text;
    // Whether size suffixes are accepted; without it "4KiB" is an error like any other trailing
    // letters.
    bool byte_size;
    // A -1 has two meanings, told apart by error. With EINVAL the text was refused. With 0 the
    // product was too large and all bits are set: "16EiB" is 16 * 2^60 = 2^64, one more than 64
    // bits can hold.
    long long value;
    int error;
  } const cases[] = {
      {"4096", false, 4096, 0},
      {"0x10", false, 16, 0},
      {"010", false, 10, 0}, // read as decimal first
      {"12abc", false, -1, EINVAL},
      {"-1", false, -1, EINVAL},
      {"", false, -1, EINVAL},
      {"4KiB", true, 4096, 0},
      {"4kib", true, 4096, 0},
      {"4KB", true, 4096, 0},
      {"4kB", true, 4000, 0},
      {"4kb", true, -1, EINVAL},
      {"4mb", true, -1, EINVAL},
      {"4MB", true, 4000000, 0},
      {"2gib", true, 2147483648LL, 0},
      {"1EiB", true, 1LL << 60, 0},
      {"4KiB", false, -1, EINVAL},
      // Products that do not fit are all ones.
      {"18446744073709551615EiB", true, -1, 0},
      {"16EiB", true, -1, 0},
      {"19EB", true, -1, 0},
      {"36028797018963967KiB", true, -1, 0},
  };
  for (const auto& k : cases) {
    // Neither 0 nor EINVAL, so a call that leaves err unwritten fails the check in both cases.
    int err = 12345;
    EXPECT_EQ(integral_argument(k.text, &err, k.byte_size), k.value) << k.text;
    EXPECT_EQ(err, k.error) << k.text;
  }
  // With a null pointer for the error, the code goes to errno. Clearing it first ensures that the
  // EINVAL seen below comes from this call.
  errno = 0;
  EXPECT_EQ(integral_argument("x", nullptr, false), -1);
  EXPECT_EQ(errno, EINVAL);
}

TEST(MakeDecodedOption, CanonicalFormsAndLanguage) {
  // Not zeroed, unlike the record in decode, so each field checked below has to be set by the call
  // before it.
  decoded_option r;
  // No command line exists here, so the original text is made up from the row and the value; 0
  // gives the "no-" spelling in both texts.
  make_decoded_option(row("-fexceptions"), nullptr, 0, cxx_mask, &r);
  EXPECT_STREQ(r.canonical[0], "-fno-exceptions");
  EXPECT_STREQ(r.original_text, "-fno-exceptions");
  EXPECT_EQ(r.error_bits, 0);
  // The separate argument is a second canonical entry, but the original text is one string with a
  // space between.
  make_decoded_option(row("-o"), "a.out", 1, cxx_mask, &r);
  EXPECT_EQ(r.canonical_count, 2u);
  EXPECT_STREQ(r.original_text, "-o a.out");
  make_decoded_option(row("-Wpointer-sign"), nullptr, 1, lang_bit("Fortran"), &r);
  EXPECT_EQ(r.error_bits, error_wrong_language);
  // A value of 0 turned "-fexceptions" into its negated spelling above; here it leaves the text as
  // it is.
  make_decoded_option(row("-gdwarf-"), "5", 0, cxx_mask, &r); // rejects negatives
  EXPECT_STREQ(r.canonical[0], "-gdwarf-5");
  make_input_file_option("in.c", &r);
  EXPECT_EQ(r.option_index, option_input_file);
  EXPECT_STREQ(r.canonical[0], "in.c");
}

TEST(PrefixHelpers, RemapAndMisspellings) {
  const char* replacement = nullptr;
  // The second argument is the length of the text, 8 here. Putting the replacement where the
  // prefix was turns "-Wno-all" into "-Wall".
  EXPECT_STREQ(remap_option_prefix("-Wno-all", 8, &replacement), "-Wno-");
  EXPECT_STREQ(replacement, "-W");
  EXPECT_STREQ(remap_option_prefix("--machine=no-x", 14, &replacement), "--machine=");
  // Four characters cover just "-Wno", one short of the prefix "-Wno-", so nothing matches.
  EXPECT_EQ(remap_option_prefix("-Wno-all", 4, &replacement), nullptr);

  auto_vec<char*> list;
  add_misspelling_candidates(&list, &option_table[row("-Wall")], "-Wall");
  // Copied into strings so that the lists compare by content, not by pointer.
  std::vector<std::string> got;
  for (char* s : list)
    got.push_back(s);
  // Candidates lack their first dash: "Wno-all" stands for "-Wno-all" and "-warn-all" for
  // "--warn-all".
  EXPECT_EQ(got, (std::vector<std::string>{"Wall", "Wno-all", "-warn-all", "-warn-no-all"}));
  // The texts belong to the caller, who frees each one.
  for (char* s : list)
    free(s);

  auto_vec<char*> params;
  add_misspelling_candidates(&params, &option_table[row("--param=align-threshold=")],
                             "--param=align-threshold=");
  ASSERT_EQ(params.length(), 2u);
  // The "=" after "-param" becomes a space, which gives the form with a separate argument.
  EXPECT_STREQ(params[1], "-param align-threshold=");
  for (char* s : params)
    free(s);

  auto_vec<char*> machine;
  add_misspelling_candidates(&machine, &option_table[row("-maltivec")], "-maltivec");
  std::vector<std::string> m;
  for (char* s : machine)
    m.push_back(s);
  // Four spellings of the prefix, each with the plain and the negated name, make eight. The last
  // pair has a space for the two-element form.
  EXPECT_EQ(
      m, (std::vector<std::string>{"maltivec", "mno-altivec", "-machine-altivec",
                                   "-machine-no-altivec", "-machine=altivec", "-machine=no-altivec",
                                   "-machine altivec", "-machine no-altivec"}));
  for (char* s : machine)
    free(s);

  auto_vec<char*> none;
  // A row can yield no candidates at all, and then there is nothing to free.
  add_misspelling_candidates(&none, &option_table[row("-gno-")], "-gno-");
  EXPECT_EQ(none.length(), 0u);
}

TEST(OptionsConcat, BuildsInTheArena) {
  // The null ends the argument list. The empty text in the middle adds nothing and does not end
  // it.
  EXPECT_STREQ(options_concat("a", "bc", "", "d", nullptr), "abcd");
  // A null as the very first argument gives an empty text, not a null result.
  EXPECT_STREQ(options_concat(nullptr), "");
}

} // namespace
