// Our regex_execute beside the C library's regexec on the same pattern and subject, turn
// about in one run: nested counted repetitions, long subjects whose match ranges are
// wanted, and ordinary searches whose per-call cost counts. Each round times a batch of
// calls of ours, then one of the C library's (the order swaps every round), so that a
// change in the machine's load falls on both; the medians, their ratio and the load
// average before and after each case are printed. Run it pinned to one processor
// (`taskset -c 3 build/bin/regex_versus_libc`) on a loaded machine.
//
// Arguments: none for every case, or substrings of the case names to run only those.
// A case the C library takes too long for, or runs out of stack or memory on (`libc_runs`
// false), is compiled and timed on our side only.
//
// Ours first: the C library's <regex.h> defines the REG_ names as macros.
#include "libutil/regex/regex.h"

#include <regex.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct compare_case {
  std::string name;
  std::string pattern;
  int cflags; // the C library's flags (the same bits as ours)
  std::string subject;
  size_t ranges;             // match ranges asked for
  bool libc_runs;            // false: the C library takes too long (seconds), or fails, to time
  bool compile_each = false; // each call compiles, executes and frees: the per-call cost
};

std::string repeat(char c, size_t n) {
  return std::string(n, c);
}

// Lines of lower-case words with a space between them, `size` bytes in all: the "64 KB of
// words" that patterns of word runs are searched over.
std::string words(size_t size, const char* const* list, size_t count, unsigned seed) {
  std::string out;
  unsigned state = seed;
  while (out.size() < size) {
    state = state * 1103515245u + 12345u;
    out += list[(state >> 16) % count];
    out += (state >> 8) % 11 == 0 ? "\n" : " ";
  }
  out.resize(size);
  return out;
}

std::string plain_words(size_t size) {
  static const char* const list[] = {"the",      "driver", "reads", "options", "and",   "runs",
                                     "compiler", "passes", "over",  "each",    "input", "file"};
  return words(size, list, sizeof list / sizeof *list, 1);
}

// Lines of words that "(error|value) [a-z]+ (key|dog)$" nearly matches all along ("keys",
// "dogma"), and the line it matches at the end.
std::string log_lines(size_t size) {
  static const char* const list[] = {"error", "value", "keys", "dogma", "the",  "line",
                                     "reads", "cat",   "map",  "set",   "with", "of"};
  std::string out = words(size - 20, list, sizeof list / sizeof *list, 5);
  return out + "\nvalue of key\n";
}

// Random a's and b's, then `tail`.
std::string a_or_b(size_t size, const char* tail) {
  std::string out;
  out.reserve(size + std::strlen(tail));
  unsigned state = 3;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    out += (state >> 16) & 1 ? 'a' : 'b';
  }
  return out + tail;
}

std::vector<compare_case> cases() {
  const int ere = REG_EXTENDED;
  const size_t mb10 = 10u << 20;
  std::string ab10 = a_or_b(mb10, "abbc");
  std::string ab8 = a_or_b(8u << 20, "abbc");
  std::string ab1 = a_or_b(1u << 20, "abbc");
  std::string words8 = plain_words(8u << 20);
  std::string words64_found = plain_words(65536) + " the Foundation reads\n";
  std::string words64_ing = plain_words(65536) + " reading\n";
  return {
      // Counted repetitions inside counted repetitions.
      {"nested/(a{1,8}){1,8} 65a", "(a{1,8}){1,8}", ere, repeat('a', 65), 3, true},
      {"nested/(a{1,8}){1,8} 63a+b", "(a{1,8}){1,8}b", ere, repeat('a', 63) + "c", 3, true},
      {"nested/(a{1,10}){1,10} 101a", "(a{1,10}){1,10}", ere, repeat('a', 101), 3, true},
      {"nested/a{1,255}{1,255} 65026a", "a{1,255}{1,255}", ere, repeat('a', 65026), 3, false},
      {"nested/a{1,255}{1,255} 65025a", "a{1,255}{1,255}", ere, repeat('a', 65025), 3, false},
      {"nested/(a{1,255}){1,255} 65025a", "(a{1,255}){1,255}", ere, repeat('a', 65025), 3, false},
      {"nested/(a{1,255}){1,255} 65026a", "(a{1,255}){1,255}", ere, repeat('a', 65026), 3, false},
      // Too large to write out for the scan: the counts ride in its threads.
      {"nested/a{1,255}{1,255} 1000a+c", "a{1,255}{1,255}", ere, repeat('a', 1000) + "c", 3, true},
      // The C library's first call takes minutes on these, later ones seconds.
      {"nested/(a{1,255}){1,255} 1000a+c", "(a{1,255}){1,255}", ere, repeat('a', 1000) + "c", 3,
       false},
      {"nested/a{1,255}{1,255}b 1000a+c", "a{1,255}{1,255}b", ere, repeat('a', 1000) + "c", 3,
       false},
      {"nested/(a{1,255}){1,255}$ 65025a", "(a{1,255}){1,255}$", ere, repeat('a', 65025), 3, false},
      {"nested/(a|ab){1,300}{1,300}c 600a+bc", "(a|ab){1,300}{1,300}c", ere,
       repeat('a', 600) + "bc", 3, false},
      {"nested/([a-z]{1,100} ?){1,100}! 64KB", "([a-z]{1,100} ?){1,100}!", ere, plain_words(65536),
       3, true},
      {"nested/([a-z]{1,100} ?){1,100}! 64KB+!", "([a-z]{1,100} ?){1,100}!", ere,
       plain_words(65536) + "!", 3, true},
      {"nested/(x|[a-z]{2,50}){3,200}[.] 64KB", "(x|[a-z]{2,50}){3,200}[.]", ere,
       plain_words(65536), 3, true},
      {"nested/([a-z]{1,8} ?){1,8}! 64KB", "([a-z]{1,8} ?){1,8}!", ere, plain_words(65536), 3,
       true},
      {"nested/([a-z]{1,10}[ ]?){1,10}Z 64KB", "([a-z]{1,10}[ ]?){1,10}Z", ere, plain_words(65536),
       3, true},
      // Counted loops whose body may match empty at an anchor, on a byte or two: the C
      // library's compile runs out of stack (or its match out of memory) on these.
      {"hard/(a|$){1000} 1 byte", "(a|$){1000}", ere, "\x12", 3, false},
      {"hard/(a|$){3000} 1 byte", "(a|$){3000}", ere, "\x12", 3, false},
      {"hard/(a|$){10000} 1 byte", "(a|$){10000}", ere, "\x12", 3, false},
      {"hard/(a|$){30000} 1 byte", "(a|$){30000}", ere, "\x12", 3, false},
      {"hard/(^|a,i...|a){30000} 11 bytes", "(^|a,i\x01 `\"|a){30000}", ere, "`\"|a#{)0002", 12,
       false},
      // Long subjects whose match ranges are wanted.
      {"long/(a|b)*c 10MB", "(a|b)*c", ere, ab10, 3, true},
      {"long/(a|b)*abb 10MB", "(a|b)*abb", ere, ab10, 3, true},
      {"long/((a)|b)*c 10MB", "((a)|b)*c", ere, ab10, 3, true},
      // Only whether there is a match (REG_NOSUB), or only where the whole match lies.
      {"whether/(a|b)*abb 8MB nosub", "(a|b)*abb", ere | REG_NOSUB, ab8, 0, true},
      {"whether/(a|b)*c 8MB nosub", "(a|b)*c", ere | REG_NOSUB, ab8, 0, true},
      {"whether/(a|b)*c 8MB no range", "(a|b)*c", ere, ab8, 0, true},
      {"where/(a|b)*c 1MB one range", "(a|b)*c", ere, ab1, 1, true},
      {"where/(a|b)*c 8MB one range", "(a|b)*c", ere, ab8, 1, true},
      {"where/(a|b)*abb 8MB one range", "(a|b)*abb", ere, ab8, 1, true},
      {"where/[ab]*c 8MB one range", "[ab]*c", ere, ab8, 1, true},
      // Patterns that begin with a loop over a class.
      {"loop-first/.*Foundation newline 64KB", ".*Foundation", ere | REG_NEWLINE, words64_found, 1,
       true},
      {"loop-first/.*zqxj newline 8MB", ".*zqxj", ere | REG_NEWLINE, words8, 1, true},
      {"loop-first/[a-z]*zqxj 8MB", "[a-z]*zqxj", ere, words8, 1, true},
      {"loop-first/[a-z ]*Foundation 64KB", "[a-z ]*Foundation", ere, words64_found, 1, true},
      {"loop-first/[a-z]*ing 64KB", "[a-z]*ing", ere, words64_ing, 1, true},
      {"loop-first/^.*zqxj.*$ newline 8MB", "^.*zqxj.*$", ere | REG_NEWLINE, words8, 1, true},
      // Compile, execute and free, per call.
      {"per-call/[[:alpha:]_][[:alnum:]_]* short", "[[:alpha:]_][[:alnum:]_]*", ere,
       "  hello_world = 1", 1, true, true},
      {"per-call/[[:alpha:]] compile", "[[:alpha:]]", ere, "", 0, true, true},
      {"per-call/[0-9]+ compile", "[0-9]+", ere, "", 0, true, true},
      {"per-call/[0-9]+ short", "[0-9]+", ere, "hello 12345 world", 1, true, true},
      // Ordinary searches.
      {"ordinary/[0-9]+ short", "[0-9]+", ere, "hello 12345 world", 3, true},
      {"ordinary/[0-9]+ release", "[0-9]+", ere, "release 14 of the driver", 3, true},
      {"ordinary/(error|value)...$ 64KB", "(error|value) [a-z]+ (key|dog)$", ere | REG_NEWLINE,
       log_lines(65536), 3, true},
      {"ordinary/(error|value)...$ 64KB nosub", "(error|value) [a-z]+ (key|dog)$",
       ere | REG_NEWLINE | REG_NOSUB, log_lines(65536), 3, true},
  };
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string load() {
  char buffer[64] = "?";
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(buffer, sizeof buffer, f))
      std::strcpy(buffer, "?");
    std::fclose(f);
  }
  std::string s(buffer);
  size_t cut = s.find(' ', s.find(' ', s.find(' ') + 1) + 1);
  return s.substr(0, cut);
}

struct side {
  std::vector<double> per_call;
  int last_result = 0;
  int first_start = -2, first_end = -2;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string show_time(double seconds) {
  char buffer[32];
  if (seconds >= 1)
    std::snprintf(buffer, sizeof buffer, "%.2f s", seconds);
  else if (seconds >= 1e-3)
    std::snprintf(buffer, sizeof buffer, "%.2f ms", seconds * 1e3);
  else
    std::snprintf(buffer, sizeof buffer, "%.0f ns", seconds * 1e9);
  return buffer;
}

void run_case(const compare_case& c) {
  std::string load_before = load();
  regex::regex_pattern ours;
  regex_t theirs;
  if (regex::regex_compile(&ours, c.pattern.c_str(), c.cflags) != 0 ||
      (c.libc_runs && regcomp(&theirs, c.pattern.c_str(), c.cflags) != 0)) {
    std::printf("%-40s compile failed\n", c.name.c_str());
    return;
  }
  std::vector<regex::regex_match_range> our_ranges(c.ranges);
  std::vector<regmatch_t> their_ranges(c.ranges);
  side us, them;
  auto call_ours = [&] {
    if (c.compile_each) {
      regex::regex_free(&ours);
      regex::regex_compile(&ours, c.pattern.c_str(), c.cflags);
    }
    us.last_result = regex::regex_execute(&ours, c.subject.c_str(), c.ranges, our_ranges.data(), 0);
    us.first_start = c.ranges && us.last_result == 0 ? our_ranges[0].start : -1;
    us.first_end = c.ranges && us.last_result == 0 ? our_ranges[0].end : -1;
  };
  auto call_theirs = [&] {
    if (c.compile_each) {
      regfree(&theirs);
      regcomp(&theirs, c.pattern.c_str(), c.cflags);
    }
    them.last_result = regexec(&theirs, c.subject.c_str(), c.ranges, their_ranges.data(), 0);
    them.first_start = c.ranges && them.last_result == 0 ? int(their_ranges[0].rm_so) : -1;
    them.first_end = c.ranges && them.last_result == 0 ? int(their_ranges[0].rm_eo) : -1;
  };
  // A batch of calls long enough (about 20 ms) to time, sized from one call of each.
  auto batch_size = [](auto call) {
    double t0 = now();
    call();
    double one = now() - t0;
    return one >= 0.02 ? 1 : int(std::min(0.02 / std::max(one, 1e-9), 1e6));
  };
  int our_batch = batch_size(call_ours);
  int their_batch = c.libc_runs ? batch_size(call_theirs) : 0;
  const int rounds = 9;
  for (int round = 0; round < rounds; ++round) {
    auto time_ours = [&] {
      double t0 = now();
      for (int i = 0; i < our_batch; ++i)
        call_ours();
      us.per_call.push_back((now() - t0) / our_batch);
    };
    auto time_theirs = [&] {
      if (!c.libc_runs)
        return;
      double t0 = now();
      for (int i = 0; i < their_batch; ++i)
        call_theirs();
      them.per_call.push_back((now() - t0) / their_batch);
    };
    if (round % 2 == 0) {
      time_ours();
      time_theirs();
    } else {
      time_theirs();
      time_ours();
    }
  }
  double our_median = median(us.per_call);
  std::string outcome = us.last_result == 0 && (c.cflags & REG_NOSUB || c.ranges == 0) ? "match"
                        : us.last_result == 0 ? "match [" + std::to_string(us.first_start) + "," +
                                                    std::to_string(us.first_end) + ")"
                        : us.last_result == 1 ? "no match"
                                              : "error " + std::to_string(us.last_result);
  if (c.libc_runs) {
    double their_median = median(them.per_call);
    bool same = us.last_result == them.last_result && us.first_start == them.first_start &&
                us.first_end == them.first_end;
    std::printf("%-42s ours %10s  libc %10s  ratio %5.2f  %s%s  load %s / %s\n", c.name.c_str(),
                show_time(our_median).c_str(), show_time(their_median).c_str(),
                our_median / their_median, outcome.c_str(), same ? "" : " (libc differs)",
                load_before.c_str(), load().c_str());
  } else {
    std::printf("%-42s ours %10s  libc  (not run)             %s  load %s / %s\n", c.name.c_str(),
                show_time(our_median).c_str(), outcome.c_str(), load_before.c_str(),
                load().c_str());
  }
  std::fflush(stdout);
  regex::regex_free(&ours);
  if (c.libc_runs)
    regfree(&theirs);
}

} // namespace

int main(int argc, char** argv) {
  for (const compare_case& c : cases()) {
    bool wanted = argc == 1;
    for (int i = 1; i < argc; ++i)
      wanted = wanted || c.name.find(argv[i]) != std::string::npos;
    if (wanted)
      run_case(c);
  }
  return 0;
}
