// Lookups in the generated documentation URL table.
#include "options/doc_urls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "libutil/memory.h"

#ifndef KOB_DOCUMENTATION_ROOT_URL
#define KOB_DOCUMENTATION_ROOT_URL ""
#endif
const char* const option_documentation_root = KOB_DOCUMENTATION_ROOT_URL;

// Language rows are tried in this order before the general row.
static const uint16_t language_order[] = {option_url_algol68, option_url_d, option_url_fortran};

const char* option_url_suffix_from_table(size_t index, unsigned language_mask) {
  if (index >= option_count)
    return nullptr;
  const option_url_row* end = option_url_rows + option_url_row_count;
  // The binary search relies on the rows being sorted by index. It stops at the first row of this
  // index or, if there is none, where one would stand; then first equals last and the row loops
  // find nothing.
  const option_url_row* first =
      std::lower_bound(option_url_rows, end, index,
                       [](const option_url_row& row, size_t i) { return row.index < i; });
  const option_url_row* last = first;
  while (last != end && last->index == index)
    last++;
  for (uint16_t condition : language_order) {
    // The order of language_order decides, not the mask: with both the D and the Fortran bit set,
    // a D row wins over a Fortran one.
    if (!(language_mask & condition))
      continue;
    for (const option_url_row* row = first; row != last; row++)
      if (row->language_condition == condition)
        return row->suffix;
  }
  for (const option_url_row* row = first; row != last; row++)
    if (row->language_condition == 0)
      return row->suffix;
  return nullptr;
}

option_url_suffix option_url_fallback(size_t index, unsigned language_mask) {
  if (const char* suffix = option_url_suffix_from_table(index, language_mask))
    return {suffix, false};
  // The lookup returns null both for an index out of range and for an option without a row, so the
  // bound is checked again before option_table is read.
  if (index >= option_count)
    return {nullptr, false};
  // Fortran-only warnings without an entry of their own are described on the Fortran
  // manual's warning page; the anchor there is the option as written.
  uint32_t flags = option_table[index].class_flags;
  const uint32_t fortran = 1u << 8, c = 1u << 4, cxx = 1u << 5;
  if ((flags & fortran) && !(flags & (c | cxx))) {
    const char* text = option_table[index].option_text;
    static const char page[] = "olmfortran/Error-and-Warning-Options.html#index";
    // sizeof page already counts the terminator: 47 characters of page, 5 of an option text such
    // as -Wfoo and the final null make 48 + 5 = 53 bytes.
    size_t size = sizeof page + std::strlen(text);
    char* url = static_cast<char*>(malloc_or_exit(size));
    std::memcpy(url, page, sizeof page - 1);
    std::strcpy(url + sizeof page - 1, text);
    return {url, true};
  }
  return {nullptr, false};
}

char* option_documentation_url(size_t index, unsigned language_mask) {
  if (index == 0)
    return nullptr;
  option_url_suffix suffix = option_url_fallback(index, language_mask);
  if (!suffix.text)
    return nullptr;
  size_t root = std::strlen(option_documentation_root);
  size_t length = std::strlen(suffix.text);
  char* url = static_cast<char*>(malloc_or_exit(root + length + 1));
  std::memcpy(url, option_documentation_root, root);
  std::memcpy(url + root, suffix.text, length + 1);
  // Only the fallback's text comes from the heap, and it has been copied by now; the table's text
  // is static and must not be freed.
  if (suffix.owned)
    std::free(const_cast<char*>(suffix.text));
  return url;
}

char* option_url_state_provider::option_documentation_url(size_t index) const {
  // The leading :: reaches the free function; without it the name would find this member, which
  // takes no mask.
  return ::option_documentation_url(index, language_mask_);
}
