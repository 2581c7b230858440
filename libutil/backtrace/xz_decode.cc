// Mini debug info: an xz stream holding one block with one LZMA2 filter, decoded into a
// buffer of the size the stream's index announces. The output is also the LZMA dictionary,
// so the only other memory is the probability model. Stream header and footer, index,
// block header and block check (CRC-32 or CRC-64) are all verified; every size from the
// stream is checked against the bytes actually present before it is used.
#include "libutil/backtrace/decompress.h"

#include <cstring>

#include "libutil/backtrace/copy_match.h"
#include "libutil/backtrace/memory.h"

namespace backtrace {
namespace {

// Probability model layout (11-bit probabilities in 16-bit words).
constexpr unsigned states = 12;
constexpr unsigned max_position_states = 16;
constexpr size_t is_match_at = 0;
constexpr size_t is_rep_at = is_match_at + states * max_position_states;
constexpr size_t is_rep0_at = is_rep_at + states;
constexpr size_t is_rep1_at = is_rep0_at + states;
constexpr size_t is_rep2_at = is_rep1_at + states;
constexpr size_t is_rep0_long_at = is_rep2_at + states;
constexpr size_t distance_slot_at = is_rep0_long_at + states * max_position_states;
constexpr size_t distance_special_at = distance_slot_at + 4 * 64;
constexpr size_t distance_align_at = distance_special_at + 114;
// A length coder: choice, choice 2, 16 low trees of 8, 16 middle trees of 8, one high of 256.
constexpr size_t length_coder_size = 2 + 16 * 8 + 16 * 8 + 256;
constexpr size_t match_length_at = distance_align_at + 16;
constexpr size_t rep_length_at = match_length_at + length_coder_size;
constexpr size_t literal_at = rep_length_at + length_coder_size;
constexpr size_t literal_coder_size = 0x300;
constexpr size_t model_entries = literal_at + 16 * literal_coder_size;
static_assert(literal_at == 1846 && model_entries == 14134, "probability model layout");

constexpr uint16_t probability_half = 1024;
constexpr unsigned probability_bits = 11;
constexpr unsigned move_bits = 5;
constexpr uint32_t top_value = 1u << 24;

uint32_t read_le32(const unsigned char* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint64_t read_le64(const unsigned char* p) {
  return read_le32(p) | static_cast<uint64_t>(read_le32(p + 4)) << 32;
}

// Range decoder over one LZMA chunk. Reading past the chunk marks it as overrun; the
// decoded bytes are then discarded.
struct range_decoder {
  const unsigned char* position;
  const unsigned char* end;
  uint32_t range;
  uint32_t code;
  bool overrun;

  void start(const unsigned char* begin, const unsigned char* chunk_end) {
    // The first byte is always 0 and carries nothing; the code is the next four.
    code = static_cast<uint32_t>(begin[1]) << 24 | static_cast<uint32_t>(begin[2]) << 16 |
           static_cast<uint32_t>(begin[3]) << 8 | begin[4];
    position = begin + 5;
    end = chunk_end;
    range = 0xFFFFFFFFu;
    overrun = false;
  }
  __attribute__((always_inline)) void normalize() {
    if (range < top_value) {
      range <<= 8;
      code <<= 8;
      if (position < end)
        code |= *position++;
      else
        overrun = true;
    }
  }
  // Whether the chunk ended as the encoder's flush leaves it: once the range is normalized,
  // the chunk's last byte has been shifted in and the code is 0. Bytes no symbol needed, or
  // a code left over, mean that the chunk's sizes or its data are damaged, even though the
  // output was filled.
  bool finished() {
    normalize();
    return !overrun && position == end && code == 0;
  }
};

__attribute__((always_inline)) inline unsigned decode_range_bit(range_decoder& rc,
                                                                uint16_t* probability) {
  rc.normalize();
  uint32_t bound = (rc.range >> probability_bits) * *probability;
  if (rc.code < bound) {
    rc.range = bound;
    *probability = static_cast<uint16_t>(*probability +
                                         (((1u << probability_bits) - *probability) >> move_bits));
    return 0;
  }
  rc.range -= bound;
  rc.code -= bound;
  *probability = static_cast<uint16_t>(*probability - (*probability >> move_bits));
  return 1;
}

// bits bits, most significant first, through the tree of probabilities at tree[1..].
__attribute__((always_inline)) inline unsigned decode_bit_tree(range_decoder& rc, uint16_t* tree,
                                                               unsigned bits) {
  unsigned symbol = 1;
  for (unsigned i = 0; i < bits; ++i)
    symbol = (symbol << 1) | decode_range_bit(rc, tree + symbol);
  return symbol - (1u << bits);
}

// The same tree read least significant bit first.
__attribute__((always_inline)) inline unsigned
decode_reverse_bit_tree(range_decoder& rc, uint16_t* tree, unsigned bits) {
  unsigned symbol = 1;
  unsigned result = 0;
  for (unsigned i = 0; i < bits; ++i) {
    unsigned bit = decode_range_bit(rc, tree + symbol);
    symbol = (symbol << 1) | bit;
    result |= bit << i;
  }
  return result;
}

__attribute__((always_inline)) inline unsigned decode_direct_bits(range_decoder& rc,
                                                                  unsigned bits) {
  unsigned result = 0;
  for (unsigned i = 0; i < bits; ++i) {
    rc.normalize();
    rc.range >>= 1;
    unsigned bit = rc.code >= rc.range ? 1 : 0;
    if (bit != 0)
      rc.code -= rc.range;
    result = (result << 1) | bit;
  }
  return result;
}

// Length of a match, 0-based (the real length is 2 more).
__attribute__((always_inline)) inline unsigned
decode_match_length(range_decoder& rc, uint16_t* coder, unsigned position_state) {
  if (decode_range_bit(rc, coder) == 0)
    return decode_bit_tree(rc, coder + 2 + position_state * 8 - 1, 3);
  if (decode_range_bit(rc, coder + 1) == 0)
    return 8 + decode_bit_tree(rc, coder + 2 + 16 * 8 + position_state * 8 - 1, 3);
  return 16 + decode_bit_tree(rc, coder + 2 + 2 * 16 * 8 - 1, 8);
}

// Decoder state that lives across LZMA2 chunks.
struct lzma_state {
  uint16_t* model;
  unsigned state = 0;
  uint32_t rep[4] = {0, 0, 0, 0};
  unsigned lc = 0, lp = 0, pb = 0;
  bool have_properties = false;
  size_t dictionary_start = 0;

  void reset() {
    for (size_t i = 0; i < model_entries; ++i)
      model[i] = probability_half;
    state = 0;
    rep[0] = rep[1] = rep[2] = rep[3] = 0;
  }
};

// Decodes one LZMA chunk of the given uncompressed size into output at *written.
// output_end ends the whole output: match copies may write ahead up to it.
bool decode_lzma_chunk(lzma_state& lz, range_decoder& decoder, unsigned char* output,
                       const unsigned char* output_end, size_t* written, size_t chunk_size) {
  // The decoder and the distances are worked on in locals: stores to the output may alias
  // anything reached through a pointer, and would force them back to memory at every byte.
  range_decoder rc = decoder;
  uint16_t* model = lz.model;
  size_t pos = *written;
  size_t chunk_end = pos + chunk_size;
  unsigned state = lz.state;
  uint32_t rep[4] = {lz.rep[0], lz.rep[1], lz.rep[2], lz.rep[3]};
  unsigned pb_mask = (1u << lz.pb) - 1;
  unsigned lp_mask = (1u << lz.lp) - 1;
  unsigned lc = lz.lc;
  size_t dictionary_start = lz.dictionary_start;

  while (pos < chunk_end) {
    if (rc.overrun)
      return false;
    unsigned position_state = static_cast<unsigned>(pos) & pb_mask;
    if (decode_range_bit(rc, model + is_match_at + state * max_position_states + position_state) ==
        0) {
      unsigned previous = pos > dictionary_start ? output[pos - 1] : 0;
      uint16_t* coder = model + literal_at +
                        literal_coder_size * (((static_cast<unsigned>(pos) & lp_mask) << lc) +
                                              (previous >> (8 - lc)));
      unsigned symbol = 1;
      if (state < 7) {
#pragma clang loop unroll(full)
        for (int i = 0; i < 8; ++i)
          symbol = (symbol << 1) | decode_range_bit(rc, coder + symbol);
      } else {
        // After a match the literal is coded against the byte at the last distance: while
        // its bits agree with the match byte's, they use the second half of the coder (and
        // its upper quarter after a match bit of 1); from the first difference on, the
        // first half. offset is 0x100 while they agree and 0 after, so every bit takes the
        // same steps.
        size_t distance = static_cast<size_t>(rep[0]) + 1;
        if (distance > pos - dictionary_start)
          return false;
        unsigned match_byte = output[pos - distance];
        unsigned offset = 0x100;
#pragma clang loop unroll(full)
        for (int i = 0; i < 8; ++i) {
          match_byte <<= 1;
          unsigned match_bit = match_byte & offset;
          unsigned bit = decode_range_bit(rc, coder + offset + match_bit + symbol);
          symbol = (symbol << 1) | bit;
          offset &= bit != 0 ? match_bit : ~match_bit;
        }
      }
      output[pos++] = static_cast<unsigned char>(symbol);
      state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
      continue;
    }

    unsigned length;
    if (decode_range_bit(rc, model + is_rep_at + state) == 0) {
      // A match with a new distance.
      length = decode_match_length(rc, model + match_length_at, position_state);
      state = state < 7 ? 7 : 10;
      unsigned length_state = length < 3 ? length : 3;
      unsigned slot = decode_bit_tree(rc, model + distance_slot_at + length_state * 64 - 1, 6);
      uint32_t distance;
      if (slot < 4) {
        distance = slot;
      } else {
        unsigned direct = (slot >> 1) - 1;
        distance = (2u | (slot & 1)) << direct;
        if (slot < 14) {
          // distance >= slot for every slot from 4 on, so the index never goes negative.
          distance += decode_reverse_bit_tree(
              rc, model + (distance_special_at - 1) + (distance - slot), direct);
        } else {
          distance += decode_direct_bits(rc, direct - 4) << 4;
          distance += decode_reverse_bit_tree(rc, model + distance_align_at - 1, 4);
        }
      }
      rep[3] = rep[2];
      rep[2] = rep[1];
      rep[1] = rep[0];
      rep[0] = distance;
    } else if (decode_range_bit(rc, model + is_rep0_at + state) == 0) {
      if (decode_range_bit(rc, model + is_rep0_long_at + state * max_position_states +
                                   position_state) == 0) {
        // A single byte at the last distance.
        state = state < 7 ? 9 : 11;
        size_t distance = static_cast<size_t>(rep[0]) + 1;
        if (distance > pos - dictionary_start)
          return false;
        output[pos] = output[pos - distance];
        ++pos;
        continue;
      }
      length = decode_match_length(rc, model + rep_length_at, position_state);
      state = state < 7 ? 8 : 11;
    } else {
      uint32_t distance;
      if (decode_range_bit(rc, model + is_rep1_at + state) == 0) {
        distance = rep[1];
      } else {
        if (decode_range_bit(rc, model + is_rep2_at + state) == 0) {
          distance = rep[2];
        } else {
          distance = rep[3];
          rep[3] = rep[2];
        }
        rep[2] = rep[1];
      }
      rep[1] = rep[0];
      rep[0] = distance;
      length = decode_match_length(rc, model + rep_length_at, position_state);
      state = state < 7 ? 8 : 11;
    }

    size_t distance = static_cast<size_t>(rep[0]) + 1;
    size_t match_length = length + 2;
    // The end-of-stream marker (distance all ones) also fails here: LZMA2 does not use it.
    if (distance > pos - dictionary_start || match_length > chunk_end - pos)
      return false;
    copy_match_within(output + pos, distance, match_length, output_end);
    pos += match_length;
  }
  if (!rc.finished())
    return false;
  decoder = rc;
  lz.state = state;
  memcpy(lz.rep, rep, sizeof rep);
  *written = pos;
  return true;
}

bool decode_lzma2(lzma_state& lz, const unsigned char* p, const unsigned char* end,
                  unsigned char* output, size_t output_size, const unsigned char** data_end) {
  size_t written = 0;
  for (;;) {
    if (p >= end)
      return false;
    unsigned control = *p++;
    if (control == 0)
      break;
    if (control == 1 || control == 2) {
      if (end - p < 2)
        return false;
      size_t size = (static_cast<size_t>(p[0]) << 8 | p[1]) + 1;
      p += 2;
      if (size > static_cast<size_t>(end - p) || size > output_size - written)
        return false;
      if (control == 1)
        lz.dictionary_start = written;
      memcpy(output + written, p, size);
      written += size;
      p += size;
      continue;
    }
    if (control < 0x80)
      return false;
    if (end - p < 4)
      return false;
    size_t unpacked =
        ((static_cast<size_t>(control & 0x1F) << 16) | static_cast<size_t>(p[0]) << 8 | p[1]) + 1;
    size_t packed = (static_cast<size_t>(p[2]) << 8 | p[3]) + 1;
    p += 4;
    if (control >= 0xE0)
      lz.dictionary_start = written;
    if (control >= 0xC0) {
      if (p >= end)
        return false;
      unsigned properties = *p++;
      if (properties > 224)
        return false;
      lz.pb = properties / 45;
      lz.lp = (properties % 45) / 9;
      lz.lc = properties % 9;
      if (lz.lc + lz.lp > 4)
        return false;
      lz.have_properties = true;
    }
    if (!lz.have_properties)
      return false;
    if (control >= 0xA0)
      lz.reset();
    if (packed < 5 || packed > static_cast<size_t>(end - p) || unpacked > output_size - written)
      return false;
    range_decoder rc;
    rc.start(p, p + packed);
    if (!decode_lzma_chunk(lz, rc, output, output + output_size, &written, unpacked))
      return false;
    p += packed;
  }
  if (written != output_size)
    return false;
  *data_end = p;
  return true;
}

// A container integer: 7 bits per byte, low groups first, at most 9 bytes.
bool read_xz_number(const unsigned char** cursor, const unsigned char* end, uint64_t* value) {
  uint64_t result = 0;
  for (unsigned i = 0; i < 9; ++i) {
    if (*cursor >= end)
      return false;
    unsigned byte = *(*cursor)++;
    result |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) {
      *value = result;
      return true;
    }
  }
  return false;
}

constexpr unsigned char stream_magic[6] = {0xFD, '7', 'z', 'X', 'Z', 0x00};

} // namespace

int unpack_mini_debug_info(backtrace_state* state, const unsigned char* compressed, size_t size,
                           error_callback on_error, void* data, unsigned char** out_image,
                           size_t* out_size) {
  *out_image = nullptr;
  *out_size = 0;
  if (size < 24)
    return 0;
  // Stream header.
  if (memcmp(compressed, stream_magic, 6) != 0 || compressed[6] != 0 || compressed[7] > 7 ||
      update_crc32(compressed + 6, 2) != read_le32(compressed + 8))
    return 0;
  unsigned check_type = compressed[7];

  // Stream footer.
  const unsigned char* footer = compressed + size - 12;
  if (footer[10] != 'Y' || footer[11] != 'Z' || footer[8] != 0 || footer[9] != check_type ||
      update_crc32(footer + 4, 6) != read_le32(footer))
    return 0;
  uint64_t index_size = (static_cast<uint64_t>(read_le32(footer + 4)) + 1) * 4;
  if (index_size > size - 24)
    return 0;

  // Index: one record, or none for an empty stream.
  const unsigned char* index = footer - index_size;
  const unsigned char* p = index;
  uint64_t records, unpadded = 0, uncompressed = 0;
  if (*p++ != 0 || !read_xz_number(&p, footer, &records) || records > 1)
    return 0;
  if (records == 1 &&
      (!read_xz_number(&p, footer, &unpadded) || !read_xz_number(&p, footer, &uncompressed)))
    return 0;
  while ((p - index) % 4 != 0) {
    if (p >= footer || *p != 0)
      return 0;
    ++p;
  }
  if (footer - p != 4 || update_crc32(index, static_cast<size_t>(p - index)) != read_le32(p))
    return 0;
  // An empty stream has nothing between its header and its index. The index is checked
  // first: a damaged record count must not pass for an empty stream.
  if (records == 0)
    return index == compressed + 12 ? 1 : 0;

  // The block must fill the space between the stream header and the index exactly.
  uint64_t block_space = static_cast<uint64_t>(index - compressed) - 12;
  if (unpadded == 0 || unpadded > block_space || ((unpadded + 3) & ~uint64_t{3}) != block_space)
    return 0;
  // LZMA2 produces at most 2 MiB per chunk and a chunk takes at least 10 bytes; a larger
  // claim is corrupt and must not drive the allocation.
  if (uncompressed == 0 || uncompressed > (block_space / 10 + 1) * (uint64_t{2} << 20))
    return 0;

  // Block header.
  const unsigned char* block = compressed + 12;
  const unsigned char* block_end = index;
  size_t header_size = (static_cast<size_t>(block[0]) + 1) * 4;
  if (block[0] == 0 || header_size > static_cast<size_t>(block_end - block))
    return 0;
  const unsigned char* header_end = block + header_size - 4;
  unsigned flags = block[1];
  if ((flags & 0x3F) != 0)
    return 0; // reserved bits set, or more than one filter
  p = block + 2;
  uint64_t ignored, filter, property_size;
  if ((flags & 0x40) != 0 && !read_xz_number(&p, header_end, &ignored))
    return 0;
  if ((flags & 0x80) != 0 && !read_xz_number(&p, header_end, &ignored))
    return 0;
  if (!read_xz_number(&p, header_end, &filter) || filter != 0x21 ||
      !read_xz_number(&p, header_end, &property_size) || property_size != 1 || p >= header_end ||
      *p++ > 40)
    return 0;
  for (; p < header_end; ++p)
    if (*p != 0)
      return 0;
  if (update_crc32(block, header_size - 4) != read_le32(header_end))
    return 0;

  size_t check_size = check_type == 0 ? 0 : check_type == 1 ? 4 : check_type == 4 ? 8 : SIZE_MAX;
  if (check_size == SIZE_MAX)
    return 0;

  auto image_size = static_cast<size_t>(uncompressed);
  auto* image =
      static_cast<unsigned char*>(allocate_backtrace_memory(state, image_size, on_error, data));
  if (image == nullptr)
    return 0;
  constexpr size_t model_bytes = model_entries * sizeof(uint16_t);
  auto* model =
      static_cast<uint16_t*>(allocate_backtrace_memory(state, model_bytes, on_error, data));
  if (model == nullptr) {
    release_backtrace_memory(state, image, image_size, on_error, data);
    return 0;
  }
  lzma_state lz;
  lz.model = model;
  lz.reset();

  const unsigned char* data_end = nullptr;
  bool ok = decode_lzma2(lz, block + header_size, block_end, image, image_size, &data_end);
  release_backtrace_memory(state, model, model_bytes, on_error, data);
  if (ok) {
    // Block padding, then the check; together they must end where the index begins.
    p = data_end;
    while (ok && (p - block) % 4 != 0) {
      ok = p < block_end && *p == 0;
      ++p;
    }
    ok = ok && static_cast<size_t>(block_end - p) == check_size &&
         static_cast<uint64_t>(data_end - block) + check_size == unpadded;
    if (ok && check_type == 1)
      ok = update_crc32(image, image_size) == read_le32(p);
    else if (ok && check_type == 4)
      ok = update_crc64(image, image_size) == read_le64(p);
  }
  if (!ok) {
    release_backtrace_memory(state, image, image_size, on_error, data);
    return 0;
  }
  *out_image = image;
  *out_size = image_size;
  return 1;
}

int unpack_xz_buffer(backtrace_state* state, const unsigned char* compressed, size_t size,
                     error_callback on_error, void* data, unsigned char** out_image,
                     size_t* out_size) {
  return unpack_mini_debug_info(state, compressed, size, on_error, data, out_image, out_size);
}

} // namespace backtrace
