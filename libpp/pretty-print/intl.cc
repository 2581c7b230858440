// Locale and text-domain set-up, quote characters, identifier conversion; see intl.h.
#include "libpp/pretty-print/intl.h"

#include "libpp/pretty-print/pretty_print.h"
#include "libutil/memory.h"

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <libintl.h>
#include <strings.h>

// The quotes and the encoding settings are shared by the whole process: init_locale_and_quotes
// sets them, and convert_identifier_to_locale reads the encoding. While the encoding is null,
// conversion skips iconv.
const char* open_quote = "`";
const char* close_quote = "'";
const char* locale_encoding = nullptr;
bool locale_utf8 = false;

// Results are used without a null test, so a replacement must not return null. Replace both hooks
// together, since buffers from one are released by the other.
void* (*identifier_alloc_hook)(size_t) = malloc_or_exit;
void (*identifier_free_hook)(void*) = std::free;

void init_locale_and_quotes() {
  init_locale_and_quotes(kob_catalogue_dir);
}

void init_locale_and_quotes(const char* catalogue_dir) {
  // Comes before every gettext call, which depends on both categories. LC_NUMERIC stays "C", so
  // numbers keep their decimal point.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  bindtextdomain(kob_text_domain, catalogue_dir);
  textdomain(kob_text_domain);

  // A translation may supply its own quotation marks as translations of these two texts.
  open_quote = gettext("`");
  close_quote = gettext("'");

  // Points into the C library's own storage, which a later setlocale may overwrite.
  locale_encoding = nl_langinfo(CODESET);
  locale_utf8 = locale_encoding && (strcasecmp(locale_encoding, "utf-8") == 0 ||
                                    strcasecmp(locale_encoding, "utf8") == 0);

  // gettext returns its argument when there is no translation, so the contents are compared. One
  // translated mark is enough to keep both as they are.
  if (std::strcmp(open_quote, "`") != 0 || std::strcmp(close_quote, "'") != 0)
    return;
  if (locale_utf8) {
    open_quote = "\xe2\x80\x98";  // U+2018
    close_quote = "\xe2\x80\x99"; // U+2019
  } else {
    // The close quote already is an apostrophe.
    open_quote = "'";
  }
}

namespace {

char* escape_bytes_octal(const unsigned char* id, size_t length) {
  // A byte becomes at most four characters, a backslash and three octal digits; 0xc3 gives \303.
  char* out = static_cast<char*>(identifier_alloc_hook(4 * length + 1));
  char* p = out;
  for (size_t i = 0; i < length; ++i) {
    if (id[i] >= 0x20 && id[i] <= 0x7e)
      *p++ = static_cast<char>(id[i]);
    else
      p += std::snprintf(p, 5, "\\%03o", id[i]);
  }
  *p = '\0';
  return out;
}

char* escape_multibyte_ucn(const unsigned char* id, size_t length) {
  // A sequence of one or more bytes becomes at most ten characters. The caller has already
  // validated the UTF-8, so n is at least 1 and the loop advances.
  char* out = static_cast<char*>(identifier_alloc_hook(10 * length + 1));
  char* p = out;
  for (size_t i = 0; i < length;) {
    int32_t c;
    int n = decode_utf8_sequence(id + i, length - i, &c);
    if (n == 1) {
      *p++ = static_cast<char>(id[i]);
    } else {
      p += std::snprintf(p, 11, "\\U%08x", static_cast<unsigned>(c));
    }
    i += static_cast<size_t>(n);
  }
  *p = '\0';
  return out;
}

// Converts with cd into a buffer of at least 4*length+1 bytes, doubling it and starting
// over whenever it is too small. Returns null when the conversion is not exact.
char* iconv_identifier(iconv_t cd, const char* id, size_t length) {
  size_t size = 4 * length + 1;
  for (;;) {
    char* out = static_cast<char*>(identifier_alloc_hook(size));
    // Returns cd to its initial state, which a previous, abandoned round may have left.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(id);
    size_t in_left = length;
    char* outp = out;
    size_t out_left = size - 1; // room for the NUL
    size_t r = iconv(cd, &in, &in_left, &outp, &out_left);
    bool full = r == static_cast<size_t>(-1) && errno == E2BIG;
    // A positive result counts characters that were replaced by approximations, so only 0 is
    // exact.
    bool ok = r == 0 && in_left == 0;
    if (ok) {
      // Writes the closing shift sequence of a stateful encoding, which can itself run out of
      // room.
      r = iconv(cd, nullptr, nullptr, &outp, &out_left);
      full = r == static_cast<size_t>(-1) && errno == E2BIG;
      ok = r == 0;
    }
    if (ok) {
      *outp = '\0';
      return out;
    }
    identifier_free_hook(out);
    // Only lack of space is worth another round.
    if (!full)
      return nullptr;
    size *= 2;
  }
}

} // namespace

const char* convert_identifier_to_locale(const char* identifier) {
  const auto* id = reinterpret_cast<const unsigned char*>(identifier);
  size_t length = std::strlen(identifier);
  bool valid_printable = true;
  bool all_single_byte = true;
  for (size_t i = 0; i < length;) {
    int32_t c;
    int n = decode_utf8_sequence(id + i, length - i, &c);
    // Rejects malformed UTF-8, C0 controls, DEL and C1 controls; c is not examined when n is 0.
    if (n == 0 || c < 0x20 || (c >= 0x7f && c <= 0x9f)) {
      valid_printable = false;
      break;
    }
    if (n > 1)
      all_single_byte = false;
    i += static_cast<size_t>(n);
  }
  // One bad sequence sends the whole identifier to octal, valid non-ASCII characters included.
  if (!valid_printable)
    return escape_bytes_octal(id, length);
  if (all_single_byte || locale_utf8)
    return identifier;
  if (locale_encoding) {
    iconv_t cd = iconv_open(locale_encoding, "UTF-8");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      char* converted = iconv_identifier(cd, identifier, length);
      iconv_close(cd);
      if (converted)
        return converted;
    }
  }
  // Reached without a known encoding, without a converter, or when a character has no exact
  // equivalent.
  return escape_multibyte_ucn(id, length);
}
