// Running tools: the -n/-x echoes, the "@" refusal, response files and the cleaning and
// showing of tool output.
#include "cmd/go/internal/work/action.h"

#include "cmd/go/internal/cfg/cfg.h"
#include "golib/os/os.h"

#include <gtest/gtest.h>

namespace work {
namespace {

namespace os = golib::os;

// Drives a real Builder with temporary directories and small shell commands, then compares what it
// prints, returns and leaves on disk. Echo gathers printed text, and Flags turns the process-wide
// -n and -x settings on for one scope. A case that sets flags builds its Flags object before
// calling the Builder, and the destructor clears both for the next case. The commands rely on sh
// and touch being on the path.
struct Echo {
  std::string text;
  Builder b;
  explicit Echo(std::string workdir = "/tmp/go-build1") {
    b.WorkDir = std::move(workdir);
    // The lambda holds this, so an Echo has to stay where it was built; a copy would still append
    // to the first object's text.
    b.Print = [this](std::string_view s) { text += s; };
  }
};

struct Flags {
  Flags(bool n, bool x) {
    cfg::BuildN = n;
    cfg::BuildX = x;
  }
  // Both settings go back to false, not to their earlier values, so Flags scopes must not be
  // nested.
  ~Flags() { cfg::BuildN = cfg::BuildX = false; }
};

std::string tempDir() {
  auto [dir, err] = os::MkdirTemp("", "work-exec");
  EXPECT_EQ(err, nullptr);
  return dir;
}

std::string readFile(const std::string& name) {
  auto [data, err] = os::ReadFile(name);
  EXPECT_EQ(err, nullptr) << name;
  return data;
}

TEST(Showcmd, DirectoryAndWorkDir) {
  Echo e;
  e.b.Showcmd("/src/p", "kobgo -c /src/p/a.go -o /tmp/go-build1/b001/_go_.o");
  // The directory is the same as in the call before, so no second cd line is expected; an empty
  // directory, as in the last call, prints none either.
  e.b.Showcmd("/src/p", "ar rc /src/p/x.a");
  e.b.Showcmd("/src/q/", "cc /src/q/c.c");
  e.b.Showcmd("", "mkdir -p /tmp/go-build1/b002/");
  EXPECT_EQ(e.text, "cd /src/p\n"
                    "kobgo -c ./a.go -o $WORK/b001/_go_.o\n"
                    "ar rc ./x.a\n"
                    "cd /src/q/\n"
                    "cc ./c.c\n"
                    "mkdir -p $WORK/b002/\n");
}

TEST(QuoteCommandLine, AmbiguousWords) {
  // Only words a reader could misread get quotes: empty ones and those with spaces, parentheses,
  // quotes or control characters.
  EXPECT_EQ(quoteCommandLine({"a", "", "b c", "x(y)", "q\"", "tab\t", "plain-1"}),
            "a \"\" \"b c\" \"x(y)\" \"q\\\"\" \"tab\\t\" plain-1");
}

TEST(RunOut, EchoesUnderNAndX) {
  std::string dir = tempDir();
  std::string marker = dir + "/ran";
  {
    Flags f(true, false);
    // The command directory is also the work directory here, so cd shows $WORK, while the marker
    // below it is shortened to ./ran.
    Echo e(dir);
    auto [out, err] = e.b.runOut(nullptr, dir, {"A=1", "B=it's"}, {"touch", marker});
    EXPECT_EQ(err, nullptr);
    // A value holding a single quote is shown in double quotes.
    EXPECT_EQ(e.text, "cd $WORK\nA='1' B=\"it's\" touch ./ran\n");
    EXPECT_NE(os::Stat(marker).err, nullptr) << "-n must not run the tool";
  }
  {
    Flags f(false, true);
    Echo e;
    // The shell expands $K from the environment passed in, and the relative touch lands on the
    // marker only if the tool runs in dir.
    auto [out, err] = e.b.runOut(nullptr, dir, {"K=v"}, {"sh", "-c", "echo $K; touch ran"});
    EXPECT_EQ(err, nullptr);
    EXPECT_EQ(out, "v\n");
    EXPECT_EQ(e.text, "cd " + dir + "\nK='v' sh -c \"echo $K; touch ran\"\n");
    EXPECT_EQ(os::Stat(marker).err, nullptr);
  }
  (void)os::RemoveAll(dir);
}

TEST(RunOut, RefusesResponseFileArguments) {
  // With -x on, an echo made before the refusal would show up in the text.
  Flags f(false, true);
  Echo e;
  auto [out, err] = e.b.runOut(nullptr, "/", {}, {"touch", "@x"});
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err.Error(), "invalid command-line argument @x in command: touch @x");
  EXPECT_EQ(e.text, "") << "nothing is echoed or run";
}

TEST(RunOut, LongCompileLineGoesThroughResponseFile) {
  std::string dir = tempDir();
  std::string tool = dir + "/compile";
  // The fake compiler keeps its argument count and a copy of the response file.
  ASSERT_EQ(os::WriteFile(tool,
                          "#!/bin/sh\necho $# > \"$0.argc\"\n"
                          "case \"$1\" in @*) cat \"${1#@}\" > \"$0.rsp\";; esac\n",
                          0755),
            nullptr);
  // The backslash and the newline need escaping, because the response file holds one argument per
  // line.
  std::vector<std::string> cmdline = {tool, "back\\slash", "new\nline"};
  std::string big(1000, 'x');
  // These add 31,000 bytes, enough to push the line into a response file.
  for (int i = 0; i < 31; i++)
    cmdline.push_back(big);
  Echo e;
  auto [out, err] = e.b.runOut(nullptr, dir, {}, cmdline);
  ASSERT_EQ(err, nullptr) << out;
  EXPECT_EQ(readFile(tool + ".argc"), "1\n");
  std::string rsp = readFile(tool + ".rsp");
  EXPECT_EQ(rsp.substr(0, 21), "back\\\\slash\nnew\\nline");
  // The first argument takes 11 escaped bytes and a newline, the second 9 and a newline, and each
  // long one 1000 and a newline.
  EXPECT_EQ(rsp.size(), 12 + 10 + 31 * 1001u);

  // A short line passes its arguments as they are.
  auto [out2, err2] = e.b.runOut(nullptr, dir, {}, {tool, "a", "b"});
  ASSERT_EQ(err2, nullptr) << out2;
  EXPECT_EQ(readFile(tool + ".argc"), "2\n");
  (void)os::RemoveAll(dir);
}

TEST(Run, ShowsOutputUnderDescription) {
  std::string dir = tempDir();
  Echo e(dir);
  golib::error err = e.b.run(nullptr, dir, "example.com/p", {},
                             {"sh", "-c", "echo \"x.go:1: bad in " + dir + "/b001\"; exit 3"});
  // The output stands in for the exit status: once it has been shown, the caller gets only the
  // marker error.
  EXPECT_EQ(err, errPrintedOutput);
  EXPECT_EQ(e.text, "# example.com/p\nx.go:1: bad in $WORK/b001\n");

  // A tool that fails silently gives its own error.
  e.text.clear();
  err = e.b.run(nullptr, dir, "", {}, {"sh", "-c", "exit 1"});
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err.Error().substr(0, 4), "sh: ");
  EXPECT_EQ(e.text, "");

  // Output saved for the cache is kept instead of printed.
  Action a;
  // A present but empty output is enough to divert the text.
  a.output = "";
  err = e.b.run(&a, dir, "p", {}, {"echo", "hi"});
  EXPECT_EQ(err, nullptr);
  EXPECT_EQ(*a.output, "# p\nhi\n");
  EXPECT_EQ(e.text, "");
  (void)os::RemoveAll(dir);
}

TEST(ProcessOutput, GeneratedFilePositions) {
  Builder b;
  struct {
    bool x;
    const char* in;
    // The bracketed position goes but the space before it stays, and a missing final newline is
    // added. Under -x, or with no such position, _Cfunc_ names are left alone.
    const char* want;
  } cases[] = {
      {false, "a.go:3: undefined: _Cfunc_puts [x.cgo1.go:12:4]", "a.go:3: undefined: C.puts \n"},
      {false, "p.go:1: bad [p.cover.go:7]\n", "p.go:1: bad \n"},
      {true, "a.go:3: _Cfunc_puts [x.cgo1.go:12]", "a.go:3: _Cfunc_puts [x.cgo1.go:12]\n"},
      {false, "no position _Cfunc_x\n", "no position _Cfunc_x\n"},
  };
  for (const auto& c : cases) {
    Flags f(false, c.x);
    EXPECT_EQ(b.processOutput(c.in), c.want) << c.in;
  }
}

TEST(Mkdir, EchoedOnceAndNothingMadeUnderN) {
  std::string dir = tempDir();
  Flags f(true, false);
  Echo e(dir);
  EXPECT_EQ(e.b.Mkdir(dir + "/b001/"), nullptr);
  EXPECT_EQ(e.b.Mkdir(dir + "/b001/"), nullptr);
  // An empty directory name succeeds without an echo.
  EXPECT_EQ(e.b.Mkdir(""), nullptr);
  EXPECT_EQ(e.b.Symlink("a", dir + "/l"), nullptr);
  EXPECT_EQ(e.text, "mkdir -p $WORK/b001/\nln -s a $WORK/l\n");
  EXPECT_NE(os::Stat(dir + "/b001").err, nullptr);
  (void)os::RemoveAll(dir);
}

} // namespace
} // namespace work
