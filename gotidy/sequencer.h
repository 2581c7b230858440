// Ordered concurrent processing: tasks run concurrently under a weighted semaphore, but
// their output and errors come out in the order in which they were added. The output
// state passes from task to task through a chain of one-slot channels.
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/runtime/chan.h"
#include "golib/semaphore/semaphore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace gotidy {

// Where output goes and the exit status so far; one task holds it at a time.
struct ReporterState {
  golib::io::Writer* out = nullptr;
  golib::io::Writer* err = nullptr;
  int exitCode = 0;
};

// A task's access to the output; every method first waits for the earlier tasks. While
// it waits, the task gives back its processor (procs, when given), as a blocked goroutine
// does.
class Reporter {
public:
  explicit Reporter(golib::Chan<ReporterState*> prev, golib::semaphore::Weighted* procs = nullptr)
      : prev_(std::move(prev)), procs_(procs) {}

  // Prints to standard error without changing the exit status.
  void Warnf(std::string_view text);
  golib::error Write(std::string_view data);
  // Prints err one line per error and makes the exit status 2.
  void Report(const golib::error& err);
  int ExitCode();

  // The state, waiting for it when it has not come yet.
  ReporterState* State();

private:
  golib::Chan<ReporterState*> prev_;
  golib::semaphore::Weighted* procs_;
  ReporterState* state_ = nullptr;
};

class Sequencer {
public:
  using Task = std::function<golib::error(Reporter&)>;

  // At most procs tasks compute at once (the processor limit, GOMAXPROCS, when 0);
  // tasks waiting for their turn to report do not count.
  Sequencer(int64_t maxWeight, golib::io::Writer& out, golib::io::Writer& err, int procs = 0);
  Sequencer(const Sequencer&) = delete;
  Sequencer& operator=(const Sequencer&) = delete;
  // Waits for every task.
  ~Sequencer();

  // Runs task once weight is free; a weight below 0 or above the maximum runs alone. With
  // one processor, a task whose turn to report has come (every earlier one is done) runs
  // at once on the calling thread, with no hand-over to another: that thread needs the
  // stack the tasks need.
  void Add(int64_t weight, Task task);
  // Adds a task that only reports err.
  void AddReport(golib::error err);
  // The exit status once every earlier task is done.
  int GetExitCode();

private:
  int64_t maxWeight_;
  int procCount_;
  // Shared with the running tasks, which may release after the sequencer is gone.
  std::shared_ptr<golib::semaphore::Weighted> sem_;
  std::shared_ptr<golib::semaphore::Weighted> procs_;
  golib::Chan<ReporterState*> prev_;
  std::unique_ptr<ReporterState> state_;
};

} // namespace gotidy
