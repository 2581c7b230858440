// The directive machinery's accessors of the reader, the directive-name set-up, and the
// input buffer stack.
#include <cstdlib>
#include <cstring>

#include "libpp/lex.h"
#include "libpp/reader.h"

cpp_option_set* cpp_get_options(cpp_processor* reader) {
  return &reader->options;
}

cpp_client_hooks* cpp_get_client_hooks(cpp_processor* reader) {
  return &reader->hooks;
}

void cpp_set_client_hooks(cpp_processor* reader, const cpp_client_hooks* hooks) {
  std::memcpy(&reader->hooks, hooks, sizeof reader->hooks);
}

// The dependency collector does not exist yet, so no run has one.
deps_collector* cpp_get_deps(cpp_processor* reader) {
  return reader->deps;
}

const char* cpp_narrow_charset_name(cpp_processor* reader) {
  return reader->narrow_converter.to;
}

const char* cpp_wide_charset_name(cpp_processor* reader) {
  return reader->wide_converter.to;
}

// The directive table and the internal pragmas join with their directives.
void init_directive_names(cpp_processor*) {}
void register_internal_pragmas(cpp_processor*) {}

// Directives join later: until then a "#" at the start of a line is an ordinary token.
int dispatch_directive(cpp_processor*, bool) {
  return 0;
}

// Module control lines join later: a module keyword at the start of a line is a name.
void check_module_directive(cpp_processor*, const cpp_lexeme*) {}

cpp_input_buffer* cpp_push_text_buffer(cpp_processor* reader, const uint8_t* text, size_t length,
                                       bool already_clean) {
  obstack_blank(&reader->buffer_arena, sizeof(cpp_input_buffer));
  auto* buffer = static_cast<cpp_input_buffer*>(obstack_finish(&reader->buffer_arena));
  std::memset(buffer, 0, sizeof *buffer);
  buffer->text_start = buffer->next_line = buffer->position = buffer->line_base = text;
  buffer->text_end = text + length;
  buffer->previous = reader->current_buffer;
  buffer->flags = buffer_needs_line;
  if (already_clean)
    buffer->flags |= buffer_clean_text;
  reader->current_buffer = buffer;
  return buffer;
}

void cpp_pop_text_buffer(cpp_processor* reader) {
  cpp_input_buffer* buffer = reader->current_buffer;
  // Conditionals join with their directives; none can be open yet.
  reader->skipping_group = 0;
  reader->current_buffer = buffer->previous;
  free(buffer->notes);
  // The file layer joins later; a buffer of no file frees the text it owns.
  free(const_cast<uint8_t*>(buffer->block_to_free));
  obstack_free(&reader->buffer_arena, buffer);
}
