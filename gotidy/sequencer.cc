#include "gotidy/sequencer.h"

#include "golib/context/context.h"
#include "golib/go/scanner/scanner.h"
#include "golib/runtime/proc.h"

#include <sstream>
#include <stdexcept>

namespace gotidy {

using golib::error;

void Reporter::Warnf(std::string_view text) {
  pieces_.push_back({true, std::string(text)});
}

error Reporter::Write(std::string data) {
  pieces_.push_back({false, std::move(data)});
  return nullptr;
}

void Reporter::Report(const error& err) {
  if (!err)
    throw std::logic_error("Report with nil error");
  std::ostringstream text;
  golib::scanner::PrintError(text, err);
  pieces_.push_back({true, text.str()});
  failed_ = true;
}

Sequencer::Sequencer(int64_t maxWeight, golib::io::Writer& out, golib::io::Writer& err, int procs)
    : maxWeight_(maxWeight), sem_(maxWeight) {
  int count = procs > 0 ? procs : golib::runtime::GOMAXPROCS(0);
  // The adding thread formats too, whenever it would otherwise wait, so it is one of the
  // processors: with one, no worker is started at all.
  maxWorkers_ = count - 1;
  state_.out = &out;
  state_.err = &err;
}

Sequencer::~Sequencer() {
  GetExitCode();
  std::unique_lock<std::mutex> lock(mu_);
  closing_ = true;
  wake_.notify_all();
  gone_.wait(lock, [this] { return running_ == 0; });
}

void Sequencer::Add(int64_t weight, Task task) {
  if (weight < 0 || weight > maxWeight_)
    weight = maxWeight_;
  while (!sem_.TryAcquire(weight)) {
    // The weight comes free only as the tasks before this one run and are written out:
    // rather than wait for that, this thread formats the next waiting task itself, as the
    // last of the processors.
    std::unique_lock<std::mutex> lock(mu_);
    if (!ready_.empty()) {
      runNext(lock);
      continue;
    }
    lock.unlock();
    if (error err = sem_.Acquire(golib::context::Background(), weight)) {
      weight = 0;
      task = [err](Reporter&) { return err; };
    }
    break;
  }
  auto owned = std::make_unique<Job>();
  owned->weight = weight;
  owned->task = std::move(task);
  Job* job = owned.get();

  std::unique_lock<std::mutex> lock(mu_);
  order_.push_back(std::move(owned));
  if (maxWorkers_ == 0 || (cannotStart_ && workers_ == 0)) {
    lock.unlock();
    runJob(job);
    return;
  }
  ready_.push_back(job);
  readyWork_ += weight + kTaskWork;
  // No thread to be had (a process limit): the run goes on with the workers there are,
  // or, with none, on this thread.
  if (wantsWorker() && !addWorker(lock) && workers_ == 0)
    runReady(lock);
}

bool Sequencer::wantsWorker() const {
  // One that is idle costs only its wake-up.
  if (awake_ == 0 && workers_ > 0)
    return true;
  // A new one must find its own share waiting beyond a share for each thread that formats
  // already: the awake workers and the adding thread, which takes what is left once the
  // walk is over. Each thread formatting costs its own faults and cold caches, so a few
  // megabytes keep to one or two of them and a tree still gets every processor.
  return readyWork_ > (awake_ + 2) * kWorkPerWorker;
}

bool Sequencer::addWorker(std::unique_lock<std::mutex>& lock) {
  if (awake_ < workers_) {
    awake_++;
    wakeups_++;
    wake_.notify_one();
    return true;
  }
  if (workers_ >= maxWorkers_ || cannotStart_)
    return false;
  workers_++;
  awake_++;
  running_++;
  lock.unlock();
  bool started = golib::TryGo([this] { work(); });
  lock.lock();
  if (started)
    return true;
  workers_--;
  awake_--;
  running_--;
  cannotStart_ = true;
  return false;
}

void Sequencer::runNext(std::unique_lock<std::mutex>& lock) {
  Job* job = ready_.front();
  ready_.pop_front();
  readyWork_ -= job->weight + kTaskWork;
  lock.unlock();
  runJob(job);
  lock.lock();
}

void Sequencer::runReady(std::unique_lock<std::mutex>& lock) {
  while (!ready_.empty())
    runNext(lock);
}

void Sequencer::AddReport(error err) {
  Add(0, [err](Reporter&) { return err; });
}

int Sequencer::GetExitCode() {
  std::unique_lock<std::mutex> lock(mu_);
  runReady(lock);
  idle_.wait(lock, [this] { return order_.empty(); });
  return state_.exitCode;
}

int Sequencer::WorkersStarted() {
  std::lock_guard<std::mutex> lock(mu_);
  return workers_;
}

void Sequencer::work() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (!ready_.empty()) {
      runReady(lock);
      continue;
    }
    if (closing_)
      break;
    awake_--;
    wake_.wait(lock, [this] { return wakeups_ > 0 || closing_; });
    if (wakeups_ > 0)
      wakeups_--;
    else
      awake_++; // closing: counted awake again, as it leaves
  }
  running_--;
  gone_.notify_all();
}

void Sequencer::runJob(Job* job) {
  if (error err = job->task(job->out))
    job->out.Report(err);
  job->task = nullptr; // what it held goes now

  std::unique_lock<std::mutex> lock(mu_);
  job->done = true;
  // Whoever is writing out picks this task up when its turn comes.
  if (draining_)
    return;
  draining_ = true;
  while (!order_.empty() && order_.front()->done) {
    std::unique_ptr<Job> first = std::move(order_.front());
    order_.pop_front();
    lock.unlock();
    writeOut(*first);
    sem_.Release(first->weight);
    first.reset();
    lock.lock();
  }
  draining_ = false;
  if (order_.empty())
    idle_.notify_all();
}

void Sequencer::writeOut(Job& job) {
  for (Reporter::Piece& p : job.out.pieces_) {
    if (p.toErr) {
      state_.err->Write(p.text);
      continue;
    }
    if (state_.outErr)
      continue;
    if (error err = state_.out->Write(p.text).err) {
      state_.outErr = err;
      std::ostringstream text;
      golib::scanner::PrintError(text, err);
      state_.err->Write(text.str());
      state_.exitCode = 2;
    }
  }
  if (job.out.failed_)
    state_.exitCode = 2;
}

} // namespace gotidy
