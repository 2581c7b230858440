// The set-up of a run's specs, between command processing and the first compilation: which
// specs are used (an installed specs file or the built-in texts), the options the specs add
// themselves, where start files are searched, the -fcompare-debug switch tables, and the
// validation of every switch that some spec names, so that only switches nothing knows about
// are reported as unrecognized.
#include "driver/spec_setup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "diagnostics/diagnostic.h"
#include "driver/builtin_specs.h"
#include "driver/compiler_table.h"
#include "driver/multilib.h"
#include "driver/named_specs.h"
#include "driver/option_handler.h"
#include "driver/prefixes.h"
#include "driver/spec_interp.h"
#include "driver/spec_state.h"
#include "libutil/check.h"
#include "libutil/memory.h"

namespace driver {

// Filled by set_up_compare_debug_tables when compare_debug_mode is set: slot 0 gets the switches
// for the mode as given, slot 1 those for the negated mode. With -fcompare-debug-second neither
// slot is written.
[[clang::no_destroy]] std::vector<switch_entry> compare_debug_switch_tables[2];

// prepare_specs runs these in order, each on the switches the earlier ones left. For -msieve-cpu=p
// -msieve-tune=q the second text drops any -mcpu and -mtune and adds -mcpu=p, and the third adds
// -mtune=q. The fourth then removes the -msieve- switches themselves, so it has to come after
// both.
const char* const driver_self_specs[driver_self_spec_count] = {
    "%{fdump-final-insns:-fdump-final-insns=.} %<fdump-final-insns",
    "%{msieve-cpu=*: %<mcpu=* %<mtune=* -mcpu=%*}",
    "%{msieve-tune=*: %<mtune=* -mtune=%*}",
    "%{msieve-*: %<msieve-*}",
    "",
    "",
    "%{fopenacc|fopenmp|%:gt(%{ftree-parallelize-loops=*:%*} 1): -pthread}",
    "%{folm-tm: -pthread}",
    "%<fmultiflags",
};

namespace {

constexpr const char* standard_exec_prefix = "/usr/lib/kob/";
constexpr const char* configured_triple_and_version = "powerpc64le-linux-olm/16/";

// The answer comes from the spec text at the time of the call and is not cached.
bool is_native_build() {
  return std::strcmp(cross_compile_spec, "0") == 0;
}

bool has_decoded_option(const decoded_option* decoded, size_t count, size_t index) {
  // Entry 0 is not looked at, so a count of 0 or 1 gives false.
  for (size_t i = 1; i < count; i++)
    if (decoded[i].option_index == index)
      return true;
  return false;
}

// TEXT is compared whole and without its leading dash; entries with a null text are passed over.
bool switch_given(const char* text) {
  for (const switch_entry& s : switch_table)
    if (s.text && std::strcmp(s.text, text) == 0)
      return true;
  return false;
}

// The libkob spec with every word "-lkob" and "libkob.a%s" replaced by the fragment that
// chooses between the static, shared and as-needed forms.
const char* rewrite_libkob_spec(const char* text) {
  std::string out;
  // True only at the start of the text and directly after a blank, so "-lkob" inside a longer
  // word, or after a ":" as in "%{x:-lkob}", is copied unchanged.
  bool word_start = true;
  for (const char* p = text; *p;) {
    if (word_start && std::strncmp(p, "-lkob", 5) == 0) {
      out += build_libkob_fragment("-lkob", "-lkob_eh");
      p += 5;
      word_start = false;
      continue;
    }
    if (word_start && std::strncmp(p, "libkob.a%s", 10) == 0) {
      out += build_libkob_fragment("libkob.a%s", "libkob_eh.a%s");
      p += 10;
      word_start = false;
      continue;
    }
    word_start = *p == ' ';
    out += *p++;
  }
  return strdup_or_exit(out.c_str());
}

// Expands a suffix spec that must give at most one word; the word, or null.
const char* expand_single_word_spec(const char* spec, const char* spec_name) {
  if (!spec || !spec[0] || expand_spec(spec, nullptr) != 0)
    return nullptr;
  if (argument_buffer.size() > 1) {
    error("spec failure: more than one argument to %<%s%>", spec_name);
    return nullptr;
  }
  // The word is copied because the next expansion reuses argument_buffer, while the callers keep
  // the result for the rest of the run. An expansion to no words gives null, which leaves the
  // caller's setting as it was.
  return argument_buffer.size() == 1 ? strdup_or_exit(argument_buffer[0]) : nullptr;
}

void add_start_file_directories() {
  if (startfile_prefix_spec && startfile_prefix_spec[0] &&
      expand_spec(startfile_prefix_spec, nullptr) == 0 && do_spec_1(" ", 0, nullptr) == 0) {
    const std::vector<const char*> words = argument_buffer;
    for (const char* word : words)
      add_sysroot_prefix(word, "ANVIL", 1, 0, 1);
    // A startfile_prefix_spec that expands without failure replaces all the default directories
    // below, even when it gave no words. If the expansion fails, the defaults are used.
    return;
  }
  // A cross compiler without a sysroot gets no defaults, since /lib/ and /usr/lib/ would then be
  // the directories of the machine it runs on.
  if (!is_native_build() && !sysroot)
    return;
  for (const char* spec : {md_startfile_prefix_spec, md_startfile_prefix_1_spec})
    if (spec && spec[0])
      add_sysroot_prefix(spec, "KOB", 1, 0, 1);
  if (is_native_build()) {
    // With the standard prefix and a version suffix of two components this is
    // /usr/lib/kob/T/V/../../../, which is /usr/lib/. It relies on relocated_prefix not yet having
    // the triple and version appended, which prepare_specs does only later.
    const std::string directory =
        std::string(relocated_prefix ? relocated_prefix : standard_exec_prefix) +
        target_version_suffix + "../../../";
    // Inserted directly and not through add_sysroot_prefix, because this path is relative to the
    // driver's own installation and must not get the sysroot in front.
    insert_prefix(&startfile_search_list, directory.c_str(), nullptr, 1, 0, 1);
  }
  add_sysroot_prefix("/lib/", "ANVIL", 1, 0, 1);
  add_sysroot_prefix("/usr/lib/", "ANVIL", 1, 0, 1);
}

void set_up_compare_debug_tables() {
  const bool second_only = switch_given("fcompare-debug-second");
  if (!second_only) {
    // Slot 1 serves as the store for the original switches while the first table is made, so that
    // both runs of the self spec start from the same switches.
    compare_debug_switch_tables[1] = switch_table;
    run_self_spec("%:compare-debug-self-opt()");
    compare_debug_switch_tables[0] = switch_table;
    switch_table = compare_debug_switch_tables[1];
  }
  const int saved_save_temps = save_temps_mode;
  // The second table is built as if -save-temps had not been given; the real mode is put back
  // right after the run.
  save_temps_mode = 0;
  compare_debug_mode = -compare_debug_mode;
  run_self_spec("%:compare-debug-self-opt()");
  save_temps_mode = saved_save_temps;
  if (!second_only) {
    compare_debug_switch_tables[1] = switch_table;
    // With mode 1, slot 0 was made under 1 and slot 1 under -1, and the driver goes on with mode 1
    // and slot 0. With second_only this block is skipped, so the negated mode and the switches
    // made under it stay in force.
    compare_debug_mode = -compare_debug_mode;
    switch_table = compare_debug_switch_tables[0];
  }
}

} // namespace

void init_builtin_specs() {
  if (spec_list)
    return;
  if (verbose_requested)
    print_notice(stderr, "Using built-in specs.\n");
  init_spec_list();
  set_static_spec(&libkob_spec, rewrite_libkob_spec(libkob_spec), false);
  // The added options stand before the target's own link spec. --build-id is left out for -r, and
  // --eh-frame-hdr is given unless linking with -static, but still with -static-pie.
  const std::string link = std::string("%{!r:--build-id} %{!static|static-pie:--eh-frame-hdr} ") +
                           (link_spec ? link_spec : "");
  set_static_spec(&link_spec, strdup_or_exit(link.c_str()), false);
}

void add_sysroot_prefix(const char* directory, const char* key, int priority,
                        int require_machine_suffix, int os_multilib) {
  if (directory[0] != '/')
    fatal_error(0, "system path %qs is not absolute", directory);
  if (!sysroot) {
    insert_prefix(&startfile_search_list, directory, key, priority, require_machine_suffix,
                  os_multilib);
    return;
  }
  std::string root = sysroot;
  // One trailing slash goes because DIRECTORY begins with one: sysroot "/sr/" with suffix "/be"
  // and "/lib/" gives "/sr/be/lib/", and sysroot "/" without a suffix gives plain "/lib/".
  if (!root.empty() && root.back() == '/')
    root.pop_back();
  if (sysroot_suffix)
    root += sysroot_suffix;
  root += directory;
  insert_prefix(&startfile_search_list, root.c_str(), "KOB", priority, require_machine_suffix,
                os_multilib);
}

void prepare_specs(decoded_option** decoded, size_t* count) {
  process_command(decoded, count);
  init_compiler_table();

  char* specs_file = lookup_in_prefixes(&startfile_search_list, "specs", R_OK, true);
  // A result equal to the bare name counts as not found, and the built-in texts are used.
  if (specs_file && std::strcmp(specs_file, "specs") != 0)
    read_specs_file(specs_file, true, false);
  else
    init_builtin_specs();
  std::free(specs_file);

  const std::string machine_specs =
      std::string(relocated_prefix ? relocated_prefix : standard_exec_prefix) + target_suffix +
      "specs";
  // Read in addition to whichever specs were chosen above, and after them, so it works on top of
  // those texts.
  if (access(machine_specs.c_str(), R_OK) == 0)
    read_specs_file(strdup_or_exit(machine_specs.c_str()), true, false);

  // These defaults are applied before the self specs so that the self specs also see the switches
  // added here.
  for (const option_default_spec& row : option_default_specs)
    apply_option_default_spec(row.name, row.spec);
  for (const char* spec : driver_self_specs)
    run_self_spec(spec);

  if (is_native_build() && md_exec_prefix_spec && md_exec_prefix_spec[0])
    insert_prefix(&program_search_list, md_exec_prefix_spec, "KOB", 1, 0, 0);

  if (!has_decoded_option(*decoded, *count, opt__no_sysroot_suffix)) {
    if (const char* suffix = expand_single_word_spec(sysroot_suffix_spec, "SYSROOT_SUFFIX_SPEC"))
      sysroot_suffix = suffix;
  }
  if (sysroot) {
    // The old link text is kept behind a reference to sysroot_spec, which is looked up by name
    // when the link spec is interpreted.
    const std::string text = std::string("%(sysroot_spec) ") + (link_spec ? link_spec : "");
    define_spec("link", text.c_str(), false);
  }
  if (!has_decoded_option(*decoded, *count, opt__no_sysroot_suffix)) {
    if (const char* suffix =
            expand_single_word_spec(sysroot_hdrs_suffix_spec, "SYSROOT_HEADERS_SUFFIX_SPEC"))
      sysroot_headers_suffix = suffix;
  }

  // Has to follow the sysroot suffix step: add_sysroot_prefix builds the suffix into each
  // directory text, so a suffix set later would not reach them.
  add_start_file_directories();

  for (const std::string& name : user_specs_list) {
    char* found = locate_startfile(name.c_str());
    read_specs_file(found ? found : strdup_or_exit(name.c_str()), false, true);
  }
  for (builtin_spec* row = spec_list; row; row = row->next)
    if (std::strcmp(row->name, "self_spec") == 0 && *row->variable && (*row->variable)[0])
      run_self_spec(*row->variable);

  if (compare_debug_mode)
    set_up_compare_debug_tables();

  if (relocated_prefix) {
    // Appended only now because the machine specs path and the start-file directory above are
    // built from the shorter prefix and add their own suffixes.
    const std::string prefix = std::string(relocated_prefix) + configured_triple_and_version;
    relocated_prefix = strdup_or_exit(prefix.c_str());
  }

  // Runs after every specs file has been read and every self spec has run, so that switches named
  // only in a user's specs are recognized and switches added by specs are marked too.
  mark_spec_named_switches();
  select_multilib();
}

// Switch validation.

namespace {

bool is_atom_char(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '+' || c == ',' || c == '-' || c == '.' || c == '=' ||
         c == '@';
}

const char* skip_blanks(const char* p) {
  while (*p == ' ' || *p == '\t')
    p++;
  return p;
}

void mark_matching_switches(const char* atom, size_t length, bool starred, bool user) {
  for (switch_entry& s : switch_table) {
    if (!s.text || std::strncmp(s.text, atom, length) != 0)
      continue;
    // Without a star the whole switch must match: "O" marks -O but not -O2, while "O*" marks both.
    // The scan goes on after a match, so repeated switches are all marked.
    if (s.text[length] != '\0' && !starred)
      continue;
    // A switch that is not known is accepted only when a user's spec names it; the driver's own
    // specs do not validate it.
    if (s.known || user)
      s.validated = true;
  }
}

} // namespace

namespace {

// Steps over one character of a spec, or over a whole switch test (%{...}, %<..., %W{...},
// %@{...}) after marking the switches it names.
const char* mark_switches_at(const char* p, bool user) {
  if (p[0] == '%' && (p[1] == '{' || p[1] == '<'))
    return mark_switch_test(p + 2, user, p[1] == '{');
  if (p[0] == '%' && (p[1] == 'W' || p[1] == '@') && p[2] == '{')
    return mark_switch_test(p + 3, user, true);
  return p + 1;
}

} // namespace

// P points just after "%{" or "%<", and the result is the position after the test. In
// "S|O*:%{g:x};T:y}z" the loop marks S and O*, goes through the body and marks g there, takes T
// after the ";", and returns at z.
const char* mark_switch_test(const char* p, bool user, bool braced) {
  for (;;) {
    p = skip_blanks(p);
    if (*p == '!')
      p++;
    p = skip_blanks(p);
    bool suffix_test = false;
    // A leading "." or "," tests the input's suffix or language, so the name after it marks no
    // switch.
    if (*p == '.' || *p == ',') {
      suffix_test = true;
      p++;
    }
    const char* atom = p;
    while (is_atom_char(static_cast<unsigned char>(*p)))
      p++;
    const size_t length = static_cast<size_t>(p - atom);
    bool starred = false;
    if (*p == '*') {
      starred = true;
      p++;
    }
    p = skip_blanks(p);
    if (!suffix_test)
      mark_matching_switches(atom, length, starred, user);
    // The "%<" form has no braces and ends right after its single name; a braced test whose text
    // stops early ends here as well.
    if (!braced || !*p)
      return p;
    const char c = *p++;
    if (c == '|' || c == '&')
      continue;
    if (c != ':')
      return p;
    // The body: nested tests are validated too.
    while (*p && *p != ';' && *p != '}') {
      p = mark_switches_at(p, user);
    }
    if (!*p)
      return p;
    const char end = *p++;
    // Another test follows the ";". In a default arm such as "%{S:a;:b}" its name is empty, and
    // without a star an empty name marks no switch that has any text.
    if (end == ';' && *p)
      continue;
    return p;
  }
}

void scan_spec_for_switches(const char* spec, bool user) {
  if (!spec)
    return;
  const char* p = spec;
  // Each step moves forward by at least one character, so the scan ends at the terminator.
  while (*p) {
    p = mark_switches_at(p, user);
  }
}

void mark_spec_named_switches() {
  for (const compiler_entry& row : compiler_table)
    scan_spec_for_switches(row.spec, false);
  for (builtin_spec* row = spec_list; row; row = row->next)
    scan_spec_for_switches(*row->variable, row->user);
  scan_spec_for_switches(link_command_spec, false);
}

void driver_get_configure_time_options(void (*callback)(const char* text, void* data), void* data) {
  std::vector<switch_entry> saved;
  // The real switches are set aside so that the table holds only what the default specs add, and
  // those specs are evaluated as if no switch had been given. The callback runs while the table is
  // in that state; the second swap restores it.
  saved.swap(switch_table);
  for (const option_default_spec& row : option_default_specs)
    apply_option_default_spec(row.name, row.spec);
  for (const switch_entry& s : switch_table) {
    KOB_CHECK(s.text);
    callback(s.text, data);
  }
  switch_table.swap(saved);
}

} // namespace driver
