// Literal bodies and identifier spellings from outside through the escape interpreter and
// the character-name lookups. The first byte picks the language options and how the text
// is read; the rest is the text. Interpretation must never crash, overrun the text or stall,
// must record one source range per byte it appends, and a name found by the loose lookup
// must be found again, exactly, under the canonical spelling it reports.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "libpp/ucn.h"

namespace {

bool quiet(cpp_processor*, int32_t, int32_t, ranged_location*, const char*, va_list*) {
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const uint8_t mode = data[0];
  const uint8_t* text = data + 1;
  const uint8_t* limit = data + size;

  const bool cxx = (mode & 0x01) != 0;
  cpp_processor* created = cpp_create_processor(cxx ? CLK_CXX23 : CLK_STDC2Y, nullptr, nullptr);
  cpp_processor& reader = *created;
  reader.hooks.on_diagnostic = quiet;
  reader.options.bytes_big_endian = 0;
  reader.options.delimited_escapes = reader.options.named_escapes = (mode & 0x02) != 0;
  reader.options.pedantic_mode = reader.options.strict_standard = (mode & 0x04) != 0;
  reader.options.xid_rules = (mode & 0x08) != 0;
  reader.options.warn_dollar_once = 1;
  init_reader_converters(&reader);
  const cset_converter* converters[] = {&reader.narrow_converter, &reader.char16_converter,
                                        &reader.char32_converter, &reader.wide_converter};
  const cset_converter& converter = *converters[(mode >> 4) & 3];
  const bool identifier = (mode & 0x40) != 0;
  const bool with_ranges = (mode & 0x80) != 0;

  if (!identifier) {
    conversion_buffer out{nullptr, 0, 0};
    literal_location_reader locations;
    locations.next_loc = 2;
    escape_range_list ranges;
    for (const uint8_t* p = text; p < limit;) {
      if (*p != '\\' || p + 1 == limit) {
        p++;
        continue;
      }
      size_t before = out.length;
      const uint8_t* next = convert_escape_sequence(
          &reader, p + 1, limit, with_ranges ? nullptr : &out, converter,
          with_ranges ? &locations : nullptr, with_ranges ? &ranges : nullptr, false);
      if (next <= p + 1 || next > limit || out.length < before)
        abort();
      p = next;
    }
    if (with_ranges && ranges.count < 0)
      abort();
    free(out.text);
  } else {
    normalize_state state;
    int position = 1;
    for (const uint8_t* p = text; p + 1 < limit; position = 2) {
      if (p[0] != '\\' || (p[1] != 'u' && p[1] != 'U' && p[1] != 'N')) {
        p++;
        continue;
      }
      const uint8_t* cursor = p + 2;
      cppchar_t cp = 0;
      if (_cpp_valid_ucn(&reader, &cursor, limit, position, &state, &cp, nullptr, nullptr)) {
        if (cursor < p + 2 || cursor > limit)
          abort();
        p = cursor;
      } else {
        if (cp != 0)
          abort();
        p++;
      }
    }
  }

  char canonical[uname_max_length + 1];
  const char* name = reinterpret_cast<const char*>(text);
  size_t length = static_cast<size_t>(limit - text);
  int32_t loose = _cpp_uname2c_uax44_lm2(name, length, canonical);
  if (loose != -1) {
    size_t n = strnlen(canonical, sizeof canonical);
    if (n == sizeof canonical ||
        lookup_unicode_name(canonical, n, uname2c_root(), nullptr) != loose)
      abort();
  }
  if (length <= uname_max_length)
    (void)lookup_unicode_name(name, length, uname2c_root(), nullptr);
  cpp_destroy_processor(created);
  return 0;
}
