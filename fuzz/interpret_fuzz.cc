// Literal tokens and identifier spellings from outside through the literal interpreter.
// The first byte picks the language, the encoding prefix and raw or plain form; the rest
// is the token's body, which is wrapped in the prefix and quotes the lexer would have
// produced. Interpretation must never crash or overrun, and a narrow string must get
// exactly one source range per byte of its interpreted form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "libpp/interpret.h"

namespace {

bool quiet(cpp_processor*, int32_t, int32_t, ranged_location*, const char*, va_list*) {
  return true;
}

struct prefix_kind {
  const char* prefix;
  cpp_token_kind string_kind;
  cpp_token_kind char_kind;
};

const prefix_kind prefixes[] = {
    {"", cpp_token_kind::STRING, cpp_token_kind::CHAR},
    {"u8", cpp_token_kind::UTF8STRING, cpp_token_kind::UTF8CHAR},
    {"u", cpp_token_kind::STRING16, cpp_token_kind::CHAR16},
    {"U", cpp_token_kind::STRING32, cpp_token_kind::CHAR32},
    {"L", cpp_token_kind::WSTRING, cpp_token_kind::WCHAR},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  const uint8_t mode = data[0];
  std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  // The lexer never ends a literal's body inside an escape.
  size_t backslashes = 0;
  while (backslashes < body.size() && body[body.size() - 1 - backslashes] == '\\')
    backslashes++;
  if (backslashes % 2)
    body += 'x';

  const bool cxx = (mode & 0x01) != 0;
  cpp_processor* created = cpp_create_processor(cxx ? CLK_CXX23 : CLK_STDC2Y, nullptr, nullptr);
  cpp_processor& reader = *created;
  reader.hooks.on_diagnostic = quiet;
  reader.options.bytes_big_endian = 0;
  reader.options.delimited_escapes = reader.options.named_escapes = (mode & 0x02) != 0;
  reader.options.xid_rules = (mode & 0x04) != 0;
  init_reader_converters(&reader);
  const prefix_kind& pk = prefixes[((mode >> 3) & 7) % 5];
  const bool raw = (mode & 0x40) != 0;

  std::string spelling = pk.prefix;
  if (raw)
    spelling += "R\"(" + body + ")\"";
  else
    spelling += "\"" + body + "\"";
  cpp_string token{spelling.size(), reinterpret_cast<const uint8_t*>(spelling.data())};
  cpp_string out{0, nullptr};
  if (interpret_string_translated(&reader, &token, 1, &out, pk.string_kind))
    free(const_cast<uint8_t*>(out.text));

  if (pk.string_kind == cpp_token_kind::STRING) {
    literal_location_reader locations;
    locations.next_loc = 2;
    escape_range_list ranges;
    cpp_string plain{0, nullptr};
    // Compared under the same suppression: a did-you-mean for a named escape changes the
    // value only when it was reported.
    bool ok;
    {
      diagnostic_suppressor quiet_interpretation(&reader);
      ok = interpret_string(&reader, &token, 1, &plain, cpp_token_kind::STRING);
    }
    if (literal_byte_ranges(&reader, &token, &locations, 1, &ranges, pk.string_kind) == nullptr &&
        ok && static_cast<size_t>(ranges.count) != plain.length)
      abort();
    if (ok)
      free(const_cast<uint8_t*>(plain.text));
  }

  if (!raw) {
    std::string charconst = std::string(pk.prefix) + "'" + body + "'";
    cpp_string ctoken{charconst.size(), reinterpret_cast<const uint8_t*>(charconst.data())};
    unsigned seen = 0;
    int is_unsigned = 0;
    interpret_charconst(&reader, &ctoken, pk.char_kind, &seen, &is_unsigned);
  }

  interpret_identifier_ucns(&reader, reinterpret_cast<const uint8_t*>(body.data()), body.size());
  is_valid_identifier(&reader, body.c_str());
  cpp_destroy_processor(created);
  return 0;
}
