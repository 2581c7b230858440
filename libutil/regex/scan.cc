// The scan simulates the program as a nondeterministic automaton: the threads alive at a
// position are program states, each with the position its match began at. Threads are
// kept in order of their start, so when two reach the same state the one that began
// first keeps it (whatever follows is the same for both). A thread that reaches the end of
// the program is a match; once one is found no later start is begun and threads that began
// later are dropped, while earlier ones run on, since one of them may still match.
//
// States are instruction offsets; inside a literal of several bytes, the offset of the
// byte still to be matched stands for the literal's remainder.
//
// A counted loop keeps its counts in the program, which a thread cannot carry. The scan
// reads a copy of the program in which every counted loop X{m,n} is written out: m copies
// of X, then n - m optional copies nested as (X(X(X)?)?)?, the same language. Nested counts
// multiply; where the copy would be too large the threads carry the counts instead (see
// count_space).
#include "libutil/regex/scan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "libutil/regex/program.h"

namespace regex {
namespace {

bool in_bitmap(const unsigned char* instruction, unsigned c) {
  unsigned length = instruction[1];
  return c < length * 8 && (instruction[2 + c / 8] >> (c % 8) & 1);
}

struct thread {
  int64_t state;
  int64_t start;
};

// Largest written-out copy of a program with counted loops that is scanned: the scan's cost
// per byte grows with the states alive, which a written-out loop multiplies.
constexpr size_t max_expanded_size = 16384;

bool is_jump(unsigned char op) {
  return op == op_jump || op == op_jump_alternative_end || op == op_push_alternative ||
         op == op_push_alternative_keep_position || op == op_drop_alternative_jump ||
         op == op_loop_jump || op == op_dummy_alternative_jump;
}

// Writes out the counted loops of a program (see above).
class count_expander {
public:
  explicit count_expander(const regex_pattern& pattern)
      : prog_(pattern.program), size_(int64_t(pattern.program_size)) {}

  // The copy, or false when the program cannot be written out within the limit.
  bool expand(std::vector<unsigned char>& out) {
    if (!region(0, size_))
      return false;
    out = std::move(out_);
    return true;
  }

private:
  const unsigned char* const prog_;
  const int64_t size_;
  std::vector<unsigned char> out_;

  int64_t target(int64_t at) const { return at + 3 + read_distance(prog_ + at + 1); }

  bool patch(size_t at, size_t to) {
    int64_t distance = int64_t(to) - int64_t(at + 3);
    if (distance < INT16_MIN || distance > INT16_MAX)
      return false;
    write_16(out_.data() + at + 1, uint16_t(int16_t(distance)));
    return true;
  }

  // Appends the copy of the instructions from lo up to hi, whose jumps stay inside them.
  bool region(int64_t lo, int64_t hi) {
    std::vector<int64_t> moved(size_t(hi - lo + 1), -1); // old offset -> new, per copy
    std::vector<std::pair<size_t, int64_t>> jumps;       // new offset, old target
    for (int64_t p = lo; p < hi;) {
      moved[size_t(p - lo)] = int64_t(out_.size());
      unsigned char op = prog_[p];
      if (op == op_count_enter || op == op_count_jump)
        return false; // only inside the shapes below
      if (op == op_set_count) {
        // X{m,1}: set_count m, count_enter, X. X{m,n}: set_count n - 1 (at the final
        // count_jump), set_count m, count_enter, X, count_jump.
        int64_t m, n, body, body_end, after;
        if (p + 10 <= hi && prog_[p + 5] == op_count_enter && target(p) == p + 8) {
          m = read_count(prog_ + p + 3);
          n = 1;
          body = p + 10;
          body_end = after = target(p + 5);
        } else if (p + 15 <= hi && prog_[p + 5] == op_set_count &&
                   prog_[p + 10] == op_count_enter && target(p + 5) == p + 13) {
          body = p + 15;
          after = target(p + 10);
          body_end = after - 5;
          if (body_end < body || after > hi || prog_[body_end] != op_count_jump ||
              target(body_end) != p + 10 || target(p) != body_end + 3)
            return false;
          n = int64_t(read_count(prog_ + p + 3)) + 1;
          m = read_count(prog_ + p + 8);
        } else {
          return false;
        }
        if (after > hi || m > n)
          return false;
        for (int64_t i = 0; i < m; ++i)
          if (!region(body, body_end))
            return false;
        std::vector<size_t> skips;
        for (int64_t i = m; i < n; ++i) {
          skips.push_back(out_.size());
          out_.insert(out_.end(), {op_push_alternative, 0, 0});
          if (!region(body, body_end))
            return false;
        }
        for (size_t at : skips)
          if (!patch(at, out_.size()))
            return false;
        p = after;
        continue;
      }
      int64_t length = int64_t(instruction_length(prog_ + p));
      if (is_jump(op)) {
        int64_t to = target(p);
        if (to < lo || to > hi)
          return false;
        jumps.emplace_back(out_.size(), to);
      }
      out_.insert(out_.end(), prog_ + p, prog_ + p + length);
      if (out_.size() > max_expanded_size)
        return false;
      p += length;
    }
    moved[size_t(hi - lo)] = int64_t(out_.size());
    for (const auto& [at, to] : jumps)
      if (moved[size_t(to - lo)] < 0 || !patch(at, size_t(moved[size_t(to - lo)])))
        return false;
    return true;
  }
};

} // namespace

// For the scan of a program with counted loops that are not written out: a thread's state
// is its program state and the counts its loops have left. Each count field of the program
// (that of an op_count_enter or an op_count_jump, which op_set_count fills) is a slot; a
// slot's value matters only inside its loop, and is 0 elsewhere, so that threads that left
// a loop after different numbers of iterations become the same state.
//
// States of one thread reached at one position are compared: one whose counts allow every
// way on that another's allow (no more required iterations left, no fewer optional ones)
// makes the other needless, since a loop's counts only restrict it. This keeps nested loops
// such as a{1,255}{1,255} to a few states a position instead of one per way of splitting
// the subject among the iterations.
struct count_space {
  struct node {
    int32_t state;
    int32_t same_state; // the previous node of the same start at this state, -1: none
    uint32_t counts;    // where its slots begin in `counts` of its generation
    uint32_t bucket;    // its entry in the hash table, or no_bucket
    int64_t start;
    bool needless = false; // another state of its thread allows all it does
  };
  static constexpr uint32_t no_bucket = UINT32_MAX;
  // Facts about the program.
  size_t slots = 0;
  std::vector<int32_t> slot_of;            // per offset of a count field: its slot, else -1
  std::vector<int64_t> live_from, live_to; // per slot: the states where its value matters
  std::vector<uint8_t> enter_count;        // per slot: a count of iterations still required
  std::vector<uint8_t> may_be_empty;       // per enter count: its loop's body may read nothing
  std::vector<int32_t> set_to;             // per slot: what its op_set_count stores, or -1
  // The nodes (states reached) of the generation being built and of the one before, whose
  // reading states are the current threads; a hash table over the one being built.
  std::vector<node> nodes[2];
  std::vector<uint16_t> counts[2];
  std::vector<int32_t> buckets; // node index + 1, 0: free
  std::vector<int32_t> state_head;
  std::vector<uint32_t> state_generation;
  uint32_t generation = 0;
  // The walk's stack: states with their counts, each followed by one mark per slot: the
  // slot's loop began its current iteration at this position (see follow_counted).
  std::vector<int32_t> work_states;
  std::vector<uint16_t> work_counts;
  std::vector<uint16_t> walk_counts, step_counts, no_counts; // one state's slots and marks each
  std::vector<int32_t> current, next;                        // thread lists: node indices
};

// What the scan keeps with the compiled pattern between searches: facts about the program
// (which offsets lie inside a literal, the exits of loops that resume at the current
// position, whether closures depend on the position, the closures walked so far) and the
// thread lists and marks, sized for the program once.
class scan_space {
public:
  // `program` is the pattern's own, or its copy with the counted loops written out.
  scan_space(const unsigned char* program, int64_t size)
      : prog_(program), size_(size), mark_(size_t(size_) + 1, 0),
        inside_literal_(size_t(size_) + 1, 0), also_exit_(size_t(size_) + 1, -1),
        current_(size_t(size_) + 1), next_(size_t(size_) + 1), work_(3 * (size_t(size_) + 1) + 1),
        tests_passed_(size_t(size_) + 1) {
    for (int64_t p = 0; p < size_; p += int64_t(instruction_length(prog_ + p))) {
      if (prog_[p] == op_literal)
        for (int64_t i = 1; i < prog_[p + 1]; ++i)
          inside_literal_[size_t(p + 2 + i)] = 1;
      // ".*" before a newline resumes at its exit wherever the loop stands, so every
      // iteration may leave it.
      if (prog_[p] == op_push_alternative_keep_position)
        also_exit_[size_t(p + 3)] = p + 3 + read_distance(prog_ + p + 1);
    }
    closures_.assign(size_t(size_) + 1, closure_entry{});
    single_successor_.assign(size_t(size_) + 1, -2);
    closure_items_.reserve(2 * (size_t(size_) + 1));
  }

  // For a program with few states that read: per such state its row in `steps_`, which
  // gives the state after it for each byte (-1: the byte is not accepted), so that a
  // thread's step is one lookup.
  void build_steps(const regex_pattern& pattern) {
    const bool dot_newline = (pattern.syntax_bits & syn_dot_matches_newline) != 0;
    const bool dot_not_nul = (pattern.syntax_bits & syn_dot_not_nul) != 0;
    const unsigned char* fold = pattern.fold_table;
    std::vector<int64_t> reads;
    for (int64_t q = 0; q < size_; q += int64_t(instruction_length(prog_ + q))) {
      unsigned char op = prog_[q];
      if ((op == op_literal && prog_[q + 1] > 0) || op == op_any || op == op_set ||
          op == op_not_set || op == op_word_char || op == op_not_word_char)
        reads.push_back(q);
      if (op == op_literal)
        for (int64_t i = 1; i < prog_[q + 1]; ++i)
          reads.push_back(q + 2 + i);
    }
    if (reads.size() * 256 > max_step_entries)
      return;
    step_row_.assign(size_t(size_) + 1, -1);
    steps_.assign(reads.size() * 256, -1);
    for (size_t row = 0; row < reads.size(); ++row) {
      const int64_t q = reads[row];
      step_row_[size_t(q)] = int32_t(row);
      int32_t* next = steps_.data() + row * 256;
      const unsigned char* ins = prog_ + q;
      for (unsigned raw = 0; raw < 256; ++raw) {
        unsigned char c = fold ? fold[raw] : uint8_t(raw);
        bool accepted;
        int64_t after;
        if (inside_literal_[size_t(q)]) {
          accepted = c == prog_[q];
          after = q + 1;
        } else if (ins[0] == op_literal) {
          accepted = c == ins[2];
          after = q + 3;
        } else if (ins[0] == op_any) {
          accepted = !((c == '\n' && !dot_newline) || (c == 0 && dot_not_nul));
          after = q + 1;
        } else if (ins[0] == op_set || ins[0] == op_not_set) {
          accepted = in_bitmap(ins, c) == (ins[0] == op_set);
          after = q + 2 + ins[1];
        } else {
          accepted = word_char_table[raw] == (ins[0] == op_word_char);
          after = q + 1;
        }
        next[raw] = accepted ? int32_t(after) : -1;
      }
    }
  }

  // Largest step table kept (4 bytes each).
  static constexpr size_t max_step_entries = size_t(1) << 16;
  std::vector<int32_t> step_row_; // empty when there is no table
  std::vector<int32_t> steps_;

  std::vector<unsigned char> expanded_; // the copy with counted loops written out, if any
  // Read and written by the scanner of each search.
  const unsigned char* prog_;
  const int64_t size_;
  std::vector<uint32_t> mark_; // generation in which a state was last reached
  uint32_t generation_ = 0;
  std::vector<uint8_t> inside_literal_;
  std::vector<int64_t> also_exit_;
  // Thread lists, the work stack of `walk` and the position tests `follow` has yet to
  // pass, sized so that they never grow: a state enters a list at most once per position,
  // the stack at most once per edge, and a test is passed at most once per position.
  std::vector<thread> current_, next_;
  std::vector<int64_t> work_;
  std::vector<int64_t> tests_passed_;
  // The start map's only byte (-1 when it has several), for the map it was found in.
  const char* single_start_map_ = nullptr;
  int single_start_ = -1;
  // The closures of states: what a state reaches without reading, up to the position tests
  // on the way, which are passed (or not) at each position.
  struct closure_entry {
    int32_t at = -1; // where its items begin in closure_items_, -1 before it is walked
    int32_t length = 0;
    uint32_t mark = 0; // the walk that last reached the state
  };
  std::vector<closure_entry> closures_;
  std::vector<int32_t> single_successor_; // -2: not known yet
  // A bit per pair of bytes (the first times 256 plus the second) that a match can begin
  // with; empty when not known.
  bool pairs_known_ = false;
  std::vector<uint64_t> start_pairs_;
  std::vector<int32_t> closure_items_;
  uint32_t closure_generation_ = 0;

  // A program whose counted loops are too large to write out is scanned with the counts in
  // the threads (`scanner::run_counted`); null otherwise.
  std::unique_ptr<count_space> counts_;
};

void scan_space_deleter::operator()(scan_space* space) const {
  delete space;
}

namespace {

std::unique_ptr<count_space> make_count_space(const unsigned char* prog, int64_t size) {
  auto space = std::make_unique<count_space>();
  space->slot_of.assign(size_t(size) + 5, -1);
  for (int64_t p = 0; p < size; p += int64_t(instruction_length(prog + p))) {
    if (prog[p] != op_count_enter && prog[p] != op_count_jump)
      continue;
    int64_t target = p + 3 + read_distance(prog + p + 1);
    // An op_count_enter's loop reaches up to its exit; an op_count_jump's back to the
    // op_count_enter it jumps to. A shape that says otherwise keeps its slot everywhere.
    int64_t from = prog[p] == op_count_enter ? p : target;
    int64_t to = prog[p] == op_count_enter ? target : p + 5;
    if (from < 0 || from > p || to <= p || to > size) {
      from = 0;
      to = size + 1;
    }
    space->slot_of[size_t(p + 3)] = int32_t(space->slots++);
    space->live_from.push_back(from);
    space->live_to.push_back(to);
    space->enter_count.push_back(prog[p] == op_count_enter);
    space->may_be_empty.push_back(0);
    space->set_to.push_back(-1);
  }
  // A slot's value matters from the op_set_count that fills it on.
  for (int64_t p = 0; p < size; p += int64_t(instruction_length(prog + p))) {
    if (prog[p] != op_set_count)
      continue;
    int64_t field = p + 3 + read_distance(prog + p + 1);
    int32_t slot = field >= 0 && field < size + 5 ? space->slot_of[size_t(field)] : -1;
    if (slot >= 0 && p < space->live_from[size_t(slot)])
      space->live_from[size_t(slot)] = p;
    if (slot >= 0)
      space->set_to[size_t(slot)] = read_count(prog + p + 3);
  }
  // A loop whose body can match the empty string (without a position test) may leave its
  // required iterations empty: X{m,n} is then X{0,n}, and its enter count is kept at 0, so
  // that empty iterations at one position do not make states that none allows all of.
  // Inner loops first: a loop with such a body may be passed by without reading.
  std::vector<std::pair<int64_t, int64_t>> loops; // size, count_enter offset
  for (int64_t p = 0; p < size; p += int64_t(instruction_length(prog + p)))
    if (prog[p] == op_count_enter)
      loops.emplace_back(read_distance(prog + p + 1), p);
  std::sort(loops.begin(), loops.end());
  std::vector<uint8_t> seen(size_t(size) + 1);
  std::vector<int64_t> work;
  for (const auto& [length, enter] : loops) {
    int32_t slot = space->slot_of[size_t(enter + 3)];
    int64_t exit = enter + 3 + length;
    if (exit < enter + 5 || exit > size)
      continue;
    // The body ends at the loop's op_count_jump, or at the exit for a loop without one.
    int64_t body_end = exit >= enter + 10 && prog[exit - 5] == op_count_jump &&
                               exit - 5 + 3 + read_distance(prog + exit - 5 + 1) == enter
                           ? exit - 5
                           : exit;
    std::fill(seen.begin(), seen.end(), 0);
    work.assign(1, enter + 5);
    bool empty = false;
    while (!work.empty() && !empty) {
      int64_t q = work.back();
      work.pop_back();
      if (q < enter + 5 || q > body_end || seen[size_t(q)])
        continue;
      seen[size_t(q)] = 1;
      if (q == body_end) {
        empty = true;
        break;
      }
      auto to = [&](int64_t at) { return at + 3 + read_distance(prog + at + 1); };
      switch (prog[q]) {
      case op_nop:
      case op_push_dummy_alternative:
        work.push_back(q + 1);
        break;
      case op_literal:
        if (prog[q + 1] == 0)
          work.push_back(q + 2);
        break;
      case op_group_start:
      case op_group_end:
        work.push_back(q + 3);
        break;
      case op_jump:
      case op_jump_alternative_end:
      case op_loop_jump:
      case op_drop_alternative_jump:
      case op_dummy_alternative_jump:
        work.push_back(to(q));
        break;
      case op_push_alternative:
      case op_push_alternative_keep_position:
        work.push_back(to(q));
        work.push_back(q + 3);
        break;
      case op_set_count:
        work.push_back(q + 5);
        break;
      case op_count_enter: {
        int32_t inner = space->slot_of[size_t(q + 3)];
        if (space->may_be_empty[size_t(inner)] || space->set_to[size_t(inner)] == 0)
          work.push_back(to(q));
        work.push_back(q + 5);
        break;
      }
      case op_count_jump:
        work.push_back(to(q));
        work.push_back(q + 5);
        break;
      default:
        break; // reads, tests a position or ends the program
      }
    }
    space->may_be_empty[size_t(slot)] = empty;
  }
  space->walk_counts.assign(2 * space->slots + 1, 0);
  space->step_counts.assign(2 * space->slots + 1, 0);
  space->no_counts.assign(2 * space->slots + 1, 0);
  space->state_head.assign(size_t(size) + 1, -1);
  space->state_generation.assign(size_t(size) + 1, 0);
  space->buckets.assign(1024, 0);
  return space;
}

} // namespace

scan_space_ptr make_scan_space(const regex_pattern& pattern) {
  const unsigned char* prog = pattern.program;
  bool counted = false;
  for (uint64_t p = 0; p < pattern.program_size; p += instruction_length(prog + p)) {
    unsigned char op = prog[p];
    if (op == op_backref)
      return nullptr; // the text a group matched is beyond an automaton
    if (op == op_count_enter || op == op_count_jump || op == op_set_count)
      counted = true;
  }
  scan_space_ptr space;
  if (!counted) {
    space.reset(new scan_space(prog, int64_t(pattern.program_size)));
  } else {
    std::vector<unsigned char> expanded;
    if (count_expander(pattern).expand(expanded)) {
      space.reset(new scan_space(expanded.data(), int64_t(expanded.size())));
      space->expanded_ = std::move(expanded); // the buffer moves, the pointer stays valid
    } else {
      space.reset(new scan_space(prog, int64_t(pattern.program_size)));
      space->counts_ = make_count_space(prog, int64_t(pattern.program_size));
    }
  }
  space->build_steps(pattern);
  return space;
}

namespace {

class scanner {
public:
  scanner(const regex_pattern& pattern, scan_space& space, const scan_subject& s,
          bool skip_by_start_map, bool whether_only)
      : whether_only_(whether_only), pat_(pattern),
        map_(skip_by_start_map && pattern.start_map_valid && !pattern.matches_empty
                 ? reinterpret_cast<const unsigned char*>(pattern.start_map)
                 : nullptr),
        prog_(space.prog_), size_(space.size_), s_(s), fold_(pattern.fold_table), sp_(space),
        mark_(space.mark_.data()), inside_literal_(space.inside_literal_.data()),
        also_exit_(space.also_exit_.data()), current_(space.current_.data()),
        next_(space.next_.data()), work_(space.work_.data()),
        tests_passed_(space.tests_passed_.data()),
        step_row_(space.steps_.empty() ? nullptr : space.step_row_.data()),
        steps_(space.steps_.data()), closures_(space.closures_),
        closure_items_(space.closure_items_) {
    if (map_) {
      if (space.single_start_map_ != pattern.start_map) {
        int members = 0;
        for (int c = 0; c < 256; ++c)
          if (map_[c]) {
            ++members;
            space.single_start_ = c;
          }
        if (members != 1)
          space.single_start_ = -1;
        space.single_start_map_ = pattern.start_map;
      }
      single_start_ = space.single_start_;
      if (!space.pairs_known_)
        find_start_pairs();
      if (!space.start_pairs_.empty())
        pairs_ = space.start_pairs_.data();
    }
    dot_newline_ = (pat_.syntax_bits & syn_dot_matches_newline) != 0;
    dot_not_nul_ = (pat_.syntax_bits & syn_dot_not_nul) != 0;
  }

  scan_result run(int64_t from, int64_t to);
  scan_result run_counted(int64_t from, int64_t to);
  scan_result run_counted_starts(int64_t from, int64_t to);

private:
  // Only whether there is a match: the first one found ends the scan.
  const bool whether_only_;
  const regex_pattern& pat_;
  const unsigned char* const map_; // positions whose byte is not in it are not tried
  const unsigned char* const prog_;
  const int64_t size_;
  const scan_subject s_;
  const unsigned char* const fold_;
  scan_space& sp_;
  // The space's arrays, which never grow.
  uint32_t* const mark_;
  const uint8_t* const inside_literal_;
  const int64_t* const also_exit_;
  thread* current_;
  thread* next_;
  size_t current_size_ = 0, next_size_ = 0;
  int64_t* const work_;
  bool dot_newline_ = false, dot_not_nul_ = false;
  int single_start_ = -1;
  int64_t* const tests_passed_;
  const uint64_t* pairs_ = nullptr; // the pairs a match can begin with, or null
  const int32_t* const step_row_;   // null: no step table
  const int32_t* const steps_;
  std::vector<scan_space::closure_entry>& closures_;
  std::vector<int32_t>& closure_items_;
  scan_result best_;

  unsigned char byte(int64_t p) const { return p < s_.n1 ? s_.s1[p] : s_.s2[p - s_.n1]; }
  unsigned char tr(unsigned char c) const { return fold_ ? fold_[c] : c; }
  bool word(int64_t p) const { return word_char_table[byte(p)]; }
  int64_t target(int64_t at) const { return at + 3 + read_distance(prog_ + at + 1); }

  void accept(int64_t start, int64_t end) {
    if (best_.start < 0 || start < best_.start) {
      best_.start = start;
      best_.end = end;
    } else if (start == best_.start && end > best_.end) {
      best_.end = end;
    }
  }

  // Whether the position test at state q holds at position p.
  bool holds(unsigned char op, int64_t p) const {
    const int64_t stop = s_.stop;
    switch (op) {
    case op_line_start:
      return p == 0 ? !pat_.no_line_start : (pat_.anchors_at_newlines && byte(p - 1) == '\n');
    case op_line_end:
      return p == stop ? !pat_.no_line_end : (pat_.anchors_at_newlines && byte(p) == '\n');
    case op_subject_start:
      return p == 0;
    case op_subject_end:
      return p == stop;
    case op_word_start:
      return p < stop && word(p) && (p == 0 || !word(p - 1));
    case op_word_end:
      return p != 0 && word(p - 1) && (p >= stop || !word(p));
    case op_word_boundary:
      return p == 0 || p >= stop || word(p - 1) != word(p);
    case op_not_word_boundary:
      return p != 0 && p < stop && word(p - 1) == word(p);
    default:
      return false;
    }
  }

  // Walks the states reachable from q0 at position p without reading, in the order the
  // matcher prefers them, each at most once (seen(q) marks q and tells whether it was
  // already): read(q) for those that read a byte, at_end() where the program ends.
  template <class Seen, class Read, class AtEnd, class Test>
  void walk(int64_t q0, Seen seen, Read read, AtEnd at_end, Test test) {
    int64_t* work = work_;
    size_t top = 0;
    work[top++] = q0;
    while (top > 0) {
      // A chain of single successors is walked without the stack.
      for (int64_t q = work[--top];;) {
        if (q < 0 || q > size_ || seen(q))
          break;
        if (q == size_) {
          at_end();
          break;
        }
        if (inside_literal_[size_t(q)]) {
          read(q);
          break;
        }
        if (also_exit_[size_t(q)] >= 0)
          work[top++] = also_exit_[size_t(q)];
        unsigned char op = prog_[q];
        switch (op) {
        case op_nop:
        case op_push_dummy_alternative:
          q += 1;
          continue;
        case op_succeed:
          at_end();
          break;
        case op_literal:
          if (prog_[q + 1] == 0) {
            q += 2;
            continue;
          }
          read(q);
          break;
        case op_any:
        case op_set:
        case op_not_set:
        case op_word_char:
        case op_not_word_char:
          read(q);
          break;
        case op_group_start:
        case op_group_end:
          q += 3;
          continue;
        case op_jump:
        case op_jump_alternative_end:
        case op_loop_jump:
        case op_drop_alternative_jump:
        case op_dummy_alternative_jump:
          q = target(q);
          continue;
        case op_push_alternative:
        case op_push_alternative_keep_position:
          work[top++] = target(q);
          q += 3;
          continue;
        default:
          test(q); // a position test: what lies past it depends on the position
          break;
        }
        break;
      }
    }
  }

  // The states reachable from q without reading, in order: a state that reads, size_ for
  // the program's end, or -1 - t for the position test at t (past which lies the closure
  // of t + 1). Walked once per program and kept.
  std::pair<const int32_t*, const int32_t*> closure(int64_t q) {
    if (closures_[size_t(q)].at < 0)
      walk_closure(q);
    const int32_t* items = closure_items_.data() + closures_[size_t(q)].at;
    return {items, items + closures_[size_t(q)].length};
  }
  // Out of line: it runs once per state, and would crowd the loops it sits in.
  __attribute__((noinline)) void walk_closure(int64_t q) {
    int32_t at = int32_t(closure_items_.size());
    uint32_t& closure_generation_ = sp_.closure_generation_;
    if (++closure_generation_ == 0) {
      for (scan_space::closure_entry& c : closures_)
        c.mark = 0;
      closure_generation_ = 1;
    }
    walk(
        q,
        [this, &closure_generation_](int64_t r) {
          uint32_t& mark = closures_[size_t(r)].mark;
          return std::exchange(mark, closure_generation_) == closure_generation_;
        },
        [this](int64_t r) { closure_items_.push_back(int32_t(r)); },
        [this] { closure_items_.push_back(int32_t(size_)); },
        [this](int64_t r) { closure_items_.push_back(int32_t(-1 - r)); });
    closures_[size_t(q)].at = at;
    closures_[size_t(q)].length = int32_t(closure_items_.size()) - at;
  }

  // Adds the states reachable from q at position p without reading, for a thread that
  // began at `start`, to `list` (those that read a byte) or to the matches. A state already
  // reached at this position by a thread that began earlier is left to that one. The order
  // among the states of one call does not matter: they share the start.
  void follow(int64_t q0, int64_t start, int64_t p, thread* list, size_t& n) {
    if (q0 < 0 || q0 > size_)
      return;
    const uint32_t generation = sp_.generation_;
    size_t passed = 0;
    tests_passed_[passed++] = q0;
    while (passed > 0) {
      auto [item, end] = closure(tests_passed_[--passed]);
      for (; item < end; ++item) {
        int64_t q = *item;
        if (q < 0) {
          int64_t t = -1 - q;
          if (std::exchange(mark_[size_t(t)], generation) != generation && holds(prog_[t], p))
            tests_passed_[passed++] = t + 1;
          continue;
        }
        if (mark_[size_t(q)] == generation)
          continue;
        mark_[size_t(q)] = generation;
        if (q == size_)
          accept(start, p);
        else
          list[n++] = {q, start};
      }
    }
  }

  // What the closure of q holds when it is one state that reads (or none) with no position
  // test, perhaps with the program's end: (that state + 1) * 2 + (1 with the end), or -1
  // when it holds more. Kept per state.
  int32_t single_successor(int64_t q) {
    int32_t& known = sp_.single_successor_[size_t(q)];
    if (known == -2) {
      auto [item, end] = closure(q);
      int64_t read = -1;
      bool ends = false, single = true;
      for (; item < end; ++item) {
        if (*item < 0 || (*item != size_ && read >= 0))
          single = false;
        else if (*item == size_)
          ends = true;
        else
          read = *item;
      }
      known = single ? int32_t((read + 1) * 2 + (ends ? 1 : 0)) : -1;
    }
    return known;
  }

  // One thread and no start to add: the thread steps on alone, one lookup a byte, while
  // what it reaches is one state. Returns false (having done nothing) when the general way
  // must take the next step; else the thread has moved on to p.
  bool run_one_thread(int64_t& p, int64_t to) {
    thread& t = current_[0];
    if (best_.start >= 0 && t.start > best_.start)
      return false;
    bool moved = false;
    while (p < s_.stop) {
      if (best_.start < 0 && p + 1 <= to && tried(p + 1))
        break; // a start to add at p + 1
      int64_t q = steps_[size_t(step_row_[t.state]) * 256 + byte(p)];
      if (q < 0)
        break;
      int32_t next = single_successor(q);
      if (next < 0)
        break;
      ++p;
      moved = true;
      if (next & 1) {
        accept(t.start, p);
        if (whether_only_)
          break;
      }
      if (next < 2) {
        current_size_ = 0; // the end, and nothing more to read
        break;
      }
      t.state = next / 2 - 1;
    }
    return moved;
  }

  // The state after q reads the byte at p, or -1 when q does not accept it.
  int64_t step(int64_t q, int64_t p) const {
    if (inside_literal_[size_t(q)])
      return tr(byte(p)) == prog_[q] ? q + 1 : -1;
    const unsigned char* ins = prog_ + q;
    switch (ins[0]) {
    case op_literal:
      return tr(byte(p)) == ins[2] ? q + 3 : -1;
    case op_any: {
      unsigned char c = tr(byte(p));
      return (c == '\n' && !dot_newline_) || (c == 0 && dot_not_nul_) ? -1 : q + 1;
    }
    case op_set:
    case op_not_set:
      return in_bitmap(ins, tr(byte(p))) == (ins[0] == op_set) ? q + 2 + ins[1] : -1;
    case op_word_char:
    case op_not_word_char:
      return word(p) == (ins[0] == op_word_char) ? q + 1 : -1;
    default:
      return -1;
    }
  }

  // Whether the search would run the matcher at p.
  bool tried(int64_t p) const {
    return !map_ || (p < s_.n1 + s_.n2 && map_[tr(byte(p))] && pair_may_start(p));
  }

  // Whether a match may begin with the bytes at p and p + 1 (by the table of pairs; true
  // when there is none or p + 1 cannot be read).
  bool pair_may_start(int64_t p) const {
    if (!pairs_ || p + 1 >= s_.stop || p + 1 >= s_.n1 + s_.n2)
      return true;
    unsigned pair = unsigned(byte(p)) << 8 | byte(p + 1);
    return pairs_[pair / 64] >> (pair % 64) & 1;
  }

  // The pairs of bytes a match can begin with, from the states that read the first byte
  // and those they lead to: a program whose first byte is common in text but whose first
  // two are not is tried far less often. None when a way from the start passes a position
  // test or may end within a byte, or without a step table.
  void find_start_pairs() {
    sp_.pairs_known_ = true;
    if (!step_row_ || fold_)
      return;
    std::vector<uint64_t> pairs(1024, 0);
    std::vector<int32_t> second(size_t(size_) + 1, -2); // per state: its entry in `seconds`
    std::vector<std::array<uint64_t, 4>> seconds;
    // The closures of the second states are walked (and kept) as the loop goes, which may
    // move the kept items: the first closure is taken by index, not by pointer.
    auto [first_items, first_items_end] = closure(0);
    size_t first = size_t(first_items - closure_items_.data());
    const size_t first_end = size_t(first_items_end - closure_items_.data());
    for (; first < first_end; ++first) {
      const int32_t state = closure_items_[first];
      if (state < 0 || state == size_)
        return;
      const int32_t* row = steps_ + size_t(step_row_[state]) * 256;
      for (unsigned b0 = 0; b0 < 256; ++b0) {
        int32_t q = row[b0];
        if (q < 0)
          continue;
        if (second[size_t(q)] == -2) {
          std::array<uint64_t, 4> bytes = {0, 0, 0, 0};
          auto [item, end] = closure(q);
          bool any = false;
          for (; item < end && !any; ++item) {
            if (*item < 0 || *item == size_) {
              any = true;
              break;
            }
            const int32_t* next = steps_ + size_t(step_row_[*item]) * 256;
            for (unsigned b1 = 0; b1 < 256; ++b1)
              if (next[b1] >= 0)
                bytes[b1 / 64] |= uint64_t(1) << (b1 % 64);
          }
          if (any)
            bytes = {~uint64_t(0), ~uint64_t(0), ~uint64_t(0), ~uint64_t(0)};
          second[size_t(q)] = int32_t(seconds.size());
          seconds.push_back(bytes);
        }
        const std::array<uint64_t, 4>& bytes = seconds[size_t(second[size_t(q)])];
        for (int w = 0; w < 4; ++w)
          pairs[b0 * 4 + unsigned(w)] |= bytes[size_t(w)];
      }
    }
    // A table whose every first byte allows any second tells nothing the start map does not.
    for (unsigned b0 = 0; b0 < 256; ++b0) {
      const uint64_t* row = pairs.data() + b0 * 4;
      bool none = !(row[0] | row[1] | row[2] | row[3]);
      bool all = !~(row[0] & row[1] & row[2] & row[3]);
      if (!none && !all) {
        sp_.start_pairs_ = std::move(pairs);
        return;
      }
    }
  }

  // The first position from p up to `to` that the search would try, or to + 1.
  int64_t next_tried(int64_t p, int64_t to) const {
    if (!map_)
      return p;
    int64_t limit = to < s_.n1 + s_.n2 ? to + 1 : s_.n1 + s_.n2; // the end is never tried
    for (; p < limit && p < s_.n1; ++p)
      if (map_[tr(s_.s1[p])])
        return p;
    if (p >= limit)
      return to + 1;
    // The rest lies in the second string: a plain walk over its bytes.
    const unsigned char* q = s_.s2 + (p - s_.n1);
    const unsigned char* end = s_.s2 + (limit - s_.n1);
    const unsigned char* map = map_;
    if (fold_) {
      const unsigned char* fold = fold_;
      while (end - q >= 4 &&
             !(map[fold[q[0]]] | map[fold[q[1]]] | map[fold[q[2]]] | map[fold[q[3]]]))
        q += 4;
      while (q < end && !map[fold[*q]])
        ++q;
    } else if (prog_[0] == op_literal && prog_[1] >= 2) {
      // Every match begins with this literal, and the matcher never reads beyond the stop.
      int64_t readable = (s_.stop < s_.n1 + s_.n2 ? s_.stop : s_.n1 + s_.n2) - s_.n1;
      const void* hit = readable > q - s_.s2
                            ? memmem(q, size_t(s_.s2 + readable - q), prog_ + 2, prog_[1])
                            : nullptr;
      q = hit && static_cast<const unsigned char*>(hit) < end
              ? static_cast<const unsigned char*>(hit)
              : end;
    } else if (single_start_ >= 0) {
      const void* hit = memchr(q, single_start_, size_t(end - q));
      q = hit ? static_cast<const unsigned char*>(hit) : end;
    } else {
      for (;; ++q) {
        // Four bytes a round: their lookups do not wait for one another.
        while (end - q >= 4 && !(map[q[0]] | map[q[1]] | map[q[2]] | map[q[3]]))
          q += 4;
        while (q < end && !map[*q])
          ++q;
        if (q >= end || pair_may_start(s_.n1 + (q - s_.s2)))
          break;
      }
    }
    return q < end ? s_.n1 + (q - s_.s2) : to + 1;
  }

  // The counted scan (see count_space): a generation is one position's states.
  void begin_count_generation() {
    count_space& cs = *sp_.counts_;
    // The hash table then holds the generation that is now the current one's: free it,
    // and reuse the nodes of the one before.
    for (const count_space::node& n : cs.nodes[cs.generation & 1])
      if (n.bucket != count_space::no_bucket)
        cs.buckets[n.bucket] = 0;
    ++cs.generation;
    if (cs.generation == 0) {
      std::fill(cs.state_generation.begin(), cs.state_generation.end(), 0);
      cs.generation = 1;
    }
    cs.nodes[cs.generation & 1].clear();
    cs.counts[cs.generation & 1].clear();
  }

  static uint64_t hash_state(int64_t q, const uint16_t* counts, size_t slots) {
    uint64_t h = uint64_t(q) * 0x9e3779b97f4a7c15u;
    for (size_t i = 0; i < slots; ++i)
      h = (h ^ counts[i]) * 0x100000001b3u;
    return h ^ (h >> 29);
  }

  // Records state q with `counts` for a thread that began at `start`, or returns -1 when a
  // state reached before at this position makes it needless: the same state (of this or an
  // earlier start), or one of the same start whose counts allow all these allow.
  int32_t enter_counted(int64_t q, uint16_t* counts, int64_t start) {
    count_space& cs = *sp_.counts_;
    const size_t slots = cs.slots;
    for (size_t i = 0; i < slots; ++i)
      if (q < cs.live_from[i] || q >= cs.live_to[i] || cs.may_be_empty[i])
        counts[i] = 0;
    std::vector<count_space::node>& nodes = cs.nodes[cs.generation & 1];
    std::vector<uint16_t>& pool = cs.counts[cs.generation & 1];
    if (2 * (nodes.size() + 1) > cs.buckets.size()) {
      // Grow the table and enter this generation's nodes again.
      cs.buckets.assign(cs.buckets.size() * 2, 0);
      for (size_t i = 0; i < nodes.size(); ++i) {
        size_t mask = cs.buckets.size() - 1;
        size_t b = hash_state(nodes[i].state, pool.data() + nodes[i].counts, slots) & mask;
        while (cs.buckets[b] != 0)
          b = (b + 1) & mask;
        cs.buckets[b] = int32_t(i + 1);
        nodes[i].bucket = uint32_t(b);
      }
      // The other generation's entries are gone with the old table.
      for (count_space::node& n : cs.nodes[(cs.generation & 1) ^ 1])
        n.bucket = count_space::no_bucket;
    }
    const size_t mask = cs.buckets.size() - 1;
    size_t b = hash_state(q, counts, slots) & mask;
    for (; cs.buckets[b] != 0; b = (b + 1) & mask) {
      const count_space::node& n = nodes[size_t(cs.buckets[b] - 1)];
      if (n.state == q && std::equal(counts, counts + slots, pool.data() + n.counts))
        return -1;
    }
    auto allows = [&](const uint16_t* a, const uint16_t* than) {
      for (size_t i = 0; i < slots; ++i)
        if (cs.enter_count[i] ? a[i] > than[i] : a[i] < than[i])
          return false;
      return true;
    };
    int32_t& head = cs.state_head[size_t(q)];
    uint32_t& head_generation = cs.state_generation[size_t(q)];
    int32_t previous = -1;
    if (head_generation == cs.generation && nodes[size_t(head)].start == start) {
      for (int32_t i = head; i >= 0; i = nodes[size_t(i)].same_state)
        if (!nodes[size_t(i)].needless && allows(pool.data() + nodes[size_t(i)].counts, counts))
          return -1;
      for (int32_t i = head; i >= 0; i = nodes[size_t(i)].same_state)
        if (allows(counts, pool.data() + nodes[size_t(i)].counts))
          nodes[size_t(i)].needless = true;
      previous = head;
    }
    const int32_t index = int32_t(nodes.size());
    count_space::node n;
    n.state = int32_t(q);
    n.same_state = previous;
    n.counts = uint32_t(pool.size());
    n.bucket = uint32_t(b);
    n.start = start;
    pool.insert(pool.end(), counts, counts + slots);
    nodes.push_back(n);
    cs.buckets[b] = index + 1;
    head = index;
    head_generation = cs.generation;
    return index;
  }

  // Adds the states reachable from q with `counts0` at position p without reading, for a
  // thread that began at `start`, to the next thread list (those that read) or to the
  // matches.
  //
  // A loop whose iteration begins and ends here has matched empty at p, by a way that
  // can be taken again at p as often as wanted (its tests hold at p, and its inner loops'
  // counts are set afresh at each entry): so the iterations it still requires can all be
  // empty, and the state with none required is the same state. Keeping them apart cost a
  // state per iteration left, and one comparison with each, for X{30000} whose X may be
  // empty at an anchor. The marks after the counts tell which loops began their iteration
  // at p; a thread that has just read has none.
  void follow_counted(int64_t q0, const uint16_t* counts0, int64_t start, int64_t p,
                      std::vector<int32_t>& list) {
    count_space& cs = *sp_.counts_;
    const size_t slots = cs.slots;
    const size_t width = 2 * slots; // counts, then marks
    std::vector<int32_t>& states = cs.work_states;
    std::vector<uint16_t>& work = cs.work_counts;
    states.clear();
    work.clear();
    auto push = [&](int64_t q, const uint16_t* counts) {
      states.push_back(int32_t(q));
      work.insert(work.end(), counts, counts + width);
    };
    push(q0, counts0);
    std::vector<uint16_t>& counts = cs.walk_counts;
    uint16_t* const began_here = counts.data() + slots;
    while (!states.empty()) {
      int64_t q = states.back();
      states.pop_back();
      std::copy(work.end() - ptrdiff_t(width), work.end(), counts.begin());
      work.resize(work.size() - width);
      for (;;) {
        if (q < 0 || q > size_)
          break;
        if (q == size_) {
          accept(start, p);
          break;
        }
        int32_t node = enter_counted(q, counts.data(), start);
        if (node < 0)
          break;
        if (inside_literal_[size_t(q)]) {
          list.push_back(node);
          break;
        }
        if (also_exit_[size_t(q)] >= 0)
          push(also_exit_[size_t(q)], counts.data());
        const unsigned char op = prog_[q];
        bool on = true;
        switch (op) {
        case op_nop:
        case op_push_dummy_alternative:
          q += 1;
          break;
        case op_succeed:
          accept(start, p);
          on = false;
          break;
        case op_literal:
          if (prog_[q + 1] == 0) {
            q += 2;
            break;
          }
          [[fallthrough]];
        case op_any:
        case op_set:
        case op_not_set:
        case op_word_char:
        case op_not_word_char:
          list.push_back(node);
          on = false;
          break;
        case op_group_start:
        case op_group_end:
          q += 3;
          break;
        case op_jump:
        case op_jump_alternative_end:
        case op_loop_jump:
        case op_drop_alternative_jump:
        case op_dummy_alternative_jump:
          q = target(q);
          break;
        case op_push_alternative:
        case op_push_alternative_keep_position:
          push(target(q), counts.data());
          q += 3;
          break;
        case op_set_count: {
          int32_t slot = cs.slot_of[size_t(target(q))];
          if (slot >= 0)
            counts[size_t(slot)] = read_count(prog_ + q + 3);
          q += 5;
          break;
        }
        case op_count_enter:
        case op_count_jump: {
          const size_t slot = size_t(cs.slot_of[size_t(q + 3)]);
          if (op == op_count_jump) {
            // The end of the loop's body: an iteration begun here was empty.
            int32_t enter = cs.slot_of[size_t(target(q) + 3)];
            if (enter >= 0 && began_here[enter])
              counts[size_t(enter)] = 0;
          }
          uint16_t& left = counts[slot];
          if (left > 0) {
            --left;
            if (op == op_count_enter) {
              began_here[slot] = 1;
              q += 5;
            } else {
              q = target(q);
            }
          } else if (op == op_count_enter) {
            push(target(q), counts.data()); // the loop's exit, or one more iteration
            began_here[slot] = 1;
            q += 5;
          } else {
            q += 5;
          }
          break;
        }
        default:
          if (holds(op, p))
            q += 1;
          else
            on = false;
          break;
        }
        if (!on)
          break;
      }
    }
  }

  void begin_generation() {
    if (++sp_.generation_ == 0) {
      std::fill(mark_, mark_ + size_ + 1, 0);
      sp_.generation_ = 1;
    }
  }
};

scan_result scanner::run(int64_t from, int64_t to) {
  const int64_t stop = s_.stop;
  if (to > stop)
    to = stop; // the matcher finds nothing beyond the stop
  int64_t p = from;
  for (;;) {
    if (whether_only_ && best_.start >= 0)
      break;
    if (current_size_ == 0) {
      if (best_.start >= 0)
        break;
      p = next_tried(p, to);
      if (p > to)
        break;
      begin_generation();
      follow(0, p, p, current_, current_size_);
      if (current_size_ == 0)
        ++p; // nothing starts here
      continue;
    }
    if (p >= stop) {
      // Nothing more can be read; the position has been tried already.
      current_size_ = 0;
      ++p;
      continue;
    }
    if (current_size_ == 1 && step_row_ && run_one_thread(p, to))
      continue;
    begin_generation();
    next_size_ = 0;
    const unsigned char c = byte(p);
    for (size_t i = 0; i < current_size_; ++i) {
      const thread t = current_[i];
      if (best_.start >= 0 && t.start > best_.start)
        break;
      int64_t q = step_row_ ? steps_[size_t(step_row_[t.state]) * 256 + c] : step(t.state, p);
      if (q >= 0)
        follow(q, t.start, p + 1, next_, next_size_);
    }
    ++p;
    if (best_.start < 0 && p <= to && tried(p))
      follow(0, p, p, next_, next_size_);
    std::swap(current_, next_);
    std::swap(current_size_, next_size_);
  }
  return best_;
}

// As run, with the loop counts in the threads (see count_space). Threads of different
// starts seldom meet, and every start whose loops can still run keeps its own; so the first
// start that may match runs alone first: when it matches (as a{1,255}{1,255}$ does over a
// run of a's), it is the leftmost, found in time linear in the subject.
scan_result scanner::run_counted(int64_t from, int64_t to) {
  if (to > s_.stop)
    to = s_.stop;
  const int64_t first = next_tried(from, to);
  if (first > to)
    return best_;
  run_counted_starts(first, first);
  if (best_.start >= 0 || first == to)
    return best_;
  return run_counted_starts(first + 1, to);
}

// The counted scan of the starts from `from` up to `to`.
scan_result scanner::run_counted_starts(int64_t from, int64_t to) {
  count_space& cs = *sp_.counts_;
  const int64_t stop = s_.stop;
  if (to > stop)
    to = stop;
  const std::vector<uint16_t>& no_counts = cs.no_counts;
  std::vector<uint16_t>& counts = cs.step_counts;
  std::vector<int32_t>& current = cs.current;
  std::vector<int32_t>& next = cs.next;
  current.clear();
  int64_t p = from;
  for (;;) {
    if (whether_only_ && best_.start >= 0)
      break;
    if (current.empty()) {
      if (best_.start >= 0)
        break;
      p = next_tried(p, to);
      if (p > to)
        break;
      begin_count_generation();
      follow_counted(0, no_counts.data(), p, p, current);
      if (current.empty())
        ++p;
      continue;
    }
    if (p >= stop) {
      current.clear();
      ++p;
      continue;
    }
    // The current threads' nodes stay untouched while the next generation is built.
    const std::vector<count_space::node>& nodes = cs.nodes[cs.generation & 1];
    const std::vector<uint16_t>& pool = cs.counts[cs.generation & 1];
    begin_count_generation();
    next.clear();
    for (int32_t index : current) {
      const count_space::node& t = nodes[size_t(index)];
      if (t.needless)
        continue;
      if (best_.start >= 0 && t.start > best_.start)
        break;
      int64_t q = step_row_ ? steps_[size_t(step_row_[t.state]) * 256 + byte(p)] : step(t.state, p);
      if (q < 0)
        continue;
      std::copy(pool.begin() + t.counts, pool.begin() + t.counts + ptrdiff_t(cs.slots),
                counts.begin());
      follow_counted(q, counts.data(), t.start, p + 1, next);
    }
    ++p;
    if (best_.start < 0 && p <= to && tried(p))
      follow_counted(0, no_counts.data(), p, p, next);
    std::swap(current, next);
  }
  return best_;
}

} // namespace

scan_result scan(const regex_pattern& pattern, scan_space& space, const scan_subject& subject,
                 int64_t from, int64_t to, bool skip_by_start_map, scan_goal goal) {
  scanner s(pattern, space, subject, skip_by_start_map, goal == scan_goal::whether);
  return space.counts_ ? s.run_counted(from, to) : s.run(from, to);
}

} // namespace regex
