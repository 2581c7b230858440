// The spec list, specs files, self specs and option default specs. The list is built once
// from the built-in and the target's extra tables; specs files then define, extend and
// rename its rows, add compiler-table rows and may replace the link command spec.
#include "driver/named_specs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/builtin_specs.h"
#include "driver/command.h"
#include "driver/compiler_table.h"
#include "driver/prefixes.h"
#include "driver/spec_interp.h"
#include "driver/spec_state.h"
#include "driver/spec_switches.h"
#include "libpp/line-map/line_map.h"
#include "libutil/check.h"
#include "libutil/memory.h"
#include "libutil/strings.h"
#include "options/decode.h"
#include "options/option_table.h"

namespace driver {

// find_spec builds this chain on first use, so callers need no set-up call. A built-in row reaches
// its text through the driver-wide variable itself, so redefining such a spec changes what the
// rest of the driver reads.
builtin_spec* spec_list = nullptr;

// Order matters: the tune rows stand before the cpu rows because their specs add nothing once an
// -mcpu= switch exists. With cpu first, its -mcpu=power8 would suppress the default -mtune=power9.
const option_default_spec option_default_specs[option_default_spec_count] = {
    {"abi", "%{!mabi=elfv*:-mabi=%(VALUE)}"},
    {"tune", "%{!mtune=*:%{!mcpu=*:-mtune=%(VALUE)}}"},
    {"tune_32", "%{m32:%{!mtune=*:%{!mcpu=*:-mtune=%(VALUE)}}}"},
    {"tune_64", "%{!m32:%{!mtune=*:%{!mcpu=*:-mtune=%(VALUE)}}}"},
    {"cpu", "%{!mcpu=*:-mcpu=%(VALUE)}"},
    {"cpu_32", "%{m32:%{!mcpu=*:-mcpu=%(VALUE)}}"},
    {"cpu_64", "%{!m32:%{!mcpu=*:-mcpu=%(VALUE)}}"},
    {"float", "%{!msoft-float:%{!mhard-float:-m%(VALUE)-float}}"},
};

namespace {

struct configured_default {
  const char* name;
  const char* value;
};
const configured_default configured_option_defaults[] = {{"cpu", "power8"}, {"tune", "power9"}};

// The built-in rows live here, in table order; their texts are the driver-wide variables.
std::array<builtin_spec, builtin_spec_count> builtin_rows;
// Each row's variable points at own_text inside the same row, so the rows must stay at a fixed
// address.
std::array<builtin_spec, extra_spec_count> extra_rows;

// The program-start texts of the built-in rows (null for the computed ones).
std::array<const char*, builtin_spec_count> default_texts;

// The link command text a specs file gave, which the driver may free; only while
// link_command_spec still points at it (others may put another text there).
char* owned_link_command = nullptr;

void free_text(const char* text) {
  free(const_cast<char*>(text));
}

bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A section body without its backslash-newline pairs and "#" comments.
char* clean_body(const char* start, const char* end) {
  std::string body;
  for (const char* p = start; p < end; p++) {
    if (*p == '\\' && p + 1 < end && p[1] == '\n') {
      p++;
    } else if (*p == '#') {
      // Stops on the last character before the newline, so the newline itself is still copied and
      // the lines stay separate.
      while (p + 1 < end && p[1] != '\n')
        p++;
    } else {
      body += *p;
    }
  }
  return strdup_or_exit(body.c_str());
}

// Takes ownership of TEXT, unlike define_spec, which copies. If a second link section arrives
// while the first one's text is in use, that text is freed first.
void set_link_command_spec(char* text) {
  if (owned_link_command && link_command_spec == owned_link_command)
    free(owned_link_command);
  link_command_spec = text;
  owned_link_command = text;
}

// The "<NAME>" of an %include line; LINE_END is the line's end.
std::string include_name(const char* buffer, const char* p, const char* line_end) {
  while (is_blank(*p))
    p++;
  // The closing bracket must be the last character of the line. The reported offset counts from
  // the start of the file: 9 for "%include foo" on the first line.
  if (*p != '<' || line_end - p < 2 || line_end[-1] != '>')
    fatal_error(current_input_location, "specs %%include syntax malformed after %td characters",
                p - buffer);
  return std::string(p + 1, line_end - 1);
}

[[noreturn]] void malformed_rename(const char* buffer, const char* p) {
  fatal_error(current_input_location, "specs %%rename syntax malformed after %td characters",
              p - buffer);
}

// Moves the text instead of relabelling the row: the new name gets its own definition, while the
// old row stays in the list with an empty text. The old name can then be defined again, even in
// terms of the new one, and a built-in row keeps its tie to its driver-wide variable.
void rename_spec(const char* file, const char* buffer, const char* p, const char* line_end,
                 bool user) {
  while (is_blank(*p))
    p++;
  if (!is_letter(*p))
    malformed_rename(buffer, p);
  const char* old_start = p;
  while (p < line_end && !is_white(*p))
    p++;
  std::string old_name(old_start, p);
  if (!is_blank(*p))
    malformed_rename(buffer, p);
  while (is_blank(*p))
    p++;
  if (!is_letter(*p))
    malformed_rename(buffer, p);
  std::string new_name(p, line_end);

  builtin_spec* old_row = find_spec(old_name.data(), old_name.size());
  if (!old_row)
    fatal_error(current_input_location, "specs %s spec was not found to be renamed",
                old_name.c_str());
  // Must come before the next check, which would find the row itself and report the name as
  // already defined.
  if (old_name == new_name)
    return;
  if (find_spec(new_name.data(), new_name.size()))
    fatal_error(current_input_location,
                "%s: attempt to rename spec %qs to already defined spec %qs", file,
                old_name.c_str(), new_name.c_str());
  if (verbose_requested)
    print_notice(stderr, "rename spec %s to %s\n", old_name.c_str(), new_name.c_str());
  const char* old_text = *old_row->variable ? *old_row->variable : "";
  // define_spec copies the text, so this has to happen before the old one is freed.
  define_spec(new_name.c_str(), old_text, user);
  if (old_row->allocated)
    free_text(*old_row->variable);
  *old_row->variable = "";
  // The row now points at a string literal, which a later define_spec must not free.
  old_row->allocated = false;
}

// The constructor runs during static initialisation, so the texts are recorded before main can
// read a specs file that changes them.
struct capture_at_start {
  capture_at_start() { capture_spec_defaults(); }
} const captured;

} // namespace

void capture_spec_defaults() {
  for (size_t i = 0; i < builtin_spec_count; i++)
    default_texts[i] = *builtin_spec_texts[i].variable;
}

void init_spec_list() {
  // Linking the static rows again would lose the rows define_spec put in front and the allocated
  // marks.
  if (spec_list)
    return;
  builtin_spec* tail = nullptr;
  auto link = [&](builtin_spec& row) {
    row.next = nullptr;
    if (tail)
      tail->next = &row;
    else
      spec_list = &row;
    tail = &row;
  };
  for (size_t i = 0; i < builtin_spec_count; i++) {
    builtin_spec& row = builtin_rows[i];
    row.name = builtin_spec_texts[i].name;
    row.own_text = nullptr;
    row.variable = builtin_spec_texts[i].variable;
    row.name_length = static_cast<int>(strlen(row.name));
    row.user = false;
    row.allocated = false;
    row.default_text = default_texts[i];
    link(row);
  }
  for (size_t i = 0; i < extra_spec_count; i++) {
    builtin_spec& row = extra_rows[i];
    row.name = extra_spec_table[i].name;
    row.own_text = extra_spec_table[i].text;
    row.variable = &row.own_text;
    row.name_length = static_cast<int>(strlen(row.name));
    row.user = false;
    row.allocated = false;
    row.default_text = nullptr;
    link(row);
  }
}

// NAME needs no terminator, because the length is compared before the bytes: "asmx" with length 3
// finds asm.
builtin_spec* find_spec(const char* name, size_t length) {
  init_spec_list();
  for (builtin_spec* row = spec_list; row; row = row->next)
    if (static_cast<size_t>(row->name_length) == length && memcmp(row->name, name, length) == 0)
      return row;
  return nullptr;
}

const char* lookup_spec(const char* name) {
  builtin_spec* row = find_spec(name, strlen(name));
  // A row whose variable holds null gives null too; find_spec tells that case from an unknown
  // name.
  return row ? *row->variable : nullptr;
}

void define_spec(const char* name, const char* text, bool user) {
  builtin_spec* row = find_spec(name, strlen(name));
  if (!row) {
    row = static_cast<builtin_spec*>(calloc_or_exit(1, sizeof *row));
    row->name = strdup_or_exit(name);
    row->name_length = static_cast<int>(strlen(name));
    row->own_text = "";
    row->variable = &row->own_text;
    row->allocated = false;
    row->default_text = nullptr;
    row->next = spec_list;
    spec_list = row;
  }
  const char* old_text = *row->variable;
  char* new_text;
  // The plus sign is dropped but the white space stays as the separator: "+ -DX" on "a" gives "a
  // -DX". "+-DX" has no white space after the sign, so it replaces the old text as it stands.
  if (text[0] == '+' && is_white(text[1]))
    new_text = concat_strings(old_text ? old_text : "", text + 1, nullptr);
  else
    new_text = strdup_or_exit(text);
  // Freed after the new text is built, because appending reads the old one.
  if (row->allocated)
    free_text(old_text);
  *row->variable = new_text;
  row->user = user;
  row->allocated = true;
}

// Stores the pointer without copying, so TEXT must live as long as the row uses it; ALLOCATED says
// whether the row may free it later. A variable of no built-in row is an internal error.
void set_static_spec(const char** variable, const char* text, bool allocated) {
  init_spec_list();
  for (builtin_spec& row : builtin_rows) {
    if (row.variable == variable) {
      if (row.allocated)
        free_text(*variable);
      *variable = text;
      row.allocated = allocated;
      return;
    }
  }
  KOB_UNREACHABLE();
}

void restore_spec_defaults() {
  init_spec_list();
  // Rows from the extra table and those made by define_spec keep their texts.
  for (builtin_spec& row : builtin_rows)
    set_static_spec(row.variable, row.default_text, false);
}

char* load_specs_text(const char* file) {
  if (verbose_requested)
    print_notice(stderr, "Reading specs from %s\n", file);
  int fd = open(file, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0)
    fatal_error(current_input_location, "cannot read spec file %qs: %m", file);
  const size_t size = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  char* buffer = static_cast<char*>(malloc_or_exit(size + 1));
  ssize_t got = read(fd, buffer, size);
  if (got < 0) {
    // close may change errno, which %m in the message reads.
    int saved = errno;
    close(fd);
    errno = saved;
    fatal_error(current_input_location, "cannot read spec file %qs: %m", file);
  }
  close(fd);
  const size_t length = static_cast<size_t>(got);
  buffer[length] = '\0';

  // CR LF and LF CR read as one LF; a lone CR reads as LF. Neighbours are judged in the
  // text as read.
  size_t out = 0;
  // Conversion can only shorten the text, so it is written back into the same buffer; out never
  // passes i.
  for (size_t i = 0; i < length; i++) {
    char c = buffer[i];
    if (c == '\r') {
      bool after_lf = i > 0 && buffer[i - 1] == '\n';
      bool before_lf = i + 1 < length && buffer[i + 1] == '\n';
      if (after_lf || before_lf)
        continue;
      c = '\n';
    }
    buffer[out++] = c;
  }
  buffer[out] = '\0';
  return buffer;
}

const char* skip_specs_blanks(const char* p) {
  for (;;) {
    // Three newlines in a row stop the skip on the second one. Between sections that is an error,
    // since a newline cannot start a name. After a colon it is how an empty body is written: the
    // body begins at a newline that has another behind it and so ends at once.
    if (p[0] == '\n' && p[1] == '\n' && p[2] == '\n')
      return p + 1;
    if (*p == ' ' || *p == '\t' || *p == '\n') {
      p++;
    } else if (*p == '#') {
      while (*p && *p != '\n')
        p++;
      if (*p)
        p++;
    } else {
      return p;
    }
  }
}

// Acts on each directive or section as it is reached, so later ones see what earlier ones defined.
// An included file is read by recursion at that point and works on the same tables.
void read_specs_file(const char* file, bool main_file, bool user) {
  // A file that includes itself must end with a message, not a stack overflow.
  static int include_depth = 0;
  struct depth_guard {
    depth_guard(const char* name) {
      if (++include_depth > 100)
        fatal_error(current_input_location, "specs file %qs included too deeply", name);
    }
    ~depth_guard() { --include_depth; }
  } const guard(file);
  char* buffer = load_specs_text(file);
  const char* p = buffer;
  for (;;) {
    p = skip_specs_blanks(p);
    if (!*p)
      break;

    // In the main file a % line is read as the start of a section and fails if it has no colon.
    if (*p == '%' && !main_file) {
      const char* line_end = strchr(p, '\n');
      if (!line_end)
        line_end = p + strlen(p);
      auto directive = [&](const char* word) {
        size_t n = strlen(word);
        // The blank after the word tells %include from %include_noerr, which begins with the same
        // letters.
        return strncmp(p, word, n) == 0 && is_blank(p[n]);
      };
      if (directive("%include")) {
        std::string name = include_name(buffer, p + 8, line_end);
        char* found = locate_startfile(name.c_str());
        // A name that is not located is opened as written, and failure to open it is fatal.
        read_specs_file(found ? found : name.c_str(), false, user);
        free(found);
      } else if (directive("%include_noerr")) {
        std::string name = include_name(buffer, p + 14, line_end);
        // Excuses just a file that cannot be located; errors inside a found file still end the
        // run.
        if (char* found = locate_startfile(name.c_str())) {
          read_specs_file(found, false, user);
          free(found);
        } else if (verbose_requested) {
          print_notice(stderr, "could not find specs file %s\n", name.c_str());
        }
      } else if (directive("%rename")) {
        rename_spec(file, buffer, p + 7, line_end, user);
      } else {
        fatal_error(current_input_location, "specs unknown %% command after %td characters",
                    p - buffer);
      }
      p = *line_end ? line_end + 1 : line_end;
      continue;
    }

    // A section: NAME ":" then the body up to a blank line or the end.
    const char* colon = p;
    while (*colon && *colon != ':' && *colon != '\n')
      colon++;
    if (*colon != ':')
      fatal_error(current_input_location, "specs file malformed after %td characters",
                  colon - buffer);
    const char* name_end = colon;
    while (name_end > p && is_blank(name_end[-1]))
      name_end--;
    std::string name(p, name_end);
    const char* body = skip_specs_blanks(colon + 1);
    // A body needs a second character, if just a newline: "*a:" fails at offset 3, and "*a:",
    // newline, "x" with nothing after it fails at 4.
    if (body[0] == '\0' || body[1] == '\0')
      fatal_error(current_input_location, "specs file malformed after %td characters",
                  body - buffer);
    const char* end = body;
    // Stops in front of the newline that ends the body, so the stored text has no final newline.
    while (*end && !(end[0] == '\n' && (end[1] == '\n' || end[1] == '\0')))
      end++;
    char* text = clean_body(body, end);
    p = end;

    if (name.empty() || name == "*link_command") {
      set_link_command_spec(text);
    } else if (name[0] == '*') {
      define_spec(name.c_str() + 1, text, user);
      free(text);
    } else {
      // The row keeps both allocated strings, so text is not freed here. A repeated suffix adds a
      // further row and leaves the earlier one in place.
      compiler_table.push_back({strdup_or_exit(name.c_str()), text, nullptr, 0, 0});
    }
  }
  // Runs at the end of included files too, so a link command must exist by then.
  if (!link_command_spec)
    fatal_error(current_input_location, "spec file has no spec for linking");
  free(buffer);
}

void run_self_spec(const char* spec) {
  if (expand_spec(spec, nullptr) < 0 || do_spec_1(" ", 0, nullptr) < 0)
    return;
  // Makes the removals asked for by %< permanent. This comes before the empty check, so a spec
  // that removes switches and yields no options still takes effect.
  for (switch_entry& entry : switch_table)
    if (entry.live_condition & switch_ignore)
      entry.live_condition |= switch_ignore_permanently;
  if (argument_buffer.empty())
    return;

  // Shaped like the arguments of main: slot 0 stands for the program name, so the loop below
  // starts at 1, and the closing null is left out of the count.
  std::vector<const char*> vector;
  vector.push_back("");
  vector.insert(vector.end(), argument_buffer.begin(), argument_buffer.end());
  vector.push_back(nullptr);
  decoded_option* decoded = nullptr;
  size_t count = 0;
  decode_command_line(vector.size() - 1, vector.data(), class_driver, &decoded, &count);
  for (size_t i = 1; i < count; i++) {
    const decoded_option& d = decoded[i];
    if (d.option_index == option_input_file) {
      if (strcmp(d.argument, "-") == 0)
        fatal_error(current_input_location, "spec-generated switch is just %<-%>");
      fatal_error(current_input_location, "switch %qs does not start with %<-%>", d.argument);
    }
    // For "-o out.x" the switch is recorded as "o" with one argument, "out.x".
    if (d.option_index == opt_fcompare_debug || d.option_index == opt_fcompare_debug_second ||
        d.option_index == opt_fcompare_debug_eq_ || d.option_index == opt_o) {
      // Recorded as they are, so that the compare-debug set-up does not handle them twice.
      record_switch(d.canonical[0] + 1, d.canonical_count - 1, d.canonical + 1, false, true);
      continue;
    }
    handle_spec_generated_option(&d);
  }
  free(decoded);
}

const char* configured_option_default(const char* name) {
  for (const configured_default& row : configured_option_defaults)
    if (strcmp(row.name, name) == 0)
      return row.value;
  return nullptr;
}

void apply_option_default_spec(const char* name, const char* spec) {
  const char* value = configured_option_default(name);
  if (!value)
    return;
  // Replaced as plain text before interpretation, which would otherwise take %(VALUE) as a spec
  // name. The cpu row becomes "%{!mcpu=*:-mcpu=power8}".
  static const char marker[] = "%(VALUE)";
  std::string text;
  for (const char* p = spec; *p;) {
    if (strncmp(p, marker, sizeof marker - 1) == 0) {
      text += value;
      p += sizeof marker - 1;
    } else {
      text += *p++;
    }
  }
  run_self_spec(text.c_str());
}

// Builds two exclusive parts. Any of the three static switches selects the static library and the
// unwinder. The nested negations mean that none was given: -shared-libkob then selects -lkob_s,
// plus the static library unless -shared is present, and without it the static library is followed
// by -lkob_s_asneeded.
std::string build_libkob_fragment(const char* static_name, const char* eh_name) {
  const std::string s = static_name;
  return "%{static|static-libkob|static-pie:" + s + " " + eh_name +
         "}%{!static:%{!static-libkob:%{!static-pie:%{!shared-libkob:" + s +
         " -lkob_s_asneeded}%{shared-libkob:-lkob_s%{!shared: " + s + "}}}}}";
}

} // namespace driver
