#include "gotidy/interrupt.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace gotidy {

namespace {

constexpr int kSignals[2] = {SIGINT, SIGTERM};

// The handler writes the signal's number here; Done writes 0. Set before any handler is
// installed and never closed: a signal may come while the process ends.
int pipeFds[2] = {-1, -1};
struct sigaction saved[2];

void onSignal(int sig) {
  int keep = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &b, 1);
  errno = keep;
}

} // namespace

RewriteSet& Rewrites() {
  static RewriteSet* set = new RewriteSet; // never destroyed: an interrupt may come at exit
  return *set;
}

InterruptWatch::InterruptWatch() {
  if (::pipe2(pipeFds, O_CLOEXEC) != 0)
    return; // without a pipe the signals keep their default action
  ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
  for (int i = 0; i < 2; i++) {
    struct sigaction old;
    ::sigaction(kSignals[i], nullptr, &old);
    // A signal ignored on entry (a background job of a shell, nohup) stays ignored.
    if (old.sa_handler == SIG_IGN)
      continue;
    struct sigaction act = {};
    act.sa_handler = onSignal;
    act.sa_flags = SA_RESTART;
    sigfillset(&act.sa_mask);
    ::sigaction(kSignals[i], &act, &saved[i]);
    installed_[i] = true;
  }
}

InterruptWatch::~InterruptWatch() {
  Release();
}

void InterruptWatch::Release() {
  for (int i = 0; i < 2; i++)
    if (installed_[i]) {
      ::sigaction(kSignals[i], &saved[i], nullptr);
      installed_[i] = false;
    }
}

void InterruptWatch::Done() {
  unsigned char zero = 0;
  while (::write(pipeFds[1], &zero, 1) < 0 && errno == EINTR) {
  }
}

int InterruptWatch::Wait() {
  for (;;) {
    unsigned char b;
    ssize_t n = ::read(pipeFds[0], &b, 1);
    if (n == 1)
      return b;
    if (n < 0 && errno == EINTR)
      continue;
    return 0;
  }
}

void InterruptWatch::DieOf(int sig) {
  RewriteSet& set = Rewrites();
  // Taken for good: a rewrite that has not begun never begins, and one that is about to
  // end waits here until the process is gone.
  set.mu.lock();
  for (const Rewrite& r : set.active) {
    if (r.writing)
      std::rename(r.backup.c_str(), r.file.c_str());
    else
      ::unlink(r.backup.c_str());
  }
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t set1;
  sigemptyset(&set1);
  sigaddset(&set1, sig);
  pthread_sigmask(SIG_UNBLOCK, &set1, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

} // namespace gotidy
