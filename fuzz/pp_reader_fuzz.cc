// A preprocessor reader over arbitrary bytes, read to its end with every lexer warning on.
// The first byte picks the language (extended C90, strict C17, C++20 or assembler) and the
// switches (trigraph replacement, kept comments, the whitespace styles, the fallthrough
// level, header-name context, the bidirectional and invalid-UTF-8 report forms); the rest is
// the file. Every Unicode check is on. Reading must end, never crash or read outside the
// text and its padding, and every token must spell within its bound and go through paste
// avoidance against the token before it; every NUMBER is classified, and an integer's value
// at an int_precision from 1 to 128 must come back trimmed to it. Every input starts with
// the same definitions of every shape, made before the file is entered; the text's own
// directive lines define and undefine more, the text is followed by invocations of the
// prelude's macros made from the input (nested and unterminated), everything is read after
// macro expansion, and at the end every macro's definition text is built and the unused
// ones are reported. Then come #if and #elif lines whose expressions are made from the input
// (deep, unbalanced, with every operator, defined, assertions and broken tokens), and
// conditional directives that may not match; evaluation uses the reader's heap stack only.
// The standard macros are defined and a deferred pragma registered; last come #pragma,
// _Pragma and #embed lines made from the input (random parameters, base64 data and
// __has_embed).
// The main file, the headers it includes and the resource it embeds come from a small tree
// in memory, served through the file layer's open function: guarded, once-only, identical
// and unreadable headers, #include_next along the search chains, line directives and
// markers, a header that includes itself to the nesting limit, "in.h", which holds the input
// once more, and "e/r.bin" on the embed chain, which holds up to 300 bytes of it.
// Each input is read four times: as above, with C++ module control lines on, in
// directives-only mode (module lines on in C++20), where every text passed on
// must lie in readable memory and every token must be of a kind the lexer makes, and in
// traditional mode, line by line, where every logical line must lie in the output buffer.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "libpp/builtins.h"
#include "libpp/charset.h"
#include "libpp/directives_only.h"
#include "libpp/file_layer.h"
#include "libpp/if-expressions.h"
#include "libpp/lex.h"
#include "libpp/macro.h"
#include "libpp/symtab.h"
#include "libpp/traditional-mode.h"

namespace {

// The tree; "fuzz.c" and "in.h" are filled in for each input.
struct memory_file {
  const char* path;
  std::string text;
};
memory_file tree[] = {
    {"fuzz.c", ""},
    {"in.h", ""},
    {"a.h", "#ifndef A_H\n#define A_H\nint a;\n#endif\n"},
    {"guard.h", "#ifndef GUARD_H\n#define GUARD_HH\nint g;\n#endif\n"},
    {"q/b.h", "#include_next <b.h>\n#include \"a.h\"\nint qb;\n"},
    {"i/b.h", "#import <s.h>\nint ib;\n#line 40 \"renamed.h\"\n# 7 \"marked.h\" 1 3 4\nm\n"},
    {"s/s.h", "#include \"d.h\"\nint s;\n# 3 \"s/s.h\" 2\n"},
    {"d.h", "int d;\n"},
    {"q/d.h", "int d;\n"},
    {"s/d.h", "int d;\n"},
    {"loop.h", "#include \"loop.h\"\n"},
    {"noread.h", ""},
    {"e/r.bin", ""},
};

// Opens of one input: a file that includes itself twice stops the reading at the nesting
// limit, but one that does so only below a level it tests (__INCLUDE_LEVEL__) stacks
// 2^level files; past this many opens every file is missing.
constexpr unsigned open_limit = 2000;
unsigned opens = 0;

// Opens a file of the tree as a descriptor of anonymous memory; anything else is missing.
int open_in_memory(const char* path, int, mode_t) {
  if (++opens > open_limit) {
    errno = ENOENT;
    return -1;
  }
  for (const memory_file& f : tree) {
    if (std::strcmp(f.path, path) != 0)
      continue;
    if (std::strcmp(path, "noread.h") == 0) {
      errno = EACCES;
      return -1;
    }
    int fd = memfd_create("pp_reader", MFD_CLOEXEC);
    if (fd < 0)
      abort();
    if (write(fd, f.text.data(), f.text.size()) != static_cast<ssize_t>(f.text.size()) ||
        lseek(fd, 0, SEEK_SET) != 0)
      abort();
    return fd;
  }
  errno = ENOENT;
  return -1;
}

bool quiet(cpp_processor*, int32_t, int32_t, ranged_location*, const char*, va_list*) {
  return true;
}

void on_comment(cpp_processor*, location_t, const unsigned char* text, size_t length) {
  if (length < 2 || text[0] != '/')
    abort();
}

// One definition of each shape: object-like, empty, with parameters, variadic (anonymous and
// named), stringifying, pasting (also a run of pastes), recursive, with __VA_OPT__ and comma
// elision.
const char* const prelude[] = {
    "OBJ=1 + 2",
    "EMPTY=",
    "F(a)=a",
    "G(a,b)=(a) * (b)",
    "H()=h",
    "V(...)=__VA_ARGS__",
    "W(x,...)=x __VA_OPT__(, ) __VA_ARGS__",
    "N(x...)=x",
    "S(x)=#x",
    "P(a,b)=a ## b",
    "Q(a)=a ## ## a",
    "R=R F(R)",
    "VS(...)=#__VA_OPT__(__VA_ARGS__)",
    "E(fmt,...)=f(fmt, ## __VA_ARGS__)",
    "CAT(a,b)=P(a, b) S(b)",
};

// Invocations of the prelude's macros with slices of the input as arguments: each slice
// picks a macro by its first byte, and an odd first byte leaves the invocation open, so that
// the next one nests inside it (or the text ends it unterminated).
std::string invocations(const uint8_t* data, size_t size) {
  static const char* const names[] = {"F", "G", "H", "V",  "W", "N",  "S",
                                      "P", "Q", "R", "VS", "E", "CAT"};
  std::string text;
  size_t open = 0;
  size_t pieces = size < 8 ? size : 8;
  for (size_t i = 0; i < pieces; ++i) {
    size_t begin = size * i / pieces;
    size_t end = size * (i + 1) / pieces;
    uint8_t pick = data[begin];
    text += names[pick % (sizeof names / sizeof names[0])];
    text += '(';
    for (size_t k = begin + 1; k < end; ++k)
      text += data[k] == '\n' || data[k] == '#' ? ' ' : static_cast<char>(data[k]);
    if (pick & 1)
      ++open;
    else
      text += ")";
  }
  if (size != 0 && (data[0] & 2))
    text.append(open, ')');
  return text + "\n";
}

// #if, #elif, #else and #endif lines from the input: each byte picks a piece of an
// expression or ends the line with a conditional directive; a run of high bytes nests
// parentheses deeply.
std::string conditionals(const uint8_t* data, size_t size) {
  static const char* const pieces[] = {"(",
                                       ")",
                                       "1",
                                       "0",
                                       "+",
                                       "-",
                                       "*",
                                       "/",
                                       "%",
                                       "<<",
                                       ">>",
                                       "?",
                                       ":",
                                       ",",
                                       "&&",
                                       "||",
                                       "!",
                                       "~",
                                       "==",
                                       "!=",
                                       "<",
                                       ">=",
                                       "&",
                                       "|",
                                       "^",
                                       "=",
                                       "'a'",
                                       "'\\377'",
                                       "0u",
                                       "-1",
                                       "1.0",
                                       "defined",
                                       "OBJ",
                                       "X",
                                       "#machine",
                                       "#machine(x86)",
                                       "0x7fffffffffffffff",
                                       "F(1)",
                                       "defined(OBJ",
                                       "true",
                                       "\"s\"",
                                       "2i",
                                       "__LINE__",
                                       "18446744073709551615u"};
  static const char* const ends[] = {"\n#if ", "\n#elif ", "\n#else\n#if ", "\n#endif\n#if ",
                                     "\n#ifdef OBJ\n#elifdef X\n#elifndef F\n#if "};
  constexpr size_t piece_count = sizeof pieces / sizeof pieces[0];
  std::string text = "#assert machine(x86)\n#if ";
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = data[i];
    if (b >= 0xF0) {
      text.append(static_cast<size_t>(b - 0xEF) * 40, '(');
    } else if (b >= 0xE0) {
      text += ends[b % (sizeof ends / sizeof ends[0])];
    } else {
      text += pieces[b % piece_count];
      text += ' ';
    }
  }
  return text + "\n";
}

// Pragma, _Pragma and #embed lines from the input: each byte picks a piece; the resource
// <r.bin> is found on the embed chain as "e/r.bin" of the tree.
std::string pragma_and_embed_lines(const uint8_t* data, size_t size) {
  static const char* const pieces[] = {"\n#pragma ",
                                       "\n_Pragma(",
                                       "\n#embed <r.bin> ",
                                       "\n#embed \".\" olm::base64(",
                                       "\n#if __has_embed(<r.bin> ",
                                       "\n#endif\n",
                                       "once ",
                                       "push_macro(\"OBJ\") ",
                                       "pop_macro(\"OBJ\") ",
                                       "KOB poison ZZ ",
                                       "KOB system_header ",
                                       "KOB warning \"w\" ",
                                       "KOB error ",
                                       "KOB dependency \"d.h\" ",
                                       "fz x OBJ ",
                                       "\"fz x\") ",
                                       "\"KOB poison Y\") ",
                                       "u8\"once\") ",
                                       "limit(",
                                       "prefix(",
                                       "suffix(",
                                       "if_empty(",
                                       "olm::offset(",
                                       "__olm__::__base64__(",
                                       "foo(",
                                       "::",
                                       "(",
                                       ")",
                                       "[",
                                       "]",
                                       "{",
                                       "}",
                                       ",",
                                       "\"AQID\" ",
                                       "\"AQ==\" ",
                                       "\"\" ",
                                       "\"!x\" ",
                                       "0 ",
                                       "1 ",
                                       "3 ",
                                       "70 ",
                                       "-1 ",
                                       "defined ",
                                       "OBJ ",
                                       "__COUNTER__ ",
                                       "__FILE__ ",
                                       "__LINE__ "};
  constexpr size_t piece_count = sizeof pieces / sizeof pieces[0];
  std::string text;
  for (size_t i = 0; i < size; ++i)
    text += pieces[data[i] % piece_count];
  return text + "\n";
}

int check_definition(cpp_processor* reader, cpp_ident_node* node, void*) {
  if (node->ident_type == IDT_USER_MACRO && macro_definition_text(reader, node) == nullptr)
    abort();
  return warn_if_unused_macro(reader, node, nullptr);
}

// A token handed out outside the token loop: a kind the lexer makes, spelled within bounds.
void check_token(cpp_processor* reader, const cpp_lexeme* token) {
  if (token->kind == kind_byte(tk::PRAGMA) || token->kind == kind_byte(tk::PRAGMA_EOL) ||
      token->kind == kind_byte(tk::EOF_TOKEN))
    return;
  if (category_of(token->kind) == category_none)
    abort();
  const uint8_t* spelling = token_as_text(reader, token);
  if (std::strlen(reinterpret_cast<const char*>(spelling)) > token_spelling_bound(token))
    abort();
}

unsigned char passed_checksum;

void check_directive_only_task(cpp_processor* reader, int task, void* data, ...) {
  va_list args;
  va_start(args, data);
  if (task == directive_only_print) {
    va_arg(args, unsigned);
    const auto* text = va_arg(args, const uint8_t*);
    size_t length = va_arg(args, size_t);
    if (text == nullptr && length != 0)
      abort();
    for (size_t i = 0; i < length; ++i)
      passed_checksum = static_cast<unsigned char>(passed_checksum + text[i]);
  } else if (task == directive_only_token) {
    check_token(reader, va_arg(args, const cpp_lexeme*));
  } else if (task != directive_only_location) {
    abort();
  }
  va_end(args);
}

enum class read_variant { tokens, module_lines, directives_only, traditional };

// The logical lines of traditional preprocessing, each read back byte by byte.
void read_logical_lines(cpp_processor* reader) {
  size_t lines = 0;
  while (trad_read_logical_line(reader) && ++lines < 1000000) {
    const trad_buffer& out = reader->trad_output;
    if (out.cur < out.base || out.cur > out.limit)
      abort();
    for (const uint8_t* p = out.base; p < out.cur; ++p)
      passed_checksum = static_cast<unsigned char>(passed_checksum + *p);
  }
}

void read_input(const uint8_t* data, size_t size, read_variant variant) {
  const uint8_t mode = data[0];
  opens = 0;
  static const c_lang languages[] = {CLK_GNUC89, CLK_STDC17, CLK_CXX20, CLK_ASM};
  line_table_record table{};
  line_table_init(&table, BUILTINS_LOCATION);
  // Short token ranges packed into the locations, long ones in the ad-hoc table.
  table.default_range_bits = (mode & 0x80) ? 5 : 0;
  line_table = &table;
  cpp_processor* reader = cpp_create_processor(languages[mode & 3], nullptr, &table);
  cpp_option_set* o = cpp_get_options(reader);
  reader->hooks.on_diagnostic = quiet;
  reader->hooks.on_comment = on_comment;
  o->warn_nested_comment = 1;
  o->warn_trigraph_use = 1;
  o->warn_cxx_operator_names = 1;
  o->pedantic_mode = 1;
  o->c90_compat_warning = 1;
  o->replace_trigraphs = (mode & 0x04) != 0;
  o->drop_comments = (mode & 0x08) == 0;
  o->leading_whitespace_style = (mode >> 4) & 3;
  o->trailing_whitespace_style = (mode >> 6) & 1 ? 2 : 1;
  o->fallthrough_comment_level = 1 + ((mode >> 5) & 3);
  o->bidi_warning = (mode & 0x10) ? 5 : 7;
  o->invalid_utf8_warning = 1 + ((mode >> 6) & 1);
  o->normalization_level = 0;
  o->cxx11_compat_warning = 1;
  o->warn_suffix_underscore = 1;
  o->warn_traditional = 1;
  o->warn_long_long_use = 1;
  o->warn_unused_macros = 1;
  o->warn_keyword_macro = 1;
  o->warn_undefined_identifiers = 1;
  o->warn_sign_change = 1;
  o->warn_defined_in_macros = 1;
  o->warn_header_guard = 1;
  o->module_lines = variant == read_variant::module_lines ||
                    (variant == read_variant::directives_only && (mode & 3) == 2);
  o->directives_only = variant == read_variant::directives_only;
  o->traditional_mode = variant == read_variant::traditional;
  cpp_apply_options(reader);
  // Include directives of the input open no file of the machine, only the tree: the quote
  // chain "q", then "i" and "s" for angle brackets (system headers, "s" of C).
  set_file_open_function(open_in_memory);
  static cpp_search_dir dirs[3];
  dirs[0] = {&dirs[1], "q", 1, 0, nullptr, nullptr};
  dirs[1] = {&dirs[2], "i", 1, 1, nullptr, nullptr};
  dirs[2] = {nullptr, "s", 1, 2, nullptr, nullptr};
  static cpp_search_dir embed_dir = {nullptr, "e", 1, 0, nullptr, nullptr};
  cpp_set_search_chains(reader, &dirs[0], &dirs[1], &embed_dir, false);
  // Character constants in #if are interpreted through the converters, as a client opens them.
  init_reader_converters(reader);
  cpp_register_deferred_pragma(reader, "fz", "x", 1, (mode & 0x40) != 0, false);
  cpp_define_standard_macros(reader, true);
  for (const char* text : prelude)
    cpp_define(reader, text);
  reader->keep_comments = !o->drop_comments;
  reader->header_name_ok = (mode & 0x20) != 0;

  // The main file is the input, then invocations of the prelude's macros made from it.
  std::string whole(reinterpret_cast<const char*>(data + 1), size - 1);
  tree[1].text = whole;
  tree[sizeof tree / sizeof tree[0] - 1].text.assign(reinterpret_cast<const char*>(data),
                                                     size < 300 ? size : 300);
  whole += "\n" + invocations(data + 1, size - 1);
  whole += conditionals(data + 1, size - 1);
  whole += pragma_and_embed_lines(data + 1, size - 1);
  tree[0].text = whole;
  cpp_open_main_file(reader, "fuzz.c", false);

  if (variant == read_variant::directives_only)
    cpp_directive_only_process(reader, nullptr, check_directive_only_task);
  else if (variant == read_variant::traditional)
    read_logical_lines(reader);
  cpp_lexeme previous{};
  bool have_previous = false;
  size_t count = 0;
  for (;;) {
    const cpp_lexeme* token = get_expanded_token(reader);
    if (token->kind == kind_byte(tk::EOF_TOKEN))
      break;
    if (token->kind == kind_byte(tk::PADDING))
      continue;
    // Expansions can grow without bound (a macro using its argument twice, nested); enough.
    if (++count > 1000000)
      break;
    // A deferred pragma's line is the client's to read.
    if (token->kind == kind_byte(tk::PRAGMA) || token->kind == kind_byte(tk::PRAGMA_EOL))
      continue;
    token_category category = category_of(token->kind);
    if (category == category_none)
      abort();
    // A spelling fits its bound (an identifier may hold U+0000 after an error, so the
    // length is what is written before the first NUL).
    const uint8_t* spelling = token_as_text(reader, token);
    if (std::strlen(reinterpret_cast<const char*>(spelling)) > token_spelling_bound(token))
      abort();
    if (have_previous)
      needs_space_between(reader, &previous, token);
    if (token->kind == kind_byte(tk::NUMBER)) {
      unsigned precision = 1 + static_cast<unsigned>((count * 37 + mode) % 128);
      o->int_precision = precision;
      const uint8_t* suffix = nullptr;
      number_class word = cpp_number_classify(reader, token, &suffix, token->location);
      if (suffix != nullptr && (suffix < token->value.text.text ||
                                suffix > token->value.text.text + token->value.text.length))
        abort();
      if ((word & NUMF_CATEGORY) == NUMF_INTEGER) {
        cpp_number_value v = cpp_number_to_value(reader, token, word);
        if ((precision <= 64 && v.high != 0) || (precision < 64 && (v.low >> precision) != 0) ||
            (precision > 64 && precision < 128 && (v.high >> (precision - 64)) != 0))
          abort();
      }
    }
    previous = *token;
    have_previous = true;
  }

  cpp_for_each_identifier(reader, check_definition, nullptr);
  cpp_destroy_processor(reader);
  line_table_release(&table);
  line_table = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  read_input(data, size, read_variant::tokens);
  read_input(data, size, read_variant::module_lines);
  read_input(data, size, read_variant::directives_only);
  read_input(data, size, read_variant::traditional);
  return 0;
}
