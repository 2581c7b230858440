// The spec interpreter. Argument text grows character by character in an arena and finished
// arguments are pointers into it that stay valid for the rest of the run, so nothing is
// copied twice and nothing is freed per command line.
#include "driver/spec_interp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>
#include <unordered_set>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "driver/builtin_specs.h"
#include "driver/command.h"
#include "driver/execute.h"
#include "driver/named_specs.h"
#include "driver/option_handler.h"
#include "driver/prefixes.h"
#include "driver/spec_functions.h"
#include "driver/spec_state.h"
#include "driver/spec_switches.h"
#include "driver/temp_queue.h"
#include "libpp/line-map/line_map.h"
#include "libutil/argv.h"
#include "libutil/check.h"
#include "libutil/memory.h"
#include "libutil/strings.h"
#include "libutil/temp_file.h"

namespace driver {

// Head of the list of temporary names, one entry per suffix and uniqueness flag. temp_name_escape
// adds to it and looks names up in it; reset_spec_interp_state frees it.
temp_name_entry* temp_name_memory = nullptr;
const char* suffix_substitute = nullptr;
bool response_files_enabled = false;
obstack collect_arena;

namespace {

obstack arg_text;

// Both obstacks must be begun before the first grow, so a constructor does it during static
// initialization. Chunks come from malloc_or_exit, which leaves the growing code no allocation
// failure to handle.
struct arena_setup {
  arena_setup() {
    _obstack_begin(&arg_text, 0, 0, malloc_or_exit, free);
    _obstack_begin(&collect_arena, 0, 0, malloc_or_exit, free);
  }
} const arenas;

// Nonzero while an argument is being built. It is kept apart from the arena's object size because
// an argument can be empty: %" opens one with no text and still has to push it.
int arg_open = 0;
// Marks of the argument under construction; cleared at every blank, tab and newline.
int delete_mark = 0;
int output_mark = 0;
int library_mark = 0;
int script_mark = 0;

// Arguments diverted by push_arg between open_response_collection and close_response_file. They
// end up in a response file instead of argument_buffer.
std::vector<const char*> response_list;
bool response_collecting = false;
int response_file_count = 0;

// Stands in for execute() when set; null means commands really run.
int (*command_runner)() = nullptr;

// Interpretations in progress (named specs, braced groups and spec-function results nest).
int spec_nesting = 0;
// A literal do_spec_1 call returns before it reaches the guard, so only interpreted text counts.
// Depth 400 is accepted and the 401st nested text is fatal.
constexpr int max_spec_nesting = 400;

int run_command() {
  return command_runner ? command_runner() : execute();
}

void clear_marks() {
  delete_mark = 0;
  output_mark = 0;
  library_mark = 0;
  script_mark = 0;
}

void append_text(const char* text, size_t length) {
  obstack_grow(&arg_text, text, length);
}
void append_text(const char* text) {
  append_text(text, strlen(text));
}

// Interprets the current text of the named spec; null texts expand to nothing.
int run_named_spec(const char* name) {
  const char* text = lookup_spec(name);
  if (!text)
    return 0;
  return do_spec_1(text, 0, nullptr);
}

// Goes through the blank case rather than calling finish_arg directly, because finish_arg leaves
// the marks set and the blank clears them as well.
int end_argument() {
  return do_spec_1(" ", 0, nullptr);
}

// Literal mode keeps blanks and % signs in TEXT as they are, so a directory named "/my dir" stays
// one argument. An argument already open would be joined to the front of TEXT.
void literal_argument(const char* text) {
  do_spec_1(text, 1, nullptr);
  end_argument();
}

bool is_suffix_char(unsigned char c) {
  return c == '.' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// There is a single response_list, so a second collection would mix its arguments into the first.
// Each successful call has to be paired with close_response_file.
void open_response_collection() {
  if (response_collecting)
    fatal_error(current_input_location, "cannot open nested response file");
  response_collecting = true;
}

// Whether NAME denotes the current input itself (by name, or by device and inode). The input
// is examined once per input.
bool is_current_input(const char* name) {
  if (current_input.name && filename_compare(name, current_input.name) == 0)
    return true;
  // Holds meaningful data only while file_status is 1. In file_status 0 means not examined yet and
  // -1 means there is no name or stat failed. Code that switches current_input has to set it back
  // to 0, or the previous input's device and inode would be compared.
  static struct stat input_stat;
  if (current_input.file_status == 0)
    current_input.file_status =
        current_input.name && stat(current_input.name, &input_stat) == 0 ? 1 : -1;
  if (current_input.file_status < 0)
    return false;
  struct stat name_stat;
  return stat(name, &name_stat) == 0 && name_stat.st_dev == input_stat.st_dev &&
         name_stat.st_ino == input_stat.st_ino;
}

bool has_base_name() {
  return current_input.base_name && current_input.base_length_without_suffix > 0;
}

bool aux_base_set() {
  return aux_base && aux_base_length > 0;
}

// %g, %u, %U, %j, %m and %| (P points at the letter); returns the position after the
// escape and its suffix.
const char* temp_name_escape(const char* spec, const char* p) {
  // P starts on the letter and leaves past the suffix: for "%g.s -o" the letter is g, the suffix
  // is ".s", and the returned pointer is at the blank.
  const char letter = *p++;
  const char* suffix_start = p;
  while (is_suffix_char(static_cast<unsigned char>(*p)))
    p++;
  std::string suffix(suffix_start, p);
  // A %O directly after the suffix belongs to the name, so "%g%O" asks for suffix ".o". More
  // suffix characters after it, as in "%g%Ox", are rejected because the suffix would have two
  // ends.
  if (p[0] == '%' && p[1] == 'O') {
    suffix += ".o";
    p += 2;
    if (is_suffix_char(static_cast<unsigned char>(*p)))
      fatal_error(current_input_location, "spec %qs has invalid %<%%0%c%>", spec, *p);
  }

  // With pipes no file is needed between the commands: %| becomes "-" for standard stream use and
  // %m expands to nothing.
  if ((letter == 'm' || letter == '|') && use_pipes) {
    if (letter == '|') {
      append_text("-");
      delete_mark = 0;
      arg_open = 1;
    }
    return p;
  }
  // %j names output that nobody reads. The null device serves when it is writable and not a
  // directory; otherwise %j goes on below and gets a fresh name just as %u does.
  if (letter == 'j' && save_temps_mode == 0) {
    struct stat st;
    if (stat("/dev/null", &st) == 0 && !S_ISDIR(st.st_mode) && access("/dev/null", W_OK) == 0) {
      append_text("/dev/null");
      // Drops a mark left by an earlier %d in the same argument; with it, finish_arg would queue
      // the null device for deletion.
      delete_mark = 0;
      arg_open = 1;
      return p;
    }
  }

  // The marker goes in front of the suffix, so %g.s looks for ".gk.s" in the list and cannot pick
  // up the entry for plain ".s".
  if (compare_debug_mode < 0)
    suffix.insert(0, ".gk");

  // Saved intermediates get predictable names: the dump directory, then the auxiliary base or the
  // input's base, then the suffix. Input foo.c with %g.s and no dump directory or auxiliary base
  // gives foo.s.
  if (save_temps_mode != 0) {
    std::string name = dump_dir ? dump_dir : "";
    std::string tail = suffix;
    if (aux_base_set())
      name.append(aux_base, aux_base_length);
    else if (has_base_name())
      name.append(current_input.base_name, current_input.base_length_without_suffix);
    else if (!tail.empty() && !dump_dir_dash_added)
      tail.erase(0, 1);
    name += tail;
    // When the input is itself foo.s, the saved name would overwrite it, so that case falls
    // through to a temporary name.
    if (!is_current_input(name.c_str())) {
      append_text(name.c_str(), name.size());
      delete_mark = 0;
      arg_open = 1;
      return p;
    }
  }

  // %u, %U and %j share entries apart from those of %g, %m and %|, so a %g.s name is not handed
  // out for %U.s.
  const int unique = letter == 'u' || letter == 'U' || letter == 'j';
  temp_name_entry* entry = temp_name_memory;
  for (; entry; entry = entry->next) {
    if (entry->suffix_length == static_cast<int>(suffix.size()) && entry->unique == unique &&
        memcmp(entry->suffix, suffix.data(), suffix.size()) == 0)
      break;
  }
  // %g and %U reuse a remembered name, while %u and %j replace it. So "%u.s" makes a new file and
  // a later "%U.s" refers to that same file, until the next %u.s or %j.s.
  if (!entry || letter == 'u' || letter == 'j') {
    if (!entry) {
      entry = static_cast<temp_name_entry*>(calloc_or_exit(1, sizeof *entry));
      entry->suffix = strdup_or_exit(suffix.c_str());
      entry->suffix_length = static_cast<int>(suffix.size());
      entry->unique = unique;
      entry->next = temp_name_memory;
      temp_name_memory = entry;
    }
    // Arguments built earlier hold their own characters in arg_text, so releasing the old name
    // does not disturb them.
    free(entry->filename);
    entry->filename = new_queued_temp_file(entry->suffix);
    entry->filename_length = static_cast<int>(strlen(entry->filename));
  }
  append_text(entry->filename, static_cast<size_t>(entry->filename_length));
  // The name is temporary, so finish_arg must queue it for removal even if the spec has no %d.
  delete_mark = 1;
  arg_open = 1;
  return p;
}

// %b and %B: the output base of the current input.
void base_name_escape(bool with_suffix) {
  KOB_CHECK(current_input.base_name && current_input.base_name[0]);
  // After %w the name is the real output, so neither the dump directory nor the auxiliary base is
  // applied and the input's own base is used.
  if (!output_mark && dump_dir)
    append_text(dump_dir);
  if (aux_base_set() && !output_mark)
    append_text(aux_base, aux_base_length);
  else
    append_text(current_input.base_name, current_input.base_length_without_suffix);
  if (compare_debug_mode < 0)
    append_text(".gk");
  // The suffix is the part of base_name between the two lengths. For "foo.c" these are 3 and 5, so
  // ".c" is added: %b gives foo and %B gives foo.c.
  if (with_suffix)
    append_text(current_input.base_name + current_input.base_length_without_suffix,
                current_input.base_length_with_suffix - current_input.base_length_without_suffix);
  arg_open = 1;
}

// Null, "" and "." all mean the default directory, for which no multilib option or path is needed.
bool multilib_selected(const char* dir) {
  return dir && dir[0] && strcmp(dir, ".") != 0;
}

void include_options_escape() {
  if (multilib_selected(multilib_dir)) {
    literal_argument("-imultilib");
    literal_argument(multilib_dir);
  }
  if (multiarch_dir) {
    literal_argument("-imultiarch");
    literal_argument(multiarch_dir);
  }
  if (relocated_prefix) {
    literal_argument("-iprefix");
    literal_argument(relocated_prefix);
  }
  if (sysroot && (sysroot_changed || sysroot_headers_suffix)) {
    literal_argument("-isysroot");
    std::string root = sysroot;
    if (sysroot_headers_suffix)
      root += sysroot_headers_suffix;
    literal_argument(root.c_str());
  }
  // Emits -isystem and the directory as separate arguments for each include prefix that has
  // SUBDIRECTORY. The call order in this function is the search order on the command line.
  auto system_dirs = [](const char* subdirectory) {
    search_dir_option option = {"-isystem", subdirectory, strlen(subdirectory), false, true, false};
    emit_search_dir_options(&include_search_list, false, strlen(subdirectory), option);
  };
  system_dirs("include");
  const char* hdrs = sysroot_hdrs_suffix_spec;
  if (hdrs && hdrs[0]) {
    std::string fixed = std::string("include-fixed/") + (multilib_dir ? multilib_dir : "");
    system_dirs(fixed.c_str());
  } else if (multiarch_dir) {
    std::string fixed = std::string("include-fixed/") + multiarch_dir;
    system_dirs(fixed.c_str());
    system_dirs("include-fixed");
  } else {
    system_dirs("include-fixed");
  }
}

// %i with combine_all_inputs: every input of the current compiler, one argument each.
void all_inputs_escape() {
  if (response_files_enabled)
    open_response_collection();
  for (input_file_entry& input : input_table) {
    if (!input.name)
      continue;
    // Entries whose language starts with '*' are left out, as are inputs handled by a different
    // compiler, since one command can serve only the inputs of its own compiler.
    if (input.language && input.language[0] == '*')
      continue;
    if (input.compiler != current_input.compiler)
      continue;
    push_arg(input.name);
    // Marks the input as handled by this combined command.
    input.compiled = true;
  }
  if (response_files_enabled)
    close_response_file();
}

void output_names_escape() {
  if (response_files_enabled)
    open_response_collection();
  // Null slots are inputs without an output, or ones whose output %V withdrew.
  for (const char* name : output_names)
    if (name)
      push_arg(name);
  if (response_files_enabled)
    close_response_file();
}

// The rest of the line after %e or %n, translated.
std::string rest_of_line(const char*& p) {
  const char* start = p;
  // Stops on the newline without consuming it. %n skips it afterwards, because do_spec_1 would
  // otherwise take it as the end of a command and run what has been gathered.
  while (*p && *p != '\n')
    p++;
  return std::string(start, p);
}

// %<PATTERN and %>PATTERN.
const char* remove_switches(const char* p, uint32_t bits) {
  // The pattern ends at whitespace, and a final '*' makes it a prefix match: "mcpu=*" matches
  // "mcpu=a" and "mcpu=b", while "mcpu=" matches only that exact text. A lone '*' leaves length 0
  // and matches every switch.
  const char* start = p;
  while (*p && *p != ' ' && *p != '\t' && *p != '\n')
    p++;
  size_t length = static_cast<size_t>(p - start);
  bool prefix = length > 0 && start[length - 1] == '*';
  if (prefix)
    length--;
  for (switch_entry& entry : switch_table) {
    if (!entry.text)
      continue;
    bool match = prefix ? strncmp(entry.text, start, length) == 0
                        : strlen(entry.text) == length && strncmp(entry.text, start, length) == 0;
    if (!match)
      continue;
    // Bits are only added, so effects of earlier patterns on the same switch remain. A known
    // switch also counts as validated, since a spec has dealt with it.
    entry.live_condition |= bits;
    if (entry.known)
      entry.validated = true;
  }
  return p;
}

// Queues the last argument that the %W braces produced, with the same flags as an argument marked
// only by %w. The count taken before the braces tells whether they added anything; if not, the
// last argument belongs to earlier text and is left alone.
void note_failure_output(size_t length_before) {
  if (arg_open)
    finish_arg();
  if (argument_buffer.size() > length_before)
    queue_file_for_removal(argument_buffer.back(), false, true);
}

} // namespace

void set_command_runner_for_testing(int (*runner)()) {
  command_runner = runner;
}

void reset_spec_interp_state() {
  while (temp_name_memory) {
    temp_name_entry* next = temp_name_memory->next;
    free(temp_name_memory->suffix);
    free(temp_name_memory->filename);
    free(temp_name_memory);
    temp_name_memory = next;
  }
  // Closes a half-built argument so its text does not become the start of the next one. Arguments
  // finished earlier stay in the arena.
  if (obstack_object_size(&arg_text) > 0) {
    obstack_1grow(&arg_text, 0);
    obstack_finish(&arg_text);
  }
  response_file_count = 0;
  response_collecting = false;
  response_list.clear();
  argument_buffer.clear();
  arg_open = 0;
  clear_marks();
  suffix_substitute = nullptr;
}

// Returns a malloc'd, terminated copy that the caller owns. TEXT needs no terminator of its own.
char* copy_span(const char* text, size_t length) {
  char* copy = static_cast<char*>(malloc_or_exit(length + 1));
  memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

void record_linker_option(const char* text, size_t length) {
  collected_linker_options.emplace_back(text, length);
}

// Stores the pointer, not the characters, so TEXT must outlive the command. Arena text and names
// from the input table are what callers here pass.
void push_arg(const char* text) {
  if (response_collecting)
    response_list.push_back(text);
  else
    argument_buffer.push_back(text);
}

// Turns the open arena object into an argument. The marks act in a fixed order: path lookup first,
// then the push, then the removal queue, so that the queue and output_names get the final text.
// The marks themselves stay set until a blank or newline clears them.
void finish_arg() {
  obstack_1grow(&arg_text, 0);
  const char* text = static_cast<const char*>(obstack_finish(&arg_text));
  // A name that is not found on the startfile path is passed on unchanged, leaving the command to
  // look for it.
  if (library_mark) {
    if (char* found = locate_startfile(text))
      text = found;
  }
  // Unlike a library, a script that cannot be found is an error, and the argument is dropped so
  // that no --script appears without a file.
  if (script_mark) {
    char* found = locate_startfile(text);
    if (!found) {
      error("unable to locate default linker script %qs in the library search paths", text);
      arg_open = 0;
      return;
    }
    push_arg("--script");
    text = found;
  }
  push_arg(text);
  if (delete_mark || output_mark) {
    // For an option with a joined value the file is what follows the last '=': "-out=a.o" queues
    // a.o, not the whole option.
    const char* name = text;
    if (text[0] == '-' && strchr(text, '='))
      name = strrchr(text, '=') + 1;
    queue_file_for_removal(name, delete_mark != 0, output_mark != 0);
  }
  // Remembers the output for %o, in the slot of the current input. The sign test must come before
  // the cast, which would turn a negative index into a huge one.
  if (output_mark && current_input.index >= 0 &&
      static_cast<size_t>(current_input.index) < output_names.size())
    output_names[static_cast<size_t>(current_input.index)] = text;
  arg_open = 0;
}

// Options are inserted literally, so user text containing % or blanks is not interpreted as a spec
// and each entry stays one argument.
void expand_option_list(const std::vector<std::string>& list) {
  for (const std::string& option : list) {
    do_spec_1(option.c_str(), 1, nullptr);
    end_argument();
  }
}

void close_response_file() {
  if (!response_collecting)
    fatal_error(current_input_location, "cannot close nonexistent response file");
  // Must be cleared before push_arg below, or the "@file" argument would be put into response_list
  // rather than on the command line.
  response_collecting = false;
  if (response_list.empty())
    return;

  char* name;
  if (save_temps_mode == 0) {
    name = new_queued_temp_file("");
  } else {
    const char* base = "a";
    bool base_is_dump_dir = false;
    if (dump_base && dump_base[0]) {
      base = dump_base;
    } else if (dump_dir && dump_dir[0]) {
      base = dump_dir;
      base_is_dump_dir = true;
    }
    char tail[32];
    // The counter keeps several saved files of one run apart: with no dump base or directory they
    // are a.args.0, a.args.1 and so on.
    snprintf(tail, sizeof tail, ".args.%d", response_file_count++);
    const char* t = tail;
    if (base_is_dump_dir && dump_dir_dash_added)
      t++;
    name = concat_strings(base, t, nullptr);
  }

  FILE* stream = fopen(name, "w");
  if (!stream)
    fatal_error(current_input_location, "could not open temporary response file %s", name);
  // The standard leaves a moved-from vector in an unspecified state, so the clear is what
  // guarantees an empty list for the next collection.
  std::vector<const char*> words = std::move(response_list);
  response_list.clear();
  words.push_back(nullptr);
  if (write_argv_to_file(words.data(), stream) != 0) {
    fclose(stream);
    fatal_error(current_input_location, "could not write to temporary response file %s", name);
  }
  // Buffered data may reach the disk only at close, so a full disk can first show up here.
  if (fclose(stream) != 0)
    fatal_error(current_input_location, "could not close temporary response file %s", name);

  push_arg(concat_strings("@", name, nullptr));
  if (save_temps_mode == 0)
    queue_file_for_removal(name, true, true);
}

// Handles NAME(ARGS) with TEXT just after "%:". ARGS are expanded as a spec of their own, the
// function is called with the resulting argv, and its result is interpreted as spec text in the
// caller's restored context. Returns the position after the closing parenthesis, or null if
// interpreting the result failed. OUT_NONNULL, if given, reports whether the function returned any
// text.
const char* call_spec_function(const char* text, bool* out_nonnull, const char* soft_match) {
  spec_function_depth++;

  const char* p = text;
  while (*p && *p != '(') {
    unsigned char c = static_cast<unsigned char>(*p);
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '_'))
      fatal_error(current_input_location, "malformed spec function name");
    p++;
  }
  if (!*p)
    fatal_error(current_input_location, "no arguments for spec function");
  std::string name(text, p);
  const char* args_start = ++p;
  int depth = 1;
  // Balanced parentheses inside the arguments are kept: for "f(a (b) c)" the depth goes 1, 2, 1, 0
  // and the arguments are "a (b) c".
  for (; *p; p++) {
    if (*p == '(')
      depth++;
    else if (*p == ')' && --depth == 0)
      break;
  }
  if (!*p)
    fatal_error(current_input_location, "malformed spec function arguments");
  std::string args(args_start, p);
  p++;

  const spec_function* function = nullptr;
  for (const spec_function* row = spec_function_table; row->name; row++) {
    if (name == row->name) {
      function = row;
      break;
    }
  }
  if (!function)
    fatal_error(current_input_location, "unknown spec function %qs", name.c_str());

  // The caller's context: nesting would clobber it.
  std::vector<const char*> saved_buffer = std::move(argument_buffer);
  const int saved_arg_open = arg_open;
  const int saved_marks[4] = {delete_mark, output_mark, library_mark, script_mark};
  const char* saved_suffix = suffix_substitute;
  const char* saved_partial = nullptr;
  // In "-L%:f(x)" the text "-L" is still growing when the function is reached, and the argument
  // expansion uses the same arena. It is finished here and appended again afterwards. The length
  // is taken before the terminator is added, so the zero is not copied back.
  size_t saved_partial_length = obstack_object_size(&arg_text);
  if (saved_partial_length > 0) {
    obstack_1grow(&arg_text, 0);
    saved_partial = static_cast<const char*>(obstack_finish(&arg_text));
  }

  argument_buffer = std::vector<const char*>();
  argument_buffer.reserve(10);
  response_list = std::vector<const char*>();
  response_list.reserve(10);
  if (expand_spec(args.c_str(), soft_match) < 0)
    fatal_error(current_input_location, "error in arguments to spec function %qs", name.c_str());

  // A separate vector, so the null terminator that argv needs does not end up in argument_buffer.
  // argc is taken first and does not count it.
  std::vector<const char*> call_args = argument_buffer;
  const int argc = static_cast<int>(call_args.size());
  call_args.push_back(nullptr);
  const char* result = function->func(argc, call_args.data());

  argument_buffer = std::move(saved_buffer);
  arg_open = saved_arg_open;
  delete_mark = saved_marks[0];
  output_mark = saved_marks[1];
  library_mark = saved_marks[2];
  script_mark = saved_marks[3];
  suffix_substitute = saved_suffix;
  if (saved_partial)
    append_text(saved_partial, saved_partial_length);

  const char* after = p;
  // A null result expands to nothing and is not a failure; only a failing interpretation of the
  // text is.
  if (result && do_spec_1(result, 0, nullptr) < 0)
    after = nullptr;
  if (out_nonnull)
    *out_nonnull = result != nullptr;
  // Lowered only after the result has been interpreted, since do_spec_1 finishes open arguments
  // while the depth is positive.
  spec_function_depth--;
  return after;
}

// Emits OPTION once for each prefix that exists as a directory, as two arguments or joined to the
// path, depending on separate_argument. The callback returns null each time; a directory that is
// skipped does not stop the others.
void emit_search_dir_options(path_prefix_list* prefix_list, bool with_multilib, size_t extra_room,
                             const search_dir_option& option) {
  walk_prefix_candidates(prefix_list, with_multilib, extra_room, [&](char* candidate) -> void* {
    std::string dir = candidate;
    if (option.resolve_real_path) {
      char* real = resolve_real_path(candidate);
      dir = real;
      free(real);
    }
    if (option.omit_relative && dir[0] != '/')
      return nullptr;
    if (option.subdirectory)
      dir.append(option.subdirectory, option.subdirectory_length);
    struct stat st;
    // The appended "/." makes stat fail for anything that is not a directory.
    if (stat((dir + "/.").c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return nullptr;
    do_spec_1(option.option, 1, nullptr);
    if (option.separate_argument)
      end_argument();
    // "/usr/lib/" is emitted as "/usr/lib"; the size test keeps the root directory "/" from
    // becoming empty.
    if (!option.subdirectory && dir.size() > 1 && dir.back() == '/')
      dir.pop_back();
    do_spec_1(dir.c_str(), 1, nullptr);
    end_argument();
    return nullptr;
  });
}

// Builds NAME=dir1:dir2 in collect_arena and returns a pointer into it, so the caller must not
// free it. If no directory qualifies, the result is "NAME=".
char* build_search_dir_list(path_prefix_list* prefix_list, const char* name, bool existing_only,
                            bool with_multilib) {
  obstack_grow(&collect_arena, name, strlen(name));
  obstack_1grow(&collect_arena, '=');
  bool first = true;
  // For the environment, each directory once: a later repeat (a -B directory also in
  // COMPILER_PATH, a path that a nested run exports again) never finds anything new.
  std::unordered_set<std::string> listed;
  walk_prefix_candidates(prefix_list, with_multilib, 0, [&](char* candidate) -> void* {
    if (existing_only) {
      std::string probe = std::string(candidate) + "/.";
      struct stat st;
      if (stat(probe.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return nullptr;
      // Repeats are recognized by exact text, so two spellings of one directory are both listed.
      // The first occurrence keeps its place, which preserves the search order.
      if (!listed.insert(candidate).second)
        return nullptr;
    }
    if (!first)
      obstack_1grow(&collect_arena, ':');
    first = false;
    obstack_grow(&collect_arena, candidate, strlen(candidate));
    return nullptr;
  });
  obstack_1grow(&collect_arena, 0);
  return static_cast<char*>(obstack_finish(&collect_arena));
}

// Starts with empty buffers and marks, then leaves the arguments after the last newline in
// argument_buffer for the caller. Commands that end in a newline have already run by then. A
// caller that still needs its own buffers must save them first, as call_spec_function does.
int expand_spec(const char* spec, const char* soft_match) {
  argument_buffer.clear();
  response_list.clear();
  arg_open = 0;
  clear_marks();
  suffix_substitute = nullptr;
  int result = do_spec_1(spec, 0, soft_match);
  // The end of the text closes an argument just as a blank would; after a failure the partial
  // argument is not pushed.
  if (result == 0 && arg_open)
    finish_arg();
  return result;
}

int run_spec(const char* spec) {
  int result = expand_spec(spec, nullptr);
  if (result != 0)
    return result;
  // A trailing "|" has no command to feed, so it is dropped before the last command runs.
  if (!argument_buffer.empty() && strcmp(argument_buffer.back(), "|") == 0)
    argument_buffer.pop_back();
  export_collect_options();
  if (!argument_buffer.empty())
    return run_command();
  return 0;
}

// Interprets SPEC, or with LITERAL appends it verbatim to the open argument without ending it.
// SOFT_MATCH is the text for %*. Returns 0 on success and nonzero on failure, which callers must
// pass on so the remaining commands are not run.
int do_spec_1(const char* spec, int literal, const char* soft_match) {
  if (literal) {
    append_text(spec);
    arg_open = 1;
    return 0;
  }

  // Specs files are outside input: a spec that names itself, or braces nested without end,
  // must not exhaust the stack.
  struct nesting_guard {
    nesting_guard() {
      if (++spec_nesting > max_spec_nesting)
        fatal_error(current_input_location, "specs nested too deeply");
    }
    ~nesting_guard() { --spec_nesting; }
  } const guard;

  const char* p = spec;
  while (*p) {
    const char c = *p++;
    switch (c) {
    case '\n': {
      if (arg_open)
        finish_arg();
      // With pipes, "a |" and "b" on two lines stay in argument_buffer together and run as one
      // pipeline. Without pipes the "|" is removed and a runs by itself, then b.
      if (!argument_buffer.empty() && strcmp(argument_buffer.back(), "|") == 0) {
        if (use_pipes)
          continue; // the next line is the next command of the same pipeline
        argument_buffer.pop_back();
      }
      export_collect_options();
      // An empty line runs nothing. A failing command ends the interpretation, so later lines that
      // depend on its output are not reached.
      if (!argument_buffer.empty() && run_command() != 0)
        return -1;
      argument_buffer.clear();
      response_list.clear();
      arg_open = 0;
      clear_marks();
      continue;
    }
    case '|':
      if (arg_open)
        finish_arg();
      append_text("|");
      arg_open = 1;
      continue;
    case ' ':
    case '\t':
      if (arg_open)
        finish_arg();
      // Marks apply to one word: in "%d%g.s -x" the -x is not queued for removal.
      clear_marks();
      continue;
    case '\\':
      // A backslash at the very end stands for nothing: never read past the text.
      if (*p) {
        append_text(p, 1);
        arg_open = 1;
        p++;
      }
      continue;
    case '%':
      break;
    default:
      obstack_1grow(&arg_text, static_cast<unsigned char>(c));
      arg_open = 1;
      continue;
    }

    // An escape.
    const char e = *p;
    if (e == '\0')
      fatal_error(current_input_location, "spec %qs invalid", spec);
    int result = 0;
    switch (e) {
    case '%':
      append_text("%");
      p++;
      break;
    case '"':
      // Ends any pending argument, then opens and finishes one without text, which yields an empty
      // argument.
      if (arg_open)
        finish_arg();
      arg_open = 1;
      finish_arg();
      p++;
      break;
    case '(': {
      const char* name = ++p;
      while (*p && *p != ')')
        p++;
      // The row's variable is read now, so a text replaced earlier in the run is the one used. An
      // unknown name expands to nothing.
      if (builtin_spec* row = find_spec(name, static_cast<size_t>(p - name))) {
        if (*row->variable && (result = do_spec_1(*row->variable, 0, nullptr)) != 0)
          return result;
      }
      if (*p == ')')
        p++;
      break;
    }
    case '*':
      p++;
      if (soft_match) {
        if (soft_match[0])
          do_spec_1(soft_match, 1, nullptr);
        // The argument ends here only if %* is the last thing in the braces or text. In "-o%*.x"
        // the characters after %* still belong to the same argument.
        if (*p == '\0' || *p == '}')
          end_argument();
      } else {
        error("spec failure: %<%%*%> has not been initialized by pattern match");
      }
      break;
    case '.': {
      const char* start = p;
      p++;
      while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '%')
        p++;
      // The dot is part of the copy. The value stays in force until expand_spec or a reset clears
      // it.
      suffix_substitute = copy_span(start, static_cast<size_t>(p - start));
      break;
    }
    case '1':
      p++;
      if ((result = run_named_spec("cproper")) != 0)
        return result;
      break;
    case '2':
      p++;
      if ((result = run_named_spec("cxxproper")) != 0)
        return result;
      break;
    case ':': {
      const char* after = call_spec_function(p + 1, nullptr, soft_match);
      if (!after)
        return -1;
      p = after;
      break;
    }
    case '<':
      p = remove_switches(p + 1, switch_ignore);
      break;
    case '>':
      p = remove_switches(p + 1, switch_ignore | switch_keep_for_driver);
      break;
    case '@': {
      p++;
      if (*p != '{')
        fatal_error(current_input_location, "spec %qs has invalid %<%%@%c%>", spec, *p);
      // Collection has to be open before the braces are expanded, so that their arguments go to
      // response_list, and closed before anything after them is pushed.
      if (response_files_enabled)
        open_response_collection();
      const char* after = expand_braced_spec(p + 1);
      if (response_files_enabled)
        close_response_file();
      if (!after)
        return -1;
      p = after;
      break;
    }
    case 'A':
      p++;
      if ((result = run_named_spec("asm_final")) != 0)
        return result;
      break;
    case 'B':
      p++;
      base_name_escape(true);
      break;
    case 'b':
      p++;
      base_name_escape(false);
      break;
    case 'C': {
      p++;
      // A compiler with its own preprocessor spec takes precedence; a missing or empty one falls
      // back to the named spec "cpp".
      const compiler_entry* compiler = current_input.compiler;
      if (compiler && compiler->preprocessor_spec && compiler->preprocessor_spec[0])
        result = do_spec_1(compiler->preprocessor_spec, 0, nullptr);
      else
        result = run_named_spec("cpp");
      if (result != 0)
        return result;
      break;
    }
    case 'D':
      p++;
      // The option has no separate argument, so a directory /usr/lib/ gives the single argument
      // -L/usr/lib.
      emit_search_dir_options(&startfile_search_list, true, 0,
                              {"-L", nullptr, 0, false, false, false});
      break;
    case 'E':
      p++;
      if ((result = run_named_spec("endfile")) != 0)
        return result;
      break;
    case 'G':
      p++;
      if ((result = run_named_spec("libkob")) != 0)
        return result;
      break;
    case 'I':
      p++;
      include_options_escape();
      break;
    case 'L':
      p++;
      if ((result = run_named_spec("lib")) != 0)
        return result;
      break;
    case 'M':
      p++;
      append_text(multilib_selected(multilib_os_dir) ? multilib_os_dir : ".");
      break;
    case 'O':
      p++;
      append_text(".o");
      arg_open = 1;
      break;
    case 'P':
      p++;
      emit_search_dir_options(&startfile_search_list, true, 0,
                              {"-rpath", nullptr, 0, false, true, true});
      break;
    case 'R':
      p++;
      if (sysroot)
        append_text(sysroot);
      if (sysroot_suffix)
        append_text(sysroot_suffix);
      break;
    case 'S':
      p++;
      if ((result = run_named_spec("startfile")) != 0)
        return result;
      break;
    case 'T':
      p++;
      // Only sets the mark; the lookup and the --script option come when finish_arg ends this
      // word.
      script_mark = 1;
      break;
    case 'U':
    case 'g':
    case 'u':
    case 'j':
    case 'm':
    case '|':
      p = temp_name_escape(spec, p);
      break;
    case 'V':
      p++;
      // Withdraws the recorded output of the current input, so output_names_escape skips it.
      if (current_input.index >= 0 &&
          static_cast<size_t>(current_input.index) < output_names.size())
        output_names[static_cast<size_t>(current_input.index)] = nullptr;
      break;
    case 'W': {
      p++;
      if (*p != '{')
        fatal_error(current_input_location, "spec %qs has invalid %<%%W%c%>", spec, *p);
      const size_t before = argument_buffer.size();
      const char* after = expand_braced_spec(p + 1);
      if (!after)
        return -1;
      note_failure_output(before);
      p = after;
      break;
    }
    case 'X':
      p++;
      expand_option_list(collected_linker_options);
      break;
    case 'Y':
      p++;
      expand_option_list(collected_assembler_options);
      break;
    case 'Z':
      p++;
      expand_option_list(collected_preprocessor_options);
      break;
    case 'a':
      p++;
      if ((result = run_named_spec("asm")) != 0)
        return result;
      break;
    case 'd':
      p++;
      delete_mark = 2;
      break;
    case 'e': {
      p++;
      std::string message = rest_of_line(p);
      // The message goes through a "%s" format because spec text may itself contain % signs.
      // Returning -1 abandons the rest of the spec.
      error("%s", gettext(message.c_str()));
      return -1;
    }
    case 'i':
      p++;
      if (!combine_all_inputs) {
        if (current_input.name)
          append_text(current_input.name, current_input.name_length);
        arg_open = 1;
      } else {
        all_inputs_escape();
      }
      break;
    case 'l':
      p++;
      if ((result = run_named_spec("link")) != 0)
        return result;
      break;
    case 'n': {
      p++;
      std::string message = rest_of_line(p);
      inform(UNKNOWN_LOCATION, "%s", gettext(message.c_str()));
      if (*p == '\n')
        p++;
      break;
    }
    case 'o':
      p++;
      output_names_escape();
      break;
    case 's':
      p++;
      library_mark = 1;
      break;
    case 'w':
      p++;
      output_mark = 1;
      break;
    case 'x': {
      p++;
      if (*p != '{')
        fatal_error(current_input_location, "spec %qs has invalid %<%%x%c%>", spec, *p);
      // The option is taken raw up to the first '}', with no escapes interpreted, and recorded for
      // %X to insert later.
      const char* start = ++p;
      while (*p && *p != '}')
        p++;
      std::string option(start, p);
      if (*p == '}')
        p++;
      for (const std::string& known : collected_linker_options)
        if (known == option)
          return 0;
      record_linker_option(option.data(), option.size());
      break;
    }
    case '{': {
      const char* after = expand_braced_spec(p + 1);
      if (!after)
        return -1;
      p = after;
      break;
    }
    default:
      // Reported but not fatal: the letter is skipped and the remaining text is still interpreted,
      // so further errors can show in the same run.
      error("spec failure: unrecognized spec option %qc", e);
      p++;
      break;
    }
  }

  // Inside a spec function the result's last word is finished at once. If f returns "foo",
  // "-L%:f(x)" gives the argument -Lfoo, and any text after the parenthesis starts a new one.
  if (spec_function_depth > 0 && arg_open)
    finish_arg();
  return 0;
}

} // namespace driver
