/*
 * Feeds test output to a Converter that writes into a recording Writer, then compares the JSON
 * events it produced. The table cases go through Convert in mode 0, so their expected lines hold
 * neither times nor elapsed seconds. The remaining tests drive a converter by hand, because they
 * look at what was written between two inputs, at how long lines are cut, or at the Timestamp
 * mode.
 */
#include "cmd/internal/test2json/test2json.h"

#include "golib/encoding/json/json.h"
#include "golib/unicode/utf8/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Keeps every write apart, so that a test can see that each event came in one write.
class Writes : public golib::io::Writer {
public:
  // Copies p, since the converter passes a view of a local string that is gone once its write
  // returns.
  golib::io::IOResult Write(std::string_view p) override {
    writes.emplace_back(p);
    return {p.size(), nullptr};
  }
  std::vector<std::string> writes;
};

// None means Exited is not called, so a final event appears only if the input itself set a result.
enum class Exit { None, Ok, Error };

struct Case {
  const char* name;
  std::vector<std::string> input; // fed in these chunks
  Exit exit;
  // Compared as exact text, so the order of the fields and the absence of empty ones are checked
  // too.
  std::vector<std::string> want; // event lines without their newline
};

// In the sub-test case the report of TestX stays pending at depth 0 and the indented one joins it
// at depth 1. The PASS line then flushes down to depth 0 from the back, so the pass event of
// TestX/sub comes before that of TestX, and both come before the output event of PASS itself.
const std::vector<Case> cases = {
    {"run update, then its line as output",
     {"=== RUN   TestX\n"},
     Exit::None,
     {R"({"Action":"run","Package":"p","Test":"TestX"})",
      R"({"Action":"output","Package":"p","Test":"TestX","Output":"=== RUN   TestX\n"})"}},
    {"sub-test report flushed innermost first, names without times",
     {"=== RUN   TestX\n=== RUN   TestX/sub\n--- PASS: TestX (0.01s)\n",
      "    --- PASS: TestX/sub (0.01s)\n", "PASS\n"},
     Exit::None,
     {R"({"Action":"run","Package":"p","Test":"TestX"})",
      R"({"Action":"output","Package":"p","Test":"TestX","Output":"=== RUN   TestX\n"})",
      R"({"Action":"run","Package":"p","Test":"TestX/sub"})",
      R"({"Action":"output","Package":"p","Test":"TestX/sub","Output":"=== RUN   TestX/sub\n"})",
      R"({"Action":"output","Package":"p","Test":"TestX","Output":"--- PASS: TestX (0.01s)\n"})",
      R"({"Action":"output","Package":"p","Test":"TestX/sub","Output":"    --- PASS: TestX/sub (0.01s)\n"})",
      R"({"Action":"pass","Package":"p","Test":"TestX/sub"})",
      R"({"Action":"pass","Package":"p","Test":"TestX"})",
      R"({"Action":"output","Package":"p","Output":"PASS\n"})",
      R"({"Action":"pass","Package":"p"})"}},
    {"indented text under a report belongs to it; deeper reports are text",
     {"--- FAIL: TestX (0.00s)\n", "    x_test.go:5: bad\n", "        --- SKIP: TestY (0.00s)\n",
      "FAIL\tp\t0.01s\n"},
     Exit::None,
     {R"({"Action":"output","Package":"p","Test":"TestX","Output":"--- FAIL: TestX (0.00s)\n"})",
      R"({"Action":"output","Package":"p","Test":"TestX","Output":"    x_test.go:5: bad\n"})",
      R"({"Action":"output","Package":"p","Test":"TestX","Output":"        --- SKIP: TestY (0.00s)\n"})",
      R"({"Action":"fail","Package":"p","Test":"TestX"})",
      R"({"Action":"output","Package":"p","Output":"FAIL\tp\t0.01s\n"})",
      R"({"Action":"fail","Package":"p"})"}},
    {"pause writes its line first, cont after the event",
     {"=== PAUSE TestX\n=== CONT  TestX\n"},
     Exit::None,
     {R"({"Action":"output","Package":"p","Test":"TestX","Output":"=== PAUSE TestX\n"})",
      R"({"Action":"pause","Package":"p","Test":"TestX"})",
      R"({"Action":"cont","Package":"p","Test":"TestX"})",
      R"({"Action":"output","Package":"p","Test":"TestX","Output":"=== CONT  TestX\n"})"}},
    {"benchmark name shown when its tab arrives",
     {"BenchmarkFoo-8   \t", "  100\t  5 ns/op\n"},
     Exit::None,
     {R"({"Action":"output","Package":"p","Output":"BenchmarkFoo-8   \t"})",
      R"({"Action":"output","Package":"p","Output":"  100\t  5 ns/op\n"})"}},
    {"a word that only starts with Benchmark waits for its line",
     {"Benchmarking \t", "x\n"},
     Exit::None,
     {R"({"Action":"output","Package":"p","Output":"Benchmarking \tx\n"})"}},
    {"skipped package, then Close",
     {"?   \tp\t[no test files]\n"},
     Exit::None,
     {R"({"Action":"output","Package":"p","Output":"?   \tp\t[no test files]\n"})",
      R"({"Action":"skip","Package":"p"})"}},
    {"Exited with an error and no final line",
     {"panic: boom\n"},
     Exit::Error,
     {R"({"Action":"output","Package":"p","Output":"panic: boom\n"})",
      R"({"Action":"fail","Package":"p"})"}},
    {"Exited without an error replaces the skip result",
     {"?   \tp\t[no test files]\n"},
     Exit::Ok,
     {R"({"Action":"output","Package":"p","Output":"?   \tp\t[no test files]\n"})",
      R"({"Action":"pass","Package":"p"})"}},
    {"a trailing line without a newline is flushed by Close",
     {"half"},
     Exit::None,
     {R"({"Action":"output","Package":"p","Output":"half"})"}},
    {"strings are escaped as JSON, bad UTF-8 replaced",
     {"<a&b> \"q\" \\ \x01 \xff\n"},
     Exit::None,
     {R"({"Action":"output","Package":"p","Output":"\u003ca\u0026b\u003e \"q\" \\ \u0001 \ufffd\n"})"}},
};

std::vector<std::string> Convert(const Case& c, Writes& w) {
  auto conv = test2json::NewConverter(w, "p", 0);
  for (const std::string& chunk : c.input)
    conv->Write(chunk);
  // Exited must come before Close, which writes the final event from the result recorded so far. A
  // default-constructed error stands for success.
  if (c.exit != Exit::None)
    conv->Exited(c.exit == Exit::Ok ? golib::error() : golib::errors::New("exit status 1"));
  conv->Close();
  std::vector<std::string> lines;
  for (std::string s : w.writes) {
    // Newlines inside the output text are escaped in JSON, so the first raw newline must also be
    // the last byte; an earlier one would mean two events in one write.
    EXPECT_EQ(s.find('\n'), s.size() - 1) << "one event per write: " << s;
    s.pop_back();
    lines.push_back(s);
  }
  return lines;
}

TEST(Test2JSON, Cases) {
  for (const Case& c : cases) {
    Writes w;
    EXPECT_EQ(Convert(c, w), c.want) << c.name;
  }
}

TEST(Test2JSON, BenchmarkNameBeforeRest) {
  Writes w;
  auto conv = test2json::NewConverter(w, "p", 0);
  conv->Write("BenchmarkFoo-8   \t");
  // The chunk has no newline, yet both line buffers let a benchmark name through at its tab, so
  // the event is out before the second Write.
  ASSERT_EQ(w.writes.size(), 1u) << "the name is not held back until the result";
  conv->Write("  100\t  5 ns/op\n");
  conv->Close();
  // Close adds nothing: the rest of the line ended in a newline, so no buffer holds text, and no
  // result was recorded.
  EXPECT_EQ(w.writes.size(), 2u);
}

// Reads back only the two fields the long-line test needs; the Package field of each event has no
// counterpart here.
struct Decoded {
  std::string Action;
  std::string Output;
  static void Describe(golib::reflect::Record<Decoded>& r) {
    r.Field("Action", &Decoded::Action);
    r.Field("Output", &Decoded::Output);
  }
};

// A 5000-byte line is cut into several output events, each a whole UTF-8 text, whatever
// the offset of the multi-byte characters against the buffer sizes.
TEST(Test2JSON, LongLineNotSplitInsideCharacters) {
  // The three leads put the 3-byte characters at every possible offset against a buffer end. With
  // no lead, 341 characters fill 1023 bytes and the first output piece stops there; with "a" they
  // end exactly at 1024; with "ab" the piece stops at 1022.
  for (const std::string lead : {"", "a", "ab"}) {
    std::string line = lead;
    while (line.size() + 4 <= 5000)
      line += "\xe2\x82\xac"; // the euro sign, 3 bytes
    // Only pads, never cuts a character: the loop leaves 4998, 4999 or 4997 bytes for the three
    // leads, and the rest is filled with z.
    line.resize(5000, 'z');
    Writes w;
    auto conv = test2json::NewConverter(w, "p", 0);
    // Fed in odd-sized chunks, as a pipe would deliver it.
    for (size_t i = 0; i < line.size(); i += 777)
      conv->Write(std::string_view(line).substr(i, 777));
    conv->Close();
    ASSERT_GT(w.writes.size(), 1u);
    std::string joined;
    for (const std::string& s : w.writes) {
      Decoded e;
      ASSERT_FALSE(golib::json::Unmarshal(s, &e)) << s;
      EXPECT_EQ(e.Action, "output");
      // The limit is the capacity of the output buffer.
      EXPECT_LE(e.Output.size(), 1024u);
      EXPECT_TRUE(golib::utf8::ValidString(e.Output)) << "lead " << lead.size();
      joined += e.Output;
    }
    // Shows that the cuts neither lose, repeat nor replace a byte.
    EXPECT_EQ(joined, line);
  }
}

TEST(Test2JSON, TimestampMode) {
  Writes w;
  auto conv = test2json::NewConverter(w, "p", test2json::Timestamp);
  conv->Write("--- PASS: TestX (0.50s)\nPASS\n");
  conv->Close();
  // The four events are the report line as output, the pass of TestX that the PASS line flushes,
  // the PASS line as output, and the final result from Close.
  ASSERT_EQ(w.writes.size(), 4u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // time is the first field of each event.
  for (const std::string& s : w.writes)
    EXPECT_EQ(s.rfind(R"({"Time":")", 0), 0u) << s;
  // The elapsed value comes from the text "(0.50s)" of the report, not from a clock, so it can be
  // compared exactly.
  EXPECT_NE(w.writes[1].find(R"("Action":"pass","Package":"p","Test":"TestX","Elapsed":0.5})"),
            std::string::npos)
      << w.writes[1];
  // The final event carries the converter's own elapsed time, zero or more.
  EXPECT_NE(w.writes[3].find(R"("Action":"pass","Package":"p","Elapsed":)"), std::string::npos)
      << w.writes[3];
}

} // namespace
