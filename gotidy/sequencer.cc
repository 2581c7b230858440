#include "gotidy/sequencer.h"

#include "golib/context/context.h"
#include "golib/go/scanner/scanner.h"
#include "golib/runtime/proc.h"

#include <sstream>
#include <stdexcept>

namespace gotidy {

using golib::Chan;
using golib::error;

ReporterState* Reporter::State() {
  if (state_)
    return state_;
  // The state is often there already: take it without giving up the processor.
  golib::Select(golib::OnRecv(prev_, [this](ReporterState* st) { state_ = st; }),
                golib::OnDefault());
  if (!state_) {
    if (procs_)
      procs_->Release(1);
    state_ = prev_.Recv();
    if (procs_)
      procs_->Acquire(golib::context::Background(), 1);
  }
  return state_;
}

void Reporter::Warnf(std::string_view text) {
  State()->err->Write(text);
}

error Reporter::Write(std::string_view data) {
  return State()->out->Write(data).err;
}

void Reporter::Report(const error& err) {
  if (!err)
    throw std::logic_error("Report with nil error");
  ReporterState* st = State();
  std::ostringstream text;
  golib::scanner::PrintError(text, err);
  st->err->Write(text.str());
  st->exitCode = 2;
}

int Reporter::ExitCode() {
  return State()->exitCode;
}

Sequencer::Sequencer(int64_t maxWeight, golib::io::Writer& out, golib::io::Writer& err, int procs)
    : maxWeight_(maxWeight), procCount_(procs > 0 ? procs : golib::runtime::GOMAXPROCS(0)),
      sem_(std::make_shared<golib::semaphore::Weighted>(maxWeight)),
      procs_(std::make_shared<golib::semaphore::Weighted>(procCount_)),
      prev_(golib::MakeChan<ReporterState*>(1)), state_(std::make_unique<ReporterState>()) {
  state_->out = &out;
  state_->err = &err;
  prev_.Send(state_.get());
}

Sequencer::~Sequencer() {
  GetExitCode();
}

void Sequencer::Add(int64_t weight, Task task) {
  if (weight < 0 || weight > maxWeight_)
    weight = maxWeight_;
  if (error err = sem_->Acquire(golib::context::Background(), weight)) {
    weight = 0;
    task = [err](Reporter&) { return err; };
  }
  // The task starts with a processor, so that no more threads run than the limit allows;
  // it gives the processor back while it waits for its turn to report.
  procs_->Acquire(golib::context::Background(), 1);
  if (procCount_ == 1 && prev_.Len() == 1) {
    // Nothing else can compute meanwhile, and the output is free: a thread of its own
    // would only cost two hand-overs.
    Reporter r(prev_);
    if (error err = task(r))
      r.Report(err);
    prev_.Send(r.State());
    sem_->Release(weight);
    procs_->Release(1);
    return;
  }
  auto next = golib::MakeChan<ReporterState*>(1);
  Chan<ReporterState*> prev = prev_;
  prev_ = next;
  golib::Go([sem = sem_, procs = procs_, weight, task = std::move(task), prev, next]() {
    Reporter r(prev, procs.get());
    if (error err = task(r))
      r.Report(err);
    next.Send(r.State());
    sem->Release(weight);
    procs->Release(1);
  });
}

void Sequencer::AddReport(error err) {
  Add(0, [err](Reporter&) { return err; });
}

int Sequencer::GetExitCode() {
  // What a task that only reads the exit status would see, without a thread to run it: the
  // state once every earlier task is done, handed on to any later one.
  ReporterState* st = prev_.Recv();
  int code = st->exitCode;
  prev_.Send(st);
  return code;
}

} // namespace gotidy
