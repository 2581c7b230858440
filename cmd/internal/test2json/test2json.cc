// The converter from test output to JSON events. Input is cut into lines by a 4096-byte
// buffer; each whole line is classified (updates, result reports, final results) and then
// passed, unchanged, through a 1024-byte output buffer whose pieces become output events.
#include "cmd/internal/test2json/test2json.h"

#include "golib/encoding/json/json.h"
#include "golib/fmt/fmt.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"
#include "golib/unicode/unicode.h"
#include "golib/unicode/utf8/utf8.h"

#include <algorithm>
#include <array>

namespace test2json {

namespace gt = golib::time;

void event::Describe(golib::reflect::Record<event>& r) {
  r.Field("Time", &event::Time, ",omitempty");
  r.Field("Action", &event::Action);
  r.Field("Package", &event::Package, ",omitempty");
  r.Field("Test", &event::Test, ",omitempty");
  r.Field("Elapsed", &event::Elapsed, ",omitempty");
  r.Field("Output", &event::Output, ",omitempty");
}

namespace {

constexpr size_t inBuffer = 4096;
constexpr size_t outBuffer = 1024;

constexpr std::array<std::string_view, 3> updates = {"=== RUN   ", "=== PAUSE ", "=== CONT  "};
constexpr std::array<std::string_view, 4> reports = {
    "--- PASS: ", "--- FAIL: ", "--- SKIP: ", "--- BENCH: "};
constexpr std::string_view skipLinePrefix = "?   \t";
constexpr std::string_view skipLineSuffix = "\t[no test files]\n";

bool hasPrefix(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}
bool hasSuffix(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// Whether b is a benchmark's name: "Benchmark" alone or followed by something other than a
// lower-case letter (so "Benchmarking" is ordinary text).
bool isBenchmarkName(std::string_view b) {
  constexpr std::string_view bench = "Benchmark";
  if (!hasPrefix(b, bench))
    return false;
  if (b.size() == bench.size())
    return true;
  golib::utf8::Decoded d = golib::utf8::DecodeRuneInString(b.substr(bench.size()));
  return !golib::unicode::IsLower(d.r);
}

// The length of the longest prefix of b that ends on a UTF-8 sequence boundary: an
// incomplete multi-byte sequence at the end (at most 3 bytes) is left out.
size_t trimUTF8(std::string_view b) {
  for (size_t i = 1; i < size_t(golib::utf8::UTFMax) && i <= b.size(); i++) {
    unsigned char c = static_cast<unsigned char>(b[b.size() - i]);
    if (!golib::utf8::RuneStart(c))
      continue;
    size_t want = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (i < want)
      return b.size() - i;
    break;
  }
  return b.size();
}

} // namespace

void lineBuffer::write(std::string_view b) {
  while (!b.empty()) {
    size_t m = std::min(cap_ - b_.size(), b.size());
    b_.append(b.data(), m);
    b.remove_prefix(m);

    std::string_view buf = b_;
    size_t i = 0;
    while (i < buf.size()) {
      size_t j = buf.find('\n', i);
      if (j == std::string_view::npos) {
        // A benchmark's name is shown as soon as its tab arrives, before its result.
        if (!mid_) {
          size_t t = buf.find('\t', i);
          if (t != std::string_view::npos) {
            std::string_view name = buf.substr(i, t - i);
            while (!name.empty() && name.back() == ' ')
              name.remove_suffix(1);
            if (isBenchmarkName(name)) {
              part_(self_, buf.substr(i, t + 1 - i));
              mid_ = true;
              i = t + 1;
            }
          }
        }
        break;
      }
      size_t e = j + 1;
      if (mid_) {
        part_(self_, buf.substr(i, e - i));
        mid_ = false;
      } else {
        line_(self_, buf.substr(i, e - i));
      }
      i = e;
    }

    if (i == 0 && b_.size() == cap_) {
      // The whole buffer is a piece of a line too long for it.
      size_t t = trimUTF8(b_);
      part_(self_, std::string_view(b_).substr(0, t));
      b_.erase(0, t);
      mid_ = true;
    }
    if (i > 0)
      b_.erase(0, i);
  }
}

void lineBuffer::flush() {
  if (!b_.empty()) {
    // Must be a line without a newline: hand it on as a piece.
    std::string rest;
    rest.swap(b_);
    part_(self_, rest);
  }
}

Converter::Converter(golib::io::Writer& w, std::string pkg, Mode mode)
    : w_(w), pkg_(std::move(pkg)), mode_(mode), start_(gt::Now()),
      input_(
          inBuffer, this,
          [](void* self, std::string_view l) { static_cast<Converter*>(self)->handleInputLine(l); },
          [](void* self, std::string_view l) { static_cast<Converter*>(self)->output_.write(l); }),
      output_(outBuffer, this, &Converter::writeOutput, &Converter::writeOutput) {}

std::unique_ptr<Converter> NewConverter(golib::io::Writer& w, std::string pkg, Mode mode) {
  return std::make_unique<Converter>(w, std::move(pkg), mode);
}

golib::io::IOResult Converter::Write(std::string_view b) {
  input_.write(b);
  return {b.size(), nullptr};
}

void Converter::Exited(const golib::error& err) {
  result_ = err ? "fail" : "pass";
}

void Converter::writeOutput(void* self, std::string_view out) {
  event e;
  e.Action = "output";
  e.Output = std::string(out);
  static_cast<Converter*>(self)->writeEvent(e);
}

void Converter::handleInputLine(std::string_view line) {
  // Final result.
  if (line == "PASS\n" || line == "FAIL\n" || hasPrefix(line, "FAIL\t")) {
    flushReport(0);
    writeOutputEvent(line);
    result_ = line == "PASS\n" ? "pass" : "fail";
    return;
  }
  if (hasPrefix(line, skipLinePrefix) && hasSuffix(line, skipLineSuffix) && report_.empty())
    result_ = "skip";

  std::string_view orig = line;
  bool ok = false, report = false;
  size_t indent = 0;
  for (std::string_view p : updates)
    if (hasPrefix(line, p)) {
      ok = true;
      break;
    }
  if (!ok) {
    while (hasPrefix(line, "    ")) {
      line.remove_prefix(4);
      indent++;
    }
    for (std::string_view p : reports)
      if (hasPrefix(line, p)) {
        ok = report = true;
        break;
      }
  }

  if (!ok) {
    // Output inside a reported test (indented under its report) belongs to that test.
    if (indent > 0 && indent <= report_.size())
      testName_ = report_[indent - 1].Test;
    writeOutputEvent(orig);
    return;
  }

  size_t i = report ? line.find(':') + 1 : updates[0].size();
  std::string action = golib::strings::ToLower(
      golib::strings::TrimSuffix(golib::strings::TrimSpace(line.substr(4, i - 4)), ":"));
  std::string_view name = golib::strings::TrimSpace(line.substr(i));

  event e;
  e.Action = action;
  if (report) {
    size_t p = name.find(" (");
    if (p != std::string_view::npos && hasSuffix(name, "s)")) {
      std::string_view secs = name.substr(p + 2, name.size() - 2 - (p + 2));
      auto [t, err] = golib::strconv::ParseFloat(secs, 64);
      if (!err && (mode_ & Timestamp))
        e.Elapsed = std::make_shared<double>(t);
      name = name.substr(0, p);
    }
    e.Test = std::string(name);
    if (indent > report_.size()) {
      // Not nested under a pending report: ordinary text.
      writeOutputEvent(orig);
      return;
    }
    flushReport(indent);
    report_.push_back(e);
    testName_ = e.Test;
    writeOutputEvent(orig);
    return;
  }

  // An update ends every pending report.
  e.Test = std::string(name);
  flushReport(0);
  testName_ = e.Test;
  if (action == "pause") {
    writeOutputEvent(orig);
    writeEvent(e);
  } else {
    writeEvent(e);
    writeOutputEvent(orig);
  }
}

// Output passes through the output buffer, which cuts it into events.
void Converter::writeOutputEvent(std::string_view out) {
  output_.write(out);
}

void Converter::flushReport(size_t depth) {
  testName_.clear();
  while (report_.size() > depth) {
    event e = std::move(report_.back());
    report_.pop_back();
    writeEvent(e);
  }
}

void Converter::writeEvent(event& e) {
  e.Package = pkg_;
  if (mode_ & Timestamp)
    e.Time = std::make_shared<gt::Time>(gt::Now());
  if (e.Test.empty())
    e.Test = testName_;
  auto [line, err] = golib::json::Marshal(e);
  if (err) {
    golib::io::WriteString(w_, golib::fmt::Sprintf("testjson internal error: %v\n", err));
    return;
  }
  line += '\n';
  w_.Write(line);
}

golib::error Converter::Close() {
  input_.flush();
  output_.flush();
  if (!result_.empty()) {
    event e;
    e.Action = result_;
    if (mode_ & Timestamp) {
      double dt = gt::Since(start_).Round(gt::Millisecond).Seconds();
      e.Elapsed = std::make_shared<double>(dt);
    }
    writeEvent(e);
  }
  return nullptr;
}

} // namespace test2json
