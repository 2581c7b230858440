// The format engine: printf-like messages with directives of their own (quotes, colours,
// hyperlinks, event ids, lists of quoted strings, client directives). A message is
// formatted in three phases so that numbered arguments ("%2$s ... %1$s") are read from the
// argument list in number order but printed in format order:
//   1. the format is split into chunks, literal text alternating with one directive each;
//   2. each argument, in number order, is rendered into a token list replacing its chunk;
//   3. the tokens are joined in format order and written through the printer.
// All per-message state lives on the buffer's chunk obstack and is released in one step
// when the message has been output.
#pragma once

#include "libpp/line-map/ranged_location.h"
#include "libpp/pretty-print/pretty_print.h"
#include "libutil/containers/vec.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

class urlifier;

// What one message is formatted from.
struct format_arguments {
  const char* format;
  va_list* args;  // read in order
  int32_t err_no; // errno when the message was issued, for "%m"
  void* client_data;
  ranged_location* location;
};

// For a client's format decoder: the message's primary location for index 0 and no
// location (0) for any other index; and setting range index of the message's ranged
// location (no label; the index may be the number of ranges, which adds one). Setting a
// range of a message without a location is a failed consistency check.
location_t format_arguments_get_location(const format_arguments* arguments, unsigned index);
void format_arguments_set_location(format_arguments* arguments, unsigned index, location_t loc,
                                   range_display_kind kind);

enum class pp_token_kind : int32_t {
  text = 0,
  begin_color = 1,
  end_color = 2,
  begin_quote = 3,
  end_quote = 4,
  begin_url = 5,
  end_url = 6,
  event_id = 7,
  custom_data = 8,
};

// Tokens live on an obstack: destroying one runs its destructor only; the memory goes back
// when the obstack is freed.
struct pp_token {
  explicit pp_token(pp_token_kind kind) : m_kind(kind) {}
  pp_token(const pp_token&) = delete;
  pp_token& operator=(const pp_token&) = delete;
  virtual ~pp_token() = default;

  pp_token_kind m_kind;
  pp_token* m_prev = nullptr;
  pp_token* m_next = nullptr;
};

// A string payload that is freed with the token when owned (malloc'd).
struct pp_token_with_string : pp_token {
  pp_token_with_string(pp_token_kind kind, const char* value, bool owned)
      : pp_token(kind), m_value(value), m_owned(owned) {}
  ~pp_token_with_string() override;
  const char* m_value;
  bool m_owned;
};

struct pp_token_text : pp_token_with_string {
  pp_token_text(const char* value, bool owned)
      : pp_token_with_string(pp_token_kind::text, value, owned) {}
};
struct pp_token_begin_color : pp_token_with_string {
  pp_token_begin_color(const char* name, bool owned)
      : pp_token_with_string(pp_token_kind::begin_color, name, owned) {}
};
struct pp_token_end_color : pp_token {
  pp_token_end_color() : pp_token(pp_token_kind::end_color) {}
};
struct pp_token_begin_quote : pp_token {
  pp_token_begin_quote() : pp_token(pp_token_kind::begin_quote) {}
};
struct pp_token_end_quote : pp_token {
  pp_token_end_quote() : pp_token(pp_token_kind::end_quote) {}
};
struct pp_token_begin_url : pp_token_with_string {
  pp_token_begin_url(const char* address, bool owned)
      : pp_token_with_string(pp_token_kind::begin_url, address, owned) {}
};
struct pp_token_end_url : pp_token {
  pp_token_end_url() : pp_token(pp_token_kind::end_url) {}
};
struct pp_token_event_id : pp_token {
  explicit pp_token_event_id(int32_t id) : pp_token(pp_token_kind::event_id), m_event_id(id) {}
  int32_t m_event_id; // 0-based; -1 is invalid
};

class pp_token_list;

// A client's token, replaced in phase 3 by the tokens its add_to_phase_3 produces.
struct pp_token_custom_data : pp_token {
  class value {
  public:
    virtual ~value() = default;
    virtual void dump(FILE* stream) const = 0;
    virtual bool add_to_phase_3(pp_token_list& out) = 0;
  };
  explicit pp_token_custom_data(std::unique_ptr<value> v)
      : pp_token(pp_token_kind::custom_data), m_value(std::move(v)) {}
  std::unique_ptr<value> m_value;
};

// Constructs a T in memory taken from the obstack, which must have no object growing.
template <typename T, typename... Args> T* allocate_object(obstack* ob, Args&&... args);

class pp_token_list {
public:
  explicit pp_token_list(obstack* ob) : m_obstack(ob) {}
  pp_token_list(pp_token_list&& other) noexcept;
  pp_token_list& operator=(pp_token_list&& other) noexcept;
  pp_token_list(const pp_token_list&) = delete;
  pp_token_list& operator=(const pp_token_list&) = delete;
  ~pp_token_list(); // destroys the tokens

  // A new empty list allocated on ob.
  static pp_token_list* make(obstack* ob);

  // Allocates a token on the list's obstack and appends it.
  template <typename T, typename... Args> T* push_back_new(Args&&... args) {
    T* tok = allocate_object<T>(m_obstack, std::forward<Args>(args)...);
    push_back(tok);
    return tok;
  }
  void push_back(pp_token* tok);
  // Nothing for an empty text; a null text is a failed check.
  void push_back_text(const char* text, bool owned);
  void push_back_byte(char c);
  void push_back_list(pp_token_list&& other);
  void insert_after(pp_token* tok, pp_token* position);
  pp_token* remove_token(pp_token* tok);
  pp_token* pop_front();
  // Destroys every token.
  void clear();

  void replace_custom_tokens();
  void merge_consecutive_text_tokens();
  void apply_urlifier(const urlifier& url);

  obstack* m_obstack;
  pp_token* m_first = nullptr;
  pp_token* m_end = nullptr;
};

void pp_token_dump(const pp_token* tok, FILE* stream);
void pp_token_list_dump(const pp_token_list& list, FILE* stream);

inline constexpr int pp_max_arguments = 30;
inline constexpr int pp_max_chunks = 60;

// The chunk array of one message being formatted; null-terminated.
struct pp_formatted_chunks {
  pp_formatted_chunks* m_prev;
  pp_token_list* m_args[pp_max_chunks];
};
void append_formatted_chunk(pp_formatted_chunks* chunks, obstack* ob, const char* text);
void pp_formatted_chunks_dump(const pp_formatted_chunks* chunks, FILE* stream, int indent);

// Phases 1 and 2.
void pp_format(pretty_printer* pp, format_arguments* arguments);
// Phase 3; the urlifier (may be null) supplies addresses for quoted text.
void pp_output_formatted_text(pretty_printer* pp, const urlifier* url = nullptr);
void default_token_printer(pretty_printer* pp, const pp_token_list& tokens);

void pp_print_formatted(pretty_printer* pp, const char* format, ...);
// The format chosen by ngettext in the current text domain.
void pp_print_plural(pretty_printer* pp, unsigned long n, const char* singular, const char* plural,
                     ...);
// Neither prefixed nor wrapped.
void pp_format_verbatim(pretty_printer* pp, format_arguments* arguments);
void pp_print_verbatim(pretty_printer* pp, const char* format, ...);

// ---- Format elements ("%e") ----

// What an element sees while its argument is rendered in phase 2.
struct markup_context {
  pretty_printer* m_printer;
  output_buffer* m_buf;
  bool* m_quoted; // the directive's q flag
  pp_token_list* m_formatted_token_list;

  void push_pending_text();
  void begin_quote();
  void end_quote();
  void push_begin_highlight_color(const char* color_name);
  void push_end_highlight_color();
  void add_event_id(int32_t id);
  void push_begin_url(const char* address);
  void push_end_url();
};

class pp_element {
public:
  virtual ~pp_element() = default;
  virtual void add_to_phase_2(markup_context& ctx) = 0;
};

// Prints its strings quoted and separated by ", ". The vector is not owned.
class quoted_string_list_element : public pp_element {
public:
  explicit quoted_string_list_element(const vec<const char*>* strings) : m_strings(strings) {}
  void add_to_phase_2(markup_context& ctx) override;

private:
  const vec<const char*>* m_strings;
};

// ---- Implementation of the template ----

#include "libpp/pretty-print/pp_check.h"
#include <new>

template <typename T, typename... Args> T* allocate_object(obstack* ob, Args&&... args) {
  PP_CHECK(obstack_object_size(ob) == 0);
  obstack_blank(ob, sizeof(T));
  void* memory = obstack_finish(ob);
  return new (memory) T(std::forward<Args>(args)...);
}
