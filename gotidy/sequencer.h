// Ordered concurrent processing: tasks run concurrently under a weighted semaphore, but
// their output and errors come out in the order in which they were added.
//
// Tasks are queued work, not threads: the adding thread and at most one worker thread
// fewer than there are processors run them, and a task that is done before its turn to
// report leaves its output behind in the queue and its thread takes the next task.
// Whichever thread finishes the task at the head of the queue writes out every finished
// task from there on, in order. A task's weight is given back once its output is written,
// so the weight also bounds what waits to be written.
//
// A task's weight is also taken as the measure of its work. A worker costs more than its
// thread: the first files it formats on a processor of its own run on cold caches and fault
// in memory of their own. So a worker is started only when the work waiting comes to more
// than kWorkPerWorker for itself and for each thread formatting already (the awake workers
// and the adding thread; an idle worker is woken for any work), and the awake ones take
// the next task as they finish one. The adding thread formats whatever waits whenever it
// would otherwise wait itself (GetExitCode, or a weight not free), as with one processor:
// a package of a few small files starts no worker, two megabytes of files one, and a
// large tree all of them.
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/semaphore/semaphore.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace gotidy {

// Where output goes and the exit status so far.
struct ReporterState {
  golib::io::Writer* out = nullptr;
  golib::io::Writer* err = nullptr;
  int exitCode = 0;
  // The first failed write to out: it is reported once, and nothing more is written there
  // (what followed the lost part would read as whole).
  golib::error outErr;
};

// A task's output, kept until the task's turn to report: text for standard output or
// standard error, and whether the task failed.
class Reporter {
public:
  // Prints to standard error without changing the exit status.
  void Warnf(std::string_view text);
  // Output is written in order later, so a failed write of standard output is reported
  // then (making the exit status 2), not here.
  golib::error Write(std::string data);
  // Prints err one line per error and makes the exit status 2.
  void Report(const golib::error& err);

private:
  friend class Sequencer;
  struct Piece {
    bool toErr;
    std::string text;
  };
  std::vector<Piece> pieces_;
  bool failed_ = false;
};

class Sequencer {
public:
  using Task = std::function<golib::error(Reporter&)>;

  // At most procs tasks compute at once (the processor limit, GOMAXPROCS, when 0).
  Sequencer(int64_t maxWeight, golib::io::Writer& out, golib::io::Writer& err, int procs = 0);
  Sequencer(const Sequencer&) = delete;
  Sequencer& operator=(const Sequencer&) = delete;
  // Waits for every task.
  ~Sequencer();

  // Runs task once weight is free; a weight below 0 or above the maximum runs alone. With
  // one processor, or when no worker thread can be started, the task runs at once on the
  // calling thread; waiting tasks also run there while the weight is not free, and the
  // rest in GetExitCode (so that thread needs the stack the tasks need).
  void Add(int64_t weight, Task task);
  // Adds a task that only reports err.
  void AddReport(golib::error err);
  // The exit status once every earlier task is done and written out.
  int GetExitCode();

  // The most worker threads the sequencer started at once, for tests.
  int WorkersStarted();

  // A thread's share of the work (weight) waiting: another worker is started only when
  // there is more than this for it and for each thread formatting already. About what one
  // processor formats in 16 ms, against the few milliseconds of CPU that a worker's cold
  // caches and first-touch faults cost on a processor of its own.
  static constexpr int64_t kWorkPerWorker = int64_t{1} << 20;
  // What a task counts for beyond its weight: opening, reading and setting up a file cost
  // about as much as formatting this many bytes.
  static constexpr int64_t kTaskWork = int64_t{2} << 10;

private:
  struct Job {
    int64_t weight;
    Task task;
    Reporter out;
    bool done = false;
  };

  void work();
  void runJob(Job* job);
  void writeOut(Job& job);
  // Whether the work waiting calls for one more awake worker. mu_ is held here and below.
  bool wantsWorker() const;
  // Wakes an idle worker or starts one; false when none is to be had.
  bool addWorker(std::unique_lock<std::mutex>& lock);
  // Runs the first waiting task on this thread.
  void runNext(std::unique_lock<std::mutex>& lock);
  // Runs every waiting task on this thread, in order.
  void runReady(std::unique_lock<std::mutex>& lock);

  int64_t maxWeight_;
  int maxWorkers_;
  golib::semaphore::Weighted sem_;
  ReporterState state_;

  std::mutex mu_;
  std::condition_variable wake_;           // a worker: work to do, or closing
  std::condition_variable idle_;           // GetExitCode: the queue went empty
  std::deque<Job*> ready_;                 // tasks not started, in order
  int64_t readyWork_ = 0;                  // their work: weights and kTaskWork each
  std::deque<std::unique_ptr<Job>> order_; // tasks not yet written out, in order
  bool draining_ = false;                  // a thread is writing out finished tasks
  int workers_ = 0;
  int awake_ = 0;            // workers running or woken (the others wait for a wake-up)
  int wakeups_ = 0;          // wake-ups given and not yet taken by a waiting worker
  bool cannotStart_ = false; // a worker thread could not be created
  bool closing_ = false;
  int running_ = 0;              // workers still inside work()
  std::condition_variable gone_; // the destructor: every worker left
};

} // namespace gotidy
