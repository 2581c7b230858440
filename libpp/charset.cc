// Character-set converters: the UTF-8 decoder and encoder, the built-in UTF-16/UTF-32
// converters, the pass-through and iconv converters, whole-file conversion to UTF-8 and the
// reader's converter set.
//
// Output buffers grow geometrically (at least 256 bytes at a time): the growth step is not
// visible to callers, who get exact or trimmed sizes, and fixed steps would make converting
// a large file quadratic.
#include "libpp/charset.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "libpp/reader.h"
#include "libutil/check.h"
#include "libutil/memory.h"

namespace {

// Converts text between UTF-8 and other character sets, for whole input files and for the strings
// and characters of a program. open_converter picks a function and a descriptor for a pair of
// names: plain copy, a built-in routine or iconv. The built-in routines, except the one to UTF-32,
// share a loop that applies a one-character step and grows the output when the step runs out of
// room. Converters append to a conversion_buffer, and report failure by returning false.
// init_reader_converters must run before strings are translated; the reverse converters are opened
// on first use, and close_iconv_descriptors releases what iconv holds.
constexpr size_t growth_step = 256;

// Grows the buffer by at least `growth_step` bytes and at least half its capacity.
void grow_buffer(conversion_buffer* out) {
  // A capacity of 256 grows to 512, and one of 1024 to 1536.
  size_t extra = std::max(growth_step, out->capacity / 2);
  out->capacity += extra;
  out->text = static_cast<uint8_t*>(realloc_or_exit(out->text, out->capacity));
}

iconv_t cookie_descriptor(intptr_t cookie) {
  return reinterpret_cast<iconv_t>(cookie);
}
// For the built-in converters the descriptor argument is no real iconv handle but a flag: 1 means
// big-endian, 0 little-endian. It must not reach iconv or iconv_close.
bool big_endian_cookie(iconv_t cd) {
  return reinterpret_cast<intptr_t>(cd) == 1;
}
// The value iconv_open returns on failure; it also marks a converter that has no descriptor to
// close.
const iconv_t no_descriptor = reinterpret_cast<iconv_t>(-1);

// One step of a conversion loop: converts one character, advancing both cursors, or
// answers an error code with nothing moved.
using conversion_step = int (*)(iconv_t cd, const uint8_t** in, size_t* in_left, uint8_t** out,
                                size_t* out_left);

// Appends after the text already in the buffer. Steps return their error code, and this loop turns
// it into errno and false; E2BIG is handled here and does not reach the caller.
bool conversion_loop(conversion_step step, iconv_t cd, const uint8_t* in, size_t n,
                     conversion_buffer* out) {
  uint8_t* cursor = out->text + out->length;
  size_t room = out->capacity - out->length;
  for (;;) {
    int rc;
    // The step runs once even for empty input, where it may answer EINVAL; the test of n before rc
    // makes that case a success.
    do
      rc = step(cd, &in, &n, &cursor, &room);
    while (n != 0 && rc == 0);
    // The length covers what was converted even on failure, so that a caller who keeps
    // partial output (input conversion with a reader) keeps the text before the bad byte.
    out->length = out->capacity - room;
    if (n == 0)
      return true;
    if (rc != E2BIG) {
      errno = rc;
      return false;
    }
    // Growing may move the buffer, so the position is kept as an offset and the cursor rebuilt
    // from it. The step that failed moved nothing, so it is simply tried again on the same
    // character.
    size_t used = out->capacity - room;
    grow_buffer(out);
    cursor = out->text + used;
    room = out->capacity - used;
  }
}

// The unit 0xD83D is stored as D8 3D in big-endian order and as 3D D8 in little-endian order.
void put_unit16(uint8_t* p, uint32_t unit, bool big_endian) {
  p[big_endian ? 0 : 1] = static_cast<uint8_t>(unit >> 8);
  p[big_endian ? 1 : 0] = static_cast<uint8_t>(unit);
}

void put_unit32(uint8_t* p, uint32_t unit, bool big_endian) {
  for (int i = 0; i < 4; i++) {
    uint8_t byte = static_cast<uint8_t>(unit >> (8 * i));
    p[big_endian ? 3 - i : i] = byte;
  }
}

// Fewer than four bytes left is EINVAL, a cut-off character, while a value that cannot be a
// character is EILSEQ. The input cursor moves only after the encoder has succeeded, so a retry
// after E2BIG reads the same unit.
int one_utf32_to_utf8(iconv_t cd, const uint8_t** in, size_t* in_left, uint8_t** out,
                      size_t* out_left) {
  if (*in_left < 4)
    return EINVAL;
  const uint8_t* p = *in;
  bool big_endian = big_endian_cookie(cd);
  uint32_t s = 0;
  for (int i = 0; i < 4; i++)
    s |= static_cast<uint32_t>(p[big_endian ? 3 - i : i]) << (8 * i);
  // Surrogates are halves of UTF-16 pairs and have no meaning as single UTF-32 values.
  if (s >= 0x7FFFFFFF || (s >= 0xD800 && s <= 0xDFFF))
    return EILSEQ;
  int rc = encode_utf8_char(s, out, out_left);
  if (rc != 0)
    return rc;
  *in += 4;
  *in_left -= 4;
  return 0;
}

int one_utf16_to_utf8(iconv_t cd, const uint8_t** in, size_t* in_left, uint8_t** out,
                      size_t* out_left) {
  if (*in_left < 2)
    return EINVAL;
  const uint8_t* p = *in;
  bool big_endian = big_endian_cookie(cd);
  auto unit_at = [&](size_t i) -> uint32_t {
    return big_endian ? (static_cast<uint32_t>(p[i]) << 8) | p[i + 1]
                      : (static_cast<uint32_t>(p[i + 1]) << 8) | p[i];
  };
  uint32_t s = unit_at(0);
  size_t used = 2;
  // A low surrogate with no high one before it.
  if (s >= 0xDC00 && s <= 0xDFFF)
    return EILSEQ;
  if (s >= 0xD800 && s <= 0xDBFF) {
    // The high surrogate needs its partner in the same input; if the text ends here, the character
    // is incomplete rather than invalid.
    if (*in_left < 4)
      return EINVAL;
    uint32_t low = unit_at(2);
    if (low < 0xDC00 || low > 0xDFFF)
      return EILSEQ;
    // Each half carries ten bits above 0x10000. For D83D DE00 this gives 0x10000 + 0xF400 + 0x200
    // = 0x1F600.
    s = 0x10000 + ((s - 0xD800) << 10) + (low - 0xDC00);
    used = 4;
  }
  int rc = encode_utf8_char(s, out, out_left);
  if (rc != 0)
    return rc;
  *in += used;
  *in_left -= used;
  return 0;
}

int one_utf8_to_utf16(iconv_t cd, const uint8_t** in, size_t* in_left, uint8_t** out,
                      size_t* out_left) {
  // decode_utf8_char moves the input before the room for output is known, so the old position is
  // kept and put back on a later failure; otherwise the retry after growing would skip a
  // character.
  const uint8_t* saved_in = *in;
  size_t saved_left = *in_left;
  cppchar_t s;
  int rc = decode_utf8_char(in, in_left, &s);
  if (rc != 0)
    return rc;
  auto restore = [&](int code) {
    *in = saved_in;
    *in_left = saved_left;
    return code;
  };
  // The decoder accepts values up to 31 bits, but a surrogate pair reaches no further than
  // 0x10FFFF.
  if (s >= 0x110000)
    return restore(EILSEQ);
  bool big_endian = big_endian_cookie(cd);
  if (s > 0xFFFF) {
    if (*out_left < 4)
      return restore(E2BIG);
    // The reverse of the pair arithmetic: 0x1F600 less 0x10000 is 0xF600, whose top bits give 0x3D
    // and so D83D. The low ten bits, 0x200, give DE00; subtracting 0x10000 does not touch them, so
    // the second line can skip it.
    put_unit16(*out, 0xD800 + ((s - 0x10000) >> 10), big_endian);
    put_unit16(*out + 2, 0xDC00 + (s & 0x3FF), big_endian);
    *out += 4;
    *out_left -= 4;
  } else {
    if (*out_left < 2)
      return restore(E2BIG);
    put_unit16(*out, s, big_endian);
    *out += 2;
    *out_left -= 2;
  }
  return 0;
}

// Writes one space for each character, so the length of the output is the number of characters.
// Room is tested before decoding, so E2BIG leaves the input where it was.
int one_count_char(iconv_t, const uint8_t** in, size_t* in_left, uint8_t** out, size_t* out_left) {
  if (*out_left < 1)
    return E2BIG;
  cppchar_t s;
  int rc = decode_utf8_char(in, in_left, &s);
  if (rc != 0)
    return rc;
  **out = ' ';
  *out += 1;
  *out_left -= 1;
  return 0;
}

struct builtin_conversion {
  const char* pair;
  convert_fn func;
  intptr_t cookie;
};

// Keys are written source first, then target, and matched without regard to case. A name with no
// byte order, such as plain UTF-16, matches none of them and goes to iconv.
const builtin_conversion builtin_conversions[] = {
    {"UTF-8/UTF-32LE", utf8_to_utf32_converter, 0}, {"UTF-8/UTF-32BE", utf8_to_utf32_converter, 1},
    {"UTF-8/UTF-16LE", utf8_to_utf16_converter, 0}, {"UTF-8/UTF-16BE", utf8_to_utf16_converter, 1},
    {"UTF-32LE/UTF-8", utf32_to_utf8_converter, 0}, {"UTF-32BE/UTF-8", utf32_to_utf8_converter, 1},
    {"UTF-16LE/UTF-8", utf16_to_utf8_converter, 0}, {"UTF-16BE/UTF-8", utf16_to_utf8_converter, 1},
};

} // namespace

// Accepts the old forms of up to six bytes, so callers that need the Unicode limit test it
// themselves. EINVAL means the input ends too soon, EILSEQ that the bytes are wrong; in both cases
// the cursor, the count and the code point stay as they were.
int decode_utf8_char(const uint8_t** cursor, size_t* bytes_left, cppchar_t* code_point) {
  static const uint8_t lead_masks[] = {0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
  static const uint8_t lead_patterns[] = {0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  if (*bytes_left < 1)
    return EINVAL;
  const uint8_t* p = *cursor;
  uint8_t c = p[0];
  if (c < 0x80) {
    *code_point = c;
    *cursor += 1;
    *bytes_left -= 1;
    return 0;
  }
  size_t nbytes = 0;
  for (size_t i = 0; i < 5; i++) {
    // Entry i describes a lead byte of a sequence i + 2 bytes long: 0xE2 masked with 0xF0 gives
    // 0xE0, so i is 1 and the sequence has three bytes.
    if ((c & lead_masks[i]) == lead_patterns[i]) {
      nbytes = i + 2;
      break;
    }
  }
  // Either a continuation byte where a lead byte belongs, or 0xFE or 0xFF.
  if (nbytes == 0)
    return EILSEQ;
  if (*bytes_left < nbytes)
    return EINVAL;
  // The lead byte carries 7 - nbytes value bits.
  cppchar_t value = c & (0x7Fu >> nbytes);
  // For E2 82 AC the lead leaves 2; adding 0x02 gives 0x82, and adding 0x2C gives 0x20AC.
  for (size_t i = 1; i < nbytes; i++) {
    uint8_t b = p[i];
    if ((b & 0xC0) != 0x80)
      return EILSEQ;
    value = (value << 6) | (b & 0x3F);
  }
  // Rejects overlong forms, so that a character has a single accepted spelling. C0 80 decodes to 0
  // and fails the first test; a three-byte sequence must yield more than 0x7FF.
  if (value < 0x80 || (value <= 0x7FF && nbytes > 2) || (value <= 0xFFFF && nbytes > 3) ||
      (value <= 0x1FFFFF && nbytes > 4) || (value <= 0x3FFFFFF && nbytes > 5))
    return EILSEQ;
  if (value >= 0xD800 && value <= 0xDFFF)
    return EILSEQ;
  *code_point = value;
  *cursor += nbytes;
  *bytes_left -= nbytes;
  return 0;
}

// Builds the bytes from the last to the first in a local buffer, because the length is known only
// once the value is used up. Surrogates are not refused here, so callers must filter them.
int encode_utf8_char(cppchar_t code_point, uint8_t** out, size_t* bytes_left) {
  static const uint8_t limits[6] = {0x80, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
  static const uint8_t patterns[6] = {0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  // Six bytes hold 31 bits; anything wider has no encoding (and would overrun buf).
  if (code_point > 0x7FFFFFFF)
    return EILSEQ;
  uint8_t buf[6];
  uint8_t* p = buf + 6;
  size_t nbytes = 1;
  if (code_point < 0x80) {
    *--p = static_cast<uint8_t>(code_point);
  } else {
    // Takes six bits at a time until the rest fits beside the length marker of the lead byte. For
    // 0x20AC it stores AC, then 82, and is left with 2, which joins the three-byte marker as E2.
    do {
      *--p = static_cast<uint8_t>(0x80 | (code_point & 0x3F));
      code_point >>= 6;
      nbytes++;
    } while (code_point >= 0x3F || (code_point & limits[nbytes - 1]));
    *--p = static_cast<uint8_t>(code_point | patterns[nbytes - 1]);
  }
  // Checked before anything is copied, so a caller can grow the buffer and call again with the
  // same character.
  if (*bytes_left < nbytes)
    return E2BIG;
  memcpy(*out, p, nbytes);
  *out += nbytes;
  *bytes_left -= nbytes;
  return 0;
}

bool utf8_to_utf32_converter(iconv_t cd, const uint8_t* in, size_t n, conversion_buffer* out) {
  bool big_endian = big_endian_cookie(cd);
  while (n != 0) {
    // Room is made before decoding, because the decoder advances the input and the character could
    // not be read again. Four bytes are enough for any value, so this converter needs no retry
    // loop.
    if (out->capacity - out->length < 4)
      grow_buffer(out);
    cppchar_t s;
    int rc = decode_utf8_char(&in, &n, &s);
    if (rc != 0) {
      errno = rc;
      return false;
    }
    put_unit32(out->text + out->length, s, big_endian);
    out->length += 4;
  }
  return true;
}

bool utf8_to_utf16_converter(iconv_t cd, const uint8_t* in, size_t n, conversion_buffer* out) {
  return conversion_loop(one_utf8_to_utf16, cd, in, n, out);
}

bool utf32_to_utf8_converter(iconv_t cd, const uint8_t* in, size_t n, conversion_buffer* out) {
  return conversion_loop(one_utf32_to_utf8, cd, in, n, out);
}

bool utf16_to_utf8_converter(iconv_t cd, const uint8_t* in, size_t n, conversion_buffer* out) {
  return conversion_loop(one_utf16_to_utf8, cd, in, n, out);
}

// Not a real conversion: the output length tells how many characters the UTF-8 input holds.
bool char_count_converter(iconv_t cd, const uint8_t* in, size_t n, conversion_buffer* out) {
  return conversion_loop(one_count_char, cd, in, n, out);
}

bool copy_converter(iconv_t, const uint8_t* in, size_t n, conversion_buffer* out) {
  size_t needed = out->length + n;
  if (out->capacity < needed) {
    // A quarter of slack lets later appends to the same buffer often do without another
    // reallocation.
    out->capacity = needed + needed / 4;
    out->text = static_cast<uint8_t*>(realloc_or_exit(out->text, out->capacity));
  }
  // memcpy must not be given a null pointer even for zero bytes, and an empty input may have one.
  if (n != 0)
    memcpy(out->text + out->length, in, n);
  out->length += n;
  return true;
}

bool iconv_converter(iconv_t cd, const uint8_t* in, size_t n, conversion_buffer* out) {
  // With all pointers null, iconv returns to its initial shift state, so what an earlier string
  // left in a shared descriptor does not leak into this one.
  if (iconv(cd, nullptr, nullptr, nullptr, nullptr) == static_cast<size_t>(-1))
    return false;
  // iconv's prototype takes a non-const input pointer but never writes through it.
  char* in_cursor = reinterpret_cast<char*>(const_cast<uint8_t*>(in));
  size_t in_left = n;
  char* out_cursor = reinterpret_cast<char*>(out->text + out->length);
  size_t room = out->capacity - out->length;
  // iconv advances the cursor and lowers the room itself, so the used size is worked out from the
  // room before the buffer moves.
  auto regrow = [&] {
    size_t used = out->capacity - room;
    grow_buffer(out);
    out_cursor = reinterpret_cast<char*>(out->text + used);
    room = out->capacity - used;
  };
  while (in_left != 0) {
    if (iconv(cd, &in_cursor, &in_left, &out_cursor, &room) != static_cast<size_t>(-1))
      continue;
    if (in_left == 0)
      break;
    if (errno != E2BIG) {
      // Keeps the error from iconv for the caller across the bookkeeping in between.
      int saved = errno;
      out->length = out->capacity - room; // keep the converted prefix, as above
      errno = saved;
      return false;
    }
    regrow();
  }
  // Flush the shift state: one retry after growing when it does not fit.
  if (iconv(cd, nullptr, nullptr, &out_cursor, &room) == static_cast<size_t>(-1)) {
    if (errno != E2BIG)
      return false;
    regrow();
    if (iconv(cd, nullptr, nullptr, &out_cursor, &room) == static_cast<size_t>(-1))
      return false;
  }
  out->length = out->capacity - room;
  return true;
}

// Gives a usable converter even on failure. With a reader the failure is reported; without one it
// is silent, and a caller can notice it only by finding copy_converter in the result.
cset_converter open_converter(cpp_processor* reader, const char* to, const char* from) {
  cset_converter result;
  result.from = from;
  result.to = to;
  // Not known here; callers that need a character width set it after opening.
  result.width = -1;
  // Equal names copy the bytes unchecked, so UTF-8 to UTF-8 does not validate its input.
  if (strcasecmp(to, from) == 0) {
    result.func = copy_converter;
    result.cd = no_descriptor;
    return result;
  }
  std::string pair = std::string(from) + "/" + to;
  for (const builtin_conversion& b : builtin_conversions) {
    if (strcasecmp(pair.c_str(), b.pair) == 0) {
      result.func = b.func;
      result.cd = cookie_descriptor(b.cookie);
      return result;
    }
  }
  result.func = iconv_converter;
  result.cd = iconv_open(to, from);
  if (result.cd == no_descriptor) {
    if (reader != nullptr) {
      if (errno == EINVAL)
        cpp_report(reader, level_error, "conversion from %s to %s not supported by iconv", from,
                   to);
      else
        cpp_report_errno(reader, level_error, "iconv_open");
    }
    // The failed descriptor stays in place beside the copy function, which ignores it, and the
    // text passes through unchanged.
    result.func = copy_converter;
  }
  return result;
}

cset_converter open_converter(cpp_processor* reader, const char* from) {
  return open_converter(reader, "UTF-8", from);
}

// Reads the charset, width and byte order options, so these must be final before the call. All
// five converters start from UTF-8, the form in which the reader holds its text.
void init_reader_converters(cpp_processor* reader) {
  cpp_option_set* options = &reader->options;
  bool big_endian = options->bytes_big_endian != 0;
  const char* default_wide;
  // The default follows the width of wchar_t: 32 bits gives UTF-32, 16 gives UTF-16, and anything
  // narrower UTF-8. A charset named in the options overrides it, but the width still comes from
  // the precision.
  if (options->wchar_precision >= 32)
    default_wide = big_endian ? "UTF-32BE" : "UTF-32LE";
  else if (options->wchar_precision >= 16)
    default_wide = big_endian ? "UTF-16BE" : "UTF-16LE";
  else
    default_wide = "UTF-8";
  const char* narrow = options->narrow_charset ? options->narrow_charset : "UTF-8";
  const char* wide = options->wide_charset ? options->wide_charset : default_wide;
  int32_t char_width = static_cast<int32_t>(options->char_precision);

  reader->narrow_converter = open_converter(reader, narrow, "UTF-8");
  reader->narrow_converter.width = char_width;
  reader->utf8_converter = open_converter(reader, "UTF-8", "UTF-8");
  reader->utf8_converter.width = char_width;
  reader->char16_converter = open_converter(reader, big_endian ? "UTF-16BE" : "UTF-16LE", "UTF-8");
  reader->char16_converter.width = 16;
  reader->char32_converter = open_converter(reader, big_endian ? "UTF-32BE" : "UTF-32LE", "UTF-8");
  reader->char32_converter.width = 32;
  reader->wide_converter = open_converter(reader, wide, "UTF-8");
  reader->wide_converter.width = static_cast<int32_t>(options->wchar_precision);
}

void close_iconv_descriptors(cpp_processor* reader) {
  cset_converter* all[] = {&reader->narrow_converter,      &reader->utf8_converter,
                           &reader->char16_converter,      &reader->char32_converter,
                           &reader->wide_converter,        &reader->reverse_narrow_converter,
                           &reader->reverse_utf8_converter};
  for (cset_converter* c : all) {
    // Testing the function first matters: a built-in converter holds a byte-order flag in the
    // descriptor, and a reverse converter that was never opened has a null function. Resetting the
    // descriptor makes a second call harmless.
    if (c->func == iconv_converter && c->cd != no_descriptor) {
      iconv_close(c->cd);
      c->cd = no_descriptor;
    }
  }
}

// Kinds not listed, plain strings and characters among them, use the narrow converter.
cset_converter* converter_for_token_kind(cpp_processor* reader, cpp_token_kind kind) {
  switch (kind) {
  case cpp_token_kind::WCHAR:
  case cpp_token_kind::WSTRING:
    return &reader->wide_converter;
  case cpp_token_kind::CHAR16:
  case cpp_token_kind::STRING16:
    return &reader->char16_converter;
  case cpp_token_kind::CHAR32:
  case cpp_token_kind::STRING32:
    return &reader->char32_converter;
  case cpp_token_kind::UTF8CHAR:
  case cpp_token_kind::UTF8STRING:
    return &reader->utf8_converter;
  default:
    return &reader->narrow_converter;
  }
}

// Takes over the buffer, which must come from malloc: it is either resized and handed back or
// freed. The returned pointer may lie past a byte order mark, so out_start is the one to free,
// while out_size counts from the returned pointer.
const uint8_t* convert_input_to_utf8(cpp_processor* reader, const char* input_charset,
                                     uint8_t* buffer, size_t capacity, size_t length,
                                     uint8_t** out_start, size_t* out_size) {
  cset_converter input_cset = open_converter(reader, input_charset);
  conversion_buffer to;
  // No conversion needed, or none available: the caller's buffer is reused without a copy.
  if (input_cset.func == copy_converter) {
    to.text = buffer;
    to.capacity = capacity;
    to.length = length;
  } else {
    to.capacity = std::max<size_t>(length, 65536);
    to.text = static_cast<uint8_t*>(malloc_or_exit(to.capacity));
    to.length = 0;
    bool ok = input_cset.func(input_cset.cd, buffer, length, &to);
    free(buffer);
    if (input_cset.func == iconv_converter)
      iconv_close(input_cset.cd);
    // With a reader the error is reported and the text converted so far is still used; without one
    // the result is null.
    if (!ok) {
      if (reader == nullptr) {
        free(to.text);
        *out_start = nullptr;
        *out_size = 0;
        return nullptr;
      }
      cpp_report(reader, level_error, "failure to convert %s to %s", input_charset, "UTF-8");
    }
  }

  // Room for the terminator and 16 bytes of zeros; trim large slack.
  if (to.capacity > to.length + 4096 || to.capacity < to.length + 16) {
    // A 1000-byte result in the initial 65536-byte buffer is cut to 1016.
    to.capacity = to.length + 16;
    to.text = static_cast<uint8_t*>(realloc_or_exit(to.text, to.capacity));
  }
  // The line ending stored next takes the first of these bytes and leaves fifteen zeros after it;
  // none of them is counted in out_size.
  memset(to.text + to.length, 0, 16);
  // A file ending in a carriage return keeps that as its line ending.
  to.text[to.length] =
      to.length != 0 && to.text[to.length - 1] == '\r' ? static_cast<uint8_t>('\r') : '\n';

  *out_start = to.text;
  *out_size = to.length;
  size_t bom = utf8_bom_length(to.text, to.length);
  if (bom != 0) {
    *out_size -= bom;
    return to.text + bom;
  }
  return to.text;
}

bool is_utf8_charset_name(const char* name) {
  return strcasecmp(name, "UTF-8") == 0;
}

size_t utf8_bom_length(const uint8_t* bytes, size_t length) {
  if (length > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    return 3;
  return 0;
}

// Converts one basic character to its single byte in the execution set. The result 0 also stands
// for failure, which is reported as an internal error.
uint8_t host_char_to_execution(cpp_processor* reader, uint32_t c) {
  if (c > 0x7E) {
    cpp_report(reader, level_internal, "character 0x%lx is not in the basic source character set",
               static_cast<unsigned long>(c));
    return 0;
  }
  uint8_t byte = static_cast<uint8_t>(c);
  conversion_buffer tbuf;
  tbuf.capacity = 16;
  tbuf.text = static_cast<uint8_t*>(malloc_or_exit(tbuf.capacity));
  tbuf.length = 0;
  cset_converter& narrow = reader->narrow_converter;
  KOB_CHECK(narrow.func != nullptr);
  if (!narrow.func(narrow.cd, &byte, 1, &tbuf)) {
    free(tbuf.text);
    cpp_report_errno(reader, level_internal, "converting to execution character set");
    return 0;
  }
  // Catches sets where the character takes several bytes, such as UTF-16, and those that add shift
  // sequences around it.
  if (tbuf.length != 1) {
    free(tbuf.text);
    cpp_report(reader, level_internal, "character 0x%lx is not unibyte in execution character set",
               static_cast<unsigned long>(c));
    return 0;
  }
  uint8_t result = tbuf.text[0];
  free(tbuf.text);
  return result;
}

// On success the caller owns out->text; on failure out is left untouched and no diagnostic is
// given here. The reverse direction goes from the execution set back to the source form.
bool translate_string(cpp_processor* reader, const cpp_string* in, cpp_string* out,
                      cpp_token_kind kind, bool reverse) {
  cset_converter* cvt;
  if (!reverse) {
    cvt = converter_for_token_kind(reader, kind);
  } else {
    // Wide, 16-bit and 32-bit kinds have no reverse converter, so they fail at once.
    switch (kind) {
    case cpp_token_kind::WCHAR:
    case cpp_token_kind::WSTRING:
    case cpp_token_kind::CHAR16:
    case cpp_token_kind::STRING16:
    case cpp_token_kind::CHAR32:
    case cpp_token_kind::STRING32:
      return false;
    default:
      break;
    }
    bool utf8 = kind == cpp_token_kind::UTF8CHAR || kind == cpp_token_kind::UTF8STRING;
    cvt = utf8 ? &reader->reverse_utf8_converter : &reader->reverse_narrow_converter;
    // Opened on first need by swapping the two names of the forward converter, then kept in the
    // reader for later strings.
    if (cvt->func == nullptr) {
      const cset_converter& forward = utf8 ? reader->utf8_converter : reader->narrow_converter;
      *cvt = open_converter(reader, forward.from, forward.to);
      cvt->width = forward.width;
    }
  }
  KOB_CHECK(cvt->func != nullptr);

  conversion_buffer tbuf;
  tbuf.capacity = std::max<size_t>(256, in->length);
  tbuf.text = static_cast<uint8_t*>(malloc_or_exit(tbuf.capacity));
  tbuf.length = 0;
  if (!cvt->func(cvt->cd, in->text, in->length, &tbuf)) {
    free(tbuf.text);
    return false;
  }
  // Exact size; keep at least one byte so an empty result is still a distinct allocation.
  tbuf.text = static_cast<uint8_t*>(realloc_or_exit(tbuf.text, std::max<size_t>(tbuf.length, 1)));
  out->length = tbuf.length;
  out->text = tbuf.text;
  return true;
}

// Narrows the decoder to real Unicode: a length of 1 to 4 bytes, or 0 for empty, malformed or
// out-of-range input, with the code point then left unset.
size_t valid_utf8_char_length(const uint8_t* bytes, size_t length, cppchar_t* code_point) {
  // Lead bytes from 0xF5 up can only start values above 0x10FFFF. 0xF4 can go either way, so the
  // value itself is tested after decoding.
  if (length == 0 || *bytes >= 0xF5)
    return 0;
  const uint8_t* cursor = bytes;
  cppchar_t c;
  if (decode_utf8_char(&cursor, &length, &c) != 0 || c > 0x10FFFF)
    return 0;
  *code_point = c;
  return static_cast<size_t>(cursor - bytes);
}

// An empty buffer counts as valid. A zero length has to end the loop, as it would never advance.
bool valid_utf8_buffer(const uint8_t* bytes, size_t length) {
  while (length != 0) {
    cppchar_t c;
    size_t n = valid_utf8_char_length(bytes, length, &c);
    if (n == 0)
      return false;
    bytes += n;
    length -= n;
  }
  return true;
}
