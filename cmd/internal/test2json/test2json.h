// Turns the text a test binary prints (with -test.v) into JSON events, one compact object
// per line, so that tools can follow which test runs, what it printed and how it ended.
// Every event goes to the output in a single Write, so several converters may share one
// output that serialises whole writes.
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/reflect/reflect.h"
#include "golib/time/time.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace test2json {

// Bits of the converter's mode.
using Mode = int;
// Adds a time stamp to every event and elapsed seconds to result events.
inline constexpr Mode Timestamp = 1;

// One JSON event; fields are written in this order, the optional ones only when set.
struct event {
  std::shared_ptr<golib::time::Time> Time;
  std::string Action;
  std::string Package;
  std::string Test;
  std::shared_ptr<double> Elapsed;
  std::string Output;
  static void Describe(golib::reflect::Record<event>& r);
};

// A buffer of fixed capacity that hands on whole lines, and pieces of lines too long for it
// (never splitting a UTF-8 sequence).
class lineBuffer {
public:
  using Handler = void (*)(void* self, std::string_view);
  lineBuffer(size_t capacity, void* self, Handler line, Handler part)
      : cap_(capacity), self_(self), line_(line), part_(part) {
    b_.reserve(capacity);
  }
  void write(std::string_view b);
  void flush();

private:
  size_t cap_;
  std::string b_;
  bool mid_ = false; // in the middle of a line handed on in parts
  void* self_;
  Handler line_, part_;
};

class Converter : public golib::io::Writer {
public:
  Converter(golib::io::Writer& w, std::string pkg, Mode mode);

  // Feeds test output; always takes every byte.
  golib::io::IOResult Write(std::string_view b) override;
  // Records how the test process ended: "pass" without an error, else "fail".
  void Exited(const golib::error& err);
  // Flushes what is buffered and writes the final result event, when one is known.
  golib::error Close();

private:
  void handleInputLine(std::string_view line);
  void writeOutputEvent(std::string_view out);
  static void writeOutput(void* self, std::string_view out);
  void writeEvent(event& e);
  void flushReport(size_t depth);

  golib::io::Writer& w_;
  std::string pkg_;
  Mode mode_;
  golib::time::Time start_;
  std::string testName_;
  std::vector<event> report_; // pending result reports, outermost first
  std::string result_;
  lineBuffer input_;
  lineBuffer output_;
};

// A converter writing the events of package pkg to w.
std::unique_ptr<Converter> NewConverter(golib::io::Writer& w, std::string pkg, Mode mode);

} // namespace test2json
