// What an interrupt (SIGINT, SIGTERM) must undo before gotidy dies of it: the rewrites in
// place of -w that have begun. Each rewrite is known here from the creation of its backup
// until the backup is gone; an interrupt takes the set's lock for good (so no rewrite
// starts or ends after it), puts back from its backup every file that was being written
// over, removes every other backup, and then ends the process by the signal.
#pragma once

#include <atomic>
#include <list>
#include <mutex>
#include <string>

namespace gotidy {

struct Rewrite {
  std::string file, backup;
  // The file is being written over: an interrupt renames the backup back over it.
  bool writing = false;
};

struct RewriteSet {
  // Held around every change of the set and of a rewrite's state, and around the system
  // calls that make a change real (creating the backup, removing it, renaming it back), so
  // that an interrupt sees each rewrite either before or after such a step.
  std::mutex mu;
  std::list<Rewrite> active;
};

RewriteSet& Rewrites();

// Catches SIGINT and SIGTERM (unless they were ignored on entry) from its construction on;
// a thread calls Wait while the work runs on others.
class InterruptWatch {
public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // The work is over (from any thread): Wait returns 0.
  void Done();
  // The first signal caught, or 0 once Done was called.
  int Wait();
  // Gives the signals their earlier actions back.
  void Release();

  // Undoes the rewrites in progress and ends the process by sig.
  [[noreturn]] static void DieOf(int sig);

private:
  bool installed_[2] = {false, false};
};

} // namespace gotidy
