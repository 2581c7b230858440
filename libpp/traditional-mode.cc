// Traditional mode: the text scanner that stands in for the token pipeline, the overlay of
// an input buffer by scanned directive text, and traditional macro definitions.
#include "libpp/traditional-mode.h"

#include <cstdlib>
#include <cstring>

#include "libpp/builtins.h"
#include "libpp/errors.h"
#include "libpp/lex.h"
#include "libpp/macro.h"
#include "libpp/symtab.h"
#include "libutil/char_class.h"
#include "libutil/memory.h"

namespace {

// Expands macros directly on characters: trad_scan_logical_line copies a line byte by byte into
// the reader's trad_output and looks up names on the way. A replacement is pushed as a text
// context ended by a newline; the same loop reads it next and returns to the outer text at that
// newline. Function-like invocations are first collected in the output, then cut out and replaced
// by their substituted text. Definitions run through the same loop, which splits the replacement
// into blocks at its parameters. The output may move when it grows, so an invocation is remembered
// by offsets.
enum scan_state {
  SCAN_NORMAL,
  SCAN_AWAIT_OPEN_PAREN,  // a function-like macro's name was seen; "(" may follow
  SCAN_IN_ARGUMENTS,      // inside the argument list of an invocation
  SCAN_AFTER_DEFINED,     // in #if, after defined
  SCAN_IN_DEFINED_PARENS, // after defined and "("
  SCAN_AFTER_HASH,        // in #if, after "#" (an assertion)
  SCAN_AFTER_PREDICATE,   // after the predicate's name
  SCAN_IN_ANSWER,         // inside the parenthesized answer
};

// A function-like invocation being collected: offsets into the output buffer.
struct funlike_call {
  // Holds the arg_ends array; the scanner releases it when another function-like name is met or
  // the line is finished.
  pool_buffer* buffer = nullptr;
  size_t* arg_ends = nullptr; // [0] the first argument's start; [k] just after separator k
  cpp_ident_node* node = nullptr;
  // Where the macro's name begins in the output. Cutting the output back to here removes the whole
  // invocation.
  size_t name_offset = 0;
  location_t line = 0;
  unsigned param_count = 0;
  // Counts the commas seen so far; the closing ")" adds the last argument.
  unsigned argc = 0;
};

// Past this many contexts a function-like macro met again inside its own expansion is
// recursion.
constexpr unsigned max_funlike_contexts = 20;

// Readable bytes past the end of text the lexer may read.
constexpr size_t lookahead_padding = 16;

// Bytes of a block's header: the 32-bit text length and the 16-bit parameter number.
constexpr size_t block_header = 6;

const char* name_of(const cpp_ident_node* node) {
  return reinterpret_cast<const char*>(node->entry.spelling);
}

// The header and text rounded up to a multiple of 8, so that the next block starts aligned: a text
// of 2 bytes takes 8, one of 3 bytes takes 16.
size_t block_size(size_t text_length) {
  return (text_length + block_header + 7) & ~size_t{7};
}

struct block_view {
  uint32_t length;
  uint16_t param;
  const uint8_t* text;
};

// The text starts 6 bytes into the block. Copying the fields out with memcpy avoids reading raw
// pool bytes through pointers of other types.
block_view read_block(const uint8_t* p) {
  block_view b;
  std::memcpy(&b.length, p, 4);
  std::memcpy(&b.param, p + 4, 2);
  b.text = p + block_header;
  return b;
}

size_t out_offset(const cpp_processor* reader) {
  return static_cast<size_t>(reader->trad_output.cur - reader->trad_output.base);
}

// The built-ins that take a parenthesized operand. __has_feature, __has_extension and
// __has_embed are among them: as object-like names their operand would be read past the
// scanner or left behind their value.
bool is_builtin_funlike(uint32_t kind) {
  return kind == BUILTIN_HAS_ATTRIBUTE || kind == BUILTIN_HAS_STD_ATTRIBUTE ||
         kind == BUILTIN_HAS_BUILTIN || kind == BUILTIN_HAS_INCLUDE ||
         kind == BUILTIN_HAS_INCLUDE_NEXT || kind == BUILTIN_HAS_FEATURE ||
         kind == BUILTIN_HAS_EXTENSION || kind == BUILTIN_HAS_EMBED;
}

// The definition of a user macro, loaded and completed; null when it cannot be had.
cpp_macro_def* user_macro(cpp_processor* reader, cpp_ident_node* node) {
  auto* macro = static_cast<cpp_macro_def*>(node->ident_value.macro);
  // No definition is attached yet, so a deferred one is loaded now; the load can fail as well,
  // hence the second test.
  if (macro == nullptr)
    macro = load_deferred_macro(reader, node, reader->line_table->highest_line);
  if (macro != nullptr)
    complete_lazy_macro(reader, macro);
  return macro;
}

bool is_macro(cpp_processor* reader, cpp_ident_node* node) {
  if (node->ident_type == IDT_BUILTIN_MACRO)
    return true;
  return node->ident_type == IDT_USER_MACRO && user_macro(reader, node) != nullptr;
}

// Call it on names that is_macro has accepted: for a user macro the definition is dereferenced
// without a null test.
bool is_funlike(const cpp_ident_node* node) {
  if (node->ident_type == IDT_BUILTIN_MACRO)
    return is_builtin_funlike(node->ident_value.builtin_kind);
  return static_cast<const cpp_macro_def*>(node->ident_value.macro)->function_like;
}

// Room for n more bytes of output, and for closing an unterminated comment and a NUL.
void trad_reserve_output(cpp_processor* reader, size_t n) {
  trad_buffer& out = reader->trad_output;
  n += 3;
  if (static_cast<size_t>(out.limit - out.cur) >= n)
    return;
  size_t used = static_cast<size_t>(out.cur - out.base);
  // Grows by half beyond the need, so that long lines do not reallocate at each step: 100 bytes
  // used and 53 needed give 229.
  size_t size = (used + n) * 3 / 2;
  // The lexer reads directive text laid over a buffer with the lookahead it uses on file
  // text, which is followed by readable padding.
  out.base = static_cast<uint8_t*>(realloc_or_exit(out.base, size + lookahead_padding));
  // The limit leaves out the padding, which is there to be read past the text and is not room for
  // output.
  out.limit = out.base + size;
  out.cur = out.base + used;
}

// Copies the identifier at *cursor to the output and looks it up; *cursor moves past it.
cpp_ident_node* trad_cut_identifier(cpp_processor* reader, const uint8_t** cursor) {
  // The first character is copied untested, so the caller must have checked that an identifier
  // starts here. Room is not checked either: it comes from the reservation made for the line.
  trad_buffer& out = reader->trad_output;
  const uint8_t* p = *cursor;
  uint8_t* start = out.cur;
  do
    *out.cur++ = *p++;
  while (is_identifier_char(*p));
  *cursor = p;
  return cpp_lookup_identifier(reader, start, static_cast<size_t>(out.cur - start));
}

// The comment whose "*" is at `star` (its "/" already copied): skipped, and dropped, kept or
// made one blank. Answers the position after it.
const uint8_t* trad_copy_comment(cpp_processor* reader, const uint8_t* star, bool in_define) {
  const cpp_option_set& o = reader->options;
  trad_buffer& out = reader->trad_output;
  // Taken before skipping, because a comment in the file can run over several lines and the error
  // belongs to its first.
  location_t start_line = reader->line_table->highest_line;
  bool unterminated = false;
  const uint8_t* end;
  // An outer context means that the comment lies in pushed text, which is scanned in place;
  // otherwise the input buffer has to move along with it.
  if (reader->current_context->outer != nullptr) {
    // Replacement text holds one line, ended by a newline.
    const uint8_t* p = star + 1;
    if (*p == '/')
      ++p;
    for (;;) {
      // The newline is left unread, since the scanner needs it to pop this context.
      if (*p == '\n') {
        unterminated = true;
        break;
      }
      if (*p == '*' && p[1] == '/') {
        p += 2;
        break;
      }
      ++p;
    }
    end = p;
  } else {
    cpp_input_buffer* buffer = reader->current_buffer;
    buffer->position = star;
    unterminated = skip_comment_block(reader);
    end = buffer->position;
  }
  if (unterminated)
    cpp_report_with_line(reader, level_error, start_line, 0, "unterminated comment");

  bool copy;
  if (reader->directive_kind) {
    if (!in_define) {
      out.cur[-1] = ' ';
      copy = false;
    } else {
      copy = !o.drop_comments_in_macros;
    }
  } else {
    copy = !o.drop_comments;
  }
  if (!copy) {
    if (!reader->directive_kind || in_define)
      out.cur--;
    return end;
  }
  std::memcpy(out.cur, star, static_cast<size_t>(end - star));
  out.cur += end - star;
  // Closes the copied comment so that it cannot swallow the output that follows;
  // trad_reserve_output has set these two bytes aside.
  if (unterminated) {
    *out.cur++ = '*';
    *out.cur++ = '/';
  }
  return end;
}

// Copies horizontal space (and comments, when skipping them) from p; answers the first
// other character's position.
const uint8_t* trad_copy_spacing(cpp_processor* reader, const uint8_t* p, bool skip_comments) {
  trad_buffer& out = reader->trad_output;
  for (;;) {
    if (is_hspace_char(*p)) {
      *out.cur++ = *p++;
    } else if (skip_comments && p[0] == '/' && p[1] == '*') {
      *out.cur++ = '/';
      // The "/" went to the output first because trad_copy_comment rewrites or removes that byte.
      p = trad_copy_comment(reader, p + 1, false);
    } else {
      return p;
    }
  }
}

// True (after reporting) when expanding the node now would recurse.
bool trad_recursion_check(cpp_processor* reader, cpp_ident_node* node) {
  if (!(node->ident_flags & IDF_EXPANDING))
    return false;
  // An object-like macro met inside its own expansion would expand again without end, so the flag
  // alone proves recursion.
  bool recursion = !is_funlike(node);
  if (!recursion) {
    unsigned count = 0;
    // A function-like macro may properly reappear while it is being expanded, so the walk goes
    // outward and ignores the 20 innermost contexts. Finding the macro at the 21st or further out
    // counts as recursion.
    for (const cpp_macro_context* c = reader->current_context; c != nullptr; c = c->outer) {
      if (++count > max_funlike_contexts && context_macro(c) == node) {
        recursion = true;
        break;
      }
    }
  }
  if (recursion)
    cpp_report(reader, level_error, "detected recursion whilst expanding macro %qs", name_of(node));
  return recursion;
}

// `length` bytes of text followed by a newline, in the unaligned pool, pushed as the node's
// text context.
void push_copied_text(cpp_processor* reader, cpp_ident_node* node, const uint8_t* text,
                      size_t length) {
  // The final newline is the mark at which the scanner pops the context; it is not part of the
  // length passed on.
  uint8_t* copy = alloc_unaligned(reader, length + 1);
  std::memcpy(copy, text, length);
  copy[length] = '\n';
  push_text_context(reader, node, copy, length);
}

// For text that needs no substitution. A user macro must have no parameters here, since with
// parameters its expansion is a chain of blocks and not plain text.
void trad_push_replacement(cpp_processor* reader, cpp_ident_node* node) {
  if (node->ident_type == IDT_BUILTIN_MACRO) {
    const uint8_t* text = _cpp_builtin_macro_text(reader, node, reader->line_table->highest_line);
    push_copied_text(reader, node, text, std::strlen(reinterpret_cast<const char*>(text)));
    return;
  }
  auto* macro = static_cast<cpp_macro_def*>(node->ident_value.macro);
  macro->used = 1;
  // No copy is needed: trad_save_replacement stored this text with its newline, and token_count
  // holds its length in bytes.
  push_text_context(reader, node, trad_expansion(macro), macro->token_count);
}

// The output so far (base to cur) as the macro's replacement: its plain text, or one more
// block ending with parameter k (0 for the last block, which commits them).
void trad_save_replacement(cpp_processor* reader, cpp_macro_def* macro, unsigned k) {
  trad_buffer& out = reader->trad_output;
  size_t length = out_offset(reader);
  // Without parameters there is a single call, at the end of the definition, and the text is kept
  // whole.
  if (macro->param_count == 0) {
    uint8_t* text = alloc_unaligned(reader, length + 1);
    std::memcpy(text, out.base, length);
    text[length] = '\n';
    set_trad_expansion(macro, text);
    macro->token_count = static_cast<uint32_t>(length);
    return;
  }
  // Blocks gather in the uncommitted front of the aligned pool, with token_count as the bytes used
  // so far. For f(a) defined as "x a y" they are "x " with parameter 1 and " y" with parameter 0,
  // 8 bytes each, so token_count ends at 16.
  size_t size = block_size(length);
  // Asks for the whole chain and not just the new block, as the blocks must stay contiguous.
  // Nothing else may commit aligned memory until the last block is in, or the next one would land
  // in the wrong place.
  reserve_aligned(reader, macro->token_count + size);
  uint8_t* p = reader->aligned_buffer->front + macro->token_count;
  std::memset(p, 0, size);
  uint32_t length32 = static_cast<uint32_t>(length);
  uint16_t param = static_cast<uint16_t>(k);
  std::memcpy(p, &length32, 4);
  std::memcpy(p + 4, &param, 2);
  std::memcpy(p + block_header, out.base, length);
  macro->token_count += static_cast<uint32_t>(size);
  // The saved text leaves the output, so the next block starts from an empty one.
  out.cur = out.base;
  if (k == 0)
    set_trad_expansion(macro,
                       static_cast<const uint8_t*>(commit_aligned(reader, macro->token_count)));
}

// Copies argument text into a replacement that is inside quotes: double quotes get a
// backslash, and so do backslashes inside the argument's own strings.
uint8_t* copy_quoted_argument(uint8_t* d, const uint8_t* arg, size_t length) {
  // The argument "a\n" with its quotes comes out as \"a\\n\". In the worst case each byte gains a
  // backslash, which is why the caller allows twice the argument's length.
  bool in_string = false;
  for (size_t i = 0; i < length; ++i) {
    uint8_t b = arg[i];
    if (b == '"') {
      *d++ = '\\';
      // A quote after a backslash belongs to the string's contents and leaves the string state as
      // it is.
      if (i == 0 || arg[i - 1] != '\\')
        in_string = !in_string;
    } else if (b == '\\' && in_string) {
      *d++ = '\\';
    }
    *d++ = b;
  }
  return d;
}

// Pushes the replacement of a user macro with parameters, its arguments substituted.
void push_substituted_replacement(cpp_processor* reader, cpp_ident_node* node,
                                  const cpp_macro_def* macro, const funlike_call& call) {
  const uint8_t* out = reader->trad_output.base;
  // Argument k runs from offset k-1 up to the separator before offset k. For "f(ab,c)" at the
  // start of the output the offsets are 2, 5 and 7, so the lengths are 5-2-1 = 2 and 7-5-1 = 1.
  auto argument = [&](unsigned k, size_t* length) {
    *length = call.arg_ends[k] - call.arg_ends[k - 1] - 1;
    return out + call.arg_ends[k - 1];
  };
  const uint8_t* blocks = trad_expansion(macro);
  size_t total = 0;
  // The first pass adds up an upper bound, taking arguments at double length in case they land
  // inside quotes; the second pass writes without further checks.
  for (const uint8_t* p = blocks;;) {
    block_view b = read_block(p);
    total += b.length;
    if (b.param == 0)
      break;
    size_t length;
    argument(b.param, &length);
    total += 2 * length;
    p += block_size(b.length);
  }
  pool_buffer* buffer = get_pool_buffer(reader, total + 1);
  uint8_t* d = buffer->base;
  bool in_quotes = false;
  for (const uint8_t* p = blocks;;) {
    block_view b = read_block(p);
    // Double quotes in the replacement flip the state, which carries over from block to block
    // because a parameter may stand in the middle of a string.
    for (uint32_t i = 0; i < b.length; ++i)
      in_quotes ^= b.text[i] == '"';
    std::memcpy(d, b.text, b.length);
    d += b.length;
    if (b.param == 0)
      break;
    size_t length;
    const uint8_t* arg = argument(b.param, &length);
    if (in_quotes) {
      d = copy_quoted_argument(d, arg, length);
    } else {
      std::memcpy(d, arg, length);
      d += length;
    }
    p += block_size(b.length);
  }
  *d = '\n';
  push_text_context(reader, node, buffer->base, static_cast<size_t>(d - buffer->base));
  // Comes after the push, when current_context is the new context, which thereby takes charge of
  // the buffer holding its text.
  reader->current_context->owned_buffer = buffer;
}

// A built-in function-like macro's final ")" was copied (cursor after it): its argument text
// is rescanned for macros, then the built-in computes its value from the result. True when
// the value was pushed.
bool complete_builtin(cpp_processor* reader, funlike_call* call, const uint8_t* cursor) {
  trad_buffer& out = reader->trad_output;
  // The array has two entries for a built-in, so further arguments are counted but not recorded.
  if (++call->argc <= 1)
    call->arg_ends[1] = out_offset(reader);
  cpp_macro_def record{};
  record.param_count = 1;
  if (!check_argument_count(reader, &record, call->node, call->argc))
    return false;
  // Each level of such invocations nested in arguments rescans once more.
  if (reader->argument_nesting >= max_argument_nesting) {
    cpp_report(reader, level_error, "macro argument nesting depth %u exceeds maximum of %u",
               reader->argument_nesting + 1, max_argument_nesting);
    return false;
  }

  size_t args_start = call->arg_ends[0];
  size_t length = out_offset(reader) - args_start;
  // The text after the "(" already ends with ")". Adding a "(" in front and a newline behind turns
  // the operand X into "(X)\n", followed by the lexer's padding.
  uint8_t* copy = alloc_unaligned(reader, length + 2 + lookahead_padding);
  copy[0] = '(';
  std::memcpy(copy + 1, out.base + args_start, length);
  copy[length + 1] = '\n';
  // The rescan writes its result over the invocation, which is possible because the operand has
  // been copied away.
  out.cur = out.base + call->name_offset;

  cpp_input_buffer* buffer = reader->current_buffer;
  cpp_macro_context* context = reader->current_context;
  // The rescan and the built-in borrow the current buffer and context to read other text. What
  // they change is saved here and put back before the value is pushed.
  const uint8_t* saved_position = buffer->position;
  const uint8_t* saved_line_base = buffer->line_base;
  const uint8_t* saved_end = buffer->text_end;
  uint8_t saved_flags = buffer->flags;
  cpp_input_buffer* saved_overlay = reader->overlay_buffer;
  uint8_t saved_directive = reader->directive_kind;
  cpp_macro_context* saved_outer = context->outer;
  const void* saved_last = context->last;

  buffer->position = copy;
  buffer->line_base = copy;
  buffer->text_end = copy + length + 1;
  // Keeps the operand from being replaced by a freshly fetched line of the file.
  buffer->flags &= static_cast<uint8_t>(~buffer_needs_line);
  reader->overlay_buffer = buffer;
  location_t saved_directive_line = reader->directive_line;
  if (reader->directive_kind == 0) {
    // Reports made meanwhile belong to the current line, not to the last directive.
    reader->directive_kind = 1;
    reader->directive_line = reader->line_table->highest_line;
  }
  // Without an outer context the scanner takes this one for the base text, so the copy's newline
  // ends the scan instead of popping the context.
  context->outer = nullptr;
  reader->argument_nesting++;
  // Rescanning appends to the output without resetting it, so text before the invocation survives.
  trad_scan_logical_line(reader, nullptr, true);
  reader->argument_nesting--;
  trad_reserve_output(reader, 1);
  *out.cur = '\n';

  // Computed after the last reservation, which may have moved the output.
  const uint8_t* expanded = out.base + call->name_offset;
  buffer->position = expanded;
  buffer->line_base = expanded;
  buffer->text_end = out.cur;
  context->first = expanded;
  context->last = out.cur;
  // The rescan has already expanded the operand; blocking keeps its names from being expanded a
  // second time.
  reader->expansion_blocked++;
  const uint8_t* value =
      _cpp_builtin_macro_text(reader, call->node, reader->line_table->highest_line);
  reader->expansion_blocked--;

  buffer->position = saved_position;
  buffer->line_base = saved_line_base;
  buffer->text_end = saved_end;
  buffer->flags = saved_flags;
  reader->overlay_buffer = saved_overlay;
  reader->directive_kind = saved_directive;
  reader->directive_line = saved_directive_line;
  context->outer = saved_outer;
  // Reading resumes after the ")" once the value pushed below has been used up.
  context->first = cursor;
  context->last = saved_last;
  out.cur = out.base + call->name_offset;
  // Has to follow the restoring above, because the push puts a new context on top of the current
  // one.
  push_copied_text(reader, call->node, value, std::strlen(reinterpret_cast<const char*>(value)));
  return true;
}

// An invocation's final ")" was copied (cursor after it). True when its replacement was
// pushed; otherwise the invocation stays in the output as text.
bool complete_invocation(cpp_processor* reader, funlike_call* call, const uint8_t* cursor) {
  if (call->node->ident_type == IDT_BUILTIN_MACRO)
    return complete_builtin(reader, call, cursor);
  trad_buffer& out = reader->trad_output;
  auto* macro = static_cast<cpp_macro_def*>(call->node->ident_value.macro);
  macro->used = 1;
  // Surplus arguments are still counted for the check below, but their offsets would not fit in
  // the array of param_count + 1 entries.
  if (++call->argc <= call->param_count)
    call->arg_ends[call->argc] = out_offset(reader);
  // Only the ")" after the "(": no argument at all.
  if (call->argc == 1 && macro->param_count == 0 && out_offset(reader) == call->arg_ends[0] + 1)
    call->argc = 0;
  // For a macro without parameters "f()" counts as no argument here, while "f( )" counts as one
  // because of the blank.
  if (!check_argument_count(reader, macro, call->node, call->argc))
    return false;
  // Moving cur back does not erase the arguments: their bytes remain beyond it and are read during
  // substitution. Nothing may be written to the output before that is done.
  out.cur = out.base + call->name_offset;
  // Must be set before the push, since it tells where this context continues after the replacement
  // is popped.
  reader->current_context->first = cursor;
  if (macro->param_count == 0)
    trad_push_replacement(reader, call->node);
  else
    push_substituted_replacement(reader, call->node, macro, *call);
  return true;
}

bool is_space_char(uint8_t c) {
  return is_hspace_char(c) || c == '\n';
}

// Canonical form of replacement text: outside quotes each run of spaces becomes one blank.
// The quote state carries from one call to the next.
size_t canonical_text(const uint8_t* text, size_t length, uint8_t* out, uint8_t* quote) {
  // The result is no longer than the input, so `length` bytes of room are enough. The text a  "b
  // c" with doubled blanks becomes a "b  c": the run inside the quotes is kept.
  uint8_t* d = out;
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = text[i];
    if (*quote == 0 && is_space_char(c)) {
      while (i + 1 < length && is_space_char(text[i + 1]))
        ++i;
      *d++ = ' ';
      continue;
    }
    // The opening character is remembered, so an apostrophe within double quotes does not end
    // them.
    if (c == '"' || c == '\'') {
      if (*quote == 0)
        *quote = c;
      else if (*quote == c)
        *quote = 0;
    }
    *d++ = c;
  }
  return static_cast<size_t>(d - out);
}

} // namespace

// The pointer lies directly behind the record, in the extra space that trad_create_definition
// allocates. It must not be called on a record made without that space.
const uint8_t* trad_expansion(const cpp_macro_def* macro) {
  const uint8_t* text;
  std::memcpy(&text, macro + 1, sizeof text);
  return text;
}

void set_trad_expansion(cpp_macro_def* macro, const uint8_t* text) {
  std::memcpy(macro + 1, &text, sizeof text);
}

// The reader has one set of saved fields, so overlays cannot be nested. The text is not copied and
// must live until trad_remove_overlay.
void trad_overlay_text(cpp_processor* reader, const uint8_t* text, size_t length) {
  cpp_input_buffer* buffer = reader->current_buffer;
  reader->overlay_buffer = buffer;
  reader->saved_position = buffer->position;
  reader->saved_limit = buffer->text_end;
  reader->saved_line_start = buffer->next_line;
  buffer->position = text;
  buffer->line_base = text;
  buffer->text_end = text + length;
  // Otherwise the next read would fetch a line of the file over the text just laid in.
  buffer->flags &= static_cast<uint8_t>(~buffer_needs_line);
}

void trad_remove_overlay(cpp_processor* reader) {
  // Goes by the overlaid buffer and not the current one, which may be a different one by now.
  cpp_input_buffer* buffer = reader->overlay_buffer;
  buffer->position = reader->saved_position;
  buffer->text_end = reader->saved_limit;
  buffer->line_base = reader->saved_line_start;
  // The rest of the old line is given up: reading goes on with a newly fetched line.
  buffer->flags |= buffer_needs_line;
  reader->overlay_buffer = nullptr;
}

bool trad_read_logical_line(cpp_processor* reader) {
  for (;;) {
    // Read again on each round, because a directive handled by the scan may have changed the
    // current buffer.
    cpp_input_buffer* buffer = reader->current_buffer;
    if (buffer == nullptr)
      return false;
    if ((buffer->flags & buffer_needs_line) && !fetch_next_line(reader)) {
      cpp_pop_text_buffer(reader);
      return false;
    }
    // A false answer means that the line was a directive. Such lines, and lines of a skipped
    // group, yield no text, so the loop goes on to the next.
    if (trad_scan_logical_line(reader, nullptr, false) && !reader->skipping_group)
      break;
  }
  return reader->current_buffer != nullptr;
}

// Each byte is copied first and judged afterwards; what turns out to be a macro is then cut from
// the output. With `macro` set, the line is a replacement being recorded; with `rescan`, the text
// is a prepared copy, the result is appended and no source lines are fetched. Returns false when
// the line was consumed as a directive.
bool trad_scan_logical_line(cpp_processor* reader, cpp_macro_def* macro, bool rescan) {
  const cpp_option_set& o = reader->options;
  trad_buffer& out = reader->trad_output;
  cpp_input_buffer* buffer = reader->current_buffer;
  cpp_macro_context* context = reader->current_context;
  context->first = buffer->position;
  context->last = buffer->text_end;
  if (!rescan) {
    out.cur = out.base;
    out.first_line = reader->line_table->highest_line;
  }
  // Lets "#" be recognised as a directive only in the very first column.
  const uint8_t* const line_start = buffer->position;
  uint8_t quote = 0;
  // While a header name is allowed, "<" opens a quotation closed by ">", so names between them are
  // not expanded.
  bool header_ok = reader->header_name_ok != 0;
  scan_state state = SCAN_NORMAL;
  int depth = 0;
  bool result = true;
  funlike_call call;
  const uint8_t* cur;
  bool base;

new_context:
  // Reached after each push or pop. Reading starts at context->first, so whoever pushes must have
  // stored the resume position there.
  context = reader->current_context;
  base = context->outer == nullptr;
  cur = static_cast<const uint8_t*>(context->first);
  // Room for the whole remaining text is taken at once, because the loop below writes without
  // checking.
  trad_reserve_output(reader,
                      static_cast<size_t>(static_cast<const uint8_t*>(context->last) - cur));

  for (;;) {
    // Line notes belong to positions in the file's text, so pushed text and rescanned copies are
    // left out.
    if (base && !rescan && cur >= buffer->notes[buffer->next_note].position) {
      buffer->position = cur;
      process_line_notes(reader, false);
    }
    uint8_t c = *cur++;
    *out.cur++ = c;
    switch (c) {
    case ' ':
    case '\t':
    case '\v':
    case '\f':
    case '\0':
      // Blanks skip the code after the switch and so keep the state: in "f (x)" the name is still
      // waiting for its parenthesis.
      continue;

    case '\n':
      out.cur--;
      // The state outlives the pop, so a name at the end of a replacement can take its "(" from
      // the outer text: with g defined as f, "g (1)" invokes f.
      if (!base) {
        _cpp_pop_context(reader);
        goto new_context;
      }
      buffer->position = cur;
      if (rescan)
        goto finish;
      buffer->flags |= buffer_needs_line;
      start_next_source_line(reader, 0);
      // An invocation may continue on the next line, but not within a directive, which ends at its
      // newline.
      if ((state == SCAN_AWAIT_OPEN_PAREN || state == SCAN_IN_ARGUMENTS) &&
          !reader->directive_kind && fetch_next_line(reader)) {
        buffer = reader->current_buffer;
        cur = buffer->position;
        if (state == SCAN_AWAIT_OPEN_PAREN) {
          // Without its "(" the name ends the logical line: the next line, a directive
          // perhaps, is read on its own.
          const uint8_t* p = cur;
          while (is_hspace_char(*p))
            ++p;
          if (*p != '(')
            goto finish;
        } else {
          *out.cur++ = ' ';
        }
        // The context described the previous line; later pushes and reservations rely on its
        // bounds.
        context->first = cur;
        context->last = buffer->text_end;
        trad_reserve_output(reader, static_cast<size_t>(buffer->text_end - cur));
        continue;
      }
      goto finish;

    case '<':
      if (header_ok)
        quote = '>';
      break;
    case '>':
      if (quote == '>')
        quote = 0;
      break;
    case '"':
    case '\'':
      if (c == quote)
        quote = 0;
      else if (quote == 0)
        quote = c;
      break;
    case '\\':
      // The escaped character is copied along with the backslash, so it neither opens nor closes a
      // quotation.
      if (*cur == '\\' || *cur == '"' || *cur == '\'')
        *out.cur++ = *cur++;
      break;
    case '/':
      if (quote == 0 && *cur == '*') {
        cur = trad_copy_comment(reader, cur, macro != nullptr);
        continue;
      }
      break;

    case '(':
      if (quote == 0) {
        ++depth;
        if (state == SCAN_AWAIT_OPEN_PAREN) {
          // Tested here and not at the name, since without a "(" there is no expansion and hence
          // no recursion to report.
          if (trad_recursion_check(reader, call.node)) {
            state = SCAN_NORMAL;
          } else {
            state = SCAN_IN_ARGUMENTS;
            // Starts afresh whatever parentheses are open outside, as the depth is consulted only
            // while arguments are collected.
            depth = 1;
            call.arg_ends[0] = out_offset(reader);
          }
        } else if (state == SCAN_AFTER_PREDICATE) {
          state = SCAN_IN_ANSWER;
        } else if (state == SCAN_AFTER_DEFINED) {
          state = SCAN_IN_DEFINED_PARENS;
        }
      }
      break;
    case ',':
      // In "f((a,b),c)" the first comma is at depth 2 and separates nothing. The increment has to
      // stay behind the other tests, or commas elsewhere would be counted as well.
      if (quote == 0 && state == SCAN_IN_ARGUMENTS && depth == 1 && ++call.argc <= call.param_count)
        call.arg_ends[call.argc] = out_offset(reader);
      break;
    case ')':
      if (quote == 0) {
        --depth;
        if (state == SCAN_IN_ARGUMENTS) {
          if (depth == 0) {
            state = SCAN_NORMAL;
            // On failure the invocation stays in the output as ordinary text and scanning goes on
            // behind it.
            if (complete_invocation(reader, &call, cur))
              goto new_context;
          }
        } else if (state == SCAN_IN_ANSWER || state == SCAN_IN_DEFINED_PARENS) {
          state = SCAN_NORMAL;
        }
      }
      break;

    case '#':
      if (base && cur - 1 == line_start && !reader->directive_kind) {
        const uint8_t* p = trad_copy_spacing(reader, cur, true);
        if (*p == '\n') {
          // A null directive.
          buffer->position = p + 1;
          buffer->flags |= buffer_needs_line;
          start_next_source_line(reader, 0);
          result = false;
          goto finish;
        }
        const bool assembler = o.language == CLK_ASM;
        // In assembler a leading "#" need not mean a directive, so there the following name must
        // be a known one.
        bool directive = !assembler;
        if (is_identifier_start(*p) || (*p == '$' && o.dollar_identifiers)) {
          const uint8_t* q = p + 1;
          while (is_identifier_char(*q) || (*q == '$' && o.dollar_identifiers))
            ++q;
          auto* node = reinterpret_cast<cpp_ident_node*>(
              identifier_table_lookup(reader->ident_table, p, static_cast<size_t>(q - p), false));
          directive |= node != nullptr && node->is_directive;
        }
        if (directive) {
          buffer->position = p;
          dispatch_directive(reader, false);
          result = false;
          goto finish;
        }
        // Not a directive: the blanks are already in the output, so reading goes on behind them.
        cur = p;
      }
      if (reader->in_expression) {
        state = SCAN_AFTER_HASH;
        continue;
      }
      break;

    default:
      // Names inside quotes are left alone, except in a definition, where a parameter within a
      // string is substituted too.
      if (!is_identifier_start(c) || reader->skipping_group || (quote != 0 && macro == nullptr))
        break;
      {
        // Takes back the first character, which trad_cut_identifier copies again with the rest of
        // the name.
        out.cur--;
        size_t name_offset = out_offset(reader);
        const uint8_t* p = cur - 1;
        cpp_ident_node* node = trad_cut_identifier(reader, &p);
        cur = p;
        // Other states hold expansion back. Arguments are thus collected unexpanded, and their
        // macros are expanded when the replacement is scanned; the operand of defined keeps its
        // name.
        if (is_macro(reader, node) && (state == SCAN_NORMAL || state == SCAN_AWAIT_OPEN_PAREN) &&
            reader->expansion_blocked == 0) {
          reader->guard_still_valid = 0;
          if (is_funlike(node)) {
            // An earlier name may still be waiting, as f is in "f g(1)"; it stays as text and its
            // offsets are dropped.
            if (call.buffer != nullptr)
              release_pool_buffers(reader, call.buffer);
            call = funlike_call{};
            call.param_count =
                node->ident_type == IDT_BUILTIN_MACRO
                    ? 1
                    : static_cast<const cpp_macro_def*>(node->ident_value.macro)->param_count;
            // One offset for the start of the first argument and one for the end of each
            // parameter's argument.
            call.buffer = get_pool_buffer(reader, (call.param_count + 1) * sizeof(size_t));
            call.arg_ends = reinterpret_cast<size_t*>(call.buffer->base);
            call.node = node;
            call.name_offset = name_offset;
            call.line = reader->line_table->highest_line;
            state = SCAN_AWAIT_OPEN_PAREN;
            continue;
          }
          if (!trad_recursion_check(reader, node)) {
            // The name gives way to its replacement. If the recursion check failed, it stays in
            // the output instead.
            out.cur = out.base + name_offset;
            context->first = cur;
            trad_push_replacement(reader, node);
            state = SCAN_NORMAL;
            goto new_context;
          }
        } else if (macro != nullptr && node->ident_type == IDT_MACRO_PARAM) {
          // The parameter's name is cut off, since the block records its number in place of the
          // spelling.
          out.cur = out.base + name_offset;
          trad_save_replacement(reader, macro, node->ident_value.param_number);
        } else if (state == SCAN_AFTER_HASH) {
          state = SCAN_AFTER_PREDICATE;
          continue;
        } else if (reader->in_expression && node == reader->defined_node) {
          // The state keeps the next name, or the one in parentheses, from being expanded, so that
          // defined tests the macro itself.
          state = SCAN_AFTER_DEFINED;
          continue;
        }
      }
      break;
    }

    // Every other character.
    header_ok = false;
    if (!reader->directive_kind)
      reader->guard_still_valid = 0;
    // Something other than the awaited character came: in "f + 1" the plus ends the wait and f
    // remains plain text.
    if (state == SCAN_AWAIT_OPEN_PAREN || state == SCAN_AFTER_DEFINED || state == SCAN_AFTER_HASH ||
        state == SCAN_AFTER_PREDICATE)
      state = SCAN_NORMAL;
  }

finish:
  if (call.buffer != nullptr)
    release_pool_buffers(reader, call.buffer);
  // Reported at the line of the macro's name, as the scan may have read many lines since.
  if (state == SCAN_IN_ARGUMENTS)
    cpp_report_with_line(reader, level_error, call.line, 0,
                         "unterminated argument list invoking macro %qs", name_of(call.node));
  return result;
}

// Expects the position directly behind the macro's name, so that a "(" there marks a function-like
// macro. The parameter list is parsed first, then the scanner records the replacement. After a
// syntax error the line is still scanned, but null is returned.
cpp_macro_def* trad_create_definition(cpp_processor* reader) {
  const cpp_option_set& o = reader->options;
  cpp_input_buffer* buffer = reader->current_buffer;
  cpp_macro_context* context = reader->current_context;
  trad_buffer& out = reader->trad_output;
  out.cur = out.base;
  const uint8_t* cur = buffer->position;
  context->first = cur;
  context->last = buffer->text_end;
  trad_reserve_output(reader, static_cast<size_t>(buffer->text_end - cur));

  unsigned count = 0;
  bool ok = true;
  bool function_like = false;
  cpp_ident_node** params = nullptr;
  if (*cur == '(') {
    function_like = true;
    ok = false;
    ++cur;
    for (;;) {
      cur = trad_copy_spacing(reader, cur, true);
      if (!is_identifier_start(*cur) && !(*cur == '$' && o.dollar_identifiers)) {
        // A missing name is accepted only in "()"; "(a,)" has a count of 1 here and is an error.
        ok = *cur == ')' && count == 0;
        break;
      }
      cpp_ident_node* node = trad_cut_identifier(reader, &cur);
      if (!save_macro_parameter(reader, count, node, node))
        break;
      ++count;
      cur = trad_copy_spacing(reader, cur, true);
      if (*cur == ',') {
        ++cur;
      } else {
        ok = *cur == ')';
        break;
      }
    }
    if (ok) {
      ++cur;
      // Fixes the parameter array in the pool before room for the record is taken from the same
      // front.
      if (count != 0)
        params =
            static_cast<cpp_ident_node**>(commit_aligned(reader, count * sizeof(cpp_ident_node*)));
    } else {
      cpp_report(reader, level_error, "syntax error in macro parameter list");
    }
  }

  cpp_macro_def* macro = nullptr;
  if (ok) {
    // The extra pointer holds the address of the replacement text, see trad_expansion.
    const size_t size = sizeof(cpp_macro_def) + sizeof(const uint8_t*);
    reserve_aligned(reader, size);
    new_macro_record(reader, MACRO_KIND_TRADITIONAL, reader->aligned_buffer->front);
    macro = static_cast<cpp_macro_def*>(commit_aligned(reader, size));
    macro->function_like = function_like;
    macro->param_count = static_cast<uint16_t>(count);
    macro->params = params;
  }

  // Blanks before the replacement are not part of it. Comments are passed over only when macros
  // drop them, since otherwise they belong to the text.
  cur = trad_copy_spacing(reader, cur, o.drop_comments_in_macros != 0);
  buffer->position = cur;
  // The replacement is stored unexpanded; macros in it are expanded when it is used.
  reader->expansion_blocked++;
  trad_scan_logical_line(reader, macro, false);
  reader->expansion_blocked--;
  // Done on the error path as well, so that the names do not stay marked as parameters.
  restore_macro_parameters(reader, count);
  if (macro == nullptr)
    return nullptr;
  // Trailing blanks are trimmed from what follows the last parameter, because earlier blocks have
  // already left the output.
  while (out.cur > out.base && is_space_char(out.cur[-1]))
    out.cur--;
  trad_save_replacement(reader, macro, 0);
  return macro;
}

// Both macros must have the same number of parameters: the first one's count decides how both
// texts are read.
bool trad_expansions_differ(const cpp_macro_def* a, const cpp_macro_def* b) {
  auto* scratch = new_array_or_exit<uint8_t>(size_t{a->token_count} + b->token_count + 2);
  uint8_t* x = scratch;
  uint8_t* y = scratch + a->token_count + 1;
  uint8_t quote_a = 0;
  uint8_t quote_b = 0;
  bool differ = false;
  if (a->param_count == 0) {
    size_t nx = canonical_text(trad_expansion(a), a->token_count, x, &quote_a);
    size_t ny = canonical_text(trad_expansion(b), b->token_count, y, &quote_b);
    // The lengths are compared first, so memcmp stays within both texts.
    differ = nx != ny || std::memcmp(x, y, nx) != 0;
  } else {
    const uint8_t* p = trad_expansion(a);
    const uint8_t* q = trad_expansion(b);
    for (;;) {
      block_view ba = read_block(p);
      block_view bb = read_block(q);
      size_t nx = canonical_text(ba.text, ba.length, x, &quote_a);
      size_t ny = canonical_text(bb.text, bb.length, y, &quote_b);
      // Parameters are compared by number, so replacements differing just in the parameters' names
      // count as equal here.
      if (ba.param != bb.param || nx != ny || std::memcmp(x, y, nx) != 0) {
        differ = true;
        break;
      }
      // The numbers have just been found equal, so both chains end together.
      if (ba.param == 0)
        break;
      p += block_size(ba.length);
      q += block_size(bb.length);
    }
  }
  std::free(scratch);
  return differ;
}

// Counts the text with the parameters' names put back: "x a y" gives 5, although its blocks take
// 16 bytes. It must agree with trad_copy_replacement, which writes exactly this many bytes.
size_t trad_replacement_length(const cpp_macro_def* macro) {
  if (macro->param_count == 0)
    return macro->token_count;
  size_t length = 0;
  for (const uint8_t* p = trad_expansion(macro);;) {
    block_view b = read_block(p);
    length += b.length;
    if (b.param == 0)
      return length;
    // Parameter numbers start at 1 because 0 marks the last block.
    length += macro->params[b.param - 1]->entry.length;
    p += block_size(b.length);
  }
}

// The caller provides trad_replacement_length bytes. The answer is the position after the text,
// and no terminator is written.
uint8_t* trad_copy_replacement(const cpp_macro_def* macro, uint8_t* destination) {
  if (macro->param_count == 0) {
    std::memcpy(destination, trad_expansion(macro), macro->token_count);
    return destination + macro->token_count;
  }
  for (const uint8_t* p = trad_expansion(macro);;) {
    block_view b = read_block(p);
    std::memcpy(destination, b.text, b.length);
    destination += b.length;
    if (b.param == 0)
      return destination;
    const cpp_ident_node* param = macro->params[b.param - 1];
    std::memcpy(destination, param->entry.spelling, param->entry.length);
    destination += param->entry.length;
    p += block_size(b.length);
  }
}
