// Unit Erroutc: the message store's operations: classifying templates, counting, deleting,
// de-duplicating, purging and walking the chain, and the debugging dump of one message.
#include "ada/frontend/erroutc.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"
#include "ada/frontend/stylesw.h"
#include "ada/rtl/exceptions.h"

namespace Erroutc {

namespace {

using Kind = Error_Msg_Type;
using WAE = Warning_As_Error_Kind;

// Style messages are counted and promoted like warnings, so the counting and same-line rules ask
// this instead of testing Kind::Warning alone.
bool Is_Warning_Or_Style(Kind k) {
  return k == Kind::Warning || k == Kind::Style;
}

// The characters accepted alone between two marks, as in "?x?". A dot or an underscore is not
// among them, because those open the longer form "?.x?".
bool Is_Tag_Character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' ||
         c == '*';
}

// A template's prefix counts only when something follows it.
bool Has_Prefix(std::string_view text, std::string_view prefix) {
  return text.size() > prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// A message to purge: flagged strictly between the bounds.
bool In_Purge_Range(Message_Id e, Source_Ptr from, Source_Ptr to) {
  // A message flagged exactly on a bound stays: with bounds 100 and 200, positions 101 to 199 are
  // purged.
  return from < Error[e].Sptr.Ptr && Error[e].Sptr.Ptr < to;
}

// No_Message is tested first because table rows count from 1, so index 0 must not be looked up.
bool Is_Continuation(Message_Id e) {
  return e != No_Message && Error[e].Msg_Cont;
}

// Adds delta to the counters of the message's kind.
void Count(const Message_Record& m, Int delta) {
  // Posting passes 1 and removal passes -1 through the same switch, so a removal undoes its
  // posting as long as Kind and Warn_Err still hold what was counted.
  switch (m.Kind) {
  case Kind::Error:
    Total_Error_Count += delta;
    Serious_Error_Count += delta;
    break;
  case Kind::Non_Serious_Error:
    Total_Error_Count += delta;
    break;
  case Kind::Warning:
  case Kind::Style:
    Warning_Count += delta;
    // A promoted warning is in both counters; Warning_Count keeps it.
    if (m.Warn_Err != WAE::None)
      Warning_As_Error_Count += delta;
    break;
  case Kind::Info:
    Info_Count += delta;
    break;
  case Kind::Low_Check:
  case Kind::Medium_Check:
  case Kind::High_Check:
    Check_Count += delta;
    break;
  }
}

// The location dump lines are written to the current destination.
void Write_Location_Line(std::string_view label, Source_Ptr p) {
  Output::Write_String(label);
  Sinput::Write_Location(p);
  Output::Write_End_Of_Line();
}

} // namespace

// The enumerator's value is the index, so the strings must follow the declaration order of
// Error_Msg_Type: Low_Check is 5 and finds "LOW_CHECK".
std::string_view Image(Error_Msg_Type kind) {
  static constexpr std::string_view images[] = {
      "ERROR", "NON_SERIOUS_ERROR", "WARNING",      "STYLE",
      "INFO",  "LOW_CHECK",         "MEDIUM_CHECK", "HIGH_CHECK",
  };
  return images[static_cast<int>(kind)];
}

std::string_view Image(Warning_As_Error_Kind kind) {
  static constexpr std::string_view images[] = {"NONE", "FROM_PRAGMA", "FROM_WARN_AS_ERR",
                                                "FROM_RUN_TIME_AS_ERR"};
  return images[static_cast<int>(kind)];
}

// Resets the six tables only; the chain heads and the counters are left as they are.
void Start() {
  Location.Init();
  Edit.Init();
  Fix.Init();
  Error.Init();
  Warnings.Init();
  Specific_Warnings.Init();
}

void Classify_Template(std::string_view text) {
  const std::size_t n = text.size();
  // Reading past the end gives a null character, so the look-ahead at a mark near the end of the
  // template simply fails to match.
  auto at = [&](std::size_t j) { return j < n ? text[j] : '\0'; };

  // A continuation inherits kind, tag and the remaining flags from the template classified before
  // it, so templates must be classified in posting order. The search for '#' is the one thing
  // redone.
  if (at(0) == '\\') {
    Msg_Has_Location_Insertion = false;
    for (std::size_t j = 0; j < n; ++j) {
      // A quote makes the next character literal, so "'#" is no location insertion.
      if (text[j] == '\'')
        ++j;
      else if (text[j] == '#')
        Msg_Has_Location_Insertion = true;
    }
    return;
  }

  // A main template starts from a clean state, or it would inherit the previous message's kind and
  // tag. A bare "info: " with nothing after it stays Kind::Error.
  Msg_Kind = Kind::Error;
  Msg_Warning_Tag = No_Tag;
  Msg_Is_Unconditional = false;
  Msg_Is_Runtime_Raise = false;
  if (Has_Prefix(text, "(style) "))
    Msg_Kind = Kind::Style;
  else if (Has_Prefix(text, "info: "))
    Msg_Kind = Kind::Info;
  else if (Has_Prefix(text, "high: "))
    Msg_Kind = Kind::High_Check;
  else if (Has_Prefix(text, "medium: "))
    Msg_Kind = Kind::Medium_Check;
  else if (Has_Prefix(text, "low: "))
    Msg_Kind = Kind::Low_Check;

  Msg_Has_Double_Exclam = false;
  Msg_Has_Error_Code = false;
  Msg_Has_Location_Insertion = false;
  for (std::size_t j = 0; j < n;) {
    char c = text[j];
    if (c == '\'') {
      j += 2;
    } else if (c == '!') {
      Msg_Is_Unconditional = true;
      // A double mark sets both flags, since it is unconditional as well.
      if (at(j + 1) == '!') {
        Msg_Has_Double_Exclam = true;
        j += 2;
      } else {
        ++j;
      }
    } else if (c == '#') {
      Msg_Has_Location_Insertion = true;
      ++j;
    } else if (c == '|') {
      Msg_Kind = Kind::Non_Serious_Error;
      ++j;
    } else if (c == '[' && at(j + 1) == ']') {
      Msg_Has_Error_Code = true;
      j += 2;
    } else if (c == '?' || (c == '<' && Msg_Insert_Warn)) {
      if (Msg_Kind != Kind::Style && Msg_Kind != Kind::Info)
        Msg_Kind = Kind::Warning;
      char x = at(j + 1), y = at(j + 2);
      if (x == c) {
        Msg_Warning_Tag = {'?', ' '};
        j += 2;
      } else if (j + 2 < n && y == c) {
        // Once the same mark is found two positions on, the character between must be a tag, so
        // "?-?" fails here instead of being read as two lone marks.
        Ada::Assertions::Assert(Is_Tag_Character(x), "erroutc:1066");
        Msg_Warning_Tag = {x, ' '};
        j += 3;
      } else if (j + 3 < n && at(j + 3) == c) {
        Ada::Assertions::Assert((x == '.' || x == '_') && y >= 'a' && y <= 'z', "erroutc:1066");
        Msg_Warning_Tag = {x, y};
        j += 4;
      } else {
        // A lone mark also clears a tag recorded earlier in the same template.
        Msg_Warning_Tag = No_Tag;
        ++j;
      }
    } else {
      ++j;
    }
  }
}

// P is already past the opening mark. In "a?w? b" with P = 2, 'w' is followed by the closing mark
// at 3, so the result is 4. A malformed tag leaves P unchanged here, where Classify_Template would
// fail its assertion.
std::size_t Skip_Warning_Tag(std::string_view t, std::size_t p, char c) {
  auto at = [&](std::size_t j) { return j < t.size() ? t[j] : '\0'; };
  auto lower = [](char x) { return x >= 'a' && x <= 'z'; };
  auto upper = [](char x) { return x >= 'A' && x <= 'Z'; };
  const char x = at(p);
  if (x == c)
    return p + 1;
  if (at(p + 1) == c && (x == '$' || x == '*' || (x >= '0' && x <= '9') || upper(x) || lower(x)))
    return p + 2;
  if (at(p + 2) == c && (x == '.' || x == '_') && lower(at(p + 1)))
    return p + 3;
  return p;
}

void Increase_Counts(Message_Id e) {
  const Message_Record& m = Error[e];
  Count(m, 1);
  if (!Is_Warning_Or_Style(m.Kind) || m.Warn_Err == WAE::None)
    return;
  // The group of a promoted continuation is promoted with it: back to its main message.
  WAE reason = m.Warn_Err;
  // The walk goes back over table rows, not over the chain, so E must be the newest row and its
  // group must lie directly before it. Rows already promoted are not counted again: a main message
  // with two continuations, the last one promoted, adds 1 in Count and 2 here.
  for (Message_Id k = Error.Last(); k >= 1; --k) {
    Message_Record& visited = Error[k];
    if (visited.Warn_Err == WAE::None) {
      visited.Warn_Err = reason;
      ++Warning_As_Error_Count;
    }
    if (!visited.Msg_Cont)
      break;
  }
}

void Decrease_Counts(Message_Id e) {
  // Deleted is not looked at, so a second call for the same message would subtract it twice.
  Count(Error[e], -1);
}

void Delete_Message(Message_Id del, Message_Id keep) {
  Message_Id d = del, k = keep;
  for (;;) {
    // The row stays linked in the chain; the walkers pass over it by this flag.
    Error[d].Deleted = true;
    Decrease_Counts(d);
    if (k != No_Message) {
      // Texts may differ by an ", instance" tail and still be duplicates; the survivor takes the
      // shorter one, without the tail.
      if (Error[d].Text.size() < Error[k].Text.size())
        Error[k].Text = Error[d].Text;
      k = Error[k].Next;
    }
    d = Error[d].Next;
    if (!Is_Continuation(d))
      return;
  }
}

bool Same_Text(Message_Id m1, Message_Id m2) {
  std::string_view t1 = Error[m1].Text, t2 = Error[m2].Text;
  if (t1 == t2)
    return true;
  std::string_view shorter = t1.size() < t2.size() ? t1 : t2;
  std::string_view longer = t1.size() < t2.size() ? t2 : t1;
  constexpr std::string_view instance = ", instance";
  return longer.size() > shorter.size() + instance.size() &&
         longer.substr(0, shorter.size()) == shorter &&
         longer.substr(shorter.size(), instance.size()) == instance;
}

void Remove_Duplicate(Message_Id m1, Message_Id m2) {
  // Comparison starts from live main messages; continuations are judged together with their main
  // message below.
  if (Error[m1].Msg_Cont || Error[m2].Msg_Cont || Error[m1].Deleted || Error[m2].Deleted ||
      !Same_Text(m1, m2))
    return;
  Message_Id l1 = m1, l2 = m2;
  for (;;) {
    Message_Id n1 = Error[l1].Next, n2 = Error[l2].Next;
    // Both groups are walked in step, and the one that runs out first is deleted, which gives
    // Delete_Message a survivor with at least as many continuations. With equal lengths M1 goes.
    if (!Is_Continuation(n1)) {
      Delete_Message(m1, m2);
      return;
    }
    if (!Is_Continuation(n2)) {
      Delete_Message(m2, m1);
      return;
    }
    // One differing continuation keeps both groups whole.
    if (!Same_Text(n1, n2))
      return;
    l1 = n1;
    l2 = n2;
  }
}

void Purge_Range(Source_Ptr from, Source_Ptr to) {
  // The head has no predecessor to relink, so purged messages at the front are dropped by moving
  // First_Message.
  while (First_Message != No_Message && In_Purge_Range(First_Message, from, to)) {
    Decrease_Counts(First_Message);
    First_Message = Error[First_Message].Next;
  }
  for (Message_Id e = First_Message; e != No_Message; e = Error[e].Next) {
    // E stays in place while its successor is re-read, so a run of neighbouring purged messages is
    // unlinked before E moves on.
    for (Message_Id n = Error[e].Next; n != No_Message && In_Purge_Range(n, from, to);
         n = Error[e].Next) {
      Decrease_Counts(n);
      Error[n].Deleted = true;
      Error[e].Next = Error[n].Next;
    }
  }
  // The posting's fast path links after Last_Message: it must name a message still linked.
  Last_Message = First_Message;
  if (Last_Message != No_Message)
    while (Error[Last_Message].Next != No_Message)
      Last_Message = Error[Last_Message].Next;
}

bool Same_Line_Redundant(Message_Id prev, Message_Id cur) {
  if (prev == No_Message)
    return false;
  const Message_Record& p = Error[prev];
  const Message_Record& c = Error[cur];
  if (p.Line != c.Line || p.Sfile != c.Sfile || c.Uncond || c.Msg_Cont)
    return false;
  auto lenient = [](Kind k) { return k == Kind::Non_Serious_Error || Is_Warning_Or_Style(k); };
  // A lenient PREV covers a lenient CUR alone: a warning after an error on the line is redundant,
  // an error after a warning is not.
  return !lenient(p.Kind) || lenient(c.Kind);
}

Message_Id Next_Main_Message(Message_Id e) {
  if (e == No_Message)
    return No_Message;
  Message_Id n = Error[e].Next;
  // Continuations are passed over even when undeleted, unlike in Next_Undeleted_Message.
  while (n != No_Message && (Error[n].Deleted || Error[n].Msg_Cont))
    n = Error[n].Next;
  return n;
}

Message_Id Next_Continuation(Message_Id e) {
  // E must be a real message. A deleted continuation is returned too, since Deleted is not tested.
  Message_Id n = Error[e].Next;
  return Is_Continuation(n) ? n : No_Message;
}

Message_Id Next_Undeleted_Message(Message_Id e) {
  if (e == No_Message)
    return No_Message;
  Message_Id n = Error[e].Next;
  while (n != No_Message && Error[n].Deleted)
    n = Error[n].Next;
  return n;
}

Labeled_Span_Id Primary_Span(const Message_Record& e) {
  for (Labeled_Span_Id s = e.Locations; s != 0; s = Location[s].Next)
    if (Location[s].Is_Primary)
      return s;
  return 0;
}

bool Has_Errors() {
  // Plain warnings, info and check messages do not make this true; a promoted warning does.
  return Total_Error_Count != 0 || Warning_As_Error_Count != 0;
}

Source_Ptr Message_Location(Message_Id e) {
  return Error[e].Sptr.Ptr;
}

Message_Id Current_Message_Id() {
  return Current_Message;
}

void Report_Node_Id(Types::Node_Id node) {
  if (!Debug::Debug_Flag_1)
    return;
  Output::Write_String("*** following error message posted on node id = #");
  Output::Write_Integer(node);
  Output::Write_String(" ***");
  Output::Write_End_Of_Line();
}

void Dump_Message(Message_Id e) {
  const Message_Record& m = Error[e];
  Output::Debug_Write("Dumping error message, Id = ", e);
  Output::Debug_Write("  Text               = ", m.Text);
  Output::Debug_Write("  Next               = ", m.Next);
  Output::Debug_Write("  Prev               = ", m.Prev);
  Output::Debug_Write("  Sfile              = ", m.Sfile);
  Write_Location_Line("  Sptr               = ", m.Sptr.Ptr);
  Write_Location_Line("  Optr               = ", m.Optr.Ptr);
  Write_Location_Line("  Insertion_Sloc     = ", m.Insertion_Sloc);
  Output::Debug_Write("  Line               = ", m.Line);
  Output::Debug_Write("  Col                = ", static_cast<Int>(m.Col));
  Output::Debug_Write("  Kind               = ", Image(m.Kind));
  Output::Debug_Write("  Warn_Err           = ", Image(m.Warn_Err));
  std::string chars = "  Warn_Chr           = '";
  // The tag is two characters with no terminating null, so its length is given explicitly.
  chars.append(m.Warn_Chr.data(), 2).push_back('\'');
  Output::Debug_Write(std::string_view(chars));
  Output::Debug_Write("  Uncond             = ", m.Uncond);
  Output::Debug_Write("  Msg_Cont           = ", m.Msg_Cont);
  Output::Debug_Write("  Deleted            = ", m.Deleted);
  Output::Write_End_Of_Line();
}

bool Mode_In_Check_Active() {
  return Opt::Style_Checking && Stylesw::Style_Check_Mode_In;
}

} // namespace Erroutc
