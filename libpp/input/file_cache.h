// The file cache: source lines of given files, served long after the preprocessor has moved
// on, for quoting source under diagnostics, fix-it diffs, string-literal locations and
// location dumps. A fixed number of slots each keep one file; a file is read lazily in
// growing blocks, line starts are remembered in a ring of the most recent consecutive lines
// and in sparse line records, and lines are handed out as spans into the slot's buffer.
// Files for which the input context names a character set are read whole and converted to
// UTF-8 (read_converted_source). Nothing here reports anything: an unreadable file simply
// has no lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// Bytes that the span does not own. A span from the cache stays valid until its slot is
// reused, grown or released.
struct text_span {
  const char* data = nullptr; // null when there is no text
  size_t length = 0;

  // Byte i; i must be below the length (consistency check).
  char operator[](size_t i) const;
};

// The span of count bytes from offset; both must lie within the span (consistency check).
// An empty sub-span may start at the end.
text_span subspan(text_span span, size_t offset, size_t count);

// Where one line lies in a slot's data: offsets from data; end is the terminator's offset
// (or the end of the data for a last line without one).
struct file_cache_line_record {
  size_t line; // from 1
  size_t start;
  size_t end;
};

// File path -> name of the file's input character set, or null when no conversion is
// needed.
using file_cache_charset_callback = const char* (*)(const char* file_path);

struct file_cache_input_context {
  file_cache_charset_callback charset_callback; // never null once stored
  bool skip_bom;
};

// Process-wide settings. The ring holds 2^shift consecutive lines; the record limit 0 keeps
// about one line record per hundred lines read, otherwise at most that many records.
constexpr unsigned file_cache_recent_lines_shift = 8;
constexpr size_t file_cache_recent_lines = size_t{1} << file_cache_recent_lines_shift;
extern size_t file_cache_line_record_limit;

struct file_cache_slot {
  uint32_t use_count;            // lookups; the eviction key
  char* file_path;               // owned; null for an empty slot
  FILE* fp;                      // null when the content came from memory or a conversion
  bool error;                    // a read error happened
  char* data;                    // first byte of the content
  int32_t alloc_offset;          // bytes between the allocated block and data
  size_t size;                   // usable bytes from data on
  size_t nb_read;                // bytes read
  size_t start_line_idx;         // offset of the next line to read
  size_t line_num;               // last line read; 0 for none
  bool missing_trailing_newline; // the last line read had no terminator
  std::vector<file_cache_line_record> line_records; // sorted by line
  file_cache_line_record* recent;                   // ring of file_cache_recent_lines; owned
  size_t ring_last;
  size_t ring_first; // equal to ring_last when the ring is empty
};

struct file_cache {
  file_cache_slot* slots; // owned array
  size_t num_slots;       // 16 by default
  file_cache_input_context input_context;
};

void file_cache_init(file_cache* cache);
void file_cache_release(file_cache* cache);
// A null callback restores the default one, which never names a character set.
void file_cache_set_input_context(file_cache* cache, file_cache_charset_callback callback,
                                  bool skip_bom);
// Stores the record limit; when it or the slot count changed, every slot is released and
// a new array of num_slots empty slots is made.
void file_cache_tune(file_cache* cache, size_t num_slots, size_t line_record_limit);

// Line `line` (from 1) of the file without its terminator; {null, 0} for a null path, line
// 0, a file that cannot be opened, or a file with fewer lines. The "\r" of a "\r\n" ending
// stays in the text; a lone "\r" ending does not.
text_span read_line_num(file_cache* cache, const char* file_path, size_t line);
// The whole file after reading all its lines; {null, 0} when it cannot be opened.
text_span file_cache_read_all_lines(file_cache* cache, const char* file_path);
// Whether the last line read of the file has no terminator. The file is looked up or
// opened first; a file that cannot be opened answers false (there is no line to flag).
bool missing_trailing_newline_p(file_cache* cache, const char* file_path);
// The file's content becomes a copy of the buffer; no file is opened.
void add_buffered_content(file_cache* cache, const char* file_path, const char* buffer,
                          size_t size);
// Empties the slot of that file, if any.
void forcibly_evict_file(file_cache* cache, const char* file_path);

file_cache_slot* lookup_file(file_cache* cache, const char* file_path);
file_cache_slot* file_cache_lookup_or_add(file_cache* cache, const char* file_path);
file_cache_slot* file_cache_add_file(file_cache* cache, const char* file_path);
// The slot to reuse: the first with the lowest use count, an empty slot before any used
// one. *highest_use_count gets the highest use count seen.
file_cache_slot* file_cache_slot_to_evict(file_cache* cache, uint32_t* highest_use_count);

void file_cache_dump(const file_cache* cache, FILE* stream, int indent);
// The dump to standard error, for use from a debugger.
void file_cache_debug(const file_cache* cache);

// Slot operations, public for the tests and the dumps.
void file_cache_slot_init(file_cache_slot* slot);
void file_cache_slot_release(file_cache_slot* slot);
void file_cache_slot_evict(file_cache_slot* slot);
// Fills the slot for a new file. With convert false the character-set callback is not
// consulted (the content is about to be supplied from memory).
bool file_cache_slot_create(file_cache_slot* slot, const file_cache_input_context& context,
                            const char* file_path, FILE* fp, uint32_t highest_use_count,
                            bool convert = true);
void file_cache_slot_set_content(file_cache_slot* slot, const char* buffer, size_t size);
bool file_cache_slot_read_line_num(file_cache_slot* slot, size_t line, const char** text,
                                   size_t* length);
bool get_next_line(file_cache_slot* slot, const char** text, size_t* length);
bool file_cache_slot_skip_line(file_cache_slot* slot);
text_span file_cache_slot_full_content(const file_cache_slot* slot);
bool file_cache_slot_needs_read(const file_cache_slot* slot);
bool file_cache_slot_needs_grow(const file_cache_slot* slot);
void file_cache_slot_dump(const file_cache_slot* slot, FILE* stream, int indent);
