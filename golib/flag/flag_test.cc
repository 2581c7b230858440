// Flag sets with Go's rules: a table of command lines, the error texts, visiting, usage.
#include "golib/bytes/bytes.h"
#include "golib/flag/flag.h"

#include <gtest/gtest.h>

namespace golib {
namespace {

// A value of our own that is boolean.
class Toggle final : public flag::Value {
public:
  // A fresh Toggle reads "off", and the usage test expects exactly that text as "(default off)",
  // whereas the built-in boolean -b, also false, shows no default.
  std::string String() const override { return on ? "on" : "off"; }
  error Set(std::string_view text) override {
    // Only these two exact words are accepted, and a rejected text leaves `on` unchanged. The
    // message becomes the tail of the flag error, as in `invalid boolean value "yes" for -t: want
    // true or false`.
    if (text != "true" && text != "false")
      return errors::New("want true or false");
    on = text == "true";
    return nullptr;
  }
  // Lets -t stand without a value: in `-t -s v` the parser must not take "-s" as the toggle's
  // value. A bare -t has to reach Set as "true", since nothing else would turn `on` on.
  bool IsBoolFlag() const override { return true; }
  bool on = false;
};

// Holds both the variables the flags write into and a copy of the outcome, so a test can inspect
// everything after the flag set is gone.
struct Parsed {
  bool b = false;
  std::string s;
  int x = 0;
  time::Duration d;
  Toggle t;
  std::vector<std::string> rest;
  std::string error_text, output;
};

// Builds a new flag set on each call, so no value or error carries over from one command line to
// the next. The flags are bound to members of `p` by address, so `p` has to exist before them.
Parsed Parse(const std::vector<std::string>& args) {
  Parsed p;
  flag::FlagSet fs("prog", flag::ErrorHandling::ContinueOnError);
  bytes::Buffer out;
  fs.SetOutput(&out);
  fs.BoolVar(&p.b, "b", false, "a boolean");
  fs.StringVar(&p.s, "s", "", "a string");
  fs.IntVar(&p.x, "x", 0, "an integer");
  fs.DurationVar(&p.d, "d", time::Duration(), "a duration");
  fs.Var(&p.t, "t", "a toggle");
  error err = fs.Parse(args);
  // On success error_text stays empty, which is what the table's "" stands for.
  if (err)
    p.error_text = err.Error();
  p.rest = fs.Args();
  p.output = out.String();
  return p;
}

using Args = std::vector<std::string>;

TEST(Flag, CommandLines) {
  // An empty `error` means the parse must succeed. In rows that expect an error, `rest` is a
  // placeholder and is never compared.
  struct Case {
    Args args;
    Args rest;
    const char* error;
  } cases[] = {
      {{"-x=1", "rest"}, {"rest"}, ""},
      {{"-x", "7", "rest", "-b"}, {"rest", "-b"}, ""},
      {{"--x", "2"}, {}, ""},
      {{"--", "-x"}, {"-x"}, ""},
      {{"-b", "false"}, {"false"}, ""},
      {{"-b=false"}, {}, ""},
      {{"-t", "-s", "v"}, {}, ""},
      {{"-", "-x=1"}, {"-", "-x=1"}, ""},
      {{"plain", "-x=1"}, {"plain", "-x=1"}, ""},
      {{"-q"}, {}, "flag provided but not defined: -q"},
      {{"-x"}, {}, "flag needs an argument: -x"},
      {{"-x", "z"}, {}, "invalid value \"z\" for flag -x: parse error"},
      {{"-x=99999999999"}, {}, "invalid value \"99999999999\" for flag -x: value out of range"},
      {{"-d=5"}, {}, "invalid value \"5\" for flag -d: parse error"},
      {{"-b=maybe"}, {}, "invalid boolean value \"maybe\" for -b: parse error"},
      {{"-t=yes"}, {}, "invalid boolean value \"yes\" for -t: want true or false"},
      {{"---x"}, {}, "bad flag syntax: ---x"},
      {{"-=x"}, {}, "bad flag syntax: -=x"},
      {{"-h"}, {}, "flag: help requested"},
      {{"-help"}, {}, "flag: help requested"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.args);
    std::string line;
    // The joined arguments are shown when a check fails, to tell which row it was.
    for (const std::string& a : c.args)
      line += a + " ";
    EXPECT_EQ(p.error_text, c.error) << line;
    if (!*c.error)
      EXPECT_EQ(p.rest, c.rest) << line;
  }
  // Parsing stops at "false", the first argument that is not a flag, so -b keeps the true it got
  // from standing alone.
  Parsed p = Parse({"-x=1", "-b", "false"});
  EXPECT_EQ(p.x, 1);
  EXPECT_TRUE(p.b) << "a boolean never takes the next argument";
  // Only the first "=" separates name from value, so `-s=a=b` sets s to "a=b". The duration 1m30s
  // is 60 + 30 = 90 seconds.
  p = Parse({"-b=false", "-d", "1m30s", "-t", "-s=a=b"});
  EXPECT_FALSE(p.b);
  EXPECT_EQ(p.d, 90 * time::Second);
  EXPECT_TRUE(p.t.on);
  EXPECT_EQ(p.s, "a=b");
  // Integers accept a base prefix: 0x10 is 16.
  EXPECT_EQ(Parse({"-x", "0x10"}).x, 16);
}

TEST(Flag, ErrorsPrintTheMessageThenTheUsage) {
  Parsed p = Parse({"-q"});
  // The flags are listed by name (b, d, s, t, x), not in the order Parse defines them (b, s, x, d,
  // t). A one-letter flag without a value name keeps its description on the same line after a tab;
  // the others put it on the next line. Zero defaults of the built-in kinds are left out.
  EXPECT_EQ(p.output, "flag provided but not defined: -q\n"
                      "Usage of prog:\n"
                      "  -b\ta boolean\n"
                      "  -d duration\n"
                      "    \ta duration\n"
                      "  -s string\n"
                      "    \ta string\n"
                      "  -t\ta toggle (default off)\n"
                      "  -x int\n"
                      "    \tan integer\n");
  // Help prints the usage without a message.
  EXPECT_TRUE(Parse({"-h"}).output.starts_with("Usage of prog:\n"));
}

TEST(Flag, ExitOnErrorEndsWithStatusTwoAfterTheUsage) {
  // Status 5 can only come from Parse returning normally, so it tells a successful parse apart
  // from the exits made inside Parse, 2 for an error and 0 for help.
  auto run = [](Args args) {
    flag::FlagSet fs("prog", flag::ErrorHandling::ExitOnError);
    fs.Bool("v", false, "verbose");
    fs.Parse(args);
    std::exit(5);
  };
  // EXPECT_EXIT runs the call in a child process and matches the text against its stderr. No
  // SetOutput is called here, so the message and usage must go there by default.
  EXPECT_EXIT(run({"-q"}), ::testing::ExitedWithCode(2),
              "flag provided but not defined: -q\nUsage of prog:\n  -v\tverbose\n");
  EXPECT_EXIT(run({"-help"}), ::testing::ExitedWithCode(0), "Usage of prog:");
  EXPECT_EXIT(run({"-v"}), ::testing::ExitedWithCode(5), "");
}

TEST(Flag, LookupSetVisitAndDefaults) {
  flag::FlagSet fs("", flag::ErrorHandling::ContinueOnError);
  bytes::Buffer out;
  fs.SetOutput(&out);
  // The backquoted word names the value in the usage: the flag is listed as "-name file" and the
  // description loses its quotes.
  std::string* name = fs.String("name", "kob", "the `file` to read");
  int* n = fs.Int("n", 3, "count");
  time::Duration* wait = fs.Duration("wait", time::Second, "how long");
  bool* quiet = fs.Bool("quiet", true, "say less\nreally");
  std::vector<std::string> seen_calls;
  // The function runs once for each occurrence, in command-line order, with either spelling:
  // `-call a` and `-call=b` give {"a", "b"}.
  fs.Func("call", "a function", [&](std::string_view v) -> error {
    seen_calls.emplace_back(v);
    return nullptr;
  });
  ASSERT_FALSE(fs.Parse({"-n", "4", "-call", "a", "-call=b", "tail"}));
  EXPECT_EQ(*name, "kob");
  EXPECT_EQ(*n, 4);
  EXPECT_EQ(seen_calls, (std::vector<std::string>{"a", "b"}));
  // Setting a flag by hand counts like setting it on the command line: "wait" is visited below
  // although it was not among the parsed arguments.
  ASSERT_FALSE(fs.Set("wait", "2s"));
  EXPECT_EQ(*wait, 2 * time::Second);
  EXPECT_EQ(fs.Set("nope", "1").Error(), "no such flag -nope");
  // A failed Set keeps the earlier value; the lookup below still finds "4".
  EXPECT_TRUE(fs.Set("n", "x"));

  std::vector<std::string> visited, all;
  // Visit covers only flags that were set, VisitAll all of them, both sorted by name. "call" was
  // set twice but appears once, hence NFlag is 3.
  fs.Visit([&](flag::Flag& f) { visited.push_back(f.Name); });
  fs.VisitAll([&](flag::Flag& f) { all.push_back(f.Name); });
  EXPECT_EQ(visited, (std::vector<std::string>{"call", "n", "wait"}));
  EXPECT_EQ(all, (std::vector<std::string>{"call", "n", "name", "quiet", "wait"}));
  EXPECT_EQ(fs.NFlag(), 3u);
  EXPECT_EQ(fs.Args(), (std::vector<std::string>{"tail"}));
  ASSERT_NE(fs.Lookup("n"), nullptr);
  // DefValue keeps the text of the default from the definition, while Value follows the current
  // setting.
  EXPECT_EQ(fs.Lookup("n")->DefValue, "3");
  EXPECT_EQ(fs.Lookup("n")->Value->String(), "4");
  EXPECT_EQ(fs.Lookup("missing"), nullptr);
  EXPECT_TRUE(*quiet);

  // Defaults are printed, not current values: n shows 3 though it is now 4, and wait shows 1s
  // though it is 2s. The whole buffer is compared, so the failed Set calls above must not have
  // written to it.
  fs.PrintDefaults();
  EXPECT_EQ(out.String(), "  -call value\n"
                          "    \ta function\n"
                          "  -n int\n"
                          "    \tcount (default 3)\n"
                          "  -name file\n"
                          "    \tthe file to read (default \"kob\")\n"
                          "  -quiet\n"
                          "    \tsay less\n"
                          "    \treally (default true)\n"
                          "  -wait duration\n"
                          "    \thow long (default 1s)\n");
}

} // namespace
} // namespace golib
