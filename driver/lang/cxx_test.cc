// The C++ hook seen through the command line it produces: each case decodes an argument
// vector, runs the hook and spells the resulting records back as words.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/lang/hooks.h"

namespace {

// The option arena lives for the whole process, as in the driver.
void init_obstack_once() {
  if (!option_obstack.chunk)
    option_obstack_init();
}

struct hook_result {
  std::string words;
  int added_libraries = 0;
  int artificial_inputs = 0;
};

hook_result run_hook(std::vector<const char*> args) {
  init_obstack_once();
  args.insert(args.begin(), "olm++");
  args.push_back(nullptr);
  decoded_option* decoded = nullptr;
  size_t count = 0;
  decode_command_line(args.size() - 1, args.data(), class_driver, &decoded, &count);
  decoded_option* original = decoded;
  hook_result result;
  lang_specific_driver(&decoded, &count, &result.added_libraries);
  for (size_t i = 1; i < count; i++) {
    if (decoded[i].option_index == option_input_file && decoded[i].mask == class_driver)
      result.artificial_inputs++;
    // "-l" and its library are spelt as one word, as users write them.
    const bool joined = std::string(decoded[i].canonical[0]) == "-l";
    for (size_t j = 0; j < decoded[i].canonical_count; j++) {
      if (!result.words.empty() && !(joined && j == 1))
        result.words += ' ';
      result.words += decoded[i].canonical[j];
    }
  }
  if (decoded != original)
    std::free(decoded);
  std::free(original);
  return result;
}

struct hook_case {
  std::vector<const char*> args;
  const char* expected;
  int added_libraries;
};

TEST(CxxHook, RewritesCommandLines) {
  const hook_case cases[] = {
      {{}, "-shared-libkob", 0},
      {{"a.cc"}, "a.cc -lcxxrun -lm -shared-libkob", 2},
      {{"-c", "a.cc"}, "-c a.cc -shared-libkob", 0},
      {{"x.c"}, "-x c++ x.c -x none -lcxxrun -lm -shared-libkob", 2},
      {{"a.hpp"}, "a.hpp -shared-libkob", 0},
      {{"a.h"}, "-x c++-header a.h -x none -shared-libkob", 0},
      {{"a.i"}, "-x c++-cpp-output a.i -x none -lcxxrun -lm -shared-libkob", 2},
      {{"-static-libcxxrun", "a.cc"},
       "a.cc -Wl,-Bstatic -lcxxrun -Wl,-Bdynamic -lm -shared-libkob",
       2},
      {{"-static", "-static-libcxxrun", "a.cc"}, "-static a.cc -lcxxrun -lm", 2},
      {{"-static-libkob", "a.cc"}, "-static-libkob a.cc -lcxxrun -lm", 2},
      {{"-lm", "a.cc"}, "a.cc -lcxxrun -lm -shared-libkob", 1},
      {{"-lc", "a.cc"}, "a.cc -lcxxrun -lm -lc -shared-libkob", 2},
      {{"-nostdlib++", "a.cc"}, "a.cc -shared-libkob", 0},
      // One-character names are not examined; two characters decide the library.
      {{"a"}, "a -shared-libkob", 0},
      {{"ab"}, "ab -lcxxrun -lm -shared-libkob", 2},
      // The input after any -x is left alone.
      {{"-x", "c", "x.c"}, "-x c x.c -shared-libkob", 0},
      {{"-x", "c++", "x.c"}, "-x c++ x.c -lcxxrun -lm -shared-libkob", 2},
      {{"-fcontracts", "a.cc"}, "-fcontracts a.cc -lcxxrunexp -lcxxrun -lm -shared-libkob", 3},
      {{"-Wl,-v"}, "-Wl,-v -lcxxrun -lm -shared-libkob", 2},
  };
  for (const hook_case& c : cases) {
    std::string label;
    for (const char* a : c.args)
      label += std::string(a) + " ";
    hook_result r = run_hook(c.args);
    EXPECT_EQ(r.words, c.expected) << "for: " << label;
    EXPECT_EQ(r.added_libraries, c.added_libraries) << "for: " << label;
  }
}

TEST(CxxHook, StandardModuleInputsAreArtificial) {
  hook_result r = run_hook({"--compile-std-module", "-c", "a.cc"});
  // Inserted where --compile-std-module stood, which itself is dropped.
  EXPECT_EQ(r.words, "-x c++-system-header bits/cxxrun.h -x c++-system-module bits/std.cc "
                     "bits/std.compat.cc -x none -c a.cc -shared-libkob");
  EXPECT_EQ(r.artificial_inputs, 3);
  EXPECT_EQ(r.added_libraries, 0);
}

} // namespace
