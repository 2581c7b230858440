// The backtracking matcher with POSIX leftmost-longest semantics, the search that moves the
// start position over a range, and the POSIX execute operation on top of them.
//
// Positions are offsets into the concatenation of the two subject strings. A forward search
// of a program without back-references (whose counted loops, if any, can be written out)
// first scans the subject (scan.h) for the leftmost match and its end; only then, and only
// when the groups are wanted, does the matcher run, once, from that start. The failure
// stack grows with the subject (its ceiling is proportional to it), and a push whose point
// could not lead to a match is left out. A search that backtracks much remembers the states
// it has tried (see `visited_states`), so that the ways of reaching one state with the same
// registers are explored once. Once that memory (which also grows with the subject) is
// used up, the search may pop at most backtrack_budget more failure points, so that a
// search needing an exponential number of tries ends with an internal failure (-2) instead
// of running for hours. No limit turns into a plain "no match".
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "libutil/check.h"
#include "libutil/regex/program.h"
#include "libutil/regex/regex.h"
#include "libutil/regex/scan.h"

namespace regex {
namespace {

constexpr int no_lowest = 257;
constexpr int no_highest = 256;
constexpr int64_t unset = -1;
constexpr uint64_t backtrack_budget = uint64_t(1) << 22;
constexpr size_t max_trail = size_t(1) << 22;
// A search starts remembering tried states once it has popped this many failure points,
// plus this many per subject byte: a search that backtracks a bounded amount per position
// never pays for the memory.
constexpr uint64_t remember_after = 1024;
constexpr uint64_t remember_after_per_byte = 16;
// Entries of remembered states one search may keep (16 bytes each, in a table at most 2/3
// full; an entry holds up to 16 states): this many, or one per subject byte when that is
// more.
constexpr size_t max_visited_states = size_t(1) << 20;

// Per-group flag byte: the group is open; its current iteration repeats its loop through
// the loop's failure point (optional, so it may not match the empty string); its current
// iteration is one of a counted loop's required ones.
constexpr uint8_t flag_active = 1;
constexpr uint8_t flag_optional_repeat = 2;
constexpr uint8_t flag_required = 4;

// The states a search has tried, for pruning: a state is the program position of an
// op_push_alternative with everything the matcher's future depends on (the position, the
// registers and flags of the groups entered, the active range, whether the push starts a
// repeated iteration). Backtracking from a state explores all that can follow it; once a
// later way reaches the same state, nothing new can come of it: every match it could reach
// was recorded already (a match that is not the longest is recorded, then failed), and a
// search whose attempt at one start ended in "no match" reached no match from any of its
// states, whatever the start. The loop counts, which live in the program, are part of the
// state.
class visited_states {
public:
  // Whether the state was there; adds it when not. A state is its key (which holds its
  // position divided by 16) and the position's low four bits: the states of neighbouring
  // positions, which a search tries one after the other, share an entry. A key is kept as
  // a 128-bit fingerprint (two independent hashes), so a lookup reads one cache line.
  bool check_and_add(const uint32_t* key, size_t n, unsigned low_bits) {
    if (full())
      return false;
    if ((used_ + 1) * 3 > slots_.size() * 2)
      grow();
    uint64_t a = hash(key, n, 0x9e3779b97f4a7c15ull) | 1;
    uint64_t b = hash(key, n, 0x2545f4914f6cdd1dull);
    uint16_t bit = uint16_t(1u << low_bits);
    size_t mask = slots_.size() - 1;
    for (size_t i = size_t(a >> 7) & mask;; i = (i + 1) & mask) {
      slot& e = slots_[i];
      if (e.a == 0) {
        e.a = a;
        e.b = b & 0xffffffffffffull;
        e.positions = bit;
        ++used_;
        return false;
      }
      if (e.a == a && e.b == (b & 0xffffffffffffull)) {
        bool seen = (e.positions & bit) != 0;
        e.positions = uint16_t(e.positions | bit);
        return seen;
      }
    }
  }
  bool full() const { return used_ >= limit_; }
  // At least max_visited_states entries, more for a long subject.
  void set_limit(size_t limit) { limit_ = limit; }

private:
  struct slot {
    uint64_t a = 0; // 0: empty
    uint64_t b : 48 = 0;
    uint64_t positions : 16 = 0;
  };
  std::vector<slot> slots_;
  size_t used_ = 0;
  size_t limit_ = max_visited_states;

  static uint64_t hash(const uint32_t* key, size_t n, uint64_t seed) {
    uint64_t h = seed ^ n;
    for (size_t i = 0; i < n; ++i) {
      h = (h ^ key[i]) * 0xff51afd7ed558ccdull;
      h ^= h >> 32;
    }
    // A product's low bits depend only on its factors' low bits: mix the high ones down.
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
  }
  void grow() {
    std::vector<slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, slot{});
    size_t mask = slots_.size() - 1;
    for (const slot& e : old) {
      if (e.a == 0)
        continue;
      size_t i = size_t(e.a >> 7) & mask;
      while (slots_[i].a != 0)
        i = (i + 1) & mask;
      slots_[i] = e;
    }
  }
};

// The most bytes a match can read, for the instructions from lo up to hi, whose jumps stay
// inside them; `unbounded` for a loop, a back-reference, or a shape not known here.
constexpr int64_t unbounded = INT64_MAX;

int64_t longest_match(const unsigned char* prog, int64_t lo, int64_t hi) {
  auto target = [prog](int64_t at) { return jump_target(prog, at); };
  // The instructions of this level; a counted loop is one item, its body measured apart.
  struct item {
    int64_t at, next, times, body, body_end;
  };
  std::vector<item> items;
  for (int64_t p = lo; p < hi;) {
    if (prog[p] == op_set_count) {
      // The shapes the compiler gives X{m,1} and X{m,n} (set_count, count_enter, X,
      // count_jump for n above 1).
      if (p + 10 <= hi && prog[p + 5] == op_count_enter && target(p) == p + 8) {
        int64_t after = target(p + 5);
        items.push_back({p, after, 1, p + 10, after});
        p = after;
      } else if (p + 15 <= hi && prog[p + 5] == op_set_count && prog[p + 10] == op_count_enter &&
                 prog[target(p + 10) - 5] == op_count_jump) {
        int64_t after = target(p + 10);
        items.push_back({p, after, int64_t(read_count(prog + p + 3)) + 1, p + 15, after - 5});
        p = after;
      } else {
        return unbounded;
      }
      if (p > hi)
        return unbounded;
      continue;
    }
    int64_t next = p + int64_t(instruction_length(prog + p));
    items.push_back({p, next, 0, 0, 0});
    p = next;
  }
  // From the last instruction back: the longest way from each to hi.
  std::vector<int64_t> longest(size_t(hi - lo + 1), -1); // -1: not an instruction here
  longest[size_t(hi - lo)] = 0;
  auto at = [&](int64_t q) { return q < lo || q > hi ? int64_t(-1) : longest[size_t(q - lo)]; };
  constexpr int64_t too_long = int64_t(1) << 40;
  for (size_t i = items.size(); i-- > 0;) {
    const item& it = items[i];
    int64_t after = at(it.next), length;
    if (after < 0)
      return unbounded;
    if (it.times > 0) {
      int64_t body = longest_match(prog, it.body, it.body_end);
      if (body == unbounded || body > too_long / it.times)
        return unbounded;
      length = it.times * body + after;
    } else {
      const unsigned char op = prog[it.at];
      switch (info_of(op).flow) {
      case flow::succeed:
        length = 0;
        break;
      case flow::read:
        length = (op == op_literal ? prog[it.at + 1] : 1) + after;
        break;
      case flow::backref:
      case flow::count:
      case flow::invalid:
        return unbounded;
      case flow::jump:
      case flow::branch: {
        int64_t to = target(it.at);
        if (to <= it.at || at(to) < 0)
          return unbounded; // a loop
        bool branch = info_of(op).flow == flow::branch;
        length = branch && after > at(to) ? after : at(to);
        break;
      }
      case flow::next:
      case flow::test:
        length = after;
        break;
      }
    }
    if (length > too_long)
      return unbounded;
    longest[size_t(it.at - lo)] = length;
  }
  return longest[0];
}

// What a failure point of an op_push_alternative resumes into, for pushing only points
// that can lead somewhere: the bytes that can come first there (`any` when the walk meets
// the program's end, a back-reference, a count or too many instructions), and the most
// bytes a match can read from there on.
struct resume_facts {
  uint64_t first[4] = {0, 0, 0, 0};
  bool any = false;
  int64_t longest = unbounded;
  bool can_start_with(unsigned c) const { return any || (first[c / 64] >> (c % 64) & 1); }
};

// Walks the ways from `from` that do not read, through jumps and both sides of pushes:
// `reads(q)` for each instruction that reads a byte; false when a way meets `to`, leaves
// the range [lo, hi], meets an instruction it cannot see past (a back-reference, a count,
// op_any or op_succeed, which `opaque` may accept) or takes too many steps.
template <class Reads>
bool walk_to_reads(const unsigned char* prog, int64_t size, int64_t from, int64_t lo, int64_t hi,
                   int64_t to, Reads reads) {
  std::vector<int64_t> work{from};
  std::vector<bool> seen(size_t(size) + 1, false);
  int steps = 0;
  while (!work.empty()) {
    int64_t q = work.back();
    work.pop_back();
    if (q == to || q < lo || q >= hi || ++steps > 512)
      return false;
    if (seen[size_t(q)])
      continue;
    seen[size_t(q)] = true;
    const unsigned char* ins = prog + q;
    const opcode_info& info = info_of(ins[0]);
    if (info.counted || ins[0] == op_any || info.flow == flow::succeed ||
        info.flow == flow::backref || info.flow == flow::invalid)
      return false;
    if (reads_byte(ins)) {
      reads(q);
      continue;
    }
    // Group marks, position tests, no-ops, dummies, an empty literal; jumps and branches.
    const successors next = successors_of(prog, q);
    for (int i = next.count; i-- > 0;)
      work.push_back(next.to[i]);
  }
  return true;
}

resume_facts facts_of_resume(const regex_pattern& pattern, int64_t from) {
  const unsigned char* prog = pattern.program;
  const int64_t size = int64_t(pattern.program_size);
  resume_facts f;
  f.longest = longest_match(prog, from, size);
  auto add = [&f](unsigned c) { f.first[c / 64] |= uint64_t(1) << (c % 64); };
  f.any = !walk_to_reads(prog, size, from, 0, size, -1, [&](int64_t q) {
    const unsigned char* ins = prog + q;
    if (ins[0] == op_literal) {
      add(ins[2]);
    } else if (ins[0] == op_set || ins[0] == op_not_set) {
      for (unsigned c = 0; c < 256; ++c) {
        bool in = c < ins[1] * 8u && (ins[2 + c / 8] >> (c % 8) & 1);
        if (in == (ins[0] == op_set))
          add(c);
      }
    } else {
      for (unsigned c = 0; c < 256; ++c)
        if (word_char_table[c] == (ins[0] == op_word_char))
          add(c);
    }
  });
  return f;
}

} // namespace

// What the matcher keeps between searches of one program: facts about the program (where
// its loop counts live, how many instructions push failure points, which groups test
// positions) and its register arrays, failure stack and count trail, grown once.
struct matcher_space {
  explicit matcher_space(const regex_pattern& pattern) {
    const unsigned char* prog = pattern.program;
    for (int64_t p = 0; p < int64_t(pattern.program_size);
         p += int64_t(instruction_length(prog + p))) {
      unsigned char op = prog[p];
      if (op == op_count_enter || op == op_count_jump)
        counts.push_back(p + 3);
      if (op == op_push_alternative || op == op_push_alternative_keep_position ||
          op == op_dummy_alternative_jump || op == op_push_dummy_alternative ||
          op == op_count_enter)
        ++pushes;
    }
    longest = longest_match(prog, 0, int64_t(pattern.program_size));
    // The pushes whose points may be left out where they cannot lead anywhere: those of an
    // alternation, and those of a loop whose body always reads (one that may match empty
    // finds its empty iteration by its own point on top of the stack).
    const int64_t size = int64_t(pattern.program_size);
    resume_index.assign(size_t(size), -1);
    for (int64_t p = 0; p < size; p += int64_t(instruction_length(prog + p))) {
      if (prog[p] != op_push_alternative)
        continue;
      int64_t to = jump_target(prog, p);
      if (to < p + 6 || to > size)
        continue;
      unsigned char before = prog[to - 3];
      bool alternation = before == op_jump_alternative_end;
      bool loop =
          (before == op_loop_jump || before == op_jump || before == op_drop_alternative_jump) &&
          to + read_distance(prog + to - 2) == p &&
          walk_to_reads(prog, size, p + 3, p + 3, to, to - 3, [](int64_t) {});
      if (!alternation && !loop)
        continue;
      resume_facts f = facts_of_resume(pattern, to);
      if (f.any && f.longest == unbounded)
        continue;
      resume_index[size_t(p)] = int32_t(resumes.size());
      resumes.push_back(f);
    }
    size_t groups = pattern.re_nsub + 1;
    start.resize(groups);
    end_reg.resize(groups);
    best_start.resize(groups);
    best_end.resize(groups);
    flags.resize(groups);
    position_tests.resize(groups);
  }

  std::vector<int64_t> counts; // where the loop counts live in the program
  size_t pushes = 1;           // instructions that push failure points, plus one
  // The most bytes a match can read (`unbounded` with a loop): a match that long is the
  // longest, whatever other ways remain to be tried.
  int64_t longest = unbounded;
  std::vector<int32_t> resume_index; // per offset: its entry in `resumes`, or -1
  std::vector<resume_facts> resumes;
  std::vector<int64_t> start, end_reg, best_start, best_end;
  std::vector<uint8_t> flags;
  std::vector<uint8_t> position_tests; // per group: 0 not known, 1 no, 2 yes
  std::vector<int32_t> stack;
  std::vector<std::pair<int64_t, uint16_t>> trail; // loop counts to restore on failure
  std::vector<uint32_t> key;
};

// Everything the search keeps with a compiled pattern, made on its first search.
struct search_space {
  explicit search_space(const regex_pattern& pattern)
      : scan(make_scan_space(pattern)), scannable(scan != nullptr), matcher(pattern) {}
  scan_space_ptr scan;
  const bool scannable;
  matcher_space matcher;
};

namespace {

search_space& space_of(regex_pattern& pattern) {
  if (!pattern.search_work)
    pattern.search_work = new search_space(pattern);
  return *pattern.search_work;
}

// A failure stack this large is not kept between searches.
constexpr size_t kept_stack_items = size_t(1) << 18;

class matcher {
public:
  matcher(regex_pattern& pattern, const unsigned char* s1, int64_t n1, const unsigned char* s2,
          int64_t n2, int64_t stop)
      : pat_(pattern), prog_(pattern.program), end_(int64_t(pattern.program_size)), s1_(s1),
        n1_(n1), s2_(s2), stop_(stop), fold_(pattern.fold_table),
        nsub_(int(pattern.re_nsub > 255 ? 255 : pattern.re_nsub)), limit_(stop),
        space_(space_of(pattern).matcher), start_(space_.start), end_reg_(space_.end_reg),
        best_start_(space_.best_start), best_end_(space_.best_end), flags_(space_.flags),
        position_tests_(space_.position_tests), stack_(space_.stack), trail_(space_.trail),
        counts_(space_.counts), key_(space_.key) {
    (void)n2;
    remember_after_ = remember_after + remember_after_per_byte * uint64_t(stop + 1);
    double items = double(stop + 1) * double(space_.pushes) * double(3 * nsub_ + 4);
    max_items_ = items < double(max_failure_items) ? max_failure_items : size_t(items);
    if (size_t(stop + 1) > max_visited_states)
      visited_.set_limit(size_t(stop + 1));
  }
  ~matcher() {
    if (stack_.capacity() > kept_stack_items)
      std::vector<int32_t>().swap(stack_);
    if (trail_.capacity() > kept_stack_items)
      std::vector<std::pair<int64_t, uint16_t>>().swap(trail_);
  }
  matcher(const matcher&) = delete;
  matcher& operator=(const matcher&) = delete;

  // Length of the match at pos, -1 when there is none, -2 on internal failure.
  int64_t run(int64_t pos0, regex_registers* registers);

  // The longest match from the next run's position ends at `end` (known from a scan): no
  // way that reads past it can match, and the first way that ends there is the match.
  void set_match_end(int64_t end) { limit_ = target_end_ = end; }

private:
  regex_pattern& pat_;
  unsigned char* const prog_;
  const int64_t end_;
  const unsigned char* const s1_;
  const int64_t n1_;
  const unsigned char* const s2_;
  const int64_t stop_;
  const unsigned char* const fold_;
  const int nsub_; // highest group with instructions
  int64_t limit_;  // reading stops here: the stop, or the known match end
  int64_t target_end_ = -1;

  matcher_space& space_;
  std::vector<int64_t>&start_, &end_reg_, &best_start_, &best_end_;
  std::vector<uint8_t>& flags_;
  std::vector<uint8_t>& position_tests_; // per group: 0 not known, 1 no, 2 yes
  int lowest_ = no_lowest, highest_ = no_highest;
  std::vector<int32_t>& stack_;
  size_t stack_capacity_ = 5;
  std::vector<std::pair<int64_t, uint16_t>>& trail_; // loop counts to restore on failure
  int touched_ = 0;                                  // highest group entered so far
  uint64_t pops_ = 0;
  uint64_t budget_ = 0; // pops allowed in all, once no more states can be remembered
  size_t max_items_ = max_failure_items;
  uint64_t remember_after_ = remember_after;
  const std::vector<int64_t>& counts_; // where the loop counts live in the program
  visited_states visited_;
  std::vector<uint32_t>& key_;
  int64_t pos_ = 0, pc_ = 0;
  // A loop entry reached by jumping back from the end of an iteration (-1: none), and the
  // body the last loop entry led into (-1: none) with the iteration flag it gives a group
  // starting there.
  int64_t repeat_entry_ = -1, loop_body_ = -1;
  uint8_t loop_body_flag_ = 0;

  unsigned char byte(int64_t p) const { return p < n1_ ? s1_[p] : s2_[p - n1_]; }
  unsigned char tr(unsigned char c) const { return fold_ ? fold_[c] : c; }
  bool word(int64_t p) const { return word_char_table[byte(p)]; }
  int64_t target(int64_t at) const { return jump_target(prog_, at); }

  // Makes room for `need` more items, within the ceiling.
  bool reserve_items(size_t need) {
    while (stack_capacity_ - stack_.size() < need) {
      if (stack_capacity_ > max_items_)
        return false;
      stack_capacity_ *= 2;
    }
    return true;
  }

  // A failure point saves every group entered so far (not only the active ones, which
  // would leave registers of an abandoned alternative behind) and the length of the count
  // trail, so that backtracking also restores loop counts. Items are 32-bit (offsets are);
  // the top two of every point are its resume position and subject position, below them
  // the group counts packed in one item.
  bool push_point(int64_t resume, int64_t pos) {
    if (!reserve_items(3 * size_t(touched_) + 4))
      return false;
    for (int r = 1; r <= touched_; ++r) {
      stack_.push_back(int32_t(start_[r]));
      stack_.push_back(int32_t(end_reg_[r]));
      stack_.push_back(flags_[r]);
    }
    stack_.push_back(int32_t(trail_.size()));
    stack_.push_back(
        int32_t(uint32_t(touched_) | uint32_t(lowest_) << 9 | uint32_t(highest_) << 18));
    stack_.push_back(int32_t(resume));
    stack_.push_back(int32_t(pos));
    return true;
  }

  // A dummy point restores nothing that anyone sees (the point below it restores its own
  // registers), so dummies pushed one on another are kept as one run with their number:
  // a loop whose body ends in an alternation leaves one per iteration.
  bool push_dummy() {
    if (!stack_.empty() && stack_.back() == unset && stack_[stack_.size() - 2] == unset) {
      ++stack_[stack_.size() - 4];
      return true;
    }
    if (!reserve_items(4))
      return false;
    stack_.insert(stack_.end(), {1, -1, int32_t(unset), int32_t(unset)});
    return true;
  }

  bool newest_is_dummy() const { return stack_[stack_.size() - 2] == unset; }

  // Removes the newest dummy of a run.
  void drop_dummy() {
    if (--stack_[stack_.size() - 4] == 0)
      stack_.resize(stack_.size() - 4);
  }

  // Restores the newest failure point; returns its resume position (unset for a dummy).
  int64_t pop_point() {
    if (newest_is_dummy()) {
      drop_dummy();
      return unset;
    }
    int64_t pos = stack_.back();
    stack_.pop_back();
    int64_t resume = stack_.back();
    stack_.pop_back();
    uint32_t packed = uint32_t(stack_.back());
    stack_.pop_back();
    int touched = int(packed & 511), low = int(packed >> 9 & 511), high = int(packed >> 18 & 511);
    size_t trail = size_t(stack_.back());
    stack_.pop_back();
    for (int r = touched_; r > touched; --r) {
      start_[r] = end_reg_[r] = unset;
      flags_[r] = 0;
    }
    for (int r = touched; r >= 1; --r) {
      flags_[r] = uint8_t(stack_.back());
      stack_.pop_back();
      end_reg_[r] = stack_.back();
      stack_.pop_back();
      start_[r] = stack_.back();
      stack_.pop_back();
    }
    while (trail_.size() > trail) {
      write_16(prog_ + trail_.back().first, trail_.back().second);
      trail_.pop_back();
    }
    touched_ = touched;
    lowest_ = low;
    highest_ = high;
    if (pos != unset)
      pos_ = pos;
    return resume;
  }

  // The loop jump may drop the loop's own failure point (or a dummy) only while it is the
  // newest: a body with an optional part of its own leaves that part's failure points above
  // it, and dropping one of those would lose matches ("(.{2,3})*" on 7 bytes).
  bool newest_point_is_droppable(int64_t loop) const {
    if (stack_.empty())
      return false;
    int64_t resume = stack_[stack_.size() - 2];
    return resume == unset || (prog_[loop] == op_push_alternative && resume == target(loop));
  }

  void drop_point() {
    if (newest_is_dummy())
      return drop_dummy();
    int touched = int(uint32_t(stack_[stack_.size() - 3]) & 511);
    stack_.resize(stack_.size() - 4 - 3 * size_t(touched));
  }

  // Changes a loop count, remembering the old value while a failure point may need it.
  bool set_count(int64_t at, uint16_t value) {
    if (!stack_.empty()) {
      if (trail_.size() >= max_trail)
        return false;
      trail_.emplace_back(at, read_count(prog_ + at));
    } else {
      trail_.clear();
    }
    write_16(prog_ + at, value);
    return true;
  }

  void widen_for_group(int64_t after) {
    int64_t q = after;
    while (q < end_ && prog_[q] == op_nop)
      ++q;
    if (q < end_ && prog_[q] == op_group_start) {
      int number = prog_[q + 1];
      highest_ = number + prog_[q + 2];
      if (highest_ > nsub_)
        highest_ = nsub_;
      if (lowest_ == no_lowest)
        lowest_ = number;
    }
  }

  // At a jump back to the start of a loop: whether the newest failure point is the one the
  // loop pushed at the start of this iteration, at the current position. Then the
  // iteration matched nothing and repeating it can only do the same again (forever, for a
  // loop whose body is an empty back-reference); failing into that point leaves the loop.
  bool empty_iteration(int64_t at) const {
    int64_t loop = target(at);
    if (loop >= at || loop < 0 || stack_.size() < 4)
      return false;
    if (prog_[loop] != op_push_alternative &&
        !(prog_[loop] == op_count_enter && read_count(prog_ + loop + 3) == 0))
      return false;
    return stack_[stack_.size() - 1] == pos_ && stack_[stack_.size() - 2] == target(loop);
  }

  // Whether the failure point of the push at `at` could lead to a match: not when the byte
  // here cannot begin what it resumes into, nor, once the match's end is known, when what
  // follows cannot read far enough to reach it. Such points would only pile up (one per
  // iteration of "(a|b)*c" over a long subject).
  bool resume_leads_somewhere(int64_t at) const {
    int32_t index = space_.resume_index[size_t(at)];
    if (index < 0)
      return true;
    const resume_facts& f = space_.resumes[size_t(index)];
    if (target_end_ >= 0 && f.longest != unbounded && pos_ + f.longest < target_end_)
      return false;
    if (f.any)
      return true;
    return pos_ < limit_ && f.can_start_with(tr(byte(pos_)));
  }

  void jump_to(int64_t to) {
    if (to < pc_)
      repeat_entry_ = to;
    pc_ = to;
  }

  // When the instruction at `next` jumps back to the entry of a loop whose body is group n
  // (its push, or a counted loop's entry), the loop's exit; else -1.
  int64_t loop_exit_after_group(int64_t next, int n) const {
    if (next >= end_)
      return -1;
    unsigned char op = prog_[next];
    if (op != op_jump && op != op_loop_jump && op != op_drop_alternative_jump &&
        op != op_dummy_alternative_jump && op != op_count_jump)
      return -1;
    int64_t loop = target(next);
    if (loop >= next || loop < 0)
      return -1;
    int64_t body = prog_[loop] == op_push_alternative ? loop + 3
                   : prog_[loop] == op_count_enter    ? loop + 5
                                                      : -1;
    if (body < 0 || body + 1 >= end_ || prog_[body] != op_group_start || prog_[body + 1] != n)
      return -1;
    return target(loop);
  }

  // Whether group n, whose op_group_end is at `end_at`, holds an anchor or a word-position
  // test; remembered per group for the call.
  bool body_tests_position(int64_t end_at, int n) {
    if (position_tests_[n] == 0) {
      int64_t p = start_of_group(end_at, n);
      position_tests_[n] = p < 0 ? 2 : 1;
      for (; p >= 0 && p < end_at; p += int64_t(instruction_length(prog_ + p))) {
        unsigned char op = prog_[p];
        if (op == op_line_start || op == op_line_end || op == op_subject_start ||
            op == op_subject_end || (op >= op_word_start && op <= op_not_word_boundary))
          position_tests_[n] = 2;
      }
    }
    return position_tests_[n] == 2;
  }

  // The position of group n's op_group_start, found by walking the program to `end_at`;
  // -1 when there is none (then nothing is known and the count goes on).
  int64_t start_of_group(int64_t end_at, int n) const {
    int64_t found = -1;
    for (int64_t p = 0; p < end_at; p += int64_t(instruction_length(prog_ + p)))
      if (prog_[p] == op_group_start && prog_[p + 1] == n)
        found = p;
    return found;
  }

  // Whether the state at the op_push_alternative at pc_ was tried before (then failing is
  // all that is left); remembers it when not. Only once the search has backtracked much.
  bool tried_before() {
    if (pops_ < remember_after_ || visited_.full())
      return false;
    key_.clear();
    key_.push_back(uint32_t(pc_));
    key_.push_back(uint32_t(pos_) >> 4);
    key_.push_back(uint32_t(touched_) | uint32_t(lowest_) << 9 | uint32_t(highest_) << 18 |
                   uint32_t(pc_ == repeat_entry_) << 27);
    uint32_t packed = 0;
    for (int64_t at : counts_)
      key_.push_back(read_count(prog_ + at));
    for (int r = 1; r <= touched_; ++r) {
      // A register at the current position is written as such, so that the states of a
      // group ending at one position after another share entries.
      key_.push_back(start_[r] == pos_ ? 0 : uint32_t(start_[r] + 2));
      key_.push_back(end_reg_[r] == pos_ ? 0 : uint32_t(end_reg_[r] + 2));
      packed = packed << 4 | flags_[r];
      if (r % 8 == 0 || r == touched_) {
        key_.push_back(packed);
        packed = 0;
      }
    }
    bool seen = visited_.check_and_add(key_.data(), key_.size(), unsigned(pos_) & 15);
    if (visited_.full())
      budget_ = pops_ + backtrack_budget; // from here on the budget holds again
    return seen;
  }

  void rewrite_loop_jump(int64_t at);
  int64_t finish(int64_t pos0, int64_t end_pos, regex_registers* registers);
};

void matcher::rewrite_loop_jump(int64_t at) {
  const int64_t push = target(at);
  const unsigned char* body = prog_ + push + 3;
  int64_t q = at + 3;
  for (;;) {
    if (q < end_ && (prog_[q] == op_group_start || prog_[q] == op_group_end))
      q += 3;
    else if (q < end_ && prog_[q] == op_dummy_alternative_jump)
      q = target(q);
    else
      break;
  }
  bool drop = false;
  if (q >= end_) {
    drop = true;
  } else if (prog_[q] == op_literal || (prog_[q] == op_line_end && pat_.anchors_at_newlines)) {
    unsigned c = prog_[q] == op_literal ? prog_[q + 2] : '\n';
    drop = (body[0] == op_literal && body[2] != c) || (body[0] == op_set && !in_bitmap(body, c)) ||
           (body[0] == op_not_set && in_bitmap(body, c));
  } else if (prog_[q] == op_set) {
    const unsigned char* set = prog_ + q;
    if (body[0] == op_literal) {
      drop = !in_bitmap(set, body[2]);
    } else if (body[0] == op_not_set || body[0] == op_set) {
      bool excluded_all = true, shared = false;
      for (unsigned c = 0; c < set[1] * 8u; ++c) {
        if (!in_bitmap(set, c))
          continue;
        if (in_bitmap(body, c))
          shared = true;
        else
          excluded_all = false;
      }
      drop = body[0] == op_not_set ? excluded_all : !shared;
    }
  }
  prog_[at] = drop ? op_drop_alternative_jump : op_jump;
}

// Fills the registers for a match from pos0 to end_pos with the groups' registers (none
// when `start` is null: a program without groups); the match's length, or -2 when the
// registers could not grow.
int64_t fill_registers(regex_pattern& pattern, int64_t pos0, int64_t end_pos,
                       regex_registers* registers, const int64_t* start, const int64_t* end) {
  if (registers && !pattern.skip_groups) {
    uint32_t needed = uint32_t(pattern.re_nsub + 2);
    if (pattern.register_mode == register_mode_unallocated) {
      uint32_t count = needed > 30 ? needed : 30;
      registers->start = static_cast<int32_t*>(std::malloc(count * sizeof(int32_t)));
      registers->end = static_cast<int32_t*>(std::malloc(count * sizeof(int32_t)));
      if (!registers->start || !registers->end) {
        std::free(registers->start);
        std::free(registers->end);
        registers->start = registers->end = nullptr;
        return -2;
      }
      registers->num_regs = count;
      pattern.register_mode = register_mode_reallocate;
    } else if (pattern.register_mode == register_mode_reallocate && registers->num_regs < needed) {
      void* starts = std::realloc(registers->start, needed * sizeof(int32_t));
      if (!starts)
        return -2;
      registers->start = static_cast<int32_t*>(starts);
      void* ends = std::realloc(registers->end, needed * sizeof(int32_t));
      if (!ends)
        return -2;
      registers->end = static_cast<int32_t*>(ends);
      registers->num_regs = needed;
    }
    if (registers->num_regs > 0) {
      registers->start[0] = int32_t(pos0);
      registers->end[0] = int32_t(end_pos);
    }
    uint64_t groups = pattern.re_nsub + 1;
    uint64_t limit = registers->num_regs < groups ? registers->num_regs : groups;
    for (uint64_t r = 1; r < limit; ++r) {
      bool taken = start && start[r] != unset && end[r] != unset;
      registers->start[r] = taken ? int32_t(start[r]) : -1;
      registers->end[r] = taken ? int32_t(end[r]) : -1;
    }
    for (uint64_t r = groups; r < registers->num_regs; ++r)
      registers->start[r] = registers->end[r] = -1;
  }
  return end_pos - pos0;
}

int64_t matcher::finish(int64_t pos0, int64_t end_pos, regex_registers* registers) {
  return fill_registers(pat_, pos0, end_pos, registers, start_.data(), end_reg_.data());
}

int64_t matcher::run(int64_t pos0, regex_registers* registers) {
  if (pos0 < 0 || pos0 > stop_)
    return -1;
  std::fill(start_.begin(), start_.end(), unset);
  std::fill(end_reg_.begin(), end_reg_.end(), unset);
  std::fill(flags_.begin(), flags_.end(), uint8_t(0));
  lowest_ = no_lowest;
  highest_ = no_highest;
  stack_.clear();
  stack_capacity_ = 5;
  trail_.clear();
  touched_ = 0;
  repeat_entry_ = loop_body_ = -1;
  bool best_set = false;
  int64_t best_end = 0;
  pos_ = pos0;
  pc_ = 0;
  const bool dot_newline = (pat_.syntax_bits & syn_dot_matches_newline) != 0;
  const bool dot_not_nul = (pat_.syntax_bits & syn_dot_not_nul) != 0;

  for (;;) {
    if (pc_ >= end_) {
      // The end of the program: a match, though perhaps not the longest.
      if (pos_ != stop_ && pos_ != target_end_) {
        if (!stack_.empty() && pos_ - pos0 < space_.longest) {
          if (!best_set || pos_ > best_end) {
            best_set = true;
            best_end = pos_;
            best_start_ = start_;
            best_end_ = end_reg_;
          }
          goto fail;
        }
        if (best_set && best_end >= pos_) {
          pos_ = best_end;
          start_ = best_start_;
          end_reg_ = best_end_;
        }
      }
      return finish(pos0, pos_, registers);
    }

    {
      unsigned char* ins = prog_ + pc_;
      switch (ins[0]) {
      case op_nop:
        pc_ += 1;
        continue;
      case op_succeed:
        return finish(pos0, pos_, registers);
      case op_literal: {
        unsigned n = ins[1];
        for (unsigned i = 0; i < n; ++i) {
          if (pos_ >= limit_ || tr(byte(pos_)) != ins[2 + i])
            goto fail;
          ++pos_;
        }
        pc_ += 2 + n;
        continue;
      }
      case op_any: {
        if (pos_ >= limit_)
          goto fail;
        unsigned char c = tr(byte(pos_));
        if ((c == '\n' && !dot_newline) || (c == 0 && dot_not_nul))
          goto fail;
        ++pos_;
        pc_ += 1;
        continue;
      }
      case op_set:
      case op_not_set:
        if (pos_ >= limit_ || in_bitmap(ins, tr(byte(pos_))) != (ins[0] == op_set))
          goto fail;
        ++pos_;
        pc_ += 2 + ins[1];
        continue;
      case op_group_start: {
        int n = ins[1];
        start_[n] = pos_;
        flags_[n] = uint8_t(flag_active | (pc_ == loop_body_ ? loop_body_flag_ : 0));
        loop_body_ = -1;
        highest_ = n;
        if (lowest_ == no_lowest)
          lowest_ = n;
        if (n > touched_)
          touched_ = n;
        pc_ += 3;
        continue;
      }
      case op_group_end: {
        int n = ins[1];
        end_reg_[n] = pos_;
        flags_[n] = uint8_t(flags_[n] & ~flag_active);
        if (lowest_ == highest_) {
          lowest_ = no_lowest;
          highest_ = no_highest;
        } else {
          int r = n - 1;
          while (r > 0 && !(flags_[r] & flag_active))
            --r;
          if (r == 0) {
            lowest_ = no_lowest;
            highest_ = no_highest;
          } else {
            highest_ = r;
          }
        }
        int64_t next = pc_ + 3;
        int64_t exit = start_[n] == pos_ ? loop_exit_after_group(next, n) : -1;
        if (exit >= 0) {
          // An iteration of the loop around this group matched nothing. A repeated optional
          // iteration may not be empty: failing tries the body's other ways and then the
          // loop's own failure point, which leaves the loop with the registers of the
          // iterations before. A first or required iteration stands, and the loop is left
          // at once: the remaining iterations could match empty here just the same, and
          // whatever more one of them could match, this one can try by backtracking. That
          // holds unless the body tests its position (an anchor inside may hold here but
          // not further on); then a required iteration lets the count go on.
          if (flags_[n] & flag_optional_repeat)
            goto fail;
          pc_ = flags_[n] & flag_required && body_tests_position(pc_, n) ? next : exit;
          continue;
        }
        pc_ = next;
        continue;
      }
      case op_backref: {
        int n = ins[1];
        if (start_[n] == unset || end_reg_[n] == unset || end_reg_[n] < start_[n])
          goto fail;
        int64_t length = end_reg_[n] - start_[n];
        if (!fold_ && n1_ == 0) {
          // One string, no translation: a plain comparison.
          if (length > limit_ - pos_ ||
              (length > 0 && std::memcmp(s2_ + pos_, s2_ + start_[n], size_t(length)) != 0))
            goto fail;
          pos_ += length;
        } else {
          for (int64_t i = start_[n]; i < end_reg_[n]; ++i) {
            if (pos_ >= limit_ || tr(byte(pos_)) != tr(byte(i)))
              goto fail;
            ++pos_;
          }
        }
        pc_ += 2;
        continue;
      }
      case op_line_start:
        if (pos_ == 0 ? !pat_.no_line_start
                      : (pat_.anchors_at_newlines && byte(pos_ - 1) == '\n')) {
          pc_ += 1;
          continue;
        }
        goto fail;
      case op_line_end:
        if (pos_ == stop_ ? !pat_.no_line_end : (pat_.anchors_at_newlines && byte(pos_) == '\n')) {
          pc_ += 1;
          continue;
        }
        goto fail;
      case op_subject_start:
        if (pos_ != 0)
          goto fail;
        pc_ += 1;
        continue;
      case op_subject_end:
        if (pos_ != stop_)
          goto fail;
        pc_ += 1;
        continue;
      case op_jump:
        if (empty_iteration(pc_))
          goto fail;
        jump_to(target(pc_));
        continue;
      case op_jump_alternative_end:
        pc_ = target(pc_);
        continue;
      case op_push_alternative:
        if (tried_before())
          goto fail;
        loop_body_ = pc_ + 3;
        loop_body_flag_ = pc_ == repeat_entry_ ? flag_optional_repeat : 0;
        repeat_entry_ = -1;
        widen_for_group(pc_ + 3);
        if (resume_leads_somewhere(pc_) && !push_point(target(pc_), pos_))
          return -2;
        pc_ += 3;
        continue;
      case op_push_alternative_keep_position:
        if (!push_point(target(pc_), unset))
          return -2;
        pc_ += 3;
        continue;
      case op_loop_jump:
        if (empty_iteration(pc_))
          goto fail;
        rewrite_loop_jump(pc_);
        continue; // run the rewritten instruction
      case op_drop_alternative_jump:
        if (empty_iteration(pc_))
          goto fail;
        if (newest_point_is_droppable(target(pc_)))
          drop_point();
        jump_to(target(pc_));
        continue;
      case op_dummy_alternative_jump:
        if (!push_dummy())
          return -2;
        jump_to(target(pc_));
        continue;
      case op_push_dummy_alternative:
        if (!push_dummy())
          return -2;
        pc_ += 1;
        continue;
      case op_count_enter: {
        uint16_t count = read_count(ins + 3);
        loop_body_ = pc_ + 5;
        loop_body_flag_ = count > 0              ? flag_required
                          : pc_ == repeat_entry_ ? flag_optional_repeat
                                                 : 0;
        repeat_entry_ = -1;
        if (count > 0) {
          if (!set_count(pc_ + 3, uint16_t(count - 1)))
            return -2;
        } else {
          if (tried_before())
            goto fail;
          widen_for_group(pc_ + 5);
          if (!push_point(target(pc_), pos_))
            return -2;
        }
        pc_ += 5;
        continue;
      }
      case op_count_jump: {
        if (empty_iteration(pc_))
          goto fail;
        uint16_t count = read_count(ins + 3);
        if (count > 0) {
          if (!set_count(pc_ + 3, uint16_t(count - 1)))
            return -2;
          jump_to(target(pc_));
        } else {
          pc_ += 5;
        }
        continue;
      }
      case op_set_count: {
        int64_t at = target(pc_);
        KOB_CHECK(at >= 0 && at + 2 <= end_);
        if (!set_count(at, read_count(ins + 3)))
          return -2;
        pc_ += 5;
        continue;
      }
      case op_word_char:
      case op_not_word_char:
        if (pos_ >= limit_ || word(pos_) != (ins[0] == op_word_char))
          goto fail;
        ++pos_;
        pc_ += 1;
        continue;
      case op_word_start:
        if (pos_ >= stop_ || !word(pos_) || (pos_ != 0 && word(pos_ - 1)))
          goto fail;
        pc_ += 1;
        continue;
      case op_word_end:
        if (pos_ == 0 || !word(pos_ - 1) || (pos_ < stop_ && word(pos_)))
          goto fail;
        pc_ += 1;
        continue;
      case op_word_boundary:
        if (pos_ != 0 && pos_ < stop_ && word(pos_ - 1) == word(pos_))
          goto fail;
        pc_ += 1;
        continue;
      case op_not_word_boundary:
        if (pos_ == 0 || pos_ >= stop_ || word(pos_ - 1) != word(pos_))
          goto fail;
        pc_ += 1;
        continue;
      default:
        KOB_UNREACHABLE();
      }
    }

  fail:
    for (;;) {
      if (stack_.empty()) {
        if (!best_set)
          return -1;
        start_ = best_start_;
        end_reg_ = best_end_;
        return finish(pos0, best_end, registers);
      }
      if (++pops_ > budget_ && visited_.full())
        return -2;
      if (newest_is_dummy()) {
        stack_.resize(stack_.size() - 4); // the whole run
        continue;
      }
      int64_t resume = pop_point();
      repeat_entry_ = loop_body_ = -1;
      if (resume != unset) {
        pc_ = resume;
        break;
      }
    }
  }
}

using subject = scan_subject;

subject make_subject(const char* s1, int size1, const char* s2, int size2, int stop) {
  subject s;
  s.n1 = size1 > 0 ? size1 : 0;
  s.n2 = size2 > 0 ? size2 : 0;
  s.s1 = reinterpret_cast<const unsigned char*>(s1);
  s.s2 = reinterpret_cast<const unsigned char*>(s2);
  int64_t total = s.n1 + s.n2;
  s.stop = stop < 0 ? 0 : (stop > total ? total : stop);
  return s;
}

// Whether the registers are to hold the whole match and no group: a program without
// groups, or a caller's fixed array of one register (regex_execute asked for one range).
bool whole_match_only(const regex_pattern& pattern, const regex_registers* registers) {
  return pattern.re_nsub == 0 ||
         (pattern.register_mode == register_mode_fixed && registers->num_regs <= 1);
}

// A forward search (or, with from = to and no start map, a match at one position) through
// the scan: the leftmost match's position and length (-1: none, -2: internal failure), or
// -3 when the matcher did not confirm the scan's match (then the caller's own way decides).
// Asked only whether (`scan_goal::whether`, no registers), the position found is some
// match's, not necessarily the leftmost.
std::pair<int64_t, int64_t> scanned_search(regex_pattern* pattern, const subject& s, int64_t from,
                                           int64_t to, bool skip_by_start_map,
                                           regex_registers* registers, scan_goal goal) {
  scan_result r = scan(*pattern, *space_of(*pattern).scan, s, from, to, skip_by_start_map, goal);
  if (r.start < 0)
    return {-1, -1};
  if (!registers || pattern->skip_groups)
    return {r.start, r.end - r.start};
  if (whole_match_only(*pattern, registers)) {
    // The scan's leftmost-longest match is all there is to report: no group's range needs
    // the matcher.
    int64_t length = fill_registers(*pattern, r.start, r.end, registers, nullptr, nullptr);
    return {length < 0 ? length : r.start, length};
  }
  matcher m(*pattern, s.s1, s.n1, s.s2, s.n2, s.stop);
  m.set_match_end(r.end);
  int64_t length = m.run(r.start, registers);
  if (length >= 0)
    return {r.start, length};
  return {length == -2 ? -2 : -3, -1};
}

// `goal` is scan_goal::whether when the caller wants to know only whether there is a
// match (then the position returned is some match's, not necessarily the first).
int search(regex_pattern* pattern, const subject& s, int64_t start, int64_t range,
           regex_registers* registers, scan_goal goal = scan_goal::where) {
  const int64_t total = s.n1 + s.n2;
  if (start < 0 || start > total)
    return -1;
  if (start + range > total)
    range = total - start;
  else if (start + range < 0)
    range = -start;
  const unsigned char* program = pattern->program;
  if (pattern->program_size > 0 && range > 0 &&
      (program[0] == op_subject_start ||
       (program[0] == op_line_start && !pattern->anchors_at_newlines))) {
    if (start > 0)
      return -1;
    range = 0;
  }
  if (pattern->start_map && !pattern->start_map_valid && regex_compile_start_map(pattern) == -2)
    return -2;
  if (range >= 0 && s.n1 == 0 && !pattern->fold_table && pattern->program_size >= 3 &&
      program[0] == op_literal && pattern->program_size == 2 + uint64_t(program[1])) {
    // The program is one literal: its first occurrence is the match.
    try {
      const int64_t n = program[1];
      const int64_t readable = s.stop < total ? s.stop : total;
      const int64_t last = start + range < readable - n ? start + range : readable - n;
      if (last < start)
        return -1;
      const void* hit = memmem(s.s2 + start, size_t(last - start + n), program + 2, size_t(n));
      if (!hit)
        return -1;
      int64_t at = static_cast<const unsigned char*>(hit) - s.s2;
      if (registers && !pattern->skip_groups &&
          fill_registers(*pattern, at, at + n, registers, nullptr, nullptr) < 0)
        return -2;
      return int(at);
    } catch (const std::bad_alloc&) {
      return -2;
    }
  }
  // One start (an anchored pattern) in a short subject: the matcher alone costs less than
  // the scan and the matcher after it, and backtracking over so few bytes stays cheap.
  const bool one_short_try = range == 0 && total <= 64;
  if (range >= 0 && !one_short_try && space_of(*pattern).scannable) {
    try {
      int64_t found = scanned_search(pattern, s, start, start + range, true, registers, goal).first;
      if (found != -3)
        return int(found);
    } catch (const std::bad_alloc&) {
      return -2;
    }
  }
  const unsigned char* map = reinterpret_cast<const unsigned char*>(pattern->start_map);
  const unsigned char* fold = pattern->fold_table;
  auto first_byte = [&](int64_t p) {
    unsigned char c = p < s.n1 ? s.s1[p] : s.s2[p - s.n1];
    return fold ? fold[c] : c;
  };
  try {
    matcher m(*pattern, s.s1, s.n1, s.s2, s.n2, s.stop);
    for (;;) {
      bool try_here = true;
      if (map && start < total && !pattern->matches_empty) {
        if (range > 0) {
          while (range > 0 && !map[first_byte(start)]) {
            ++start;
            --range;
          }
        } else if (!map[first_byte(start)]) {
          try_here = false;
        }
      }
      if (try_here) {
        if (map && !pattern->matches_empty && start == total && range >= 0)
          return -1;
        int64_t length = m.run(start, registers);
        if (length >= 0)
          return int(start);
        if (length == -2)
          return -2;
      }
      if (range == 0)
        return -1;
      if (range > 0) {
        --range;
        ++start;
      } else {
        ++range;
        --start;
      }
    }
  } catch (const std::bad_alloc&) {
    return -2;
  }
}

} // namespace

void discard_search_space(regex_pattern* pattern) {
  delete pattern->search_work;
  pattern->search_work = nullptr;
}

int regex_search_2(regex_pattern* pattern, const char* string1, int size1, const char* string2,
                   int size2, int start, int range, regex_registers* registers, int stop) {
  return search(pattern, make_subject(string1, size1, string2, size2, stop), start, range,
                registers);
}

int regex_search(regex_pattern* pattern, const char* string, int size, int start, int range,
                 regex_registers* registers) {
  return regex_search_2(pattern, nullptr, 0, string, size, start, range, registers, size);
}

int regex_match_2(regex_pattern* pattern, const char* string1, int size1, const char* string2,
                  int size2, int position, regex_registers* registers, int stop) {
  subject s = make_subject(string1, size1, string2, size2, stop);
  if (position < 0 || position > s.n1 + s.n2)
    return -1;
  try {
    if (space_of(*pattern).scannable) {
      std::pair<int64_t, int64_t> found =
          scanned_search(pattern, s, position, position, false, registers, scan_goal::where);
      if (found.first != -3)
        return int(found.first < 0 ? found.first : found.second);
    }
    matcher m(*pattern, s.s1, s.n1, s.s2, s.n2, s.stop);
    return int(m.run(position, registers));
  } catch (const std::bad_alloc&) {
    return -2;
  }
}

int regex_match(regex_pattern* pattern, const char* string, int size, int position,
                regex_registers* registers) {
  return regex_match_2(pattern, nullptr, 0, string, size, position, registers, size);
}

int regex_execute(const regex_pattern* pattern, const char* string, size_t n,
                  regex_match_range ranges[], int eflags) {
  size_t length = std::strlen(string);
  if (length > size_t(INT_MAX))
    return REG_ESPACE; // offsets are 32-bit
  // The copy shares the program and the search's work space, made here on the pattern
  // itself so that the next call finds it.
  try {
    space_of(*const_cast<regex_pattern*>(pattern));
  } catch (const std::bad_alloc&) {
    return REG_ESPACE;
  }
  regex_pattern copy = *pattern;
  copy.no_line_start = (eflags & REG_NOTBOL) ? 1 : 0;
  copy.no_line_end = (eflags & REG_NOTEOL) ? 1 : 0;
  copy.register_mode = register_mode_fixed;
  bool want = !pattern->skip_groups && n > 0;
  // Ranges past the last group are always -1; registers are needed only up to it.
  size_t count = n < pattern->re_nsub + 1 ? n : size_t(pattern->re_nsub + 1);
  int32_t* block = nullptr;
  int32_t small_block[2 * 16];
  regex_registers registers;
  if (want) {
    block =
        count <= 16 ? small_block : static_cast<int32_t*>(std::malloc(2 * count * sizeof(int32_t)));
    if (!block)
      return REG_ESPACE;
    registers.num_regs = uint32_t(count);
    registers.start = block;
    registers.end = block + count;
  }
  // Without ranges only whether there is a match counts.
  int found =
      search(&copy, make_subject(nullptr, 0, string, int(length), int(length)), 0, int64_t(length),
             want ? &registers : nullptr, want ? scan_goal::where : scan_goal::whether);
  if (want && found >= 0) {
    for (size_t i = 0; i < n; ++i) {
      ranges[i].start = i < count ? block[i] : -1;
      ranges[i].end = i < count ? block[count + i] : -1;
    }
  }
  if (block != small_block)
    std::free(block);
  // A search that gave up is not a "no match": the caller learns that it was cut short.
  return found >= 0 ? REG_NOERROR : found == -1 ? REG_NOMATCH : REG_ESPACE;
}

} // namespace regex
