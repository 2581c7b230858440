/*
 * Writes the go command's trace as it happens, one JSON event per line. Start opens the file and
 * puts a shared tracer with thread 0 into the context it returns; StartSpan, StartGoroutine and
 * Flow look it up there, so callers have to pass that context on for their spans to be recorded.
 * The begin and end of a span are separate events, written under the tracer's mutex. The close
 * function from Start has to run last, because it finishes the array.
 */
#include "cmd/go/internal/trace/trace.h"

#include "cmd/internal/traceviewer/traceviewer.h"
#include "golib/encoding/json/json.h"
#include "golib/os/os.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace trace {

namespace {
std::atomic<bool> traceStarted{false};

int64_t now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}
} // namespace

class tracer {
public:
  explicit tracer(std::unique_ptr<golib::os::File> f) : file_(std::move(f)) {}

  // Writes one event as a line of the array. Errors are returned for callers that care.
  golib::error writeEvent(const traceviewer::Event& ev) {
    std::lock_guard lock(mu_);
    if (!file_)
      return golib::errors::New("trace file closed");
    // The separator goes before an event, not after it, because the writer can't know which event
    // is the last: the first line starts with "[", later ones with a comma.
    std::string line = events_ == 0 ? "[\n" : ",";
    events_++;
    auto [js, err] = golib::json::Marshal(ev);
    if (err)
      return err;
    line += js;
    line += '\n';
    return file_->Write(line).err;
  }

  // Drops the file, so a second call returns null and a late writeEvent gets an error instead of
  // writing after the "]".
  golib::error close() {
    std::lock_guard lock(mu_);
    if (!file_)
      return nullptr;
    golib::error err = file_->Write("]").err;
    golib::error cerr = file_->Close();
    file_.reset();
    return err ? err : cerr;
  }

  // Counts from 1, so thread 0 stays with the context that Start made.
  uint64_t nextTID() { return ++tid_; }
  uint64_t nextFlowID() { return ++flow_; }

private:
  std::mutex mu_;
  std::unique_ptr<golib::os::File> file_;
  int64_t events_ = 0;
  std::atomic<uint64_t> tid_{0}, flow_{0};
};

namespace {

struct traceContext {
  std::shared_ptr<tracer> t;
  uint64_t tid = 0;
};
const golib::context::Key<traceContext> traceKey;

const traceContext* getTraceContext(const golib::context::Context& ctx) {
  if (!traceStarted.load(std::memory_order_acquire))
    return nullptr;
  const traceContext* tc = ctx.Value(traceKey);
  return tc && tc->t ? tc : nullptr;
}

double micros(int64_t ns) {
  return static_cast<double>(ns) / 1000;
}

} // namespace

void Span::Done() {
  if (!t)
    return;
  // Kept in the span because Flow reads it later as the time its arrow leaves.
  end = now();
  traceviewer::Event ev;
  ev.Name = name;
  ev.Phase = "E";
  ev.Time = micros(end);
  ev.TID = tid;
  t->writeEvent(ev);
}

StartResult Start(const golib::context::Context& ctx, std::string_view file) {
  traceStarted.store(true, std::memory_order_release);
  if (file.empty())
    return {ctx, nullptr, golib::errors::New("no trace file supplied")};
  auto [f, err] = golib::os::Create(file);
  if (err)
    return {ctx, nullptr, err};
  auto t = std::make_shared<tracer>(std::move(f));
  auto out = golib::context::WithValue(ctx, traceKey, traceContext{t, 0});
  return {out, [t] { return t->close(); }, nullptr};
}

SpanResult StartSpan(const golib::context::Context& ctx, std::string_view name) {
  const traceContext* tc = getTraceContext(ctx);
  if (!tc)
    return {ctx, nullptr};
  auto s = std::make_shared<Span>();
  Span& sp = *s;
  sp.t = tc->t;
  sp.name = std::string(name);
  sp.tid = tc->tid;
  sp.start = now();
  traceviewer::Event ev;
  ev.Name = sp.name;
  ev.Phase = "B";
  ev.Time = micros(sp.start);
  ev.TID = sp.tid;
  tc->t->writeEvent(ev);
  return {golib::context::WithValue(ctx, traceKey, traceContext{tc->t, tc->tid}), s};
}

golib::context::Context StartGoroutine(const golib::context::Context& ctx) {
  const traceContext* tc = getTraceContext(ctx);
  if (!tc)
    return ctx;
  return golib::context::WithValue(ctx, traceKey, traceContext{tc->t, tc->t->nextTID()});
}

void Flow(const golib::context::Context& ctx, const SpanPtr& from, const SpanPtr& to) {
  const traceContext* tc = getTraceContext(ctx);
  if (!tc || !from || !to)
    return;
  const Span& a = *from;
  const Span& b = *to;
  uint64_t id = tc->t->nextFlowID();
  traceviewer::Event s;
  s.Name = a.name + " -> " + b.name;
  s.Category = "flow";
  s.ID = id;
  // a.end is 0 until a's Done has run, so the source span has to be finished before this call; of
  // b just the start is needed.
  s.Time = micros(a.end);
  s.Phase = "s";
  s.TID = a.tid;
  tc->t->writeEvent(s);
  // The copy keeps name, category and ID; the shared ID ties the two halves of the flow together.
  traceviewer::Event f = s;
  f.Time = micros(b.start);
  f.Phase = "f";
  f.TID = b.tid;
  f.BindPoint = "e";
  tc->t->writeEvent(f);
}

} // namespace trace
