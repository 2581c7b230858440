// Our POSIX regular expressions against the C library's regcomp/regexec, pair by pair in one
// run: the hard cases (runs that no start position can match, nested repetition) and
// ordinary patterns searched over a few KB of text. Each benchmark compiles once and times
// regex_execute (ours) or regexec (the C library) with three match ranges.
// Ours first: the C library's <regex.h> defines the REG_ names as macros.
#include "libutil/regex/regex.h"

#include <benchmark/benchmark.h>

#include <regex.h>
#include <string>
#include <vector>

namespace {

struct bench_case {
  const char* name;
  const char* pattern;
  int cflags;
  std::string subject;
};

// About 4 KB of lines of words, a number here and there, and the sought text at the end.
std::string text() {
  static const char* words[] = {"the",      "driver", "reads", "options", "and",   "runs",
                                "compiler", "passes", "over",  "each",    "input", "file"};
  std::string out;
  unsigned state = 1;
  while (out.size() < 4000) {
    state = state * 1103515245u + 12345u;
    out += words[(state >> 16) % 12];
    out += (state >> 8) % 9 == 0 ? "\n" : " ";
  }
  return out + "version 14.2.1 (release)\n";
}

// About 8,000 characters of words from the alternation, then the word it must end with.
std::string alternation_text() {
  static const char* words[] = {"foo", "bar", "baz"};
  std::string out = "foo";
  unsigned state = 7;
  while (out.size() < 8000) {
    state = state * 1103515245u + 12345u;
    out += " ";
    out += words[(state >> 16) % 3];
  }
  return out + " qux";
}

const std::vector<bench_case>& cases() {
  static const std::vector<bench_case> all = {
      {"hard/a*b", "a*b", REG_EXTENDED, std::string(10000, 'a')},
      {"hard/alpha*digit", "[[:alpha:]]*[0-9]", REG_EXTENDED, std::string(10000, 'x')},
      {"hard/(a|aa)*b", "(a|aa)*b", REG_EXTENDED, std::string(30, 'a')},
      {"hard/(a*)*b", "(a*)*b", REG_EXTENDED, std::string(30, 'a')},
      {"hard/(a*)*\\1b", "\\(a*\\)*\\1b", 0, std::string(20, 'a') + "cab"},
      {"hard/([a-z]+)*x", "([a-z]+)*x", REG_EXTENDED, "abcdefghijklmnopqrstuvwxyzabcdefghijklmn"},
      {"hard/(a|aa)*c|b", "(a|aa)*c|b", REG_EXTENDED, std::string(30, 'a') + "b"},
      {"short/literal", "wor", REG_EXTENDED, "hello world"},
      {"short/digits", "[0-9]+", REG_EXTENDED, "release 14 of the driver"},
      {"short/key=value", "^key[0-9]+ = value[0-9]+$", REG_EXTENDED, "key12 = value345"},
      {"long/alternation", "(foo|bar|baz)( (foo|bar|baz))* qux$", REG_EXTENDED, alternation_text()},
      {"text/version", "[0-9]+\\.[0-9]+(\\.[0-9]+)?", REG_EXTENDED, text()},
      {"text/literal", "release", REG_EXTENDED, text()},
      {"text/alternation", "(compiler|linker) (passes|steps)", REG_EXTENDED, text()},
      {"text/line", "^([a-z]+) ([a-z]+)$", REG_EXTENDED | REG_NEWLINE, text()},
      {"text/basic", "v\\(er\\)*sion [0-9]*", 0, text()},
      {"text/icase", "VERSION", REG_EXTENDED | REG_ICASE, text()},
  };
  return all;
}

void ours(benchmark::State& state, const bench_case* c) {
  regex::regex_pattern re;
  if (regex::regex_compile(&re, c->pattern, c->cflags) != 0) {
    state.SkipWithError("compile failed");
    return;
  }
  regex::regex_match_range ranges[3];
  for (auto _ : state)
    benchmark::DoNotOptimize(regex::regex_execute(&re, c->subject.c_str(), 3, ranges, 0));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c->subject.size()));
  regex::regex_free(&re);
}

void c_library(benchmark::State& state, const bench_case* c) {
  regex_t re;
  if (regcomp(&re, c->pattern, c->cflags) != 0) {
    state.SkipWithError("compile failed");
    return;
  }
  regmatch_t ranges[3];
  for (auto _ : state)
    benchmark::DoNotOptimize(regexec(&re, c->subject.c_str(), 3, ranges, 0));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c->subject.size()));
  regfree(&re);
}

int register_all() {
  for (const bench_case& c : cases()) {
    benchmark::RegisterBenchmark((std::string(c.name) + "/ours").c_str(), ours, &c);
    benchmark::RegisterBenchmark((std::string(c.name) + "/libc").c_str(), c_library, &c);
  }
  return 0;
}

const int registered = register_all();

} // namespace
