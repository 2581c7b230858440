// The report entries: what each hands to the client's hook (level, reason, location,
// translated format), the override location of _Pragma, the current location, the errno
// reports, the suppressor, a missing hook, and translation in the library's text domain.
#include "libpp/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "libpp/line-map/ranged_location.h"
#include "libpp/test_support.h"

namespace {

// Runs the report entries against a recording hook and compares what reached it. The hook, record,
// appends each call to the shared vector calls and returns the shared variable answer, so a test
// can both inspect the arguments and choose the result an entry must pass back. Constructing a
// fixture resets both variables and supplies a reader with known locations. The death tests use a
// reader without the hook, and the translation test does its reporting in a child process and
// reads the texts back through a pipe.
struct received {
  int32_t level;
  int32_t reason;
  location_t location;
  int column; // expanded, after any column override
  const ranged_location* where;
  std::string text;
};

std::vector<received> calls;
bool answer = true;

bool record(cpp_processor* reader, int32_t level, int32_t reason, ranged_location* where,
            const char* format, va_list* args) {
  char text[256];
  va_list copy;
  // Formatting uses up a va_list, so it works on a copy and leaves the caller's list unread. Texts
  // longer than 255 characters are cut to fit the buffer.
  va_copy(copy, *args);
  vsnprintf(text, sizeof text, format, copy);
  va_end(copy);
  int column = 0;
  // Locations up to BUILTINS_LOCATION are not expanded, nor are those of a reader without a line
  // table; their column is recorded as 0.
  if (reader->line_table != nullptr && ranged_location_get_loc(where) > BUILTINS_LOCATION)
    column = ranged_location_get_expanded_location(where).column;
  // The where pointer is stored for comparing addresses only. It often points at a stack object of
  // the reporting function, gone by the time a test looks, so it must not be dereferenced.
  calls.push_back({level, reason, ranged_location_get_loc(where), column, where, text});
  return answer;
}

// A reader over a line table of one file, with the hook installed and the last lexed token
// at line 2, column 7.
struct fixture {
  line_table_record table;
  location_t line2_col7 = 0, line3_col4 = 0;
  std::unique_ptr<scoped_processor> holder;
  cpp_processor* reader = nullptr;

  fixture() {
    // The table is filled before the reader that uses it is created.
    line_table_init(&table, BUILTINS_LOCATION);
    linemap_add_ordinary_map(&table, LC_ENTER, 0, "a.c", 1);
    linemap_start_line(&table, 2, 80);
    line2_col7 = linemap_location_for_column(&table, 7);
    linemap_start_line(&table, 3, 80);
    line3_col4 = linemap_location_for_column(&table, 4);
    holder = std::make_unique<scoped_processor>(CLK_GNUC17, &table);
    reader = holder->get();
    reader->hooks.on_diagnostic = record;
    reader->first_run.base[0].location = line2_col7;
    reader->next_slot = reader->first_run.base + 1;
    calls.clear();
    answer = true;
  }
  ~fixture() {
    // The reader was given a pointer to the table, so it goes first and the table's rows after it.
    holder.reset();
    // The map rows belong to the table's user.
    line_table_release(&table);
  }
};

TEST(Reports, EveryEntryReachesTheHook) {
  fixture f;
  cpp_processor* r = f.reader;
  ranged_location mine;
  // For the entries that take a ranged location from the caller; its address is compared later to
  // tell it from a temporary.
  ranged_location_init(&mine, &f.table, f.line3_col4);
  const location_t here = f.line2_col7, there = f.line3_col4;
  // Each row holds a call and what the hook should receive. The column shows where it came from: 7
  // from the last token, 4 from the given location, another number from the column argument.
  // callers_location says whether the hook should see &mine itself.
  struct {
    const char* entry;
    std::function<bool()> call;
    int32_t level, reason;
    location_t location;
    int column;
    bool callers_location;
  } cases[] = {
      {"cpp_report", [&] { return cpp_report(r, level_error, "m%d", 1); }, level_error, reason_none,
       here, 7, false},
      {"cpp_report_warning", [&] { return cpp_report_warning(r, reason_undef, "m%d", 1); },
       level_warning, reason_undef, here, 7, false},
      {"cpp_report_warning_syshdr",
       [&] { return cpp_report_warning_syshdr(r, reason_warning_directive, "m%d", 1); },
       level_warning_syshdr, reason_warning_directive, here, 7, false},
      {"cpp_report_pedwarning", [&] { return cpp_report_pedwarning(r, reason_pedantic, "m%d", 1); },
       level_pedwarn, reason_pedantic, here, 7, false},
      {"cpp_report_at_location",
       [&] { return cpp_report_at_location(r, level_note, there, "m%d", 1); }, level_note,
       reason_none, there, 4, false},
      {"cpp_report_at", [&] { return cpp_report_at(r, level_fatal, &mine, "m%d", 1); }, level_fatal,
       reason_none, there, 4, true},
      {"cpp_report_warning_at",
       [&] { return cpp_report_warning_at(r, reason_comments, &mine, "m%d", 1); }, level_warning,
       reason_comments, there, 4, true},
      {"cpp_report_pedwarning_at",
       [&] { return cpp_report_pedwarning_at(r, reason_cxx26_extensions, &mine, "m%d", 1); },
       level_pedwarn, reason_cxx26_extensions, there, 4, true},
      {"cpp_report_with_line",
       [&] { return cpp_report_with_line(r, level_internal, there, 9, "m%d", 1); }, level_internal,
       reason_none, there, 9, false},
      {"cpp_report_warning_with_line",
       [&] { return cpp_report_warning_with_line(r, reason_trigraphs, there, 0, "m%d", 1); },
       level_warning, reason_trigraphs, there, 4, false},
      {"cpp_report_warning_with_line_syshdr",
       [&] {
         // The column argument may also lie before the location's own column: 2 replaces 4.
         return cpp_report_warning_with_line_syshdr(r, reason_keyword_macro, there, 2, "m%d", 1);
       },
       level_warning_syshdr, reason_keyword_macro, there, 2, false},
      {"cpp_report_pedwarning_with_line",
       [&] { return cpp_report_pedwarning_with_line(r, reason_long_long, there, 11, "m%d", 1); },
       level_pedwarn, reason_long_long, there, 11, false},
  };
  // Both answers are tried, so an entry that returned a constant would fail one of the rounds.
  for (bool hook_answer : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.entry);
      calls.clear();
      answer = hook_answer;
      EXPECT_EQ(c.call(), hook_answer);
      // An ASSERT, because the lines after it index calls[0].
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].level, c.level);
      EXPECT_EQ(calls[0].reason, c.reason);
      EXPECT_EQ(calls[0].location, c.location);
      EXPECT_EQ(calls[0].column, c.column);
      EXPECT_EQ(calls[0].where == &mine, c.callers_location);
      // The digit comes from the variadic argument, which shows that the list arrives intact.
      EXPECT_EQ(calls[0].text, "m1");
    }
  }
  ranged_location_release(&mine);

  // The two errno entries.
  answer = true;
  calls.clear();
  // errno is set again before each report, since the one before may have changed it.
  errno = ENOENT;
  EXPECT_TRUE(cpp_report_errno(r, level_error, "opening"));
  errno = ENOENT;
  EXPECT_TRUE(cpp_report_errno_filename(r, level_fatal, "", there));
  errno = EACCES;
  // Location 0 is passed through as it is; the entry does not fall back to the current location.
  EXPECT_TRUE(cpp_report_errno_filename(r, level_warning, "x.h", 0));
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].level, level_error);
  EXPECT_EQ(calls[0].location, here);
  EXPECT_EQ(calls[0].text, "opening: No such file or directory");
  EXPECT_EQ(calls[1].level, level_fatal);
  EXPECT_EQ(calls[1].location, there);
  EXPECT_EQ(calls[1].text, "stdout: No such file or directory");
  EXPECT_EQ(calls[2].location, 0u);
  EXPECT_EQ(calls[2].text, "x.h: Permission denied");
}

TEST(Reports, OverrideLocationMovesAllButNotes) {
  fixture f;
  linemap_start_line(&f.table, 9, 80);
  location_t pragma = linemap_location_for_column(&f.table, 3);
  f.reader->diagnostic_override = pragma;
  EXPECT_EQ(cpp_diagnostic_override_location(f.reader), pragma);

  ranged_location mine;
  ranged_location_init(&mine, &f.table, f.line3_col4);
  mine.escape_on_output = true;
  cpp_report_warning_at(f.reader, reason_undef, &mine, "moved");
  cpp_report_at(f.reader, level_note, &mine, "kept");
  // The column 12 belongs to the replaced location, so the hook should see the override's own
  // column 3. The note after it keeps 12.
  cpp_report_with_line(f.reader, level_error, f.line3_col4, 12, "moved, no column");
  cpp_report_with_line(f.reader, level_note, f.line3_col4, 12, "note with column");
  cpp_report(f.reader, level_error, "current, moved");
  ranged_location_release(&mine);

  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].location, pragma);
  // A moved report arrives in a temporary object, while the note below gets the caller's.
  EXPECT_NE(calls[0].where, &mine);
  EXPECT_EQ(calls[1].location, f.line3_col4);
  EXPECT_EQ(calls[1].where, &mine);
  EXPECT_EQ(calls[2].location, pragma);
  EXPECT_EQ(calls[2].column, 3);
  EXPECT_EQ(calls[3].location, f.line3_col4);
  EXPECT_EQ(calls[3].column, 12);
  EXPECT_EQ(calls[4].location, pragma);
}

TEST(Reports, CurrentLocation) {
  fixture f;
  // Before the first token of the run: unknown.
  f.reader->next_slot = f.reader->first_run.base;
  cpp_report(f.reader, level_error, "early");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].location, 0u);

  // Traditional mode: the directive's line inside a directive, else the highest line.
  f.reader->options.traditional_mode = 1;
  f.reader->directive_kind = 1;
  f.reader->directive_line = f.line2_col7;
  EXPECT_EQ(cpp_current_diagnostic_location(f.reader), f.line2_col7);
  f.reader->directive_kind = 0;
  EXPECT_EQ(cpp_current_diagnostic_location(f.reader), f.table.highest_line);
}

TEST(Reports, SuppressorAnswersTrueAndRestores) {
  fixture f;
  // With the recording hook set to answer false, a true below can come only from the suppressor's
  // hook.
  answer = false;
  {
    // The inner block ends the suppressor's life, so its destructor has restored the hook before
    // the checks that follow.
    diagnostic_suppressor quiet(f.reader);
    EXPECT_TRUE(cpp_report(f.reader, level_error, "hidden"));
    EXPECT_TRUE(cpp_report_with_line(f.reader, level_error, f.line3_col4, 2, "hidden"));
    EXPECT_TRUE(cpp_report_errno(f.reader, level_error, "hidden"));
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(f.reader->hooks.on_diagnostic, record);
  // The false answer shows that the call reaches record again.
  EXPECT_FALSE(cpp_report(f.reader, level_error, "shown"));
  EXPECT_EQ(calls.size(), 1u);
}

TEST(ReportsDeathTest, MissingHookIsAnInternalError) {
  // The threadsafe style runs the test program anew for each death statement instead of carrying
  // on in a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        scoped_processor reader;
        cpp_report(reader.get(), level_error, "nobody listens");
      },
      "internal compiler error: in cpp_diagnostic_at, at");
  // The message names the second core, which shows that this entry makes its own check and does
  // not pass through cpp_diagnostic_at.
  EXPECT_DEATH(
      {
        scoped_processor reader;
        cpp_report_with_line(reader.get(), level_error, 0, 1, "nobody listens");
      },
      "internal compiler error: in cpp_diagnostic_with_line, at");
}

TEST(Reports, MessagesAreTranslatedInTheLibrarysDomain) {
  if (std::system("command -v msgfmt >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "msgfmt (Debian package gettext) is not installed";
  char dir_template[] = "/tmp/pp-errors-XXXXXX";
  // mkdtemp fills in the template in place and returns it, so the array must be writable.
  std::string dir = mkdtemp(dir_template);
  // gettext looks for a catalogue under directory, locale, LC_MESSAGES and then the domain's name
  // with .mo, so the locale here must match the LC_ALL set in the child.
  std::string messages = dir + "/C.UTF-8/LC_MESSAGES";
  ASSERT_EQ(std::system(("mkdir -p '" + messages + "'").c_str()), 0);
  std::ofstream(dir + "/pp.po") << "msgid \"\"\n"
                                   "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                   "msgid \"empty character constant\"\n"
                                   "msgstr \"constante de caractère vide\"\n\n"
                                   "msgid \"stdout\"\nmsgstr \"sortie\"\n";
  ASSERT_EQ(
      std::system(
          ("msgfmt -o '" + messages + "/" + pp_text_domain + ".mo' '" + dir + "/pp.po'").c_str()),
      0);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The environment, the locale, the catalogue directory and the bound domain are state of the
  // whole process; changing them in a child leaves the other tests alone.
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // In GNU gettext LANGUAGE takes precedence over LC_ALL, so a value inherited from the user
    // could select another catalogue.
    unsetenv("LANGUAGE");
    setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "");
    // Set before the fixture, whose reader binds the domain. strdup also yields a new pointer, so
    // the binding is redone even if an earlier test in this process had already made one.
    pp_catalogue_directory = strdup(dir.c_str());
    fixture f;
    cpp_report(f.reader, level_error, "empty character constant");
    errno = ENOENT;
    cpp_report_errno_filename(f.reader, level_fatal, "", 0);
    std::string out;
    for (const received& c : calls)
      out += c.text + "\n";
    ssize_t n = write(fds[1], out.data(), out.size());
    // _exit leaves without running the parent's exit handlers or flushing its copied stdio
    // buffers. The status tells whether the whole text was written.
    _exit(n == static_cast<ssize_t>(out.size()) ? 0 : 1);
  }
  // While the parent held its own write end open, the read loop would never see the end of the
  // data.
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0)
    out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Called after the pipe has been drained, so a child blocked on a full pipe cannot hang both
  // processes.
  waitpid(pid, &status, 0);
  std::system(("rm -rf '" + dir + "'").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The stdout line is translated only in part: the word is in the test catalogue, while the error
  // text is expected in English.
  EXPECT_EQ(out, "constante de caractère vide\n"
                 "sortie: No such file or directory\n");
}

} // namespace
