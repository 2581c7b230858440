// The generated table's shape and the read-only queries over it.
#include "options/option_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "options/decode.h"

namespace {

// Linear search by exact text, leading '-' included. A miss records a non-fatal failure and
// returns 0, a valid index (the "-###" row), so the calling test goes on without reading outside
// the table.
size_t row(const char* text) {
  for (size_t i = 0; i < option_count; i++)
    if (strcmp(option_table[i].option_text, text) == 0)
      return i;
  ADD_FAILURE() << "no row " << text;
  return 0;
}

// Gives the class-flag bit of a language from its position in option_language_names. A miss
// returns 0, a mask that names no language.
unsigned lang_bit(const char* name) {
  for (unsigned b = 0; b < 16; b++)
    if (strcmp(option_language_names[b], name) == 0)
      return 1u << b;
  ADD_FAILURE() << "no language " << name;
  return 0;
}

TEST(OptionTable, SortedByteOrderFromHashToZ) {
  ASSERT_EQ(option_count, 2489u);
  EXPECT_STREQ(option_table[0].option_text, "-###");
  EXPECT_STREQ(option_table[option_count - 1].option_text, "-z");
  // Strictly less, so a duplicate text fails as well as a misplaced one. A text that is a prefix
  // of another comes first, as "-gdwarf" does before "-gdwarf-".
  for (size_t i = 1; i < option_count; i++)
    EXPECT_LT(strcmp(option_table[i - 1].option_text, option_table[i].option_text), 0)
        << option_table[i].option_text;
  // The special codes start above 2489, because option_count itself already serves as the "none"
  // mark in alias_target and back_chain.
  EXPECT_EQ(option_unknown, 2490u);
  EXPECT_EQ(option_input_file, 2494u);
}

// Recounts from the compiled rows what the generator promised, so a generator bug that
// writes other data than it counted is caught too.
TEST(OptionTable, CountsHold) {
  // Keys are created at zero on first use, so a property that no row has still compares as a count
  // of 0 below.
  std::map<std::string, int> got;
  std::set<size_t> places;
  size_t with_var = 0;
  for (size_t i = 0; i < option_count; i++) {
    const option_descriptor& d = option_table[i];
    if (d.class_flags & class_driver)
      got["driver"]++;
    if (d.class_flags & class_params)
      got["params"]++;
    if (d.class_flags & class_target)
      got["target"]++;
    if (d.class_flags & class_common)
      got["common"]++;
    if (!d.help)
      got["nohelp"]++;
    // -1 in just one bound is still a range; only -1 in both means there is none.
    if (d.range_min != -1 || d.range_max != -1)
      got["range"]++;
    if (d.back_chain != option_count)
      got["chain"]++;
    // The three outcomes split the whole table: 1350 + 1115 + 24 = 2489. "ring" counts each row
    // that names some other row, whether or not the chain leads back to it.
    if (d.negative_index == static_cast<int32_t>(i))
      got["self"]++;
    else if (d.negative_index == -1)
      got["none"]++;
    else
      got["ring"]++;
    for (int b = 0; b < 13; b++)
      if (d.properties & (1u << b))
        got["prop" + std::to_string(b)]++;
    // Rows without a variable are counted too, so the eight kinds also add up to 2489.
    got["kind" + std::to_string(d.variable_kind)]++;
    if (d.variable_offset != option_no_variable) {
      with_var++;
      // The set keeps one entry per offset. 1726 rows with a variable against 1590 places means
      // that 136 of them land on a place another row already uses.
      places.insert(d.variable_offset);
    }
    EXPECT_LE(d.text_length, 62) << d.option_text;
    EXPECT_EQ(d.text_length, strlen(d.option_text) - 1);
  }
  // prop7 (reject-negative) is 448: -Werror=, -Wattributes= and -fsanitize-recover= keep
  // their negative forms (-Wno-error=NAME, ...). -Wextra and -Wpedantic are common as well
  // (their implied options are common ones), -gdwarf- leaves its version check to the
  // handler, and -W shares the variable of -Wextra.
  const std::map<std::string, int> want = {
      {"driver", 245}, {"params", 317}, {"target", 173}, {"common", 1088}, {"nohelp", 305},
      {"range", 153},  {"chain", 121},  {"self", 1350},  {"none", 1115},   {"ring", 24},
      {"prop0", 2},    {"prop4", 2},    {"prop5", 4},    {"prop6", 4},     {"prop7", 448},
      {"prop8", 31},   {"prop9", 391},  {"prop10", 67},  {"prop11", 1},    {"prop12", 6},
      {"kind0", 1906}, {"kind1", 144},  {"kind2", 5},    {"kind3", 55},    {"kind4", 6},
      {"kind5", 274},  {"kind6", 78},   {"kind7", 21}};
  // Walks the expected keys only, so a key that was counted but is not listed in want goes
  // unnoticed here. That is why prop1 to prop3 get their own check below.
  for (const auto& [key, count] : want)
    EXPECT_EQ(got[key], count) << key;
  // prop1 and prop2 are the two bits of the "arguments minus one" field and prop3 is the
  // separate-alias bit; no row sets them.
  EXPECT_EQ(got["prop1"] + got["prop2"] + got["prop3"], 0);
  EXPECT_EQ(with_var, 1726u);
  EXPECT_EQ(places.size(), 1590u);
  EXPECT_EQ(option_enum_count, 76u);
}

TEST(OptionTable, BackChainsAndRings) {
  const option_descriptor& gdwarf_ = option_table[row("-gdwarf-")];
  // Fatal on a mismatch, because the next line uses back_chain as an index and option_count would
  // be one past the last row.
  ASSERT_EQ(gdwarf_.back_chain, row("-gdwarf"));
  EXPECT_EQ(option_table[gdwarf_.back_chain].back_chain, row("-g"));
  for (size_t i = 0; i < option_count; i++) {
    size_t links = 0;
    // option_count ends the walk. From -gdwarf- it visits -gdwarf and then -g, which gives the two
    // links that are the longest chain allowed.
    for (size_t j = option_table[i].back_chain; j != option_count; j = option_table[j].back_chain)
      links++;
    EXPECT_LE(links, 2u) << option_table[i].option_text;
  }
  // Each ring comes back to where it started.
  const char* const ring[] = {"-fPIC", "-fPIE", "-fpic", "-fpie"};
  // The modulo closes the ring: for k = 3 the expected successor of -fpie is entry 0, -fPIC.
  for (int k = 0; k < 4; k++)
    EXPECT_EQ(option_table[row(ring[k])].negative_index,
              static_cast<int32_t>(row(ring[(k + 1) % 4])));
  // A negative index need not lead straight back: -cpp= names -nocpp, while -nocpp names -cpp.
  EXPECT_EQ(option_table[row("-cpp=")].negative_index, static_cast<int32_t>(row("-nocpp")));
  EXPECT_EQ(option_table[row("-nocpp")].negative_index, static_cast<int32_t>(row("-cpp")));
}

TEST(OptionTable, DefaultsAndVariableAddresses) {
  // Works on a copy of the defaults, so what one test stores never reaches another.
  option_values values = option_values_defaults;
  EXPECT_EQ(option_variable_address(row("-x"), &values), nullptr);
  EXPECT_EQ(option_variable_address(row("-o"), &values), static_cast<void*>(&values.output_name));
  EXPECT_EQ(values.output_name, nullptr);
  EXPECT_EQ(values.warn_alloc_size_larger_than, -1);
  // Rows sharing a place see the same variable.
  EXPECT_EQ(option_variable_address(row("-m32"), &values),
            option_variable_address(row("-maltivec"), &values));
}

TEST(OptionTable, OptionEnabled) {
  option_values values = option_values_defaults;
  const unsigned c = lang_bit("C"), fortran = lang_bit("Fortran");
  const size_t pointer_sign = row("-Wpointer-sign");
  values.warn_pointer_sign = 1;
  // The variable is 1, yet the answer is 0: a mask without one of the row's languages decides
  // before the variable counts. With the C bit the same variable gives 1.
  EXPECT_EQ(option_enabled(pointer_sign, fortran, &values), 0);
  EXPECT_EQ(option_enabled(pointer_sign, c, &values), 1);
  values.warn_pointer_sign = -1;
  // A stored -1 is passed on as "cannot tell" and is not taken for a nonzero "on".
  EXPECT_EQ(option_enabled(pointer_sign, c, &values), -1);
  // Language-independent rows answer for any mask.
  values.flag_exceptions = 1;
  EXPECT_EQ(option_enabled(row("-fexceptions"), fortran, &values), 1);

  values.target_flags = 0; // the defaults have the 64-bit bit on
  struct {
    const char* option;
    int expected;
  } const cases[] = {
      {"-o", -1},                       // string
      {"-fdiagnostics-color=", -1},     // enumeration
      {"-fdump-", -1},                  // deferred
      {"-x", -1},                       // no variable
      {"-Walloc-size-larger-than=", 0}, // size at its "unset" all ones
      {"-m64", 0},                      // bit_set with the bit clear
      {"-m32", 1},                      // bit_clear with the bit clear
  };
  // The mask has every bit set, so no row is turned down for its language and each 0 or 1 comes
  // from the variable alone.
  for (const auto& k : cases)
    EXPECT_EQ(option_enabled(row(k.option), ~0u, &values), k.expected) << k.option;
  // Both options read the same bit in opposite senses, so this one store turns -m64 on and -m32
  // off.
  values.target_flags = 1; // the 64-bit bit
  EXPECT_EQ(option_enabled(row("-m64"), ~0u, &values), 1);
  EXPECT_EQ(option_enabled(row("-m32"), ~0u, &values), 0);
  // Takes the value from the row, so the test does not depend on the number behind the dialect.
  // -std=c++20 then reads as off, since a match with the row's own value is needed and nonzero is
  // not enough.
  values.cxx_dialect = static_cast<int>(option_table[row("-std=c++17")].variable_value);
  EXPECT_EQ(option_enabled(row("-std=c++17"), ~0u, &values), 1);
  EXPECT_EQ(option_enabled(row("-std=c++20"), ~0u, &values), 0);
}

TEST(OptionTable, GetOptionState) {
  option_values values = option_values_defaults;
  option_state state;
  values.target_flags = 1;
  // A bit option yields a computed on/off byte of size 1, not the flags word that holds the bit.
  ASSERT_TRUE(get_option_state(&values, row("-m64"), &state));
  EXPECT_EQ(state.size, 1u);
  EXPECT_EQ(*static_cast<const char*>(state.data), 1);

  ASSERT_TRUE(get_option_state(&values, row("-o"), &state));
  // A null string variable is reported as an empty text. The size counts the terminator, hence 1
  // here and 5 + 1 = 6 for "a.out" below.
  EXPECT_STREQ(static_cast<const char*>(state.data), "");
  EXPECT_EQ(state.size, 1u);
  values.output_name = "a.out";
  ASSERT_TRUE(get_option_state(&values, row("-o"), &state));
  EXPECT_EQ(state.size, 6u);

  // From here the sizes follow the width of the variable: one byte for this enumeration, four for
  // -mcpu= and for an integer parameter, eight for a byte size.
  ASSERT_TRUE(get_option_state(&values, row("-malign-"), &state));
  EXPECT_EQ(state.size, 1u);
  ASSERT_TRUE(get_option_state(&values, row("-mcpu="), &state));
  EXPECT_EQ(state.size, 4u);
  ASSERT_TRUE(get_option_state(&values, row("--param=align-threshold="), &state));
  EXPECT_EQ(state.size, 4u);
  ASSERT_TRUE(get_option_state(&values, row("-flto-incremental-cache-size="), &state));
  EXPECT_EQ(state.size, 8u);
  EXPECT_FALSE(get_option_state(&values, row("-fdump-"), &state));
  EXPECT_FALSE(get_option_state(&values, row("-x"), &state));
}

// Goes from the option to its list through enum_index. The row's kind is not checked, so pass
// enumeration options only.
const option_enum_value* enum_of(const char* option) {
  return option_enum_table[option_table[row(option)].enum_index].values;
}

TEST(OptionTable, EnumArgToValue) {
  struct {
    const char* option;
    const char* text;
    size_t length;
    unsigned mask;
    // Index of the entry in its list, or -1. It has to be checked apart from the value, as
    // "native" is found at position 43 with the value -1.
    int position;
    int value;
  } const cases[] = {
      {"-fdiagnostics-color=", "auto", 0, 0, 1, 2},
      {"-fdiagnostics-color=", "auto,never", 4, 0, 1, 2}, // exactly the first 4 characters
      {"-fdiagnostics-color=", "aut", 0, 0, -1, 0},
      {"-fdiagnostics-color=", "always", 3, 0, -1, 0}, // "alw" is no entry
      {"-mcpu=", "native", 0, 0, -1, 0},               // driver only
      {"-mcpu=", "native", 0, class_driver, 43, -1},
      {"-fextern-std=", "c++98", 0, 0, 6, 199711},
  };
  for (const auto& k : cases) {
    int value = 0;
    EXPECT_EQ(enum_arg_to_value(enum_of(k.option), k.text, k.length, &value, k.mask), k.position)
        << k.option << " " << k.text;
    // The value is compared only after a hit; the 0 in the failing cases is a filler.
    if (k.position >= 0)
      EXPECT_EQ(value, k.value) << k.text;
  }
}

TEST(OptionTable, EnumValueToArg) {
  const char* text = nullptr;
  // No entry for 199711 is canonical, so the result is false with the first text that has the
  // value. "c++98" at position 6 has it too, but "c++03" stands earlier in the list.
  EXPECT_FALSE(enum_value_to_arg(enum_of("-fextern-std="), &text, 199711, 0));
  EXPECT_STREQ(text, "c++03");
  EXPECT_TRUE(enum_value_to_arg(enum_of("-dialect"), &text, 1, 0));
  EXPECT_STREQ(text, "kob");
  // "native" is the driver-only text for -1, so without class_driver nothing is allowed. The text
  // must become null and not keep "kob" from the call before.
  EXPECT_FALSE(enum_value_to_arg(enum_of("-mcpu="), &text, -1, 0));
  EXPECT_EQ(text, nullptr);
  // The driver bit makes the entry visible but not canonical: the text arrives and the result is
  // still false.
  EXPECT_FALSE(enum_value_to_arg(enum_of("-mcpu="), &text, -1, class_driver));
  EXPECT_STREQ(text, "native");
}

TEST(OptionTable, EnumSettersAndGetters) {
  option_values values = option_values_defaults;
  const option_enum& align = option_enum_table[option_table[row("-malign-")].enum_index];
  // The check with 255 below means something only for a one-byte variable, where a signed read
  // would give -1.
  ASSERT_EQ(align.variable_size, 1);
  void* var = option_variable_address(row("-malign-"), &values);
  align.setter(var, 255);
  EXPECT_EQ(align.getter(var), 255); // zero-extended
  const option_enum& vect = option_enum_table[option_table[row("-fvect-cost-model=")].enum_index];
  var = option_variable_address(row("-fvect-cost-model="), &values);
  // The opposite case to 255 above: a negative value has to come back negative, so the getter must
  // suit the values of its own list.
  vect.setter(var, -3);
  EXPECT_EQ(vect.getter(var), -3); // sign-extended
  // The two users of one list share it; no two lists share functions.
  EXPECT_EQ(option_table[row("-mcpu=")].enum_index, option_table[row("-mtune=")].enum_index);
  std::set<void (*)(void*, int)> setters;
  for (size_t i = 0; i < option_enum_count; i++)
    setters.insert(option_enum_table[i].setter);
  // A set drops duplicates, so the sizes match only when each list has a setter of its own. The
  // getters are not compared.
  EXPECT_EQ(setters.size(), option_enum_count);
}

TEST(OptionTable, OptEnumArgToValue) {
  int value = 0;
  EXPECT_TRUE(opt_enum_arg_to_value(row("-fdiagnostics-color="), "never", &value, 0));
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(opt_enum_arg_to_value(row("-fdiagnostics-color="), "sometimes", &value, 0));
  // -Wall takes no enumerated argument, so the consistency check ends the process. The death test
  // makes the call in a child process, and the test program itself goes on.
  EXPECT_DEATH(opt_enum_arg_to_value(row("-Wall"), "x", &value, 0), "");
}

TEST(OptionTable, DumpLines) {
  // The length covers the digits of the index, one space and the eight characters of "-gdwarf-": 9
  // plus the digits, so 13 for a four-digit index.
  EXPECT_EQ(dump_option_row(row("-gdwarf-")).substr(0, 9 + std::to_string(row("-gdwarf-")).size()),
            std::to_string(row("-gdwarf-")) + " -gdwarf-");
  const std::string m64 = dump_option_row(row("-m64"));
  EXPECT_NE(m64.find("class=target"), std::string::npos) << m64;
  EXPECT_NE(m64.find("kind=bit-set"), std::string::npos) << m64;
  EXPECT_NE(m64.find("neg=-m32"), std::string::npos) << m64;
  const std::string d = dump_option_row(row("-gdwarf-"));
  EXPECT_NE(d.find("chain=-gdwarf"), std::string::npos) << d;
  const std::string align = dump_option_row(row("--param=align-threshold="));
  EXPECT_NE(align.find("range=1..65536"), std::string::npos) << align;
  EXPECT_NE(dump_option_row(row("-fmudflap")).find("alias=(removed)"), std::string::npos);
}

// Rows as the catalogue gives them, through the dump line (index and variable offset left
// out, as they move when definitions are added).
TEST(OptionTable, RowsThroughTheDump) {
  // Each line must start with the option's text and a space, since the loop below cuts the lookup
  // key at the first space.
  const char* const lines[] = {
      "--sysroot class=driver,separate kind=string alias=--sysroot=",
      "--sysroot= class=driver,joined props=missing-argument-ok kind=string",
      "-fhelp= class=driver,common,joined,undocumented props=reject-negative kind=string "
      "alias=--help=",
      "-gdwarf- class=driver,common,joined props=reject-negative,unsigned kind=integer var "
      "chain=-gdwarf",
      "-Wa, class=driver,joined props=reject-negative,missing-argument-ok kind=string",
      "-o class=C,C++,ObjC,ObjC++,driver,common,joined,separate kind=string var",
      "-pie class=driver props=reject-negative kind=integer neg=-no-pie",
      "-gno- class=joined,undocumented props=reject-negative kind=string chain=-g",
      "-fdiagnostics-color class=common kind=integer alias=-fdiagnostics-color= "
      "alias-arg=always alias-negarg=never",
      "-m64 class=target props=reject-negative,wide kind=bit-set var value=1 neg=-m32",
      "-std=c++0x class=C++,ObjC++ props=reject-negative kind=integer alias=-std=c++11",
  };
  // The row's index and the variable's offset change with the table: both are left out.
  auto without_numbers = [](std::string line) {
    const size_t digits = line.find_first_not_of("0123456789");
    // Strips the index only when digits are followed by a space, and takes that space along: "12
    // -o class=..." becomes "-o class=...". Other lines stay as they are.
    if (digits > 0 && digits != std::string::npos && line[digits] == ' ')
      line.erase(0, digits + 1);
    const size_t at = line.find("var@");
    if (at != std::string::npos) {
      // The search starts after the four characters of "var@". npos means that the offset ends the
      // line, as it does when no value= or other item follows.
      const size_t end = line.find_first_not_of("0123456789", at + 4);
      // Starts the cut at the '@', so "var@120 value=1" becomes "var value=1" and the line still
      // shows that there is a variable.
      line.erase(at + 3, (end == std::string::npos ? line.size() : end) - (at + 3));
    }
    return line;
  };
  for (const char* expected : lines) {
    // Builds the key from the range up to the first space, for example "--sysroot" from the first
    // line.
    std::string text(expected, strchr(expected, ' '));
    std::string line = without_numbers(dump_option_row(row(text.c_str())));
    EXPECT_EQ(line, expected);
  }
}

} // namespace
