// Structured option arguments from the command line: sanitizer name lists, -falign-* colon
// lists, -fpatchable-function-entry= pairs and comma lists with escaped commas, parsed
// without messages. Each parse must stay within its input and keep its invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "options/common_handler.h"
#include "options/debug_sanitize.h"
#include "options/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  if (!option_obstack.chunk)
    option_obstack_init();
  // The first byte picks the option and its polarity; the rest is the argument.
  const uint8_t pick = data[0];
  std::string arg(reinterpret_cast<const char*>(data + 1), size - 1);
  arg = arg.substr(0, std::strlen(arg.c_str()));

  static const size_t codes[] = {opt_fsanitize_eq_, opt_fsanitize_recover_eq_,
                                 opt_fsanitize_trap_eq_};
  const size_t code = codes[(pick & 3) % 3];
  const int value = (pick >> 2) & 1;
  const uint64_t before = 0x1234567890abcdefull;
  uint64_t after = parse_sanitizer_list(arg.c_str(), 0, code, before, value, false);
  if (value && (after & before) != before)
    std::abort(); // a positive list only adds
  if (!value && (after & ~before & ~sanitize_address) != 0)
    std::abort(); // a negative list only removes (but may restore the common address bit)

  vec<unsigned>* aligns = nullptr;
  if (parse_align_values(arg.c_str(), "loops", aligns, false, 0)) {
    unsigned n = vec_safe_length(aligns);
    if (n < 1 || n > 4)
      std::abort();
    for (unsigned v : *aligns)
      if (v > 65536)
        std::abort();
  }
  vec_free(aligns);

  int64_t entry_size = 0, entry_start = 0;
  parse_patchable_entry(arg.c_str(), false, &entry_size, &entry_start);

  vec<const char*>* list = nullptr;
  add_comma_separated_to_vector(&list, arg.c_str());
  for (const char* element : *list)
    if (!*element)
      std::abort(); // empty elements are dropped
  vec_free(list);
  return 0;
}
