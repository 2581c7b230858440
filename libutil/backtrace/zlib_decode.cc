// zlib/DEFLATE decoding of compressed debug sections, whole buffer to whole buffer. The
// output size is known in advance, so the output doubles as the window; the Huffman tables
// live in the caller's scratch area. Every length and distance read from the input is
// checked against what the input and output hold: a corrupt section fails, never overruns.
#include "libutil/backtrace/decompress.h"

#include <cstring>

#include "libutil/backtrace/copy_match.h"
#include "libutil/backtrace/memory.h"

namespace backtrace {
namespace {

// Table entries (16 bits). The first level is indexed by the next 9 bits of input. A leaf
// holds the symbol in bits 0-8 and the whole code length in bits 9-12. A first-level link
// has link_flag set, the second-level table's start (relative to entry 512) in bits 0-8 and
// its width beyond 9 bits in bits 9-12.
constexpr uint16_t link_flag = 0x2000;
// An unfilled slot decodes as symbol 511, which no alphabet accepts.
constexpr uint16_t empty_entry = 0x01FF;
constexpr unsigned root_bits = 9;
constexpr size_t first_level = size_t{1} << root_bits;
// Room for the second-level tables. Canonical codes that share their first 9 bits are
// consecutive, so in a complete code only a group in which the code length changes holds
// fewer codes than entries, and those groups add at most 4 + 8 + 16 + 32 + 64 entries to
// one per symbol: 288 symbols fit in 412.
constexpr size_t second_level = inflate_table_entries - first_level;
static_assert(second_level >= 412 && second_level <= 512, "link starts have 9 bits");
constexpr unsigned max_code_length = 15;

// Scratch layout, in 16-bit words. The code-length code's table only lives while the
// lengths are read, before the distance table is built in the same place.
constexpr size_t literal_table_at = 0;
constexpr size_t distance_table_at = literal_table_at + inflate_table_entries;
constexpr size_t code_lengths_at = distance_table_at + inflate_table_entries;
constexpr size_t max_code_lengths = 320; // 286 literal/length + 30 distance, rounded up
constexpr size_t build_scratch_at = code_lengths_at + max_code_lengths / 2;
constexpr size_t scratch_words = build_scratch_at + 32 + max_code_lengths;
static_assert(scratch_words * 2 <= zdebug_scratch_size, "DEFLATE tables must fit the scratch");

constexpr uint16_t length_base[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t distance_base[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t code_length_order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

unsigned reverse_bits(unsigned code, unsigned length) {
  unsigned result = 0;
  for (unsigned i = 0; i < length; ++i) {
    result = (result << 1) | (code & 1);
    code >>= 1;
  }
  return result;
}

// Tops a bit buffer up to 56 bits or more from the 8 bytes at position, all of which must be
// input, and moves position past the whole bytes taken.
inline void refill_from_word(const unsigned char*& position, uint64_t& buffer, unsigned& count) {
  uint64_t word;
  memcpy(&word, position, 8);
  if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
    word = __builtin_bswap64(word);
  buffer |= word << count;
  unsigned taken = (63 - count) >> 3;
  position += taken;
  count += taken * 8;
}

// Least-significant-bit-first reader. The buffer may hold bits beyond count that are
// genuine input (a wide load runs ahead); count says how many may be consumed.
struct bit_reader {
  const unsigned char* position;
  const unsigned char* end;
  uint64_t buffer = 0;
  unsigned count = 0;

  // Brings count to at least 56 when the input allows, else takes what is left.
  void refill() {
    if (end - position >= 8) {
      refill_from_word(position, buffer, count);
      return;
    }
    while (count <= 56 && position < end) {
      buffer |= static_cast<uint64_t>(*position++) << count;
      count += 8;
    }
  }
  bool take(unsigned bits, unsigned* value) {
    if (count < bits) {
      refill();
      if (count < bits)
        return false;
    }
    *value = static_cast<unsigned>(buffer & ((uint64_t{1} << bits) - 1));
    buffer >>= bits;
    count -= bits;
    return true;
  }
  // Drops the bits up to the byte boundary and returns the first unread byte's position;
  // the reader then starts afresh there.
  const unsigned char* align() {
    count -= count & 7;
    const unsigned char* at = position - count / 8;
    position = at;
    buffer = 0;
    count = 0;
    return at;
  }
};

// The leaf entry for the code at the bottom of bits.
inline unsigned table_entry(const uint16_t* table, uint64_t bits) {
  unsigned entry = table[bits & (first_level - 1)];
  if ((entry & link_flag) != 0) {
    unsigned width = (entry >> 9) & 15;
    entry =
        table[first_level + (entry & 0x1FF) + ((bits >> root_bits) & ((uint64_t{1} << width) - 1))];
  }
  return entry;
}

inline unsigned entry_length(unsigned entry) {
  return (entry >> 9) & 15;
}

// Decodes one symbol with table; the caller has refilled when needed. Returns -1 when the
// code runs past the available bits.
inline int decode_symbol(bit_reader& reader, const uint16_t* table) {
  unsigned entry = table_entry(table, reader.buffer);
  unsigned length = entry_length(entry);
  if (length > reader.count)
    return -1;
  reader.buffer >>= length;
  reader.count -= length;
  return entry & 0x1FF;
}

// Fixed Huffman codes of RFC 1951 in the same table layout, built once.
struct fixed_tables {
  uint16_t literal[inflate_table_entries];
  uint16_t distance[inflate_table_entries];
  bool ready;
};

const fixed_tables& get_fixed_tables() {
  static const fixed_tables tables = [] {
    fixed_tables t{};
    unsigned char lengths[288];
    uint16_t scratch[32 + 288];
    for (int i = 0; i < 144; ++i)
      lengths[i] = 8;
    for (int i = 144; i < 256; ++i)
      lengths[i] = 9;
    for (int i = 256; i < 280; ++i)
      lengths[i] = 7;
    for (int i = 280; i < 288; ++i)
      lengths[i] = 8;
    t.ready = build_inflate_table(lengths, 288, scratch, t.literal) != 0;
    for (int i = 0; i < 30; ++i)
      lengths[i] = 5;
    t.ready = t.ready && build_inflate_table(lengths, 30, scratch, t.distance) != 0;
    return t;
  }();
  return tables;
}

// Reads the code lengths of a dynamic block and builds its two tables.
bool read_dynamic_tables(bit_reader& reader, uint16_t* scratch) {
  unsigned hlit, hdist, hclen;
  if (!reader.take(5, &hlit) || !reader.take(5, &hdist) || !reader.take(4, &hclen))
    return false;
  if (hlit > 29 || hdist > 29)
    return false;
  unsigned literal_count = hlit + 257;
  unsigned total = literal_count + hdist + 1;

  auto* lengths = reinterpret_cast<unsigned char*>(scratch + code_lengths_at);
  unsigned char code_length_lengths[19] = {};
  for (unsigned i = 0; i < hclen + 4; ++i) {
    unsigned value;
    if (!reader.take(3, &value))
      return false;
    code_length_lengths[code_length_order[i]] = static_cast<unsigned char>(value);
  }
  uint16_t* code_length_table = scratch + distance_table_at;
  if (!build_inflate_table(code_length_lengths, 19, scratch + build_scratch_at, code_length_table))
    return false;

  unsigned filled = 0;
  while (filled < total) {
    if (reader.count < 15)
      reader.refill();
    int symbol = decode_symbol(reader, code_length_table);
    if (symbol < 0 || symbol > 18)
      return false;
    if (symbol < 16) {
      lengths[filled++] = static_cast<unsigned char>(symbol);
      continue;
    }
    unsigned repeat;
    unsigned char value = 0;
    if (symbol == 16) {
      if (filled == 0 || !reader.take(2, &repeat))
        return false;
      repeat += 3;
      value = lengths[filled - 1];
    } else if (symbol == 17) {
      if (!reader.take(3, &repeat))
        return false;
      repeat += 3;
    } else {
      if (!reader.take(7, &repeat))
        return false;
      repeat += 11;
    }
    if (repeat > total - filled)
      return false;
    memset(lengths + filled, value, repeat);
    filled += repeat;
  }
  if (lengths[256] == 0)
    return false;
  return build_inflate_table(lengths, literal_count, scratch + build_scratch_at,
                             scratch + literal_table_at) &&
         build_inflate_table(lengths + literal_count, hdist + 1, scratch + build_scratch_at,
                             scratch + distance_table_at);
}

// The fast loop of a block's symbols, while at least 8 input bytes and 258 bytes of output
// room remain: each refill then brings the buffer to at least 56 bits, enough for a length
// code, its extra bits, a distance code and its extra bits (15 + 5 + 15 + 13), so no symbol
// needs a bit-count check, and no literal or match can run past the output. The reader and
// the output position live in locals, which stores to the output cannot alias. Returns 1 at
// the end of the block, 0 on a corrupt code, and -1 when the careful loop must go on.
int inflate_codes_fast(bit_reader& reader, const uint16_t* literal_table,
                       const uint16_t* distance_table, unsigned char* output, size_t output_size,
                       size_t& written) {
  const unsigned char* position = reader.position;
  const unsigned char* const input_end = reader.end;
  uint64_t buffer = reader.buffer;
  unsigned count = reader.count;
  unsigned char* out = output + written;
  unsigned char* const out_end = output + output_size;
  int result = -1;
  while (input_end - position >= 8 && out_end - out >= 258) {
    if (count < 48)
      refill_from_word(position, buffer, count);
    unsigned entry = table_entry(literal_table, buffer);
    unsigned length = entry_length(entry);
    buffer >>= length;
    count -= length;
    unsigned symbol = entry & 0x1FF;
    if (symbol < 256) {
      *out++ = static_cast<unsigned char>(symbol);
      continue;
    }
    if (symbol == 256) {
      result = 1;
      break;
    }
    symbol -= 257;
    if (symbol >= 29) {
      result = 0;
      break;
    }
    unsigned extra_bits = length_extra[symbol];
    size_t match_length =
        length_base[symbol] + static_cast<unsigned>(buffer & ((uint64_t{1} << extra_bits) - 1));
    buffer >>= extra_bits;
    count -= extra_bits;

    entry = table_entry(distance_table, buffer);
    length = entry_length(entry);
    buffer >>= length;
    count -= length;
    symbol = entry & 0x1FF;
    if (symbol >= 30) {
      result = 0;
      break;
    }
    extra_bits = distance_extra[symbol];
    size_t distance =
        distance_base[symbol] + static_cast<unsigned>(buffer & ((uint64_t{1} << extra_bits) - 1));
    buffer >>= extra_bits;
    count -= extra_bits;
    if (distance > static_cast<size_t>(out - output)) {
      result = 0;
      break;
    }
    copy_match_within(out, distance, match_length, out_end);
    out += match_length;
  }
  reader.position = position;
  reader.buffer = buffer;
  reader.count = count;
  written = static_cast<size_t>(out - output);
  return result;
}

// Decodes the symbols of one Huffman-coded block: the fast loop while it can run, then
// symbol by symbol with every bit count and bound checked.
bool inflate_codes(bit_reader& reader, const uint16_t* literal_table,
                   const uint16_t* distance_table, unsigned char* output, size_t output_size,
                   size_t& written) {
  int fast =
      inflate_codes_fast(reader, literal_table, distance_table, output, output_size, written);
  if (fast >= 0)
    return fast == 1;
  for (;;) {
    if (reader.count < 48)
      reader.refill();
    int symbol = decode_symbol(reader, literal_table);
    if (symbol < 0)
      return false;
    if (symbol < 256) {
      if (written == output_size)
        return false;
      output[written++] = static_cast<unsigned char>(symbol);
      continue;
    }
    if (symbol == 256)
      return true;
    symbol -= 257;
    if (symbol >= 29)
      return false;
    unsigned extra;
    if (!reader.take(length_extra[symbol], &extra))
      return false;
    size_t length = length_base[symbol] + extra;
    if (reader.count < 15)
      reader.refill();
    int distance_symbol = decode_symbol(reader, distance_table);
    if (distance_symbol < 0 || distance_symbol >= 30)
      return false;
    if (!reader.take(distance_extra[distance_symbol], &extra))
      return false;
    size_t distance = distance_base[distance_symbol] + extra;
    if (distance > written || length > output_size - written)
      return false;
    copy_match_within(output + written, distance, length, output + output_size);
    written += length;
  }
}

uint32_t adler32(const unsigned char* data, size_t length) {
  uint32_t s1 = 1;
  uint32_t s2 = 0;
  while (length > 0) {
    size_t chunk = length < 5552 ? length : 5552;
    length -= chunk;
    // Blocks of 32 bytes add the same to both sums as 32 single steps (s2 gains 32 times
    // s1 and each byte times the steps left after it), in a form the compiler vectorizes.
    while (chunk >= 32) {
      uint32_t sum = 0, weighted = 0;
      for (unsigned i = 0; i < 32; ++i) {
        sum += data[i];
        weighted += (32 - i) * data[i];
      }
      s2 += 32 * s1 + weighted;
      s1 += sum;
      data += 32;
      chunk -= 32;
    }
    while (chunk-- > 0) {
      s1 += *data++;
      s2 += s1;
    }
    s1 %= 65521;
    s2 %= 65521;
  }
  return (s2 << 16) | s1;
}

} // namespace

int build_inflate_table(const unsigned char* code_lengths, size_t count, uint16_t* scratch,
                        uint16_t* table) {
  if (count > max_code_lengths)
    return 0;
  uint16_t* length_count = scratch;      // 16 words
  uint16_t* first_sorted = scratch + 16; // 16 words: where each length starts in sorted
  uint16_t* sorted = scratch + 32;       // count words: symbols by (length, symbol)

  for (unsigned i = 0; i <= max_code_length; ++i)
    length_count[i] = 0;
  for (size_t i = 0; i < count; ++i) {
    if (code_lengths[i] > max_code_length)
      return 0;
    ++length_count[code_lengths[i]];
  }
  unsigned used = 0;
  for (unsigned length = 1; length <= max_code_length; ++length) {
    first_sorted[length] = static_cast<uint16_t>(used);
    used += length_count[length];
  }
  unsigned sorted_count = used;
  for (size_t i = 0; i < count; ++i)
    if (code_lengths[i] != 0)
      sorted[first_sorted[code_lengths[i]]++] = static_cast<uint16_t>(i);

  // The first level is cleared here, each second-level table when it is placed.
  for (size_t i = 0; i < first_level; ++i)
    table[i] = empty_entry;

  // Canonical codes: consecutive values within a length, shortest lengths first.
  unsigned code = 0;
  unsigned previous_length = 0;
  size_t next_second_level = 0;
  unsigned group_prefix = ~0u; // first 9 bits (reversed) of the current long-code group
  unsigned group_start = 0;
  unsigned group_width = 0;
  for (unsigned k = 0; k < sorted_count; ++k) {
    unsigned symbol = sorted[k];
    unsigned length = code_lengths[symbol];
    code <<= (length - previous_length);
    previous_length = length;
    if (code >= (1u << length))
      return 0; // over-subscribed
    if (length <= root_bits) {
      unsigned reversed = reverse_bits(code, length);
      for (unsigned slot = reversed; slot < first_level; slot += 1u << length) {
        if (table[slot] != empty_entry)
          return 0;
        table[slot] = static_cast<uint16_t>(symbol | length << 9);
      }
    } else {
      unsigned prefix = reverse_bits(code >> (length - root_bits), root_bits);
      if (prefix != group_prefix) {
        // A new group: its width is that of its longest code, the last one of the group
        // in canonical order.
        unsigned last_length = length;
        unsigned probe_code = code;
        unsigned probe_length = length;
        for (unsigned j = k + 1; j < sorted_count; ++j) {
          unsigned next_length = code_lengths[sorted[j]];
          probe_code = (probe_code + 1) << (next_length - probe_length);
          probe_length = next_length;
          if ((probe_code >> (next_length - root_bits)) != (code >> (length - root_bits)))
            break;
          last_length = next_length;
        }
        group_prefix = prefix;
        group_width = last_length - root_bits;
        group_start = static_cast<unsigned>(next_second_level);
        if (next_second_level + (size_t{1} << group_width) > second_level ||
            table[prefix] != empty_entry)
          return 0;
        next_second_level += size_t{1} << group_width;
        table[prefix] = static_cast<uint16_t>(link_flag | group_width << 9 | group_start);
        for (size_t i = 0; i < (size_t{1} << group_width); ++i)
          table[first_level + group_start + i] = empty_entry;
      }
      unsigned low_length = length - root_bits;
      if (low_length > group_width)
        return 0;
      unsigned reversed = reverse_bits(code & ((1u << low_length) - 1), low_length);
      uint16_t* second = table + first_level + group_start;
      for (unsigned slot = reversed; slot < (1u << group_width); slot += 1u << low_length) {
        if (second[slot] != empty_entry)
          return 0;
        second[slot] = static_cast<uint16_t>(symbol | length << 9);
      }
    }
    ++code;
  }
  return 1;
}

int inflate_zlib_buffer(const unsigned char* input, size_t input_size, uint16_t* scratch,
                        unsigned char* output, size_t output_size) {
  const fixed_tables& fixed = get_fixed_tables();
  if (!fixed.ready)
    return 0;
  // An empty output may come without a buffer; the copies below still want a pointer.
  unsigned char no_output;
  if (output == nullptr && output_size == 0)
    output = &no_output;
  const unsigned char* position = input;
  const unsigned char* end = input + input_size;
  size_t written = 0;
  bool first = true;
  // Streams may follow each other; a stream's own trailer is passed over, and only the
  // last four bytes are compared, against the whole output.
  while (end - position > 4) {
    if (!first)
      position += 4;
    first = false;
    if (end - position < 2)
      return 0;
    unsigned header = static_cast<unsigned>(position[0]) << 8 | position[1];
    if ((position[0] & 0x0F) != 8 || (position[0] >> 4) > 7 || (position[1] & 0x20) != 0 ||
        header % 31 != 0)
      return 0;
    bit_reader reader{position + 2, end};
    unsigned last = 0;
    do {
      unsigned type;
      if (!reader.take(1, &last) || !reader.take(2, &type))
        return 0;
      if (type == 0) {
        const unsigned char* at = reader.align();
        if (end - at < 4)
          return 0;
        unsigned length = at[0] | static_cast<unsigned>(at[1]) << 8;
        unsigned complement = at[2] | static_cast<unsigned>(at[3]) << 8;
        at += 4;
        if ((length ^ 0xFFFF) != complement || length > static_cast<size_t>(end - at) ||
            length > output_size - written)
          return 0;
        memcpy(output + written, at, length);
        written += length;
        reader.position = at + length;
      } else if (type == 1) {
        if (!inflate_codes(reader, fixed.literal, fixed.distance, output, output_size, written))
          return 0;
      } else if (type == 2) {
        if (!read_dynamic_tables(reader, scratch) ||
            !inflate_codes(reader, scratch + literal_table_at, scratch + distance_table_at, output,
                           output_size, written))
          return 0;
      } else {
        return 0;
      }
    } while (!last);
    position = reader.align();
  }
  if (written != output_size || end - position != 4)
    return 0;
  uint32_t stored = static_cast<uint32_t>(end[-4]) << 24 | static_cast<uint32_t>(end[-3]) << 16 |
                    static_cast<uint32_t>(end[-2]) << 8 | end[-1];
  return adler32(output, output_size) == stored ? 1 : 0;
}

int expand_zdebug_section(backtrace_state* state, const unsigned char* section, size_t size,
                          uint16_t* scratch, error_callback on_error, void* data,
                          unsigned char** out_data, size_t* out_size) {
  *out_data = nullptr;
  *out_size = 0;
  if (size < 12 || memcmp(section, "ZLIB", 4) != 0)
    return 1;
  uint64_t expanded = 0;
  for (int i = 4; i < 12; ++i)
    expanded = expanded << 8 | section[i];
  // DEFLATE expands at most 1032:1 (a 258-byte match in two bits); a larger claim is
  // corrupt, and allocating for it could exhaust memory.
  uint64_t input = size - 12;
  if (expanded > input * 1032 + 1024)
    return 1;
  auto* output = static_cast<unsigned char*>(
      allocate_backtrace_memory(state, static_cast<size_t>(expanded), on_error, data));
  if (output == nullptr)
    return 0;
  if (!inflate_zlib_buffer(section + 12, size - 12, scratch, output,
                           static_cast<size_t>(expanded))) {
    release_backtrace_memory(state, output, static_cast<size_t>(expanded), on_error, data);
    return 1;
  }
  *out_data = output;
  *out_size = static_cast<size_t>(expanded);
  return 1;
}

int expand_zdebug_buffer(backtrace_state* state, const unsigned char* section, size_t size,
                         error_callback on_error, void* data, unsigned char** out_data,
                         size_t* out_size) {
  auto* scratch = static_cast<uint16_t*>(
      allocate_backtrace_memory(state, compressed_section_scratch_size, on_error, data));
  if (scratch == nullptr)
    return 0;
  int result =
      expand_zdebug_section(state, section, size, scratch, on_error, data, out_data, out_size);
  release_backtrace_memory(state, scratch, compressed_section_scratch_size, on_error, data);
  return result;
}

} // namespace backtrace
