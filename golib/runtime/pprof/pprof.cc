// CPU profiling. The profiling timer (ITIMER_PROF, process CPU time) raises SIGPROF on the
// thread that is running; the handler walks that thread's stack from the interrupted
// registers (stackwalk.h: no allocation, no lock, as it runs in a signal handler) and puts
// the return addresses into a lock-free ring. A task drains the
// ring every 100 ms into counts per distinct stack; StopCPUProfile drains the rest,
// names every address through the backtrace library and writes the folded stacks.
#include "golib/runtime/pprof/pprof.h"
#include "golib/fmt/fmt.h"
#include "golib/runtime/chan.h"
#include "golib/runtime/pprof/stackwalk.h"
#include "golib/runtime/proc.h"
#include "golib/runtime/symbols.h"
#include "golib/time/sleep.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <sched.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace golib::pprof {
namespace {

constexpr int samples_per_second = 100;
constexpr int max_depth = 64;
constexpr uint64_t ring_size = 4096; // a power of two

struct sample {
  std::atomic<uint64_t> seq; // ring position + 1 once written; position + ring_size once read
  int depth;
  uintptr_t pcs[max_depth]; // innermost first; each the address of the instruction itself
};

struct profiler {
  // Shared with the signal handler.
  sample* ring = nullptr;
  std::atomic<uint64_t> tail{0};
  std::atomic<bool> active{false};
  std::atomic<int> in_handler{0};
  std::atomic<uint64_t> lost{0};
  StackWalker walker; // loaded before the timer is armed

  // The drainer's and then StopCPUProfile's.
  uint64_t head = 0;
  std::map<std::vector<uintptr_t>, int64_t> counts;
  int64_t samples = 0;

  std::mutex run_mu; // one profile at a time
  io::Writer* out = nullptr;
  Chan<Empty> stop, stopped;
};

std::atomic<profiler*> the_profiler{nullptr};

void record(profiler& p, void* context) {
  // Claim a slot of the ring (a bounded multi-producer queue: each slot's sequence number
  // says whether it is free for this round).
  uint64_t pos = p.tail.load(std::memory_order_relaxed);
  sample* slot;
  for (;;) {
    slot = &p.ring[pos & (ring_size - 1)];
    uint64_t seq = slot->seq.load(std::memory_order_acquire);
    auto diff = static_cast<int64_t>(seq - pos);
    if (diff == 0) {
      if (p.tail.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
        break;
    } else if (diff < 0) {
      p.lost.fetch_add(1, std::memory_order_relaxed); // full: the drainer is behind
      return;
    } else {
      pos = p.tail.load(std::memory_order_relaxed);
    }
  }
  slot->depth = p.walker.Walk(context, slot->pcs, max_depth);
  slot->seq.store(pos + 1, std::memory_order_release);
}

void on_sigprof(int, siginfo_t*, void* context) {
  profiler* p = the_profiler.load();
  if (!p)
    return;
  p->in_handler.fetch_add(1);
  if (p->active.load()) {
    int saved = errno;
    record(*p, context);
    errno = saved;
  }
  p->in_handler.fetch_sub(1);
}

void drain(profiler& p) {
  for (;;) {
    sample& slot = p.ring[p.head & (ring_size - 1)];
    if (slot.seq.load(std::memory_order_acquire) != p.head + 1)
      return;
    if (slot.depth > 0) {
      ++p.counts[std::vector<uintptr_t>(slot.pcs, slot.pcs + slot.depth)];
      ++p.samples;
    }
    slot.seq.store(p.head + ring_size, std::memory_order_release);
    ++p.head;
  }
}

void set_timer(int per_second) {
  itimerval v{};
  if (per_second > 0) {
    v.it_interval.tv_usec = 1000000 / per_second;
    v.it_value = v.it_interval;
  }
  setitimer(ITIMER_PROF, &v, nullptr);
}

using frame_names = std::vector<std::string>;

std::string readable(const char* symbol) {
  std::string name = runtime::demangled_name(symbol);
  // The folded format separates frames with ';' and ends lines with a count.
  for (char& c : name)
    if (c == ';' || c == '\n')
      c = '_';
  return name;
}

int add_name(void* data, uintptr_t, const char*, int, const char* function) {
  if (function)
    static_cast<frame_names*>(data)->push_back(readable(function));
  return 0;
}

void add_symbol(void* data, uintptr_t, const char* symname, uintptr_t, uintptr_t) {
  if (symname)
    static_cast<frame_names*>(data)->push_back(readable(symname));
}

void ignore_error(void*, const char*, int) {}

// Function names of one address, outermost first (an inlined call after its caller).
frame_names names_of(uintptr_t pc) {
  frame_names f;
  if (backtrace::backtrace_state* state = runtime::shared_backtrace_state()) {
    backtrace::describe_pc(state, pc, add_name, ignore_error, &f);
    if (f.empty())
      backtrace::describe_symbol(state, pc, add_symbol, ignore_error, &f);
  }
  Dl_info info;
  if (f.empty() && dladdr(reinterpret_cast<void*>(pc), &info)) {
    // Libraries without a symbol table still have their dynamic symbols.
    if (info.dli_sname)
      f.push_back(readable(info.dli_sname));
    else if (info.dli_fname) {
      const char* slash = std::strrchr(info.dli_fname, '/');
      f.push_back(
          fmt::Sprintf("%s+%#x", slash ? slash + 1 : info.dli_fname,
                       static_cast<uint64_t>(pc - reinterpret_cast<uintptr_t>(info.dli_fbase))));
    }
  }
  if (f.empty())
    f.push_back(fmt::Sprintf("%#x", static_cast<uint64_t>(pc)));
  std::reverse(f.begin(), f.end());
  return f;
}

std::string folded(const profiler& p) {
  std::unordered_map<uintptr_t, std::vector<std::string>> names;
  std::vector<std::pair<std::string, int64_t>> lines;
  for (const auto& [pcs, count] : p.counts) {
    std::string line;
    for (size_t i = pcs.size(); i-- > 0;) {
      auto [at, fresh] = names.try_emplace(pcs[i]);
      if (fresh)
        at->second = names_of(pcs[i]);
      for (const std::string& name : at->second) {
        if (!line.empty())
          line += ';';
        line += name;
      }
    }
    lines.emplace_back(std::move(line), count);
  }
  // Stacks that differ only in addresses within the same functions are one line.
  std::sort(lines.begin(), lines.end());
  std::vector<std::pair<std::string, int64_t>> merged;
  for (auto& line : lines) {
    if (!merged.empty() && merged.back().first == line.first)
      merged.back().second += line.second;
    else
      merged.push_back(std::move(line));
  }
  std::stable_sort(merged.begin(), merged.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string text =
      fmt::Sprintf("# cpu profile: %d samples per second, %d samples, %d lost\n",
                   samples_per_second, p.samples, static_cast<int64_t>(p.lost.load()));
  for (const auto& [line, count] : merged)
    text += fmt::Sprintf("%s %d\n", line, count);
  return text;
}

profiler& get_profiler() {
  static profiler* p = [] {
    auto* fresh = new profiler; // never freed: the handler may run at any time
    fresh->ring = new sample[ring_size];
    for (uint64_t i = 0; i < ring_size; ++i)
      fresh->ring[i].seq.store(i, std::memory_order_relaxed);
    the_profiler.store(fresh);
    struct sigaction action {};
    action.sa_sigaction = on_sigprof;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPROF, &action, nullptr);
    return fresh;
  }();
  return *p;
}

} // namespace

error StartCPUProfile(io::Writer& w) {
  profiler& p = get_profiler();
  std::lock_guard<std::mutex> hold(p.run_mu);
  if (p.out)
    return errors::New("cpu profiling already in use");
  p.out = &w;
  p.counts.clear();
  p.samples = 0;
  p.lost.store(0);
  p.stop = MakeChan<Empty>();
  p.stopped = MakeChan<Empty>();
  Go([&p, stop = p.stop, stopped = p.stopped] {
    for (bool stopping = false; !stopping;) {
      Select(OnRecv(stop, [&] { stopping = true; }), OnRecv(time::After(100 * time::Millisecond)));
      drain(p);
    }
    stopped.Close();
  });
  p.walker.Load();
  p.active.store(true);
  set_timer(samples_per_second);
  return nullptr;
}

error StopCPUProfile() {
  profiler& p = get_profiler();
  std::lock_guard<std::mutex> hold(p.run_mu);
  if (!p.out)
    return nullptr;
  set_timer(0);
  p.active.store(false);
  while (p.in_handler.load() != 0) // a handler that saw it active finishes its sample
    sched_yield();
  p.stop.Close();
  p.stopped.Recv(); // the drainer's last pass took everything
  std::string text = folded(p);
  io::Writer* out = p.out;
  p.out = nullptr;
  return io::WriteString(*out, text).err;
}

} // namespace golib::pprof
