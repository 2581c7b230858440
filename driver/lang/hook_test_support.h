// What the tests of the language hooks share: decode an argument vector as the driver does,
// run the hook, and spell the resulting records back as their text as written, one blank
// between records ("-l m" is one record of two elements).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/lang/hooks.h"

namespace hook_test {

struct hook_result {
  std::string words;
  int added_libraries = 0;
  bool unchanged = false; // the hook handed back the incoming array itself
};

inline hook_result run_hook(std::vector<const char*> args, const char* program = "driver") {
  // The option arena lives for the whole process, as in the driver.
  if (!option_obstack.chunk)
    option_obstack_init();
  args.insert(args.begin(), program);
  args.push_back(nullptr);
  decoded_option* decoded = nullptr;
  size_t count = 0;
  decode_command_line(args.size() - 1, args.data(), class_driver, &decoded, &count);
  decoded_option* original = decoded;
  hook_result result;
  lang_specific_driver(&decoded, &count, &result.added_libraries);
  result.unchanged = decoded == original;
  for (size_t i = 1; i < count; i++) {
    if (!result.words.empty())
      result.words += ' ';
    result.words += decoded[i].original_text;
  }
  if (decoded != original)
    std::free(decoded);
  std::free(original);
  return result;
}

inline std::string label_of(const std::vector<const char*>& args) {
  std::string label;
  for (const char* a : args)
    label += std::string(a) + " ";
  return label;
}

} // namespace hook_test
