// Character-set conversion. Everything inside the preprocessor library is UTF-8: source
// files are converted to UTF-8 when read, and literals are converted from UTF-8 to the
// target's execution character sets when interpreted. This header gives the single-character
// UTF-8 decoder and encoder, built-in converters between UTF-8 and UTF-16/UTF-32 in both
// byte orders, a pass-through converter, iconv for every other pair, the one-call conversion
// of a whole input file, and the set of converters a preprocessor reader holds.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>

struct cpp_processor;

// Code point as the decoder returns it: up to 31 bits (six-byte UTF-8 forms are decoded).
using cppchar_t = uint32_t;

// Growable output of a conversion. Converters append after `length` bytes, growing
// `capacity` (allocate-or-exit memory); the caller owns `text`.
struct conversion_buffer {
  uint8_t* text;
  size_t capacity;
  size_t length;
};

// Every converter takes (descriptor, input, input length, output) and answers true on
// success, false with errno set (EILSEQ invalid input, EINVAL input ends inside a character).
// The descriptor is the iconv handle for iconv_converter and the byte-order cookie (0 little
// endian, 1 big endian) for the built-in converters.
using convert_fn = bool (*)(iconv_t cd, const uint8_t* in, size_t in_length,
                            conversion_buffer* out);

// One conversion direction. `from` and `to` are borrowed strings.
struct cset_converter {
  convert_fn func = nullptr;
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  int32_t width = -1; // bits per code unit of the target character set
  const char* from = nullptr;
  const char* to = nullptr;
};

// The preprocessing token kinds, in the order of the lexer's spelling table (the numbers
// are relied on: digraph kinds, and the distances from each character and string kind to
// its user-defined-suffix form). Punctuators are named after what they spell.
enum class cpp_token_kind : int32_t {
  EQ = 0,       // =
  NOT,          // !
  GREATER,      // >
  LESS,         // <
  PLUS,         // +
  MINUS,        // -
  MULT,         // *
  DIV,          // /
  MOD,          // %
  AND,          // &
  OR,           // |
  XOR,          // ^
  RSHIFT,       // >>
  LSHIFT,       // <<
  COMPL,        // ~
  AND_AND,      // &&
  OR_OR,        // ||
  QUERY,        // ?
  COLON,        // :
  COMMA,        // ,
  OPEN_PAREN,   // (
  CLOSE_PAREN,  // )
  EOF_TOKEN,    // end of input or of a directive line
  EQ_EQ,        // ==
  NOT_EQ,       // !=
  GREATER_EQ,   // >=
  LESS_EQ,      // <=
  SPACESHIP,    // <=>
  PLUS_EQ,      // +=
  MINUS_EQ,     // -=
  MULT_EQ,      // *=
  DIV_EQ,       // /=
  MOD_EQ,       // %=
  AND_EQ,       // &=
  OR_EQ,        // |=
  XOR_EQ,       // ^=
  RSHIFT_EQ,    // >>=
  LSHIFT_EQ,    // <<=
  HASH,         // #
  PASTE,        // ##
  OPEN_SQUARE,  // [
  CLOSE_SQUARE, // ]
  OPEN_BRACE,   // {
  CLOSE_BRACE,  // }
  OPEN_SPLICE,  // [:
  CLOSE_SPLICE, // :]
  SEMICOLON,    // ;
  ELLIPSIS,     // ...
  PLUS_PLUS,    // ++
  MINUS_MINUS,  // --
  DEREF,        // ->
  DOT,          // .
  SCOPE,        // ::
  DEREF_STAR,   // ->*
  DOT_STAR,     // .*
  REFLECT,      // ^^
  ATSIGN,       // @
  NAME,
  AT_NAME,
  NUMBER,
  CHAR,
  WCHAR,
  CHAR16,
  CHAR32,
  UTF8CHAR,
  OTHER,
  STRING,
  WSTRING,
  STRING16,
  STRING32,
  UTF8STRING,
  OBJC_STRING,
  HEADER_NAME,
  UNEVAL_STRING,
  CHAR_USERDEF,
  WCHAR_USERDEF,
  CHAR16_USERDEF,
  CHAR32_USERDEF,
  UTF8CHAR_USERDEF,
  STRING_USERDEF,
  WSTRING_USERDEF,
  STRING16_USERDEF,
  STRING32_USERDEF,
  UTF8STRING_USERDEF,
  EMBED,
  COMMENT,
  MACRO_ARG,
  PRAGMA,
  PRAGMA_EOL,
  PADDING,
};
inline constexpr int token_kind_count = 90;
static_assert(static_cast<int>(cpp_token_kind::STRING) == 66 &&
              static_cast<int>(cpp_token_kind::PADDING) == token_kind_count - 1);

// A counted run of bytes (no terminator).
struct cpp_string {
  size_t length;
  const uint8_t* text;
};

// Single characters. Both return 0, or E2BIG (output space exhausted), EINVAL (input ends
// inside a character) or EILSEQ (invalid input); on failure nothing moves.
int decode_utf8_char(const uint8_t** cursor, size_t* bytes_left, cppchar_t* code_point);
int encode_utf8_char(cppchar_t code_point, uint8_t** out, size_t* bytes_left);

// Converter functions.
bool utf8_to_utf32_converter(iconv_t cd, const uint8_t* in, size_t n, conversion_buffer* out);
bool utf8_to_utf16_converter(iconv_t cd, const uint8_t* in, size_t n, conversion_buffer* out);
bool utf32_to_utf8_converter(iconv_t cd, const uint8_t* in, size_t n, conversion_buffer* out);
bool utf16_to_utf8_converter(iconv_t cd, const uint8_t* in, size_t n, conversion_buffer* out);
bool copy_converter(iconv_t cd, const uint8_t* in, size_t n, conversion_buffer* out);
bool iconv_converter(iconv_t cd, const uint8_t* in, size_t n, conversion_buffer* out);
// Writes one space per decoded character: the output length counts the characters.
bool char_count_converter(iconv_t cd, const uint8_t* in, size_t n, conversion_buffer* out);

// Opens the converter from `from` to `to`. Never fails: a pair that iconv cannot open is
// reported through the reader (when there is one) and falls back to copy_converter.
cset_converter open_converter(cpp_processor* reader, const char* to, const char* from);
// The same with `to` fixed as "UTF-8".
cset_converter open_converter(cpp_processor* reader, const char* from);

// Fills the reader's five forward converters from its options.
void init_reader_converters(cpp_processor* reader);
// Closes the iconv descriptors of the reader's seven converters.
void close_iconv_descriptors(cpp_processor* reader);

cset_converter* converter_for_token_kind(cpp_processor* reader, cpp_token_kind kind);

// Converts a whole input file from `input_charset` to UTF-8. `buffer` (of `capacity` bytes,
// `length` used) is taken over: it is either returned as the result's block or freed.
// The text is followed by a line terminator (a carriage return when its last byte is one,
// else a newline) and zero bytes up to 16 bytes past its end. A leading UTF-8 byte-order
// mark is skipped: the returned text and *out_size start after it while *out_start (the
// block to free) still points at it. Without a reader a conversion failure frees
// everything and answers null with *out_start null and *out_size 0; with a reader it is
// reported and the partial output kept.
const uint8_t* convert_input_to_utf8(cpp_processor* reader, const char* input_charset,
                                     uint8_t* buffer, size_t capacity, size_t length,
                                     uint8_t** out_start, size_t* out_size);

bool is_utf8_charset_name(const char* name);
// 3 when the bytes begin with a UTF-8 byte-order mark (and are longer than 2), else 0.
size_t utf8_bom_length(const uint8_t* bytes, size_t length);

// The execution-character-set byte of a basic source character (0 after a report).
uint8_t host_char_to_execution(cpp_processor* reader, uint32_t c);

// Converts `in` with the converter for `kind` (or back to the source character set when
// `reverse`); on success *out holds a new allocation the caller frees.
bool translate_string(cpp_processor* reader, const cpp_string* in, cpp_string* out,
                      cpp_token_kind kind, bool reverse);

// Whether the run is entirely valid UTF-8 of at most U+10FFFF (an empty run is).
bool valid_utf8_buffer(const uint8_t* bytes, size_t length);
// The length of the one valid UTF-8 character of at most U+10FFFF at the start of the run
// (1 to 4), with its code point; 0 when the run is empty or starts with anything else.
size_t valid_utf8_char_length(const uint8_t* bytes, size_t length, cppchar_t* code_point);
