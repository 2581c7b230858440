// Inside the scan (scan.h): the work space it keeps with a pattern and the scanner of one
// search, shared by the plain scan (scan.cc) and the counted scan that carries loop counts in
// its threads (scan_counted.cc). Not part of the library's interface.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "libutil/regex/program.h"
#include "libutil/regex/scan.h"

namespace regex {

struct thread {
  int64_t state;
  int64_t start;
};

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

// The plain scan's thread lists met so far, as the states of a deterministic automaton, for a
// program whose closures test no position: a state is the list of (program state, rank)
// pairs, where the rank tells which threads share a start and in which order the starts
// came (the starts themselves ride beside the automaton, one per rank). The plain scan's
// step of a list over a byte, and its adding of a start, depend on nothing else, so each is
// done once and kept: a search then costs a lookup or two a byte, however many threads the
// list holds.
struct scan_automaton {
  struct transition {
    int32_t to;
    int32_t from_ranks, to_ranks; // the ranks of the list before and after
    int32_t accepted;  // the lowest rank (of the list before) that reached the end, or -1
    uint32_t ranks_at; // where the old rank of each new one begins in `rank_maps`
    bool same_ranks;   // every rank keeps its number
  };
  struct state {
    std::vector<int32_t> threads; // program state, rank; in the scan's order
    int32_t ranks = 0;
    // When a start is added, and over each byte: -1 not known yet; else the transition's
    // number times 2, or, for one that only moves to another state (no rank changes, no
    // match ends), that state's number times 2 plus 1.
    int32_t on_start = -1;
    std::array<int32_t, 256> on_byte;
    state() { on_byte.fill(-1); }
  };
  // States kept at most (about 1 KB each); a search that needs more goes on without it.
  static constexpr size_t max_states = 1024;
  std::vector<state> states; // the first is the empty list
  std::vector<transition> transitions;
  std::vector<int32_t> rank_maps; // for a new rank: the old one, or the old count for a new start
  std::unordered_map<std::string, int32_t> index; // a state's threads as bytes -> its number
  std::vector<int64_t> starts, scratch; // per rank: the position it began at (as many as states)
  explicit scan_automaton(int64_t program_size)
      : starts(size_t(program_size) + 1), scratch(size_t(program_size) + 1) {
    states.emplace_back(); // state 0: the empty list
    index.emplace(std::string(), 0);
  }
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
        also_exit_[size_t(p + 3)] = jump_target(prog_, p);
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
      if (reads_byte(prog_ + q))
        reads.push_back(q);
      if (prog_[q] == op_literal)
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
  // What pays for itself only over many bytes is made once the plain scan of the pattern
  // has taken `warm_after` steps (over all its searches), so that short searches of a
  // pattern compiled for them do not pay for it: the step table and the start pairs
  // (`warm_`; at once for the counted scan), and, for a program without position tests,
  // the plain scan as an automaton (see scan_automaton), used no more once it is full.
  static constexpr uint64_t warm_after = 64;
  bool warm_ = false;
  std::unique_ptr<scan_automaton> automaton_;
  int automaton_allowed_ = -1; // -1: not known yet
  bool automaton_full_ = false;
  uint64_t plain_steps_ = 0;
};

// The scanner of one search. Its class and the code both scans share are defined here in
// an unnamed namespace: each of scan.cc and scan_counted.cc has its own copy, with internal
// linkage, so that the compiler may fold the hot steps into the loops that call them.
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
        tests_passed_(space.tests_passed_.data()), closures_(space.closures_),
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
    }
    dot_newline_ = (pat_.syntax_bits & syn_dot_matches_newline) != 0;
    dot_not_nul_ = (pat_.syntax_bits & syn_dot_not_nul) != 0;
    if (space.warm_)
      warm_up();
  }

  // Makes (once per space) and takes up the step table and the table of start pairs, which
  // pay for themselves only over more bytes than a short search reads. The functions marked
  // noinline run seldom (once per search, state or space) and would crowd the loops they
  // sit in (measured: 8 to 10% on searches through the plain scan's loop).
  __attribute__((noinline)) void warm_up() {
    if (!sp_.warm_) {
      sp_.warm_ = true;
      sp_.build_steps(pat_);
    }
    step_row_ = sp_.steps_.empty() ? nullptr : sp_.step_row_.data();
    steps_ = sp_.steps_.data();
    if (map_) {
      if (!sp_.pairs_known_)
        find_start_pairs();
      if (!sp_.start_pairs_.empty())
        pairs_ = sp_.start_pairs_.data();
    }
  }

  scan_result run(int64_t from, int64_t to);
  // The plain scan over the automaton from `from`, with the list in current_; -1 when it
  // is done (the result in best_), else the position from which the list in current_ goes
  // on without it (the automaton is full).
  __attribute__((noinline)) int64_t run_automaton(int64_t from, int64_t to);
  // The automaton state of `list` (program state, rank pairs) with `ranks` ranks, made when
  // new; -1 when the automaton is full.
  __attribute__((noinline)) int32_t automaton_state(std::vector<int32_t>& list, int32_t ranks);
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
  const uint64_t* pairs_ = nullptr;   // the pairs a match can begin with, or null
  const int32_t* step_row_ = nullptr; // null: no step table (yet)
  const int32_t* steps_ = nullptr;
  std::vector<scan_space::closure_entry>& closures_;
  std::vector<int32_t>& closure_items_;
  scan_result best_;

  unsigned char byte(int64_t p) const { return p < s_.n1 ? s_.s1[p] : s_.s2[p - s_.n1]; }
  unsigned char tr(unsigned char c) const { return fold_ ? fold_[c] : c; }
  bool word(int64_t p) const { return word_char_table[byte(p)]; }
  int64_t target(int64_t at) const { return jump_target(prog_, at); }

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
  void walk(int64_t q0, Seen seen, Read read, AtEnd at_end, Test test);

  // The states reachable from q without reading, in order: a state that reads, size_ for
  // the program's end, or -1 - t for the position test at t (past which lies the closure
  // of t + 1). Walked once per program and kept.
  std::pair<const int32_t*, const int32_t*> closure(int64_t q);
  // Out of line: it runs once per state, and would crowd the loops it sits in.
  __attribute__((noinline)) void walk_closure(int64_t q);

  // Adds the states reachable from q at position p without reading, for a thread that
  // began at `start`, to `list` (those that read a byte) or to the matches. A state already
  // reached at this position by a thread that began earlier is left to that one. The order
  // among the states of one call does not matter: they share the start.
  void follow(int64_t q0, int64_t start, int64_t p, thread* list, size_t& n);

  // What the closure of q holds when it is one state that reads (or none) with no position
  // test, perhaps with the program's end: (that state + 1) * 2 + (1 with the end), or -1
  // when it holds more. Kept per state.
  int32_t single_successor(int64_t q);

  // One thread and no start to add: the thread steps on alone, one lookup a byte, while
  // what it reaches is one state. Returns false (having done nothing) when the general way
  // must take the next step; else the thread has moved on to p.
  bool run_one_thread(int64_t& p, int64_t to);

  // The state after q reads the byte at p, or -1 when q does not accept it.
  int64_t step(int64_t q, int64_t p) const { return step_over(q, byte(p)); }
  // The state after q reads the (untranslated) byte `raw`, or -1: one lookup with the step
  // table, else by the instruction.
  int64_t step_over(int64_t q, unsigned char raw) const {
    return step_row_ ? steps_[size_t(step_row_[q]) * 256 + raw] : step_by_instruction(q, raw);
  }
  __attribute__((noinline)) int64_t step_by_instruction(int64_t q, unsigned char raw) const {
    const unsigned char c = tr(raw);
    if (inside_literal_[size_t(q)])
      return c == prog_[q] ? q + 1 : -1;
    const unsigned char* ins = prog_ + q;
    switch (ins[0]) {
    case op_literal:
      return c == ins[2] ? q + 3 : -1;
    case op_any:
      return (c == '\n' && !dot_newline_) || (c == 0 && dot_not_nul_) ? -1 : q + 1;
    case op_set:
    case op_not_set:
      return in_bitmap(ins, c) == (ins[0] == op_set) ? q + 2 + ins[1] : -1;
    case op_word_char:
    case op_not_word_char:
      return word_char_table[raw] == (ins[0] == op_word_char) ? q + 1 : -1;
    default:
      return -1;
    }
  }

  // The automaton's transition from state `from` over byte c (0..255), or on adding a start
  // (c = -1): the plain scan's step on the ranks as starts, made once; what the state keeps
  // for it (see scan_automaton::state), or -1 when the automaton is full.
  __attribute__((noinline)) int32_t automaton_transition(int32_t from, int c);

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
  __attribute__((noinline)) void find_start_pairs();

  // The first position from p up to `to` that the search would try, or to + 1.
  int64_t next_tried(int64_t p, int64_t to) const;

  // The counted scan (see count_space): a generation is one position's states.
  void begin_count_generation();

  static uint64_t hash_state(int64_t q, const uint16_t* counts, size_t slots);

  // Records state q with `counts` for a thread that began at `start`, or returns -1 when a
  // state reached before at this position makes it needless: the same state (of this or an
  // earlier start), or one of the same start whose counts allow all these allow.
  int32_t enter_counted(int64_t q, uint16_t* counts, int64_t start);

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
                      std::vector<int32_t>& list);

  void begin_generation();
};

template <class Seen, class Read, class AtEnd, class Test>
inline void scanner::walk(int64_t q0, Seen seen, Read read, AtEnd at_end, Test test) {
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
      const unsigned char op = prog_[q];
      const opcode_info& info = info_of(op);
      if (reads_byte(prog_ + q)) {
        read(q);
        break;
      }
      if (info.flow == flow::succeed) {
        at_end();
        break;
      }
      if (info.flow == flow::test || info.flow == flow::backref || info.flow == flow::invalid ||
          info.counted) {
        test(q); // what lies past it depends on the position
        break;
      }
      const successors next = successors_of(prog_, q);
      if (next.count == 2)
        work[top++] = next.to[1];
      q = next.to[0];
    }
  }
}

inline std::pair<const int32_t*, const int32_t*> scanner::closure(int64_t q) {
  if (closures_[size_t(q)].at < 0)
    walk_closure(q);
  const int32_t* items = closure_items_.data() + closures_[size_t(q)].at;
  return {items, items + closures_[size_t(q)].length};
}

inline void scanner::walk_closure(int64_t q) {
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

inline void scanner::follow(int64_t q0, int64_t start, int64_t p, thread* list, size_t& n) {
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

inline int32_t scanner::single_successor(int64_t q) {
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

inline bool scanner::run_one_thread(int64_t& p, int64_t to) {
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

inline void scanner::find_start_pairs() {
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

inline int64_t scanner::next_tried(int64_t p, int64_t to) const {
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
    while (end - q >= 4 && !(map[fold[q[0]]] | map[fold[q[1]]] | map[fold[q[2]]] | map[fold[q[3]]]))
      q += 4;
    while (q < end && !map[fold[*q]])
      ++q;
  } else if (prog_[0] == op_literal && prog_[1] >= 2) {
    // Every match begins with this literal, and the matcher never reads beyond the stop.
    int64_t readable = (s_.stop < s_.n1 + s_.n2 ? s_.stop : s_.n1 + s_.n2) - s_.n1;
    const void* hit = readable > q - s_.s2
                          ? memmem(q, size_t(s_.s2 + readable - q), prog_ + 2, prog_[1])
                          : nullptr;
    q = hit && static_cast<const unsigned char*>(hit) < end ? static_cast<const unsigned char*>(hit)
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

inline void scanner::begin_generation() {
  if (++sp_.generation_ == 0) {
    std::fill(mark_, mark_ + size_ + 1, 0);
    sp_.generation_ = 1;
  }
}

} // namespace

// The counted scan's facts about a program with counted loops (its count fields, where each
// matters, which loops may be empty).
std::unique_ptr<count_space> make_count_space(const unsigned char* prog, int64_t size);

// The counted scan (scan_counted.cc) of the positions from `from` up to `to`, as `scan`.
scan_result scan_counted(const regex_pattern& pattern, scan_space& space,
                         const scan_subject& subject, int64_t from, int64_t to,
                         bool skip_by_start_map, bool whether_only);

} // namespace regex
