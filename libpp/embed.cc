// #embed and __has_embed: the directive line and its parameters (limit, prefix, suffix,
// if_empty, olm::offset, olm::base64), finding and reading the resource's byte range once,
// inline base64 data, and the tokens the bytes become: decimal NUMBERs separated by commas,
// long runs as EMBED tokens that point into the bytes held.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "libpp/builtins.h"
#include "libpp/deps.h"
#include "libpp/errors.h"
#include "libpp/file_layer.h"
#include "libpp/if-expressions.h"
#include "libpp/lex.h"
#include "libpp/macro.h"
#include "libpp/symtab.h"
#include "libutil/memory.h"

namespace {

// The limit when none was given. As the largest uint64_t it makes the clamps to a limit keep the
// other operand, so no separate test for a missing limit is needed there.
constexpr uint64_t no_limit = ~uint64_t{0};
// The largest value of a signed 32-bit int. It also keeps the piece lengths within the 32-bit
// length field of a token.
constexpr uint64_t max_chunk = 2147483647; // bytes of one EMBED token
constexpr unsigned list_run_size = 4;

bool is_kind(const cpp_lexeme* token, tk kind) {
  return token->kind == kind_byte(kind);
}

// The first four values must stay in the order of the names in parameter_index, which returns the
// array index as the parameter. The values are also bit numbers in the seen mask of
// read_embed_params.
enum param_index {
  param_limit,
  param_prefix,
  param_suffix,
  param_if_empty,
  param_base64,
  param_offset
};

// A slice of an identifier's spelling. It need not end in a NUL once underscores are stripped, so
// it is compared and printed by its length.
struct name_text {
  const char* text;
  size_t length;
};

// The name without the two underscores before and after it, when it has them.
name_text strip_underscores(const cpp_ident_node* node) {
  const char* s = reinterpret_cast<const char*>(node->entry.spelling);
  size_t n = node->entry.length;
  // The length must exceed 4 so that something is left: "____" stays as it is, while "__limit__"
  // (9 characters) becomes the 5 characters from index 2.
  if (n > 4 && s[0] == '_' && s[1] == '_' && s[n - 1] == '_' && s[n - 2] == '_')
    return {s + 2, n - 4};
  return {s, n};
}

bool text_is(name_text t, const char* word) {
  return t.length == std::strlen(word) && std::memcmp(t.text, word, t.length) == 0;
}

// Answers a param_index value, or -1 for a name that is not known. A null prefix means that none
// was written, so olm::limit and a bare offset are both unknown.
int parameter_index(const name_text* prefix, name_text name) {
  if (prefix != nullptr) {
    if (!text_is(*prefix, "olm"))
      return -1;
    if (text_is(name, "base64"))
      return param_base64;
    if (text_is(name, "offset"))
      return param_offset;
    return -1;
  }
  static const char* const plain[] = {"limit", "prefix", "suffix", "if_empty"};
  for (int i = 0; i < 4; ++i)
    if (text_is(name, plain[i]))
      return i;
  return -1;
}

char opening_of(uint8_t closer) {
  if (closer == kind_byte(tk::CLOSE_SQUARE))
    return '[';
  if (closer == kind_byte(tk::CLOSE_BRACE))
    return '{';
  return '(';
}

// A #if evaluation inside __has_embed gets an operator stack of its own, so that the one of
// the #if around it survives.
uint64_t evaluate_operand(cpp_processor* reader, const cpp_lexeme* opening, bool own_stack) {
  if (!own_stack)
    return cpp_eval_expression(reader, "#embed", opening);
  // The evaluator works on the stack held in the reader. Clearing both pointers before growing
  // makes a fresh allocation instead of resizing the outer one. What is freed afterwards is
  // whatever the reader points to by then, since the evaluation may have grown it.
  expr_stack_entry* saved = reader->op_stack;
  expr_stack_entry* saved_end = reader->op_stack_end;
  reader->op_stack = reader->op_stack_end = nullptr;
  cpp_grow_expression_stack(reader);
  uint64_t value = cpp_eval_expression(reader, "#embed", opening);
  std::free(reader->op_stack);
  reader->op_stack = saved;
  reader->op_stack_end = saved_end;
  return value;
}

template <typename F> void for_each_listed(const embed_token_list* list, F&& f) {
  // The count, not the run limits, says where the list ends, as the last run may have unused
  // slots. Five tokens in runs of four visit one full run and one slot of the next. With a count
  // of 0 the unset first run is never entered.
  uint64_t left = list->count;
  for (const cpp_token_run* run = &list->first_run; run != nullptr && left != 0; run = run->next)
    for (const cpp_lexeme* t = run->base; t != run->limit && left != 0; ++t, --left)
      f(*t);
}

// ---- base64 ----

int base64_value(uint8_t c) {
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

// The decoded bytes of the strings, or false when they are not valid base64.
bool decode_base64(const embed_token_list* list, std::vector<uint8_t>* out) {
  std::vector<uint8_t> chars;
  bool ok = true;
  for_each_listed(list, [&](const cpp_lexeme& t) {
    const uint8_t* s = t.value.text.text;
    size_t n = t.value.text.length;
    // Only plain quoted strings pass; a literal with an encoding prefix does not begin with a
    // quote. The walk cannot be stopped from inside the callback, so the failure is noted and
    // tested afterwards.
    if (!is_kind(&t, tk::STRING) || n < 2 || s[0] != '"' || s[n - 1] != '"') {
      ok = false;
      return;
    }
    // The contents are joined before decoding, so a group of four characters may span two strings.
    chars.insert(chars.end(), s + 1, s + n - 1);
  });
  if (!ok || chars.size() % 4 != 0)
    return false;
  for (size_t i = 0; i < chars.size(); i += 4) {
    bool last = i + 4 == chars.size();
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      uint8_t c = chars[i + static_cast<size_t>(k)];
      // Padding is accepted only as the third or fourth character of the last group.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++padding;
        continue;
      }
      // Once a padding character has been seen, no data may follow it: "TQ=A" is refused.
      if (padding != 0)
        return false;
      v[k] = base64_value(c);
      if (v[k] < 0)
        return false;
    }
    // The bits that padding leaves over must be zero. One padding character leaves 18 bits for 2
    // bytes, so 2 are spare; two leave 12 bits for 1 byte, so 4 are spare. "TQ==" has the values
    // 19 and 16 and decodes to the byte 77, while "TR==" has 17, whose low bits are not zero, and
    // fails.
    if ((padding == 1 && (v[2] & 3) != 0) || (padding == 2 && (v[1] & 15) != 0))
      return false;
    uint32_t word = static_cast<uint32_t>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
    out->push_back(static_cast<uint8_t>(word >> 16));
    if (padding < 2)
      out->push_back(static_cast<uint8_t>(word >> 8));
    if (padding < 1)
      out->push_back(static_cast<uint8_t>(word));
  }
  return true;
}

// ---- Resource records ----

cpp_source_file* new_embed_record(cpp_search_dir* dir, const char* name, const char* path) {
  // The record starts zeroed, so buffer_valid and dont_read are false until a read succeeds or
  // fails.
  auto* file = static_cast<cpp_source_file*>(calloc_or_exit(1, sizeof(cpp_source_file)));
  file->dir = dir;
  // Zero is a valid descriptor, so a closed file is marked with -1.
  file->fd = -1;
  file->name = strdup_or_exit(name);
  // When the name is the path, both fields share one allocation; code that releases a record must
  // not free it twice.
  file->path = std::strcmp(name, path) == 0 ? file->name : strdup_or_exit(path);
  file->is_embed = true;
  return file;
}

bool same_resource(const cpp_source_file* a, const cpp_source_file* b) {
  // Directories are compared by address, names and paths by their text.
  return a->dir == b->dir && std::strcmp(a->name, b->name) == 0 &&
         std::strcmp(a->path, b->path) == 0;
}

bool holds_bytes(const cpp_source_file* file) {
  return file->buffer_valid;
}

// The bytes a request takes from a regular file of the given size.
uint64_t requested_count(uint64_t size, uint64_t offset, uint64_t limit) {
  // An offset at or past the end gives 0 instead of wrapping around. A size of 100 with offset 90
  // and limit 20 gives 10.
  uint64_t n = offset < size ? size - offset : 0;
  return n < limit ? n : limit;
}

bool covers(const cpp_source_file* file, uint64_t offset, uint64_t limit) {
  auto size = static_cast<uint64_t>(file->status.st_size);
  uint64_t n = requested_count(size, offset, limit);
  // A request for no bytes is met by whatever the record holds.
  if (n == 0)
    return true;
  // With bytes 10 to 29 held, offset 15 and limit 10 are covered because 25 <= 30; offset 25 with
  // the same limit is not if the file goes on to byte 35. The sum cannot wrap, since a nonzero n
  // keeps it within the file size.
  return file->embed_offset <= offset && offset + n <= file->embed_offset + file->embed_length;
}

void fail_record(cpp_source_file* file) {
  if (file->fd > 0)
    close(file->fd);
  file->fd = -1;
  // Makes stack_embed_resource answer 0 when this record is found again, without another attempt
  // to read it.
  file->dont_read = true;
}

// Reads the requested range into the record; false after reporting.
bool read_resource(cpp_processor* reader, cpp_source_file* file, const embed_params* params,
                   bool regular, uint64_t expected) {
  const char* path = file->path;
  location_t where = params->location;
  uint64_t offset = static_cast<uint64_t>(params->offset);
  uint64_t limit = params->limit;
  // A regular file gets a block of the size expected, other files start with at most 8192 bytes
  // and grow. The minimum of 1 avoids a request for an empty block; a byte read because of it
  // under limit 0 is cut off again in make_embed_tokens.
  uint64_t capacity;
  if (regular)
    capacity = expected == 0 ? 1 : expected;
  else
    capacity = limit <= 8192 ? (limit == 0 ? 1 : limit) : 8192;
  auto* block = static_cast<uint8_t*>(malloc_or_exit(static_cast<size_t>(capacity)));
  uint64_t total = 0;
  bool at_end = false;
  // A pipe or device may not be able to seek, so the bytes before the offset are read and thrown
  // away. The caller has already positioned a regular file with lseek.
  if (!regular && offset != 0) {
    uint8_t* scratch = block;
    size_t scratch_size = static_cast<size_t>(capacity);
    // A small limit gives a small block, which would make a long skip take many tiny reads; a
    // larger scratch buffer is then used for the skip alone.
    bool separate = offset > 8192 && capacity < 8192;
    if (separate) {
      scratch_size = 32768;
      scratch = static_cast<uint8_t*>(malloc_or_exit(scratch_size));
    }
    uint64_t left = offset;
    while (left != 0) {
      size_t want = left < scratch_size ? static_cast<size_t>(left) : scratch_size;
      ssize_t got = read(file->fd, scratch, want);
      if (got < 0) {
        if (errno == EINTR)
          continue;
        cpp_report_errno_filename(reader, level_error, path, where);
        if (separate)
          std::free(scratch);
        std::free(block);
        // Failures free the block but leave the descriptor open; the caller closes it through
        // fail_record.
        return false;
      }
      if (got == 0) {
        // The input ended before the offset was reached. The read loop is passed over and the
        // record holds zero bytes, which is not an error.
        at_end = true;
        break;
      }
      left -= static_cast<uint64_t>(got);
    }
    if (separate)
      std::free(scratch);
  }
  while (!at_end) {
    // A full block ends the read for a regular file or once the limit is reached. Otherwise the
    // block doubles, cut to the limit: with limit 10000 it goes from 8192 to 10000, not to 16384.
    if (total == capacity) {
      if (regular || capacity >= limit)
        break;
      uint64_t grown = capacity * 2;
      // Doubling has wrapped or left the signed 64-bit range. With a limit the block can still
      // take exactly that size; without one there is no bound left to try.
      if (grown > static_cast<uint64_t>(INT64_MAX) || grown < capacity) {
        if (limit != no_limit) {
          grown = limit;
        } else {
          cpp_report_with_line(reader, level_error, where, 0, "%s is too large", path);
          std::free(block);
          return false;
        }
      }
      if (grown > limit)
        grown = limit;
      capacity = grown;
      block = static_cast<uint8_t*>(realloc_or_exit(block, static_cast<size_t>(capacity)));
    }
    uint64_t room = capacity - total;
    // One read asks for at most 1 GiB. A short read is no problem, because the loop goes on until
    // the block is full or the input ends.
    size_t want = room > (size_t{1} << 30) ? (size_t{1} << 30) : static_cast<size_t>(room);
    ssize_t got = read(file->fd, block + total, want);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      cpp_report_errno_filename(reader, level_error, path, where);
      std::free(block);
      return false;
    }
    if (got == 0)
      break;
    total += static_cast<uint64_t>(got);
  }
  // The file may have shrunk since its size was taken. The bytes that did arrive are still used,
  // so this is only a warning.
  if (regular && total < expected)
    cpp_report_with_line(reader, level_warning, where, 0, "%s is shorter than expected", path);
  // Offset and length describe what was really read; covers and make_embed_tokens depend on them
  // to find a later request inside the block. The record keeps the block, because EMBED tokens
  // point into it.
  file->embed_length = total;
  file->embed_offset = offset;
  file->buffer = block;
  file->buffer_start = block;
  file->buffer_valid = true;
  close(file->fd);
  file->fd = -1;
  return true;
}

// n bytes from the reader's aligned pool at a boundary fit for any object.
void* alloc_aligned_object(cpp_processor* reader, size_t n) {
  constexpr size_t align = alignof(std::max_align_t);
  // Asks for align bytes too many and moves up to the next boundary. With an alignment of 16, an
  // address ending in 8 moves by 8, and one already on a boundary moves by 0 thanks to the outer
  // remainder.
  auto* raw = static_cast<uint8_t*>(alloc_aligned(reader, n + align));
  auto address = reinterpret_cast<uintptr_t>(raw);
  return raw + (align - address % align) % align;
}

// The decimal digits of a byte and a NUL.
size_t spelled_size(uint8_t byte) {
  return byte >= 100 ? 4 : byte >= 10 ? 3 : 2;
}

} // namespace

// ---- Token lists ----

void embed_list_append(embed_token_list* list, const cpp_lexeme* token) {
  // A zeroed list is a valid empty one; its first run is set up on the first append. From then on
  // current_run can point into the list object itself, so a list in use must not be copied or
  // moved.
  if (list->current_run == nullptr) {
    init_token_run(&list->first_run, list_run_size);
    list->current_run = &list->first_run;
    list->next_slot = list->first_run.base;
  }
  // A full run is followed by a new one instead of being resized, so tokens already stored keep
  // their addresses. With runs of four, the fifth token opens the second run.
  if (list->next_slot == list->current_run->limit) {
    auto* run = static_cast<cpp_token_run*>(calloc_or_exit(1, sizeof(cpp_token_run)));
    init_token_run(run, list_run_size);
    run->prev = list->current_run;
    list->current_run->next = run;
    list->current_run = run;
    list->next_slot = run->base;
  }
  *list->next_slot = *token;
  // The token may already have been through macro expansion when it was collected, and it must not
  // be expanded again when it is replayed.
  list->next_slot->flags |= DO_NOT_EXPAND;
  ++list->next_slot;
  ++list->count;
}

void embed_list_free(embed_token_list* list) {
  if (list->current_run != nullptr) {
    // The first run is part of the list, so only its token array is freed, while later runs were
    // allocated themselves. Clearing the list afterwards makes it empty and reusable, and a second
    // call does nothing.
    for (cpp_token_run* run = list->first_run.next; run != nullptr;) {
      cpp_token_run* next = run->next;
      std::free(run->base);
      std::free(run);
      run = next;
    }
    std::free(list->first_run.base);
  }
  std::memset(list, 0, sizeof *list);
}

// Reads up to the closer that matches an opening bracket the caller has already consumed. That
// closer is consumed but not stored, and a null list means that the tokens are only skipped.
void collect_balanced_tokens(cpp_processor* reader, uint8_t closer, embed_token_list* list) {
  // The closers still sought, innermost last: nesting costs no stack frames.
  std::vector<uint8_t> sought{closer};
  // Peeking leaves the end of the line unread, so the caller's next fetch still sees it and can
  // stop there.
  while (!is_kind(peek_token(reader, 0), tk::EOF_TOKEN)) {
    const cpp_lexeme* token = get_expanded_token(reader);
    bool outer_closer = sought.size() == 1 && token->kind == sought.back();
    // Padding is dropped only at the front of the list; between tokens it is kept.
    if (list != nullptr && !(is_kind(token, tk::PADDING) && list->count == 0) && !outer_closer)
      embed_list_append(list, token);
    if (token->kind == sought.back()) {
      sought.pop_back();
      if (sought.empty())
        return;
    } else if (is_kind(token, tk::OPEN_PAREN)) {
      sought.push_back(kind_byte(tk::CLOSE_PAREN));
    } else if (is_kind(token, tk::OPEN_SQUARE)) {
      sought.push_back(kind_byte(tk::CLOSE_SQUARE));
    } else if (is_kind(token, tk::OPEN_BRACE)) {
      sought.push_back(kind_byte(tk::CLOSE_BRACE));
    } else if (is_kind(token, tk::CLOSE_PAREN) || is_kind(token, tk::CLOSE_SQUARE) ||
               is_kind(token, tk::CLOSE_BRACE)) {
      // A closer of the wrong kind is reported but takes nothing off the stack. In "[ ) ] )" the
      // first ")" is an error, the "]" still closes the "[", and the last ")" ends the collection.
      char c = is_kind(token, tk::CLOSE_PAREN) ? ')' : is_kind(token, tk::CLOSE_SQUARE) ? ']' : '}';
      cpp_report(reader, level_error, "unbalanced '%c'", c);
    }
  }
  // Each level still open reports, innermost first.
  while (!sought.empty()) {
    cpp_report(reader, level_error, "unbalanced '%c'", opening_of(sought.back()));
    sought.pop_back();
  }
}

// Parses the parameters with one token of lookahead: at the top of the loop, token is the first
// one not yet handled. It answers false when the resource must not be looked up. For #embed the
// end is the end of the line, for __has_embed the closing parenthesis.
bool read_embed_params(cpp_processor* reader, embed_params* params) {
  const cpp_option_set& o = reader->options;
  const bool has = params->has_embed;
  // The callers pass zeroed parameters, and a limit of 0 would mean an empty resource, so the
  // default has to be set before parsing.
  params->limit = no_limit;
  bool result = true;
  unsigned seen = 0;
  location_t first_base64 = 0;
  const cpp_lexeme* token = next_non_padding_token(reader);
  for (;;) {
    if (is_kind(token, tk::EOF_TOKEN)) {
      if (has) {
        cpp_report(reader, level_error, "expected %<)%>");
        return false;
      }
      break;
    }
    if (is_kind(token, tk::CLOSE_PAREN) && has)
      break;
    if (!is_kind(token, tk::NAME)) {
      cpp_report(reader, level_error, "expected parameter name");
      return false;
    }
    location_t name_location = token->location;
    const cpp_ident_node* name_node = token->value.identifier.node;
    const cpp_ident_node* prefix_node = nullptr;
    token = next_non_padding_token(reader);
    // The scope operator comes either as one SCOPE token or as two COLON tokens, the first of
    // which is flagged as part of a pair. A single colon without the flag is not taken as a
    // separator.
    if (is_kind(token, tk::SCOPE) || (is_kind(token, tk::COLON) && (token->flags & COLON_PAIR))) {
      if (is_kind(token, tk::COLON)) {
        token = next_non_padding_token(reader);
        if (!is_kind(token, tk::COLON)) {
          cpp_report(reader, level_error, "expected %<:%>");
          return false;
        }
      }
      token = next_non_padding_token(reader);
      if (!is_kind(token, tk::NAME)) {
        cpp_report(reader, level_error, "expected parameter name");
        return false;
      }
      prefix_node = name_node;
      name_node = token->value.identifier.node;
      token = next_non_padding_token(reader);
    }
    // Both halves are stripped, so __olm__::__offset__ means the same as olm::offset.
    name_text name = strip_underscores(name_node);
    name_text prefix = prefix_node != nullptr ? strip_underscores(prefix_node) : name_text{"", 0};
    int index = parameter_index(prefix_node != nullptr ? &prefix : nullptr, name);
    const char* separator = prefix_node != nullptr ? "::" : "";
    // For __has_embed an unknown parameter is not an error but makes the answer 0. Parsing goes on
    // in both cases, so the argument is skipped and later parameters are still checked. For #embed
    // the error does not stop the resource from being embedded.
    if (index < 0) {
      if (has)
        result = false;
      else
        cpp_report_with_line(reader, level_error, name_location, 0,
                             "unknown embed parameter '%.*s%s%.*s'",
                             static_cast<int>(prefix.length), prefix.text, separator,
                             static_cast<int>(name.length), name.text);
      if (is_kind(token, tk::OPEN_PAREN)) {
        collect_balanced_tokens(reader, kind_byte(tk::CLOSE_PAREN), nullptr);
        token = next_non_padding_token(reader);
      }
      continue;
    }
    // A duplicate is reported but still processed: a second limit or offset replaces the first,
    // while prefix, suffix and if_empty tokens are added to the same list.
    if (seen & (1u << index))
      cpp_report_with_line(reader, level_error, name_location, 0,
                           "duplicate embed parameter '%.*s%s%.*s'",
                           static_cast<int>(prefix.length), prefix.text, separator,
                           static_cast<int>(name.length), name.text);
    seen |= 1u << index;
    if (!is_kind(token, tk::OPEN_PAREN)) {
      cpp_report_with_line(reader, level_error, name_location, 0, "expected %<(%>");
      // The token is not consumed, so the next round judges it as a possible parameter name or as
      // the end.
      continue;
    }
    switch (index) {
    case param_limit:
      params->limit = evaluate_operand(reader, token, has);
      break;
    case param_offset: {
      uint64_t value = evaluate_operand(reader, token, has);
      // The offset is stored signed, so a value with the top bit set cannot be kept; the offset
      // then stays as it was.
      if (static_cast<int64_t>(value) < 0)
        cpp_report_with_line(reader, level_error, name_location, 0,
                             "too large %<olm::offset%> argument");
      else
        params->offset = static_cast<int64_t>(value);
      break;
    }
    case param_prefix:
    case param_suffix:
    case param_if_empty: {
      embed_token_list* list = index == param_prefix   ? &params->prefix
                               : index == param_suffix ? &params->suffix
                                                       : &params->if_empty;
      uint8_t saved_comments = reader->keep_comments;
      // Comments inside these arguments follow the drop_comments option. The reader's own setting
      // is put back as soon as the argument has been read.
      reader->keep_comments = !o.drop_comments;
      // __has_embed needs only its answer, never the tokens, so the argument is checked for
      // balance and not stored.
      collect_balanced_tokens(reader, kind_byte(tk::CLOSE_PAREN), has ? nullptr : list);
      reader->keep_comments = saved_comments;
      break;
    }
    default: { // base64
      bool any = false;
      for (;;) {
        const cpp_lexeme* t = next_non_padding_token(reader);
        // In preprocessed input a lone backslash between the strings is passed over. The token
        // after it is fetched with directive_kind at 0, and the field then returns to 3, the value
        // both callers set before parsing.
        if (o.already_preprocessed && !o.directives_only && is_kind(t, tk::OTHER) &&
            t->value.text.length == 1 && t->value.text.text[0] == '\\') {
          reader->directive_kind = 0;
          t = next_non_padding_token(reader);
          reader->directive_kind = 3;
        }
        if (is_kind(t, tk::STRING)) {
          if (!any)
            first_base64 = t->location;
          any = true;
          embed_list_append(&params->base64, t);
          continue;
        }
        if (is_kind(t, tk::CLOSE_PAREN) && any)
          break;
        // Until a string has been seen, wrong tokens are reported one by one and skipped, so a
        // string further on can still be picked up. Only the closing parenthesis or the end of the
        // line gives up.
        if (!any) {
          cpp_report_with_line(reader, level_error, t->location, 0,
                               "expected character string literal");
          if (is_kind(t, tk::CLOSE_PAREN) || is_kind(t, tk::EOF_TOKEN))
            break;
          continue;
        }
        cpp_report_with_line(reader, level_error, t->location, 0, "expected %<)%>");
        // The end is pushed back because the fetch after the switch would otherwise read past it,
        // and the loop has to see it to stop.
        if (is_kind(t, tk::EOF_TOKEN))
          _cpp_backup_tokens(reader, 1);
        break;
      }
      break;
    }
    }
    token = next_non_padding_token(reader);
  }
  // The test is on the mask, not on the values, so even limit(0) or olm::offset(0) next to base64
  // data is a conflict.
  if (params->base64.count != 0 && (seen & (1u << param_limit | 1u << param_offset))) {
    if (!has)
      cpp_report_with_line(reader, level_error, first_base64, 0,
                           "%<olm::base64%> parameter conflicts with %<limit%> or "
                           "%<olm::offset%> parameters");
    return false;
  }
  if (params->base64.count == 0 && o.already_preprocessed) {
    if (!has)
      cpp_report_with_line(reader, level_error, params->location, 0,
                           "%<olm::base64%> parameter required in preprocessed source");
    return false;
  }
  return result;
}

void handle_embed(cpp_processor* reader) {
  const cpp_option_set& o = reader->options;
  embed_params params{};
  reader->directive_kind = 3;
  if (o.traditional_mode) {
    cpp_report(reader, level_error, "%<#embed%> not supported in traditional C");
    skip_directive_rest(reader);
    return;
  }
  bool reported = false;
  if (o.pedantic_mode && !o.embed_supported) {
    if (o.is_cxx)
      reported = cpp_report_pedwarning(reader, reason_cxx26_extensions,
                                       "%<#%s%> before C++26 is a KOB extension", "embed");
    else
      reported = cpp_report_pedwarning(reader, reason_pedantic,
                                       "%<#%s%> before C23 is a KOB extension", "embed");
  }
  // The compatibility warning is given only when no extension warning was issued, so one directive
  // does not get both.
  if (!reported && o.c11_c23_compat_warning > 0)
    cpp_report_warning(reader, reason_c11_c23_compat, "%<#%s%> is a C23 feature", "embed");

  bool angle = false;
  // The name is an allocation that belongs to this function, so each path after this point has to
  // free it.
  char* name = read_header_name(reader, &angle, nullptr, &params.location);
  if (name == nullptr) {
    skip_directive_rest(reader);
    return;
  }
  if (name[0] == '\0') {
    cpp_report_with_line(reader, level_error, params.location, 0, "empty filename in #%s", "embed");
    skip_directive_rest(reader);
    std::free(name);
    return;
  }
  reader->header_name_ok = 0;
  reader->wants_padding = 0;
  bool ok = read_embed_params(reader, &params);
  skip_directive_rest(reader);
  if (ok)
    stack_embed_resource(reader, name, angle, &params);
  // The lists can go now because make_embed_tokens copied their tokens into storage of its own.
  // They are freed on the failure path as well, as parsing may have filled some of them before it
  // stopped.
  embed_list_free(&params.prefix);
  embed_list_free(&params.suffix);
  embed_list_free(&params.if_empty);
  embed_list_free(&params.base64);
  std::free(name);
}

// Answers 0 when the resource is not found or a parameter is not supported, 1 when it has bytes
// and 2 when it is empty.
unsigned has_embed(cpp_processor* reader) {
  embed_params params{};
  bool paren = false;
  bool angle = false;
  location_t location = 0;
  char* name = read_header_operand(reader, "__has_embed", &paren, &angle, &location);
  if (name == nullptr) {
    if (paren)
      next_non_padding_token(reader);
    return 0;
  }
  // This runs in the middle of a #if expression, and parsing the parameters may evaluate another
  // expression and change these fields. They are put back before anything else happens, so the
  // outer evaluation continues where it was.
  uint8_t saved_kind = reader->directive_kind;
  uint8_t saved_padding = reader->wants_padding;
  uint8_t saved_header = reader->header_name_ok;
  uint32_t saved_skip = reader->skip_evaluation;
  uint32_t saved_comma = reader->comma_depth;
  const cpp_ident_node* saved_guard = reader->guard_from_expression;
  reader->directive_kind = 3;
  reader->wants_padding = 0;
  reader->header_name_ok = 0;
  params.has_embed = true;
  params.location = location;
  bool ok = read_embed_params(reader, &params);
  reader->directive_kind = saved_kind;
  reader->wants_padding = saved_padding;
  reader->header_name_ok = saved_header;
  reader->skip_evaluation = saved_skip;
  reader->comma_depth = saved_comma;
  reader->guard_from_expression = saved_guard;

  unsigned value = 0;
  if (name[0] == '\0')
    cpp_report_with_line(reader, level_error, location, 0, "empty filename in %qs", "__has_embed");
  else if (ok && saved_skip == 0)
    value = static_cast<unsigned>(stack_embed_resource(reader, name, angle, &params));
  embed_list_free(&params.prefix);
  embed_list_free(&params.suffix);
  embed_list_free(&params.if_empty);
  embed_list_free(&params.base64);
  std::free(name);
  return value;
}

// Answers 0 for failure, 1 for a resource with bytes and 2 for an empty one. For __has_embed it
// stops at that answer; otherwise it also queues the tokens through make_embed_tokens.
int stack_embed_resource(cpp_processor* reader, const char* name, bool angle,
                         embed_params* params) {
  const bool has = params->has_embed;
  location_t where = params->location;
  if (params->base64.count != 0) {
    if (angle || std::strcmp(name, ".") != 0) {
      if (!has)
        cpp_report_with_line(reader, level_error, where, 0,
                             "%<olm::base64%> parameter can be only used with %<\".\"%>");
      return 0;
    }
    std::vector<uint8_t> bytes;
    if (!decode_base64(&params->base64, &bytes)) {
      if (!has)
        cpp_report_with_line(reader, level_error, where, 0,
                             "%<olm::base64%> argument not valid base64 encoded string");
      return 0;
    }
    if (has)
      return bytes.empty() ? 2 : 1;
    cpp_source_file* file = new_embed_record(nullptr, "", "<base64>");
    file->embed_length = bytes.size();
    auto* block = static_cast<uint8_t*>(malloc_or_exit(bytes.empty() ? 1 : bytes.size()));
    if (!bytes.empty())
      std::memcpy(block, bytes.data(), bytes.size());
    file->buffer = file->buffer_start = block;
    file->buffer_valid = true;
    // Decoded data is dressed up as a regular file whose whole content is held from offset 0, so
    // make_embed_tokens needs no special case for it.
    file->status.st_mode = S_IFREG;
    file->status.st_size = static_cast<off_t>(bytes.size());
    // EMBED tokens will point into the block, so the record goes on the reader's list instead of
    // being freed here.
    file->next_file = reader->all_files;
    reader->all_files = file;
    params->offset = 0;
    params->limit = no_limit;
    return make_embed_tokens(reader, file, params);
  }

  cpp_search_dir* start = choose_start_dir(reader, name, angle, include_embed, has);
  if (start == nullptr)
    return 0;
  cpp_source_file* found =
      find_file(reader, name, start, angle, has ? find_has_embed : find_embed, where);
  if (found == nullptr || found->dont_read || found->error_number != 0)
    return 0;
  cpp_source_file* file = found;
  auto offset = static_cast<uint64_t>(params->offset);
  // The record already holds bytes from an earlier directive. They can be reused only for a
  // regular file whose held range covers the request; other files are read again, as their content
  // is not tied to an offset.
  if (holds_bytes(file)) {
    bool regular = S_ISREG(file->status.st_mode);
    if (!regular || !covers(file, offset, params->limit)) {
      cpp_source_file* last = file;
      cpp_source_file* chosen = nullptr;
      if (regular)
        for (cpp_source_file* f = file->next_file;
             f != nullptr && f->is_embed && holds_bytes(f) && same_resource(f, file);
             f = f->next_file) {
          last = f;
          if (covers(f, offset, params->limit)) {
            chosen = f;
            break;
          }
        }
      if (chosen == nullptr) {
        chosen = new_embed_record(file->dir, file->name, file->path);
        chosen->status = file->status;
        // The new record goes behind the last one visited, which keeps the records of a regular
        // file together for the next search. The older blocks stay untouched, because tokens may
        // still point into them.
        chosen->next_file = last->next_file;
        last->next_file = chosen;
      }
      file = chosen;
    }
  }
  if (!holds_bytes(file)) {
    if (file->fd < 0 && !open_source_file(file)) {
      if (has) {
        // A query does not report the failure; it is only marked on the record.
        file->deferred_error = true;
      } else {
        report_open_failure(reader, file, false, where);
      }
      return 0;
    }
    if (S_ISBLK(file->status.st_mode)) {
      if (has) {
        close(file->fd);
        file->fd = -1;
        return 0;
      }
      cpp_report_with_line(reader, level_error, where, 0, "%s is a block device", file->path);
      fail_record(file);
      return 0;
    }
    // Further ranges of the same file get records of their own, so comparing with the record found
    // first keeps the file from being listed again for each range.
    if (!has && file == found && file->path[0] != '\0' && cpp_get_deps(reader) != nullptr)
      list_file_dependency(reader, file);
    bool regular = S_ISREG(file->status.st_mode);
    uint64_t expected = 0;
    if (regular) {
      expected =
          requested_count(static_cast<uint64_t>(file->status.st_size), offset, params->limit);
      // For a regular file the size alone gives the answer, so nothing is read. The descriptor is
      // closed but the record stays usable for a later #embed.
      if (has) {
        close(file->fd);
        file->fd = -1;
        return expected != 0 ? 1 : 2;
      }
      if (static_cast<int64_t>(expected) < 0) {
        cpp_report_with_line(reader, level_error, where, 0, "%s is too large", file->path);
        fail_record(file);
        return 0;
      }
      off_t position = lseek(file->fd, static_cast<off_t>(offset), SEEK_SET);
      if (position != static_cast<off_t>(offset)) {
        cpp_report_errno_filename(reader, level_error, file->path, where);
        fail_record(file);
        return 0;
      }
    } else if (has) {
      close(file->fd);
      file->fd = -1;
      return 2;
    }
    if (!read_resource(reader, file, params, regular, expected)) {
      fail_record(file);
      return 0;
    }
  } else if (has) {
    // Bytes are already held, so the answer comes from the range: an offset outside it or a limit
    // of 0 counts as empty.
    bool inside = offset >= file->embed_offset && offset - file->embed_offset < file->embed_length;
    return !inside || params->limit == 0 ? 2 : 1;
  }
  return make_embed_tokens(reader, file, params);
}

// Works in two passes: it first counts the tokens and the text they need, checking each total
// against its bound, then allocates once and fills. The counts and the filling code must agree
// exactly, since the array and the text have no room to spare.
int make_embed_tokens(cpp_processor* reader, cpp_source_file* file, embed_params* params) {
  location_t where = params->location;
  auto offset = static_cast<uint64_t>(params->offset);
  uint64_t count = 0;
  // The record may begin before the requested offset. With bytes 10 to 29 held, offset 15 leaves
  // 15 bytes, and a limit of 10 cuts that to 10, starting at buffer + 5.
  if (offset >= file->embed_offset && offset - file->embed_offset < file->embed_length)
    count = file->embed_length - (offset - file->embed_offset);
  if (count > params->limit)
    count = params->limit;
  const uint8_t* bytes = file->buffer + (count != 0 ? offset - file->embed_offset : 0);

  uint64_t chunks = 0;
  // From 64 bytes on, the bytes between the first and the last go into EMBED tokens, rounded up to
  // whole pieces. A count of 100 gives one piece of 98 bytes. Assembler input always gets plain
  // numbers.
  if (reader->options.language != CLK_ASM && count >= 64)
    chunks = (count - 2 + max_chunk - 1) / max_chunk;
  // These bounds are checked before the sum below is formed, so that neither doubling the count
  // nor adding the two lists can wrap around.
  constexpr uint64_t limit58 = (uint64_t{1} << 58) - 1;
  constexpr uint64_t limit59 = (uint64_t{1} << 59) - 1;
  if ((chunks == 0 && count > limit58) || params->prefix.count > limit59 ||
      params->suffix.count > limit59) {
    cpp_report_with_line(reader, level_error, where, 0, "%s is too large", file->path);
    return 0;
  }
  uint64_t total;
  // Three bytes as numbers take 2 * 3 - 1 = 5 tokens. With pieces there are the first number and
  // its comma, a token and a comma for each piece, and the last number, hence 2 * chunks + 3.
  // Prefix and suffix do not count for an empty resource.
  if (count == 0)
    total = params->if_empty.count;
  else
    total = params->prefix.count + params->suffix.count +
            (chunks != 0 ? 2 * chunks + 3 : 2 * count - 1);
  // The number of tokens is handed to the token context as an unsigned, so it has to fit.
  if (total > limit59 || total > UINT_MAX) {
    cpp_report_with_line(reader, level_error, where, 0, "%s is too large", file->path);
    return 0;
  }
  uint64_t text_room = 0;
  // EMBED tokens point into the file's block, so only the first and the last byte need spelled
  // text.
  if (chunks != 0) {
    text_room = spelled_size(bytes[0]) + spelled_size(bytes[count - 1]);
  } else {
    for (uint64_t i = 0; i < count; ++i)
      text_room += spelled_size(bytes[i]);
  }
  if (text_room > static_cast<uint64_t>(INT64_MAX)) {
    cpp_report_with_line(reader, level_error, where, 0, "%s is too large", file->path);
    return 0;
  }
  // Happens only for an empty resource without if_empty tokens. Returning here leaves
  // directive_token alone and keeps total - 1 below from wrapping.
  if (total == 0)
    return count == 0 ? 2 : 1;

  uint8_t* text =
      text_room != 0 ? alloc_unaligned(reader, static_cast<size_t>(text_room)) : nullptr;
  // Arguments being collected keep pointers to the tokens past the context's end: then the
  // array lives as long as the reader instead of going back to the pool with the context.
  bool keep = reader->collecting_args != 0 || reader->keep_tokens_depth != 0;
  // The first token travels in reader->directive_token, so the array needs one place less than the
  // total.
  size_t array_bytes = static_cast<size_t>(total - 1) * sizeof(cpp_lexeme);
  pool_buffer* block = total > 1 && !keep ? get_pool_buffer(reader, array_bytes) : nullptr;
  cpp_lexeme* array = nullptr;
  if (block != nullptr)
    array = reinterpret_cast<cpp_lexeme*>(block->base);
  else if (total > 1)
    array = static_cast<cpp_lexeme*>(alloc_aligned_object(reader, array_bytes));
  uint64_t filled = 0;
  // Stores tokens in output order: the first into directive_token, token k of the rest at index k
  // - 1.
  auto put = [&](const cpp_lexeme& token) {
    if (filled == 0)
      reader->directive_token = token;
    else
      array[filled - 1] = token;
    ++filled;
  };
  auto number = [&](uint8_t byte, uint16_t flags) {
    cpp_lexeme t{};
    t.kind = kind_byte(tk::NUMBER);
    t.location = where;
    t.flags = static_cast<uint16_t>(DO_NOT_EXPAND | flags);
    // Four bytes hold the longest spelling, "255" with its NUL. The pointer then moves by n + 1,
    // the same amount spelled_size reserved for this byte.
    int n = std::snprintf(reinterpret_cast<char*>(text), 4, "%d", byte);
    t.value.text.text = text;
    t.value.text.length = static_cast<uint32_t>(n);
    text += n + 1;
    put(t);
  };
  auto comma = [&]() {
    cpp_lexeme t{};
    t.kind = kind_byte(tk::COMMA);
    t.location = where;
    t.flags = DO_NOT_EXPAND;
    put(t);
  };

  if (count == 0) {
    for_each_listed(&params->if_empty, put);
  } else {
    for_each_listed(&params->prefix, put);
    if (chunks != 0) {
      number(bytes[0], WHITE_BEFORE);
      comma();
      uint64_t first = 1;
      uint64_t end = count - 1; // the last byte follows as a NUMBER
      std::vector<std::pair<uint64_t, uint64_t>> pieces;
      for (uint64_t at = first; at < end; at += max_chunk)
        pieces.emplace_back(at, end - at < max_chunk ? end - at : max_chunk);
      // A last piece shorter than 32 bytes takes 64 bytes from the one before it. If 10 bytes are
      // left after a full piece, the last piece becomes 74 and the full one shrinks by 64. The
      // number of pieces does not change, so the count made earlier still holds.
      if (pieces.size() > 1 && pieces.back().second < 32) {
        pieces.back().first -= 64;
        pieces.back().second += 64;
        pieces[pieces.size() - 2].second -= 64;
      }
      for (const auto& [at, length] : pieces) {
        cpp_lexeme t{};
        t.kind = kind_byte(tk::EMBED);
        t.location = where;
        t.flags = DO_NOT_EXPAND;
        t.value.text.text = bytes + at;
        t.value.text.length = static_cast<uint32_t>(length);
        put(t);
        comma();
      }
      number(bytes[count - 1], 0);
    } else {
      for (uint64_t i = 0; i < count; ++i) {
        number(bytes[i], i == 0 ? WHITE_BEFORE : 0);
        if (i + 1 < count)
          comma();
      }
    }
    bool first_suffix = true;
    for_each_listed(&params->suffix, [&](const cpp_lexeme& token) {
      // The suffix list is read-only here, so the space flag is set on a copy. It separates the
      // suffix from the last number.
      cpp_lexeme t = token;
      if (first_suffix)
        t.flags |= WHITE_BEFORE;
      first_suffix = false;
      put(t);
    });
  }
  // Whatever came first, be it a number, a prefix token or an if_empty token, is marked as having
  // a space before it.
  reader->directive_token.flags |= WHITE_BEFORE;
  // A single token is complete in directive_token and needs no context. Otherwise the context
  // takes over the pool block; it is null when the array came from the reader's own pool, and then
  // there is nothing to give back.
  if (total > 1)
    push_owned_token_context(reader, block, array, static_cast<unsigned>(total - 1));
  return count == 0 ? 2 : 1;
}
