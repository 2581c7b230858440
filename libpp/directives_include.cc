// #include, #include_next and #import, the header name they share with #pragma dependency
// and #embed, #line and line markers.
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "libpp/charset.h"
#include "libpp/errors.h"
#include "libpp/file_layer.h"
#include "libpp/interpret.h"
#include "libpp/lex.h"
#include "libpp/macro.h"
#include "libpp/reader.h"
#include "libutil/memory.h"

namespace {

bool is(const cpp_lexeme* token, tk kind) {
  return token->kind == kind_byte(kind);
}

const char* spelling(cpp_processor* reader, const cpp_lexeme* token) {
  return reinterpret_cast<const char*>(token_as_text(reader, token));
}

// The state of the line table that #line and line markers keep: the file name and the
// system-header kind of the newest ordinary map.
struct noted_map {
  const char* file;
  unsigned sysp;
};
// Copies the two fields instead of handing out the map, because the callers go on reading tokens,
// which can add to the line table, before they use them. With no ordinary map yet the result is an
// empty name and kind 0.
noted_map note_map(cpp_processor* reader) {
  const ordinary_map* map = linemap_last_ordinary_map(reader->line_table);
  return map != nullptr ? noted_map{map->to_file, map->sysp} : noted_map{"", 0};
}

// The file name of a narrow string converted without translation, or the empty string on
// failure.
bool line_file_name(cpp_processor* reader, const cpp_lexeme* token, std::string* name) {
  cpp_string from{token->value.text.length, token->value.text.text};
  cpp_string out{};
  if (!interpret_string(reader, &from, 1, &out, tk::STRING))
    return false;
  // The converted length counts the terminating null, so "a.c" comes back with length 4 and a name
  // of 3 characters is kept; a length of 0 gives an empty name instead of wrapping round.
  name->assign(reinterpret_cast<const char*>(out.text), out.length > 0 ? out.length - 1 : 0);
  std::free(const_cast<uint8_t*>(out.text));
  return true;
}

// Past the nesting limit the reading stops: every file on the stack, the main file too, is
// left at its end, so that each is popped when next read and none reports its open
// conditionals, whose ends lie in the text not read. A file that includes itself twice
// would otherwise stack 2^depth files; stopped, it costs at most the depth limit times the
// text before its first include. A traditional-mode directive is read from a copy laid over
// the current buffer, whose own end is kept aside until the directive is done.
void abandon_all_files(cpp_processor* reader) {
  for (cpp_input_buffer* buffer = reader->current_buffer; buffer != nullptr;
       buffer = buffer->previous) {
    buffer->next_line = buffer == reader->overlay_buffer ? reader->saved_limit : buffer->text_end;
    buffer->innermost_conditional = nullptr;
  }
}

// The shared body of the three include directives, which differ only in the kind passed through to
// stack_include_file. The name and the comment list belong to this function and are freed at its
// end.
void include_common(cpp_processor* reader, include_kind kind) {
  // Has to be set before the header name is read: read_header_name collects the comments after the
  // name, and they must arrive as tokens for that.
  reader->keep_comments = !reader->options.drop_comments;
  reader->directive_kind = 2;
  bool angle = false;
  const cpp_lexeme** comments = nullptr;
  location_t location = 0;
  char* name = read_header_name(reader, &angle, &comments, &location);
  // A null name means the error is already reported and no comment list was made, so there is
  // nothing to free.
  if (name == nullptr)
    return;
  const char* directive = current_directive_name(reader);
  if (name[0] == '\0') {
    cpp_report_with_line(reader, level_error, location, 0, "empty filename in #%s", directive);
  } else if (reader->line_table->depth >= reader->options.max_include_depth) {
    cpp_report(reader, level_error,
               "%<#include%> nested depth %u exceeds maximum of %u (use "
               "%<-fmax-include-depth=DEPTH%> to increase the maximum)",
               reader->line_table->depth, reader->options.max_include_depth);
    abandon_all_files(reader);
  } else {
    // The directive's line is used up before the new file is stacked, since from then on reading
    // continues in the file on top.
    skip_directive_rest(reader);
    // The hook gets a null comment list when comments are dropped. The name and the list are freed
    // below, so a hook that needs them later must make its own copy.
    if (reader->hooks.on_include != nullptr)
      reader->hooks.on_include(reader, reader->directive_line,
                               reinterpret_cast<const unsigned char*>(directive), name, angle,
                               comments);
    stack_include_file(reader, name, angle, kind, location);
  }
  std::free(name);
  std::free(comments);
}

} // namespace

// Called after the "<" has been read; joins token spellings up to the ">" and returns an allocated
// string that the caller frees. White space before a token becomes one space, while that before
// the ">" is lost: "< sys/a.h >" gives " sys/a.h".
char* glue_header_name(cpp_processor* reader) {
  size_t capacity = 1024;
  size_t length = 0;
  auto* text = static_cast<char*>(malloc_or_exit(capacity));
  for (;;) {
    const cpp_lexeme* token = next_non_padding_token(reader);
    if (is(token, tk::GREATER))
      break;
    // The text gathered so far is still returned as the name after this error, so the caller
    // carries on with it.
    if (is(token, tk::EOF_TOKEN) || is(token, tk::PRAGMA_EOL)) {
      cpp_report(reader, level_error, "missing terminating %<>%> character");
      // A module line ends in PRAGMA_EOL, which its reader still needs.
      if (is(token, tk::PRAGMA_EOL))
        _cpp_backup_tokens(reader, 1);
      break;
    }
    // The 2 leaves room for the space that may precede the token and for the terminating null. As
    // length never exceeds capacity, the doubled sum below is large enough in one step.
    size_t need = token_spelling_bound(token) + 2;
    if (length + need > capacity) {
      capacity = (capacity + need) * 2;
      text = static_cast<char*>(realloc_or_exit(text, capacity));
    }
    if (token->flags & WHITE_BEFORE)
      text[length++] = ' ';
    uint8_t* end = spell_token(reader, token, reinterpret_cast<uint8_t*>(text + length), true);
    length = static_cast<size_t>(reinterpret_cast<char*>(end) - text);
  }
  text[length] = 0;
  return text;
}

// Returns an allocated name without its delimiters, or null once an error is reported. The
// location is set in either case, the angle flag only on success, and the comment list only when
// comments are kept and asked for.
char* read_header_name(cpp_processor* reader, bool* angle, const cpp_lexeme*** comments,
                       location_t* location) {
  const cpp_lexeme* token = next_non_padding_token(reader);
  *location = token->location;
  const char* directive = current_directive_name(reader);
  bool pragma = directive == nullptr || std::strcmp(directive, "pragma") == 0;
  if (pragma)
    directive = "pragma KOB dependency";
  char* name = nullptr;
  // One character is cut from each end, so "a.h" with its quotes, 5 characters, becomes a.h. A raw
  // string is refused because its prefix and delimiters would not come off that way.
  if (is(token, tk::HEADER_NAME) || (is(token, tk::STRING) && token->value.text.text[0] != 'R')) {
    name = strndup_or_exit(reinterpret_cast<const char*>(token->value.text.text) + 1,
                           token->value.text.length - 2);
    *angle = is(token, tk::HEADER_NAME);
  } else if (is(token, tk::LESS)) {
    // A name produced by macro expansion arrives as separate tokens beginning with "<" and has to
    // be put together again.
    name = glue_header_name(reader);
    *angle = true;
  } else {
    cpp_report(reader, level_error, "%<#%s%> expects %<\"FILENAME\"%> or %<<FILENAME>%>",
               directive);
    return nullptr;
  }
  // More tokens may properly follow the name here, such as the parameters of #embed, so the rest
  // of the line is left for the caller to read.
  if (pragma || std::strcmp(directive, "embed") == 0)
    return name;
  if (comments != nullptr && !reader->options.drop_comments) {
    size_t capacity = 8, count = 0;
    auto* list = static_cast<const cpp_lexeme**>(malloc_or_exit(capacity * sizeof(void*)));
    for (;;) {
      const cpp_lexeme* t = _cpp_lex_token(reader);
      if (is(t, tk::EOF_TOKEN))
        break;
      if (is(t, tk::COMMENT)) {
        // One slot is kept back for the closing null: with capacity 8 the list grows when the
        // eighth comment arrives.
        if (count + 1 >= capacity) {
          capacity *= 2;
          list = static_cast<const cpp_lexeme**>(realloc_or_exit(list, capacity * sizeof(void*)));
        }
        // The list holds pointers to the lexer's tokens, not copies; freeing the list does not
        // free them.
        list[count++] = t;
      } else {
        cpp_report(reader, level_pedwarn, "extra tokens at end of #%s directive", directive);
      }
    }
    list[count] = nullptr;
    *comments = list;
  } else {
    check_directive_end(reader, reason_none);
  }
  return name;
}

void handle_include(cpp_processor* reader) {
  include_common(reader, include_directive);
}

void handle_import(cpp_processor* reader) {
  include_common(reader, include_import);
}

void handle_include_next(cpp_processor* reader) {
  cpp_input_buffer* b = reader->current_buffer;
  // The main file normally was not found through the search path, so there is no place in the path
  // to go on from and the directive acts as a plain #include. When the main file was itself
  // searched for, the search can continue.
  if (!reader->options.main_file_searched && b != nullptr && b->file != nullptr &&
      b->file == reader->main_file) {
    cpp_report(reader, level_warning, "%<#include_next%> in primary source file");
    include_common(reader, include_directive);
  } else {
    include_common(reader, include_next_directive);
  }
}

// Returns true when the text is not a plain decimal number, leaving *number unset. A leading zero
// does not mean octal: 010 is 10. A value too large is no failure; it is reduced modulo 2^32 and
// flagged in *wrapped.
bool parse_line_number(const uint8_t* digits, size_t length, uint32_t* number, bool* wrapped) {
  uint32_t value = 0;
  *wrapped = false;
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = digits[i];
    // A separator must stand between other characters and not follow another one: 1'000 gives
    // 1000, while 1''0 and 10' are rejected by the digit test below.
    if (c == '\'' && i > 0 && digits[i - 1] != '\'' && i + 1 < length)
      continue;
    if (c < '0' || c > '9')
      return true;
    uint32_t d = c - '0';
    // Tests before multiplying, so the check itself cannot overflow. 4294967295 passes, since
    // 4294967290 is not above 4294967295 - 5; with a last digit of 6 it is, and the value becomes
    // 0.
    if (value > 429496729u || value * 10u > 4294967295u - d)
      *wrapped = true;
    value = value * 10u + d;
  }
  *number = value;
  return false;
}

void handle_line(cpp_processor* reader) {
  noted_map noted = note_map(reader);
  uint32_t largest = reader->options.c99 ? 2147483647u : 32767u;
  const cpp_lexeme* token = get_expanded_token(reader);
  uint32_t number = 0;
  bool wrapped = false;
  if (is(token, tk::EOF_TOKEN)) {
    cpp_report(reader, level_error, "unexpected end of file after %<#line%>");
    return;
  }
  if (!is(token, tk::NUMBER) ||
      parse_line_number(token->value.text.text, token->value.text.length, &number, &wrapped)) {
    cpp_report(reader, level_error, "%qs after %<#line%> is not a positive integer",
               spelling(reader, token));
    return;
  }
  bool reported = false;
  if (number == 0 || number > largest || wrapped)
    reported = cpp_report_pedwarning(reader, reason_pedantic, "line number out of range");
  // A wrapped number differs from the one written (4294967297 becomes 1), so it is mentioned even
  // when the pedantic diagnostic was not given.
  if (!reported && wrapped)
    cpp_report(reader, level_warning, "line number out of range");

  // Without a file name, or when its conversion fails, the current name stays and only the line
  // number changes.
  std::string file = noted.file != nullptr ? noted.file : "";
  token = get_expanded_token(reader);
  if (is(token, tk::STRING) && token->value.text.text[0] == '"') {
    std::string name;
    if (line_file_name(reader, token, &name))
      file = name;
    check_directive_end(reader, reason_none);
  } else if (!is(token, tk::EOF_TOKEN)) {
    cpp_report(reader, level_error, "%qs is not a valid filename", spelling(reader, token));
    return;
  }
  skip_directive_rest(reader);
  // Made after the line is used up, so the number applies to the text that follows. The
  // system-header kind is passed on unchanged, as #line cannot alter it.
  notify_file_change(reader, LC_RENAME_VERBATIM, intern_file_name(reader, file.c_str()), number,
                     noted.sysp);
  reader->line_table->seen_line_directive = true;
}

// Reads one flag and accepts it only in rising order after the previous one: 2 must come first and
// 4 directly after 3. For "1 3 4" the calls pass 0, 1 and 3. Returns 0 at the end of the line or
// after an error.
unsigned read_linemarker_flag(cpp_processor* reader, unsigned previous) {
  const cpp_lexeme* token = _cpp_lex_token(reader);
  if (is(token, tk::EOF_TOKEN))
    return 0;
  if (is(token, tk::NUMBER) && token->value.text.length == 1) {
    // A character below '0' wraps to a huge unsigned value, so the upper bound rejects it as well.
    unsigned d = token->value.text.text[0] - '0';
    if (d > previous && d <= 4 && (d != 4 || previous == 3) && (d != 2 || previous == 0))
      return d;
  }
  cpp_report(reader, level_error, "invalid flag %qs in line directive", spelling(reader, token));
  return 0;
}

void handle_linemarker(cpp_processor* reader) {
  noted_map noted = note_map(reader);
  // The number has already been lexed when this is called; it is put back to be read again with
  // macro expansion.
  backup_lexed_tokens(reader, 1);
  const cpp_lexeme* token = get_expanded_token(reader);
  uint32_t number = 0;
  bool wrapped = false;
  if (!is(token, tk::NUMBER) ||
      parse_line_number(token->value.text.text, token->value.text.length, &number, &wrapped)) {
    cpp_report(reader, level_error, "%qs after %<#%> is not a positive integer",
               spelling(reader, token));
    return;
  }
  lc_reason reason = LC_RENAME_VERBATIM;
  unsigned kind = noted.sysp;
  std::string file = noted.file != nullptr ? noted.file : "";
  token = get_expanded_token(reader);
  if (!is(token, tk::EOF_TOKEN)) {
    if (!is(token, tk::STRING)) {
      cpp_report(reader, level_error, "%qs is not a valid filename", spelling(reader, token));
      return;
    }
    std::string name;
    if (line_file_name(reader, token, &name))
      file = name;
    unsigned flag = read_linemarker_flag(reader, 0);
    if (flag == 1) {
      reason = LC_ENTER;
      fake_include(reader, file.c_str());
      flag = read_linemarker_flag(reader, flag);
    } else if (flag == 2) {
      reason = LC_LEAVE;
      flag = read_linemarker_flag(reader, flag);
    }
    // A marker that names a file states the kind afresh: no flag gives 0, 3 gives 1, and 3 with 4
    // gives 2. A marker with only a number keeps the kind noted at the start.
    kind = 0;
    if (flag == 3) {
      kind = 1;
      flag = read_linemarker_flag(reader, flag);
      if (flag == 4)
        kind = 2;
    }
    reader->current_buffer->system_level = static_cast<uint8_t>(kind);
    check_directive_end(reader, reason_none);
  }
  skip_directive_rest(reader);
  line_table_record* set = reader->line_table;
  // A return is believed only if it names the file that included the current one; an empty name
  // stands for that file. Otherwise the marker is dropped before the line table is told of any
  // change.
  if (reason == LC_LEAVE) {
    const ordinary_map* map = linemap_last_ordinary_map(set);
    const ordinary_map* from = map != nullptr ? linemap_including_map(set, map) : nullptr;
    if (from == nullptr) {
      cpp_report_warning(reader, reason_none,
                         "file %qs linemarker ignored due to incorrect nesting", file.c_str());
      return;
    }
    if (file.empty())
      file = from->to_file;
    else if (file != from->to_file) {
      cpp_report_warning(reader, reason_none,
                         "file %qs linemarker ignored due to incorrect nesting", file.c_str());
      return;
    }
  }
  set->highest_location--;
  notify_file_change(reader, reason, intern_file_name(reader, file.c_str()), number, kind);
  set->seen_line_directive = true;
}

// Returns the path held by the file record, which the caller must not free, or null when the unit
// is not found or has an error.
const char* cpp_take_header_unit(cpp_processor* reader, const char* name, bool angle,
                                 location_t location) {
  cpp_source_file* file = find_header_unit(reader, name, angle, location);
  if (file == nullptr || file->error_number != 0)
    return nullptr;
  // Closed, and marked closed: a later stacking opens the file again.
  if (file->fd > 0)
    close(file->fd);
  file->fd = -1;
  file->header_unit = 1;
  mark_once_only(reader, file);
  return file->path;
}
