// Signal subscriptions: a self-pipe handler and one watcher thread.
#include "golib/os/signal/signal.h"
#include "golib/runtime/panic.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace golib::signal::detail {

namespace {

constexpr int kSignals = 32; // the standard signals, 1 to 31

bool Catchable(int sig) {
  switch (sig) {
  case SIGKILL:
  case SIGSTOP:
  case SIGSEGV:
  case SIGBUS:
  case SIGFPE:
  case SIGILL:
  case SIGTRAP:
  case SIGSYS:
    return false;
  default:
    return sig > 0 && sig < kSignals;
  }
}

struct Subscriber {
  int id;
  Deliver deliver;
  bool wants[kSignals];
};

struct State {
  std::mutex mutex;
  std::vector<Subscriber> subscribers;
  int next_id = 1;
  int wanted[kSignals] = {};
  struct sigaction saved[kSignals];
  int read_fd = -1;
};

// Never destroyed: a signal may arrive while the process exits.
State& TheState() {
  static State* state = new State;
  return *state;
}

// Written once, before the first handler is installed; read by the handler.
volatile int write_fd = -1;

void Handler(int sig) {
  int saved = errno;
  unsigned char number = static_cast<unsigned char>(sig);
  // A full pipe drops the signal: many are already waiting for the watcher.
  [[maybe_unused]] ssize_t n = ::write(write_fd, &number, 1);
  errno = saved;
}

void Watch(State& state) {
  // The watcher takes no signal itself, so a handler never interrupts it.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  unsigned char buffer[64];
  for (;;) {
    ssize_t n = ::read(state.read_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    std::lock_guard<std::mutex> hold(state.mutex);
    for (ssize_t i = 0; i < n; ++i) {
      int sig = buffer[i];
      if (sig <= 0 || sig >= kSignals)
        continue;
      for (const Subscriber& s : state.subscribers)
        if (s.wants[sig])
          s.deliver(os::Signal(sig));
    }
  }
}

// Makes the pipe and starts the watcher, once; under the state's lock.
bool Start(State& state) {
  if (state.read_fd >= 0)
    return true;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) < 0)
    return false;
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  state.read_fd = fds[0];
  write_fd = fds[1];
  std::thread(Watch, std::ref(state)).detach();
  return true;
}

} // namespace

int Subscribe(Deliver deliver, const std::vector<os::Signal>& signals) {
  State& state = TheState();
  std::lock_guard<std::mutex> hold(state.mutex);
  if (!Start(state))
    return 0;
  Subscriber s{state.next_id++, std::move(deliver), {}};
  if (signals.empty()) {
    for (int sig = 1; sig < kSignals; ++sig)
      s.wants[sig] = Catchable(sig);
  } else {
    for (os::Signal sig : signals)
      if (Catchable(sig.Number()))
        s.wants[sig.Number()] = true;
  }
  for (int sig = 1; sig < kSignals; ++sig) {
    if (!s.wants[sig] || state.wanted[sig]++ > 0)
      continue;
    struct sigaction action = {};
    action.sa_handler = Handler;
    action.sa_flags = SA_RESTART;
    sigfillset(&action.sa_mask);
    ::sigaction(sig, &action, &state.saved[sig]);
  }
  int id = s.id;
  state.subscribers.push_back(std::move(s));
  return id;
}

void Unsubscribe(int id) {
  State& state = TheState();
  std::lock_guard<std::mutex> hold(state.mutex);
  for (auto it = state.subscribers.begin(); it != state.subscribers.end(); ++it) {
    if (it->id != id)
      continue;
    for (int sig = 1; sig < kSignals; ++sig)
      if (it->wants[sig] && --state.wanted[sig] == 0)
        ::sigaction(sig, &state.saved[sig], nullptr);
    state.subscribers.erase(it);
    return;
  }
}

} // namespace golib::signal::detail

namespace golib::signal {

namespace {

// The relay of one channel: its subscription and the signals it names (empty: all).
struct Relay {
  int id;
  std::vector<os::Signal> signals;
};

struct Relays {
  std::mutex mutex;
  std::map<const chan_detail::channel*, Relay> by_channel;
};

Relays& TheRelays() {
  static Relays* relays = new Relays;
  return *relays;
}

// The signals of two Notify calls together; empty stands for every signal.
std::vector<os::Signal> Union(const std::vector<os::Signal>& a, const std::vector<os::Signal>& b) {
  if (a.empty() || b.empty())
    return {};
  std::vector<os::Signal> all = a;
  for (os::Signal s : b) {
    bool seen = false;
    for (os::Signal t : all)
      seen = seen || t == s;
    if (!seen)
      all.push_back(s);
  }
  return all;
}

} // namespace

void Notify(const Chan<os::Signal>& ch, const std::vector<os::Signal>& signals) {
  if (!ch)
    runtime::Panic("os/signal: Notify using nil channel");
  Relays& relays = TheRelays();
  std::lock_guard<std::mutex> hold(relays.mutex);
  auto it = relays.by_channel.find(ch.get());
  std::vector<os::Signal> wanted =
      it == relays.by_channel.end() ? signals : Union(it->second.signals, signals);
  // The new subscription starts before the old one ends, so the signals stay caught
  // throughout; one that arrives in between may come twice.
  int id = detail::Subscribe([ch](os::Signal s) { Select(OnSend(ch, s), OnDefault()); }, wanted);
  if (it != relays.by_channel.end()) {
    detail::Unsubscribe(it->second.id);
    it->second = Relay{id, std::move(wanted)};
  } else {
    relays.by_channel.emplace(ch.get(), Relay{id, std::move(wanted)});
  }
}

void Stop(const Chan<os::Signal>& ch) {
  Relays& relays = TheRelays();
  std::lock_guard<std::mutex> hold(relays.mutex);
  auto it = relays.by_channel.find(ch.get());
  if (it == relays.by_channel.end())
    return;
  detail::Unsubscribe(it->second.id);
  relays.by_channel.erase(it);
}

} // namespace golib::signal
