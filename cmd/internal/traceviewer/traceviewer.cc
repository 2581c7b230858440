/*
 * Maps the trace records to the short JSON keys that trace viewers expect, one Describe per
 * record, with Data as the outermost object holding the events and stack frames.
 */
#include "cmd/internal/traceviewer/traceviewer.h"

namespace traceviewer {

void Frame::Describe(golib::reflect::Record<Frame>& r) {
  r.Field("Name", &Frame::Name, "name");
  // A parent of 0 is left out, so 0 serves as "no parent".
  r.Field("Parent", &Frame::Parent, "parent,omitempty");
}

void Event::Describe(golib::reflect::Record<Event>& r) {
  r.Field("Name", &Event::Name, "name,omitempty");
  r.Field("Phase", &Event::Phase, "ph");
  r.Field("Scope", &Event::Scope, "s,omitempty");
  // Written even when zero, as are pid and tid, so an event at time 0 still carries its time
  // stamp.
  r.Field("Time", &Event::Time, "ts");
  r.Field("Dur", &Event::Dur, "dur,omitempty");
  r.Field("PID", &Event::PID, "pid");
  r.Field("TID", &Event::TID, "tid");
  r.Field("ID", &Event::ID, "id,omitempty");
  r.Field("BindPoint", &Event::BindPoint, "bp,omitempty");
  r.Field("Stack", &Event::Stack, "sf,omitempty");
  r.Field("EndStack", &Event::EndStack, "esf,omitempty");
  r.Field("Arg", &Event::Arg, "args,omitempty");
  r.Field("Cname", &Event::Cname, "cname,omitempty");
  r.Field("Category", &Event::Category, "cat,omitempty");
}

void Data::Describe(golib::reflect::Record<Data>& r) {
  r.Field("Events", &Data::Events, "traceEvents");
  r.Field("Frames", &Data::Frames, "stackFrames");
  r.Field("TimeUnit", &Data::TimeUnit, "displayTimeUnit");
}

} // namespace traceviewer
