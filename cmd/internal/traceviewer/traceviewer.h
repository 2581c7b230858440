// The JSON records of the trace-event format that trace viewers read.
#pragma once

#include "golib/reflect/reflect.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace traceviewer {

struct Frame {
  std::string Name;
  int Parent = 0;
  static void Describe(golib::reflect::Record<Frame>& r);
};

struct Event {
  std::string Name;
  std::string Phase;
  std::string Scope;
  double Time = 0;
  double Dur = 0;
  uint64_t PID = 0;
  uint64_t TID = 0;
  uint64_t ID = 0;
  std::string BindPoint;
  int Stack = 0;
  int EndStack = 0;
  // The arguments shown with the event; the go command's own trace writes none.
  std::optional<std::map<std::string, std::string>> Arg;
  std::string Cname;
  std::string Category;
  static void Describe(golib::reflect::Record<Event>& r);
};

struct Data {
  std::vector<std::shared_ptr<Event>> Events;
  std::map<std::string, Frame> Frames;
  std::string TimeUnit;
  static void Describe(golib::reflect::Record<Data>& r);
};

} // namespace traceviewer
