// One million short diagnostics formatted with the format engine in a printer that wraps at
// 80 columns behind a prefix, each flushed to /dev/null. Every message's chunk array, tokens
// and argument text are released in one step when it is output, so the resident set must
// not grow with the number of messages: the counters report peak RSS and its growth after
// the first thousand messages.
#include "libpp/pretty-print/format.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_format_wrapped_messages(benchmark::State& state) {
  FILE* sink = std::fopen("/dev/null", "w");
  pretty_printer pp(80);
  pp.m_buffer->m_stream = sink;
  static const int columns[] = {3, 14, 15};
  long rss_warm = 0; // after the first thousand messages: buffers and chunks are in place
  long messages = 0;
  for (auto _ : state) {
    pp_replace_prefix(&pp, strdup("src/module/file.cc:123:45: error: "));
    pp_print_formatted(&pp,
                       "%qs was not declared in this scope; did you mean %qs? "
                       "candidate %d of %u at columns %Z, see %<-Wshadow%>",
                       "counter_value", "counter_values", static_cast<int>(messages & 7), 8u,
                       columns, 3u);
    pp_newline_and_flush(&pp);
    if (++messages == 1000)
      rss_warm = peak_rss_kib();
  }
  state.counters["messages_per_s"] =
      benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
  state.counters["peak_rss_kib"] = static_cast<double>(peak_rss_kib());
  state.counters["rss_growth_kib"] = static_cast<double>(peak_rss_kib() - rss_warm);
  std::fclose(sink);
  pp.m_buffer->m_stream = stderr;
}
BENCHMARK(BM_format_wrapped_messages)->Iterations(1000000)->Unit(benchmark::kMillisecond);

} // namespace
