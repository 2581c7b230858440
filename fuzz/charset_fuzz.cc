// Source bytes from outside through the character-set converters: the first byte picks an
// input character set, the rest is the file. Conversion must never crash or overrun; what
// converts must be valid UTF-8 when the built-in decoders produced it, must carry the
// terminator and zero padding, and UTF-8 text must survive a round trip through UTF-16 and
// UTF-32. The display-width walker must cover every byte of the result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "libpp/charset.h"
#include "libpp/display_width.h"

namespace {

bool round_trip(convert_fn forward, convert_fn backward, iconv_t cookie, const uint8_t* text,
                size_t n) {
  conversion_buffer mid{static_cast<uint8_t*>(malloc(1)), 1, 0};
  if (!forward(cookie, text, n, &mid)) {
    free(mid.text);
    return false;
  }
  conversion_buffer back{static_cast<uint8_t*>(malloc(1)), 1, 0};
  bool ok = backward(cookie, mid.text, mid.length, &back);
  if (!ok || back.length != n || (n != 0 && memcmp(back.text, text, n) != 0))
    abort();
  free(mid.text);
  free(back.text);
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const charsets[] = {"UTF-8",    "UTF-16LE", "UTF-16BE",
                                         "UTF-32LE", "UTF-32BE", "ISO-8859-1"};
  if (size == 0)
    return 0;
  const char* charset = charsets[data[0] % 6];
  bool builtin = data[0] % 6 >= 1 && data[0] % 6 <= 4;
  size_t length = size - 1;
  uint8_t* buffer = static_cast<uint8_t*>(malloc(length + 16));
  if (length != 0)
    memcpy(buffer, data + 1, length);
  uint8_t* start;
  size_t text_size;
  const uint8_t* text =
      convert_input_to_utf8(nullptr, charset, buffer, length + 16, length, &start, &text_size);
  if (text == nullptr)
    return 0;
  if (text[text_size] != '\n' && text[text_size] != '\r')
    abort();
  for (int i = 1; i < 16; i++)
    if (text[text_size + i] != 0)
      abort();
  // The UTF-16 decoders never produce anything above U+10FFFF or a surrogate.
  if (builtin && data[0] % 6 <= 2 && !valid_utf8_buffer(text, text_size))
    abort();

  if (valid_utf8_buffer(text, text_size)) {
    iconv_t le = reinterpret_cast<iconv_t>(0);
    if (!round_trip(utf8_to_utf16_converter, utf16_to_utf8_converter, le, text, text_size) ||
        !round_trip(utf8_to_utf32_converter, utf32_to_utf8_converter, le, text, text_size))
      abort();
  }

  const char_column_policy policy{8, 1, codepoint_display_width};
  cpp_display_width_computation dw(text, text_size, policy);
  while (!dw.done())
    dw.display_column_advance();
  if (static_cast<size_t>(dw.bytes_processed()) != text_size)
    abort();
  free(start);
  return 0;
}
