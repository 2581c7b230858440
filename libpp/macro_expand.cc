// Macro expansion: the token source every consumer of preprocessed text reads from. A stack
// of macro contexts sits above the lexer; a NAME that names a macro pushes the macro's
// replacement as a new context, after its arguments were collected (as pointers to the
// tokens as written) and, where the body uses them plainly, pre-expanded once. "#" turns an
// argument into a STRING, "##" re-lexes two spellings as one token, and PADDING tokens
// record where spacing came from so that the output neither loses nor invents a paste.
#include <cstdlib>
#include <cstring>

#include "libpp/builtins.h"
#include "libpp/lex.h"
#include "libpp/macro.h"
#include "libpp/symtab.h"
#include "libpp/traditional-mode.h"
#include "libutil/check.h"
#include "libutil/memory.h"

namespace {

bool is_kind(const cpp_lexeme* token, tk kind) {
  return token->kind == kind_byte(kind);
}

const char* name_of(const cpp_ident_node* node) {
  return reinterpret_cast<const char*>(node->entry.spelling);
}

const macro_identifier_node* map_node(const cpp_ident_node* node) {
  return reinterpret_cast<const macro_identifier_node*>(node);
}

// A PADDING standing for the spacing of `source` (null: none).
const cpp_lexeme* padding_token(cpp_processor* reader, const cpp_lexeme* source) {
  cpp_lexeme* token = make_temp_token(reader);
  token->kind = kind_byte(tk::PADDING);
  token->flags = 0;
  token->value.source = source;
  if (source != nullptr)
    token->location = source->location;
  return token;
}

bool in_system_buffer(const cpp_processor* reader) {
  return reader->current_buffer != nullptr && reader->current_buffer->system_level != 0;
}

// The replacement under construction: token pointers in one pool buffer, with a parallel
// array of locations when tracking is on.
struct expansion_buffer {
  pool_buffer* block;
  const cpp_lexeme** tokens;
  location_t* locations;
  uint32_t count;
  uint32_t capacity;
};

expansion_buffer make_expansion_buffer(cpp_processor* reader, size_t capacity, bool tracking) {
  expansion_buffer b{};
  if (tracking) {
    tracked_block t = get_tracked_block(reader, capacity);
    b.block = t.block;
    b.tokens = t.tokens;
    b.locations = t.locations;
  } else {
    b.block = get_pool_buffer(reader, capacity * sizeof(const cpp_lexeme*));
    b.tokens = reinterpret_cast<const cpp_lexeme**>(b.block->base);
  }
  b.capacity = static_cast<uint32_t>(capacity);
  return b;
}

// Appends a token; with locations, the given location, or with a map the virtual location of
// index `index` for a token written at `spelling` that replaces a parameter at `parameter`.
void tokens_buff_add_token(expansion_buffer* b, const cpp_lexeme* token, location_t location,
                           const macro_map* map, uint32_t index, location_t parameter) {
  if (b->count >= b->capacity)
    internal_check_failed(__FILE__, __LINE__, "tokens_buff_add_token");
  if (b->locations != nullptr)
    b->locations[b->count] =
        map != nullptr ? linemap_add_macro_token(map, index, location, parameter) : location;
  b->tokens[b->count++] = token;
}

void add_plain(expansion_buffer* b, const cpp_lexeme* token, location_t location) {
  tokens_buff_add_token(b, token, location, nullptr, 0, location);
}

void push_context(cpp_processor* reader, uint32_t kind, const void* origin, pool_buffer* owned,
                  const void* first, const void* last) {
  cpp_macro_context* context = next_macro_context(reader);
  context->context_kind = kind;
  context->origin = origin;
  context->owned_buffer = owned;
  context->first = first;
  context->last = last;
}

// Tokens left in a context holding tokens or token pointers.
size_t remaining_tokens(const cpp_macro_context* context) {
  switch (context->context_kind) {
  case CTX_TOKENS:
    return static_cast<size_t>(static_cast<const cpp_lexeme*>(context->last) -
                               static_cast<const cpp_lexeme*>(context->first));
  case CTX_POINTERS:
  case CTX_TRACKED:
    return static_cast<size_t>(static_cast<const cpp_lexeme* const*>(context->last) -
                               static_cast<const cpp_lexeme* const*>(context->first));
  default:
    internal_check_failed(__FILE__, __LINE__, "_cpp_remaining_tokens_num_in_context");
  }
}

const cpp_lexeme* context_token(const cpp_macro_context* context, size_t index) {
  if (context->context_kind == CTX_TOKENS)
    return static_cast<const cpp_lexeme*>(context->first) + index;
  return static_cast<const cpp_lexeme* const*>(context->first)[index];
}

// Puts back what the slot after a shared argument held; the argument keeps no array.
void give_back_lent_slot(cpp_processor* reader, macro_argument* arg) {
  if (arg->lent_slot == nullptr)
    return;
  // A slot lent later may be the same one, holding this argument's end marker as what it
  // lent: the latest goes back first.
  KOB_CHECK(reader->lent_arguments == arg);
  reader->lent_arguments = arg->lent_below;
  arg->lent_below = nullptr;
  if (arg->lent_block != nullptr)
    arg->lent_block->lent_slots--;
  arg->lent_block = nullptr;
  *arg->lent_slot = arg->lent_token;
  if (arg->lent_location_slot != nullptr)
    *arg->lent_location_slot = arg->lent_location;
  arg->lent_slot = nullptr;
  arg->lent_location_slot = nullptr;
  arg->locations = nullptr;
  arg->locations_capacity = 0;
}

// The block of chain that holds slot, or null.
pool_buffer* block_holding(pool_buffer* chain, const void* slot) {
  const auto* byte = static_cast<const uint8_t*>(slot);
  for (pool_buffer* block = chain; block != nullptr; block = block->next)
    if (byte >= block->base && byte < block->limit)
      return block;
  return nullptr;
}

void free_argument_arrays(cpp_processor* reader, macro_argument* args, unsigned count) {
  // Nested invocations lend slots of the arrays of the ones around them: give them back
  // innermost first, the last argument's first.
  for (unsigned i = count; i-- > 0;) {
    if (args[i].lent_slot != nullptr)
      give_back_lent_slot(reader, &args[i]);
    else
      std::free(args[i].locations);
    std::free(args[i].expanded); // holds expanded_locations too
  }
}

// The slot of a context's array that the next token read comes from, when the current
// context hands out token pointers from an array (with tracking, and locations from a
// parallel one).
struct array_source {
  const cpp_macro_context* context;
  const cpp_lexeme** slot;
  location_t* location; // null without tracking
};

bool next_array_slot(const cpp_processor* reader, bool tracking, array_source* out) {
  const cpp_macro_context* context = reader->current_context;
  if (context->outer == nullptr || context->first == context->last)
    return false;
  auto* slot = static_cast<const cpp_lexeme**>(const_cast<void*>(context->first));
  if (context->context_kind == CTX_POINTERS && !tracking) {
    *out = {context, slot, nullptr};
    return true;
  }
  if (context->context_kind != CTX_TRACKED)
    return false;
  const auto* record = static_cast<const expansion_locations*>(context->origin);
  if (tracking && record->locations == nullptr)
    return false;
  *out = {context, slot, tracking ? record->cursor : nullptr};
  return true;
}

// While arguments are collected (expansion blocked, a macro about to be entered), the next
// token of a context's array when get_expanded_token_at would hand it out unchanged: it is
// taken here, with the location that would give, without the rest of that function. A
// token to paste, a comment, a name that is being expanded or whose definition is not yet
// loaded go the general way. `*slot_out` is where it was taken from (as next_array_slot
// gives it), and `*as_held` whether the token and its location are what that slot holds, so
// that the argument can stay a stretch of the array.
bool take_plain_token(cpp_processor* reader, bool tracking, const cpp_lexeme** token_out,
                      location_t* location_out, array_source* slot_out, bool* as_held) {
  cpp_macro_context* context = reader->current_context;
  if (context->outer == nullptr || context->first == context->last ||
      (context->context_kind != CTX_POINTERS && context->context_kind != CTX_TRACKED))
    return false;
  auto* p = static_cast<const cpp_lexeme**>(const_cast<void*>(context->first));
  const cpp_lexeme* token = *p;
  if ((token->flags & PASTE_LEFT_OPERAND) || is_kind(token, tk::COMMENT))
    return false;
  if (is_kind(token, tk::NAME) && !(token->flags & DO_NOT_EXPAND)) {
    const cpp_ident_node* node = token->value.identifier.node;
    if (node->ident_type != IDT_VOID &&
        ((node->ident_flags & IDF_EXPANDING) ||
         (node->ident_type == IDT_USER_MACRO && !(node->ident_flags & IDF_USED) &&
          node->ident_value.macro == nullptr)))
      return false;
  }
  context->first = p + 1;
  location_t* location_slot = nullptr;
  location_t virtual_location = 0;
  if (context->context_kind == CTX_TRACKED) {
    auto* record = static_cast<expansion_locations*>(const_cast<void*>(context->origin));
    if (record->locations != nullptr) {
      location_slot = record->cursor++;
      virtual_location = *location_slot;
    }
  }
  location_t location = virtual_location != 0 ? virtual_location : token->location;
  if (!tracking && context_macro(context) != nullptr)
    location = reader->invocation_location;
  // With tracking, only a tracked context's slot holds a location; a slot holding none gives
  // the token's own, which the slot does not hold.
  const bool held = !tracking || (location_slot != nullptr && *location_slot == location);
  *token_out = token;
  *location_out = location;
  *slot_out = {context, p, tracking ? location_slot : nullptr};
  *as_held = held;
  return true;
}

struct stretch_end {
  bool comma_ends; // a comma at depth 0 ends the argument
};

// While an argument is a stretch of the current context's array read in order, and the next
// slot is `next`: takes at once the tokens from there that take_plain_token would take and
// the loop in collect_args would add to the stretch (all but a token that ends the argument
// or needs its own handling), keeping `*depth` of parentheses. How many it took.
uint32_t extend_shared_stretch(cpp_processor* reader, bool tracking, const cpp_lexeme* const* next,
                               stretch_end ends, unsigned* depth) {
  cpp_macro_context* context = reader->current_context;
  if (context->outer == nullptr || context->first != next)
    return 0;
  const location_t* locations = nullptr;
  expansion_locations* record = nullptr;
  if (context->context_kind == CTX_TRACKED) {
    record = static_cast<expansion_locations*>(const_cast<void*>(context->origin));
    locations = record->locations != nullptr ? record->cursor : nullptr;
    if (tracking && locations == nullptr)
      return 0;
  } else if (context->context_kind != CTX_POINTERS || tracking) {
    return 0;
  }
  const auto* end = static_cast<const cpp_lexeme* const*>(context->last);
  const cpp_lexeme* const* p = next;
  unsigned d = *depth;
  for (; p != end; ++p) {
    const cpp_lexeme* token = *p;
    if ((token->flags & PASTE_LEFT_OPERAND) || token == &reader->directive_token)
      break;
    // With tracking, the slot must hold the location the token is read with.
    if (tracking && locations[p - next] == 0 && token->location != 0)
      break;
    switch (static_cast<tk>(token->kind)) {
    case tk::NAME:
      if (!(token->flags & DO_NOT_EXPAND)) {
        const cpp_ident_node* node = token->value.identifier.node;
        if (node->ident_type != IDT_VOID &&
            ((node->ident_flags & IDF_EXPANDING) ||
             (node->ident_type == IDT_USER_MACRO && !(node->ident_flags & IDF_USED) &&
              node->ident_value.macro == nullptr)))
          goto done;
      }
      continue;
    case tk::OPEN_PAREN:
      ++d;
      continue;
    case tk::CLOSE_PAREN:
      if (d == 0)
        goto done;
      --d;
      continue;
    case tk::COMMA:
      if (d == 0 && ends.comma_ends)
        goto done;
      continue;
    case tk::HASH:
      if (token->flags & LINE_START)
        goto done;
      continue;
    case tk::COMMENT:
    case tk::EOF_TOKEN:
    case tk::PRAGMA:
    case tk::PRAGMA_EOL:
      goto done;
    default:
      continue;
    }
  }
done:
  auto taken = static_cast<uint32_t>(p - next);
  context->first = p;
  if (locations != nullptr)
    record->cursor += taken;
  *depth = d;
  return taken;
}

// Stores a token of a #pragma line met inside an invocation's parentheses; the newest
// buffer is first in the chain.
void add_pragma_token(cpp_processor* reader, pool_buffer** chain, const cpp_lexeme* token) {
  if (*chain == nullptr || pool_buffer_room(*chain) < sizeof(const cpp_lexeme*)) {
    size_t used = *chain == nullptr ? 0 : static_cast<size_t>((*chain)->front - (*chain)->base);
    size_t size = *chain == nullptr ? 32 * sizeof(const cpp_lexeme*) : 2 * used;
    pool_buffer* fresh = get_pool_buffer(reader, size);
    fresh->next = *chain;
    *chain = fresh;
  }
  std::memcpy((*chain)->front, &token, sizeof token);
  (*chain)->front += sizeof token;
}

// Takes the blocks of the contexts that the next read may pop (those at their end) from
// them into `*kept`: a popped context gives its block back at once, while an argument may
// still be a stretch of it (lending the slot after it) or point at tokens in it. The blocks
// go back with the arguments' own when the invocation is done.
void keep_blocks_of_ending_contexts(cpp_processor* reader, pool_buffer** kept) {
  for (cpp_macro_context* context = reader->current_context;
       context->outer != nullptr && context->first == context->last; context = context->outer) {
    pool_buffer* block = context->owned_buffer;
    if (block == nullptr)
      continue;
    context->owned_buffer = nullptr;
    pool_buffer* last = block;
    while (last->next != nullptr)
      last = last->next;
    last->next = *kept;
    *kept = block;
  }
}

// Collects the arguments after "("; the argument buffer, or null after reporting.
pool_buffer* collect_args(cpp_processor* reader, cpp_ident_node* node, cpp_macro_def* macro,
                          pool_buffer** pragma_buffers, macro_argument** args_out) {
  const unsigned params = macro->param_count;
  const unsigned records = params == 0 ? 1 : params;
  const bool tracking = reader->options.expansion_tracking != 0;
  size_t header = records * sizeof(macro_argument);
  pool_buffer* head = get_pool_buffer(reader, header + 50 * records * sizeof(const cpp_lexeme*));
  pool_buffer* block = head;
  auto* args = reinterpret_cast<macro_argument*>(head->base);
  std::memset(args, 0, header);
  head->front = head->base + header;

  macro_argument* arg = args;
  unsigned argc = 0;
  const cpp_lexeme* token;
  // What take_plain_token relies on: names are not expanded, and no invocation location,
  // header name or module name is being tracked.
  const bool plain_path = reader->expansion_blocked != 0 && reader->about_to_expand != 0 &&
                          reader->collecting_args != 0 && !reader->options.traditional_mode;
  bool pragma_line_ended = false;
  pool_buffer* kept = nullptr; // see keep_blocks_of_ending_contexts
  // What a comma at depth 0 does for the argument being collected.
  stretch_end stretch_ends{};
  do {
    unsigned depth = 0;
    uint32_t n = 0;
    ++argc;
    // An excess argument reuses the last record, and copies.
    const bool reused = argc > 1 && argc > params;
    if (reused)
      give_back_lent_slot(reader, arg);
    // While every token so far came straight from one context's array, in order, the
    // argument is that stretch of it (`shared`); the first token that did not makes it a copy.
    const cpp_lexeme** shared = nullptr;
    location_t* shared_locations = nullptr;
    const cpp_macro_context* shared_context = nullptr;
    auto* base = reinterpret_cast<const cpp_lexeme**>(block->front);
    arg->tokens = base;
    stretch_ends.comma_ends = !(macro->variadic && argc == params);
    // Room for n + 2 pointers (and locations) in the argument's own arrays.
    auto make_room = [&](uint32_t used) {
      while (reinterpret_cast<uint8_t*>(base + used + 2) > block->limit) {
        block = append_pool_buffer(reader, block,
                                   (used + 2 > 1000 ? used + 2 : 1000) * sizeof(const cpp_lexeme*));
        base = reinterpret_cast<const cpp_lexeme**>(block->front);
        arg->tokens = base;
      }
      if (tracking && used + 2 > arg->locations_capacity) {
        arg->locations_capacity = arg->locations == nullptr ? 50 : arg->locations_capacity + 1000;
        if (arg->locations_capacity < used + 2)
          arg->locations_capacity = used + 2;
        arg->locations = static_cast<location_t*>(
            realloc_or_exit(arg->locations, arg->locations_capacity * sizeof(location_t)));
      }
    };
    auto stop_sharing = [&] {
      if (shared == nullptr)
        return;
      make_room(n);
      std::memcpy(base, shared, n * sizeof *base);
      if (tracking)
        std::memcpy(arg->locations, shared_locations, n * sizeof(location_t));
      shared = nullptr;
    };
    // Whether the last token read came from the slot right after the shared stretch: the
    // token that ends an argument must, or the slot lent for the end marker was never read.
    bool read_in_step = false;
    for (;;) {
      if (plain_path && shared != nullptr)
        n += extend_shared_stretch(reader, tracking, shared + n, stretch_ends, &depth);
      const bool may_share = !reused && (n == 0 || shared != nullptr);
      array_source source{};
      location_t location = 0;
      bool straight;
      bool as_held;
      if (plain_path && take_plain_token(reader, tracking, &token, &location, &source, &as_held)) {
        straight = may_share && as_held;
      } else {
        const bool from_array = may_share && next_array_slot(reader, tracking, &source);
        keep_blocks_of_ending_contexts(reader, &kept);
        token = get_expanded_token_at(reader, &location);
        straight = from_array && reader->current_context == source.context &&
                   source.context->first == source.slot + 1 && *source.slot == token &&
                   (source.location == nullptr || *source.location == location);
      }
      read_in_step = straight && shared != nullptr && source.slot == shared + n;
      if (token == &reader->directive_token) {
        // The first token of an #embed: the next directive reuses the record.
        cpp_lexeme* copy = make_temp_token(reader);
        *copy = *token;
        token = copy;
      }
      if (is_kind(token, tk::PADDING)) {
        if (n == 0)
          continue;
      } else if (is_kind(token, tk::OPEN_PAREN)) {
        ++depth;
      } else if (is_kind(token, tk::CLOSE_PAREN)) {
        if (depth-- == 0)
          break;
      } else if (is_kind(token, tk::COMMA)) {
        if (depth == 0 && !(macro->variadic && argc == params))
          break;
      } else if (is_kind(token, tk::EOF_TOKEN) ||
                 (is_kind(token, tk::HASH) && (token->flags & LINE_START))) {
        break;
      } else if (is_kind(token, tk::PRAGMA_EOL)) {
        // A deferred pragma's line ends the invocation as a directive's end does; the end
        // goes back to the pragma's reader.
        _cpp_backup_tokens(reader, 1);
        pragma_line_ended = true;
        break;
      } else if (is_kind(token, tk::PRAGMA) && !(token->flags & FROM_PRAGMA_OPERATOR)) {
        stop_sharing();
        cpp_lexeme* copy = make_temp_token(reader);
        *copy = *token;
        token = copy;
        for (;;) {
          add_pragma_token(reader, pragma_buffers, token);
          if (is_kind(token, tk::PRAGMA_EOL))
            break;
          keep_blocks_of_ending_contexts(reader, &kept);
          token = get_expanded_token_at(reader, &location);
          if (is_kind(token, tk::EOF_TOKEN))
            break;
        }
        reader->expansion_blocked = 1;
        reader->collecting_args = 2;
        if (is_kind(token, tk::EOF_TOKEN))
          break;
        continue;
      }
      if (straight && (n == 0 || read_in_step)) {
        if (n == 0) {
          shared = source.slot;
          shared_locations = source.location;
          shared_context = source.context;
        }
        ++n;
        continue;
      }
      stop_sharing();
      make_room(n);
      base[n] = token;
      if (tracking)
        arg->locations[n] = location;
      ++n;
    }
    if (!read_in_step)
      stop_sharing();
    const cpp_lexeme** tokens = shared != nullptr ? shared : base;
    while (n > 0 && is_kind(tokens[n - 1], tk::PADDING))
      --n;
    arg->count = n;
    if (shared != nullptr) {
      // The slot after the stretch was read already (the "," or ")" that ended it, or a
      // padding dropped before that): it holds the end marker until the invocation is done.
      arg->tokens = shared;
      arg->locations = shared_locations;
      arg->lent_slot = shared + n;
      arg->lent_token = shared[n];
      arg->lent_block = block_holding(shared_context->owned_buffer, arg->lent_slot);
      if (arg->lent_block != nullptr)
        arg->lent_block->lent_slots++;
      arg->lent_below = reader->lent_arguments;
      reader->lent_arguments = arg;
      shared[n] = &reader->eof_token;
      if (tracking) {
        arg->lent_location_slot = &shared_locations[n];
        arg->lent_location = shared_locations[n];
        shared_locations[n] = reader->eof_token.location;
      }
      if (argc <= params && argc != params)
        ++arg;
      continue;
    }
    make_room(n);
    base[n] = &reader->eof_token;
    if (tracking)
      arg->locations[n] = reader->eof_token.location;
    if (argc <= params) {
      block->front = reinterpret_cast<uint8_t*>(base + n + 1);
      if (argc != params)
        ++arg;
    }
  } while (!is_kind(token, tk::CLOSE_PAREN) && !is_kind(token, tk::EOF_TOKEN) &&
           !pragma_line_ended);

  if (kept != nullptr) {
    pool_buffer* last = head;
    while (last->next != nullptr)
      last = last->next;
    last->next = kept;
  }
  bool ok = true;
  if (pragma_line_ended) {
    cpp_report(reader, level_error, "unterminated argument list invoking macro %qs", name_of(node));
    ok = false;
  } else if (is_kind(token, tk::EOF_TOKEN)) {
    // The EOF ending an argument being pre-expanded belongs to that argument's reader.
    if (token == &reader->eof_token)
      _cpp_backup_tokens(reader, 1);
    cpp_report(reader, level_error, "unterminated argument list invoking macro %qs", name_of(node));
    ok = false;
  } else {
    if (argc == 1 && params == 0 && args[0].count == 0)
      argc = 0;
    if (!check_argument_count(reader, macro, node, argc)) {
      ok = false;
    } else if (macro->variadic && (argc < params || (argc == 1 && args[0].count == 0 &&
                                                     !reader->options.strict_standard))) {
      args[params - 1].tokens = nullptr;
    }
  }
  if (!ok) {
    free_argument_arrays(reader, args, records);
    release_pool_buffers(reader, head);
    return nullptr;
  }
  *args_out = args;
  return head;
}

} // namespace

// ---- Contexts ----

cpp_ident_node* context_macro(const cpp_macro_context* context) {
  if (context->context_kind == CTX_TRACKED)
    return context->origin == nullptr
               ? nullptr
               : static_cast<const expansion_locations*>(context->origin)->macro;
  return static_cast<cpp_ident_node*>(const_cast<void*>(context->origin));
}

cpp_macro_context* next_macro_context(cpp_processor* reader) {
  cpp_macro_context* current = reader->current_context;
  cpp_macro_context* context = current->next;
  if (context == nullptr) {
    context = new_zeroed_array_or_exit<cpp_macro_context>(1);
    current->next = context;
  }
  context->outer = current;
  reader->current_context = context;
  return context;
}

void push_token_context(cpp_processor* reader, cpp_ident_node* macro, const cpp_lexeme* first,
                        unsigned count) {
  if (macro == nullptr)
    macro = context_macro(reader->current_context);
  push_context(reader, CTX_TOKENS, macro, nullptr, first, first + count);
}

void push_owned_token_context(cpp_processor* reader, pool_buffer* owned, const cpp_lexeme* first,
                              unsigned count) {
  push_context(reader, CTX_TOKENS, nullptr, owned, first, first + count);
}

void push_single_token(cpp_processor* reader, const cpp_lexeme* token) {
  push_token_context(reader, nullptr, token, 1);
}

void push_pointer_context(cpp_processor* reader, cpp_ident_node* macro, pool_buffer* owned,
                          const cpp_lexeme** first, unsigned count) {
  push_context(reader, CTX_POINTERS, macro, owned, first, first + count);
}

tracked_block get_tracked_block(cpp_processor* reader, size_t count) {
  pool_buffer* block =
      get_pool_buffer(reader, count * (sizeof(const cpp_lexeme*) + sizeof(location_t)));
  auto** tokens = reinterpret_cast<const cpp_lexeme**>(block->base);
  return {block, tokens, reinterpret_cast<location_t*>(tokens + count)};
}

void push_tracked_context(cpp_processor* reader, cpp_ident_node* macro, pool_buffer* owned,
                          location_t* locations, const cpp_lexeme** first, unsigned count) {
  cpp_macro_context* context = next_macro_context(reader);
  context->tracked = {macro, locations, locations};
  context->context_kind = CTX_TRACKED;
  context->origin = &context->tracked;
  context->owned_buffer = owned;
  context->first = first;
  context->last = first + count;
}

void push_text_context(cpp_processor* reader, cpp_ident_node* macro, const uint8_t* text,
                       size_t length) {
  push_context(reader, CTX_TOKENS, macro, nullptr, text, text + length);
  macro->ident_flags |= IDF_EXPANDING;
}

void _cpp_pop_context(cpp_processor* reader) {
  cpp_macro_context* context = reader->current_context;
  if (context->outer == nullptr)
    internal_check_failed(__FILE__, __LINE__, "_cpp_pop_context");
  if (context->origin != nullptr) {
    cpp_ident_node* macro = context_macro(context);
    // Several consecutive contexts can belong to one expansion.
    if (macro != nullptr && context_macro(context->outer) != macro)
      macro->ident_flags &= ~IDF_EXPANDING;
  }
  if (context->owned_buffer != nullptr)
    release_pool_buffers(reader, context->owned_buffer);
  context->owned_buffer = nullptr;
  context->origin = nullptr;
  reader->current_context = context->outer;
}

void _cpp_backup_tokens(cpp_processor* reader, unsigned count) {
  cpp_macro_context* context = reader->current_context;
  if (context->outer == nullptr) {
    backup_lexed_tokens(reader, count);
    return;
  }
  if (count != 1)
    internal_check_failed(__FILE__, __LINE__, "_cpp_backup_tokens");
  switch (context->context_kind) {
  case CTX_TOKENS:
    context->first = static_cast<const cpp_lexeme*>(context->first) - 1;
    break;
  case CTX_POINTERS:
    context->first = static_cast<const cpp_lexeme* const*>(context->first) - 1;
    break;
  case CTX_TRACKED: {
    auto* record = static_cast<expansion_locations*>(const_cast<void*>(context->origin));
    if (record == nullptr)
      internal_check_failed(__FILE__, __LINE__, "_cpp_backup_tokens");
    context->first = static_cast<const cpp_lexeme* const*>(context->first) - 1;
    if (record->locations != nullptr)
      --record->cursor;
    break;
  }
  default:
    internal_check_failed(__FILE__, __LINE__, "_cpp_backup_tokens");
  }
}

const cpp_lexeme* peek_token(cpp_processor* reader, int index) {
  auto left = static_cast<size_t>(index);
  for (cpp_macro_context* context = reader->current_context; context->outer != nullptr;
       context = context->outer) {
    size_t n = remaining_tokens(context);
    if (left < n)
      return context_token(context, left);
    left -= n;
  }
  return peek_lexed_token(reader, static_cast<int>(left));
}

bool in_system_macro(cpp_processor* reader) {
  const cpp_ident_node* macro = context_macro(reader->current_context);
  if (macro == nullptr)
    return false;
  if (macro->ident_type == IDT_BUILTIN_MACRO)
    return true;
  const auto* definition = static_cast<const cpp_macro_def*>(macro->ident_value.macro);
  return macro->ident_type == IDT_USER_MACRO && definition != nullptr &&
         definition->from_system_header;
}

// ---- Entering macros ----

int _cpp_notify_macro_use(cpp_processor* reader, cpp_ident_node* node, location_t location) {
  node->ident_flags |= IDF_USED;
  switch (node->ident_type) {
  case IDT_USER_MACRO: {
    auto* macro = static_cast<cpp_macro_def*>(node->ident_value.macro);
    if (macro == nullptr) {
      macro = load_deferred_macro(reader, node, location);
      if (macro == nullptr)
        return 0;
    }
    complete_lazy_macro(reader, macro);
    if (reader->hooks.on_defined_macro_used != nullptr)
      reader->hooks.on_defined_macro_used(reader, location, node);
    break;
  }
  case IDT_BUILTIN_MACRO:
    if (reader->hooks.on_defined_macro_used != nullptr)
      reader->hooks.on_defined_macro_used(reader, location, node);
    break;
  case IDT_VOID:
    if (reader->hooks.on_undefined_name_used != nullptr)
      reader->hooks.on_undefined_name_used(reader, location, node);
    break;
  default:
    internal_check_failed(__FILE__, __LINE__, "_cpp_notify_macro_use");
  }
  return 1;
}

bool check_argument_count(cpp_processor* reader, const cpp_macro_def* macro,
                          const cpp_ident_node* node, unsigned count) {
  const cpp_option_set& o = reader->options;
  const unsigned params = macro->param_count;
  if (count == params)
    return true;
  if (count + 1 == params && macro->variadic) {
    if (o.pedantic_mode && !macro->from_system_header && !o.va_opt_supported) {
      if (o.is_cxx)
        cpp_report_pedwarning(reader, reason_cxx20_extensions,
                              "ISO C++11 requires at least one argument for the %<...%> in a "
                              "variadic macro");
      else
        cpp_report_pedwarning(reader, reason_pedantic,
                              "ISO C99 requires at least one argument for the %<...%> in a "
                              "variadic macro");
    }
    return true;
  }
  if (count < params)
    cpp_report(reader, level_error, "macro %qs requires %u arguments, but only %u given",
               name_of(node), params, count);
  else
    cpp_report(reader, level_error, "macro %qs passed %u arguments, but takes just %u",
               name_of(node), count, params);
  if (macro->def_location > 2)
    cpp_report_with_line(reader, level_note, macro->def_location, 0, "macro %qs defined here",
                         name_of(node));
  return false;
}

int enter_macro(cpp_processor* reader, cpp_ident_node* node, const cpp_lexeme* name,
                location_t location) {
  reader->guard_still_valid = 0;
  reader->header_name_ok = 0;
  reader->about_to_expand = 1;

  if (node->ident_type == IDT_BUILTIN_MACRO) {
    reader->about_to_expand = 0;
    const cpp_ident_node* outer = reader->outermost_macro;
    bool function_like = outer != nullptr && outer->ident_type == IDT_USER_MACRO &&
                         outer->ident_value.macro != nullptr &&
                         static_cast<const cpp_macro_def*>(outer->ident_value.macro)->function_like;
    location_t expansion = function_like && reader->options.expansion_tracking
                               ? location
                               : reader->invocation_location;
    return expand_builtin(reader, node, location, expansion);
  }

  auto* macro = static_cast<cpp_macro_def*>(node->ident_value.macro);
  pool_buffer* pragma_buffers = nullptr;
  if (macro->function_like) {
    reader->expansion_blocked++;
    reader->keep_tokens_depth++;
    reader->collecting_args = 1;

    // Look for the "(", keeping one padding to put back when there is none.
    const cpp_lexeme* padding = nullptr;
    const cpp_lexeme* token;
    for (;;) {
      token = get_expanded_token(reader);
      if (!is_kind(token, tk::PADDING))
        break;
      if (token->flags & WHITE_BEFORE)
        internal_check_failed(__FILE__, __LINE__, "funlike_invocation_p");
      if (padding == nullptr || padding->value.source == nullptr ||
          (!(padding->value.source->flags & WHITE_BEFORE) && token->value.source == nullptr))
        padding = token;
    }

    pool_buffer* arguments = nullptr;
    macro_argument* args = nullptr;
    if (is_kind(token, tk::OPEN_PAREN)) {
      reader->collecting_args = 2;
      arguments = collect_args(reader, node, macro, &pragma_buffers, &args);
    } else if (!(is_kind(token, tk::EOF_TOKEN) && token != &reader->eof_token)) {
      _cpp_backup_tokens(reader, 1);
      if (padding != nullptr)
        push_single_token(reader, padding);
    }

    reader->collecting_args = 0;
    reader->keep_tokens_depth--;
    reader->expansion_blocked--;

    if (arguments == nullptr) {
      if (reader->options.warn_traditional && !macro->from_system_header)
        cpp_report_warning(reader, reason_traditional,
                           "function-like macro %qs must be used with arguments in traditional C",
                           name_of(node));
      if (pragma_buffers != nullptr)
        release_pool_buffers(reader, pragma_buffers);
      reader->about_to_expand = 0;
      return 0;
    }
    if (macro->param_count > 0)
      replace_args(reader, node, macro, args, location);
    free_argument_arrays(reader, args, macro->param_count == 0 ? 1 : macro->param_count);
    release_pool_buffers(reader, arguments);
    if (reader->argument_nesting_exceeded) {
      // Abandoned as an unterminated invocation is: the name stands, its arguments are gone.
      if (reader->argument_nesting == 0)
        reader->argument_nesting_exceeded = 0;
      if (pragma_buffers != nullptr)
        release_pool_buffers(reader, pragma_buffers);
      reader->about_to_expand = 0;
      return 0;
    }
  }

  node->ident_flags |= IDF_EXPANDING;
  if (!(node->ident_flags & IDF_USED))
    _cpp_notify_macro_use(reader, node, location);
  if (reader->hooks.on_macro_used != nullptr)
    reader->hooks.on_macro_used(reader, location, node);
  macro->used = 1;

  if (macro->param_count == 0) {
    uint32_t n = macro_real_token_count(macro);
    const cpp_lexeme* body = macro_tokens(macro);
    if (reader->options.expansion_tracking) {
      expansion_buffer b = make_expansion_buffer(reader, n, true);
      line_table_record* set = reader->line_table;
      // Every expansion of an object-like definition has the same spelling and definition
      // locations: the first one's map keeps them, the later ones share its block.
      const macro_map* map = nullptr;
      if (macro->model_table == set && macro->model_block != nullptr && n != 0) {
        map = linemap_enter_macro_sharing(set, map_node(node), location, macro->model_block);
        for (uint32_t i = 0; i < n; ++i)
          add_plain(&b, &body[i], map != nullptr ? map->start_location + i : body[i].location);
      } else {
        map = linemap_enter_macro(set, map_node(node), location, n);
        for (uint32_t i = 0; i < n; ++i)
          tokens_buff_add_token(&b, &body[i], body[i].location, map, i, body[i].location);
        if (map != nullptr) {
          macro->model_table = set;
          macro->model_block = map->macro_locations;
        }
      }
      push_tracked_context(reader, node, b.block, b.locations, b.tokens, b.count);
    } else {
      push_token_context(reader, node, body, n);
    }
    expanded_macro_counters.tokens += n;
  }

  if (pragma_buffers != nullptr) {
    if (!reader->directive_kind)
      push_single_token(reader, padding_token(reader, name));
    for (pool_buffer* b = pragma_buffers; b != nullptr;) {
      pool_buffer* next = b->next;
      b->next = nullptr;
      auto count = static_cast<unsigned>((b->front - b->base) / sizeof(const cpp_lexeme*));
      push_pointer_context(reader, nullptr, b, reinterpret_cast<const cpp_lexeme**>(b->base),
                           count);
      if (!reader->options.expansion_tracking)
        expanded_macro_counters.tokens += count;
      b = next;
    }
    reader->about_to_expand = 0;
    return 2;
  }
  reader->about_to_expand = 0;
  return 1;
}

// ---- The expanded token stream ----

const cpp_lexeme* get_expanded_token(cpp_processor* reader) {
  return get_expanded_token_at(reader, nullptr);
}

namespace {

// The ISO definition `node` expands to, or null (not a user macro, not yet loaded).
cpp_macro_def* user_definition(cpp_ident_node* node) {
  if (node == nullptr || node->ident_type != IDT_USER_MACRO || node->ident_value.macro == nullptr)
    return nullptr;
  auto* macro = static_cast<cpp_macro_def*>(node->ident_value.macro);
  return macro->macro_kind == MACRO_KIND_ISO ? macro : nullptr;
}

// Bodies up to this many tokens keep their paddings: a chain of short expansions would
// otherwise fill the line's token runs with one new padding per expansion, while a long
// body has enough tokens of its own to make its paddings' cost small.
constexpr uint32_t kept_paddings_limit = 16;

// The PADDING that follows entering the expansion of `token`, read from the expansion of
// `enclosing` (null: from elsewhere). A token of a short body gets the padding its
// definition keeps for it; the others get a new one. Both read the same.
const cpp_lexeme* expansion_padding(cpp_processor* reader, cpp_macro_def* enclosing,
                                    const cpp_lexeme* token) {
  if (enclosing == nullptr || enclosing->token_count > kept_paddings_limit)
    return padding_token(reader, token);
  const cpp_lexeme* body = macro_tokens(enclosing);
  auto at = reinterpret_cast<uintptr_t>(token);
  auto begin = reinterpret_cast<uintptr_t>(body);
  if (at < begin || at >= reinterpret_cast<uintptr_t>(body + enclosing->token_count))
    return padding_token(reader, token);
  if (enclosing->paddings == nullptr) {
    uint32_t n = enclosing->token_count;
    auto* paddings = static_cast<cpp_lexeme*>(alloc_aligned(reader, n * sizeof(cpp_lexeme)));
    for (uint32_t i = 0; i < n; ++i) {
      paddings[i] = cpp_lexeme{};
      paddings[i].kind = kind_byte(tk::PADDING);
      paddings[i].value.source = &body[i];
      paddings[i].location = body[i].location;
    }
    enclosing->paddings = paddings;
  }
  reader->kept_padding_slot = reader->next_slot;
  reader->kept_padding_location = token->location;
  return &enclosing->paddings[(at - begin) / sizeof(cpp_lexeme)];
}

} // namespace

const cpp_lexeme* get_expanded_token_at(cpp_processor* reader, location_t* location_out) {
  const cpp_option_set& o = reader->options;
  const uint8_t saved_about_to_expand = reader->about_to_expand;
  location_t virtual_location = 0;
  const cpp_lexeme* result;
  for (;;) {
    cpp_macro_context* context = reader->current_context;
    const cpp_lexeme* token;
    virtual_location = 0;
    if (context->outer == nullptr) {
      token = _cpp_lex_token(reader);
    } else if (context->first != context->last) {
      switch (context->context_kind) {
      case CTX_TOKENS:
        token = static_cast<const cpp_lexeme*>(context->first);
        context->first = token + 1;
        break;
      case CTX_POINTERS: {
        auto* p = static_cast<const cpp_lexeme* const*>(context->first);
        token = *p;
        context->first = p + 1;
        break;
      }
      case CTX_TRACKED: {
        auto* p = static_cast<const cpp_lexeme* const*>(context->first);
        token = *p;
        context->first = p + 1;
        auto* record = static_cast<expansion_locations*>(const_cast<void*>(context->origin));
        if (record->locations != nullptr)
          virtual_location = *record->cursor++;
        break;
      }
      default:
        internal_check_failed(__FILE__, __LINE__, "reached_end_of_context");
      }
      if (token->flags & PASTE_LEFT_OPERAND) {
        paste_all_tokens(reader, token);
        if (reader->directive_kind)
          continue;
        result = padding_token(reader, token);
        break;
      }
    } else {
      if (context_macro(context) != nullptr)
        expanded_macro_counters.expansions++;
      _cpp_pop_context(reader);
      if (reader->directive_kind)
        continue;
      result = &reader->avoid_paste_token;
      break;
    }

    if (reader->directive_kind && is_kind(token, tk::COMMENT))
      continue;
    if (!is_kind(token, tk::NAME) || (token->flags & DO_NOT_EXPAND)) {
      result = token;
      break;
    }
    cpp_ident_node* node = token->value.identifier.node;
    if (node->ident_type == IDT_VOID) {
      result = token;
      break;
    }
    if (node->ident_type == IDT_USER_MACRO && !(node->ident_flags & IDF_USED) &&
        node->ident_value.macro == nullptr &&
        load_deferred_macro(reader, node, token->location) == nullptr) {
      result = token;
      break;
    }
    if (node->ident_flags & IDF_EXPANDING) {
      cpp_lexeme* copy = make_temp_token(reader);
      *copy = *token;
      copy->flags |= DO_NOT_EXPAND;
      result = copy;
      break;
    }
    if (!reader->about_to_expand && context_macro(reader->current_context) == nullptr) {
      reader->invocation_location = token->location;
      reader->outermost_macro = node;
    }
    if (reader->expansion_blocked) {
      result = token;
      break;
    }
    if (token->flags & COLON_PAIR)
      reader->module_name_macro = 1;
    if (node->ident_flags & IDF_CONDITIONAL) {
      if (reader->hooks.should_expand_macro == nullptr) {
        result = token;
        break;
      }
      const cpp_lexeme* next = peek_token(reader, 0);
      bool white_after = is_kind(next, tk::PADDING) || (next->flags & WHITE_BEFORE);
      cpp_ident_node* answer = reader->hooks.should_expand_macro(reader, token);
      if (answer == nullptr) {
        if (white_after) {
          next = peek_token(reader, 0);
          if (!is_kind(next, tk::PADDING) && !(next->flags & WHITE_BEFORE))
            push_single_token(reader, padding_token(reader, next));
        }
        result = token;
        break;
      }
      node = answer;
    }
    // Taken before entering: reading the arguments may pop the context.
    cpp_macro_def* enclosing = user_definition(context_macro(context));
    int entered = enter_macro(reader, node, token,
                              virtual_location != 0 ? virtual_location : token->location);
    if (entered == 0) {
      result = token;
      break;
    }
    if (reader->directive_kind || entered == 2)
      continue;
    result = expansion_padding(reader, enclosing, token);
    break;
  }
  reader->about_to_expand = saved_about_to_expand;

  if (location_out != nullptr) {
    location_t location = virtual_location != 0 ? virtual_location : result->location;
    if (o.expansion_tracking == 0 && context_macro(reader->current_context) != nullptr)
      location = reader->invocation_location;
    if (o.traditional_mode && reader->directive_kind)
      location = reader->directive_line;
    *location_out = location;
  }

  // Module header names: the countdown set by an import line ends at the header's token.
  if (reader->header_token_countdown != 0 && reader->collecting_args == 0 &&
      !is_kind(result, tk::PADDING) && !is_kind(result, tk::COMMENT) &&
      ((--reader->header_token_countdown) & 0xf) == 0) {
    reader->header_name_ok = 0;
    cpp_lexeme* copy = make_temp_token(reader);
    *copy = *result;
    unsigned no_search = reader->header_token_countdown;
    reader->header_token_countdown = 0;
    char* name = nullptr;
    bool is_string = is_kind(copy, tk::STRING);
    if (is_kind(copy, tk::HEADER_NAME) || (is_string && copy->value.text.text[0] != 'R')) {
      name = strndup_or_exit(reinterpret_cast<const char*>(copy->value.text.text) + 1,
                             copy->value.text.length - 2);
    } else if (is_kind(copy, tk::LESS)) {
      name = glue_header_name(reader);
    }
    if (name != nullptr) {
      const char* path = name;
      if (no_search == 0) {
        path = cpp_take_header_unit(reader, name, !is_string, copy->location);
        if (path == nullptr)
          path = "";
      }
      size_t n = std::strlen(path);
      bool prefix = n != 0 && path[0] != '/' && std::strncmp(path, "./", 2) != 0;
      uint8_t* text = alloc_unaligned(reader, n + (prefix ? 2 : 0) + 1);
      uint8_t* out = text;
      if (prefix) {
        *out++ = '.';
        *out++ = '/';
      }
      std::memcpy(out, path, n);
      out[n] = 0;
      std::free(name);
      copy->kind = kind_byte(tk::HEADER_NAME);
      copy->value.text.text = text;
      copy->value.text.length = static_cast<uint32_t>(n + (prefix ? 2 : 0));
      result = copy;
    }
  }

  // Module names: a "." or ":" that a macro produced inside one.
  if (reader->module_name_macro && !reader->about_to_expand && !is_kind(result, tk::PADDING) &&
      !is_kind(result, tk::COMMENT)) {
    reader->module_name_macro = 0;
    if (is_kind(result, tk::DOT) || is_kind(result, tk::COLON))
      cpp_report_with_line(reader, level_error, result->location, 0,
                           "%qc in module name or partition comes from or after macro expansion",
                           is_kind(result, tk::DOT) ? '.' : ':');
  }
  return result;
}

const cpp_lexeme* next_non_padding_token(cpp_processor* reader) {
  for (;;) {
    if (is_kind(peek_token(reader, 0), tk::EOF_TOKEN))
      return peek_token(reader, 0);
    const cpp_lexeme* token = get_expanded_token(reader);
    if (!is_kind(token, tk::PADDING))
      return token;
  }
}

void scan_without_output(cpp_processor* reader) {
  reader->current_buffer->flags |= buffer_stay_at_end;
  reader->discarding_output++;
  reader->expansion_blocked++;
  if (reader->options.traditional_mode) {
    while (trad_read_logical_line(reader)) {
    }
  } else {
    while (!is_kind(get_expanded_token(reader), tk::EOF_TOKEN)) {
    }
  }
  reader->discarding_output--;
  reader->expansion_blocked--;
}

// ---- Argument replacement ----

void copy_paste_flag(cpp_processor* reader, const cpp_lexeme** token, const cpp_lexeme* source) {
  cpp_lexeme* copy = make_temp_token(reader);
  copy->kind = (*token)->kind;
  copy->value = (*token)->value;
  copy->location = (*token)->location;
  copy->flags = static_cast<uint16_t>(((*token)->flags & ~PASTE_LEFT_OPERAND) |
                                      (source->flags & PASTE_LEFT_OPERAND));
  *token = copy;
}

namespace {

// The next token when it comes from a context's array and get_expanded_token_at would hand
// it out as it stands (not a token to paste, a comment in a directive, or a name that may be
// a macro) with the location it would give, and no module line is being read; null
// otherwise. Most tokens of a pre-expanded argument are such, and take no more than this.
const cpp_lexeme* take_array_token(cpp_processor* reader, location_t* location_out) {
  cpp_macro_context* context = reader->current_context;
  if (context->outer == nullptr || context->first == context->last ||
      context->context_kind == CTX_TOKENS || reader->header_token_countdown != 0 ||
      reader->module_name_macro)
    return nullptr;
  auto* p = static_cast<const cpp_lexeme* const*>(context->first);
  const cpp_lexeme* token = *p;
  if ((token->flags & PASTE_LEFT_OPERAND) ||
      (reader->directive_kind && is_kind(token, tk::COMMENT)))
    return nullptr;
  if (is_kind(token, tk::NAME) && !(token->flags & DO_NOT_EXPAND) &&
      token->value.identifier.node->ident_type != IDT_VOID)
    return nullptr;
  context->first = p + 1;
  location_t virtual_location = 0;
  if (context->context_kind == CTX_TRACKED) {
    auto* record = static_cast<expansion_locations*>(const_cast<void*>(context->origin));
    if (record->locations != nullptr)
      virtual_location = *record->cursor++;
  }
  const cpp_option_set& o = reader->options;
  location_t location = virtual_location != 0 ? virtual_location : token->location;
  if (o.expansion_tracking == 0 && context_macro(context) != nullptr)
    location = reader->invocation_location;
  if (o.traditional_mode && reader->directive_kind)
    location = reader->directive_line;
  *location_out = location;
  return token;
}

// Gives the pre-expanded tokens room for `capacity`: one allocation holds the pointers and,
// with tracking, their locations after them, so that a pre-expansion costs one allocation.
void grow_expanded(macro_argument* arg, uint32_t capacity, bool tracking) {
  const size_t entry = sizeof(const cpp_lexeme*) + (tracking ? sizeof(location_t) : 0);
  auto* block = static_cast<uint8_t*>(malloc_or_exit(capacity * entry));
  auto* tokens = reinterpret_cast<const cpp_lexeme**>(block);
  auto* locations = tracking ? reinterpret_cast<location_t*>(tokens + capacity) : nullptr;
  if (arg->expanded != nullptr) {
    std::memcpy(tokens, arg->expanded, arg->expanded_count * sizeof *tokens);
    if (tracking)
      std::memcpy(locations, arg->expanded_locations, arg->expanded_count * sizeof *locations);
    std::free(arg->expanded);
  }
  arg->expanded = tokens;
  arg->expanded_locations = locations;
  arg->expanded_capacity = capacity;
}

} // namespace

void expand_argument(cpp_processor* reader, macro_argument* arg) {
  if (arg->count == 0 || arg->expanded != nullptr)
    return;
  const bool tracking = reader->options.expansion_tracking != 0;
  // Each level of invocations nested in arguments recurses once. Past the limit the
  // invocation is abandoned with every one around it, at once: expanding on (or rescanning
  // the arguments as written) would cost the limit times the input's size.
  if (reader->argument_nesting >= max_argument_nesting && !reader->argument_nesting_exceeded) {
    cpp_report(reader, level_error, "macro argument nesting depth %u exceeds maximum of %u",
               reader->argument_nesting + 1, max_argument_nesting);
    reader->argument_nesting_exceeded = 1;
  }
  if (reader->argument_nesting_exceeded) {
    grow_expanded(arg, 1, tracking);
    return;
  }
  reader->argument_nesting++;
  uint8_t saved_traditional = reader->options.warn_traditional;
  uint8_t saved_pragma = reader->ignore_pragma_operator;
  reader->options.warn_traditional = 0;
  reader->ignore_pragma_operator = 1;

  // A small first block comes from the allocator's per-size caches, where a large one took
  // its slow path every time; most arguments expand to a few tokens. It is not sized from
  // the argument: arguments nested in arguments would each take their whole size at once.
  grow_expanded(arg, 64, tracking);
  if (tracking) {
    push_tracked_context(reader, context_macro(reader->current_context), nullptr, arg->locations,
                         arg->tokens, arg->count + 1);
  } else {
    push_pointer_context(reader, nullptr, nullptr, arg->tokens, arg->count + 1);
  }
  for (;;) {
    if (arg->expanded_count + 1 > arg->expanded_capacity)
      grow_expanded(arg, 2 * (arg->expanded_count + 1), tracking);
    location_t location = 0;
    const cpp_lexeme* token = take_array_token(reader, &location);
    if (token == nullptr)
      token = get_expanded_token_at(reader, &location);
    if (is_kind(token, tk::EOF_TOKEN) || reader->argument_nesting_exceeded)
      break;
    arg->expanded[arg->expanded_count] = token;
    if (tracking)
      arg->expanded_locations[arg->expanded_count] = location;
    arg->expanded_count++;
  }
  _cpp_pop_context(reader);
  reader->options.warn_traditional = saved_traditional;
  reader->ignore_pragma_operator = saved_pragma;
  reader->argument_nesting--;
}

const cpp_lexeme* stringify_argument(cpp_processor* reader, const cpp_lexeme* const* tokens,
                                     unsigned count) {
  const cpp_option_set& o = reader->options;
  pool_buffer** unaligned = &reader->unaligned_buffer;
  if (pool_buffer_room(*unaligned) < 3)
    extend_pool_buffer(reader, unaligned, 3);
  size_t used = 0;
  (*unaligned)->front[used++] = '"';
  const cpp_lexeme* spacing = nullptr;
  unsigned backslashes = 0;
  for (unsigned k = 0; k < count; ++k) {
    const cpp_lexeme* token = tokens[k];
    if (is_kind(token, tk::PADDING)) {
      if (spacing == nullptr ||
          (!(spacing->flags & WHITE_BEFORE) && token->value.source == nullptr))
        spacing = token->value.source;
      continue;
    }
    auto kind = static_cast<tk>(token->kind);
    bool escape = (kind >= tk::CHAR && kind <= tk::UTF8CHAR) ||
                  (kind >= tk::STRING && kind <= tk::UTF8STRING) ||
                  (kind >= tk::CHAR_USERDEF && kind <= tk::UTF8STRING_USERDEF);
    size_t bound = token_spelling_bound(token);
    size_t need = bound * (escape ? 4 : 1) + 3;
    if (pool_buffer_room(*unaligned) < used + need)
      extend_pool_buffer(reader, unaligned, used + need);
    uint8_t* dest = (*unaligned)->front + used;
    if (used != 1) {
      if (spacing == nullptr)
        spacing = token;
      if (spacing->flags & WHITE_BEFORE)
        *dest++ = ' ';
    }
    spacing = nullptr;
    if (escape) {
      pool_buffer* scratch = get_pool_buffer(reader, bound + 1);
      uint8_t* end = spell_token(reader, token, scratch->base, true);
      dest = quote_string(dest, scratch->base, static_cast<size_t>(end - scratch->base));
      release_pool_buffers(reader, scratch);
    } else {
      dest = spell_token(reader, token, dest, true);
    }
    used = static_cast<size_t>(dest - (*unaligned)->front);
    if (is_kind(token, tk::OTHER) && token->value.text.length == 1 &&
        token->value.text.text[0] == '\\')
      ++backslashes;
    else
      backslashes = 0;
  }
  if (backslashes & 1) {
    cpp_report(reader, o.is_cxx && o.language > CLK_CXX23 ? level_pedwarn : level_warning,
               "invalid string literal, ignoring final %<\\%>");
    --used;
  }
  uint8_t* text = (*unaligned)->front;
  text[used++] = '"';
  text[used] = 0;
  (*unaligned)->front += used + 1;
  cpp_lexeme* token = make_temp_token(reader);
  token->kind = kind_byte(tk::STRING);
  token->flags = 0;
  token->value.text.length = static_cast<uint32_t>(used);
  token->value.text.text = text;
  return token;
}

bool paste_two_tokens(cpp_processor* reader, location_t location, const cpp_lexeme** left,
                      const cpp_lexeme* right) {
  const cpp_lexeme* lhs = *left;
  size_t size = token_spelling_bound(lhs) + token_spelling_bound(right) + 2;
  // The re-lexed text, with a newline and the readable bytes the line cleaner needs.
  uint8_t local[256];
  uint8_t* text = size + 16 <= sizeof local ? local : new_array_or_exit<uint8_t>(size + 16);
  uint8_t* end = spell_token(reader, lhs, text, true);
  if (is_kind(lhs, tk::DIV) && !is_kind(right, tk::EQ))
    *end++ = ' ';
  if (!is_kind(right, tk::PADDING))
    end = spell_token(reader, right, end, true);
  size_t length = static_cast<size_t>(end - text);
  std::memset(end, 0, 16);
  *end = '\n';

  cpp_push_text_buffer(reader, text, length, true);
  clean_logical_line(reader);
  cpp_lexeme* slot = make_temp_token(reader);
  cpp_lexeme* saved = reader->next_slot;
  // The text is on no line of the line table.
  location_t saved_forced = reader->forced_location;
  if (reader->forced_location == 0)
    reader->forced_location = location != 0 ? location : lhs->location;
  reader->next_slot = slot;
  scan_one_token(reader);
  reader->next_slot = saved;
  reader->forced_location = saved_forced;
  bool whole = reader->current_buffer->position == reader->current_buffer->text_start + length;
  cpp_pop_text_buffer(reader);

  bool ok;
  if (whole) {
    slot->flags |= lhs->flags & (WHITE_BEFORE | AFTER_FALLTHROUGH);
    ok = true;
  } else {
    location_t scanned = slot->location;
    *slot = *lhs;
    slot->location = scanned;
    slot->flags &= ~PASTE_LEFT_OPERAND;
    ok = false;
    if (reader->options.language != CLK_ASM) {
      const uint8_t* left_text = token_as_text(reader, lhs);
      const uint8_t* right_text = token_as_text(reader, right);
      cpp_report_with_line(
          reader, level_error, location, 0,
          "pasting %<%.*s%> and %<%.*s%> does not give a valid preprocessing token",
          static_cast<int>(std::strlen(reinterpret_cast<const char*>(left_text))), left_text,
          static_cast<int>(std::strlen(reinterpret_cast<const char*>(right_text))), right_text);
    }
  }
  *left = slot;
  if (text != local)
    std::free(text);
  return ok;
}

void paste_all_tokens(cpp_processor* reader, const cpp_lexeme* left) {
  cpp_macro_context* context = reader->current_context;
  if (context_macro(context) == nullptr || !(left->flags & PASTE_LEFT_OPERAND))
    internal_check_failed(__FILE__, __LINE__, "paste_all_tokens");
  location_t location = reader->invocation_location;
  expansion_locations* record = nullptr;
  if (context->context_kind == CTX_TRACKED) {
    record = static_cast<expansion_locations*>(const_cast<void*>(context->origin));
    if (record->locations != nullptr)
      location = record->cursor[-1];
  }
  const cpp_lexeme* result = left;
  const cpp_lexeme* right;
  do {
    if (context->first == context->last)
      internal_check_failed(__FILE__, __LINE__, "paste_all_tokens");
    if (context->context_kind == CTX_TOKENS) {
      right = static_cast<const cpp_lexeme*>(context->first);
      context->first = right + 1;
    } else {
      auto* p = static_cast<const cpp_lexeme* const*>(context->first);
      right = *p;
      context->first = p + 1;
      if (record != nullptr && record->locations != nullptr)
        ++record->cursor;
    }
    if (is_kind(right, tk::PADDING) && (right->flags & PASTE_LEFT_OPERAND))
      internal_check_failed(__FILE__, __LINE__, "paste_all_tokens");
    if (!paste_two_tokens(reader, location, &result, right)) {
      _cpp_backup_tokens(reader, 1);
      break;
    }
  } while (right->flags & PASTE_LEFT_OPERAND);

  if (record != nullptr) {
    tracked_block one = get_tracked_block(reader, 1);
    one.tokens[0] = result;
    one.locations[0] = location;
    push_tracked_context(reader, record->macro, one.block, one.locations, one.tokens, 1);
  } else {
    push_single_token(reader, result);
  }
}

// The fewest tokens a parameter's repeated use must give to be kept as a copy of its first
// use (a copied run takes the room of that many spelling slots).
constexpr uint32_t min_copied_tokens = 3;

// The fewest tokens at locations that follow one another (the tokens of one earlier
// expansion) kept as a sequence, without a spelling slot each (a sequence takes the room of
// three slots).
constexpr uint32_t min_sequence_tokens = 4;

// How many of locations[k..count) follow locations[k] one by one, counting it.
uint32_t sequence_length(const location_t* locations, uint32_t k, uint32_t count) {
  uint32_t end = k + 1;
  while (end < count && locations[end] == locations[end - 1] + 1)
    ++end;
  return end - k;
}

// The body's tokens that every expansion of a function-like definition has, made with its
// first expansion in this line table; null when the definition has a __VA_OPT__ (which makes
// expansions differ in which body tokens they keep).
const macro_body* shared_body(cpp_processor* reader, cpp_ident_node* node, cpp_macro_def* macro) {
  line_table_record* set = reader->line_table;
  if (macro->model_table == set)
    return macro->model_body;
  const cpp_lexeme* body = macro_tokens(macro);
  const uint32_t n = macro_real_token_count(macro);
  uint32_t uses = 0;
  bool varies = false;
  for (uint32_t pos = 0; pos < n && !varies; ++pos) {
    uses += is_kind(&body[pos], tk::MACRO_ARG);
    varies = macro->variadic && is_kind(&body[pos], tk::NAME) &&
             body[pos].value.identifier.node == reader->va_opt_node;
  }
  macro->model_table = set;
  macro->model_body = nullptr;
  if (varies)
    return nullptr;
  macro_body* shared = linemap_new_macro_body(set, map_node(node), uses, n - uses);
  uint32_t k = 0, u = 0;
  shared->stretch_start[0] = 0;
  for (uint32_t pos = 0; pos < n; ++pos) {
    if (is_kind(&body[pos], tk::MACRO_ARG)) {
      shared->use_locations[u] = body[pos].location;
      shared->stretch_start[++u] = k;
    } else {
      shared->locations[k++] = body[pos].location;
    }
  }
  shared->stretch_start[uses + 1] = k;
  macro->model_body = shared;
  return shared;
}

void replace_args(cpp_processor* reader, cpp_ident_node* node, cpp_macro_def* macro,
                  macro_argument* args, location_t expansion_location) {
  const cpp_option_set& o = reader->options;
  const cpp_lexeme* body = macro_tokens(macro);
  const uint32_t n = macro_real_token_count(macro);
  const unsigned tracking = o.expansion_tracking;

  // Sizing: every argument is stringified or pre-expanded here, once. A parameter used again
  // the same way gives the same tokens: with a map of every token, they are given as a copy
  // of its first such use (where it gives more than a handful).
  int64_t total = n;
  uint32_t uses = 0;
  uint32_t runs = 0;          // of definition locations
  uint32_t slotless_runs = 0; // copied runs and sequences
  uint32_t copied_runs = 0;
  int64_t slotless_tokens = 0;
  const unsigned params = macro->param_count;
  // Per parameter, bit 0: used plainly (pre-expanded) before; bit 1: used unexpanded before.
  uint8_t small_seen[16] = {};
  uint8_t* seen =
      tracking == 2 ? (params <= 16 ? small_seen : new_array_or_exit<uint8_t>(params)) : nullptr;
  if (seen != nullptr && seen != small_seen)
    std::memset(seen, 0, params);
  for (uint32_t pos = 0; pos < n; ++pos) {
    const cpp_lexeme* src = &body[pos];
    if (!is_kind(src, tk::MACRO_ARG))
      continue;
    ++uses;
    total += 2;
    macro_argument* arg = &args[src->value.argument.index - 1];
    uint32_t count = 0;
    uint8_t way = 0;
    const location_t* locations = nullptr;
    if (src->flags & STRINGIFY_OPERAND) {
      if (arg->stringified == nullptr)
        arg->stringified = stringify_argument(reader, arg->tokens, arg->count);
      ++runs;
    } else if ((src->flags & PASTE_LEFT_OPERAND) ||
               (pos > 0 && (body[pos - 1].flags & PASTE_LEFT_OPERAND))) {
      count = arg->count;
      way = 2;
      locations = arg->locations;
      total += int64_t{arg->count} - 1;
    } else {
      expand_argument(reader, arg);
      count = arg->expanded_count;
      way = 1;
      locations = arg->expanded_locations;
      total += int64_t{arg->expanded_count} - 1;
    }
    bool copied = false;
    if (seen != nullptr && way != 0) {
      uint8_t& s = seen[src->value.argument.index - 1];
      copied = (s & way) && count >= min_copied_tokens;
      s |= way;
    }
    uint32_t sequences = 0, sequenced_tokens = 0;
    // A token spelled at the parameter's own place (the padding of an inner use of the same
    // parameter) breaks the use's run of definition locations. A use given as a copy has no
    // sequences of its own.
    if (tracking == 2 && locations != nullptr) {
      bool in_run = false;
      uint32_t start = 0; // of the sequence the token at k continues
      auto end_sequence = [&](uint32_t end) {
        if (end - start >= min_sequence_tokens) {
          ++sequences;
          sequenced_tokens += end - start;
        }
        start = end;
      };
      for (uint32_t k = 0; k < count; ++k) {
        bool differs = locations[k] != src->location;
        runs += differs && !in_run;
        in_run = differs;
        if (!copied && k != 0 && locations[k] != locations[k - 1] + 1)
          end_sequence(k);
      }
      if (!copied && count != 0)
        end_sequence(count);
    } else if (count != 0) {
      ++runs;
    }
    if (copied) {
      ++copied_runs;
      ++slotless_runs;
      slotless_tokens += count;
    } else {
      slotless_runs += sequences;
      slotless_tokens += sequenced_tokens;
    }
  }
  if (seen != nullptr && seen != small_seen)
    std::free(seen);
  // An argument passed the nesting limit: the invocation is abandoned, nothing is pushed.
  if (reader->argument_nesting_exceeded)
    return;

  expansion_buffer b = make_expansion_buffer(reader, static_cast<size_t>(total), tracking != 0);
  const macro_map* map = nullptr;
  // With a map of every token, the body's own tokens are read from what the definition's
  // expansions share; the map keeps where each use ends.
  const macro_body* shared = tracking == 2 ? shared_body(reader, node, macro) : nullptr;
  if (tracking) {
    macro_map_room room;
    room.argument_runs = shared != nullptr ? 0 : tracking == 2 ? runs : uses;
    room.slotless_runs = slotless_runs;
    if (tracking == 2)
      room.spelled_tokens = static_cast<uint32_t>(total - 2 * int64_t{uses} - slotless_tokens -
                                                  (shared != nullptr ? shared->tokens : 0));
    if (shared != nullptr)
      map = linemap_enter_macro_with_body(reader->line_table, map_node(node), expansion_location,
                                          static_cast<uint32_t>(total), room, shared);
    else
      map = linemap_enter_macro(reader->line_table, map_node(node), expansion_location,
                                tracking == 2 ? static_cast<uint32_t>(total) : n + 2 * uses, room);
  }
  uint32_t use = 0;
  // The uses given so far one by one, for the copies: where each one's tokens start.
  struct given_use {
    const location_t* locations;
    uint32_t count;
    uint32_t first;
  };
  given_use small_given[8];
  given_use* given = copied_runs == 0 ? nullptr
                     : uses <= 8      ? small_given
                                      : new_array_or_exit<given_use>(uses);
  uint32_t given_count = 0;

  va_opt_tracker tracker(reader, &args[params - 1], macro->variadic);
  bool in_va_opt = false;
  uint32_t va_opt_start = 0; // buffer count when the __VA_OPT__ began
  uint32_t index = 0;        // level-2 position
  auto last_is_va_opt_start = [&]() {
    return in_va_opt && va_opt_start > 0 && b.count == va_opt_start;
  };
  auto token_index = [&](uint32_t pos, uint32_t offset) {
    return tracking == 2 ? index + offset : pos;
  };

  for (uint32_t pos = 0; pos < n; ++pos) {
    const cpp_lexeme* src = &body[pos];
    // Only a variadic definition can hold __VA_OPT__.
    switch (macro->variadic ? tracker.update(src) : va_opt_tracker::include) {
    case va_opt_tracker::begin:
      if (pos != 0 && !(body[pos - 1].flags & PASTE_LEFT_OPERAND))
        add_plain(&b, padding_token(reader, src), src->location);
      in_va_opt = true;
      va_opt_start = b.count;
      continue;
    case va_opt_tracker::drop:
    case va_opt_tracker::error:
      continue;
    case va_opt_tracker::end: {
      in_va_opt = false;
      const uint32_t start = va_opt_start;
      if (tracker.stringify()) {
        // Paste inside the contents first, then make one STRING of them.
        uint32_t out = start;
        for (uint32_t k = start; k < b.count;) {
          const cpp_lexeme* t = b.tokens[k++];
          while (t->flags & PASTE_LEFT_OPERAND) {
            if (k >= b.count)
              internal_check_failed(__FILE__, __LINE__, "replace_args");
            const cpp_lexeme* rhs = b.tokens[k++];
            if (!paste_two_tokens(reader, reader->invocation_location, &t, rhs)) {
              --k;
              break;
            }
            if (!(rhs->flags & PASTE_LEFT_OPERAND))
              break;
          }
          b.tokens[out++] = t;
        }
        const cpp_lexeme* text =
            stringify_argument(reader, b.tokens + start, static_cast<unsigned>(out - start));
        b.count = start;
        if (src->flags & PASTE_LEFT_OPERAND)
          copy_paste_flag(reader, &text, src);
        add_plain(&b, text, src->location);
        continue;
      }
      if (b.count == start && start > 0 && (b.tokens[start - 1]->flags & PASTE_LEFT_OPERAND))
        copy_paste_flag(reader, &b.tokens[start - 1], &reader->avoid_paste_token);
      if (src->flags & PASTE_LEFT_OPERAND) {
        while (b.count > start && b.tokens[b.count - 1] == &reader->avoid_paste_token)
          --b.count;
        if (b.count > 0 && !is_kind(b.tokens[b.count - 1], tk::PADDING))
          copy_paste_flag(reader, &b.tokens[b.count - 1], src);
      } else {
        add_plain(&b, &reader->avoid_paste_token, src->location);
      }
      continue;
    }
    case va_opt_tracker::include:
      break;
    }

    if (!is_kind(src, tk::MACRO_ARG)) {
      if (shared != nullptr && map != nullptr)
        add_plain(&b, src, map->start_location + index);
      else
        tokens_buff_add_token(&b, src, src->location, map, token_index(pos, 0), src->location);
      ++index;
      continue;
    }

    const unsigned number = src->value.argument.index;
    macro_argument* arg = &args[number - 1];
    const cpp_lexeme* const* from;
    uint32_t count;
    const location_t* locations;
    int64_t remembered = -1; // buffer slot that takes S's paste flag
    if (src->flags & STRINGIFY_OPERAND) {
      from = &arg->stringified;
      count = 1;
      locations = nullptr;
    } else if (src->flags & PASTE_LEFT_OPERAND) {
      from = arg->tokens;
      count = arg->count;
      locations = arg->locations;
    } else if (pos > 0 && (body[pos - 1].flags & PASTE_LEFT_OPERAND)) {
      from = arg->tokens;
      count = arg->count;
      locations = arg->locations;
      if (b.count > 0) {
        const cpp_lexeme* last = b.tokens[b.count - 1];
        if (is_kind(last, tk::COMMA) && macro->variadic && number == params) {
          // GNU comma elision: the comma goes with an omitted variadic argument.
          if (from == nullptr)
            --b.count;
          else
            remembered = b.count - 1;
        } else if (count == 0) {
          remembered = b.count - 1;
        }
      }
    } else {
      from = arg->expanded;
      count = arg->expanded_count;
      locations = arg->expanded_locations;
      if (last_is_va_opt_start()) {
        while (count > 0 && is_kind(from[0], tk::PADDING)) {
          ++from;
          --count;
          if (locations != nullptr)
            ++locations;
        }
      }
    }

    if ((!reader->directive_kind || reader->wants_padding) && pos != 0 &&
        !(body[pos - 1].flags & PASTE_LEFT_OPERAND) && !last_is_va_opt_start())
      add_plain(&b, padding_token(reader, src), src->location);

    const given_use* copy_of = nullptr;
    if (given != nullptr && map != nullptr && locations != nullptr && count >= min_copied_tokens) {
      for (uint32_t u = 0; u < given_count && copy_of == nullptr; ++u)
        if (given[u].locations == locations && given[u].count == count)
          copy_of = &given[u];
      if (copy_of == nullptr)
        given[given_count++] = {locations, count, token_index(pos, 0)};
    }
    if (copy_of != nullptr) {
      linemap_add_macro_token_copies(map, token_index(pos, 0), count, copy_of->first,
                                     src->location);
      if (b.count + count > b.capacity)
        internal_check_failed(__FILE__, __LINE__, "replace_args");
      for (uint32_t k = 0; k < count; ++k) {
        b.locations[b.count] = map->start_location + token_index(pos, k);
        b.tokens[b.count++] = from[k];
      }
    } else if (tracking == 2 && map != nullptr && locations != nullptr) {
      if (b.count + count > b.capacity)
        internal_check_failed(__FILE__, __LINE__, "replace_args");
      for (uint32_t k = 0; k < count;) {
        uint32_t length = sequence_length(locations, k, count);
        if (length < min_sequence_tokens) {
          for (uint32_t end = k + length; k < end; ++k)
            tokens_buff_add_token(&b, from[k], locations[k], map, token_index(pos, k),
                                  src->location);
          continue;
        }
        linemap_add_macro_token_sequence(map, token_index(pos, k), length, locations[k],
                                         src->location);
        for (uint32_t end = k + length; k < end; ++k) {
          b.locations[b.count] = map->start_location + token_index(pos, k);
          b.tokens[b.count++] = from[k];
        }
      }
    } else {
      for (uint32_t k = 0; k < count; ++k) {
        location_t spelling = locations != nullptr ? locations[k] : from[k]->location;
        tokens_buff_add_token(&b, from[k], spelling, map, token_index(pos, k), src->location);
      }
    }
    if ((src->flags & PASTE_LEFT_OPERAND) && count > 0)
      remembered = b.count - 1;

    if (count == 0) {
      bool system = macro->from_system_header || in_system_buffer(reader);
      if (o.pedantic_mode && !o.c99 && !system) {
        if (o.is_cxx)
          cpp_report_pedwarning(reader, reason_variadic_macros,
                                "invoking macro %s argument %d: empty macro arguments are "
                                "undefined in ISO C++98",
                                name_of(node), number);
        else if (o.c90_compat_warning != 0)
          cpp_report_pedwarning(reader,
                                o.c90_compat_warning > 0 ? reason_c90_c99_compat : reason_pedantic,
                                "invoking macro %s argument %d: empty macro arguments are "
                                "undefined in ISO C90",
                                name_of(node), number);
      } else if (o.c90_compat_warning > 0 && !o.is_cxx && !system) {
        cpp_report_warning(reader, reason_c90_c99_compat,
                           "invoking macro %s argument %d: empty macro arguments are undefined "
                           "in ISO C90",
                           name_of(node), number);
      }
    }

    if (!reader->directive_kind && !(src->flags & PASTE_LEFT_OPERAND))
      add_plain(&b, &reader->avoid_paste_token, src->location);
    if (remembered >= 0)
      copy_paste_flag(reader, &b.tokens[remembered], src);
    if (shared != nullptr && map != nullptr)
      linemap_end_macro_use(map, use++, index + count);
    index += count;
  }

  if (given != nullptr && given != small_given)
    std::free(given);
  if (tracking)
    push_tracked_context(reader, node, b.block, b.locations, b.tokens, b.count);
  else
    push_pointer_context(reader, node, b.block, b.tokens, b.count);
  expanded_macro_counters.tokens += b.count;
}
