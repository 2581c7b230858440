// Lookups over the generated Unicode tables: the character-name tree (exact and loose
// matching, with the algorithmic names computed rather than stored) and the identifier
// character classes with their normalization bookkeeping.
#include <algorithm>
#include <cstring>

#include "libpp/ucn.h"
#include "libutil/check.h"

namespace {

// Properties shared by a run of code points. No start is stored: a run begins one past the `end`
// of the entry before it, so the table must be sorted by `end`, without overlap, and reach
// 0x10FFFF.
struct ucnrange {
  uint16_t flags;
  // Canonical combining class; 0 marks a starter.
  uint8_t combine;
  uint8_t zero;
  uint32_t end;
};

// Two characters that compose into one. The table is sorted by `second`, so all pairs sharing a
// second character are adjacent and one binary search finds them.
struct composition_pair {
  uint32_t second;
  uint32_t first;
  uint32_t composite;
};

#include "libpp/unicode/ucnid_tables.inc"

// Bits of ucnrange::flags. The tables are included before these names exist and so cannot use
// them; the values here must agree with the table data. N99, N11 and NXX mark characters that C99,
// C11 and XID allow, but not in first place.
enum : uint16_t {
  C99 = 0x0001,
  N99 = 0x0002,
  CXX = 0x0004,
  C11 = 0x0008,
  N11 = 0x0010,
  XID = 0x0020,
  NXX = 0x0040,
  CID = 0x0080,
  NFC = 0x0100,
  NKC = 0x0200,
  CTX = 0x0400,
};

// Tree nodes store these surrogate values, which no named character has, to say that the rest of
// the name is computed. The first stands for Hangul syllables; the others index uname2c_generated.
constexpr int32_t first_marker = 0xD800;
constexpr int32_t last_marker = 0xD806;

// Jamo short names, four bytes each (NUL-padded).
constexpr char hangul_leading[19][4] = {"G",  "GG", "N", "D",  "DD", "R", "M", "B", "BB", "S",
                                        "SS", "",   "J", "JJ", "C",  "K", "T", "P", "H"};
// The position in each of these lists is the number used in the syllable arithmetic, so the order
// must not change.
constexpr char hangul_vowels[21][4] = {"A",   "AE", "YA", "YAE", "EO", "E",  "YEO",
                                       "YE",  "O",  "WA", "WAE", "OE", "YO", "U",
                                       "WEO", "WE", "WI", "YU",  "EU", "YI", "I"};
// The empty entry at index 0 stands for a syllable without a trailing consonant.
constexpr char hangul_trailing[28][4] = {"",   "G",  "GG", "GS", "N",  "NJ", "NH", "D", "L",  "LG",
                                         "LM", "LB", "LS", "LT", "LP", "LH", "M",  "B", "BS", "S",
                                         "SS", "NG", "J",  "C",  "K",  "T",  "P",  "H"};

// One decoded node of the name tree.
struct tree_node {
  // Not NUL-terminated. It may point at `single` in this same object, so a copied node would still
  // refer to the original.
  const char* fragment;
  size_t length;
  char single; // storage of a one-character fragment
  // -1 when no name ends at this node; may also be one of the markers.
  int32_t code_point;
  bool last;
  bool has_children;
  const uint8_t* children;
  // The following sibling; meaningful only while `last` is false.
  const uint8_t* next;
};

void decode_node(const uint8_t* p, tree_node* n) {
  uint8_t b0 = *p++;
  // A one-character fragment packs its character into six bits: 0xA1 holds 0x21, and 0x21 + 32 is
  // 'A'.
  if (b0 & 0x80) {
    n->single = static_cast<char>((b0 & 0x3F) + 32);
    n->fragment = &n->single;
    n->length = 1;
  } else {
    n->length = b0 & 0x3F;
    n->fragment = uname2c_dict + (p[0] | (p[1] << 8));
    p += 2;
  }
  n->code_point = -1;
  n->last = false;
  n->has_children = true;
  // Three bytes carry a 21-bit code point and two flags: 61 00 40 means U+0061, last sibling, no
  // children. A node without them always has children.
  if (b0 & 0x40) {
    n->code_point = p[0] | (p[1] << 8) | ((p[2] & 0x1F) << 16);
    n->last = (p[2] & 0x40) != 0;
    n->has_children = (p[2] & 0x80) != 0;
    p += 3;
  }
  n->children = nullptr;
  if (n->has_children) {
    size_t offset = 0;
    int shift = 0;
    uint8_t b;
    // Seven bits per byte, lowest first, with the high bit meaning more follow: 85 01 is 5 + 128 =
    // 133. The offset counts from the byte after it.
    do {
      b = *p++;
      offset |= static_cast<size_t>(b & 0x7F) << shift;
      shift += 7;
    } while (b & 0x80);
    n->children = p + offset;
  }
  n->next = p;
  // A node without a code point has no flag byte to say it is last, so a 0xFF after it ends the
  // siblings. As a node, 0xFF would begin with an underscore, which no character name contains.
  if (n->code_point == -1 && *p == 0xFF)
    n->last = true;
}

bool is_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The caller's count may include a NUL, as in the calls with "" and 1 that end a name. Empty text
// leaves `last` as it was.
void append_text(canonical_name_out* out, const char* text, size_t n) {
  KOB_CHECK(static_cast<size_t>(out->limit - out->cursor) >= n);
  memcpy(out->cursor, text, n);
  out->cursor += n;
  if (n > 0)
    out->last = text[n - 1];
}

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// Picks the longest short name that begins the key (the first of equal length wins; the
// empty name always matches). Answers its index, or -1.
template <size_t N>
int longest_jamo(const char (&names)[N][4], const char* key, size_t length, size_t* used) {
  int best = -1;
  size_t best_length = 0;
  for (size_t i = 0; i < N; i++) {
    size_t n = strlen(names[i]);
    // Longest match without backing off: for "GGA" both "G" and "GG" fit and "GG" wins. The test
    // for -1 lets an empty name be taken at all.
    if (n <= length && memcmp(key, names[i], n) == 0 && (best == -1 || n > best_length)) {
      best = static_cast<int>(i);
      best_length = n;
    }
  }
  *used = best_length;
  return best;
}

// The name after an algorithmic prefix. With `out` the canonical text of the prefix has
// been written and the rest is appended, NUL-terminated.
int32_t lookup_algorithmic(int32_t marker, const char* key, size_t length,
                           canonical_name_out* out) {
  if (marker == first_marker) {
    size_t used[3];
    int lead = longest_jamo(hangul_leading, key, length, &used[0]);
    if (lead < 0)
      return -1;
    int vowel = longest_jamo(hangul_vowels, key + used[0], length - used[0], &used[1]);
    if (vowel < 0)
      return -1;
    size_t before_trail = used[0] + used[1];
    int trail = longest_jamo(hangul_trailing, key + before_trail, length - before_trail, &used[2]);
    // Unused characters mean the key is no syllable name. Nothing has been written to `out` yet,
    // so failing here leaves it unchanged.
    if (trail < 0 || before_trail + used[2] != length)
      return -1;
    if (out) {
      append_text(out, hangul_leading[lead], used[0]);
      append_text(out, hangul_vowels[vowel], used[1]);
      append_text(out, hangul_trailing[trail], used[2]);
      append_text(out, "", 1);
    }
    // 588 is 21 vowels times 28 trailing entries. "GAG" has indices 0, 0 and 1, giving U+AC01.
    return 0xAC00 + lead * 588 + vowel * 28 + trail;
  }
  if (length != 4 && length != 5)
    return -1;
  int32_t value = 0;
  for (size_t i = 0; i < length; i++) {
    int d = hex_value(key[i]);
    if (d < 0)
      return -1;
    value = value * 16 + d;
  }
  // Inclusive low and high pairs, ended by a zero; digits outside them name no character of this
  // prefix.
  for (const uint32_t* r = uname2c_pairs + uname2c_generated[marker - first_marker]; *r != 0;
       r += 2) {
    if (static_cast<uint32_t>(value) >= r[0] && static_cast<uint32_t>(value) <= r[1]) {
      if (out) {
        append_text(out, key, length);
        append_text(out, "", 1);
      }
      return value;
    }
  }
  return -1;
}

// Follows a single path without backtracking. This relies on siblings being in byte order and on
// no two of them fitting the same key.
int32_t lookup_exact(const char* key, size_t length, const uint8_t* p) {
  for (;;) {
    tree_node n;
    decode_node(p, &n);
    size_t m = std::min(n.length, length);
    int c = memcmp(key, n.fragment, m);
    if (c < 0)
      return -1;
    if (c > 0) {
      if (n.last)
        return -1;
      p = n.next;
      continue;
    }
    if (length < n.length)
      return -1;
    key += n.length;
    length -= n.length;
    // Tested before the end of the key, since a marker must never be answered as a code point.
    if (n.code_point >= first_marker && n.code_point <= last_marker)
      return lookup_algorithmic(n.code_point, key, length, nullptr);
    if (length == 0)
      return n.code_point;
    if (!n.has_children)
      return -1;
    p = n.children;
  }
}

// Matches the fragment against the start of the reduced key, skipping its spaces and its
// medial hyphens. Answers the number of key characters used, or -1.
ptrdiff_t match_loose(const tree_node& n, char before, const char* key, size_t length) {
  size_t used = 0;
  for (size_t i = 0; i < n.length; i++) {
    char ch = n.fragment[i];
    // `before` is the last canonical character written, so a hyphen that opens a fragment can
    // still be judged by what precedes it.
    char prev = i == 0 ? before : n.fragment[i - 1];
    if (ch == ' ')
      continue;
    // A hyphen closing the fragment is judged by the character before it alone, as the next one
    // lies in another node.
    if (ch == '-' && is_alnum(prev) && (i + 1 == n.length || is_alnum(n.fragment[i + 1])))
      continue;
    if (used == length || key[used] != ch)
      return -1;
    used++;
  }
  return static_cast<ptrdiff_t>(used);
}

// Depth is bounded by the depth of the tree (names are at most 88 characters long).
int32_t lookup_loose(const char* key, size_t length, const uint8_t* p, canonical_name_out* out) {
  for (;;) {
    tree_node n;
    decode_node(p, &n);
    ptrdiff_t used = match_loose(n, out->last, key, length);
    // Zero is a match too: a fragment of one space uses no key characters.
    if (used >= 0) {
      size_t rest = length - static_cast<size_t>(used);
      // Several siblings can fit a reduced key, so a failed branch must be undone before the next
      // is tried; otherwise its text would remain in the canonical name.
      char* saved_cursor = out->cursor;
      char saved_last = out->last;
      if (n.code_point >= first_marker && n.code_point <= last_marker) {
        append_text(out, n.fragment, n.length);
        int32_t result = lookup_algorithmic(n.code_point, key + used, rest, out);
        if (result != -1)
          return result;
      } else if (rest == 0) {
        if (n.code_point != -1) {
          append_text(out, n.fragment, n.length);
          append_text(out, "", 1);
          return n.code_point;
        }
      } else if (n.has_children) {
        append_text(out, n.fragment, n.length);
        int32_t result = lookup_loose(key + used, rest, n.children, out);
        if (result != -1)
          return result;
      }
      out->cursor = saved_cursor;
      out->last = saved_last;
    }
    if (n.last)
      return -1;
    p = n.next;
  }
}

const ucnrange& find_range(cppchar_t c) {
  const ucnrange* end = ucnranges + ucnranges_length;
  // Finds the first entry whose end is not below c. Callers must refuse values above 0x10FFFF
  // first.
  const ucnrange* r = std::lower_bound(
      ucnranges, end, c, [](const ucnrange& entry, cppchar_t v) { return entry.end < v; });
  KOB_CHECK(r != end);
  return *r;
}

} // namespace

const uint8_t* uname2c_root() {
  return uname2c_tree;
}

int32_t lookup_unicode_name(const char* name, size_t length, const uint8_t* node,
                            canonical_name_out* out) {
  if (out == nullptr)
    return lookup_exact(name, length, node);
  return lookup_loose(name, length, node, out);
}

// Reduces the name as the tree comparison does, so "latin small-letter_a" becomes
// "LATINSMALLLETTERA". When the answer is -1, `canonical` may hold leftovers of failed branches.
int32_t _cpp_uname2c_uax44_lm2(const char* name, size_t length, char* canonical) {
  char reduced[uname_max_length];
  size_t n = 0;
  for (size_t i = 0; i < length; i++) {
    char c = name[i];
    if (c == '_' || c == ' ')
      continue;
    // Neighbours are taken from the text as written, so a hyphen next to a space or underscore is
    // kept.
    if (c == '-' && i > 0 && i + 1 < length && is_alnum(name[i - 1]) && is_alnum(name[i + 1]))
      continue;
    // A longer key cannot match any name, and going on would overrun the array.
    if (n == uname_max_length)
      return -1;
    reduced[n++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  static const char o_e[] = "HANGULJUNGSEONGO-E";
  // Spelled "O -E", the hyphen survives the reduction, while the tree side drops it; here it is
  // removed so that the lookup succeeds.
  if (n == sizeof o_e - 1 && memcmp(reduced, o_e, n) == 0) {
    reduced[n - 2] = 'E';
    n--;
  }
  canonical_name_out out{canonical, canonical + uname_max_length + 1, ' '};
  int32_t result = lookup_loose(reduced, n, uname2c_tree, &out);
  if (result == 0x1180) {
    // HANGUL JUNGSEONG O-E and HANGUL JUNGSEONG OE reduce alike; the written hyphen decides.
    size_t i = length;
    // Steps back over separators to the final E, then over those before it, to see whether a
    // hyphen was written. With one the answer stays U+1180; without one it becomes U+116C and the
    // canonical text is replaced.
    while (i > 0 && (name[i - 1] == ' ' || name[i - 1] == '_'))
      i--;
    KOB_CHECK(i > 0 && (name[i - 1] == 'E' || name[i - 1] == 'e'));
    i--;
    while (i > 0 && (name[i - 1] == ' ' || name[i - 1] == '_'))
      i--;
    if (i == 0 || name[i - 1] != '-') {
      result = 0x116C;
      static const char oe[] = "HANGUL JUNGSEONG OE";
      memcpy(canonical, oe, sizeof oe);
    }
  }
  return result;
}

int check_ucn_in_identifier(cpp_processor* reader, cppchar_t c, normalize_state* state) {
  if (c > 0x10FFFF)
    return 0;
  const ucnrange& entry = find_range(c);
  const cpp_option_set& opts = reader->options;
  // Outside pedantic mode a character passes if any of the standards allows it; pedantic mode
  // narrows this to the one in force.
  uint16_t valid = C99 | CXX | C11 | XID;
  uint16_t not_start = 0;
  if (opts.pedantic_mode) {
    if (opts.xid_rules) {
      valid = XID;
      not_start = NXX;
    } else if (opts.c11_identifier_chars) {
      valid = C11;
      not_start = N11;
    } else if (opts.c99) {
      valid = C99;
      not_start = N99;
    }
  }
  // Returns before the state is touched, so a refused character leaves no trace in it.
  if (!(entry.flags & valid))
    return 0;

  auto raise = [state](norm_level level) {
    if (state->level < level)
      state->level = level;
  };
  // Marks out of canonical order, such as class 220 after class 230, cannot be normalized text.
  if (entry.combine != 0 && entry.combine < state->last_class) {
    raise(normalized_none);
  } else if (entry.flags & CTX) {
    // Hangul jamo compose algorithmically, not through the composition pairs: a vowel
    // after a leading consonant, or a trailing consonant after a syllable without one;
    // after anything else they compose with nothing.
    if (c >= 0x1161 && c <= 0x1175) {
      // A leading consonant and a vowel would compose: U+1100 and U+1161 make U+AC00.
      if (state->last_starter >= 0x1100 && state->last_starter <= 0x1112)
        raise(normalized_identifier_C);
    } else if (c >= 0x11A8 && c <= 0x11C2) {
      // A remainder of 0 means the syllable has no trailing consonant yet, so U+AC00 and U+11A8
      // would make U+AC01.
      if (state->last_starter >= 0xAC00 && state->last_starter <= 0xD7A3 &&
          (state->last_starter - 0xAC00) % 28 == 0)
        raise(normalized_identifier_C);
    } else {
      const composition_pair* end = composition_pairs + composition_pairs_length;
      const composition_pair* p =
          std::lower_bound(composition_pairs, end, c,
                           [](const composition_pair& e, cppchar_t v) { return e.second < v; });
      if (p == end || p->second != c) {
        cpp_report(reader, level_internal, "Character %x might not be NFKC", c);
      } else {
        // Composing with the last starter means the text is not in composed form; one matching
        // pair settles it.
        for (; p != end && p->second == c; ++p) {
          if (p->first == state->last_starter) {
            raise(normalized_none);
            break;
          }
        }
      }
    }
  } else if (entry.flags & NKC) {
    // already NFKC
  } else if (entry.flags & NFC) {
    raise(normalized_C);
  } else if (entry.flags & CID) {
    raise(normalized_identifier_C);
  } else {
    raise(normalized_none);
  }
  // Marks do not replace the starter, so later marks are still checked against the same base.
  if (entry.combine == 0)
    state->last_starter = c;
  state->last_class = entry.combine;

  if (opts.pedantic_mode)
    return (entry.flags & not_start) ? 2 : 1;
  // One standard that allows the character in first place is enough here, matching the wide
  // acceptance above.
  bool may_start = ((entry.flags & C99) && !(entry.flags & N99)) || (entry.flags & CXX) ||
                   ((entry.flags & C11) && !(entry.flags & N11)) ||
                   ((entry.flags & XID) && !(entry.flags & NXX));
  return may_start ? 1 : 2;
}

// ASCII is answered without the table; the underscore counts as continue-only.
int xid_property(cppchar_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
    return 3;
  if ((c >= '0' && c <= '9') || c == '_')
    return 2;
  if (c > 0x10FFFF)
    return 0;
  const ucnrange& entry = find_range(c);
  // Tested before XID, because an entry with both bits may continue an identifier but not start
  // one.
  if (entry.flags & NXX)
    return 2;
  if (entry.flags & XID)
    return 3;
  return 0;
}
