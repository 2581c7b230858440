// The go command's own execution trace: named spans on numbered threads and flows between
// them, written as a JSON array of trace events. Without a started trace every call does
// nothing beyond one atomic load.
#pragma once

#include "golib/context/context.h"
#include "golib/errors/errors.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace trace {

class tracer;

// One named span; null when no trace is active. Its fields are the tracer's.
struct Span {
  // Ends the span.
  void Done();

  std::shared_ptr<tracer> t;
  std::string name;
  uint64_t tid = 0;
  int64_t start = 0, end = 0; // nanoseconds since the Unix epoch
};
using SpanPtr = std::shared_ptr<Span>;

struct StartResult {
  golib::context::Context ctx;
  std::function<golib::error()> close; // writes the closing "]" and closes the file
  golib::error err;
};
// Starts a trace into the named file (created or truncated).
StartResult Start(const golib::context::Context& ctx, std::string_view file);

struct SpanResult {
  golib::context::Context ctx;
  SpanPtr span;
};
// Starts a span on ctx's thread; a null span when no trace is active.
SpanResult StartSpan(const golib::context::Context& ctx, std::string_view name);

// A context whose spans go on a thread of their own, for work handed to another task.
golib::context::Context StartGoroutine(const golib::context::Context& ctx);

// Draws a flow from the end of one span to the start of another (still in progress).
void Flow(const golib::context::Context& ctx, const SpanPtr& from, const SpanPtr& to);

} // namespace trace
