// The counted scan: the scan of a program whose counted loops are too large to write out,
// with each thread carrying the counts its loops have left (see count_space in scanner.h).
// A generation is one position's states, kept in a hash table so that a state reached
// twice at one position is followed once.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "libutil/regex/program.h"
#include "libutil/regex/scanner.h"

namespace regex {

std::unique_ptr<count_space> make_count_space(const unsigned char* prog, int64_t size) {
  auto space = std::make_unique<count_space>();
  space->slot_of.assign(size_t(size) + 5, -1);
  for (int64_t p = 0; p < size; p += int64_t(instruction_length(prog + p))) {
    if (prog[p] != op_count_enter && prog[p] != op_count_jump)
      continue;
    int64_t target = jump_target(prog, p);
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
    int64_t field = jump_target(prog, p);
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
                               jump_target(prog, exit - 5) == enter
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
      const unsigned char op = prog[q];
      const opcode_info& info = info_of(op);
      if (op == op_count_enter) {
        int32_t inner = space->slot_of[size_t(q + 3)];
        if (space->may_be_empty[size_t(inner)] || space->set_to[size_t(inner)] == 0)
          work.push_back(jump_target(prog, q));
        work.push_back(q + 5);
        continue;
      }
      // A way that reads, tests a position or ends the program does not count.
      if (reads_byte(prog + q) || info.flow == flow::test || info.flow == flow::backref ||
          info.flow == flow::succeed || info.flow == flow::invalid)
        continue;
      const successors next = successors_of(prog, q);
      for (int i = next.count; i-- > 0;)
        work.push_back(next.to[i]);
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

void scanner::begin_count_generation() {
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

uint64_t scanner::hash_state(int64_t q, const uint16_t* counts, size_t slots) {
  uint64_t h = uint64_t(q) * 0x9e3779b97f4a7c15u;
  for (size_t i = 0; i < slots; ++i)
    h = (h ^ counts[i]) * 0x100000001b3u;
  return h ^ (h >> 29);
}

int32_t scanner::enter_counted(int64_t q, uint16_t* counts, int64_t start) {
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

void scanner::follow_counted(int64_t q0, const uint16_t* counts0, int64_t start, int64_t p,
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
      const opcode_info& info = info_of(op);
      if (op == op_set_count) {
        int32_t slot = cs.slot_of[size_t(target(q))];
        if (slot >= 0)
          counts[size_t(slot)] = read_count(prog_ + q + 3);
        q += 5;
        continue;
      }
      if (info.flow == flow::count) {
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
        continue;
      }
      if (reads_byte(prog_ + q)) {
        list.push_back(node);
        break;
      }
      if (info.flow == flow::succeed) {
        accept(start, p);
        break;
      }
      if (info.flow == flow::test) {
        if (!holds(op, p))
          break;
        q += 1;
        continue;
      }
      if (info.flow == flow::backref || info.flow == flow::invalid)
        break;
      const successors next = successors_of(prog_, q);
      if (next.count == 2)
        push(next.to[1], counts.data());
      q = next.to[0];
    }
  }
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
      int64_t q = step(t.state, p);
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

scan_result scan_counted(const regex_pattern& pattern, scan_space& space,
                         const scan_subject& subject, int64_t from, int64_t to,
                         bool skip_by_start_map, bool whether_only) {
  scanner s(pattern, space, subject, skip_by_start_map, whether_only);
  return s.run_counted(from, to);
}

} // namespace regex
