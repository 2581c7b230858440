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
// count_space in scanner.h, and scan_counted.cc).
#include "libutil/regex/scan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "libutil/regex/program.h"
#include "libutil/regex/scanner.h"

namespace regex {
namespace {

// Largest written-out copy of a program with counted loops that is scanned: the scan's cost
// per byte grows with the states alive, which a written-out loop multiplies.
constexpr size_t max_expanded_size = 16384;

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

  int64_t target(int64_t at) const { return jump_target(prog_, at); }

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
      if (info_of(op).flow == flow::count)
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
      const flow f = info_of(op).flow;
      if (f == flow::jump || f == flow::branch) {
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

void scan_space_deleter::operator()(scan_space* space) const {
  delete space;
}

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
      space->warm_ = true;
      space->build_steps(pattern);
    }
  }
  return space;
}

int32_t scanner::automaton_state(std::vector<int32_t>& list, int32_t ranks) {
  scan_automaton& a = *sp_.automaton_;
  std::string key(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(int32_t));
  auto found = a.index.find(key);
  if (found != a.index.end())
    return found->second;
  if (a.states.size() >= scan_automaton::max_states)
    return -1;
  const int32_t number = int32_t(a.states.size());
  a.index.emplace(std::move(key), number);
  a.states.emplace_back();
  a.states.back().threads = std::move(list);
  a.states.back().ranks = ranks;
  return number;
}

int32_t scanner::automaton_transition(int32_t from, int c) {
  scan_automaton& a = *sp_.automaton_;
  // The list with its ranks standing for the starts: the plain scan's step orders, merges
  // and cuts threads by comparing starts only, and a list without position tests does not
  // look at the position otherwise.
  const std::vector<int32_t> threads = a.states[size_t(from)].threads;
  const int32_t ranks = a.states[size_t(from)].ranks;
  const scan_result found = best_;
  best_ = scan_result{};
  begin_generation();
  size_t n = 0;
  if (c >= 0) {
    for (size_t i = 0; i < threads.size(); i += 2) {
      if (best_.start >= 0 && threads[i + 1] > best_.start)
        break;
      int64_t q = step_over(threads[i], uint8_t(c));
      if (q >= 0)
        follow(q, threads[i + 1], 0, next_, n);
    }
  } else {
    for (size_t i = 0; i < threads.size(); i += 2) {
      mark_[size_t(threads[i])] = sp_.generation_;
      next_[n++] = {threads[i], threads[i + 1]};
    }
    follow(0, ranks, 0, next_, n);
  }
  scan_automaton::transition t;
  t.accepted = int32_t(best_.start);
  best_ = found;
  // The new list, its ranks numbered afresh from 0 in order; per new rank its old one.
  std::vector<int32_t> list, old_ranks;
  list.reserve(2 * n);
  t.same_ranks = true;
  for (size_t i = 0; i < n; ++i) {
    if (old_ranks.empty() || next_[i].start != old_ranks.back()) {
      if (next_[i].start != int64_t(old_ranks.size()))
        t.same_ranks = false;
      old_ranks.push_back(int32_t(next_[i].start));
    }
    list.push_back(int32_t(next_[i].state));
    list.push_back(int32_t(old_ranks.size()) - 1);
  }
  t.to = automaton_state(list, int32_t(old_ranks.size()));
  if (t.to < 0)
    return -1;
  t.from_ranks = ranks;
  t.to_ranks = int32_t(old_ranks.size());
  t.ranks_at = uint32_t(a.rank_maps.size());
  a.rank_maps.insert(a.rank_maps.end(), old_ranks.begin(), old_ranks.end());
  const bool moves_only = t.same_ranks && t.accepted < 0 && int32_t(old_ranks.size()) == ranks;
  const int32_t kept = moves_only ? t.to * 2 + 1 : int32_t(a.transitions.size()) * 2;
  a.transitions.push_back(t);
  if (c >= 0)
    a.states[size_t(from)].on_byte[size_t(c)] = kept;
  else
    a.states[size_t(from)].on_start = kept;
  return kept;
}

int64_t scanner::run_automaton(int64_t from, int64_t to) {
  scan_automaton& a = *sp_.automaton_;
  int64_t* starts = a.starts.data(); // per rank of the current state
  int64_t* scratch = a.scratch.data();
  const int64_t stop = s_.stop;
  int64_t p = from;
  // The state of the plain scan's list in current_, its starts ranked in order.
  int32_t d = 0;
  if (current_size_ > 0) {
    std::vector<int32_t> list;
    int32_t ranks = 0;
    for (size_t i = 0; i < current_size_; ++i) {
      if (ranks == 0 || current_[i].start != starts[ranks - 1])
        starts[ranks++] = current_[i].start;
      list.push_back(int32_t(current_[i].state));
      list.push_back(ranks - 1);
    }
    d = automaton_state(list, ranks);
    if (d < 0) {
      sp_.automaton_full_ = true;
      return p; // the plain scan goes on as it was
    }
  }
  // Moves to the state after what `kept` says (see scan_automaton::state), a new start (if
  // any) being at p and a match ending at `end`.
  auto take = [&](int32_t kept, int64_t end) {
    if (kept & 1) {
      d = kept >> 1;
      return;
    }
    const scan_automaton::transition& t = a.transitions[size_t(kept >> 1)];
    if (t.accepted >= 0)
      accept(t.accepted < t.from_ranks ? starts[t.accepted] : p, end);
    if (!t.same_ranks) {
      for (int32_t r = 0; r < t.to_ranks; ++r) {
        int32_t old = a.rank_maps[t.ranks_at + uint32_t(r)];
        scratch[r] = old < t.from_ranks ? starts[old] : p;
      }
      std::swap(starts, scratch);
    } else if (t.to_ranks > t.from_ranks) {
      starts[t.from_ranks] = p; // a new start's (the first ranks stay)
    }
    d = t.to;
  };
  // Hands the list to the plain scan, with the start at p added when `add_start`.
  auto leave = [&](bool add_start) {
    sp_.automaton_full_ = true;
    const std::vector<int32_t>& threads = a.states[size_t(d)].threads;
    current_size_ = 0;
    if (add_start)
      begin_generation();
    for (size_t i = 0; i < threads.size(); i += 2) {
      current_[current_size_++] = {threads[i], starts[threads[i + 1]]};
      mark_[size_t(threads[i])] = sp_.generation_;
    }
    if (add_start)
      follow(0, p, p, current_, current_size_);
    return p;
  };
  for (;;) {
    if (whether_only_ && best_.start >= 0)
      return -1;
    if (d == 0) {
      if (best_.start >= 0)
        return -1;
      p = next_tried(p, to);
      if (p > to)
        return -1;
      int32_t kept = a.states[0].on_start;
      if (kept < 0 && (kept = automaton_transition(0, -1)) < 0)
        return leave(false);
      take(kept, p);
      if (d == 0)
        ++p; // nothing starts here
      continue;
    }
    if (p >= stop) {
      // Nothing more can be read; the position has been tried already.
      d = 0;
      ++p;
      continue;
    }
    int32_t kept = a.states[size_t(d)].on_byte[byte(p)];
    if (kept < 0 && (kept = automaton_transition(d, byte(p))) < 0)
      return leave(false);
    if (kept & 1)
      d = kept >> 1;
    else
      take(kept, p + 1);
    ++p;
    // A start whose threads all find their states taken adds nothing: it need not be tried.
    if (best_.start < 0 && p <= to && a.states[size_t(d)].on_start != d * 2 + 1 && tried(p)) {
      kept = a.states[size_t(d)].on_start;
      if (kept < 0 && (kept = automaton_transition(d, -1)) < 0)
        return leave(true);
      if (kept & 1)
        d = kept >> 1;
      else
        take(kept, p);
    }
  }
}

scan_result scanner::run(int64_t from, int64_t to) {
  const int64_t stop = s_.stop;
  if (to > stop)
    to = stop; // the matcher finds nothing beyond the stop
  if (sp_.automaton_allowed_ < 0) {
    // Position tests make a list's step depend on where it stands.
    sp_.automaton_allowed_ = 1;
    for (int64_t q = 0; q < size_; q += int64_t(instruction_length(prog_ + q)))
      if (info_of(prog_[q]).flow == flow::test)
        sp_.automaton_allowed_ = 0;
  }
  int64_t p = from;
  for (;;) {
    if (!sp_.warm_ && sp_.plain_steps_ >= scan_space::warm_after)
      warm_up();
    if (sp_.automaton_allowed_ && !sp_.automaton_full_ &&
        sp_.plain_steps_ >= scan_space::warm_after) {
      if (!sp_.automaton_)
        sp_.automaton_ = std::make_unique<scan_automaton>(size_);
      p = run_automaton(p, to);
      if (p < 0)
        return best_;
    }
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
    ++sp_.plain_steps_;
    if (current_size_ == 1 && step_row_ && run_one_thread(p, to))
      continue;
    begin_generation();
    next_size_ = 0;
    const unsigned char c = byte(p);
    for (size_t i = 0; i < current_size_; ++i) {
      const thread t = current_[i];
      if (best_.start >= 0 && t.start > best_.start)
        break;
      int64_t q = step_over(t.state, c);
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

scan_result scan(const regex_pattern& pattern, scan_space& space, const scan_subject& subject,
                 int64_t from, int64_t to, bool skip_by_start_map, scan_goal goal) {
  const bool whether_only = goal == scan_goal::whether;
  if (space.counts_)
    return scan_counted(pattern, space, subject, from, to, skip_by_start_map, whether_only);
  scanner s(pattern, space, subject, skip_by_start_map, whether_only);
  return s.run(from, to);
}

} // namespace regex
