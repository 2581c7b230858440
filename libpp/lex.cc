// Pool buffers and token runs; the token records, the lexer, comments, identifiers and
// numbers.
#include "libpp/lex.h"

#include <cstdlib>
#include <cstring>

#include "libpp/interpret.h"
#include "libpp/symtab.h"
#include "libutil/char_class.h"
#include "libutil/check.h"
#include "libutil/memory.h"

namespace {

// Adding 7 and clearing the low three bits gives the next multiple of 8: 13 becomes 20 and then
// 16, while 16 becomes 23 and then 16 again. Zero stays zero.
size_t round_up_8(size_t n) {
  return (n + 7) & ~size_t{7};
}

// Full capacity from base to limit, whatever front says, so a free-list buffer is measured by what
// it will hold once front is rewound.
size_t data_size(const pool_buffer* b) {
  return static_cast<size_t>(b->limit - b->base);
}

// Takes a block of twice the room plus extra and copies the room's bytes to its base.
pool_buffer* copy_of_room(cpp_processor* reader, const pool_buffer* old, size_t extra) {
  // The bytes from front onward may already hold an object that is being built, so they must move
  // with it. With 40 bytes of room and an extra of 100, the request is for 180 bytes.
  size_t room = pool_buffer_room(old);
  pool_buffer* fresh = get_pool_buffer(reader, room * 2 + extra);
  if (room != 0)
    std::memcpy(fresh->base, old->front, room);
  return fresh;
}

} // namespace

// Looks for a first fit on the free list before allocating. A buffer qualifies from n bytes up to
// one and a half times n plus the minimum size; for n of 1000 that is 1000 to 1500 plus the
// minimum. The upper bound keeps a small request from tying up a very large buffer.
pool_buffer* get_pool_buffer(cpp_processor* reader, size_t n) {
  // The walk holds the address of the pointer that leads to the buffer, so unlinking the head and
  // unlinking a middle entry are the same assignment.
  for (pool_buffer** link = &reader->free_buffers; *link != nullptr; link = &(*link)->next) {
    pool_buffer* b = *link;
    size_t size = data_size(b);
    if (size >= n && size <= n * 3 / 2 + pool_buffer_min_size) {
      *link = b->next;
      // The buffer leaves the list unlinked and empty, because callers such as take_from_front and
      // extend_pool_buffer put it into a chain of their own.
      b->next = nullptr;
      b->front = b->base;
      return b;
    }
  }
  size_t size = n < pool_buffer_min_size ? pool_buffer_min_size : round_up_8(n);
  // Data and record share one allocation, data first. The record starts exactly at limit, so
  // writing past limit would destroy it, and rounding a larger size up to 8 keeps the record
  // aligned. Freeing base releases both.
  auto* base = static_cast<uint8_t*>(malloc_or_exit(size + sizeof(pool_buffer)));
  auto* record = reinterpret_cast<pool_buffer*>(base + size);
  record->next = nullptr;
  record->base = record->front = base;
  record->limit = base + size;
  record->lent_slots = 0;
  return record;
}

// Puts a whole chain at the head of the free list in one splice. The walk finds the tail and
// checks on the way that no buffer still has slots lent out, since get_pool_buffer hands these
// buffers out again and overwrites them. A null chain does nothing.
void release_pool_buffers(cpp_processor* reader, pool_buffer* chain) {
  if (chain == nullptr)
    return;
  pool_buffer* last = chain;
  KOB_CHECK(last->lent_slots == 0);
  while (last->next != nullptr) {
    last = last->next;
    KOB_CHECK(last->lent_slots == 0);
  }
  last->next = reader->free_buffers;
  reader->free_buffers = chain;
}

// The fresh buffer goes ahead of the old one and becomes the current one. The old buffer stays
// reachable through next, so objects already committed in it keep their addresses; an unfinished
// object at front now lives at the fresh base, and pointers to it must be taken again.
void extend_pool_buffer(cpp_processor* reader, pool_buffer** ref, size_t extra) {
  pool_buffer* fresh = copy_of_room(reader, *ref, extra);
  fresh->next = *ref;
  *ref = fresh;
}

// Links in the other direction from extend_pool_buffer: the fresh buffer follows the given one.
// The old value of next is overwritten, so the argument has to be the tail of its chain.
pool_buffer* append_pool_buffer(cpp_processor* reader, pool_buffer* buffer, size_t extra) {
  pool_buffer* fresh = copy_of_room(reader, buffer, extra);
  buffer->next = fresh;
  return fresh;
}

void free_buffer_chain(pool_buffer* chain) {
  while (chain != nullptr) {
    // The record lies inside the block about to be freed, so next must be read first.
    pool_buffer* next = chain->next;
    free(chain->base);
    chain = next;
  }
}

// Hands out n bytes with no alignment. When the current buffer is too short, a new one goes in
// front of it and the old buffer's remaining bytes stay unused; nothing is copied, because no
// half-built object is expected here. The result stays put, as later calls just advance front or
// add buffers.
uint8_t* take_from_front(cpp_processor* reader, pool_buffer** which, size_t n) {
  pool_buffer* b = *which;
  if (pool_buffer_room(b) < n) {
    pool_buffer* fresh = get_pool_buffer(reader, n);
    fresh->next = b;
    *which = b = fresh;
  }
  uint8_t* result = b->front;
  b->front += n;
  return result;
}

// Makes sure n bytes lie free at front without claiming them; commit_aligned does that later. The
// buffer may be replaced here, so read aligned_buffer->front after this call, not before it.
void reserve_aligned(cpp_processor* reader, size_t n) {
  if (pool_buffer_room(reader->aligned_buffer) < n)
    extend_pool_buffer(reader, &reader->aligned_buffer, n);
}

uint8_t* alloc_unaligned(cpp_processor* reader, size_t n) {
  return take_from_front(reader, &reader->unaligned_buffer, n);
}

// Finishes an object of n bytes built at the front of the aligned buffer, for which room must have
// been reserved. Use the returned pointer from here on, since the object may have moved.
void* commit_aligned(cpp_processor* reader, size_t n) {
  pool_buffer* b = reader->aligned_buffer;
  // When the identifier table supplies its own allocator, the object is copied there and front
  // stays where it is, so the next object reuses the same scratch room.
  if (reader->ident_table->alloc_table_object != nullptr) {
    void* copy = reader->ident_table->alloc_table_object(n);
    std::memcpy(copy, b->front, n);
    return copy;
  }
  void* result = b->front;
  // Advancing by the rounded size keeps the next object on an 8-byte step: an object of 20 bytes
  // moves front by 24.
  b->front += round_up_8(n);
  return result;
}

// Takes one byte more than n for a closing NUL that the length stored in a token does not count.
// With n of zero the result is an empty string, and bytes is not read.
uint8_t* copy_token_text(cpp_processor* reader, const uint8_t* bytes, size_t n) {
  uint8_t* copy = alloc_unaligned(reader, n + 1);
  if (n != 0)
    std::memcpy(copy, bytes, n);
  copy[n] = 0;
  return copy;
}

// Sets up the slots and ends the list here. It leaves prev alone, so the run's owner has to
// provide it; next_token_run does so by zeroing the record and then linking it back.
void init_token_run(cpp_token_run* run, unsigned count) {
  run->base = new_array_or_exit<cpp_lexeme>(count);
  run->limit = run->base + count;
  run->next = nullptr;
}

// ---------------------------------------------------------------------------------------
// The spelling table and token records

#define KOB_OP(text)                                                                               \
  { category_operator, text }
#define KOB_LIT(text)                                                                              \
  { category_literal, text }
// The rows stand in the order of the token kinds, so a new kind needs its row at the matching
// place. For operators the text is the real spelling, while for the other categories it is just a
// name for the kind, as with NUMBER or PADDING.
const token_spelling_row token_spelling_table[token_kind_count] = {
    KOB_OP("="),
    KOB_OP("!"),
    KOB_OP(">"),
    KOB_OP("<"),
    KOB_OP("+"),
    KOB_OP("-"),
    KOB_OP("*"),
    KOB_OP("/"),
    KOB_OP("%"),
    KOB_OP("&"),
    KOB_OP("|"),
    KOB_OP("^"),
    KOB_OP(">>"),
    KOB_OP("<<"),
    KOB_OP("~"),
    KOB_OP("&&"),
    KOB_OP("||"),
    KOB_OP("?"),
    KOB_OP(":"),
    KOB_OP(","),
    KOB_OP("("),
    KOB_OP(")"),
    {category_none, "EOF"},
    KOB_OP("=="),
    KOB_OP("!="),
    KOB_OP(">="),
    KOB_OP("<="),
    KOB_OP("<=>"),
    KOB_OP("+="),
    KOB_OP("-="),
    KOB_OP("*="),
    KOB_OP("/="),
    KOB_OP("%="),
    KOB_OP("&="),
    KOB_OP("|="),
    KOB_OP("^="),
    KOB_OP(">>="),
    KOB_OP("<<="),
    KOB_OP("#"),
    KOB_OP("##"),
    KOB_OP("["),
    KOB_OP("]"),
    KOB_OP("{"),
    KOB_OP("}"),
    KOB_OP("[:"),
    KOB_OP(":]"),
    KOB_OP(";"),
    KOB_OP("..."),
    KOB_OP("++"),
    KOB_OP("--"),
    KOB_OP("->"),
    KOB_OP("."),
    KOB_OP("::"),
    KOB_OP("->*"),
    KOB_OP(".*"),
    KOB_OP("^^"),
    KOB_OP("@"),
    {category_identifier, "NAME"},
    {category_identifier, "AT_NAME"},
    KOB_LIT("NUMBER"),
    KOB_LIT("CHAR"),
    KOB_LIT("WCHAR"),
    KOB_LIT("CHAR16"),
    KOB_LIT("CHAR32"),
    KOB_LIT("UTF8CHAR"),
    KOB_LIT("OTHER"),
    KOB_LIT("STRING"),
    KOB_LIT("WSTRING"),
    KOB_LIT("STRING16"),
    KOB_LIT("STRING32"),
    KOB_LIT("UTF8STRING"),
    KOB_LIT("OBJC_STRING"),
    KOB_LIT("HEADER_NAME"),
    KOB_LIT("UNEVAL_STRING"),
    KOB_LIT("CHAR_USERDEF"),
    KOB_LIT("WCHAR_USERDEF"),
    KOB_LIT("CHAR16_USERDEF"),
    KOB_LIT("CHAR32_USERDEF"),
    KOB_LIT("UTF8CHAR_USERDEF"),
    KOB_LIT("STRING_USERDEF"),
    KOB_LIT("WSTRING_USERDEF"),
    KOB_LIT("STRING16_USERDEF"),
    KOB_LIT("STRING32_USERDEF"),
    KOB_LIT("UTF8STRING_USERDEF"),
    KOB_LIT("EMBED"),
    KOB_LIT("COMMENT"),
    {category_none, "MACRO_ARG"},
    {category_none, "PRAGMA"},
    {category_none, "PRAGMA_EOL"},
    {category_none, "PADDING"},
};
#undef KOB_OP
#undef KOB_LIT

// Same order as the six consecutive table rows "#", "##", "[", "]", "{" and "}", so a kind's
// distance from "#" is its index here. scan_one_token marks tokens written this way with
// DIGRAPH_SPELLING.
const char* const digraph_spellings[6] = {"%:", "%:%:", "<:", ":>", "<%", "%>"};

// Tells which member of the value union a token uses, worked out from its kind and flags. Code
// that reads the union should ask here first, because another member would hold unrelated bits.
token_member token_value_member(const cpp_lexeme* token) {
  switch (category_of(token->kind)) {
  case category_identifier:
    return member_identifier;
  case category_literal:
    return member_text;
  case category_operator:
    // An operator written as a word, such as "and", was scanned as an identifier and keeps its
    // node, so the flag has to be tested before the kind decides.
    if (token->flags & OPERATOR_NAME)
      return member_identifier;
    return token->kind == kind_byte(tk::PASTE) ? member_paste_index : member_none;
  case category_none:
    break;
  }
  switch (static_cast<tk>(token->kind)) {
  case tk::MACRO_ARG:
    return member_argument;
  case tk::PRAGMA:
    return member_pragma_id;
  case tk::PADDING:
    return member_source;
  default:
    return member_none;
  }
}

bool tokens_equivalent(const cpp_lexeme* a, const cpp_lexeme* b) {
  if (a->kind != b->kind || a->flags != b->flags)
    return false;
  switch (token_value_member(a)) {
  case member_paste_index:
    return a->value.paste_index == b->value.paste_index;
  case member_argument:
    return a->value.argument.index == b->value.argument.index &&
           a->value.argument.spelling == b->value.argument.spelling;
  case member_identifier:
    // The kinds and flags already match, so both tokens are the same operator written as a word,
    // and their nodes add nothing.
    if (category_of(a->kind) == category_operator)
      return true;
    return a->value.identifier.node == b->value.identifier.node &&
           a->value.identifier.spelling == b->value.identifier.spelling;
  case member_text:
    // A length of zero settles the match before memcmp, so the text pointers of empty tokens are
    // not used.
    return a->value.text.length == b->value.text.length &&
           (a->value.text.length == 0 ||
            std::memcmp(a->value.text.text, b->value.text.text, a->value.text.length) == 0);
  default:
    return true;
  }
}

// Runs are created on demand and stay linked, so a later long line uses them again without
// allocating. The prev link set here is what backup_lexed_tokens follows when it steps back over a
// run's start.
cpp_token_run* next_token_run(cpp_token_run* run) {
  if (run->next == nullptr) {
    auto* fresh = new_zeroed_array_or_exit<cpp_token_run>(1);
    init_token_run(fresh, first_run_size);
    fresh->prev = run;
    run->next = fresh;
  }
  return run->next;
}

// Zero means that no location is forced: scan_one_token goes back to column positions and to
// giving tokens a start and finish range.
void stop_forcing_locations(cpp_processor* reader) {
  reader->forced_location = 0;
}

// The result points into the live table and is not a copy. make_comment_token may move the array
// when it grows, so take a new list after reading more tokens.
saved_comment_list saved_comments(cpp_processor* reader) {
  return {reader->saved_comment_table.entries, reader->saved_comment_table.count};
}

// Un-reads tokens by moving next_slot back and counting them as lookaheads, which _cpp_lex_token
// then serves again without scanning. The tokens must still be in their slots, so the caller needs
// keep_tokens_depth raised if the reads could have crossed a line.
void backup_lexed_tokens(cpp_processor* reader, unsigned count) {
  reader->lookahead_count += count;
  while (count-- != 0) {
    // At a run's first slot the step goes to the previous run's limit before the decrement.
    // Backing up two from the second slot of a run gives its first slot, then the last slot of the
    // run before.
    if (reader->next_slot == reader->current_run->base && reader->current_run->prev != nullptr) {
      reader->current_run = reader->current_run->prev;
      reader->next_slot = reader->current_run->limit;
    }
    reader->next_slot--;
  }
}

// ---------------------------------------------------------------------------------------
// Reading tokens

namespace {

location_t column_location(cpp_processor* reader, const uint8_t* at) {
  const cpp_input_buffer* buffer = reader->current_buffer;
  // Text read before any file was entered (definitions the client makes first) has no
  // columns to give.
  if (linemap_last_ordinary_map(reader->line_table) == nullptr)
    return reader->line_table->highest_line;
  // Columns count from 1, so a byte at line_base itself gets column 1.
  return linemap_location_for_column(reader->line_table,
                                     static_cast<uint32_t>(at - buffer->line_base + 1));
}

// One past the cleaned line's final newline: where its sentinel note stands.
const uint8_t* line_limit(const cpp_input_buffer* buffer) {
  // Reads the last note in use, so at least one note must exist; cleaning a line leaves its
  // sentinel there.
  return buffer->notes[buffer->notes_used - 1].position;
}

void process_notes_reached(cpp_processor* reader) {
  const cpp_input_buffer* buffer = reader->current_buffer;
  // Notes mark places in the cleaned line where something was removed or needs a report. They are
  // handled once the cursor reaches them, which keeps the line number in step with the token about
  // to be read. While overlay text is in place they are left alone.
  if (buffer->position >= buffer->notes[buffer->next_note].position &&
      reader->overlay_buffer == nullptr)
    process_line_notes(reader, false);
}

// The pending lookaheads move one slot toward the end to make room at next_slot.
void open_slot_before_lookaheads(cpp_processor* reader) {
  cpp_token_run* run = reader->current_run;
  size_t room = static_cast<size_t>(run->limit - reader->next_slot);
  size_t pending = reader->lookahead_count;
  if (pending == 0)
    return;
  // The simple case: the lookaheads and the extra slot all fit in this run, so one overlapping
  // move is enough.
  if (room > pending) {
    std::memmove(reader->next_slot + 1, reader->next_slot, pending * sizeof(cpp_lexeme));
    return;
  }
  cpp_token_run* next = next_token_run(run);
  // The lookaheads spill into the next run, so the moves go from back to front. With a room of 2
  // and 3 pending, the one token in the next run shifts up, this run's last token takes that run's
  // first slot, and the remaining one shifts within this run. The lookaheads are taken to end
  // within that next run.
  std::memmove(next->base + 1, next->base, (pending - room) * sizeof(cpp_lexeme));
  if (room != 0) {
    next->base[0] = run->limit[-1];
    std::memmove(reader->next_slot + 1, reader->next_slot, (room - 1) * sizeof(cpp_lexeme));
  }
}

} // namespace

// Makes a line ready in the current buffer, and answers false when the caller must produce an end
// token instead. It loops because popping a finished buffer uncovers the one below, which may
// still have an unread part of a line or may be at its own end.
bool fetch_next_line(cpp_processor* reader) {
  // A directive ends with its line, so no further line may be supplied while one is being read.
  // The resulting false reaches the directive's reader as EOF_TOKEN.
  if (reader->directive_kind)
    return false;
  for (;;) {
    cpp_input_buffer* buffer = reader->current_buffer;
    if (!(buffer->flags & buffer_needs_line))
      return true;
    if (buffer->next_line < buffer->text_end) {
      clean_logical_line(reader);
      return true;
    }
    // A macro call's arguments may not continue past the end of this buffer, so the buffer stays
    // on the stack and the collector sees an end token.
    if (reader->collecting_args)
      return false;
    if (buffer->text_start != buffer->text_end && buffer->next_line > buffer->text_end &&
        !(buffer->flags & buffer_clean_text))
      buffer->next_line = buffer->text_end;
    // A buffer with one beneath it is popped silently and reading goes on there. The bottom
    // buffer, or one marked to stay, gives false, and scan_one_token pops it while making the end
    // token.
    if (buffer->previous != nullptr && !(buffer->flags & buffer_stay_at_end)) {
      cpp_pop_text_buffer(reader);
      continue;
    }
    // The line table moves on before the end token is made, because that token takes its location
    // from highest_line.
    start_next_source_line(reader, 0);
    return false;
  }
}

namespace {

// Runs a line of plain text may fill before its tokens go round them again.
constexpr unsigned runs_per_long_line = 4;

// Whether the next token may overwrite the oldest of the line's tokens: nothing holds them
// (no window that keeps tokens, no pushed-back token, no directive, pragma or argument
// collection, no macro context, whose tokens may point at them), and the line has filled
// `runs_per_long_line` runs. A very long line then holds a few runs, not a token per byte;
// the last three runs' tokens stay valid.
bool may_reuse_line_runs(const cpp_processor* reader) {
  if (reader->keep_tokens_depth != 0 || reader->lookahead_count != 0 ||
      reader->directive_kind != 0 || reader->in_pragma_tokens || reader->collecting_args != 0 ||
      reader->current_context != &reader->base_context)
    return false;
  // The count starts at 1 for the first run and grows by one for each run passed. In the third run
  // it stops at 3 and the answer is false; in the fourth it reaches 4 and the tokens go round to
  // the first run.
  unsigned filled = 1;
  for (const cpp_token_run* run = &reader->first_run; run != reader->current_run; run = run->next)
    if (++filled >= runs_per_long_line)
      return true;
  return false;
}

} // namespace

// Gives the next token after directives and skipped groups are dealt with. Pushed-back tokens come
// first, then new ones from scan_one_token, and the loop repeats while a directive yields nothing
// or a group is being skipped. The pointer refers to a reusable slot or to directive_token, so
// raise keep_tokens_depth to hold tokens across lines.
const cpp_lexeme* _cpp_lex_token(cpp_processor* reader) {
  reader->kept_padding_slot = nullptr;
  for (;;) {
    // The run must change before anything is read, because scan_one_token takes next_slot without
    // testing for the limit.
    if (reader->next_slot == reader->current_run->limit) {
      reader->current_run =
          may_reuse_line_runs(reader) ? &reader->first_run : next_token_run(reader->current_run);
      reader->next_slot = reader->current_run->base;
    }
    if (reader->next_slot < reader->current_run->base ||
        reader->next_slot >= reader->current_run->limit)
      internal_check_failed(__FILE__, __LINE__, "_cpp_lex_token");

    const cpp_lexeme* result;
    if (reader->lookahead_count != 0) {
      reader->lookahead_count--;
      // Served again as it was scanned, flags included, so a pushed-back token that starts a line
      // passes through the line-start handling below once more.
      result = reader->next_slot++;
    } else {
      result = scan_one_token(reader);
    }

    if (result->flags & LINE_START) {
      // A "#" that starts a line may open a directive. With collecting_args at 1 it is not
      // dispatched and comes back as an ordinary token.
      if (result->kind == kind_byte(tk::HASH) && reader->collecting_args != 1) {
        if (dispatch_directive(reader, (result->flags & WHITE_BEFORE) != 0)) {
          if (reader->directive_token.kind == kind_byte(tk::PADDING))
            continue;
          result = &reader->directive_token;
        }
      } else if (reader->in_pragma_tokens) {
        result = &reader->directive_token;
      } else if (result->kind == kind_byte(tk::NAME) &&
                 (result->value.identifier.node->ident_flags & IDF_MODULE_KEYWORD) &&
                 !reader->skipping_group && reader->collecting_args == 0) {
        check_module_directive(reader, result);
      }
      if (reader->hooks.on_line_change != nullptr && !reader->skipping_group)
        reader->hooks.on_line_change(reader, result, reader->collecting_args);
    }

    if (reader->directive_kind || reader->in_pragma_tokens)
      return result;
    // Cleared ahead of the skip test, so ordinary tokens inside a skipped group clear it as well.
    reader->guard_still_valid = 0;
    // The end token gets through even in a skipped group; otherwise the loop would read past the
    // end without stopping.
    if (!reader->skipping_group || result->kind == kind_byte(tk::EOF_TOKEN))
      return result;
  }
}

const cpp_lexeme* peek_lexed_token(cpp_processor* reader, int index) {
  // Raised so that a new line does not send next_slot back to the first run, which would overwrite
  // the tokens about to be pushed back.
  reader->keep_tokens_depth++;
  auto* saved_hook = reader->hooks.on_line_change;
  // The hook is silenced because these tokens pass through _cpp_lex_token again when they are
  // really read, and the line change is reported then.
  reader->hooks.on_line_change = nullptr;
  const cpp_lexeme* token = nullptr;
  unsigned read = 0;
  do {
    token = _cpp_lex_token(reader);
    ++read;
    if (token->kind == kind_byte(tk::EOF_TOKEN))
      break;
    if (token->kind == kind_byte(tk::PRAGMA)) {
      if (token == &reader->directive_token) {
        if (reader->next_slot == reader->current_run->limit) {
          reader->current_run = next_token_run(reader->current_run);
          reader->next_slot = reader->current_run->base;
        }
        *reader->next_slot = *token;
        token = reader->next_slot++;
      }
      break;
    }
  } while (read <= static_cast<unsigned>(index));
  backup_lexed_tokens(reader, read);
  reader->hooks.on_line_change = saved_hook;
  reader->keep_tokens_depth--;
  return token;
}

// Supplies a slot for a token the reader makes up, placed ahead of pending lookaheads so that they
// are still read afterwards. Flags are cleared and a location is set; kind and value are the
// caller's to fill in.
cpp_lexeme* make_temp_token(cpp_processor* reader) {
  const bool after_kept_padding = kept_padding_before_next_slot(reader);
  reader->kept_padding_slot = nullptr;
  open_slot_before_lookaheads(reader);
  // Has to follow the opening of the slot: when this run was full, the free slot was made at the
  // start of the next run.
  if (reader->next_slot == reader->current_run->limit) {
    reader->current_run = next_token_run(reader->current_run);
    reader->next_slot = reader->current_run->base;
  }
  cpp_lexeme* result = reader->next_slot++;
  // The location comes from the token just before, which for a run's first slot is the last one of
  // the previous run. In the very first slot there is no such token and the location is 0.
  const cpp_lexeme* before = nullptr;
  if (result != reader->current_run->base)
    before = result - 1;
  else if (reader->current_run->prev != nullptr)
    before = reader->current_run->prev->limit - 1;
  if (after_kept_padding)
    result->location = reader->kept_padding_location;
  else
    result->location = before != nullptr ? before->location : 0;
  result->flags = 0;
  return result;
}

namespace {

// A one-character punctuator, or the two- and three-character ones it starts.
struct punctuator_scan {
  cpp_lexeme* token;
  const uint8_t*& cur;

  // The cursor is already past the first character, so extra counts just the remaining ones: "->*"
  // passes 2. Because cur is a reference, this moves the scanner's own cursor. Flags are added,
  // which keeps LINE_START and WHITE_BEFORE.
  void set(tk kind, size_t extra = 0, uint16_t flags = 0) {
    token->kind = kind_byte(kind);
    token->flags |= flags;
    cur += extra;
  }
};

// The is_cxx test is needed because C dialects share the enumeration, and the comparison alone
// knows nothing of the language family.
bool cxx_at_least(const cpp_option_set& o, c_lang language) {
  return o.is_cxx && o.language >= language;
}

void scan_line_comment(cpp_processor* reader) {
  cpp_input_buffer* buffer = reader->current_buffer;
  const cpp_option_set& o = reader->options;
  const bool bidi = o.bidi_warning != 0;
  const bool utf8 = o.invalid_utf8_warning != 0;
  const uint8_t* cur = buffer->position;
  // A cleaned line ends in a newline, so no separate limit is tested. The newline is left unread
  // for scan_one_token, which ends the line there.
  while (*cur != '\n') {
    uint8_t c = *cur++;
    if (c >= 0x80 && (bidi || utf8))
      cur = check_multibyte_char(reader, c, cur, bidi, utf8);
  }
  buffer->position = cur;
  // Splices inside the comment are counted now. The caller compares highest_line before and after
  // this to detect a comment that spans several source lines.
  process_line_notes(reader, true);
  if (bidi)
    close_bidi_contexts(reader, cur);
}

// The C90 rules for "//". Answers false when "//" is to lex as "/" here.
bool accept_line_comment(cpp_processor* reader) {
  cpp_input_buffer* buffer = reader->current_buffer;
  const cpp_option_set& o = reader->options;
  if (buffer->system_level != 0)
    return true;
  bool warned = (buffer->flags & buffer_warned_cplusplus_comments) != 0;
  // The flag is set even if the report was suppressed, so one file gets one attempt. The extra
  // note follows just when something was really issued.
  auto once_note = [&](bool issued) {
    if (issued)
      cpp_report(reader, level_note, "(this will be reported only once per input file)");
    buffer->flags |= buffer_warned_cplusplus_comments;
  };
  if (o.language == CLK_GNUC89 && o.pedantic_mode && !warned) {
    once_note(cpp_report_pedwarning(reader, reason_pedantic,
                                    "C++ style comments are not allowed in ISO C90"));
  } else if (o.c90_compat_warning > 0 && !o.is_cxx && !warned) {
    once_note(cpp_report_warning(reader, reason_c90_c99_compat,
                                 "C++ style comments are incompatible with C90"));
  } else if (o.language == CLK_STDC89 || o.language == CLK_STDC94) {
    if (buffer->position[1] == '*' || reader->directive_kind || reader->skipping_group)
      return false;
    if (!warned)
      once_note(cpp_report(reader, level_error, "C++ style comments are not allowed in ISO C90"));
  }
  return true;
}

// The newline ending a deferred pragma's line: PRAGMA_EOL, and the pragma mode ends.
cpp_lexeme* end_pragma_line(cpp_processor* reader, cpp_lexeme* result) {
  result->kind = kind_byte(tk::PRAGMA_EOL);
  result->flags &= static_cast<uint16_t>(~WHITE_BEFORE);
  reader->in_pragma_tokens = 0;
  if (!reader->pragma_expands)
    reader->expansion_blocked--;
  return result;
}

} // namespace

// Reads one token from the current buffer into next_slot, which the caller must have checked for
// room. Whitespace, newlines and dropped comments loop back through the two labels while their
// effects gather in the flags. Directives and skipping are left to _cpp_lex_token.
cpp_lexeme* scan_one_token(cpp_processor* reader) {
  cpp_lexeme* result = reader->next_slot++;
  result->flags = 0;
  // Set by a suitable comment and kept while whitespace and newlines pass, then placed on a
  // following identifier or kept comment. Moving to a different buffer clears it.
  bool fallthrough = false;
  uint8_t previous = 0;
  const cpp_option_set& o = reader->options;
  line_table_record* set = reader->line_table;
  cpp_input_buffer* buffer;

fresh_line:
  buffer = reader->current_buffer;
  if (buffer == nullptr) {
    // Everything was read: the end again. A deferred pragma still open (its buffer was
    // popped under it, as traditional reading does) ends first, or every later read would
    // stand for its line. Reads past the end reuse the first slot, so a client that keeps
    // reading holds no more tokens than the input gave.
    if (reader->keep_tokens_depth == 0) {
      reader->current_run = &reader->first_run;
      result = reader->first_run.base;
      reader->next_slot = result + 1;
      result->flags = 0;
    }
    result->location = set->highest_line;
    if (reader->in_pragma_tokens)
      return end_pragma_line(reader, result);
    result->kind = kind_byte(tk::EOF_TOKEN);
    result->flags = LINE_START;
    return result;
  }
  if (buffer->flags & buffer_needs_line) {
    if (reader->in_pragma_tokens) {
      result->location = set->highest_line;
      return end_pragma_line(reader, result);
    }
    if (!fetch_next_line(reader)) {
      result->kind = kind_byte(tk::EOF_TOKEN);
      // Within a directive or macro arguments the end token just marks where their text stops, so
      // the buffer is kept and LINE_START is not set. Otherwise the input has really ended and the
      // buffer is popped.
      if (!reader->directive_kind && !reader->collecting_args) {
        result->location = set->highest_line;
        result->flags = LINE_START;
        cpp_pop_text_buffer(reader);
      } else if (previous != '\n') {
        result->location = set->highest_line;
      }
      return result;
    }
    if (buffer != reader->current_buffer)
      fallthrough = false;
    buffer = reader->current_buffer;
    // Each new line starts again at the first run unless someone asked to keep tokens, so the last
    // line's tokens are overwritten. The result moves too, since the slot taken on entry may lie
    // elsewhere.
    if (reader->keep_tokens_depth == 0) {
      reader->current_run = &reader->first_run;
      result = reader->first_run.base;
      reader->next_slot = result + 1;
    }
    result->flags = LINE_START;
    // A newline between macro arguments counts as whitespace before the next token.
    if (reader->collecting_args == 2)
      result->flags |= WHITE_BEFORE;
  }
  result->location = set->highest_line;

skip_whitespace:
  process_notes_reached(reader);
  {
    const uint8_t* start = buffer->position;
    const uint8_t* cur = start + 1;
    uint8_t c = *start;
    // Whitespace is skipped without a location of its own: the token after it takes one.
    auto locate = [&](const uint8_t* at) {
      result->location =
          reader->forced_location ? reader->forced_location : column_location(reader, at);
    };
    if (!is_hspace_char(c))
      locate(start);
    punctuator_scan p{result, cur};
    switch (c) {
    case ' ':
    case '\t':
    case '\f':
    case '\v':
    case '\0': {
      // A stretch of blanks gives at most one warning for its null bytes, however many it has.
      // Whitespace gets no location on the normal path, so one is set just before the report.
      bool saw_nul = false;
      for (const uint8_t* q = start; is_hspace_char(*q); ++q) {
        if ((*q == '\f' || *q == '\v') && reader->directive_kind)
          cpp_report_pedwarning_with_line(reader, reason_pedantic, set->highest_line,
                                          static_cast<unsigned>(q - buffer->line_base + 1),
                                          "%s in preprocessing directive",
                                          *q == '\f' ? "form feed" : "vertical tab");
        saw_nul |= *q == 0;
        cur = q + 1;
      }
      buffer->position = cur;
      if (saw_nul) {
        locate(start);
        cpp_report_warning(reader, reason_none, "null character(s) ignored");
      }
      result->flags |= WHITE_BEFORE;
      goto skip_whitespace;
    }

    case '\n':
      buffer->position = cur;
      // More text follows when the next line starts before the end (cleaning shortens lines
      // in place, so the position after the newline says nothing about that).
      // Overlaid text is one line whose end the traditional scanner already counted.
      if ((buffer->next_line < buffer->text_end && reader->overlay_buffer == nullptr) ||
          (reader->directive_kind > 1 && !o.traditional_mode))
        start_next_source_line(reader, 127);
      // The next pass asks fetch_next_line for text. In a directive that request is refused, which
      // is how the newline comes to end the directive.
      buffer->flags |= buffer_needs_line;
      previous = '\n';
      if (reader->in_pragma_tokens)
        return end_pragma_line(reader, result);
      goto fresh_line;

    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
    number:
      // Also entered from "." when a digit follows, so ".5" is a number. In both cases the
      // position is one past the first character, which scan_number relies on.
      normalize_state state;
      buffer->position = cur;
      result->kind = kind_byte(tk::NUMBER);
      scan_number(reader, result, &state);
      if (state.level > o.normalization_level)
        check_normalization(reader, result, &state, false);
      goto finish;
    }

    case '/':
      if (*cur == '*') {
        buffer->position = cur;
        // An unterminated comment is reported and then treated like a finished one; scanning goes
        // on from the newline where it stopped.
        if (skip_comment_block(reader))
          cpp_report(reader, level_error, "unterminated comment");
      } else if (*cur == '/' && !o.traditional_mode) {
        buffer->position = cur;
        if (!accept_line_comment(reader)) {
          p.set(tk::DIV);
          break;
        }
        location_t line_before = set->highest_line;
        scan_line_comment(reader);
        if (set->highest_line != line_before && o.warn_nested_comment)
          cpp_report_warning(reader, reason_comments, "multi-line comment");
      } else if (*cur == '=') {
        p.set(tk::DIV_EQ, 1);
        break;
      } else {
        p.set(tk::DIV);
        break;
      }
      // A comment was skipped; the position is after it (or at the newline ending it).
      {
        // Points at the second character of the opener, so its value, "*" or "/", tells the two
        // comment forms apart in the calls below.
        const uint8_t* comment_start = cur;
        if (o.fallthrough_comment_level && is_fallthrough_comment(reader, comment_start))
          fallthrough = true;
        if (reader->hooks.on_comment != nullptr)
          reader->hooks.on_comment(reader, result->location, start,
                                   static_cast<size_t>(buffer->position - start));
        // A dropped comment acts as a blank: it sets WHITE_BEFORE and the search for a token goes
        // on.
        if (!reader->keep_comments) {
          result->flags |= WHITE_BEFORE;
          result->location = set->highest_line;
          goto skip_whitespace;
        }
        if (fallthrough)
          result->flags |= AFTER_FALLTHROUGH;
        make_comment_token(reader, result, comment_start, *comment_start);
        goto finish;
      }

    case '"':
    case '\'':
      scan_literal(reader, result, start);
      goto finish;

    case '<':
      // Where a header name may stand, "<" is first tried as one. If scan_literal answers with
      // plain LESS, scanning resumes from the position it left, and the operator is chosen as
      // usual.
      if (reader->header_name_ok) {
        scan_literal(reader, result, start);
        if (result->kind != kind_byte(tk::LESS))
          goto finish;
        cur = buffer->position;
      }
      if (*cur == '=') {
        // Before C++20, or in C, "<=>" is read as "<=" followed by ">".
        if (cur[1] == '>' && cxx_at_least(o, CLK_GNUCXX20))
          p.set(tk::SPACESHIP, 2);
        else
          p.set(tk::LESS_EQ, 1);
      } else if (*cur == '<') {
        if (cur[1] == '=')
          p.set(tk::LSHIFT_EQ, 2);
        else
          p.set(tk::LSHIFT, 1);
      } else if (o.accept_digraphs && *cur == ':') {
        // "<::" before anything but ":" or ">" is "<" then "::" in C++11 and later.
        if (cxx_at_least(o, CLK_GNUCXX11) && cur[1] == ':' && cur[2] != ':' && cur[2] != '>')
          p.set(tk::LESS);
        else
          p.set(tk::OPEN_SQUARE, 1, DIGRAPH_SPELLING);
      } else if (o.accept_digraphs && *cur == '%') {
        p.set(tk::OPEN_BRACE, 1, DIGRAPH_SPELLING);
      } else {
        p.set(tk::LESS);
      }
      break;

    case '>':
      if (*cur == '=')
        p.set(tk::GREATER_EQ, 1);
      else if (*cur == '>')
        p.set(cur[1] == '=' ? tk::RSHIFT_EQ : tk::RSHIFT, cur[1] == '=' ? 2 : 1);
      else
        p.set(tk::GREATER);
      break;

    case '%':
      if (*cur == '=') {
        p.set(tk::MOD_EQ, 1);
      } else if (o.accept_digraphs && *cur == ':') {
        // The cursor is after the first "%", so the digraph form of "##" needs three more
        // characters. With fewer matching, "%:" alone is "#".
        if (cur[1] == '%' && cur[2] == ':') {
          p.set(tk::PASTE, 3, DIGRAPH_SPELLING);
          result->value.paste_index = 0;
        } else {
          p.set(tk::HASH, 1, DIGRAPH_SPELLING);
        }
      } else if (o.accept_digraphs && *cur == '>') {
        p.set(tk::CLOSE_BRACE, 1, DIGRAPH_SPELLING);
      } else {
        p.set(tk::MOD);
      }
      break;

    case '.':
      if (is_digit_char(*cur))
        goto number;
      if (cur[0] == '.' && cur[1] == '.')
        p.set(tk::ELLIPSIS, 2);
      else if (*cur == '*' && o.is_cxx)
        p.set(tk::DOT_STAR, 1);
      else
        p.set(tk::DOT);
      break;

    case '+':
      if (*cur == '+')
        p.set(tk::PLUS_PLUS, 1);
      else if (*cur == '=')
        p.set(tk::PLUS_EQ, 1);
      else
        p.set(tk::PLUS);
      break;

    case '-':
      if (*cur == '>') {
        if (cur[1] == '*' && o.is_cxx)
          p.set(tk::DEREF_STAR, 2);
        else
          p.set(tk::DEREF, 1);
      } else if (*cur == '-') {
        p.set(tk::MINUS_MINUS, 1);
      } else if (*cur == '=') {
        p.set(tk::MINUS_EQ, 1);
      } else {
        p.set(tk::MINUS);
      }
      break;

    case '&':
      if (*cur == '&')
        p.set(tk::AND_AND, 1);
      else if (*cur == '=')
        p.set(tk::AND_EQ, 1);
      else
        p.set(tk::AND);
      break;

    case '|':
      if (*cur == '|')
        p.set(tk::OR_OR, 1);
      else if (*cur == '=')
        p.set(tk::OR_EQ, 1);
      else
        p.set(tk::OR);
      break;

    case ':':
      // Without a scope token just one colon is taken and marked COLON_PAIR; the next call reads
      // the second as a COLON of its own.
      if (*cur == ':') {
        if (o.scope_token)
          p.set(tk::SCOPE, 1);
        else
          p.set(tk::COLON, 0, COLON_PAIR);
      } else if (*cur == ']' && cxx_at_least(o, CLK_GNUCXX26)) {
        p.set(tk::CLOSE_SPLICE, 1);
      } else if (*cur == '>' && o.accept_digraphs) {
        p.set(tk::CLOSE_SQUARE, 1, DIGRAPH_SPELLING);
      } else {
        p.set(tk::COLON);
      }
      break;

    case '*':
      p.set(*cur == '=' ? tk::MULT_EQ : tk::MULT, *cur == '=' ? 1 : 0);
      break;
    case '=':
      p.set(*cur == '=' ? tk::EQ_EQ : tk::EQ, *cur == '=' ? 1 : 0);
      break;
    case '!':
      p.set(*cur == '=' ? tk::NOT_EQ : tk::NOT, *cur == '=' ? 1 : 0);
      break;
    case '^':
      if (*cur == '=')
        p.set(tk::XOR_EQ, 1);
      else if (*cur == '^' && cxx_at_least(o, CLK_GNUCXX26))
        p.set(tk::REFLECT, 1);
      else
        p.set(tk::XOR);
      break;
    case '#':
      if (*cur == '#') {
        p.set(tk::PASTE, 1);
        result->value.paste_index = 0;
      } else {
        p.set(tk::HASH);
      }
      break;
    case '[':
      // Two spellings keep their older reading: "[:>" is "[" and the digraph for "]", and "[::x"
      // is "[" and "::". With three colons, "[:::x" starts with "[:" and leaves "::" for the next
      // token.
      if (*cur == ':' && cxx_at_least(o, CLK_GNUCXX26) && cur[1] != '>' &&
          !(cur[1] == ':' && cur[2] != ':'))
        p.set(tk::OPEN_SPLICE, 1);
      else
        p.set(tk::OPEN_SQUARE);
      break;
    case '?':
      p.set(tk::QUERY);
      break;
    case ',':
      p.set(tk::COMMA);
      break;
    case '(':
      p.set(tk::OPEN_PAREN);
      break;
    case ')':
      p.set(tk::CLOSE_PAREN);
      break;
    case ']':
      p.set(tk::CLOSE_SQUARE);
      break;
    case '{':
      p.set(tk::OPEN_BRACE);
      break;
    case '}':
      p.set(tk::CLOSE_BRACE);
      break;
    case ';':
      p.set(tk::SEMICOLON);
      break;
    case '~':
      p.set(tk::COMPL);
      break;
    case '@':
      p.set(tk::ATSIGN);
      break;

    default:
      // These letters also begin ordinary names, so a prefix length of 0 lets a word such as
      // "Result" go on to the identifier branch.
      if ((c == 'L' || c == 'R' || c == 'U' || c == 'u') && literal_prefix_length(o, start) != 0) {
        scan_literal(reader, result, start);
        goto finish;
      }
      if (is_identifier_start(c)) {
        normalize_state state;
        cpp_ident_node* spelling = nullptr;
        buffer->position = cur;
        cpp_ident_node* node = scan_identifier(reader, start, false, &state, &spelling);
        result->kind = kind_byte(tk::NAME);
        result->value.identifier.node = node;
        result->value.identifier.spelling = spelling;
        if (node->ident_flags & IDF_CHECK_USE)
          check_identifier_use(reader, node);
        if (state.level > o.normalization_level)
          check_normalization(reader, result, &state, true);
        // For a named operator the node's directive_index holds a token kind, so "and" becomes the
        // kind of "&&". The identifier value stays in place, and OPERATOR_NAME tells readers to
        // use it.
        if (node->ident_flags & IDF_NAMED_OPERATOR) {
          result->kind = static_cast<uint8_t>(node->directive_index);
          result->flags |= OPERATOR_NAME;
        }
        if (fallthrough)
          result->flags |= AFTER_FALLTHROUGH;
        goto finish;
      }
      {
        // The first byte is not an ASCII identifier character, but a dollar sign, an extended
        // character or an escape may still start a name. The position goes back to that byte
        // because identifier_continues examines the character it stands on.
        normalize_state state;
        buffer->position = start;
        if (identifier_continues(reader, true, &state)) {
          cpp_ident_node* spelling = nullptr;
          cpp_ident_node* node = scan_identifier(reader, start, true, &state, &spelling);
          result->kind = kind_byte(tk::NAME);
          result->value.identifier.node = node;
          result->value.identifier.spelling = spelling;
          if (node->ident_flags & IDF_CHECK_USE)
            check_identifier_use(reader, node);
          if (state.level > o.normalization_level)
            check_normalization(reader, result, &state, true);
          goto finish;
        }
      }
      // OTHER: one byte, or a whole well-formed UTF-8 character.
      if (c >= 0xC0) {
        const uint8_t* q = start;
        size_t left = static_cast<size_t>(line_limit(buffer) - start);
        cppchar_t code_point;
        if (decode_utf8_char(&q, &left, &code_point) == 0) {
          cur = q;
        } else if (o.invalid_utf8_warning) {
          buffer->position = start;
          // After a bad sequence the token is just its first byte. The other bytes already
          // reported are counted here so that they pass without a second warning: if the report
          // ended 3 bytes after start, the count is 2.
          unpaired_utf8_bytes = static_cast<uint32_t>(report_invalid_utf8(reader) - start - 1);
        }
      } else if (c >= 0x80 && o.invalid_utf8_warning) {
        if (unpaired_utf8_bytes != 0) {
          unpaired_utf8_bytes--;
        } else {
          buffer->position = start;
          report_invalid_utf8(reader);
        }
      }
      result->kind = kind_byte(tk::OTHER);
      result->value.text.length = static_cast<uint32_t>(cur - start);
      result->value.text.text = copy_token_text(reader, start, static_cast<size_t>(cur - start));
      break;
    }
    buffer->position = cur;
  }

finish:
  // These tokens keep a single location: reserved values are not places in the text, and neither
  // an end token nor a forced location has a column span.
  if (result->location < RESERVED_LOCATION_COUNT || result->kind == kind_byte(tk::EOF_TOKEN) ||
      reader->forced_location)
    return result;
  {
    // Notes before the token's last byte (a splice inside it) move the line first.
    const uint8_t* last = buffer->position - 1;
    // The finish column depends on the line that holds the last byte, so notes before that byte
    // are handled first. The position is set back one byte for this and then restored.
    if (last >= buffer->notes[buffer->next_note].position && reader->overlay_buffer == nullptr) {
      buffer->position = last;
      process_line_notes(reader, false);
      buffer->position = last + 1;
    }
    location_t finish = column_location(reader, last);
    result->location = make_token_range_location(set, result->location, finish);
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// Comments

bool skip_comment_block(cpp_processor* reader) {
  cpp_input_buffer* buffer = reader->current_buffer;
  const cpp_option_set& o = reader->options;
  const uint8_t* cur = buffer->position + 1;
  if (*cur == '/')
    ++cur;
  const bool bidi = o.bidi_warning != 0;
  const bool utf8 = o.invalid_utf8_warning != 0;
  for (;;) {
    uint8_t c = *cur++;
    if (c == '/') {
      if (cur[-2] == '*')
        break;
      if (o.warn_nested_comment && cur[0] == '*' && cur[1] != '/') {
        buffer->position = cur - 1;
        process_line_notes(reader, true);
        cpp_report_warning_with_line(reader, reason_comments, reader->line_table->highest_line,
                                     static_cast<unsigned>(cur - 1 - buffer->line_base + 1),
                                     "%</*%> within comment");
      }
    } else if (c == '\n') {
      buffer->position = cur - 1;
      process_line_notes(reader, true);
      if (buffer->next_line >= buffer->text_end)
        return true;
      clean_logical_line(reader);
      start_next_source_line(reader, static_cast<uint32_t>(line_limit(buffer) - buffer->position));
      cur = buffer->position;
    } else if (c >= 0x80 && (bidi || utf8)) {
      cur = check_multibyte_char(reader, c, cur, bidi, utf8);
    }
  }
  buffer->position = cur;
  process_line_notes(reader, true);
  if (bidi)
    close_bidi_contexts(reader, cur);
  return false;
}

namespace {

// Matches `word` at *p exactly; on success *p moves past it.
bool take(const uint8_t*& p, const uint8_t* end, const char* word) {
  // The match is case-sensitive, and a failed one leaves p untouched, so callers can try one
  // spelling after another from the same place.
  size_t n = std::strlen(word);
  if (static_cast<size_t>(end - p) < n || std::memcmp(p, word, n) != 0)
    return false;
  p += n;
  return true;
}

void skip_blanks(const uint8_t*& p, const uint8_t* end) {
  while (p < end && (*p == ' ' || *p == '\t'))
    ++p;
}

void skip_blanks_and_stops(const uint8_t*& p, const uint8_t* end) {
  while (p < end && (*p == ' ' || *p == '\t' || *p == '.' || *p == '!'))
    ++p;
}

uint8_t lower(uint8_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c;
}

// Level 2: "fall", an optional "s", blanks and hyphens, "thru" or "through", in any case,
// anywhere in the comment.
bool loose_fallthrough(const uint8_t* from, const uint8_t* end) {
  // The shortest match is "fallthru" with 8 letters, so later starting points cannot succeed.
  for (const uint8_t* start = from; end - start >= 8; ++start) {
    const uint8_t* p = start;
    // Matches one letter in either case and moves on just when it fits. That makes a bare call, as
    // for the "s", an optional letter.
    auto next_is = [&](char want) {
      if (p < end && lower(*p) == want) {
        ++p;
        return true;
      }
      return false;
    };
    if (!(next_is('f') && next_is('a') && next_is('l') && next_is('l')))
      continue;
    next_is('s');
    while (p < end && (*p == ' ' || *p == '\t' || *p == '-'))
      ++p;
    if (!(next_is('t') && next_is('h') && next_is('r')))
      continue;
    // What follows the word is not examined, so a comment with more text after "falls-through"
    // still counts.
    if (next_is('u'))
      return true;
    if (next_is('o') && next_is('u') && next_is('g') && next_is('h'))
      return true;
  }
  return false;
}

// Level 3's prose form, from `p` to the comment's end.
bool prose_fallthrough(const uint8_t* p, const uint8_t* end) {
  // Accepts a stricter phrase than the loose form: an optional leading word, a "fall" whose case
  // suits that word, a separator, and "through" or "thru". Unlike the loose search, it must begin
  // at the comment's start.
  skip_blanks_and_stops(p, end);
  // Which spellings of "fall" the prefix allows.
  enum { no_prefix, lower_form, capital_form, upper_form } form = no_prefix;
  bool after_else = false;
  static const struct {
    const char* word;
    int form;
    bool is_else;
  } prefixes[] = {
      {"else", lower_form, true},           {"Else", capital_form, true},
      {"ELSE", upper_form, true},           {"intentional", lower_form, false},
      {"Intentional", capital_form, false}, {"INTENTIONAL", upper_form, false},
  };
  for (const auto& prefix : prefixes) {
    if (take(p, end, prefix.word)) {
      form = static_cast<decltype(form)>(prefix.form);
      after_else = prefix.is_else;
      break;
    }
  }
  // After an "else" word comes an optional comma and a required space, as in "else, fall through".
  // After an "intentional" word comes a space or the "ly" ending with a space, in the same case as
  // the word.
  if (form != no_prefix) {
    if (after_else) {
      if (p < end && *p == ',')
        ++p;
      if (!take(p, end, " "))
        return false;
    } else if (!take(p, end, " ") && !take(p, end, form == upper_form ? "LY " : "ly ")) {
      return false;
    }
  }
  // A lower-case prefix needs "fall", an upper-case one needs "FALL", and a capitalised one takes
  // "fall" or "Fall". With no prefix the three forms are open.
  bool upper = false;
  bool capital = false;
  if (take(p, end, "FALL")) {
    upper = true;
    if (form == lower_form || form == capital_form)
      return false;
  } else if (take(p, end, "fall")) {
    if (form == upper_form)
      return false;
  } else if (take(p, end, "Fall")) {
    capital = true;
    if (form == lower_form || form == upper_form)
      return false;
  } else {
    return false;
  }
  // Accepts "falls through", "fall through", "fall-through" or the joined "fallthrough". The "s"
  // needs its space, so "fallsthrough" fails at the next test.
  if (!take(p, end, upper ? "S " : "s ") && !take(p, end, " "))
    take(p, end, "-");
  if (upper) {
    if (!take(p, end, "T"))
      return false;
  } else if (!take(p, end, "t") && !(capital && take(p, end, "T"))) {
    return false;
  }
  if (!take(p, end, upper ? "HROUGH" : "hrough") && !take(p, end, upper ? "HRU" : "hru"))
    return false;
  skip_blanks_and_stops(p, end);
  // A reason may follow a hyphen: "fall through - shared code" is accepted, while "fall through to
  // the next case" is not.
  return p == end || *p == '-';
}

} // namespace

// Judges the comment just skipped, from the opener's second character to the current position, so
// call it before the position moves. Level 1 takes a comment of whatever text, level 2 the loose
// search, 3 and 4 the stricter forms, and other levels reject it.
bool is_fallthrough_comment(cpp_processor* reader, const uint8_t* comment_start) {
  const uint8_t* from = comment_start + 1;
  const uint8_t* end = reader->current_buffer->position;
  int level = reader->options.fallthrough_comment_level;
  if (level == 1)
    return true;
  if (level == 2)
    return loose_fallthrough(from, end);
  if (level != 3 && level != 4)
    return false;
  if (*comment_start == '*') {
    if (end - from < 2 || end[-2] != '*' || end[-1] != '/')
      return false;
    end -= 2;
  }
  const uint8_t* p = from;
  // These markers must fill the whole comment, without even a blank around them. A failed attempt
  // may have moved p, so it is set back before the next form is tried.
  if ((take(p, end, "-fallthrough") || take(p, end, "@fallthrough@")) && p == end)
    return true;
  p = from;
  if (take(p, end, "lint -fallthrough")) {
    skip_blanks(p, end);
    if (p == end)
      return true;
  }
  p = from;
  // Level 4 takes just the upper-case words FALLTHRU and FALLTHROUGH, alone apart from blanks.
  if (level == 4) {
    skip_blanks(p, end);
    if (!take(p, end, "FALLTHR"))
      return false;
    if (!take(p, end, "U") && !take(p, end, "OUGH"))
      return false;
    skip_blanks(p, end);
    return p == end;
  }
  return prose_fallthrough(from, end);
}

void make_comment_token(cpp_processor* reader, cpp_lexeme* token, const uint8_t* comment_start,
                        uint8_t comment_type) {
  const uint8_t* position = reader->current_buffer->position;
  size_t length = static_cast<size_t>(position - comment_start) + 1;
  if (position[-1] == '\n')
    --length;
  uint8_t* text;
  if ((reader->directive_kind || reader->collecting_args) && comment_type == '/') {
    // Inside a directive or macro arguments a line comment becomes a block comment, with
    // every "/" beside a "*" made a bar so that the text cannot end early.
    length += 2;
    text = alloc_unaligned(reader, length + 1);
    text[0] = '/';
    text[1] = '*';
    std::memcpy(text + 2, comment_start + 1, length - 4);
    for (size_t i = 2; i + 3 <= length; ++i)
      if (text[i] == '/' && (text[i - 1] == '*' || text[i + 1] == '*'))
        text[i] = '|';
    text[length - 2] = '*';
    text[length - 1] = '/';
  } else {
    text = alloc_unaligned(reader, length + 1);
    text[0] = '/';
    std::memcpy(text + 1, comment_start, length - 1);
  }
  text[length] = 0;
  token->kind = kind_byte(tk::COMMENT);
  token->value.text.length = static_cast<uint32_t>(length);
  token->value.text.text = text;

  // The list gets a separately allocated copy of the text, so it does not depend on the pool
  // buffer that holds the token's own. Capacity starts at 256 and doubles. The location is the
  // comment's start, as scan_one_token widens the token's location to a range later.
  auto& table = reader->saved_comment_table;
  if (table.count == table.capacity) {
    table.capacity = table.capacity == 0 ? 256 : table.capacity * 2;
    table.entries = static_cast<saved_comment*>(
        realloc_or_exit(table.entries, table.capacity * sizeof(saved_comment)));
  }
  auto* copy = static_cast<uint8_t*>(malloc_or_exit(length + 1));
  std::memcpy(copy, text, length + 1);
  table.entries[table.count++] = {copy, token->location};
}

// ---------------------------------------------------------------------------------------
// Identifiers and numbers

namespace {

// A quick look without reports that spares plain ASCII names the full check. Bytes from 0x80 to
// 0xBF cannot begin a UTF-8 character and are left out. A true answer is a maybe, and
// identifier_continues decides.
bool starts_extension(const uint8_t* p) {
  return *p == '$' || *p >= 0xC0 || (*p == '\\' && (p[1] == 'u' || p[1] == 'U' || p[1] == 'N'));
}

} // namespace

// Tries to take one non-ASCII-letter element at the position: a dollar sign, a UTF-8 character or
// an escape. On true the position has moved past it; on false it is unchanged, so callers can end
// the name there. The first argument selects the rule for a name's opening character.
bool identifier_continues(cpp_processor* reader, bool first, normalize_state* state) {
  cpp_input_buffer* buffer = reader->current_buffer;
  cpp_option_set& o = reader->options;
  const uint8_t* cur = buffer->position;
  if (*cur == '$') {
    if (!o.dollar_identifiers)
      return false;
    buffer->position++;
    // Clearing the option makes this warning appear once for the reader. A dollar sign in a
    // skipped group does not use it up.
    if (o.warn_dollar_once && !reader->skipping_group) {
      o.warn_dollar_once = 0;
      cpp_report_pedwarning(reader, reason_pedantic, "%<$%> in identifier or number");
    }
    return true;
  }
  if (!o.extended_chars_ok)
    return false;
  cppchar_t code_point;
  if (*cur >= 0xC0) {
    if (!check_identifier_char(reader, &cur, line_limit(buffer), first ? 1 : 2, state, &code_point))
      return false;
    buffer->position = cur;
    return true;
  }
  if (*cur == '\\' && (cur[1] == 'u' || cur[1] == 'U' || cur[1] == 'N')) {
    cur += 2;
    if (_cpp_valid_ucn(reader, &cur, line_limit(buffer), first ? 1 : 2, state, &code_point, nullptr,
                       nullptr)) {
      buffer->position = cur;
      return true;
    }
    return false;
  }
  return false;
}

// Reads the rest of a name whose first character is already behind the position. The quick path
// hashes plain ASCII while scanning; slow is for names that open with an extended character. The
// result is the node for the name's meaning, and spelling receives the entry for the text as
// written.
cpp_ident_node* scan_identifier(cpp_processor* reader, const uint8_t* start, bool slow,
                                normalize_state* state, cpp_ident_node** spelling) {
  cpp_input_buffer* buffer = reader->current_buffer;
  const uint8_t* cur = buffer->position;
  if (!slow) {
    // This must give the same value as the table's own hash, or one name could get two entries.
    // For "a", 97 - 113 wraps to 4294967280, and adding the length of 1 at the lookup gives
    // 4294967281.
    uint32_t hash = static_cast<uint32_t>(*start) - 113;
    while (is_identifier_char(*cur)) {
      hash = hash * 67 + (static_cast<uint32_t>(*cur) - 113);
      ++cur;
    }
    buffer->position = cur;
    // An ASCII character is a starter that a following combining character may compose with.
    state->last_starter = cur[-1];
    state->last_class = 0;
    if (!starts_extension(cur) || !identifier_continues(reader, false, state)) {
      auto length = static_cast<size_t>(cur - start);
      auto* node = reinterpret_cast<cpp_ident_node*>(identifier_table_lookup_with_hash(
          reader->ident_table, start, length, hash + static_cast<uint32_t>(length), true));
      *spelling = node;
      return node;
    }
    cur = buffer->position;
  }
  // Alternates between stretches of ASCII characters and single extended ones. The hash from the
  // quick path is dropped, because the name has to be interpreted before it can be looked up.
  for (;;) {
    if (is_identifier_char(*cur)) {
      state->last_starter = *cur++;
      state->last_class = 0;
      continue;
    }
    buffer->position = cur;
    if (!identifier_continues(reader, false, state))
      break;
    cur = buffer->position;
  }
  auto length = static_cast<size_t>(cur - start);
  cpp_ident_node* node = interpret_identifier_ucns(reader, start, length);
  *spelling = reinterpret_cast<cpp_ident_node*>(
      identifier_table_lookup(reader->ident_table, start, length, true));
  return node;
}

// Reports uses of names that carry IDF_CHECK_USE; others, and names in skipped groups, leave at
// once. The tests are independent, so one use can bring more than one report.
void check_identifier_use(cpp_processor* reader, cpp_ident_node* node) {
  const cpp_option_set& o = reader->options;
  if (!(node->ident_flags & IDF_CHECK_USE) || reader->skipping_group)
    return;
  const char* name = reinterpret_cast<const char*>(node->entry.spelling);
  if ((node->ident_flags & IDF_POISONED) && !reader->poisoned_ok) {
    cpp_report(reader, level_error, "attempt to use poisoned %qs", name);
    // A second table, keyed by the same spelling, remembers where the name was poisoned. The
    // lookup does not create entries, so a name without a record simply gets no note.
    auto* where = reinterpret_cast<poison_record*>(identifier_table_lookup(
        reader->poison_table, node->entry.spelling, node->entry.length, false));
    if (where != nullptr && where->location != 0)
      cpp_report_at_location(reader, level_note, where->location, "poisoned here");
  }
  if (node == reader->va_args_node && !reader->va_args_ok) {
    cpp_report_pedwarning(
        reader, reason_pedantic,
        o.is_cxx ? "%<__VA_ARGS__%> can only appear in the expansion of a C++11 variadic macro"
                 : "%<__VA_ARGS__%> can only appear in the expansion of a C99 variadic macro");
  }
  if (node == reader->va_opt_node) {
    // The two complaints exclude each other: when the dialect lacks the feature, being outside a
    // variadic macro is not reported too, even if a system header silences the first message.
    if (o.pedantic_mode && !o.va_opt_supported) {
      if (reader->current_buffer->system_level == 0) {
        if (o.is_cxx)
          cpp_report_pedwarning(reader, reason_cxx20_extensions,
                                "%<__VA_OPT__%> is not available until C++20");
        else
          cpp_report_pedwarning(reader, reason_pedantic,
                                "%<__VA_OPT__%> is not available until C23");
      }
    } else if (!reader->va_args_ok) {
      cpp_report_pedwarning(reader, reason_pedantic,
                            "%<__VA_OPT__%> can only appear in the expansion of a C++20 "
                            "variadic macro");
    }
  }
  if (node->ident_flags & IDF_OPERATOR_WARNING)
    cpp_report_warning(reader, reason_cxx_operator_names,
                       "identifier %qs is a special operator name in C++", name);
}

// Takes the widest run that looks like a number, and checks neither digits nor suffix. The
// position must be one past the first character, a digit or a dot, which is why start lies one
// byte back.
void scan_number(cpp_processor* reader, cpp_lexeme* token, normalize_state* state) {
  cpp_input_buffer* buffer = reader->current_buffer;
  const cpp_option_set& o = reader->options;
  const uint8_t* start = buffer->position - 1;
  const uint8_t* cur = buffer->position;
  const bool separators = o.quote_digit_separators != 0;
  // With digit separators switched off this is false for whatever byte it sees, so a quote ends
  // the number.
  auto separator = [&](const uint8_t* p) { return separators && *p == '\''; };
  for (;;) {
    const uint8_t* adjacent = nullptr;
    for (;;) {
      uint8_t c = *cur;
      if (is_identifier_char(c)) {
        ++cur;
      } else if (c == '.' && !separator(cur - 1)) {
        ++cur;
      } else if (separator(cur)) {
        if (separator(cur - 1) && adjacent == nullptr)
          adjacent = cur;
        ++cur;
      } else if ((c == '+' || c == '-') &&
                 (cur[-1] == 'e' || cur[-1] == 'E' ||
                  (o.p_exponents && (cur[-1] == 'p' || cur[-1] == 'P'))) &&
                 !separator(cur - 2)) {
        ++cur;
      } else {
        break;
      }
    }
    // Quotes at the end are not part of the number. In "1''" both are given back, so the doubled
    // pair recorded at the second quote lies outside the number and no error is made; in "1''2" it
    // lies inside and is reported.
    while (separator(cur - 1))
      --cur;
    if (adjacent != nullptr && adjacent < cur)
      cpp_report(reader, level_error, "adjacent digit separators");
    buffer->position = cur;
    // An extended character may continue the number, after which the plain scan starts over behind
    // it.
    if (!starts_extension(cur) || !identifier_continues(reader, false, state))
      break;
    cur = buffer->position;
  }
  auto length = static_cast<size_t>(cur - start);
  token->value.text.length = static_cast<uint32_t>(length);
  token->value.text.text = copy_token_text(reader, start, length);
}

// Reads a name that begins exactly at the position, with no blanks skipped. Null means there is
// none, and the position is then unchanged. The spelling entry is dropped, so callers get just the
// interpreted node.
cpp_ident_node* scan_suffix_identifier(cpp_processor* reader, normalize_state* state) {
  cpp_input_buffer* buffer = reader->current_buffer;
  const uint8_t* start = buffer->position;
  cpp_ident_node* spelling = nullptr;
  if (is_identifier_start(*start)) {
    buffer->position++;
    return scan_identifier(reader, start, false, state, &spelling);
  }
  if (identifier_continues(reader, true, state))
    return scan_identifier(reader, start, true, state, &spelling);
  return nullptr;
}
