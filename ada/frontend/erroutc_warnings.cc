// Unit Erroutc: warning control. Pragma Warnings Off and On record ranges of source where
// warnings are off (Warnings) and patterns that suppress matching messages in a range or
// everywhere (Specific_Warnings); the posting units ask the queries here before they store a
// warning. Both tables are searched linearly: they hold one row per pragma.
#include "ada/frontend/csets.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/sinput.h"

#include <cstring>

namespace Erroutc {

namespace {

// L, or the instantiation location of its file, or that one's, and so on outward, lies in
// START .. STOP. A location of an instance also counts where its generic template's text lies
// in the range, so that pragma Warnings in a generic covers its instances (the pragmas of the
// instance copies themselves are ignored). No_Location lies in no range.
bool In_Range(Source_Ptr l, Source_Ptr start, Source_Ptr stop) {
  auto inside = [&](Source_Ptr p) { return start <= p && p <= stop; };
  while (l != Types::No_Location) {
    if (inside(l))
      return true;
    if (l < 0) // the predefined locations belong to no instance
      return false;
    const Source_Ptr instantiation = Sinput::Instantiation_Location(l);
    if (instantiation != Types::No_Location && inside(Sinput::Location_In_Template(l)))
      return true;
    l = instantiation;
  }
  return false;
}

bool In_Instance(Source_Ptr loc) {
  return loc >= 0 && Sinput::Instantiation_Location(loc) != Types::No_Location;
}

// The end of LOC's file (its end-of-file mark).
Source_Ptr End_Of_File(Source_Ptr loc) {
  return Sinput::Last_Source_Ptr(Sinput::Source_File_Index_Of(loc));
}

bool Ranges_Ignored(Source_Ptr loc) {
  return In_Instance(loc) || (Opt::Warning_Handling == Opt::Suppress && !Opt::Terse_Messages);
}

bool Fold_Equal(char a, char b) {
  return Csets::Fold_Lower[static_cast<unsigned char>(a)] ==
         Csets::Fold_Lower[static_cast<unsigned char>(b)];
}

} // namespace

void Open_Suppression_Range(Source_Ptr loc, Stringt::String_Id reason) {
  if (Ranges_Ignored(loc))
    return;
  if (Warnings.Last() >= 1) {
    const Suppression_Range& last = Warnings[Warnings.Last()];
    if (last.Start <= loc && loc <= last.Stop)
      return;
  }
  Warnings.Append({loc, End_Of_File(loc), reason});
}

void Close_Suppression_Range(Source_Ptr loc) {
  if (Ranges_Ignored(loc) || Warnings.Last() < 1)
    return;
  Suppression_Range& last = Warnings[Warnings.Last()];
  if (last.Start <= loc && loc <= last.Stop)
    last.Stop = loc;
}

Stringt::String_Id Suppression_Reason(Source_Ptr loc) {
  for (Int j = 1; j <= Warnings.Last(); ++j)
    if (In_Range(loc, Warnings[j].Start, Warnings[j].Stop))
      return Warnings[j].Reason;
  return Opt::Warning_Handling == Opt::Suppress ? Stringt::Empty_String_Id : Stringt::No_String_Id;
}

void Open_Specific_Suppression(Source_Ptr loc, std::string_view pattern, Stringt::String_Id reason,
                               bool config, bool used) {
  // The row owns its copy of the pattern until the process ends.
  char* copy = new char[pattern.size() + 1];
  std::memcpy(copy, pattern.data(), pattern.size());
  copy[pattern.size()] = '\0';
  Specific_Warnings.Append(
      {loc, End_Of_File(loc), reason, std::string_view(copy, pattern.size()), true, used, config});
}

bool Close_Specific_Suppression(Source_Ptr loc, std::string_view pattern) {
  const Source_File_Index file = Sinput::Source_File_Index_Of(loc);
  for (Int j = 1; j <= Specific_Warnings.Last(); ++j) {
    Specific_Suppression& s = Specific_Warnings[j];
    if (s.Pattern == pattern && s.Start < loc && s.Open &&
        Sinput::Source_File_Index_Of(s.Start) == file) {
      s.Stop = loc;
      s.Open = false;
      s.Config_Pragma = false;
      return false;
    }
  }
  return true;
}

Stringt::String_Id Specific_Suppression_Reason(Source_Ptr loc, std::string_view text,
                                               std::string_view tag) {
  for (Int j = 1; j <= Specific_Warnings.Last(); ++j) {
    Specific_Suppression& s = Specific_Warnings[j];
    if (!s.Config_Pragma && !In_Range(loc, s.Start, s.Stop))
      continue;
    if (Wildcard_Match(text, s.Pattern) || Wildcard_Match(tag, s.Pattern)) {
      s.Used = true;
      return s.Reason;
    }
  }
  return Stringt::No_String_Id;
}

bool Wildcard_Match(std::string_view s, std::string_view p) {
  std::size_t sp = 0, pp = 0;
  for (;;) {
    if (pp + 1 == p.size() && p[pp] == '*')
      return true;
    const bool s_done = sp == s.size(), p_done = pp == p.size();
    if (s_done || p_done)
      return s_done && p_done;
    if (p[pp] == '*') {
      // Every non-empty rest of S; the empty one is not tried (a final '*' matched above).
      for (std::size_t j = sp; j < s.size(); ++j)
        if (Wildcard_Match(s.substr(j), p.substr(pp + 1)))
          return true;
      return false;
    }
    if (!Fold_Equal(s[sp], p[pp]))
      return false;
    ++sp;
    ++pp;
  }
}

bool Text_Is_Warning_As_Error(std::string_view text) {
  for (const std::string& pattern : Opt::Warning_As_Error_Patterns)
    if (Wildcard_Match(text, pattern))
      return true;
  return false;
}

bool Message_Is_Warning_As_Error(const Message_Record& m) {
  return Text_Is_Warning_As_Error(m.Text) || Text_Is_Warning_As_Error(Warning_Tag(m));
}

} // namespace Erroutc
