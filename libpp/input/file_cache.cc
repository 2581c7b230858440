// The file cache: slots of lazily read files and the line lookup over them. See
// file_cache.h for the model; the comments here explain the less obvious steps.
#include "libpp/input/file_cache.h"

#include <cstdlib>
#include <cstring>

#include "libpp/charset.h"
#include "libpp/files.h"
#include "libutil/check.h"
#include "libutil/dump.h"
#include "libutil/memory.h"

// Upper bound on the sparse line records of a slot. Zero means no fixed bound: record_line() then
// allows one record per hundred lines read so far. It is shared by all caches and set through
// file_cache_tune().
size_t file_cache_line_record_limit = 0;

namespace {

constexpr size_t initial_buffer_size = 4096;
constexpr size_t default_num_slots = 16;

// A null charset means no conversion, so with this callback files are read as they are, through
// the slot's own stream.
const char* default_charset_callback(const char*) {
  return nullptr;
}

// The block the buffer was allocated as (data may start after it).
char* allocation_start(const file_cache_slot* slot) {
  return slot->data ? slot->data - slot->alloc_offset : nullptr;
}

void empty_ring(file_cache_slot* slot) {
  // The records are zeroed too: the lookup compares the line of ring[first], and a stale
  // record left from an earlier file must not pass for one of this file.
  memset(slot->recent, 0, file_cache_recent_lines * sizeof(file_cache_line_record));
  slot->ring_first = slot->ring_last = 0;
}

// Forgets what was learnt about lines but leaves the buffer and nb_read to the caller. It must run
// whenever the content changes, since the ring and the records hold byte offsets into it.
void reset_line_state(file_cache_slot* slot) {
  slot->start_line_idx = 0;
  slot->line_num = 0;
  slot->missing_trailing_newline = true;
  empty_ring(slot);
  slot->line_records.clear();
}

// Moves data by k bytes within the allocated block (k < 0 moves it back).
void offset_buffer(file_cache_slot* slot, int64_t k) {
  KOB_CHECK(slot->data != nullptr);
  if (k < 0)
    KOB_CHECK(slot->alloc_offset + k >= 0);
  else
    KOB_CHECK(static_cast<size_t>(k) <= slot->size);
  slot->alloc_offset = static_cast<int32_t>(slot->alloc_offset + k);
  slot->data += k;
  slot->size = static_cast<size_t>(static_cast<int64_t>(slot->size) - k);
}

void maybe_grow(file_cache_slot* slot) {
  // Free room left means nothing to do, so after this call size is larger than nb_read and the
  // following fread has space.
  if (slot->nb_read != slot->size)
    return;
  if (slot->data == nullptr) {
    KOB_CHECK(slot->size == 0 && slot->alloc_offset == 0);
    slot->size = initial_buffer_size;
    slot->data = static_cast<char*>(malloc_or_exit(slot->size));
    return;
  }
  // The skipped prefix is undone before the realloc, which needs the start of the block, and put
  // back after it. With offset 3 and size 4093 the block goes from 4096 to 8192 bytes and size
  // ends as 8189.
  int32_t offset = slot->alloc_offset;
  offset_buffer(slot, -offset);
  // A reused buffer can be empty (buffered content of 0 bytes): doubling must still grow.
  size_t new_size = slot->size == 0 ? initial_buffer_size : slot->size * 2;
  // The block may move here, so text pointers handed out earlier don't survive a read that grows
  // the buffer. Line records hold offsets and do.
  slot->data = static_cast<char*>(realloc_or_exit(slot->data, new_size));
  slot->size = new_size;
  offset_buffer(slot, offset);
}

// Answers true only if new bytes arrived. A slot with content from memory has no stream and
// answers false at once, as does one at end of file or after an error, so callers can loop on it.
// A failed read sets error and leaves nb_read unchanged.
bool file_cache_slot_read_data(file_cache_slot* slot) {
  if (slot->fp == nullptr || feof(slot->fp) || ferror(slot->fp))
    return false;
  maybe_grow(slot);
  size_t n = fread(slot->data + slot->nb_read, 1, slot->size - slot->nb_read, slot->fp);
  if (ferror(slot->fp)) {
    slot->error = true;
    return false;
  }
  slot->nb_read += n;
  return n > 0;
}

bool file_cache_slot_maybe_read(file_cache_slot* slot) {
  if (!file_cache_slot_needs_read(slot))
    return false;
  return file_cache_slot_read_data(slot);
}

// Keeps the sparse line records: one per line until the limit is reached, then halved and
// spaced twice as far apart, so a backward jump costs a short forward scan.
void record_line(file_cache_slot* slot, size_t n, size_t start, size_t end) {
  std::vector<file_cache_line_record>& records = slot->line_records;
  size_t c = records.size();
  // Lines read again after a backward jump are already covered. Skipping them keeps the records in
  // ascending order, which the binary search depends on.
  if (c > 0 && n <= records.back().line)
    return;
  // Here s is the present spacing, d the distance from the last record and m the bound. With no
  // fixed limit m is n / 100, so a file of fewer than 100 lines gets no records and a backward
  // jump there starts from the top.
  size_t s = c >= 2 ? records[c - 1].line - records[c - 2].line : 1;
  size_t d = c == 0 ? 1 : n - records.back().line;
  size_t m = file_cache_line_record_limit != 0 ? file_cache_line_record_limit : n / 100;
  if (c == m && d >= 2 * s) {
    if (m == 1) {
      records.clear();
    } else {
      // Keeps every second record, the later of each pair, so the last one survives when the count
      // is even and the spacing doubles evenly.
      for (size_t i = 0; 2 * i + 1 < c; ++i)
        records[i] = records[2 * i + 1];
      records.resize(c / 2);
    }
    c = records.size();
    s *= 2;
  }
  if (c < m && d >= s)
    records.push_back({n, start, end});
}

void record_recent(file_cache_slot* slot, size_t n, size_t start, size_t end) {
  // The ring must hold consecutive lines, because the lookup computes an index from line
  // distances. After a backward jump the lines read again are ignored until the one following the
  // newest record comes by.
  if (slot->ring_first != slot->ring_last && slot->recent[slot->ring_last].line != n - 1)
    return;
  slot->ring_last = (slot->ring_last + 1) % file_cache_recent_lines;
  if (slot->ring_last == slot->ring_first)
    slot->ring_first = (slot->ring_first + 1) % file_cache_recent_lines;
  slot->recent[slot->ring_last] = {n, start, end};
}

file_cache_slot* new_slot_array(size_t count) {
  file_cache_slot* slots = new file_cache_slot[count];
  for (size_t i = 0; i < count; ++i)
    file_cache_slot_init(&slots[i]);
  return slots;
}

// The null test makes a second release harmless. num_slots keeps its value, so a caller that goes
// on using the cache must install a new array, as file_cache_tune() does.
void release_slot_array(file_cache* cache) {
  if (cache->slots == nullptr)
    return;
  for (size_t i = 0; i < cache->num_slots; ++i)
    file_cache_slot_release(&cache->slots[i]);
  delete[] cache->slots;
  cache->slots = nullptr;
}

} // namespace

char text_span::operator[](size_t i) const {
  KOB_CHECK(i < length);
  return data[i];
}

text_span subspan(text_span span, size_t offset, size_t count) {
  // The offset is checked first so that length - offset can't wrap below zero in the second check;
  // comparing offset + count with the length could overflow instead.
  KOB_CHECK(offset <= span.length);
  KOB_CHECK(count <= span.length - offset);
  return {span.data ? span.data + offset : nullptr, count};
}

// ---- Slots ----

void file_cache_slot_init(file_cache_slot* slot) {
  slot->use_count = 0;
  slot->file_path = nullptr;
  slot->fp = nullptr;
  slot->error = false;
  slot->data = nullptr;
  slot->alloc_offset = 0;
  slot->size = 0;
  slot->nb_read = 0;
  slot->start_line_idx = 0;
  slot->line_num = 0;
  slot->missing_trailing_newline = true;
  slot->line_records.clear();
  slot->recent = new_zeroed_array_or_exit<file_cache_line_record>(file_cache_recent_lines);
  slot->ring_last = slot->ring_first = 0;
}

void file_cache_slot_release(file_cache_slot* slot) {
  free(slot->file_path);
  slot->file_path = nullptr;
  if (slot->fp) {
    fclose(slot->fp);
    slot->fp = nullptr;
  }
  free(allocation_start(slot));
  slot->data = nullptr;
  slot->alloc_offset = 0;
  slot->size = slot->nb_read = 0;
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity. As
  // the ring is freed too, the slot needs file_cache_slot_init() before it can be used again.
  std::vector<file_cache_line_record>().swap(slot->line_records);
  free(slot->recent);
  slot->recent = nullptr;
}

// Unlike a release this keeps the buffer and the ring, so the slot can take another file at once.
// A null path and a use count of 0 make it a preferred choice for file_cache_slot_to_evict().
void file_cache_slot_evict(file_cache_slot* slot) {
  free(slot->file_path);
  slot->file_path = nullptr;
  if (slot->fp) {
    fclose(slot->fp);
    slot->fp = nullptr;
  }
  slot->error = false;
  slot->nb_read = 0;
  reset_line_state(slot);
  slot->use_count = 0;
  // The buffer stays for the next file of this slot.
}

// Takes over fp, which may be null for content from memory, and closes the stream the slot had
// before. The buffer of the previous file is reused unless a converted source replaces it.
bool file_cache_slot_create(file_cache_slot* slot, const file_cache_input_context& context,
                            const char* file_path, FILE* fp, uint32_t highest_use_count,
                            bool convert) {
  free(slot->file_path);
  slot->file_path = strdup_or_exit(file_path);
  if (slot->fp)
    fclose(slot->fp);
  slot->error = false;
  slot->fp = fp;
  // An earlier file may have left data past its byte order mark. Moving it back makes the whole
  // block available again.
  if (slot->alloc_offset != 0)
    offset_buffer(slot, -static_cast<int64_t>(slot->alloc_offset));
  slot->nb_read = 0;
  reset_line_state(slot);
  // Starting above the highest count seen keeps a file just added from being the next one thrown
  // out.
  slot->use_count = highest_use_count + 1;

  const char* charset = convert ? context.charset_callback(file_path) : nullptr;
  if (charset != nullptr) {
    // A converted source arrives complete and is read by path, so the stream isn't needed. With fp
    // null, later line reads work on the buffer alone.
    if (slot->fp) {
      fclose(slot->fp);
      slot->fp = nullptr;
    }
    converted_source source = read_converted_source(file_path, charset);
    if (source.data == nullptr)
      return false;
    // The converted text may begin some bytes into its block. The distance is kept as alloc_offset
    // so that allocation_start() can find the block again; the old buffer is freed only once the
    // new one is known to exist.
    int64_t offset = source.data - source.to_free;
    KOB_CHECK(offset >= 0 && offset <= INT32_MAX);
    free(allocation_start(slot));
    slot->data = source.data;
    slot->size = slot->nb_read = source.length;
    slot->alloc_offset = static_cast<int32_t>(offset);
  } else if (context.skip_bom && file_cache_slot_read_data(slot)) {
    // The first read was made early just for this look at the start. If 100 bytes were read and a
    // 3-byte mark is found, nb_read becomes 97, and line offsets count from after the mark.
    // Without a mark k is 0 and nothing moves.
    size_t k = utf8_bom_length(reinterpret_cast<const uint8_t*>(slot->data), slot->nb_read);
    offset_buffer(slot, static_cast<int64_t>(k));
    slot->nb_read -= k;
  }
  return true;
}

// Copies the bytes, so the caller keeps its buffer. That buffer must not lie inside this slot's
// own data, which is freed first. The added zero byte isn't counted in size or nb_read.
void file_cache_slot_set_content(file_cache_slot* slot, const char* buffer, size_t size) {
  free(allocation_start(slot));
  slot->data = static_cast<char*>(malloc_or_exit(size + 1));
  if (size)
    memcpy(slot->data, buffer, size);
  slot->data[size] = '\0';
  slot->size = slot->nb_read = size;
  slot->alloc_offset = 0;
  // With the stream closed, nothing from disk can be appended behind the given content.
  if (slot->fp) {
    fclose(slot->fp);
    slot->fp = nullptr;
  }
  // Lines found in earlier content would point into the old buffer.
  slot->error = false;
  reset_line_state(slot);
}

// True when nothing is buffered, when the buffer is full, or when the next line starts at or
// beyond the last byte read. It only judges the buffer; whether more can be read is up to
// file_cache_slot_read_data().
bool file_cache_slot_needs_read(const file_cache_slot* slot) {
  return slot->nb_read == 0 || slot->nb_read == slot->size ||
         slot->start_line_idx + 1 >= slot->nb_read;
}

bool file_cache_slot_needs_grow(const file_cache_slot* slot) {
  return slot->nb_read == slot->size;
}

// Reads the line at start_line_idx and moves on. The text isn't zero-terminated and excludes the
// final "\n"; it points into the buffer, so it holds only until the next read. False means either
// end of content or a read error.
bool get_next_line(file_cache_slot* slot, const char** text, size_t* length) {
  if (slot->fp == nullptr) {
    if (slot->start_line_idx >= slot->nb_read)
      return false;
  } else {
    // The result is ignored on purpose: at end of file nothing more arrives, yet unread lines may
    // still be buffered, which the next test finds out.
    file_cache_slot_maybe_read(slot);
    if (slot->start_line_idx >= slot->nb_read)
      return false;
  }

  // Offsets, not pointers: reading more may move the buffer.
  size_t start = slot->start_line_idx;
  size_t pos = start;
  bool found = false;
  size_t terminator = 0;
  for (;;) {
    // pos isn't reset when more data arrives, so a line longer than the buffer is scanned once,
    // continuing where the bytes ran out.
    while (pos < slot->nb_read) {
      char c = slot->data[pos];
      if (c == '\n') {
        found = true;
        terminator = pos;
        break;
      }
      // In "a\r\nb" the terminator is index 2 and the line "a\r" has length 2. In "a\rb" the "\r"
      // itself is the terminator at index 1, so the length is 1.
      if (c == '\r') {
        if (pos + 1 < slot->nb_read) {
          found = true;
          terminator = slot->data[pos + 1] == '\n' ? pos + 1 : pos;
          break;
        }
        // The last byte read so far: whether a "\n" follows is known after reading more.
        if (file_cache_slot_read_data(slot))
          continue;
        found = true; // a final "\r" ends the last line
        terminator = pos;
        break;
      }
      ++pos;
    }
    // The bytes are used up without a terminator: read more and go on, or stop and take what there
    // is as an unterminated last line.
    if (found || !file_cache_slot_read_data(slot))
      break;
  }
  slot->missing_trailing_newline = !found;
  // After a failed read the line may be cut short, so it isn't returned or recorded, and the
  // position stays where it was.
  if (slot->error)
    return false;

  size_t end = found ? terminator : slot->nb_read;
  // For "\r\n" the terminator is the "\n", so the "\r" stays in the text.
  if (text)
    *text = start < slot->nb_read ? slot->data + start : nullptr;
  if (length)
    *length = end - start;
  // line_num is the number of the last line read, counted from 1, and is raised only once the line
  // is certain. An unterminated last line leaves start_line_idx at nb_read, so the next call
  // answers false unless the file has grown.
  size_t n = ++slot->line_num;
  record_line(slot, n, start, end);
  record_recent(slot, n, start, end);
  slot->start_line_idx = found ? terminator + 1 : slot->nb_read;
  return true;
}

bool file_cache_slot_skip_line(file_cache_slot* slot) {
  return get_next_line(slot, nullptr, nullptr);
}

// Tries the cheapest source first: the ring for lines just read, then the sparse records for a
// jump back, then a forward scan. A line past the end gives false.
bool file_cache_slot_read_line_num(file_cache_slot* slot, size_t line, const char** text,
                                   size_t* length) {
  KOB_CHECK(line != 0);
  if (slot->ring_first != slot->ring_last) {
    const file_cache_line_record& first = slot->recent[slot->ring_first];
    const file_cache_line_record& last = slot->recent[slot->ring_last];
    if (first.line <= line && line <= last.line) {
      size_t index = (slot->ring_last + file_cache_recent_lines - (last.line - line)) %
                     file_cache_recent_lines;
      // A hit here leaves start_line_idx and line_num alone, so looking back at nearby lines
      // doesn't disturb the forward scan.
      const file_cache_line_record& record = slot->recent[index];
      KOB_CHECK(record.line == line);
      *text = slot->data + record.start;
      *length = record.end - record.start;
      return true;
    }
  }

  if (line <= slot->line_num) {
    const std::vector<file_cache_line_record>& records = slot->line_records;
    size_t lo = 0, hi = records.size();
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      if (records[mid].line < line)
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo > 0) {
      slot->start_line_idx = records[lo - 1].start;
      slot->line_num = records[lo - 1].line - 1;
    } else {
      slot->start_line_idx = 0;
      slot->line_num = 0;
    }
  }

  while (slot->line_num < line - 1)
    if (!file_cache_slot_skip_line(slot))
      return false;
  return get_next_line(slot, text, length);
}

// Covers only the bytes read so far. file_cache_read_all_lines() runs the slot to its end first
// for that reason.
text_span file_cache_slot_full_content(const file_cache_slot* slot) {
  return {slot->data, slot->nb_read};
}

void file_cache_slot_dump(const file_cache_slot* slot, FILE* stream, int indent) {
  unsigned w = static_cast<unsigned>(indent);
  if (slot->file_path == nullptr) {
    dump_indent(stream, w);
    fputs("(unused)\n", stream);
    return;
  }
  dump_string_field(stream, w, "file_path", slot->file_path);
  dump_indent(stream, w);
  fprintf(stream, "fp: %p\n", static_cast<void*>(slot->fp));
  // Without a stream there is nothing to read, so the answer is shown as false whatever the buffer
  // looks like.
  dump_bool_field(stream, w, "needs_read_p", slot->fp && file_cache_slot_needs_read(slot));
  dump_bool_field(stream, w, "needs_grow_p", file_cache_slot_needs_grow(slot));
  dump_unsigned_field(stream, w, "use_count", slot->use_count);
  dump_long_field(stream, w, "size", static_cast<int64_t>(slot->size));
  dump_long_field(stream, w, "nb_read", static_cast<int64_t>(slot->nb_read));
  dump_long_field(stream, w, "start_line_idx", static_cast<int64_t>(slot->start_line_idx));
  dump_long_field(stream, w, "line_num", static_cast<int64_t>(slot->line_num));
  dump_bool_field(stream, w, "missing_trailing_newline", slot->missing_trailing_newline);
  dump_indent(stream, w);
  fprintf(stream, "line records (%i):\n", static_cast<int>(slot->line_records.size()));
  for (size_t i = 0; i < slot->line_records.size(); ++i) {
    const file_cache_line_record& r = slot->line_records[i];
    dump_indent(stream, w);
    fprintf(stream, "[%i]: line %ld: byte offsets: %ld-%ld\n", static_cast<int>(i),
            static_cast<long>(r.line), static_cast<long>(r.start), static_cast<long>(r.end));
  }
}

// ---- The cache ----

void file_cache_init(file_cache* cache) {
  cache->num_slots = default_num_slots;
  cache->slots = new_slot_array(cache->num_slots);
  cache->input_context = {default_charset_callback, false};
}

void file_cache_release(file_cache* cache) {
  release_slot_array(cache);
}

// The context is consulted when a slot is created, so files already cached keep the form they were
// read in. A null callback brings back the default, which spares the callers a null test.
void file_cache_set_input_context(file_cache* cache, file_cache_charset_callback callback,
                                  bool skip_bom) {
  cache->input_context.charset_callback = callback ? callback : default_charset_callback;
  cache->input_context.skip_bom = skip_bom;
}

void file_cache_tune(file_cache* cache, size_t num_slots, size_t line_record_limit) {
  // At least one slot must exist, because file_cache_slot_to_evict() starts from slots[0] without
  // asking.
  KOB_CHECK(num_slots > 0);
  // Compared before the global is overwritten, otherwise a new limit would look unchanged. A
  // change drops every cached file, buffered content included, and ends the life of slot pointers
  // and spans taken from this cache.
  bool changed = line_record_limit != file_cache_line_record_limit || num_slots != cache->num_slots;
  file_cache_line_record_limit = line_record_limit;
  if (!changed)
    return;
  release_slot_array(cache);
  cache->num_slots = num_slots;
  cache->slots = new_slot_array(num_slots);
}

// Paths are compared as text, so two spellings of one file take two slots. A hit raises the use
// count, whatever the caller then does with the slot.
file_cache_slot* lookup_file(file_cache* cache, const char* file_path) {
  KOB_CHECK(file_path != nullptr);
  file_cache_slot* found = nullptr;
  for (size_t i = 0; i < cache->num_slots; ++i) {
    file_cache_slot* slot = &cache->slots[i];
    if (slot->file_path && strcmp(slot->file_path, file_path) == 0) {
      ++slot->use_count;
      found = slot;
    }
  }
  if (found)
    ++found->use_count;
  return found;
}

// Picks the lowest use count, the earlier slot on a tie, but prefers an unused slot and stops at
// the first one found after slot 0. With counts 5, 2 and 9 it returns the second slot and reports
// 9, so the new file starts at 10.
file_cache_slot* file_cache_slot_to_evict(file_cache* cache, uint32_t* highest_use_count) {
  file_cache_slot* candidate = &cache->slots[0];
  uint32_t highest = candidate->use_count;
  for (size_t i = 1; i < cache->num_slots; ++i) {
    file_cache_slot* slot = &cache->slots[i];
    if (slot->use_count < candidate->use_count ||
        (candidate->file_path != nullptr && slot->file_path == nullptr))
      candidate = slot;
    if (slot->use_count > highest)
      highest = slot->use_count;
    if (slot->file_path == nullptr)
      break;
  }
  *highest_use_count = highest;
  return candidate;
}

file_cache_slot* file_cache_add_file(file_cache* cache, const char* file_path) {
  // Opened before a slot is chosen, so a path that can't be opened costs no cached file its place.
  // The stream then belongs to the slot.
  FILE* fp = fopen(file_path, "r");
  if (fp == nullptr)
    return nullptr;
  uint32_t highest = 0;
  file_cache_slot* slot = file_cache_slot_to_evict(cache, &highest);
  if (!file_cache_slot_create(slot, cache->input_context, file_path, fp, highest))
    return nullptr;
  return slot;
}

file_cache_slot* file_cache_lookup_or_add(file_cache* cache, const char* file_path) {
  file_cache_slot* slot = lookup_file(cache, file_path);
  return slot ? slot : file_cache_add_file(cache, file_path);
}

text_span read_line_num(file_cache* cache, const char* file_path, size_t line) {
  if (file_path == nullptr || line == 0)
    return {};
  file_cache_slot* slot = file_cache_lookup_or_add(cache, file_path);
  if (slot == nullptr)
    return {};
  const char* text = nullptr;
  size_t length = 0;
  if (!file_cache_slot_read_line_num(slot, line, &text, &length))
    return {};
  return {text, length};
}

text_span file_cache_read_all_lines(file_cache* cache, const char* file_path) {
  file_cache_slot* slot = file_cache_lookup_or_add(cache, file_path);
  if (slot == nullptr)
    return {};
  while (file_cache_slot_skip_line(slot)) {
  }
  return file_cache_slot_full_content(slot);
}

// Reports on the last line scanned, and starts as true for a file not yet read. It describes the
// file's end only after the lines have been read through, for example by
// file_cache_read_all_lines().
bool missing_trailing_newline_p(file_cache* cache, const char* file_path) {
  KOB_CHECK(file_path != nullptr);
  file_cache_slot* slot = file_cache_lookup_or_add(cache, file_path);
  return slot ? slot->missing_trailing_newline : false;
}

void add_buffered_content(file_cache* cache, const char* file_path, const char* buffer,
                          size_t size) {
  KOB_CHECK(file_path != nullptr);
  // A file already cached is replaced in its own slot. Otherwise one is evicted and created with a
  // null stream, so the path needn't exist on disk.
  file_cache_slot* slot = lookup_file(cache, file_path);
  if (slot == nullptr) {
    uint32_t highest = 0;
    slot = file_cache_slot_to_evict(cache, &highest);
    // The content comes from memory: converting the file on disk would be wasted work,
    // and would lose the buffer when that file does not exist.
    if (!file_cache_slot_create(slot, cache->input_context, file_path, nullptr, highest,
                                /*convert=*/false))
      return;
  }
  file_cache_slot_set_content(slot, buffer, size);
}

void forcibly_evict_file(file_cache* cache, const char* file_path) {
  KOB_CHECK(file_path != nullptr);
  // After this the next lookup finds no slot for the path and opens the file again, picking up
  // changes on disk. A path that isn't cached is left alone.
  if (file_cache_slot* slot = lookup_file(cache, file_path))
    file_cache_slot_evict(slot);
}

void file_cache_dump(const file_cache* cache, FILE* stream, int indent) {
  for (size_t i = 0; i < cache->num_slots; ++i) {
    dump_indent(stream, static_cast<unsigned>(indent));
    fprintf(stream, "slot[%i]:\n", static_cast<int>(i));
    file_cache_slot_dump(&cache->slots[i], stream, indent + 2);
  }
}

void file_cache_debug(const file_cache* cache) {
  file_cache_dump(cache, stderr, 0);
}
