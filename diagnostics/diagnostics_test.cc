// Unit tests of the diagnostics core: the option classifier, column conversion, the
// parseable fix-it lines, buffers, the text sink's texts, the logger's formats and the
// process exits that must still finish the context.
#include "diagnostics/change_set.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/sink.h"
#include "diagnostics/source_layout.h"
#include "diagnostics/text_sink.h"
#include "libpp/pretty-print/driver_hooks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

using namespace diagnostics;

namespace {

// The global context, initialised for each test, its text sink writing into memory.
class Diagnostics : public ::testing::Test {
protected:
  // Order matters here: initialize creates sink 0, and then that sink's stream can be swapped for
  // the memory stream. The program name is what the expected texts show as "test-prog:" for
  // diagnostics without a location.
  void SetUp() override {
    driver_program_name = "test-prog";
    // Fifty options make 0 to 49 the valid option ids; 50 is the first one rejected.
    global_context->initialize(50);
    capture_ = open_memstream(&text_, &size_);
    global_context->get_sink(0).get_printer()->m_buffer->m_stream = capture_;
  }
  void TearDown() override {
    // The context finishes while capture_ is still open, because the text sink's buffer points at
    // that stream until then.
    global_context->finish();
    std::fclose(capture_);
    // A memory stream leaves its buffer to the caller, who may free it once the stream is closed.
    std::free(text_);
    // Tests that did not call make_table skip this. The global pointer is cleared because table_
    // goes away with the fixture object.
    if (line_table == &table_) {
      line_table_release(&table_);
      line_table = nullptr;
    }
  }
  std::string output() {
    // text_ and size_ are valid after a flush. Nothing is consumed, so each call returns the whole
    // output since SetUp.
    std::fflush(capture_);
    return std::string(text_, size_);
  }
  // a.c line 1 (columns 0..127) and line 2 starting with a tab.
  void make_table() {
    line_table_init(&table_, BUILTINS_LOCATION);
    line_table = &table_;
    linemap_add_ordinary_map(&table_, LC_ENTER, 0, "a.c", 1);
    linemap_start_line(&table_, 1, 80);
    for (uint32_t c = 0; c < 128; c++)
      line1_[c] = linemap_location_for_column(&table_, c);
    linemap_start_line(&table_, 2, 80);
    for (uint32_t c = 0; c < 128; c++)
      line2_[c] = linemap_location_for_column(&table_, c);
    // Registering the text under "a.c" lets quoting and column conversion work without a file on
    // disk. The size is 15 bytes: 7 for the first line and 8 for the second, without the
    // terminating null.
    static const char source[] = "int a;\n\tint b;\n";
    add_buffered_content(global_context->m_file_cache, "a.c", source, sizeof source - 1);
  }

  line_table_record table_{};
  // Indexed by column and filled by make_table; indeterminate in tests that do not call it.
  location_t line1_[128];
  location_t line2_[128];
  FILE* capture_ = nullptr;
  char* text_ = nullptr;
  size_t size_ = 0;
};

// ---- Option classifier ----

TEST_F(Diagnostics, SetOptionKindRejectsOutOfRangeValues) {
  option_classifier& c = global_context->m_option_classifier;
  // Three rejections: a kind past the last real one, an option equal to the option count, and a
  // negative option. A successful first setting also answers kind_unspecified, so the return value
  // alone proves nothing; the override and the history are checked as well.
  EXPECT_EQ(c.set_option_kind(*global_context, 3, kind_last_diagnostic_kind, 0), kind_unspecified);
  EXPECT_EQ(c.set_option_kind(*global_context, 50, kind_error, 0), kind_unspecified);
  EXPECT_EQ(c.set_option_kind(*global_context, -1, kind_error, 0), kind_unspecified);
  EXPECT_EQ(c.get_current_override(3), kind_unspecified);
  EXPECT_TRUE(c.history().empty());
}

TEST_F(Diagnostics, PragmaAfterCommandLineAndPushPop) {
  make_table();
  option_classifier& c = global_context->m_option_classifier;
  // Location 0 stands for the command line, which leaves no entry for kind_from_pragmas to find.
  EXPECT_EQ(c.set_option_kind(*global_context, 5, kind_error, 0), kind_unspecified);
  // The first pragma answers the command-line kind as the previous one.
  EXPECT_EQ(c.set_option_kind(*global_context, 5, kind_warning, line1_[10]), kind_error);
  // The push remembers the state with option 5 as a warning. The ignored entry at column 20 then
  // holds up to the pop at column 30, after which the warning counts again.
  c.push_classification();
  EXPECT_EQ(c.set_option_kind(*global_context, 5, kind_ignored, line1_[20]), kind_warning);
  c.pop_classification(line1_[30]);
  // Option 0 applies to every option from its location on.
  c.set_option_kind(*global_context, 0, kind_error, line2_[5]);

  struct {
    location_t at;
    diagnostic_kind expected;
  } cases[] = {
      {line1_[5], kind_unspecified}, // before any pragma: the command line decides
      {line1_[15], kind_warning},    {line1_[25], kind_ignored},
      {line1_[35], kind_warning}, // the pop skips the ignored entry
      {line2_[6], kind_error},
  };
  for (const auto& t : cases) {
    diagnostic_info info;
    info.option_id = 5;
    info.kind = kind_warning;
    // kind_from_pragmas takes its locations from the inlining list, so a single pushed location
    // stands for a diagnostic that was not inlined.
    info.inlining.push(t.at);
    EXPECT_EQ(c.kind_from_pragmas(info), t.expected) << "at " << t.at;
  }
  // The first inlining location with a matching entry decides.
  diagnostic_info inlined;
  inlined.option_id = 5;
  inlined.inlining.push(line1_[5]);
  inlined.inlining.push(line1_[25]);
  EXPECT_EQ(c.kind_from_pragmas(inlined), kind_ignored);
  // The kind found is stored in the diagnostic as well as returned.
  EXPECT_EQ(inlined.kind, kind_ignored);
}

TEST_F(Diagnostics, SaveAndRestoreClassification) {
  option_classifier& c = global_context->m_option_classifier;
  // Bare numbers serve as locations because no line table is needed to save or restore them.
  c.set_option_kind(*global_context, 4, kind_error, 100);
  c.push_classification();
  c.set_option_kind(*global_context, 7, kind_ignored, 200);
  c.pop_classification(300);
  // This push stays open, so that the saved push list has an entry to compare.
  c.push_classification();
  FILE* f = std::tmpfile();
  ASSERT_EQ(c.save_classification(f), 0);
  std::rewind(f);
  option_classifier restored;
  // A count of 10 covers the option ids 4 and 7 used above. This classifier belongs to no context,
  // so the test must initialise and release it itself.
  restored.option_classifier_init(10);
  ASSERT_EQ(restored.restore_classification(f), 0);
  ASSERT_EQ(restored.history().size(), c.history().size());
  for (size_t i = 0; i < c.history().size(); ++i) {
    EXPECT_EQ(restored.history()[i].m_location, c.history()[i].m_location);
    EXPECT_EQ(restored.history()[i].m_option, c.history()[i].m_option);
    EXPECT_EQ(restored.history()[i].m_kind, c.history()[i].m_kind);
  }
  EXPECT_EQ(restored.push_list(), c.push_list());
  // A stream cut short, or one claiming more entries than it holds, fails cleanly.
  std::rewind(f);
  // Twelve bytes are the two 4-byte counts and the first 4 bytes of a 16-byte entry, so the copy
  // made from them breaks off inside the first entry.
  unsigned char head[12];
  ASSERT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
  std::fclose(f);
  f = std::tmpfile();
  std::fwrite(head, 1, sizeof head, f);
  std::rewind(f);
  EXPECT_EQ(restored.restore_classification(f), -1);
  std::fclose(f);
  f = std::tmpfile();
  // The header claims 4294967295 history entries, at 16 bytes each almost 64 GiB, and not one byte
  // follows it.
  uint32_t huge[2] = {0xffffffffu, 0};
  std::fwrite(huge, sizeof huge, 1, f);
  std::rewind(f);
  EXPECT_EQ(restored.restore_classification(f), -1);
  std::fclose(f);
  // Release must also work after a failed restore, as it does here after two.
  restored.option_classifier_release();
}

// A restored history is outside input: a pop marker that points forward must not send
// the search round in circles.
TEST_F(Diagnostics, CorruptPopMarkerEndsTheSearch) {
  FILE* f = std::tmpfile();
  // The stream starts with the history length and then the push list length: two entries and no
  // open push.
  uint32_t counts[2] = {2, 0};
  std::fwrite(counts, sizeof counts, 1, f);
  // Layout of a saved entry: the location in bytes 0 to 7, the option in bytes 8 to 11 and the
  // kind in bytes 12 to 15.
  unsigned char entry[16] = {};
  location_t where = 10;
  int32_t option = 5, kind = kind_error;
  std::memcpy(entry, &where, 8);
  std::memcpy(entry + 8, &option, 4);
  std::memcpy(entry + 12, &kind, 4);
  std::fwrite(entry, sizeof entry, 1, f);
  // In a pop entry the option field holds the history length to return to. This marker is entry 1
  // of 2, so a valid value could not be 7.
  option = 7; // a pop marker going back to length 7, beyond itself
  kind = kind_pop;
  std::memcpy(entry + 8, &option, 4);
  std::memcpy(entry + 12, &kind, 4);
  std::fwrite(entry, sizeof entry, 1, f);
  std::rewind(f);
  option_classifier& c = global_context->m_option_classifier;
  // The restore accepts the bad marker; it is the search that has to cope with it.
  ASSERT_EQ(c.restore_classification(f), 0);
  std::fclose(f);
  diagnostic_info info;
  info.option_id = 5;
  // Location 20 lies after both entries, which sit at 10. A search from the newest entry back
  // meets the marker first and must still reach the error at entry 0.
  info.inlining.push(20);
  EXPECT_EQ(c.kind_from_pragmas(info), kind_error);
}

// ---- Settings and columns ----

TEST_F(Diagnostics, CaretWidthAndTerminalWidth) {
  // A width loses one column, so 80 becomes 79. Width 1 would leave nothing and means no limit
  // instead.
  global_context->set_caret_max_width(1);
  EXPECT_EQ(global_context->m_source_printing.max_width, INT_MAX);
  global_context->set_caret_max_width(80);
  EXPECT_EQ(global_context->m_source_printing.max_width, 79);
  setenv("COLUMNS", "120", 1);
  EXPECT_EQ(get_terminal_width(), 120);
  // With a terminal on standard input its real width would be the answer for a bad COLUMNS, so the
  // fallback can be checked only without one.
  if (!isatty(0)) {
    for (const char* bad : {"0", "abc", "-3"}) {
      setenv("COLUMNS", bad, 1);
      EXPECT_EQ(get_terminal_width(), INT_MAX) << bad;
    }
  }
  // The environment is shared by the whole process, so later tests must not inherit the value.
  unsetenv("COLUMNS");
}

TEST_F(Diagnostics, ColumnConversion) {
  make_table();
  file_cache* cache = global_context->m_file_cache;
  // The tab is byte 1 and the 'i' byte 2. A tab stop of 8 puts the 'i' in display column 9, a tab
  // stop of 4 in column 5.
  expanded_location at_b{"a.c", 2, 2, nullptr, false}; // the 'i' after the tab
  EXPECT_EQ(convert_column_unit(cache, column_unit_byte, 8, at_b), 2);
  EXPECT_EQ(convert_column_unit(cache, column_unit_display, 8, at_b), 9);
  EXPECT_EQ(convert_column_unit(cache, column_unit_display, 4, at_b), 5);
  expanded_location no_column{"a.c", 2, 0, nullptr, false};
  // With origin 0 printed columns count from 0, so byte column 2 becomes 1. Column 0 means there
  // is no column and gives -1 whatever the origin.
  column_settings origin0{cache, column_unit_byte, 0, 8};
  EXPECT_EQ(converted_column(origin0, no_column), -1);
  EXPECT_EQ(converted_column(origin0, at_b), 1);
  for (auto [value, digits] : {std::pair<uint64_t, int>{0, 1}, {9, 1}, {10, 2}, {99999, 5}})
    EXPECT_EQ(num_digits(value), digits);
}

TEST_F(Diagnostics, FinishTwiceIsHarmless) {
  global_context->finish();
  global_context->finish();
  // An empty sink list and a null printer leave the repeated finish nothing to delete a second
  // time.
  EXPECT_EQ(global_context->num_sinks(), 0u);
  EXPECT_EQ(global_context->m_reference_printer, nullptr);
  // TearDown finishes once more.
}

// ---- Parseable fix-its ----

TEST_F(Diagnostics, EscapedStrings) {
  // The function adds the surrounding quotes itself. Unprintable bytes become three octal digits:
  // 0xff is 3*64 + 7*8 + 7, hence \377.
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\\b\"c", "\"a\\\\b\\\"c\""},
      {"\n\t", "\"\\n\\t\""},
      {"\x01\x7f\xff", "\"\\001\\177\\377\""},
  };
  for (const auto& t : cases) {
    pretty_printer pp;
    print_escaped_string(&pp, t.in);
    EXPECT_STREQ(pp_get_formatted_text(&pp), t.out) << t.in;
  }
}

TEST_F(Diagnostics, FixitLinesInBytesAndDisplayColumns) {
  make_table();
  ranged_location rl;
  ranged_location_init(&rl, line_table, line2_[2]);
  // The extent names its last column, 4, while the printed range ends one past it: 2:2-2:5 in
  // bytes. Behind the tab, display columns 9 to 11 give 2:9-2:12.
  ranged_location_add_fixit_replace(&rl, source_extent{line2_[2], line2_[4]}, "long");
  // An insertion prints an empty range, 1:1-1:1. It is on an earlier line than the replacement but
  // still comes second, because the lines keep the order in which the hints were added.
  ranged_location_add_fixit_insert_before(&rl, line1_[1], "x\"");
  pretty_printer pp;
  print_parseable_fixits(*global_context->m_file_cache, &pp, &rl, column_unit_byte, 8);
  EXPECT_STREQ(pp_get_formatted_text(&pp), "fix-it:\"a.c\":{2:2-2:5}:\"long\"\n"
                                           "fix-it:\"a.c\":{1:1-1:1}:\"x\\\"\"\n");
  // The printer accumulates text, so the byte version must go before the display version is
  // compared.
  pp_discard_output(&pp);
  print_parseable_fixits(*global_context->m_file_cache, &pp, &rl, column_unit_display, 8);
  EXPECT_STREQ(pp_get_formatted_text(&pp), "fix-it:\"a.c\":{2:9-2:12}:\"long\"\n"
                                           "fix-it:\"a.c\":{1:1-1:1}:\"x\\\"\"\n");
  ranged_location_release(&rl);
}

// The change set collects the fix-its of diagnostics that reach the sinks, unless they must
// not be applied automatically; a new change set starts empty.
TEST_F(Diagnostics, ChangeSetTakesTheFixitsOfReportedDiagnostics) {
  make_table();
  global_context->initialize_fixits_change_set();
  auto report_with_fixit = [this](int column, const char* text, bool not_automatic) {
    ranged_location rl;
    ranged_location_init(&rl, line_table, line1_[column]);
    ranged_location_add_fixit_replace(&rl, source_extent{line1_[column], line1_[column]}, text);
    rl.fixits_cannot_be_auto_applied = not_automatic;
    error_at(&rl, "fix");
    ranged_location_release(&rl);
  };
  // Of the three reports, this one alone should reach the diff: the second is marked as not
  // automatic, and the third is held in a buffer that is cleared without being flushed.
  report_with_fixit(1, "I", false);
  report_with_fixit(2, "N", true);
  diagnostic_buffer buffer(*global_context);
  global_context->set_diagnostic_buffer(&buffer);
  report_with_fixit(3, "T", false);
  // The context merely borrows the buffer, so it is detached before the local variable goes out of
  // scope.
  global_context->set_diagnostic_buffer(nullptr);
  global_context->clear_diagnostic_buffer(buffer);
  std::unique_ptr<std::string> diff = global_context->m_change_set->generate_diff(false);
  ASSERT_TRUE(diff);
  EXPECT_EQ(*diff, "@@ -1,2 +1,2 @@\n-int a;\n+Int a;\n \tint b;\n");
  global_context->initialize_fixits_change_set();
  EXPECT_EQ(*global_context->m_change_set->generate_diff(false), "");
}

// A client's span-start callback heads the later spans of a quote.
void bracketed_start_span(const source_print_policy&, pretty_printer* pp,
                          const expanded_location& where) {
  // The temporary string lives until the end of the full expression, so its characters stay valid
  // during the call.
  pp_append_string(
      pp, ("[" + std::string(where.file) + " line " + std::to_string(where.line) + "]\n").c_str());
}

TEST_F(Diagnostics, ContextSpanStartCallbackIsReplaceable) {
  make_table();
  global_context->m_source_printing.enabled = true;
  global_context->m_text_start_span = bracketed_start_span;
  static const char more[] = "int a;\n\tint b;\n\n\nint e;\n";
  add_buffered_content(global_context->m_file_cache, "a.c", more, sizeof more - 1);
  ranged_location rl;
  ranged_location_init(&rl, line_table, line1_[5]);
  linemap_start_line(&table_, 5, 80);
  ranged_location_add_range(&rl, linemap_location_for_column(&table_, 1), show_range_without_caret);
  error_at(&rl, "spans");
  ranged_location_release(&rl);
  // The first span gets no heading, as the message already names its place; the callback's text
  // appears before the second one.
  EXPECT_EQ(output(), "a.c:1: error: spans\n int a;\n     ^\n[a.c line 5]\n int e;\n ~    \n");
}

// ---- Counters, kinds and entry points ----

TEST_F(Diagnostics, WerrorCountsOnlyAsWerror) {
  // A promoted warning prints as an error but is counted apart, so errors_seen and
  // any_error_reported give different answers for the same run.
  global_context->m_warning_as_error_requested = true;
  EXPECT_TRUE(warning(3, "promoted"));
  EXPECT_EQ(global_context->m_diagnostic_counters.get_count(kind_werror), 1);
  EXPECT_EQ(global_context->m_diagnostic_counters.get_count(kind_error), 0);
  EXPECT_FALSE(errors_seen());
  EXPECT_TRUE(global_context->any_error_reported());
  EXPECT_EQ(output(), "test-prog: error: promoted\n");
}

TEST_F(Diagnostics, PluralFormsAndDisabledOptions) {
  // The count n merely selects the singular or plural text; the number printed by %lu has to be
  // passed again as an argument.
  inform_n(UNKNOWN_LOCATION, 1, "%lu thing", "%lu things", 1ul);
  inform_n(UNKNOWN_LOCATION, 2, "%lu thing", "%lu things", 2ul);
  global_context->m_option_classifier.set_option_kind(*global_context, 9, kind_ignored, 0);
  // A false result says that nothing was reported, and the output below indeed has no trace of
  // this warning.
  EXPECT_FALSE(warning(9, "ignored"));
  EXPECT_EQ(output(), "test-prog: note: 1 thing\ntest-prog: note: 2 things\n");
}

TEST_F(Diagnostics, KindTables) {
  EXPECT_STREQ(diagnostic_kind_text(kind_ice_nobt), "internal compiler error: ");
  EXPECT_STREQ(diagnostic_kind_text(kind_werror), "error: ");
  EXPECT_STREQ(kind_color_name(kind_debug), "note");
  // A kind without a colour gives null, not an empty string, so callers have to allow for it.
  EXPECT_EQ(kind_color_name(kind_pedwarn), nullptr);
  EXPECT_STREQ(diagnostic_kind_name(kind_last_diagnostic_kind), "must-not-happen");
}

// ---- Text sink texts ----

TEST_F(Diagnostics, LocationTexts) {
  column_settings settings{};
  expanded_location builtin{"<built-in>", 4, 2, nullptr, false};
  expanded_location line0{"f.c", 0, 3, nullptr, false};
  expanded_location full{"f.c", 12, 5, nullptr, false};
  struct {
    const expanded_location* s;
    bool show_column;
    const char* expected;
  } cases[] = {
      {&builtin, true, "<built-in>:"},
      {&line0, true, "f.c:"},
      {&full, true, "f.c:12:5:"},
      {&full, false, "f.c:12:"},
  };
  for (const auto& t : cases) {
    char* text = location_text(settings, *t.s, t.show_column, false);
    EXPECT_STREQ(text, t.expected);
    // The text is allocated for the caller, who has to free it.
    std::free(text);
  }
}

TEST_F(Diagnostics, NestingIndentPrefix) {
  text_sink& sink = *global_context->get_sink(0).as_text_sink();
  sink.set_show_nesting(true);
  sink.set_show_nesting_levels(true);
  // Each level indents by two spaces, so level 2 puts four before the bullet.
  global_context->set_nesting_level(2);
  struct {
    int charset;
    const char* expected;
  } cases[] = {{2, "    \u2022 (level 2):"},
               {3, "    \u2022 (level 2):"},
               {1, "    * (level 2):"},
               {0, "    * (level 2):"}};
  for (const auto& t : cases) {
    // The bullet follows the current charset on each call, so changing it after the sink was made
    // takes effect: 2 and 3 give the round bullet, 0 and 1 the asterisk.
    global_context->set_text_art_charset(t.charset);
    char* text = sink.nesting_indent_prefix(true);
    EXPECT_STREQ(text, t.expected) << t.charset;
    std::free(text);
  }
  // The context is global and outlives this test, so the level is put back.
  global_context->set_nesting_level(0);
}

// ---- Client format decoders ----

location_t decoded_primary = 0;
location_t decoded_other = 0;

// %K: a location that becomes range 1 of the message.
bool decode_extra_range(pretty_printer*, format_arguments* args, const char* spec, int, bool, bool,
                        bool, bool*, pp_token_list&) {
  // False leaves any other directive unclaimed.
  if (*spec != 'K')
    return false;
  // The argument comes from the list shared by the whole message. It must be taken exactly once,
  // or later directives would read the wrong one.
  location_t loc = va_arg(*args->args, location_t);
  decoded_primary = format_arguments_get_location(args, 0);
  // Range 1 is read before it is set, so the test can see that it starts out unknown.
  decoded_other = format_arguments_get_location(args, 1);
  format_arguments_set_location(args, 1, loc, show_range_without_caret);
  return true;
}

TEST_F(Diagnostics, FormatDecoderReadsAndSetsTheMessageRanges) {
  make_table();
  global_context->m_source_printing.enabled = true;
  global_context->set_format_decoder(decode_extra_range);
  // A value other than UNKNOWN_LOCATION shows that the decoder really ran and overwrote it.
  decoded_other = 99;
  error_at(line1_[5], "see%K", line2_[2]);
  EXPECT_EQ(decoded_primary, line1_[5]);
  EXPECT_EQ(decoded_other, UNKNOWN_LOCATION);
  // The range set while formatting is quoted below the message.
  EXPECT_EQ(output(), "a.c:1: error: see\n int a;\n     ^\n         int b;\n         ~\n");
}

// ---- Buffers ----

TEST_F(Diagnostics, BufferMoveToEmptyDestinationTransfersContent) {
  diagnostic_buffer first(*global_context), second(*global_context);
  global_context->set_diagnostic_buffer(&first);
  error("held");
  global_context->set_diagnostic_buffer(nullptr);
  EXPECT_FALSE(first.is_empty());
  EXPECT_EQ(first.m_diagnostic_counters.get_count(kind_error), 1);
  // While a buffer is set, the error counts in that buffer; the context's own counters change at
  // the flush.
  EXPECT_EQ(global_context->m_diagnostic_counters.get_count(kind_error), 0);
  // The counts travel with the text, and still nothing is printed.
  first.move_to(second);
  EXPECT_TRUE(first.is_empty());
  EXPECT_EQ(second.m_diagnostic_counters.get_count(kind_error), 1);
  EXPECT_EQ(output(), "");
  global_context->flush_diagnostic_buffer(second);
  EXPECT_EQ(output(), "test-prog: error: held\n");
  EXPECT_TRUE(errors_seen());
}

// The debug members write the dumps to standard error at indent 0.
TEST_F(Diagnostics, DebugDumpsGoToStandardError) {
  // The counters dump prints a line only for kinds counted at least once; without this error it
  // would be empty and fail the last check.
  error("counted");
  diagnostic_buffer buffer(*global_context);
  struct {
    const char* name;
    std::function<void()> debug;
    std::function<void(FILE*)> dump;
  } cases[] = {
      {"context", [] { global_context->debug(); }, [](FILE* f) { global_context->dump(f, 0); }},
      {"counters", [] { global_context->m_diagnostic_counters.debug(); },
       [](FILE* f) { global_context->m_diagnostic_counters.dump(f, 0); }},
      {"printer", [] { pp_debug(global_context->m_reference_printer); },
       [](FILE* f) { pp_dump(global_context->m_reference_printer, f, 0); }},
      {"output buffer", [] { output_buffer_debug(global_context->m_reference_printer->m_buffer); },
       [](FILE* f) { output_buffer_dump(global_context->m_reference_printer->m_buffer, f, 0); }},
      {"sink", [] { global_context->get_sink(0).debug(); },
       [](FILE* f) { global_context->get_sink(0).dump(f, 0); }},
      {"diagnostic buffer", [&buffer] { buffer.debug(); },
       [&buffer](FILE* f) { buffer.dump(f, 0); }},
  };
  for (const auto& c : cases) {
    char* text = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&text, &size);
    c.dump(memory);
    // Closing the memory stream sets text and size to their final values, so it has to come before
    // they are read.
    std::fclose(memory);
    std::string expected(text, size);
    std::free(text);
    // Capturing begins after the expected text was made and ends with GetCapturedStderr, so each
    // case compares its own output alone.
    testing::internal::CaptureStderr();
    c.debug();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << c.name;
    EXPECT_FALSE(expected.empty()) << c.name;
  }
}

// ---- Logging ----

TEST(Logging, ParameterForms) {
  FILE* stream = std::tmpfile();
  {
    // The inner block ends the logger before the stream is read back. The stream itself stays open
    // and is closed by the test.
    diagnostics_logger logger(new output_file(stream, false, const_cast<char*>("t"), false));
    // One level of depth gives the two leading spaces of both expected lines.
    logger.inc_depth();
    call_scope scope;
    scope.begin_call_log(&logger, "f");
    scope.log_location_param("loc", 0x2a);
    scope.log_int_param("option_id", -1);
    scope.log_count_param("n", 3);
    scope.log_option_kind_param("kind", kind_permerror);
    scope.log_string_param("gmsgid", "m");
    scope.end_call_log();
    logger.log_result("f", true);
  }
  std::rewind(stream);
  char line[256] = {};
  // Reading one byte less than the array holds leaves room for the terminator.
  size_t n = std::fread(line, 1, sizeof line - 1, stream);
  line[n] = '\0';
  EXPECT_STREQ(line, "  f (loc: 0x2a, option_id: -1, n: 3, kind: permerror, gmsgid: \"m\")\n"
                     "  true <- f\n");
  std::fclose(stream);
}

// ---- Re-entry and missing formats ----

// A client directive that reports while the message is being formatted.
bool reporting_decoder(pretty_printer*, format_arguments*, const char*, int, bool, bool, bool,
                       bool*, pp_token_list&) {
  // This runs while the outer message is still being formatted, so the second report enters a
  // context that is already busy.
  error("nested");
  return true;
}

TEST_F(Diagnostics, ReportFromInsideFormattingIsReEntry) {
  global_context->set_format_decoder(reporting_decoder);
  // EXPECT_EXIT runs its statement in a child process, so the exit leaves this process and its
  // context intact for TearDown. The expected text is matched against the child's standard error.
  EXPECT_EXIT(error("outer %W"), ::testing::ExitedWithCode(4),
              "internal compiler error: error reporting routines re-entered.\n");
}

TEST_F(Diagnostics, SarifWithoutWriterFailsCleanly) {
  make_table();
  global_context->output_format_init("a.c", "a", 1, false);
  global_context->output_format_init("a.c", "a", 2, false);
  // Each failed request reports an error through the existing text sink and leaves that sink in
  // place, so its output can still be checked.
  ASSERT_EQ(global_context->num_sinks(), 1u);
  EXPECT_NE(global_context->get_sink(0).as_text_sink(), nullptr);
  EXPECT_EQ(output(), "test-prog: error: SARIF output is not available in this program\n"
                      "test-prog: error: SARIF output is not available in this program\n");
}

// ---- Exits that must still finish the context ----

// A sink extension that says when it is finalised, as a SARIF or HTML file writer would
// write its file.
class announcing_extension : public sink::extension {
public:
  void dump(FILE*, int) const override {}
  // Standard error is used because that is the stream an exit test can match.
  void finalize() override { std::fputs("finalized\n", stderr); }
};

TEST_F(Diagnostics, ErrorLimitExitStillFinishes) {
  global_context->get_sink(0).add_extension(new announcing_extension);
  // The pattern wants the limit notice first and "finalized" after it, so the exit has to pass
  // through the finalising of the sinks.
  global_context->m_max_errors = 1;
  EXPECT_EXIT(
      {
        error("one");
        error("two");
      },
      ::testing::ExitedWithCode(1), "compilation terminated due to -fmax-errors=1.\nfinalized");
}

TEST_F(Diagnostics, ConfusedByEarlierErrorsStillFinishes) {
  global_context->get_sink(0).add_extension(new announcing_extension);
  EXPECT_EXIT(
      {
        error("one");
        internal_error("later");
      },
      ::testing::ExitedWithCode(4), "confused by earlier errors, bailing out\nfinalized");
}

TEST_F(Diagnostics, FailedCheckIsAnInternalError) {
  EXPECT_EXIT(
      {
        global_context->get_sink(0).get_printer()->m_buffer->m_stream = stderr;
        global_context->set_text_art_charset(7);
      },
      ::testing::ExitedWithCode(4),
      "test-prog: internal compiler error: in set_text_art_charset, at context.cc:"
      "[0-9]+\n(.|\n)*Please submit a full bug report");
}

} // namespace
