/* Stand-ins for the Modula-2 library modules the run-time objects call: Storage (over
   malloc, keeping a log of sizes), DynamicStrings (plain heap strings), Selective (a clock
   the test sets), StringConvert, Indexing, RTio and SFIO. Only the operations the objects
   use are here. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/m2/m2lib.h"
#include "tests/fakes/runtime-cores/fake_cores.h"

/* Storage */

enum { log_lines = 256, log_line_size = 32 };
/* A ring of fixed-size lines: once all 256 are used, the newest overwrites the oldest. */
static char storage_log_lines[log_lines][log_line_size];
/* The first is the slot to be written next; the second counts the valid lines and stops at 256. */
static unsigned storage_log_next, storage_log_count;
static char storage_log_text[log_lines * log_line_size + 1];
/* Successful allocations less deallocations; clearing the log doesn't reset it. */
static unsigned long live_blocks;

static void storage_note(const char* what, m2_cardinal size) {
  snprintf(storage_log_lines[storage_log_next], log_line_size, "%s %u\n", what, (unsigned)size);
  storage_log_next = (storage_log_next + 1) % log_lines;
  if (storage_log_count < log_lines)
    storage_log_count++;
}

void m2pim_Storage_ALLOCATE(void** address, m2_cardinal size) {
  *address = malloc(size);
  /* A failed allocation ends the program through HALT, so it is neither counted nor logged. */
  if (*address == NULL)
    m2pim_M2RTS_HALT(-1);
  live_blocks++;
  storage_note("ALLOCATE", size);
}

void m2pim_Storage_DEALLOCATE(void** address, m2_cardinal size) {
  free(*address);
  *address = NULL;
  live_blocks--;
  storage_note("DEALLOCATE", size);
}

const char* fake_storage_log(void) {
  storage_log_text[0] = 0;
  unsigned first = (storage_log_next + log_lines - storage_log_count) % log_lines;
  for (unsigned i = 0; i < storage_log_count; i++)
    strcat(storage_log_text, storage_log_lines[(first + i) % log_lines]);
  /* The buffer is static, so the next call overwrites the text returned here. */
  return storage_log_text;
}

void fake_storage_clear_log(void) {
  /* The write position can stay where it is, because the reader works out its start from the
     count. */
  storage_log_count = 0;
}
unsigned long fake_storage_live_blocks(void) {
  return live_blocks;
}

/* DynamicStrings */

struct m2_dynamic_string {
  size_t length;
  char* text; /* null-terminated */
};

/* Copies the characters and adds the null itself, so the source needs none at that length. */
static m2_string new_string(const char* text, size_t length) {
  m2_string s = malloc(sizeof *s);
  s->text = malloc(length + 1);
  memcpy(s->text, text, length);
  s->text[length] = 0;
  s->length = length;
  return s;
}

/* The high argument is the last valid index, not a length: "abc" with 1 gives "ab". A null
   character ends the copy earlier. */
m2_string m2pim_DynamicStrings_InitString(const char* text, m2_cardinal high) {
  size_t n = 0;
  while (n <= high && text[n])
    n++;
  return new_string(text, n);
}

/* Extends a in place and returns it, leaving b unchanged and still the caller's. The extra byte
   copied is b's terminator. */
m2_string m2pim_DynamicStrings_ConCat(m2_string a, m2_string b) {
  a->text = realloc(a->text, a->length + b->length + 1);
  memcpy(a->text + a->length, b->text, b->length + 1);
  a->length += b->length;
  return a;
}

m2_string m2pim_DynamicStrings_ConCatChar(m2_string a, char ch) {
  a->text = realloc(a->text, a->length + 2);
  a->text[a->length++] = ch;
  a->text[a->length] = 0;
  return a;
}

m2_cardinal m2pim_DynamicStrings_Length(m2_string s) {
  return (m2_cardinal)s->length;
}

char m2pim_DynamicStrings_char(m2_string s, m2_integer index) {
  /* The sign is tested before the cast, and an index outside the text gives 0. */
  return index >= 0 && (size_t)index < s->length ? s->text[index] : 0;
}

m2_integer m2pim_DynamicStrings_Index(m2_string s, char ch, m2_cardinal offset) {
  for (size_t i = offset; i < s->length; i++)
    if (s->text[i] == ch)
      return (m2_integer)i;
  return -1;
}

m2_integer m2pim_DynamicStrings_RIndex(m2_string s, char ch, m2_cardinal offset) {
  /* The comparison uses i before it is decremented, so offset itself is still examined: length 5
     and offset 2 test 4, 3 and 2. */
  for (size_t i = s->length; i-- > offset;)
    if (s->text[i] == ch)
      return (m2_integer)i;
  return -1;
}

/* Characters low .. high-1; a high of 0 means to the end. */
m2_string m2pim_DynamicStrings_Slice(m2_string s, m2_integer low, m2_integer high) {
  /* For "hello", 2 and 9 are cut to 2 and 5, giving "llo". A low of 7 is pulled back to 5 and
     gives an empty string, as does a negative low, which turns into a huge unsigned value. */
  size_t from = (size_t)low, to = high <= 0 ? s->length : (size_t)high;
  if (to > s->length)
    to = s->length;
  if (from > to)
    from = to;
  return new_string(s->text + from, to - from);
}

m2_boolean m2pim_DynamicStrings_Equal(m2_string a, m2_string b) {
  return a->length == b->length && memcmp(a->text, b->text, a->length) == 0;
}

/* Accepts null, and returns null so that the caller can overwrite its variable in the same
   statement. */
m2_string m2pim_DynamicStrings_KillString(m2_string s) {
  if (s) {
    free(s->text);
    free(s);
  }
  return NULL;
}

/* Hands out the string's own storage, valid only until the string is extended or killed. */
char* m2pim_DynamicStrings_string(m2_string s) {
  return s->text;
}

/* Selective */

struct m2_timeval {
  m2_cardinal sec, usec;
};
static m2_cardinal clock_sec, clock_usec;

void fake_selective_set_clock(unsigned sec, unsigned usec) {
  clock_sec = sec;
  clock_usec = usec;
}

m2_timeval m2pim_Selective_InitTime(m2_cardinal sec, m2_cardinal usec) {
  m2_timeval tv = malloc(sizeof *tv);
  tv->sec = sec;
  tv->usec = usec;
  return tv;
}

/* The clock moves only when the test sets it, so repeated readings are equal. */
m2_integer m2pim_Selective_GetTimeOfDay(m2_timeval tv) {
  tv->sec = clock_sec;
  tv->usec = clock_usec;
  return 0;
}

void m2pim_Selective_GetTime(m2_timeval tv, m2_cardinal* sec, m2_cardinal* usec) {
  *sec = tv->sec;
  *usec = tv->usec;
}

void m2pim_Selective_SetTime(m2_timeval tv, m2_cardinal sec, m2_cardinal usec) {
  tv->sec = sec;
  tv->usec = usec;
}

/* StringConvert */

m2_string m2pim_StringConvert_LongCardinalToString(uint64_t value, m2_cardinal width, char padding,
                                                   m2_cardinal base, m2_boolean lower) {
  char digits[80];
  size_t n = 0;
  const char* set = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  /* The body runs at least once, so 0 yields one digit. Digits come lowest first: 26 in lower-case
     base 16 with width 4 and padding '0' collects a, 1, 0, 0, which the reversal below turns into
     "001a". The base must lie between 2 and 16. */
  do {
    digits[n++] = set[value % base];
    value /= base;
  } while (value != 0);
  /* Padding stops at the 80-byte buffer; the digits alone take at most 64, in base 2. */
  while (n < width && n < sizeof digits)
    digits[n++] = padding;
  char text[80];
  for (size_t i = 0; i < n; i++)
    text[i] = digits[n - 1 - i];
  return new_string(text, n);
}

/* Indexing */

struct m2_index {
  m2_cardinal low;
  /* Elements are counted but not stored. */
  size_t count;
};

m2_index m2pim_Indexing_InitIndex(m2_cardinal low) {
  m2_index i = malloc(sizeof *i);
  i->low = low;
  i->count = 0;
  printf("Indexing.InitIndex %u\n", (unsigned)low);
  return i;
}

void m2pim_Indexing_IncludeIndiceIntoIndex(m2_index index, void* element) {
  (void)element;
  index->count++;
  printf("Indexing.IncludeIndiceIntoIndex %zu\n", index->count);
}

m2_index m2pim_Indexing_KillIndex(m2_index index) {
  free(index);
  return NULL;
}

/* RTio and SFIO */

static m2_file fake_file;
static const char* fake_file_name = "";

void fake_io_set_file(unsigned file, const char* name) {
  /* The name is kept as a pointer, so the caller's string must outlive its use here. */
  fake_file = file;
  fake_file_name = name;
}

m2_file m2iso_RTio_GetFile(m2_channel channel) {
  (void)channel;
  return fake_file;
}

m2_string m2pim_SFIO_GetFileName(m2_file file) {
  /* Any number other than the one set gives "?". Each call builds a new string, which the caller
     releases with KillString. */
  return m2pim_DynamicStrings_InitString(file == fake_file ? fake_file_name : "?", 255);
}
