/* M2Diagnostic: named time and memory diagnostics and their report.

   A time diagnostic accumulates the time spent between EnterDiagnostic and ExitDiagnostic;
   a memory diagnostic keeps four counters. Generate expands each diagnostic's format, newest
   first, one line each. Time values come from Selective, strings from DynamicStrings,
   numbers as text from StringConvert and memory from Storage. */
#include <stdbool.h>
#include <stddef.h>
#include <unistd.h>

#include "runtime/m2/M2Diagnostic.h"

/* Keeps time and memory diagnostics on one linked list and turns their formats into a text report.
   Creation puts a diagnostic on the list; the enter, exit and counter calls then update its
   figures, and Generate walks the list, with expand sending each placeholder to a formatter that
   adds to the shared report string. The list, the total heap, the start time and the report live
   in one static structure without locking. The module's init has to run before any other call,
   since it empties the list and takes the start time. */
enum { kind_time = 0, kind_memory = 1 };

struct m2_diagnostic {
  m2_string name;
  m2_string format;
  m2_boolean enabled;
  struct m2_diagnostic* next;
  /* The kind field tells which member is live: time holds handles to time values, counter holds
     plain numbers. Code must test kind before touching either, as the two share storage. */
  union {
    struct {
      m2_timeval entry;
      m2_timeval accumulated;
      /* Holds the current time and then the difference during ExitDiagnostic, so that leaving a
         region needs no new time value. */
      m2_timeval scratch;
      m2_cardinal entries;
    } time;
    uint64_t counter[4];
  } u;
  m2_cardinal kind;
};

_Static_assert(sizeof(struct m2_diagnostic) == 72, "a diagnostic is 72 bytes");

#define SOURCE "M2Diagnostic.mod"

static struct {
  struct m2_diagnostic* list; /* newest first */
  /* Changed only by the TotalHeap calls, not by the counters of single diagnostics; it is the
     whole against which memory percentages are taken. */
  uint64_t total_heap;
  m2_timeval start;
  m2_timeval total_time;
  m2_string report;
  m2_boolean hierarchical; /* the flag of the last Generate */
  m2_boolean default_time;
  m2_boolean default_memory;
} state;

/* Halts with a message on standard error: the message text, then the character seen. */
__attribute__((noreturn)) static void halt_seen(const char* message, size_t length, char seen) {
  char line[64];
  size_t n = 0;
  /* Stops at 62 characters, which leaves room for the character seen and the newline in the
     64-byte line. */
  for (; n < length && n < sizeof line - 2; n++)
    line[n] = message[n];
  line[n++] = seen;
  line[n++] = '\n';
  ssize_t written = write(2, line, n);
  (void)written;
  m2pim_M2RTS_HALT(-1);
}
/* The message must be a string literal or an array: sizeof on a pointer would give the size of the
   pointer, not of the text. */
#define HALT_SEEN(message, seen) halt_seen(message, sizeof message - 1, seen)

/* Microseconds of a time value. */
static uint64_t micros(m2_timeval tv) {
  m2_cardinal sec, usec;
  m2pim_Selective_GetTime(tv, &sec, &usec);
  /* The seconds are widened first so that the product is formed in 64 bits; 2 seconds and 5
     microseconds give 2000005. */
  return (uint64_t)sec * 1000000u + usec;
}

/* to := a - b, microseconds borrowed from the seconds, never below zero. */
static void subtract(m2_timeval to, m2_timeval a, m2_timeval b) {
  /* Both operands are read in full before the result is written, so the destination may be one of
     them, as in ExitDiagnostic. */
  m2_cardinal as, au, bs, bu;
  m2pim_Selective_GetTime(a, &as, &au);
  m2pim_Selective_GetTime(b, &bs, &bu);
  int64_t sec = (int64_t)as - bs, usec = (int64_t)au - bu;
  /* For 5.100000 - 3.900000 the differences are 2 and -800000; the borrow makes them 1 and 200000,
     that is 1.200000. */
  if (usec < 0) {
    usec += 1000000;
    sec--;
  }
  /* A negative result, as when the clock was set back between the two readings, becomes zero
     instead of a huge unsigned number. */
  if (sec < 0)
    sec = 0, usec = 0;
  m2pim_Selective_SetTime(to, (m2_cardinal)sec, (m2_cardinal)usec);
}

/* Sets the total to the time elapsed since the module's init. It runs anew for each placeholder
   that needs the total, so two of them in one report can show different values. */
static void refresh_total_time(void) {
  m2_timeval now = m2pim_Selective_InitTime(0, 0);
  m2pim_Selective_GetTimeOfDay(now);
  subtract(state.total_time, now, state.start);
}

/* Fills in the parts common to both kinds and links the diagnostic at the head of the list. The
   enabled flag and the union are left unset, so the caller must initialise them before the
   diagnostic is used. */
static struct m2_diagnostic* new_diagnostic(const char* name, m2_cardinal name_high,
                                            const char* format, m2_cardinal format_high,
                                            m2_cardinal kind) {
  void* p;
  m2pim_Storage_ALLOCATE(&p, sizeof(struct m2_diagnostic));
  struct m2_diagnostic* d = p;
  d->name = m2pim_DynamicStrings_InitString(name, name_high);
  d->format = m2pim_DynamicStrings_InitString(format, format_high);
  d->kind = kind;
  d->next = state.list;
  state.list = d;
  return d;
}

m2_diag m2pim_M2Diagnostic_InitTimeDiagnostic(const char* name, m2_cardinal name_high,
                                              const char* format, m2_cardinal format_high) {
  struct m2_diagnostic* d = new_diagnostic(name, name_high, format, format_high, kind_time);
  d->enabled = state.default_time;
  d->u.time.entry = m2pim_Selective_InitTime(0, 0);
  d->u.time.accumulated = m2pim_Selective_InitTime(0, 0);
  d->u.time.scratch = m2pim_Selective_InitTime(0, 0);
  d->u.time.entries = 0;
  return d;
}

m2_diag m2pim_M2Diagnostic_InitMemDiagnostic(const char* name, m2_cardinal name_high,
                                             const char* format, m2_cardinal format_high) {
  struct m2_diagnostic* d = new_diagnostic(name, name_high, format, format_high, kind_memory);
  d->enabled = state.default_memory;
  for (int i = 0; i < 4; i++)
    d->u.counter[i] = 0;
  return d;
}

/* Only one entry time is kept, so entering again before the exit restarts the measurement. The
   entry is counted here, not at the exit, so a region still open is in the count but not yet in
   the accumulated time. */
void m2pim_M2Diagnostic_EnterDiagnostic(m2_diag d) {
  if (d == NULL)
    return;
  if (d->kind != kind_time)
    m2pim_M2RTS_HALT(-1);
  m2pim_Selective_GetTimeOfDay(d->u.time.entry);
  d->u.time.entries++;
}

void m2pim_M2Diagnostic_ExitDiagnostic(m2_diag d) {
  if (d == NULL)
    return;
  if (d->kind != kind_time)
    m2pim_M2RTS_HALT(-1);
  m2_timeval now = d->u.time.scratch;
  m2pim_Selective_GetTimeOfDay(now);
  subtract(now, now, d->u.time.entry);
  m2_cardinal ds, du, as, au;
  m2pim_Selective_GetTime(now, &ds, &du);
  m2pim_Selective_GetTime(d->u.time.accumulated, &as, &au);
  as += ds;
  au += du;
  /* Both microsecond parts are below 1000000, so one carry is enough: 1.700000 + 0.600000 gives 1
     and 1300000, which becomes 2.300000. */
  if (au >= 1000000) {
    au -= 1000000;
    as++;
  }
  m2pim_Selective_SetTime(d->u.time.accumulated, as, au);
}

/* The counter `index` (1..4) of a memory diagnostic; anything else halts. */
static uint64_t* counter(m2_diag d, m2_cardinal index) {
  if (d->kind != kind_memory || index < 1 || index > 4)
    m2pim_M2RTS_HALT(-1);
  /* Callers number the counters from 1, so index 1 is element 0 and index 4 is element 3. */
  return &d->u.counter[index - 1];
}

/* The null test comes first because counter reads the kind through the pointer; a null diagnostic
   is ignored, while a wrong kind or index halts. */
void m2pim_M2Diagnostic_MemIncr(m2_diag d, m2_cardinal index, uint64_t amount) {
  if (d != NULL)
    *counter(d, index) += amount;
}

/* The arithmetic is unsigned, so a caller should not take away more than was added: 3 - 5 wraps
   round to a number just below 2 to the power 64. */
void m2pim_M2Diagnostic_MemDecr(m2_diag d, m2_cardinal index, uint64_t amount) {
  if (d != NULL)
    *counter(d, index) -= amount;
}

void m2pim_M2Diagnostic_MemSet(m2_diag d, m2_cardinal index, uint64_t amount) {
  if (d != NULL)
    *counter(d, index) = amount;
}

void m2pim_M2Diagnostic_TotalHeapIncr(uint64_t amount) {
  state.total_heap += amount;
}
void m2pim_M2Diagnostic_TotalHeapDecr(uint64_t amount) {
  state.total_heap -= amount;
}

void m2pim_M2Diagnostic_SetEnable(m2_diag d, m2_boolean enabled) {
  if (d != NULL)
    d->enabled = enabled;
}

void m2pim_M2Diagnostic_SetDefaultConfig(m2_diag d) {
  if (d != NULL)
    d->enabled = d->kind == kind_time ? state.default_time : state.default_memory;
}

/* Applies the new defaults to the diagnostics already on the list as well as to later ones, so it
   overrides earlier SetEnable calls. */
void m2pim_M2Diagnostic_Configure(m2_boolean time_enabled, m2_boolean memory_enabled) {
  state.default_time = time_enabled;
  state.default_memory = memory_enabled;
  for (struct m2_diagnostic* d = state.list; d != NULL; d = d->next)
    m2pim_M2Diagnostic_SetDefaultConfig(d);
}

/* The search starts at the newest diagnostic, so of several with the same name the last one
   created is found; the result is null when none matches. */
m2_diag m2pim_M2Diagnostic_Lookup(const char* name, m2_cardinal name_high) {
  m2_string wanted = m2pim_DynamicStrings_InitString(name, name_high);
  struct m2_diagnostic* d = state.list;
  while (d != NULL && !m2pim_DynamicStrings_Equal(d->name, wanted))
    d = d->next;
  m2pim_DynamicStrings_KillString(wanted);
  return d;
}

/* The string still belongs to the diagnostic, which needs it for Lookup and for reports, so the
   caller must not kill it. */
m2_string m2pim_M2Diagnostic_GetName(m2_diag d) {
  return d == NULL ? NULL : d->name;
}

/* The link is read after the procedure returns, so the diagnostic must still exist then. One
   created by the procedure goes in at the head and is not visited in this walk. */
void m2pim_M2Diagnostic_ForeachDiagDo(m2_diag_proc p) {
  for (struct m2_diagnostic* d = state.list; d != NULL; d = d->next)
    p(d);
}

/* The report being built. */
static void append(m2_string piece) {
  state.report = m2pim_DynamicStrings_ConCat(state.report, piece);
  m2pim_DynamicStrings_KillString(piece);
}

static void append_number(uint64_t value, m2_cardinal width, char padding, m2_cardinal base) {
  append(m2pim_StringConvert_LongCardinalToString(value, width, padding, base, true));
}

static void append_text(const char* text) {
  size_t n = 0;
  while (text[n])
    n++;
  /* InitString takes the index of the last character, not the length: " sec" has four characters
     and passes 3. */
  append(m2pim_DynamicStrings_InitString(text, (m2_cardinal)(n ? n - 1 : 0)));
}

static void append_char(char ch) {
  state.report = m2pim_DynamicStrings_ConCatChar(state.report, ch);
}

/* The time a placeholder selects: the total (0) or the diagnostic's own. */
static m2_timeval selected_time(m2_diag d, int selector) {
  if (selector == 0) {
    refresh_total_time();
    return state.total_time;
  }
  return d->u.time.accumulated;
}

/* The counter a placeholder selects: the total heap (0) or counter 1..4. */
static uint64_t selected_counter(m2_diag d, int selector) {
  /* Selector 1 maps to element 0. The subtraction relies on expand having let through only the
     digits 0 to 4. */
  return selector == 0 ? state.total_heap : d->u.counter[selector - 1];
}

static void count(m2_diag d, int selector) {
  switch (d->kind) {
  case kind_time:
    /* A time diagnostic has a single count, so the selector plays no part here. */
    append_number(d->u.time.entries, 0, ' ', 10);
    break;
  case kind_memory:
    append_number(selected_counter(d, selector), 0, ' ', 10);
    break;
  default:
    M2_CASE_EXCEPTION(SOURCE, "procedure Count");
  }
}

static void decimal(m2_diag d, int selector) {
  switch (d->kind) {
  case kind_time: {
    m2_cardinal sec, usec;
    m2pim_Selective_GetTime(selected_time(d, selector), &sec, &usec);
    append_number(sec, 0, ' ', 10);
    append_char('.');
    /* The zero padding keeps the place value of the fraction: 1 second and 5000 microseconds print
       as 1.005000, where an unpadded number would read 1.5000. */
    append_number(usec, 6, '0', 10);
    break;
  }
  case kind_memory:
    append_number(selected_counter(d, selector), 0, ' ', 10);
    break;
  default:
    M2_CASE_EXCEPTION(SOURCE, "procedure Decimal");
  }
}

static void hexadecimal(m2_diag d, int selector) {
  switch (d->kind) {
  case kind_time: {
    m2_cardinal sec, usec;
    m2pim_Selective_GetTime(selected_time(d, selector), &sec, &usec);
    append_number(sec, 0, ' ', 16);
    append_char('.');
    /* Five digits suffice, since the largest fraction, 999999, is below 16 to the power 5. The
       part after the point is a count of microseconds in base 16, so 2 seconds and 16 microseconds
       print as 2.00010. */
    append_number(usec, 5, '0', 16);
    break;
  }
  case kind_memory:
    append_text("0x");
    append_number(selected_counter(d, selector), 0, ' ', 16);
    break;
  default:
    M2_CASE_EXCEPTION(SOURCE, "procedure Hexadecimal");
  }
}

static void describe_percent(m2_diag d, int selector) {
  uint64_t percent;
  switch (d->kind) {
  case kind_time: {
    uint64_t own = micros(selected_time(d, selector));
    refresh_total_time();
    uint64_t total = micros(state.total_time);
    /* The division drops the fraction, so 1 of 3 gives 33, and the test for a zero total keeps it
       from dividing by zero. */
    percent = selector == 0 ? 100 : total == 0 ? 0 : own * 100 / total;
    break;
  }
  case kind_memory: {
    uint64_t own = selected_counter(d, selector), total = state.total_heap;
    /* Equality is tested before the zero total, so a counter of 0 against a heap of 0 shows 100,
       while any other counter against an empty heap shows 0. */
    percent = selector == 0 || own == total ? 100 : total == 0 ? 0 : own * 100 / total;
    break;
  }
  default:
    M2_CASE_EXCEPTION(SOURCE, "procedure DescribePercent");
  }
  append_number(percent, 3, ' ', 10);
  append_char('%');
}

static void describe_time(m2_diag d, int selector) {
  switch (d->kind) {
  case kind_time:
    decimal(d, selector);
    append_text(" sec");
    break;
  case kind_memory:
    m2pim_M2RTS_HALT(-1);
  default:
    M2_CASE_EXCEPTION(SOURCE, "procedure DescribeTime");
  }
}

/* An amount of memory with its unit directly after the number. */
static void describe_memory(m2_diag d, int selector) {
  /* A time diagnostic adds nothing to the report here, whereas describe_time halts when given a
     memory diagnostic. */
  if (d->kind != kind_memory)
    return;
  uint64_t v = selected_counter(d, selector);
  if (v < 1024) {
    append_number(v, 0, ' ', 10);
    append_text(" Bytes");
  } else if (v < 1048576) {
    /* Whole units only, rounded down: 1536 prints as 1KB and 1048575 as 1023KB. */
    append_number(v / 1024, 0, ' ', 10);
    append_text("KB");
  } else if (v > 1073741823) {
    append_number(v / 1073741824, 0, ' ', 10);
    append_text("GB");
  } else {
    append_number(v / 1048576, 0, ' ', 10);
    append_text("MB");
  }
}

/* The name, or while the last report was hierarchical the part of it after the last ':'
   and before a following '}'. */
static void describe_name(m2_diag d, bool part) {
  if (!part) {
    /* A slice is passed because append kills its argument; passing the name itself would destroy
       it for the next report. */
    append(m2pim_DynamicStrings_Slice(d->name, 0, 0));
    return;
  }
  m2_integer colon = m2pim_DynamicStrings_RIndex(d->name, ':', 0);
  m2_integer from = colon < 0 ? 0 : colon + 1;
  m2_integer brace = m2pim_DynamicStrings_Index(d->name, '}', (m2_cardinal)from);
  /* For a name "a:b}c" the colon is at 1, so the slice runs from 2 up to the brace at 3 and gives
     "b". Without a brace the upper bound 0 stands for the end of the string. */
  append(m2pim_DynamicStrings_Slice(d->name, from, brace < 0 ? 0 : brace));
}

/* Copies the format to the report, replacing placeholders as it meets them. For "{1P} {{x}" it
   adds the percentage, a space and then "{x}", since a doubled opening brace stands for one and a
   closing brace outside a placeholder is ordinary text. */
static void expand(m2_diag d) {
  m2_string f = d->format;
  m2_cardinal n = m2pim_DynamicStrings_Length(f);
  for (m2_cardinal i = 0; i < n;) {
    char ch = m2pim_DynamicStrings_char(f, (m2_integer)i);
    if (ch != '{') {
      append_char(ch);
      i++;
      continue;
    }
    if (i + 1 < n && m2pim_DynamicStrings_char(f, (m2_integer)(i + 1)) == '{') {
      append_char('{');
      i += 2;
      continue;
    }
    /* A placeholder: '{', a selector digit, a letter and '}'. A format ending inside it
       drops what was begun. */
    if (i + 1 >= n)
      return;
    char digit = m2pim_DynamicStrings_char(f, (m2_integer)(i + 1));
    if (digit < '0' || digit > '4')
      HALT_SEEN("unexpected character: ", digit);
    if (i + 2 >= n)
      return;
    char letter = m2pim_DynamicStrings_char(f, (m2_integer)(i + 2));
    int selector = digit - '0';
    switch (letter) {
    case 'C':
      count(d, selector);
      break;
    case 'N':
      describe_name(d, false);
      break;
    case 'H':
      describe_name(d, state.hierarchical);
      break;
    case 'M':
      describe_memory(d, selector);
      break;
    case 'P':
      describe_percent(d, selector);
      break;
    case 'T':
      describe_time(d, selector);
      break;
    case 'd':
      decimal(d, selector);
      break;
    case 'x':
      hexadecimal(d, selector);
      break;
    default:
      HALT_SEEN("unexpected character: ", letter);
    }
    /* The letter has been acted on by now, so its text stays in the report even if the format ends
       before the closing brace. */
    if (i + 3 >= n)
      return;
    char close = m2pim_DynamicStrings_char(f, (m2_integer)(i + 3));
    if (close != '}')
      HALT_SEEN("expected } character, seen ", close);
    /* Steps over the brace, digit, letter and closing brace together. */
    i += 4;
  }
}

/* The module keeps the returned string and kills it on the next call, so a caller must be done
   with it by then and must not kill it. */
m2_string m2pim_M2Diagnostic_Generate(m2_boolean hierarchical) {
  if (state.report != NULL)
    state.report = m2pim_DynamicStrings_KillString(state.report);
  state.hierarchical = hierarchical;
  state.report = m2pim_DynamicStrings_InitString("", 0);
  if (hierarchical) {
    /* Every diagnostic once, in an index set from 1; the report itself stays empty. */
    m2_index all = m2pim_Indexing_InitIndex(1);
    for (struct m2_diagnostic* d = state.list; d != NULL; d = d->next)
      m2pim_Indexing_IncludeIndiceIntoIndex(all, d);
    m2pim_Indexing_KillIndex(all);
    return state.report;
  }
  for (struct m2_diagnostic* d = state.list; d != NULL; d = d->next) {
    expand(d);
    append_char('\n');
  }
  return state.report;
}

void m2pim_M2_M2Diagnostic_init(int argc, char** argv, char** envp) {
  (void)argc, (void)argv, (void)envp;
  state.list = NULL;
  state.total_heap = 0;
  state.report = NULL;
  state.hierarchical = false;
  state.default_time = false;
  state.default_memory = false;
  state.start = m2pim_Selective_InitTime(0, 0);
  state.total_time = m2pim_Selective_InitTime(0, 0);
  /* All totals are measured from this moment, so the later this init runs, the larger the share
     each region gets. */
  m2pim_Selective_GetTimeOfDay(state.start);
}

M2_EMPTY_MODULE_PROC(m2pim_M2_M2Diagnostic_fini)

void m2pim_M2_M2Diagnostic_dep(void) {
  M2_REQUEST_IMPORTS(m2pim, M2Diagnostic, {"ASCII", "m2pim"}, {"Selective", "m2pim"},
                     {"StringConvert", "m2pim"}, {"Storage", "m2pim"}, {"Indexing", "m2pim"},
                     {"DynamicStrings", "m2pim"}, {"DynamicStrings", "m2pim"},
                     {"Indexing", "m2pim"}, {"DynamicStrings", "m2pim"});
}

M2_PIM_REGISTER(M2Diagnostic)
