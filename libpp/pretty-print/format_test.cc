// The format engine: directives, numbered arguments, markup tokens, client hooks, and the
// internal errors that malformed formats raise.
#include "libpp/pretty-print/format.h"

#include "libpp/pretty-print/driver_hooks.h"
#include "libpp/pretty-print/intl.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Expected strings are built from the current open_quote and close_quote. No test here initialises
// the locale, so these are still the grave accent and the apostrophe, and quoted("x") gives `x'.
std::string quoted(const std::string& s) {
  return open_quote + s + close_quote;
}

// Every call gets a fresh printer, so settings changed by print end with it. The text is copied
// into the returned string before pp is destroyed. A wrap of 0 leaves lines unbroken.
std::string format_with(const std::function<void(pretty_printer*)>& print, int wrap = 0) {
  pretty_printer pp(wrap);
  print(&pp);
  return pp_get_formatted_text(&pp);
}

TEST(FormatEngine, Directives) {
  // Static, like slice and event below, so that the captureless lambdas in the table can name it.
  static const int values[] = {1, 2, 3};
  // The length counts bytes and ends the slice early: 4 of the 6 bytes are printed, s, l, the
  // control byte and i.
  static const text_slice slice = {"sl\x01ice", 4};
  // Event ids count from 0 but are shown from 1, so this one prints as (1).
  static const int event = 0;
  // In the numbered star row, argument 1 (3) is the precision and argument 2 the text, so abcdef
  // is cut to abc. A negative star precision counts as none and prints all six letters. %wx writes
  // a 0x prefix, %x does not. Control bytes are escaped only when the directive has the q flag.
  struct {
    const char* name;
    std::function<void(pretty_printer*)> print;
    std::string expected;
  } cases[] = {
      {"numbered", [](pretty_printer* pp) { pp_print_formatted(pp, "%2$s and %1$s", "a", "b"); },
       "b and a"},
      {"wide hex", [](pretty_printer* pp) { pp_print_formatted(pp, "%wx", 255L); }, "0xff"},
      {"hex", [](pretty_printer* pp) { pp_print_formatted(pp, "%x", 255u); }, "ff"},
      {"star precision", [](pretty_printer* pp) { pp_print_formatted(pp, "%.*s", 3, "abcdef"); },
       "abc"},
      {"negative star precision",
       [](pretty_printer* pp) { pp_print_formatted(pp, "%.*s", -1, "abcdef"); }, "abcdef"},
      {"numbered star precision",
       [](pretty_printer* pp) { pp_print_formatted(pp, "%2$.*1$s!", 3, "abcdef"); }, "abc!"},
      {"digit precision", [](pretty_printer* pp) { pp_print_formatted(pp, "%.2s", "abc"); }, "ab"},
      {"precision is never escaped",
       [](pretty_printer* pp) { pp_print_formatted(pp, "%.9s", "a\x01"); }, "a\x01"},
      {"int list", [](pretty_printer* pp) { pp_print_formatted(pp, "%Z", values, 3u); }, "1, 2, 3"},
      {"empty int list", [](pretty_printer* pp) { pp_print_formatted(pp, "[%Z]", values, 0u); },
       "[]"},
      {"quoted control byte", [](pretty_printer* pp) { pp_print_formatted(pp, "%qs", "\x01"); },
       quoted("\\x01")},
      {"plain control byte", [](pretty_printer* pp) { pp_print_formatted(pp, "%s", "\x01"); },
       "\x01"},
      {"quoted char", [](pretty_printer* pp) { pp_print_formatted(pp, "%qc%c", 7, 'x'); },
       quoted("\\x07") + "x"},
      {"64-bit values",
       [](pretty_printer* pp) {
         // The expected digits need a 64-bit long and size_t: 18446744073709551615 is 2^64-1. The
         // cast on -5 matters because a plain int would not have the width that %ti reads from the
         // argument list.
         pp_print_formatted(pp, "%ld %zu %lld %llu %lu %ti", LONG_MIN, SIZE_MAX, LLONG_MAX,
                            ULLONG_MAX, ULONG_MAX, static_cast<ptrdiff_t>(-5));
       },
       "-9223372036854775808 18446744073709551615 9223372036854775807 18446744073709551615 "
       "18446744073709551615 -5"},
      {"int conversions",
       [](pretty_printer* pp) {
         // The argument types must match the length flags: w goes with long and unsigned long, no
         // flag with int and unsigned. 8 in octal is 10.
         pp_print_formatted(pp, "%d %i %u %o %wd %wu", -3, 4, 5u, 8u, -6L, 7UL);
       },
       "-3 4 5 10 -6 7"},
      {"double and percent", [](pretty_printer* pp) { pp_print_formatted(pp, "%f%%", 1.5); },
       "1.500000%"},
      {"errno text",
       [](pretty_printer* pp) {
         // %m takes no argument and reads errno, so errno is set immediately before the call,
         // where nothing in between can change it.
         errno = ENOENT;
         pp_print_formatted(pp, "x: %m");
       },
       std::string("x: ") + std::strerror(ENOENT)},
      {"quote markup", [](pretty_printer* pp) { pp_print_formatted(pp, "%<x%> %'y"); },
       quoted("x") + " " + close_quote + "y"},
      {"open quote stays open", [](pretty_printer* pp) { pp_print_formatted(pp, "%<x"); },
       std::string(open_quote) + "x"},
      {"text order", [](pretty_printer* pp) { pp_print_formatted(pp, "a%sb%dc%s", "X", 1, ""); },
       "aXb1c"},
      {"slices", [](pretty_printer* pp) { pp_print_formatted(pp, "%B %qB", &slice, &slice); },
       "sl\x01i " + quoted("sl\\x01i")},
      {"quoted number", [](pretty_printer* pp) { pp_print_formatted(pp, "%qd", 42); },
       quoted("42")},
      {"colour off", [](pretty_printer* pp) { pp_print_formatted(pp, "%rred%R", "error"); }, "red"},
      {"event id", [](pretty_printer* pp) { pp_print_formatted(pp, "at %@", &event); }, "at (1)"},
      {"url without format",
       [](pretty_printer* pp) { pp_print_formatted(pp, "%{link%}", "http://a"); }, "link"},
      {"url bel",
       [](pretty_printer* pp) {
         // The format has to be chosen before printing. The address U then goes into the opening
         // escape, and a second escape with an empty address ends the link. The row above leaves
         // the setting alone and gets the bare link text.
         pp->m_url_format = url_format_bel;
         pp_print_formatted(pp, "%{doc%}", "U");
       },
       "\033]8;;U\adoc\033]8;;\a"},
      {"plural one", [](pretty_printer* pp) { pp_print_plural(pp, 1, "%d file", "%d files", 1); },
       "1 file"},
      {"plural many", [](pretty_printer* pp) { pp_print_plural(pp, 3, "%d file", "%d files", 3); },
       "3 files"},
  };
  // A failure does not stop the loop, and the row's name in the message tells which case it was.
  for (const auto& c : cases)
    EXPECT_EQ(format_with(c.print), c.expected) << c.name;
}

// 29 directives are the most a format may hold; MalformedFormats shows that 30 fail in
// format_phase_1.
TEST(FormatEngine, TwentyNineDirectivesFit) {
  std::string format;
  for (int i = 0; i < 29; ++i)
    format += "%d";
  std::string out = format_with([&](pretty_printer* pp) {
    // One int for each directive. The numbers 1 to 29 make any skipped or swapped argument
    // visible: 9 one-digit and 20 two-digit numbers give 49 digits.
    pp_print_formatted(pp, format.c_str(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                       17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29);
  });
  EXPECT_EQ(out, "1234567891011121314151617181920212223242526272829");
}

TEST(FormatEngine, ColourAndQuotesWithColourOn) {
  std::string out = format_with([](pretty_printer* pp) {
    // Must be on before formatting; with colour off no escape is written. The expected text also
    // fixes the nesting: the colour ends before the close quote, so the quotes themselves stay
    // uncoloured.
    pp->m_show_color = true;
    pp_print_formatted(pp, "%qs", "x");
  });
  // Without a colour dictionary the start code is empty; the stop code is still written.
  EXPECT_EQ(out, std::string(open_quote) + "x\033[m\033[K" + close_quote);
}

// Width 20 with a 3-column prefix. The first line reaches 18 columns with the blank after cccc,
// and dddd would take it to 22, so the break falls there. The next line is indented by three
// blanks, the prefix's width, instead of repeating the prefix.
TEST(FormatEngine, ArgumentsWrapWithThePrinter) {
  std::string out = format_with(
      [](pretty_printer* pp) {
        pp_replace_prefix(pp, strdup("p: "));
        pp_print_formatted(pp, "%s %s %s", "aaaa bbbb", "cccc", "dddd eeee ffff");
      },
      20);
  EXPECT_EQ(out, "p: aaaa bbbb cccc \n   dddd eeee ffff");
}

TEST(FormatEngine, VerbatimIsNeitherPrefixedNorWrapped) {
  pretty_printer pp(10);
  pp_replace_prefix(&pp, strdup("p: "));
  // The text has 14 characters and the printer a width of 10 and a prefix, so ordinary printing
  // would alter it in both ways.
  pp_print_verbatim(&pp, "%s", "aaaa bbbb cccc");
  EXPECT_STREQ(pp_get_formatted_text(&pp), "aaaa bbbb cccc");
  // Verbatim printing must leave the prefix rule and the widths as they were, or later messages on
  // the same printer would lose their prefix and wrapping.
  EXPECT_EQ(pp.prefix_rule, prefix_once);
  EXPECT_EQ(pp.wrap_width, 10);
  EXPECT_EQ(pp.maximum_length, 10);
}

TEST(FormatEngine, QuotedStringListElement) {
  // Starts null; the first push has to create the vector and store it here.
  vec<const char*>* strings = nullptr;
  vec_safe_push(strings, static_cast<const char*>("a"));
  vec_safe_push(strings, static_cast<const char*>("b"));
  // Built after the pushes, because a push can change the pointer held in strings.
  quoted_string_list_element element(strings);
  // %e takes the element's address and lets the element supply its tokens. Each string gets its
  // own pair of quotes, with the comma between the pairs.
  EXPECT_EQ(format_with([&](pretty_printer* pp) { pp_print_formatted(pp, "one of %e", &element); }),
            "one of " + quoted("a") + ", " + quoted("b"));
  // Freed by the test itself, and only after the message that reads the strings has been printed.
  vec_free(strings);
}

class doc_urlifier : public urlifier {
public:
  char* url_for_quoted_text(const char* text, size_t length) const override {
    // The text comes with a length, so the length is compared first; memcmp then reads exactly 5
    // bytes and no terminating NUL is needed.
    if (length == 5 && std::memcmp(text, "-Wall", 5) == 0)
      return strdup("D");
    // Null means no link: the text keeps its quotes and is otherwise printed as it is, as with
    // -Wno below.
    return nullptr;
  }
};

// Runs the two halves of printing separately, since the urlifier is passed to the output step and
// not to pp_format.
void print_with_urlifier(pretty_printer* pp, const urlifier* u, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  // Holds a pointer to ap, not the list itself, so ap must stay alive, and va_end must wait, until
  // formatting is done.
  format_arguments args{format, &ap, 0, nullptr, nullptr};
  pp_format(pp, &args);
  pp_output_formatted_text(pp, u);
  va_end(ap);
}

TEST(FormatEngine, UrlifierLinksQuotedTextInsideTheQuotes) {
  pretty_printer pp;
  pp.m_url_format = url_format_bel;
  doc_urlifier u;
  // Quoted text arrives in two ways, as a %qs argument and as literal text between %< and %>. Only
  // -Wall has an address, and its link lies inside the quotes.
  print_with_urlifier(&pp, &u, "use %qs, not %<-Wno%>", "-Wall");
  EXPECT_EQ(std::string(pp_get_formatted_text(&pp)), "use " + std::string(open_quote) +
                                                         "\033]8;;D\a-Wall\033]8;;\a" +
                                                         close_quote + ", not " + quoted("-Wno"));
}

// A client directive %K that prints its int in angle brackets and closes the quote itself,
// and a custom token that becomes two texts in phase 3.
struct two_texts : pp_token_custom_data::value {
  void dump(FILE* stream) const override { std::fputs("two", stream); }
  // Puts its replacement into out and returns true. The message therefore shows [] and not the
  // word two, which only a dump writes.
  bool add_to_phase_3(pp_token_list& out) override {
    out.push_back_text("[", false);
    out.push_back_byte(']');
    return true;
  }
};

// spec points at the directive's letter. Returning true claims the directive; false leaves it
// unknown, which is an internal error in format_phase_2.
bool decode_k(pretty_printer* pp, format_arguments* args, const char* spec, int, bool, bool, bool,
              bool* quote, pp_token_list& formatted) {
  if (*spec == 'K') {
    char text[32];
    // The argument is taken through the pointer, so the caller's list advances too and the
    // following %d reads the next argument. The longest int, -2147483648, needs 14 bytes here with
    // brackets and NUL.
    std::snprintf(text, sizeof text, "<%d>", va_arg(*args->args, int));
    pp_append_string(pp, text);
    *quote = false;
    // With *quote cleared the engine adds no close quote of its own, so %qK with 7 yields the open
    // quote and <7> and nothing after it.
    return true;
  }
  if (*spec == 'T') {
    // %T reads no argument. It adds a token to the chunk being built, and the list takes over the
    // object held by the unique_ptr.
    formatted.push_back_new<pp_token_custom_data>(std::make_unique<two_texts>());
    return true;
  }
  return false;
}

// Counts messages in an int that lives outside the object, so the counts of a postprocessor and
// its clones add up in one place.
struct counting_postprocessor : format_postprocessor {
  explicit counting_postprocessor(int* count) : m_count(count) {}
  // The clone is a separate object with the same counter pointer.
  format_postprocessor* clone() const override { return new counting_postprocessor(m_count); }
  void handle(pretty_printer*) override { ++*m_count; }
  // Not owned; the int must outlive every clone. The test declares it before its printers for that
  // reason.
  int* m_count;
};

TEST(FormatEngine, ClientDecoderCustomTokensAndPostprocessor) {
  int handled = 0;
  pretty_printer pp;
  pp.m_format_decoder = decode_k;
  pp.m_format_postprocessor = new counting_postprocessor(&handled);
  // Two arguments serve three directives: 7 goes to %K, none to %T and 1 to %d.
  pp_print_formatted(&pp, "%qK %T %d", 7, 1);
  EXPECT_EQ(std::string(pp_get_formatted_text(&pp)), std::string(open_quote) + "<7> [] 1");
  EXPECT_EQ(handled, 1);
  // The cloned printer must carry a postprocessor of its own: one message on the copy raises the
  // shared count from 1 to 2.
  std::unique_ptr<pretty_printer> copy(pp.clone());
  pp_print_formatted(copy.get(), "%d", 2);
  EXPECT_EQ(handled, 2);
}

struct recording_token_printer : token_printer {
  // Takes the place of normal output. The tokens go only into dump, and the printer's text is
  // whatever this method appends.
  void print_tokens(pretty_printer* pp, const pp_token_list& tokens) override {
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    pp_token_list_dump(tokens, f);
    // open_memstream sets data and size reliably only on a flush or close, so the stream is closed
    // before they are read. The buffer comes from malloc and is freed by hand.
    std::fclose(f);
    dump.assign(data, size);
    std::free(data);
    pp_append_string(pp, "printed");
  }
  // Overwritten by each message, so it holds the latest dump only.
  std::string dump;
};

TEST(FormatEngine, TokensReachTheTokenPrinterMerged) {
  recording_token_printer printer;
  pretty_printer pp;
  // Installed by address; printer is declared before pp and so outlives it.
  pp.m_token_printer = &printer;
  int event = 4;
  // Neighbouring texts are joined before the token printer sees them: a, the argument X and the
  // literal b with its blank become one TEXT. Markup tokens end such a run. Event 4 is dumped as
  // (5).
  pp_print_formatted(&pp, "a%sb %qs %rc%R %{u%} %@", "X", "q", "red", "U", &event);
  EXPECT_STREQ(pp_get_formatted_text(&pp), "printed");
  EXPECT_EQ(printer.dump,
            "[TEXT(\"aXb \"), BEGIN_QUOTE, TEXT(\"q\"), END_QUOTE, TEXT(\" \"), "
            "BEGIN_COLOR(\"red\"), TEXT(\"c\"), END_COLOR, TEXT(\" \"), BEGIN_URL(\"U\"), "
            "TEXT(\"u\"), END_URL, TEXT(\" \"), EVENT((5))]\n");
}

TEST(FormatEngine, PerMessageMemoryIsReleased) {
  pretty_printer pp;
  // A warm-up message lets the buffer make any allocation it keeps, so that the figures taken next
  // are a steady state.
  pp_print_formatted(&pp, "%s %d", "warm", 1);
  pp_discard_output(&pp);
  // The amount of memory held and the address where the next object will start together describe
  // the obstack's position. Every later message must return to both.
  size_t used = _obstack_memory_used(&pp.m_buffer->m_chunk_obstack);
  void* base = obstack_base(&pp.m_buffer->m_chunk_obstack);
  std::string big(3000, 'x');
  // 2000 messages of more than 3000 bytes each: anything left behind by a single message would add
  // up and show in the final comparison.
  for (int i = 0; i < 2000; ++i) {
    pp_print_formatted(&pp, "%s %qs %d %<%s%>", big.c_str(), "q", i, "z");
    pp_discard_output(&pp);
  }
  EXPECT_EQ(_obstack_memory_used(&pp.m_buffer->m_chunk_obstack), used);
  EXPECT_EQ(obstack_base(&pp.m_buffer->m_chunk_obstack), base);
  // No chunk array may stay current once its message has been output.
  EXPECT_EQ(pp.m_buffer->m_cur_formatted_chunks, nullptr);
}

TEST(FormatEngine, InnerMessageBetweenOuterPhases) {
  // The diagnostics format a message, then print its prefix with another format on the
  // same printer, then output the message: chunk arrays nest as a stack.
  pretty_printer pp;
  int saved = 0;
  // The argument pointer is still null here, because a va_list can only be started inside the
  // variadic function below, which fills it in before formatting.
  format_arguments outer{"%s and %qs", nullptr, saved, nullptr, nullptr};
  struct holder {
    static void run(pretty_printer* pp, format_arguments* outer, ...) {
      va_list ap;
      va_start(ap, outer);
      outer->args = &ap;
      pp_format(pp, outer);
      // Remembered to show that the inner message puts its own array on top and removes it again,
      // leaving this one current for the output step.
      pp_formatted_chunks* chunks = pp->m_buffer->m_cur_formatted_chunks;
      // The inner message is output at once while the outer one is only formatted so far, so
      // f.c:3: comes first in the text.
      pp_print_formatted(pp, "%s:%d: ", "f.c", 3);
      EXPECT_EQ(pp->m_buffer->m_cur_formatted_chunks, chunks);
      // Outputs the outer message and removes its array, the last one, so the current pointer ends
      // up null.
      pp_output_formatted_text(pp);
      va_end(ap);
    }
  };
  holder::run(&pp, &outer, "outer", "q");
  EXPECT_EQ(std::string(pp_get_formatted_text(&pp)), "f.c:3: outer and " + quoted("q"));
  EXPECT_EQ(pp.m_buffer->m_cur_formatted_chunks, nullptr);
}

TEST(FormatEngine, DumpOfChunksDuringPhaseTwo) {
  // A decoder sees the message's chunk array as the buffer's current one.
  static std::string seen;
  // The decoder is stored as a plain function pointer, so the lambda cannot capture anything; that
  // is why seen is static.
  auto decoder = [](pretty_printer* pp, format_arguments*, const char*, int, bool, bool, bool,
                    bool*, pp_token_list&) {
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    // The 2 is the indentation of each dumped line, the two blanks at the start of the expected
    // lines.
    pp_formatted_chunks_dump(pp->m_buffer->m_cur_formatted_chunks, f, 2);
    std::fclose(f);
    seen.assign(data, size);
    std::free(data);
    // Claims every letter without reading an argument, so the call needs none after the format.
    return true;
  };
  pretty_printer pp;
  pp.m_format_decoder = decoder;
  // The chunks alternate between literal text and directives. While %J is being decoded, chunk 1
  // still holds the bare letter J as text, and chunk 2 already holds the text after it.
  pp_print_formatted(&pp, "x%<y%>%Jz");
  EXPECT_EQ(seen, "  0: [TEXT(\"x\"), BEGIN_QUOTE, TEXT(\"y\"), END_QUOTE]\n"
                  "  1: [TEXT(\"J\")]\n"
                  "  2: [TEXT(\"z\")]\n");
}

// Malformed formats are programming errors: each is a failed consistency check.
TEST(FormatEngineDeathTest, MalformedFormats) {
  // EXPECT_DEATH runs its statement in a child process, so the abort leaves pp in this process
  // untouched and it can serve all cases. The pattern accepts any line number but names the
  // function, which tells in which phase the format is rejected.
  const std::string ice = "internal compiler error: in ";
  const std::string at = ", at pretty-print.cc:[0-9]+";
  pretty_printer pp;
  // Numbered and unnumbered directives cannot be mixed, whichever comes first.
  EXPECT_DEATH(pp_print_formatted(&pp, "%s %1$s", "a", "b"), ice + "format_phase_1" + at);
  EXPECT_DEATH(pp_print_formatted(&pp, "%1$s %s", "a", "b"), ice + "format_phase_1" + at);
  // One argument cannot serve two directives, and 31 is beyond the range of argument numbers.
  EXPECT_DEATH(pp_print_formatted(&pp, "%1$s %1$s", "a"), ice + "format_phase_1" + at);
  EXPECT_DEATH(pp_print_formatted(&pp, "%31$s", "a"), ice + "format_phase_1" + at);
  // A number without a dot or a dollar sign would be a field width, which is not accepted.
  EXPECT_DEATH(pp_print_formatted(&pp, "%1s", "a"), ice + "format_phase_1" + at);
  // A numbered star precision must be the argument just before its string: 1 with 2 works in the
  // table above, 1 with 3 does not. The next case has a numbered star on an unnumbered directive.
  EXPECT_DEATH(pp_print_formatted(&pp, "%3$.*1$s", 1, "a"), ice + "format_phase_1" + at);
  EXPECT_DEATH(pp_print_formatted(&pp, "%.*1$s", 1, "a"), ice + "format_phase_1" + at);
  // Digits after a dot are accepted for %s but not for %d.
  EXPECT_DEATH(pp_print_formatted(&pp, "%.3d", 1), ice + "format_phase_1" + at);
  // The format ends before a conversion letter is reached, after a bare percent sign here and
  // after a flag in the next case.
  EXPECT_DEATH(pp_print_formatted(&pp, "50%"), ice + "format_phase_1" + at);
  EXPECT_DEATH(pp_print_formatted(&pp, "%q"), ice + "format_phase_1" + at);
  std::string thirty;
  for (int i = 0; i < 30; ++i)
    thirty += "%d";
  // One argument is enough for thirty directives, as phase 1 stops on the format before any
  // argument is read.
  EXPECT_DEATH(pp_print_formatted(&pp, thirty.c_str(), 0), ice + "format_phase_1" + at);
  // Argument 2 is never named, so its type is unknown and the list cannot be stepped past it. This
  // shows only when phase 2 fetches arguments in order.
  EXPECT_DEATH(pp_print_formatted(&pp, "%1$s %3$s", "a", "b", "c"), ice + "format_phase_2" + at);
  // From here on the flags are at fault: a repeated q, a third l, and l combined with z or w in
  // either order.
  EXPECT_DEATH(pp_print_formatted(&pp, "%qqs", "a"), ice + "format_phase_2" + at);
  EXPECT_DEATH(pp_print_formatted(&pp, "%llld", 1LL), ice + "format_phase_2" + at);
  EXPECT_DEATH(pp_print_formatted(&pp, "%zld", 1L), ice + "format_phase_2" + at);
  EXPECT_DEATH(pp_print_formatted(&pp, "%wld", 1L), ice + "format_phase_2" + at);
  EXPECT_DEATH(pp_print_formatted(&pp, "%lwd", 1L), ice + "format_phase_2" + at);
  // No client decoder is installed on this printer, so an unknown letter has nobody to claim it.
  EXPECT_DEATH(pp_print_formatted(&pp, "%k", 1), ice + "format_phase_2" + at);
  // The cast makes the argument a real pointer in the variable argument list.
  EXPECT_DEATH(pp_print_formatted(&pp, "%s", static_cast<const char*>(nullptr)),
               ice + "format_phase_2" + at);
  int bad_event = -1;
  EXPECT_DEATH(pp_print_formatted(&pp, "%@", &bad_event), ice + "format_phase_2" + at);
  // Nothing has been formatted on this printer, so there is no current chunk array to output.
  EXPECT_DEATH(pp_output_formatted_text(&pp), ice + "pp_output_formatted_text" + at);
}

TEST(FormatEngineDeathTest, TokenListConsistency) {
  obstack ob;
  // Zero size and alignment select the obstack's defaults; its chunks come from malloc.
  _obstack_begin(&ob, 0, 0, malloc, free);
  pp_token_list list(&ob);
  pp_token* tok = allocate_object<pp_token_end_url>(&ob);
  list.push_back(tok);
  // The token is already linked into the list, and linking it a second time would corrupt the
  // chain.
  EXPECT_DEATH(list.push_back(tok), "internal compiler error: in push_back");
  EXPECT_DEATH(list.push_back_text(nullptr, false), "internal compiler error: in push_back_text");
  // Leaves an unfinished one-byte object on the obstack. Allocating a token now would make that
  // byte part of it, so allocate_object insists that no object is growing.
  obstack_1grow(&ob, 'x');
  EXPECT_DEATH(allocate_object<pp_token_end_url>(&ob),
               "internal compiler error: in allocate_object");
  pp_token_event_id bad(-1);
  EXPECT_DEATH(pp_token_dump(&bad, stdout), "internal compiler error: in pp_token_dump");
  // The token lives in the obstack's memory, so the list lets go of it before that memory is
  // freed; the list object itself is destroyed later still.
  list.clear();
  _obstack_free(&ob, nullptr);
}

} // namespace
