// The Go hook seen through the command line it produces.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/lang/hook_test_support.h"

namespace {

using hook_test::label_of;
using hook_test::run_hook;

struct hook_case {
  std::vector<const char*> args;
  std::string expected;
  int added_libraries;
};

TEST(GoHook, RewritesCommandLines) {
  const hook_case cases[] = {
      {{"-O2", "hello.go"},
       "-fsplit-stack -g1 -O2 hello.go -o a.out -l gobegin -l go -l m -shared-libkob",
       3},
      {{"-c", "dir/hello.go"}, "-g1 -c dir/hello.go -o hello.o -shared-libkob", 0},
      {{"-S", "dir/hello.go"}, "-g1 -S dir/hello.go -o hello.s -shared-libkob", 0},
      {{"-o", "prog", "hello.go"},
       "-fsplit-stack -g1 -o prog hello.go -l gobegin -l go -l m -shared-libkob",
       3},
      {{"-static-libgo", "hello.go"},
       "-fsplit-stack -g1 hello.go -o a.out -l gobegin -Wl,-Bstatic -l go -Wl,-Bdynamic "
       "-l pthread -l m -shared-libkob",
       4},
      {{"-static", "hello.go"},
       "-fsplit-stack -g1 -static hello.go -o a.out -l gobegin -l go -l pthread -l m "
       "-Wl,-u,pthread_create",
       4},
      {{"-static", "-static-libgo", "hello.go"},
       "-fsplit-stack -g1 -static hello.go -o a.out -l gobegin -l go -l pthread -l m "
       "-Wl,-u,pthread_create",
       4},
      {{"-m32", "-static", "hello.go"},
       "-g1 -m32 -static hello.go -o a.out -l gobegin -l go -l pthread -l m",
       4},
      // (Decoding already drops the -m32 that a later -m64 cancels.)
      {{"-m32", "-m64", "-static", "hello.go"},
       "-fsplit-stack -g1 -m64 -static hello.go -o a.out -l gobegin -l go -l pthread -l m "
       "-Wl,-u,pthread_create",
       4},
      // Any -g spelling keeps the user's debug level.
      {{"-gdwarf-4", "-c", "a.go"}, "-gdwarf-4 -c a.go -o a.o -shared-libkob", 0},
      {{"-gdekto", "-c", "a.go"}, "-gdekto -c a.go -o a.o -shared-libkob", 0},
      {{"-g", "-c", "a.go"}, "-g -c a.go -o a.o -shared-libkob", 0},
      // The first -lpthread, -lm and -lc follow the Go libraries; later ones stay in place.
      {{"-lpthread", "-lc", "a.go", "-lpthread", "-lm"},
       "-fsplit-stack -g1 a.go -lpthread -o a.out -l gobegin -l go -lpthread -lm -lc "
       "-shared-libkob",
       2},
      {{"-c", "-lm", "-lpthread", "a.go"}, "-g1 -c a.go -o a.o -lpthread -lm -shared-libkob", 0},
      // An object file links the Go libraries but names no output.
      {{"main.o"}, "-fsplit-stack -g1 main.o -l gobegin -l go -l m -shared-libkob", 3},
      {{"-lfoo"}, "-fsplit-stack -g1 -lfoo -l gobegin -l go -l m -shared-libkob", 3},
      {{"-x", "go", "-"}, "-fsplit-stack -g1 -x go - -l gobegin -l go -l m -shared-libkob", 3},
      // Only names longer than ".go" are Go sources.
      {{".go"}, "-fsplit-stack -g1 .go -l gobegin -l go -l m -shared-libkob", 3},
      {{"-r", "a.go"}, "-g1 -r a.go -o a.out -shared-libkob", 0},
      {{"-static-libkob", "a.go"},
       "-fsplit-stack -g1 -static-libkob a.go -o a.out -l gobegin -l go -l m",
       3},
      {{}, "-fsplit-stack -g1 -shared-libkob", 0},
  };
  for (const hook_case& c : cases) {
    hook_test::hook_result r = run_hook(c.args, "kobgo");
    EXPECT_EQ(r.words, c.expected) << "for: " << label_of(c.args);
    EXPECT_EQ(r.added_libraries, c.added_libraries) << "for: " << label_of(c.args);
  }
}

} // namespace
