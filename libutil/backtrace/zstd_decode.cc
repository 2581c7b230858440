// Zstandard decoding of compressed debug sections: one frame whose content size is known
// (from the frame, or from the section header when a frame with a window descriptor leaves
// it out), decoded straight into its final buffer. The output doubles as the window
// and, for each block, holds the block's literals at the tail of the space still free, so
// the only other memory is the caller's 24 KiB scratch area for the entropy tables. Every
// size and offset read from the frame is checked before use: a corrupt frame fails.
#include "libutil/backtrace/decompress.h"

#include <cstring>

#include "libutil/backtrace/copy_match.h"
#include "libutil/backtrace/memory.h"

namespace backtrace {
namespace {

// One state of a finite-state-entropy table. For sequence tables baseline and extra_bits
// already give the decoded value's base and its extra bits; for the Huffman-weight table
// baseline is the symbol itself.
struct fse_entry {
  uint32_t baseline;
  uint8_t extra_bits;
  uint8_t state_bits;
  uint16_t next_base;
};
static_assert(sizeof(fse_entry) == 8, "table layout");

constexpr unsigned literal_length_max_symbol = 35;
constexpr unsigned offset_max_symbol = 31;
constexpr unsigned match_length_max_symbol = 52;
constexpr unsigned literal_length_max_log = 9;
constexpr unsigned offset_max_log = 8;
constexpr unsigned match_length_max_log = 9;
constexpr unsigned huffman_max_bits = 11;
constexpr unsigned weights_max_log = 6;

// Scratch layout, in bytes: the three sequence tables, the Huffman table, working space.
constexpr size_t literal_length_table_at = 0;
constexpr size_t match_length_table_at = literal_length_table_at + (1u << 9) * sizeof(fse_entry);
constexpr size_t offset_table_at = match_length_table_at + (1u << 9) * sizeof(fse_entry);
constexpr size_t huffman_table_at = offset_table_at + (1u << 8) * sizeof(fse_entry);
constexpr size_t pair_table_at = huffman_table_at + (1u << huffman_max_bits) * 2;
constexpr size_t working_at = pair_table_at + (1u << huffman_max_bits) * 4;
constexpr size_t working_size = 2048;
static_assert(working_at + working_size == compressed_section_scratch_size, "scratch layout");
// The same places counted in table entries, from the scratch area's start.
constexpr size_t literal_length_entry = literal_length_table_at / sizeof(fse_entry);
constexpr size_t match_length_entry = match_length_table_at / sizeof(fse_entry);
constexpr size_t offset_entry = offset_table_at / sizeof(fse_entry);

// Working space: normalised counts, the next-state counters, the weights and the table of
// the FSE-coded weights.
constexpr size_t norm_at = 0;                        // int16_t[256]
constexpr size_t symbol_next_at = norm_at + 512;     // uint16_t[256]
constexpr size_t weights_at = symbol_next_at + 512;  // uint8_t[256]
constexpr size_t weight_table_at = weights_at + 256; // fse_entry[64]
static_assert(weight_table_at + (1u << weights_max_log) * sizeof(fse_entry) <= working_size,
              "working space");

uint32_t read_le16(const unsigned char* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8;
}
uint32_t read_le24(const unsigned char* p) {
  return read_le16(p) | static_cast<uint32_t>(p[2]) << 16;
}
uint32_t read_le32(const unsigned char* p) {
  return read_le24(p) | static_cast<uint32_t>(p[3]) << 24;
}
uint64_t read_le64(const unsigned char* p) {
  return read_le32(p) | static_cast<uint64_t>(read_le32(p + 4)) << 32;
}

unsigned highest_bit(uint32_t value) {
  return 31u - static_cast<unsigned>(__builtin_clz(value));
}

// Reader of a backward bit stream: the stream is read from its last byte towards its
// first, most significant bits first. window holds the 8 bytes at position (low byte
// first); consumed counts the bits already taken from the window's top.
struct backward_reader {
  const unsigned char* start;
  const unsigned char* position;
  uint64_t window;
  unsigned consumed;

  // Fails on an empty stream or a last byte of 0 (no end mark).
  bool init(const unsigned char* begin, size_t size) {
    if (size == 0 || begin[size - 1] == 0)
      return false;
    start = begin;
    unsigned mark = 8 - highest_bit(begin[size - 1]); // the mark bit and the zeros above it
    if (size >= 8) {
      position = begin + size - 8;
      window = read_le64(position);
      consumed = mark;
    } else {
      // A short stream sits in the window's low bytes; the missing top bytes count as read.
      position = begin;
      window = 0;
      for (size_t i = 0; i < size; ++i)
        window |= static_cast<uint64_t>(begin[i]) << (8 * i);
      consumed = static_cast<unsigned>(8 * (8 - size)) + mark;
    }
    return true;
  }
  // Bits read below the stream's first byte mean a corrupt stream.
  bool overflowed() const { return consumed > 64; }
  // Without branches: 0 bits give 0 (the shift is split so that it never reaches 64); past
  // the end the value is meaningless, and overflowed() then fails the stream.
  __attribute__((always_inline)) uint64_t peek(unsigned bits) const {
    return (window << (consumed & 63)) >> 1 >> (63 - bits);
  }
  __attribute__((always_inline)) uint64_t read(unsigned bits) {
    uint64_t value = peek(bits);
    consumed += bits;
    return value;
  }
  __attribute__((always_inline)) void reload() {
    if (consumed > 64)
      return;
    size_t back = consumed >> 3;
    size_t room = static_cast<size_t>(position - start);
    if (room >= 8) {
      // Far from the stream's start: step back by whole bytes read (perhaps none).
      position -= back;
      consumed &= 7;
      window = read_le64(position);
      return;
    }
    if (back > room)
      back = room;
    if (back == 0)
      return;
    position -= back;
    consumed -= static_cast<unsigned>(back * 8);
    window = read_le64(position);
  }
  // Whether every bit of the stream has been read, no more and no fewer. A stream is
  // written for exactly the symbols it carries: bits left over mean that its size, or a
  // symbol read from it, is damaged.
  bool exhausted() {
    reload();
    return position == start && consumed == 64;
  }
};

// low_bits_mask[n] keeps the n low bits of a value of up to 32.
constexpr uint32_t low_bits_mask[33] = {
    0,         0x1,        0x3,        0x7,        0xF,       0x1F,      0x3F,
    0x7F,      0xFF,       0x1FF,      0x3FF,      0x7FF,     0xFFF,     0x1FFF,
    0x3FFF,    0x7FFF,     0xFFFF,     0x1FFFF,    0x3FFFF,   0x7FFFF,   0xFFFFF,
    0x1FFFFF,  0x3FFFFF,   0x7FFFFF,   0xFFFFFF,   0x1FFFFFF, 0x3FFFFFF, 0x7FFFFFF,
    0xFFFFFFF, 0x1FFFFFFF, 0x3FFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF};

// Forward little-endian bit reader over [position, end) for table descriptions; bits
// beyond the end read as zero and mark the reader as overrun.
struct forward_reader {
  const unsigned char* begin;
  const unsigned char* end;
  size_t bit = 0;

  uint32_t peek(unsigned bits) const {
    uint64_t value = 0;
    size_t byte = bit >> 3;
    if (byte + 8 <= static_cast<size_t>(end - begin)) {
      value = read_le64(begin + byte);
    } else {
      for (unsigned i = 0; i < 5; ++i)
        if (begin + byte + i < end)
          value |= static_cast<uint64_t>(begin[byte + i]) << (8 * i);
    }
    value >>= (bit & 7);
    return static_cast<uint32_t>(value & ((uint64_t{1} << bits) - 1));
  }
  void skip(unsigned bits) { bit += bits; }
  bool overrun() const { return bit > static_cast<size_t>(end - begin) * 8; }
};

// Reads a normalised distribution. On success *cursor moves past it.
bool read_fse_table(const unsigned char** cursor, const unsigned char* end, int16_t* norm,
                    unsigned max_symbol, unsigned max_log, unsigned* accuracy_log,
                    unsigned* symbol_count) {
  if (*cursor >= end)
    return false;
  forward_reader reader{*cursor, end};
  unsigned log = reader.peek(4) + 5;
  reader.skip(4);
  if (log > max_log)
    return false;
  int remaining = (1 << log) + 1;
  int threshold = 1 << log;
  unsigned bits = log + 1;
  unsigned symbol = 0;
  bool previous_zero = false;
  while (remaining > 1 && symbol <= max_symbol) {
    if (previous_zero) {
      unsigned run_end = symbol;
      for (;;) {
        unsigned repeat = reader.peek(2);
        reader.skip(2);
        run_end += repeat;
        if (repeat != 3)
          break;
        if (reader.overrun() || run_end > max_symbol + 1)
          return false;
      }
      if (run_end > max_symbol)
        return false;
      while (symbol < run_end)
        norm[symbol++] = 0;
    }
    int max = (2 * threshold - 1) - remaining;
    int count;
    uint32_t value = reader.peek(bits);
    if (static_cast<int>(value & static_cast<uint32_t>(threshold - 1)) < max) {
      count = static_cast<int>(value & static_cast<uint32_t>(threshold - 1));
      reader.skip(bits - 1);
    } else {
      count = static_cast<int>(value & static_cast<uint32_t>(2 * threshold - 1));
      if (count >= threshold)
        count -= max;
      reader.skip(bits);
    }
    --count; // -1 marks a "less than one" probability, which still takes one state
    remaining -= count < 0 ? 1 : count;
    norm[symbol++] = static_cast<int16_t>(count);
    previous_zero = count == 0;
    if (remaining < 1)
      return false;
    while (remaining < threshold) {
      --bits;
      threshold >>= 1;
    }
    if (reader.overrun())
      return false;
  }
  if (remaining != 1 || reader.overrun())
    return false;
  *accuracy_log = log;
  *symbol_count = symbol;
  *cursor += (reader.bit + 7) >> 3;
  return true;
}

// The three ways a symbol becomes a value.
enum class conversion { none, literal_length, match_length, offset };

constexpr uint32_t literal_length_base[36] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,   9,   10,  11,   12,   13,   14,   15,    16,    18,
    20, 22, 24, 28, 32, 40, 48, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
constexpr uint8_t literal_length_bits[36] = {0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0,
                                             0, 0, 0, 0, 1, 1,  1,  1,  2,  2,  3,  3,
                                             4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr uint32_t match_length_base[53] = {
    3,  4,  5,  6,  7,  8,  9,  10,  11,  12,  13,   14,   15,   16,   17,    18,    19,   20,
    21, 22, 23, 24, 25, 26, 27, 28,  29,  30,  31,   32,   33,   34,   35,    37,    39,   41,
    43, 47, 51, 59, 67, 83, 99, 131, 259, 515, 1027, 2051, 4099, 8195, 16387, 32771, 65539};
constexpr uint8_t match_length_bits[53] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,  0,  0,  0,  0,  0, 0,
    0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Baseline conversion of one symbol; false for a symbol beyond the alphabet.
bool convert_symbol(conversion kind, unsigned symbol, fse_entry* entry) {
  switch (kind) {
  case conversion::none:
    entry->baseline = symbol;
    entry->extra_bits = 0;
    return true;
  case conversion::literal_length:
    if (symbol > literal_length_max_symbol)
      return false;
    entry->baseline = literal_length_base[symbol];
    entry->extra_bits = literal_length_bits[symbol];
    return true;
  case conversion::match_length:
    if (symbol > match_length_max_symbol)
      return false;
    entry->baseline = match_length_base[symbol];
    entry->extra_bits = match_length_bits[symbol];
    return true;
  case conversion::offset:
    if (symbol > offset_max_symbol)
      return false;
    entry->baseline = uint32_t{1} << symbol;
    entry->extra_bits = static_cast<uint8_t>(symbol);
    return true;
  }
  return false;
}

// Spreads a normalised distribution over a decoding table of 2^log states.
bool build_fse_table(const int16_t* norm, unsigned symbol_count, unsigned log,
                     uint16_t* symbol_next, conversion kind, fse_entry* table) {
  unsigned size = 1u << log;
  unsigned mask = size - 1;
  unsigned high = size - 1;
  // The table's symbols are kept in next_base until the states are filled in. A "less than
  // one" symbol takes the top free state; every symbol is written there, without a branch,
  // and the others are overwritten by the next such symbol or by the spread below.
  for (unsigned s = 0; s < symbol_count; ++s) {
    bool less_than_one = norm[s] == -1;
    table[high & mask].next_base = static_cast<uint16_t>(s);
    high -= less_than_one ? 1 : 0;
    symbol_next[s] = static_cast<uint16_t>(less_than_one ? 1 : norm[s]);
  }
  unsigned step = (size >> 1) + (size >> 3) + 3;
  unsigned position = 0;
  // The symbols in order, each as often as its count, are written eight at a time and then
  // dealt out by the step: no branch depends on the counts, which no predictor can learn.
  unsigned char order[(1u << literal_length_max_log) + 16];
  static_assert(literal_length_max_log >= match_length_max_log &&
                    literal_length_max_log >= offset_max_log && literal_length_max_log >= 6,
                "the largest table");
  unsigned placed = 0; // states of the symbols written so far
  for (unsigned s = 0; s < symbol_count; ++s) {
    int count = norm[s] < 0 ? 0 : norm[s];
    if (count > static_cast<int>(high + 1 - placed))
      return false;
    // Two blocks whatever the count (most counts are small), more only for large ones.
    uint64_t eight = 0x0101010101010101u * s;
    memcpy(order + placed, &eight, 8);
    memcpy(order + placed + 8, &eight, 8);
    for (int i = 16; i < count; i += 8)
      memcpy(order + placed + i, &eight, 8);
    placed += static_cast<unsigned>(count);
  }
  if (placed != high + 1)
    return false;
  if (high == mask) {
    // No "less than one" symbol holds the top states: every step lands on a free one. The
    // table has an even number of states (at least 32).
    for (unsigned i = 0; i < size; i += 2) {
      table[position].next_base = order[i];
      table[(position + step) & mask].next_base = order[i + 1];
      position = (position + 2 * step) & mask;
    }
  } else {
    for (unsigned i = 0; i < placed; ++i) {
      table[position].next_base = order[i];
      do
        position = (position + step) & mask;
      while (position > high);
    }
  }
  if (position != 0)
    return false;
  // Each symbol's value is converted once, not once per state; a symbol beyond the
  // alphabet fails only if it has states.
  fse_entry converted[256];
  unsigned alphabet = kind == conversion::literal_length ? literal_length_max_symbol + 1
                      : kind == conversion::match_length ? match_length_max_symbol + 1
                      : kind == conversion::offset       ? offset_max_symbol + 1
                                                         : 256;
  unsigned convertible = symbol_count < alphabet ? symbol_count : alphabet;
  for (unsigned s = convertible; s < symbol_count; ++s)
    if (norm[s] != 0)
      return false;
  for (unsigned s = 0; s < convertible; ++s)
    convert_symbol(kind, s, &converted[s]);
  for (unsigned u = 0; u < size; ++u) {
    unsigned symbol = table[u].next_base;
    unsigned next = symbol_next[symbol]++;
    if (next == 0)
      return false;
    unsigned state_bits = log - highest_bit(next);
    fse_entry entry = converted[symbol];
    entry.state_bits = static_cast<uint8_t>(state_bits);
    entry.next_base = static_cast<uint16_t>((next << state_bits) - size);
    table[u] = entry;
  }
  return true;
}

// The standard's predefined distributions, built once.
constexpr int16_t literal_length_default[36] = {4, 3, 2, 2, 2, 2, 2, 2, 2,  2,  2,  2,
                                                2, 1, 1, 1, 2, 2, 2, 2, 2,  2,  2,  2,
                                                2, 3, 2, 1, 1, 1, 1, 1, -1, -1, -1, -1};
constexpr int16_t match_length_default[53] = {
    1, 4, 3, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  1,  1,  1,  1,  1,  1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1};
constexpr int16_t offset_default[29] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 1,  1,  1,  1,  1, 1,
                                        1, 1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1};

struct predefined_tables {
  fse_entry literal_length[64];
  fse_entry match_length[64];
  fse_entry offset[32];
  bool ready;
};

const predefined_tables& get_predefined_tables() {
  static const predefined_tables tables = [] {
    predefined_tables t{};
    uint16_t next[64];
    t.ready = build_fse_table(literal_length_default, 36, 6, next, conversion::literal_length,
                              t.literal_length) &&
              build_fse_table(match_length_default, 53, 6, next, conversion::match_length,
                              t.match_length) &&
              build_fse_table(offset_default, 29, 5, next, conversion::offset, t.offset);
    return t;
  }();
  return tables;
}

// The table a sequence field decodes with, and the accuracy log its state needs.
struct table_slot {
  const fse_entry* table = nullptr;
  unsigned log = 0;
};

// Selects or reads the table of one sequence field by its compression mode.
bool build_sequence_table(unsigned mode, const unsigned char** cursor, const unsigned char* end,
                          const fse_entry* predefined, unsigned predefined_log,
                          unsigned char* working, unsigned max_symbol, fse_entry* table,
                          unsigned max_log, conversion kind, table_slot* slot) {
  switch (mode) {
  case 0:
    // Copied to the field's own place, so that the sequence loop finds all three tables at
    // fixed distances from one pointer.
    memcpy(table, predefined, sizeof(fse_entry) << predefined_log);
    slot->table = table;
    slot->log = predefined_log;
    return true;
  case 1: {
    if (*cursor >= end)
      return false;
    unsigned symbol = *(*cursor)++;
    if (symbol > max_symbol || !convert_symbol(kind, symbol, &table[0]))
      return false;
    table[0].state_bits = 0;
    table[0].next_base = 0;
    slot->table = table;
    slot->log = 0;
    return true;
  }
  case 2: {
    auto* norm = reinterpret_cast<int16_t*>(working + norm_at);
    auto* next = reinterpret_cast<uint16_t*>(working + symbol_next_at);
    unsigned log, count;
    if (!read_fse_table(cursor, end, norm, max_symbol, max_log, &log, &count) ||
        !build_fse_table(norm, count, log, next, kind, table))
      return false;
    slot->table = table;
    slot->log = log;
    return true;
  }
  default:
    return slot->table != nullptr;
  }
}

// Reads the Huffman table description at *cursor and builds the decoding table: entries
// hold the symbol in the high byte and the bits to consume in the low byte.
bool read_huffman_table(const unsigned char** cursor, const unsigned char* end,
                        unsigned char* working, uint16_t* table, unsigned* max_bits,
                        uint32_t* codes_of_length) {
  if (*cursor >= end)
    return false;
  unsigned header = *(*cursor)++;
  unsigned char* weights = working + weights_at;
  unsigned count = 0;
  if (header < 128) {
    if (header == 0 || header > static_cast<size_t>(end - *cursor))
      return false;
    const unsigned char* weights_end = *cursor + header;
    const unsigned char* p = *cursor;
    auto* norm = reinterpret_cast<int16_t*>(working + norm_at);
    auto* next = reinterpret_cast<uint16_t*>(working + symbol_next_at);
    auto* weight_table = reinterpret_cast<fse_entry*>(working + weight_table_at);
    unsigned log, symbols;
    if (!read_fse_table(&p, weights_end, norm, 255, weights_max_log, &log, &symbols) ||
        !build_fse_table(norm, symbols, log, next, conversion::none, weight_table))
      return false;
    backward_reader reader;
    if (!reader.init(p, static_cast<size_t>(weights_end - p)))
      return false;
    // Two states take turns; the stream ends when an update would need bits that are not
    // there, and the other state then gives the last weight.
    unsigned state1 = static_cast<unsigned>(reader.read(log));
    unsigned state2 = static_cast<unsigned>(reader.read(log));
    reader.reload();
    if (reader.overflowed())
      return false;
    for (;;) {
      if (count > 253)
        return false;
      const fse_entry& e1 = weight_table[state1];
      weights[count++] = static_cast<unsigned char>(e1.baseline);
      state1 = e1.next_base + static_cast<unsigned>(reader.read(e1.state_bits));
      reader.reload();
      if (reader.overflowed()) {
        weights[count++] = static_cast<unsigned char>(weight_table[state2].baseline);
        break;
      }
      const fse_entry& e2 = weight_table[state2];
      weights[count++] = static_cast<unsigned char>(e2.baseline);
      state2 = e2.next_base + static_cast<unsigned>(reader.read(e2.state_bits));
      reader.reload();
      if (reader.overflowed()) {
        weights[count++] = static_cast<unsigned char>(weight_table[state1].baseline);
        break;
      }
    }
    *cursor = weights_end;
  } else {
    count = header - 127;
    size_t bytes = (count + 1) / 2;
    if (bytes > static_cast<size_t>(end - *cursor))
      return false;
    for (unsigned i = 0; i < count; ++i) {
      unsigned char byte = (*cursor)[i / 2];
      weights[i] = (i & 1) == 0 ? byte >> 4 : byte & 0x0F;
    }
    *cursor += bytes;
  }
  if (count > 255)
    return false;

  uint32_t total = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (weights[i] > 12)
      return false;
    total += (uint32_t{1} << weights[i]) >> 1; // nothing for a weight of 0
  }
  if (total == 0)
    return false;
  unsigned bits = highest_bit(total) + 1;
  if (bits > huffman_max_bits)
    return false;
  uint32_t left = (uint32_t{1} << bits) - total;
  if ((left & (left - 1)) != 0)
    return false;
  weights[count++] = static_cast<unsigned char>(highest_bit(left) + 1);
  unsigned ones = 0;
  for (unsigned i = 0; i < count; ++i)
    ones += weights[i] == 1;
  if (ones < 2 || (ones & 1) != 0)
    return false;

  // Lowest weights (longest codes) take the lowest codes, by symbol within a weight: each
  // weight's codes start where the lower weights' end. The symbols are sorted by weight
  // first, so that the runs of one weight, all of one length, are filled by a loop whose
  // count stays the same from one symbol to the next.
  uint32_t symbols_of_weight[huffman_max_bits + 2] = {};
  for (unsigned i = 0; i < count; ++i)
    ++symbols_of_weight[weights[i]];
  for (unsigned length = 0; length <= huffman_max_bits; ++length)
    codes_of_length[length] = 0;
  for (unsigned weight = 1; weight <= bits; ++weight)
    codes_of_length[bits + 1 - weight] = symbols_of_weight[weight];
  uint32_t first_code[huffman_max_bits + 2];
  uint32_t position = 0;
  for (unsigned weight = 1; weight <= huffman_max_bits + 1; ++weight) {
    first_code[weight] = position;
    position += symbols_of_weight[weight] << (weight - 1);
  }
  if (position != (1u << bits))
    return false;
  unsigned char sorted[256];
  unsigned bucket[huffman_max_bits + 2];
  unsigned at = 0;
  for (unsigned weight = 0; weight <= huffman_max_bits + 1; ++weight) {
    bucket[weight] = at;
    at += symbols_of_weight[weight];
  }
  for (unsigned symbol = 0; symbol < count; ++symbol)
    sorted[bucket[weights[symbol]]++] = static_cast<unsigned char>(symbol);
  unsigned next = symbols_of_weight[0]; // the first symbol of weight 1 in sorted
  for (unsigned weight = 1; weight <= bits; ++weight) {
    unsigned span = 1u << (weight - 1);
    uint16_t* run = table + first_code[weight];
    for (unsigned k = 0; k < symbols_of_weight[weight]; ++k, run += span) {
      uint16_t entry = static_cast<uint16_t>(sorted[next + k] << 8 | (bits + 1 - weight));
      if (span >= 4) {
        uint64_t four = entry * uint64_t{0x0001000100010001};
        for (unsigned i = 0; i < span; i += 4)
          memcpy(run + i, &four, 8);
      } else {
        for (unsigned i = 0; i < span; ++i)
          run[i] = entry;
      }
    }
    next += symbols_of_weight[weight];
  }
  *max_bits = bits;
  return true;
}

// Builds the table of the fast literal loop from the table of single codes (of max_bits):
// indexed by the next width bits (at least max_bits), an entry gives the bits its codes take
// (bits 0-7), the first symbol (8-15), a second one when its code fits in the same bits
// (16-23), and the count of symbols (24-31).
void build_pair_table(const uint16_t* single, unsigned max_bits, unsigned width, uint32_t* pairs) {
  const unsigned drop = width - max_bits;
  // The indexes that start with one code are consecutive; the bits after it pick the second.
  for (uint32_t index = 0; index < (1u << width);) {
    uint16_t first = single[index >> drop];
    unsigned first_length = first & 0xFF;
    unsigned left = width - first_length;
    uint32_t alone = first_length | static_cast<uint32_t>(first >> 8) << 8 | 1u << 24;
    uint32_t paired = first_length | static_cast<uint32_t>(first >> 8) << 8 | 2u << 24;
    uint32_t span = 1u << left;
    for (uint32_t rest = 0; rest < span; ++rest) {
      uint16_t second = single[(rest << first_length) >> drop];
      unsigned second_length = second & 0xFF;
      pairs[index + rest] =
          second_length <= left
              ? paired + (static_cast<uint32_t>(second >> 8) << 16) + second_length
              : alone;
    }
    index += span;
  }
}

// What the fast literal loop changes of a stream, apart from the stream so that it lives in
// registers: the window is loaded afresh for each run and never kept.
struct literal_run_state {
  const unsigned char* position;
  unsigned consumed;
  unsigned char* out;
};

// One Huffman-coded literal stream being decoded into [out, end).
struct huffman_stream {
  backward_reader reader;
  unsigned char* out;
  unsigned char* end;

  // After a reload at least 57 bits stand in the window, enough for this many lookups of
  // huffman_max_bits; each lookup gives one or two symbols.
  static constexpr int run = 5;
  static_assert(run * huffman_max_bits <= 57, "a run fits in the window");
  // How many runs can be taken without checks: each reload is a plain step back of at most
  // 8 bytes, and each run writes at most per_run symbols.
  size_t safe_runs(size_t per_run) const {
    size_t room = static_cast<size_t>(reader.position - reader.start);
    size_t by_input = room < 8 ? 0 : (room - 8) / 8 + 1;
    size_t by_output = static_cast<size_t>(end - out) / per_run;
    return by_input < by_output ? by_input : by_output;
  }
  literal_run_state fast() const { return {reader.position, reader.consumed, out}; }
  // Back from the fast loop, with the window of the position it reached.
  void settle(const literal_run_state& state) {
    reader.position = state.position;
    reader.consumed = state.consumed;
    reader.window = read_le64(state.position);
    out = state.out;
  }
  // The rest, symbol by symbol with every check.
  bool finish(const uint16_t* table, unsigned bits) {
    while (out < end) {
      reader.reload();
      if (reader.overflowed())
        return false;
      uint16_t entry = table[reader.peek(bits)];
      reader.consumed += entry & 0xFF;
      *out++ = static_cast<unsigned char>(entry >> 8);
    }
    return reader.exhausted();
  }
};

// Whether the fast loop should take its codes in pairs: a pair lookup costs more than a
// single one, and pays only when a good share of the lookups of width bits find two codes.
// A code of length l stands at 2^-l of the lookups, so that share follows from the number
// of codes of each length.
bool pairs_pay_off(const uint32_t* codes_of_length, unsigned width) {
  uint64_t share = 0; // in units of 2^-(2 * huffman_max_bits) of the lookups
  for (unsigned first = 1; first <= huffman_max_bits; ++first)
    for (unsigned second = 1; first + second <= width; ++second)
      share += uint64_t{codes_of_length[first]} * codes_of_length[second]
               << (2 * huffman_max_bits - first - second);
  return share >= (uint64_t{1} << (2 * huffman_max_bits)) / 2;
}

// The widths of pair table the fast loop is built for. The widest pairs the most codes; a
// literals section much smaller than its table gets the narrowest that holds its codes, since
// filling 2^huffman_max_bits entries would cost it more than its literals take to decode.
constexpr unsigned narrow_pair_bits = 8;
constexpr size_t narrow_pairs_below = 8192; // literals in the section that brings the table

unsigned pair_table_bits(unsigned max_bits, size_t literals) {
  if (literals >= narrow_pairs_below)
    return huffman_max_bits;
  return max_bits < narrow_pair_bits ? narrow_pair_bits : max_bits;
}

// The table of the single-symbol fast loop: one code a lookup, its symbol and length side by
// side, so that a lookup is two byte loads, a store and a shift. Where few codes pair up
// (literals of high entropy) this beats the pair table, whose lookups cost more each.
struct literal_code {
  unsigned char symbol;
  unsigned char length;
};
static_assert(sizeof(literal_code) == 2, "table layout");

void build_single_table(const uint16_t* single, unsigned max_bits, unsigned width,
                        literal_code* codes) {
  const unsigned drop = width - max_bits;
  for (uint32_t index = 0; index < (1u << width); ++index) {
    uint16_t entry = single[index >> drop];
    codes[index] = {static_cast<unsigned char>(entry >> 8), static_cast<unsigned char>(entry)};
  }
}

// Lookups of width bits in a single-symbol run: as many as fit in the window's 56 bits below
// its top byte's unread bits, with the marker bit below them.
constexpr int single_run(unsigned width) {
  return static_cast<int>(56 / width);
}

// One run of lookups in a table of width bits: huffman_stream::run of them in a pair table,
// single_run(width) in a single-symbol one.
template <unsigned width, bool paired>
__attribute__((always_inline)) inline void take_literal_run(literal_run_state& s,
                                                            const void* fast_table) {
  s.position -= s.consumed >> 3;
  // The window's lowest bit, never read in a run, is set as a marker: after the shifts it
  // stands at the count of bits consumed, the only set bit below the unread ones.
  uint64_t bits = (read_le64(s.position) | 1) << (s.consumed & 7);
  unsigned char* o = s.out;
  if constexpr (paired) {
    const auto* pairs = static_cast<const uint32_t*>(fast_table);
    for (int i = 0; i < huffman_stream::run; ++i) {
      uint32_t entry = pairs[bits >> (64 - width)];
      // Both bytes are written; a lone symbol's second byte is rewritten by the next one.
      // The bits taken stand lowest in the entry, so that the shift follows the lookup at
      // once.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      uint16_t both = static_cast<uint16_t>(entry >> 8);
      memcpy(o, &both, 2);
#else
      o[0] = static_cast<unsigned char>(entry >> 8);
      o[1] = static_cast<unsigned char>(entry >> 16);
#endif
      bits <<= entry & 0x3F;
      o += entry >> 24;
    }
  } else {
    const auto* codes = static_cast<const literal_code*>(fast_table);
    for (int i = 0; i < single_run(width); ++i) {
      const literal_code& code = codes[bits >> (64 - width)];
      o[i] = code.symbol;
      bits <<= code.length;
    }
    o += single_run(width);
  }
  s.out = o;
  s.consumed = static_cast<unsigned>(__builtin_ctzll(bits));
}

// Decodes count streams (1 or 4) into consecutive parts of out; the four-stream form runs
// the streams side by side so that their table lookups overlap.
template <unsigned width, bool paired>
__attribute__((always_inline)) inline bool
decode_huffman_streams_body(const unsigned char* const* streams, const size_t* sizes,
                            const size_t* counts, int count, const uint16_t* table, unsigned bits,
                            const void* fast_table, unsigned char* out) {
  // The most symbols a run writes, and the run itself.
  constexpr size_t per_run = paired ? 2 * huffman_stream::run : single_run(width);
  auto take = [fast_table](literal_run_state & state) __attribute__((always_inline)) {
    take_literal_run<width, paired>(state, fast_table);
  };
  huffman_stream s[4];
  for (int i = 0; i < count; ++i) {
    if (!s[i].reader.init(streams[i], sizes[i]))
      return false;
    s[i].out = out;
    s[i].end = out + counts[i];
    out += counts[i];
  }
  // Runs usually take fewer bits and symbols than the worst case counted: count again.
  if (count == 4) {
    for (;;) {
      size_t safe = s[0].safe_runs(per_run);
      for (int i = 1; i < 4; ++i) {
        size_t runs = s[i].safe_runs(per_run);
        safe = runs < safe ? runs : safe;
      }
      if (safe == 0)
        break;
      literal_run_state a = s[0].fast(), b = s[1].fast(), c = s[2].fast(), d = s[3].fast();
      for (size_t k = 0; k < safe; ++k) {
        take(a);
        take(b);
        take(c);
        take(d);
      }
      s[0].settle(a);
      s[1].settle(b);
      s[2].settle(c);
      s[3].settle(d);
    }
  }
  // The streams' compressed sizes differ, so the first to near its end stops the shared
  // loop while the others may have hundreds of symbols left: each goes on alone with whole
  // runs, and only its last few symbols take the checked path.
  for (int i = 0; i < count; ++i) {
    huffman_stream& one = s[i];
    for (size_t safe; (safe = one.safe_runs(per_run)) != 0;) {
      literal_run_state a = one.fast();
      for (size_t k = 0; k < safe; ++k)
        take(a);
      one.settle(a);
    }
    if (!one.finish(table, bits))
      return false;
  }
  return true;
}

// The hot loops are compiled twice: as they stand, and on x86-64 for processors with BMI2
// (shifts by any register, and high bits cut off in one instruction), which nearly every
// x86-64 processor in use has. frame_state::bmi2 picks one at run time. Defining
// BACKTRACE_PORTABLE_ONLY leaves the second build out, so that a test runs the first on any
// processor.
#if defined(__x86_64__) && !defined(BACKTRACE_PORTABLE_ONLY)
#define BACKTRACE_BMI2_BUILD 1
#else
#define BACKTRACE_BMI2_BUILD 0
#endif
template <unsigned width, bool paired>
bool decode_huffman_streams_plain(const unsigned char* const* streams, const size_t* sizes,
                                  const size_t* counts, int count, const uint16_t* table,
                                  unsigned bits, const void* fast_table, unsigned char* out) {
  return decode_huffman_streams_body<width, paired>(streams, sizes, counts, count, table, bits,
                                                    fast_table, out);
}
#if BACKTRACE_BMI2_BUILD
template <unsigned width, bool paired>
__attribute__((target("bmi2"))) bool
decode_huffman_streams_bmi2(const unsigned char* const* streams, const size_t* sizes,
                            const size_t* counts, int count, const uint16_t* table, unsigned bits,
                            const void* fast_table, unsigned char* out) {
  return decode_huffman_streams_body<width, paired>(streams, sizes, counts, count, table, bits,
                                                    fast_table, out);
}
#endif

bool processor_has_bmi2() {
#if BACKTRACE_BMI2_BUILD
  static const bool has = __builtin_cpu_supports("bmi2");
  return has;
#else
  return false;
#endif
}

template <unsigned width, bool paired>
bool decode_huffman_streams_at(bool bmi2, const unsigned char* const* streams, const size_t* sizes,
                               const size_t* counts, int count, const uint16_t* table,
                               unsigned bits, const void* fast_table, unsigned char* out) {
#if BACKTRACE_BMI2_BUILD
  if (bmi2)
    return decode_huffman_streams_bmi2<width, paired>(streams, sizes, counts, count, table, bits,
                                                      fast_table, out);
#endif
  (void)bmi2;
  return decode_huffman_streams_plain<width, paired>(streams, sizes, counts, count, table, bits,
                                                     fast_table, out);
}

template <bool paired>
bool decode_huffman_streams_of(bool bmi2, const unsigned char* const* streams, const size_t* sizes,
                               const size_t* counts, int count, const uint16_t* table,
                               unsigned bits, const void* fast_table, unsigned fast_bits,
                               unsigned char* out) {
  static_assert(narrow_pair_bits + 3 == huffman_max_bits, "one build per width");
  switch (fast_bits) {
  case narrow_pair_bits:
    return decode_huffman_streams_at<narrow_pair_bits, paired>(bmi2, streams, sizes, counts, count,
                                                               table, bits, fast_table, out);
  case narrow_pair_bits + 1:
    return decode_huffman_streams_at<narrow_pair_bits + 1, paired>(
        bmi2, streams, sizes, counts, count, table, bits, fast_table, out);
  case narrow_pair_bits + 2:
    return decode_huffman_streams_at<narrow_pair_bits + 2, paired>(
        bmi2, streams, sizes, counts, count, table, bits, fast_table, out);
  default:
    return decode_huffman_streams_at<huffman_max_bits, paired>(bmi2, streams, sizes, counts, count,
                                                               table, bits, fast_table, out);
  }
}

// fast_table is the table of the fast loop, built with fast_bits (pair_table_bits) as a pair
// table or, without paired, a single-symbol one.
bool decode_huffman_streams(bool bmi2, const unsigned char* const* streams, const size_t* sizes,
                            const size_t* counts, int count, const uint16_t* table, unsigned bits,
                            const void* fast_table, unsigned fast_bits, bool paired,
                            unsigned char* out) {
  return paired ? decode_huffman_streams_of<true>(bmi2, streams, sizes, counts, count, table, bits,
                                                  fast_table, fast_bits, out)
                : decode_huffman_streams_of<false>(bmi2, streams, sizes, counts, count, table, bits,
                                                   fast_table, fast_bits, out);
}

// Per-frame decoder state.
struct frame_state {
  unsigned char* scratch;
  const predefined_tables* predefined;
  bool have_huffman = false;
  unsigned huffman_bits = 0;
  unsigned pair_bits = huffman_max_bits; // the width of the fast loop's table
  bool paired = true;                    // whether that table is a pair table
  table_slot literal_length, offset, match_length;
  size_t repeat[3] = {1, 4, 8};
  bool bmi2 = false; // which build of the hot loops to run
};

// Reads the literals section of a compressed block. Literals end up at the end of the
// output area's free space (*in_tail set), or are read from the input when stored raw.
bool read_literals(frame_state& frame, const unsigned char** cursor, const unsigned char* end,
                   unsigned char* output, size_t output_size, size_t written,
                   const unsigned char** literals, size_t* literal_count, bool* in_tail) {
  const unsigned char* p = *cursor;
  if (p >= end)
    return false;
  unsigned type = p[0] & 3;
  unsigned size_format = (p[0] >> 2) & 3;
  size_t room = output_size - written;
  if (type == 0 || type == 1) {
    size_t size;
    size_t header;
    if ((size_format & 1) == 0) {
      size = p[0] >> 3;
      header = 1;
    } else if (size_format == 1) {
      if (end - p < 2)
        return false;
      size = (p[0] >> 4) | static_cast<size_t>(p[1]) << 4;
      header = 2;
    } else {
      if (end - p < 3)
        return false;
      size = (p[0] >> 4) | static_cast<size_t>(p[1]) << 4 | static_cast<size_t>(p[2]) << 12;
      header = 3;
    }
    p += header;
    if (size > room)
      return false;
    if (type == 0) {
      if (size > static_cast<size_t>(end - p))
        return false;
      *literals = p;
      *literal_count = size;
      *in_tail = false;
      *cursor = p + size;
      return true;
    }
    if (p >= end)
      return false;
    unsigned char* tail = output + output_size - size;
    memset(tail, *p, size);
    *literals = tail;
    *literal_count = size;
    *in_tail = true;
    *cursor = p + 1;
    return true;
  }

  size_t regenerated, compressed, header;
  bool four_streams = size_format != 0;
  if (size_format <= 1) {
    if (end - p < 3)
      return false;
    uint32_t h = read_le24(p);
    regenerated = (h >> 4) & 0x3FF;
    compressed = (h >> 14) & 0x3FF;
    header = 3;
  } else if (size_format == 2) {
    if (end - p < 4)
      return false;
    uint32_t h = read_le32(p);
    regenerated = (h >> 4) & 0x3FFF;
    compressed = h >> 18;
    header = 4;
  } else {
    if (end - p < 5)
      return false;
    uint64_t h = read_le32(p) | static_cast<uint64_t>(p[4]) << 32;
    regenerated = (h >> 4) & 0x3FFFF;
    compressed = static_cast<size_t>(h >> 22);
    header = 5;
  }
  p += header;
  if (compressed > static_cast<size_t>(end - p) || regenerated > room)
    return false;
  const unsigned char* section_end = p + compressed;
  auto* table = reinterpret_cast<uint16_t*>(frame.scratch + huffman_table_at);
  auto* pairs = reinterpret_cast<uint32_t*>(frame.scratch + pair_table_at);
  if (type == 2) {
    uint32_t codes_of_length[huffman_max_bits + 1];
    if (!read_huffman_table(&p, section_end, frame.scratch + working_at, table, &frame.huffman_bits,
                            codes_of_length))
      return false;
    frame.pair_bits = pair_table_bits(frame.huffman_bits, regenerated);
    frame.paired = pairs_pay_off(codes_of_length, frame.pair_bits);
    if (frame.paired)
      build_pair_table(table, frame.huffman_bits, frame.pair_bits, pairs);
    else
      build_single_table(table, frame.huffman_bits, frame.pair_bits,
                         reinterpret_cast<literal_code*>(pairs));
    frame.have_huffman = true;
  } else if (!frame.have_huffman) {
    return false;
  }

  unsigned char* tail = output + output_size - regenerated;
  if (!four_streams) {
    size_t size = static_cast<size_t>(section_end - p);
    if (!decode_huffman_streams(frame.bmi2, &p, &size, &regenerated, 1, table, frame.huffman_bits,
                                pairs, frame.pair_bits, frame.paired, tail))
      return false;
  } else {
    if (section_end - p < 6)
      return false;
    size_t sizes[4] = {read_le16(p), read_le16(p + 2), read_le16(p + 4), 0};
    p += 6;
    size_t data = static_cast<size_t>(section_end - p);
    if (sizes[0] + sizes[1] + sizes[2] > data)
      return false;
    sizes[3] = data - sizes[0] - sizes[1] - sizes[2];
    size_t quarter = (regenerated + 3) / 4;
    if (3 * quarter > regenerated)
      return false;
    const unsigned char* streams[4] = {p, p + sizes[0], p + sizes[0] + sizes[1],
                                       p + sizes[0] + sizes[1] + sizes[2]};
    size_t counts[4] = {quarter, quarter, quarter, regenerated - 3 * quarter};
    if (!decode_huffman_streams(frame.bmi2, streams, sizes, counts, 4, table, frame.huffman_bits,
                                pairs, frame.pair_bits, frame.paired, tail))
      return false;
  }
  *literals = tail;
  *literal_count = regenerated;
  *in_tail = true;
  *cursor = section_end;
  return true;
}

// Long literal runs, out of line like the rare match copies (see copy_match.h).
__attribute__((noinline, cold)) void copy_literals_slow(unsigned char* out,
                                                        const unsigned char* from, size_t length) {
  memmove(out, from, length);
}

// Runs of up to this many bytes, literal or match, are copied as two 16-byte blocks with no
// branch on their length: a loop that stops at the length would guess its end wrong for a
// good share of the sequences.
constexpr size_t short_copy = 32;

// Copies a literal run. Short runs move as two 16-byte blocks when both the source (up to
// read_end) and the destination (up to write_end) have that much room.
__attribute__((always_inline)) inline void copy_literals(unsigned char* out,
                                                         const unsigned char* from, size_t length,
                                                         const unsigned char* read_end,
                                                         const unsigned char* write_end) {
  if (__builtin_expect((length <= short_copy) & (read_end - from >= 32) & (write_end - out >= 32),
                       1)) {
    memcpy(out, from, 16);
    memcpy(out + 16, from + 16, 16);
  } else {
    copy_literals_slow(out, from, length);
  }
}

// Copies a match of the sequence loop, written up to limit at most (see copy_match_within).
// A short match copies as two 16-byte blocks when it comes from at least 16 bytes back (the
// second block then reads only what the first has written) or from no nearer than its
// length (a block then reads only bytes from before out). A match of up to 16 bytes
// repeats the first block's source for the second, so that the second load does not wait
// for the first block's store.
__attribute__((always_inline)) inline void copy_sequence_match(unsigned char* out, size_t distance,
                                                               size_t length,
                                                               const unsigned char* limit) {
  if (__builtin_expect((length <= short_copy) & (limit - out >= 32) &
                           ((distance >= 16) | (distance >= length)),
                       1)) {
    const unsigned char* from = out - distance;
    const unsigned char* second = length > 16 ? from + 16 : from;
    // Through a block, since a near source overlaps the bytes it is copied to.
    unsigned char block[16];
    memcpy(block, from, 16);
    memcpy(out, block, 16);
    memcpy(block, second, 16);
    memcpy(out + 16, block, 16);
  } else {
    copy_match_within(out, distance, length, limit);
  }
}

// The offset an offset value stands for, with the repeated offsets moved on. Offset codes of
// two or more extra bits give values above 3: a new offset; 1 to 3 pick a repeated one.
// About a third of the sequences repeat an offset, in no order a branch predictor could
// learn, so the choice is made with selects rather than jumps: a new offset moves in at the
// front like the repeated offset that index 3 stands for.
__attribute__((always_inline)) inline size_t resolve_offset(size_t value, unsigned extra_bits,
                                                            size_t literal_length, size_t& repeat0,
                                                            size_t& repeat1, size_t& repeat2) {
  bool fresh = extra_bits > 1;
  size_t index = fresh ? 3 : value - 1 + (literal_length == 0 ? 1 : 0);
  size_t front = fresh ? value - 3 : repeat0 - 1;
  size_t offset = index == 1 ? repeat1 : repeat2;
  offset = index == 3 ? front : offset;
  offset = index == 0 ? repeat0 : offset;
  repeat2 = index >= 2 ? repeat1 : repeat2;
  repeat1 = index >= 1 ? repeat0 : repeat1;
  repeat0 = offset;
  return offset;
}

// The sequence section of a block being decoded: the bit stream, the three field tables
// with their states, and the repeated offsets.
struct sequence_reader {
  backward_reader reader;
  const fse_entry* tables; // the scratch area: the three tables at their fixed places
  unsigned ll_state, of_state, ml_state;
  unsigned state_bits; // the most the three state updates can read together
  size_t repeat[3];

  struct sequence {
    size_t literal_length, match_length, offset;
  };

  // Decodes the next sequence; more tells whether the states move on to another one. When
  // the window holds every bit the sequence can need, no reload happens in between.
  __attribute__((always_inline)) sequence next(bool more) {
    reader.reload();
    const fse_entry ll = tables[literal_length_entry + ll_state];
    const fse_entry of = tables[offset_entry + of_state];
    const fse_entry ml = tables[match_length_entry + ml_state];
    bool roomy = reader.consumed + of.extra_bits + ml.extra_bits + ll.extra_bits + state_bits <= 64;
    size_t offset_value = of.baseline + static_cast<size_t>(reader.read(of.extra_bits));
    if (!roomy)
      reader.reload();
    size_t match_length = ml.baseline + static_cast<size_t>(reader.read(ml.extra_bits));
    size_t literal_length = ll.baseline + static_cast<size_t>(reader.read(ll.extra_bits));
    if (more) {
      if (!roomy)
        reader.reload();
      ll_state = ll.next_base + static_cast<unsigned>(reader.read(ll.state_bits));
      ml_state = ml.next_base + static_cast<unsigned>(reader.read(ml.state_bits));
      of_state = of.next_base + static_cast<unsigned>(reader.read(of.state_bits));
    }

    size_t offset = resolve_offset(offset_value, of.extra_bits, literal_length, repeat[0],
                                   repeat[1], repeat[2]);
    return {literal_length, match_length, offset};
  }
};

// Decodes and carries out count sequences. With in_tail the literals sit at the tail of the
// output's free space, else in the input (up to input_end). On success *out and *literals
// have moved past what the sequences wrote and took.
template <bool in_tail, bool bmi2, bool prefetch>
__attribute__((always_inline)) inline bool
run_sequences_body(sequence_reader* decoder_io, size_t count, unsigned char* output,
                   size_t output_size, size_t* out_io, const unsigned char** literals_io,
                   const unsigned char* literal_end, const unsigned char* input_end) {
  unsigned char* const output_end = output + output_size;
  unsigned char* op = output + *out_io;
  const unsigned char* literals = *literals_io;
  auto carry_out = [&](size_t literal_length, size_t match_length, size_t offset)
      __attribute__((always_inline)) {
    // Literals kept in the tail move forward: output never passes the first unused one,
    // so a valid block always fits and a corrupt one cannot overwrite them.
    if (literal_length > static_cast<size_t>(literal_end - literals) ||
        (!in_tail && literal_length > static_cast<size_t>(output_end - op)))
      return false;
    // In the tail, writing must stop at the literals themselves.
    copy_literals(op, literals, literal_length, in_tail ? output_end : input_end,
                  in_tail ? literals : output_end);
    literals += literal_length;
    op += literal_length;
    unsigned char* limit = in_tail ? output + (literals - output) : output_end;
    // offset - 1 wraps for an offset of 0.
    if (offset - 1 >= static_cast<size_t>(op - output) ||
        match_length > static_cast<size_t>(limit - op))
      return false;
    copy_sequence_match(op, offset, match_length, limit);
    op += match_length;
    return true;
  };

  // The fast loop: while 8 bytes of the stream stand before the window, every reload is a
  // plain step back and the window holds only real bits, so nothing can overflow. The
  // locals stay in registers. The last sequence (which moves no state) and those near the
  // stream's start take the careful path below.
  backward_reader reader = decoder_io->reader;
  const fse_entry* const tables = decoder_io->tables;
  unsigned ll_state = decoder_io->ll_state, of_state = decoder_io->of_state,
           ml_state = decoder_io->ml_state;
  size_t repeat0 = decoder_io->repeat[0], repeat1 = decoder_io->repeat[1],
         repeat2 = decoder_io->repeat[2];
  const unsigned char* const fast_end = reader.start + 8;
  // Decodes the next sequence of the fast loop.
  auto decode_fast = [&](size_t & literal_length, size_t & match_length, size_t & offset)
      __attribute__((always_inline)) {
    reader.position -= reader.consumed >> 3;
    reader.consumed &= 7;
    reader.window = read_le64(reader.position);
    const fse_entry ll = tables[literal_length_entry + ll_state];
    const fse_entry of = tables[offset_entry + of_state];
    const fse_entry ml = tables[match_length_entry + ml_state];
    // After the reload at least 57 bits stand in the window; a sequence may need 89. When
    // its fields fit, they are taken from one peek, from the last (lowest) one up.
    unsigned total = of.extra_bits + ml.extra_bits + ll.extra_bits + ll.state_bits + ml.state_bits +
                     of.state_bits;
    size_t offset_value;
    if (__builtin_expect(reader.consumed + total < 64, 1)) {
      uint64_t bits = reader.peek(total);
      reader.consumed += total;
      auto take = [&bits](unsigned count) __attribute__((always_inline)) {
        // With BMI2 the mask is one instruction; without, a table load beats the shifts.
        uint32_t value = bmi2 ? static_cast<uint32_t>(bits & ((uint64_t{1} << count) - 1))
                              : static_cast<uint32_t>(bits) & low_bits_mask[count];
        bits >>= count;
        return value;
      };
      of_state = of.next_base + take(of.state_bits);
      ml_state = ml.next_base + take(ml.state_bits);
      ll_state = ll.next_base + take(ll.state_bits);
      literal_length = ll.baseline + take(ll.extra_bits);
      match_length = ml.baseline + take(ml.extra_bits);
      offset_value = of.baseline + bits;
    } else {
      offset_value = of.baseline + static_cast<size_t>(reader.read(of.extra_bits));
      reader.reload();
      match_length = ml.baseline + static_cast<size_t>(reader.read(ml.extra_bits));
      literal_length = ll.baseline + static_cast<size_t>(reader.read(ll.extra_bits));
      reader.reload();
      ll_state = ll.next_base + static_cast<unsigned>(reader.read(ll.state_bits));
      ml_state = ml.next_base + static_cast<unsigned>(reader.read(ml.state_bits));
      of_state = of.next_base + static_cast<unsigned>(reader.read(of.state_bits));
    }
    // The new states are final here: without this the compiler sinks their sums past the
    // copies below and keeps both halves of each alive, which costs it registers.
    __asm__("" : "+r"(ll_state), "+r"(ml_state), "+r"(of_state));

    offset = resolve_offset(offset_value, of.extra_bits, literal_length, repeat0, repeat1, repeat2);
  };
  size_t left = count;
  if constexpr (prefetch) {
    // Matches from far back (megabytes, at high levels) would wait on memory one after
    // another. Sequences are decoded a few ahead of their execution instead, and the start
    // of each one's match is asked for as soon as it is known: by the time the match is
    // copied its bytes are on their way or there.
    constexpr size_t ahead = 8;
    size_t lengths[ahead], matches[ahead], offsets[ahead];
    // Where the next decoded sequence's literals will go, counted from output.
    size_t position = static_cast<size_t>(op - output);
    auto ask_for_match = [&](size_t literal_length, size_t match_length, size_t offset)
        __attribute__((always_inline)) {
      size_t from = position + literal_length - offset;
      // A corrupt sequence may point anywhere; only the output is touched (carry_out
      // checks the offset before the copy).
      from = from < output_size ? from : 0;
      __builtin_prefetch(output + from);
      size_t second = from + 64 < output_size ? from + 64 : from;
      __builtin_prefetch(output + second);
      position += literal_length + match_length;
    };
    size_t queued = 0;
    for (; queued < ahead && left > 1 && reader.position >= fast_end; --left, ++queued) {
      decode_fast(lengths[queued], matches[queued], offsets[queued]);
      ask_for_match(lengths[queued], matches[queued], offsets[queued]);
    }
    size_t next = 0; // the oldest queued sequence
    if (queued == ahead) {
      for (; left > 1 && reader.position >= fast_end; --left) {
        size_t literal_length, match_length, offset;
        decode_fast(literal_length, match_length, offset);
        ask_for_match(literal_length, match_length, offset);
        if (!carry_out(lengths[next], matches[next], offsets[next]))
          return false;
        lengths[next] = literal_length;
        matches[next] = match_length;
        offsets[next] = offset;
        next = (next + 1) % ahead;
      }
    }
    for (size_t i = 0; i < queued; ++i, next = (next + 1) % ahead)
      if (!carry_out(lengths[next], matches[next], offsets[next]))
        return false;
  } else {
    for (; left > 1 && reader.position >= fast_end; --left) {
      size_t literal_length, match_length, offset;
      decode_fast(literal_length, match_length, offset);
      if (!carry_out(literal_length, match_length, offset))
        return false;
    }
  }

  sequence_reader decoder = *decoder_io;
  decoder.reader = reader;
  decoder.ll_state = ll_state;
  decoder.of_state = of_state;
  decoder.ml_state = ml_state;
  decoder.repeat[0] = repeat0;
  decoder.repeat[1] = repeat1;
  decoder.repeat[2] = repeat2;
  for (; left > 0; --left) {
    sequence_reader::sequence q = decoder.next(left > 1);
    if (decoder.reader.overflowed() || !carry_out(q.literal_length, q.match_length, q.offset))
      return false;
  }
  *decoder_io = decoder;
  *out_io = static_cast<size_t>(op - output);
  *literals_io = literals;
  return true;
}

template <bool in_tail, bool prefetch>
bool run_sequences_plain(sequence_reader* decoder, size_t count, unsigned char* output,
                         size_t output_size, size_t* out, const unsigned char** literals,
                         const unsigned char* literal_end, const unsigned char* input_end) {
  return run_sequences_body<in_tail, false, prefetch>(decoder, count, output, output_size, out,
                                                      literals, literal_end, input_end);
}
#if BACKTRACE_BMI2_BUILD
template <bool in_tail, bool prefetch>
__attribute__((target("bmi2"))) bool
run_sequences_bmi2(sequence_reader* decoder, size_t count, unsigned char* output,
                   size_t output_size, size_t* out, const unsigned char** literals,
                   const unsigned char* literal_end, const unsigned char* input_end) {
  return run_sequences_body<in_tail, true, prefetch>(decoder, count, output, output_size, out,
                                                     literals, literal_end, input_end);
}
#endif

template <bool in_tail, bool prefetch>
bool run_sequences_built(bool bmi2, sequence_reader* decoder, size_t count, unsigned char* output,
                         size_t output_size, size_t* out, const unsigned char** literals,
                         const unsigned char* literal_end, const unsigned char* input_end) {
#if BACKTRACE_BMI2_BUILD
  if (bmi2)
    return run_sequences_bmi2<in_tail, prefetch>(decoder, count, output, output_size, out, literals,
                                                 literal_end, input_end);
#endif
  (void)bmi2;
  return run_sequences_plain<in_tail, prefetch>(decoder, count, output, output_size, out, literals,
                                                literal_end, input_end);
}

template <bool in_tail>
bool run_sequences(bool bmi2, bool prefetch, sequence_reader* decoder, size_t count,
                   unsigned char* output, size_t output_size, size_t* out,
                   const unsigned char** literals, const unsigned char* literal_end,
                   const unsigned char* input_end) {
  return prefetch ? run_sequences_built<in_tail, true>(bmi2, decoder, count, output, output_size,
                                                       out, literals, literal_end, input_end)
                  : run_sequences_built<in_tail, false>(bmi2, decoder, count, output, output_size,
                                                        out, literals, literal_end, input_end);
}

// Whether a block's matches are worth asking for ahead: when a good share of its offset
// table's states stand for offsets of a megabyte or more, which lie outside the caches.
bool far_offsets_likely(const fse_entry* offsets, unsigned log, size_t written) {
  if (written < (size_t{1} << 20))
    return false;
  size_t far = 0;
  for (size_t i = 0; i < (size_t{1} << log); ++i)
    far += offsets[i].extra_bits >= 20 ? 1 : 0;
  return far * 32 >= (size_t{1} << log);
}

bool decode_compressed_block(frame_state& frame, const unsigned char* p, const unsigned char* end,
                             unsigned char* output, size_t output_size, size_t* written) {
  const unsigned char* literals;
  size_t literal_count;
  bool in_tail;
  if (!read_literals(frame, &p, end, output, output_size, *written, &literals, &literal_count,
                     &in_tail))
    return false;

  if (p >= end)
    return false;
  size_t sequences = *p++;
  if (sequences >= 128) {
    if (sequences < 255) {
      if (p >= end)
        return false;
      sequences = ((sequences - 128) << 8) + *p++;
    } else {
      if (end - p < 2)
        return false;
      sequences = read_le16(p) + 0x7F00;
      p += 2;
    }
  }

  size_t out = *written;
  const unsigned char* literal_end = literals + literal_count;
  if (sequences != 0) {
    if (p >= end)
      return false;
    unsigned modes = *p++;
    if ((modes & 3) != 0)
      return false;
    unsigned char* working = frame.scratch + working_at;
    const predefined_tables& pre = *frame.predefined;
    if (!build_sequence_table(
            modes >> 6, &p, end, pre.literal_length, 6, working, literal_length_max_symbol,
            reinterpret_cast<fse_entry*>(frame.scratch + literal_length_table_at),
            literal_length_max_log, conversion::literal_length, &frame.literal_length) ||
        !build_sequence_table((modes >> 4) & 3, &p, end, pre.offset, 5, working, offset_max_symbol,
                              reinterpret_cast<fse_entry*>(frame.scratch + offset_table_at),
                              offset_max_log, conversion::offset, &frame.offset) ||
        !build_sequence_table((modes >> 2) & 3, &p, end, pre.match_length, 6, working,
                              match_length_max_symbol,
                              reinterpret_cast<fse_entry*>(frame.scratch + match_length_table_at),
                              match_length_max_log, conversion::match_length, &frame.match_length))
      return false;

    sequence_reader decoder;
    if (!decoder.reader.init(p, static_cast<size_t>(end - p)))
      return false;
    decoder.tables = reinterpret_cast<const fse_entry*>(frame.scratch);
    decoder.ll_state = static_cast<unsigned>(decoder.reader.read(frame.literal_length.log));
    decoder.of_state = static_cast<unsigned>(decoder.reader.read(frame.offset.log));
    decoder.ml_state = static_cast<unsigned>(decoder.reader.read(frame.match_length.log));
    decoder.state_bits = frame.literal_length.log + frame.offset.log + frame.match_length.log;
    memcpy(decoder.repeat, frame.repeat, sizeof frame.repeat);
    bool prefetch = far_offsets_likely(frame.offset.table, frame.offset.log, *written);
    bool done = in_tail ? run_sequences<true>(frame.bmi2, prefetch, &decoder, sequences, output,
                                              output_size, &out, &literals, literal_end, end)
                        : run_sequences<false>(frame.bmi2, prefetch, &decoder, sequences, output,
                                               output_size, &out, &literals, literal_end, end);
    if (!done)
      return false;
    memcpy(frame.repeat, decoder.repeat, sizeof frame.repeat);
    if (!decoder.reader.exhausted())
      return false;
  } else if (p != end) {
    return false;
  }

  size_t rest = static_cast<size_t>(literal_end - literals);
  if (rest > output_size - out)
    return false;
  memmove(output + out, literals, rest);
  *written = out + rest;
  return true;
}

} // namespace

int decompress_zstd_frame(const unsigned char* input, size_t input_size, unsigned char* scratch,
                          unsigned char* output, size_t output_size) {
  const predefined_tables& predefined = get_predefined_tables();
  if (!predefined.ready)
    return 0;
  // An empty output may come without a buffer; the copies below still want a pointer.
  unsigned char no_output;
  if (output == nullptr && output_size == 0)
    output = &no_output;
  const unsigned char* p = input;
  const unsigned char* end = input + input_size;
  if (input_size < 5 || read_le32(p) != 0xFD2FB528u)
    return 0;
  unsigned descriptor = p[4];
  p += 5;
  // No dictionary, reserved bit clear.
  if ((descriptor & 0x0B) != 0)
    return 0;
  bool single_segment = (descriptor & 0x20) != 0;
  if (!single_segment) {
    // A window descriptor: the window is the whole output here, which already holds every
    // byte a match may reach, so only its presence matters.
    if (p >= end)
      return 0;
    ++p;
  }
  unsigned size_flag = descriptor >> 6;
  size_t field = size_flag == 0 ? (single_segment ? 1 : 0) : size_t{1} << size_flag;
  if (static_cast<size_t>(end - p) < field)
    return 0;
  if (field != 0) {
    uint64_t content_size = field == 1   ? p[0]
                            : field == 2 ? read_le16(p) + 256
                            : field == 4 ? read_le32(p)
                                         : read_le64(p);
    p += field;
    if (content_size != output_size)
      return 0;
  }
  bool has_checksum = (descriptor & 4) != 0;
  xxh64_stream checksum;

  frame_state frame{};
  frame.scratch = scratch;
  frame.predefined = &predefined;
  frame.bmi2 = processor_has_bmi2();
  frame.repeat[0] = 1;
  frame.repeat[1] = 4;
  frame.repeat[2] = 8;
  size_t written = 0;
  for (;;) {
    if (end - p < 3)
      return 0;
    uint32_t header = read_le24(p);
    p += 3;
    bool last = (header & 1) != 0;
    unsigned type = (header >> 1) & 3;
    size_t size = header >> 3;
    switch (type) {
    case 0:
      if (size > static_cast<size_t>(end - p) || size > output_size - written)
        return 0;
      memcpy(output + written, p, size);
      written += size;
      p += size;
      break;
    case 1:
      if (p >= end || size > output_size - written)
        return 0;
      memset(output + written, *p, size);
      written += size;
      ++p;
      break;
    case 2:
      if (size > static_cast<size_t>(end - p) ||
          !decode_compressed_block(frame, p, p + size, output, output_size, &written))
        return 0;
      p += size;
      break;
    default:
      return 0;
    }
    if (has_checksum)
      checksum.advance(output, written);
    if (last)
      break;
  }
  if (written != output_size)
    return 0;
  if (has_checksum) {
    if (end - p < 4 || read_le32(p) != static_cast<uint32_t>(checksum.finish(output, output_size)))
      return 0;
    p += 4;
  }
  return p == end ? 1 : 0;
}

int decompress_zstd_buffer(backtrace_state* state, const unsigned char* input, size_t input_size,
                           error_callback on_error, void* data, unsigned char* output,
                           size_t output_size) {
  auto* scratch = static_cast<unsigned char*>(
      allocate_backtrace_memory(state, compressed_section_scratch_size, on_error, data));
  if (scratch == nullptr)
    return 0;
  int result = decompress_zstd_frame(input, input_size, scratch, output, output_size);
  release_backtrace_memory(state, scratch, compressed_section_scratch_size, on_error, data);
  return result;
}

} // namespace backtrace
