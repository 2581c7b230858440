// Unit Errout, its posting: whether a message is stored at all (ignored, suppressed, outside
// the main unit, a repeat of the same template in another instance), the context lines of a
// message inside an instance, the merge of a continuation into its message, the link into the
// chain in source order with the parser's cascade rule, the counts, the message limit, and the
// continuation that names a message's error code.
#include "ada/frontend/errout.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"
#include "ada/frontend/scans.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/tree/atree.h"
#include "ada/frontend/tree/nlists.h"
#include "ada/frontend/tree/sinfo_nodes.h"
#include "ada/frontend/warnsw.h"
#include "ada/rtl/exceptions.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Errout {

namespace {

using namespace Erroutc;
using Kind = Error_Msg_Type;

// Texts the store and Non_Instance_Msgs hold views of: they live, reachable, to the end.
std::vector<std::unique_ptr<char[]>> Kept_Texts;

// Each text has its own allocation, so the views stay valid when the vector grows and moves its
// pointers. The extra byte is zero, which leaves the text terminated for C use.
std::string_view Keep(std::string_view text) {
  Kept_Texts.push_back(std::make_unique<char[]>(text.size() + 1));
  std::memcpy(Kept_Texts.back().get(), text.data(), text.size());
  return {Kept_Texts.back().get(), text.size()};
}

Source_Span Span_Of(Source_Ptr p) {
  return {p, p, p};
}

// Orders by Sptr first and by Optr where those are equal; identical positions give false. Files
// are not compared, so the caller must have checked that they match.
bool Span_Before(const Message_Record& m, Source_Span sptr, Source_Span optr) {
  return m.Sptr.Ptr < sptr.Ptr || (m.Sptr.Ptr == sptr.Ptr && m.Optr.Ptr < optr.Ptr);
}

bool Is_Instance(Source_File_Index x) {
  return Sinput::Instantiation_Of_File(x) != Types::No_Location;
}

// The serious-error effect on the compilation and on the unit of the message.
void Mark_Unit(Kind kind, Source_Ptr at) {
  if (kind == Kind::Error) {
    // A serious error ends code generation for the whole compilation: the mode drops to semantic
    // checking and expansion is turned off. Nothing here turns them on again.
    if (Opt::Compile_Mode == Opt::Generate_Code) {
      Opt::Compile_Mode = Opt::Check_Semantics;
      Opt::Expansion_Enabled = false;
    }
    // An error can be posted before any unit is entered in the table, and then there is no unit to
    // mark.
    if (!Lib::Units.Is_Empty()) {
      Lib::Unit_Number u = Lib::Unit_Of_Location(at, false, false);
      if (u != Lib::No_Unit) {
        // State 1 is set outright, while 2 is set only over 0, so an error found in trial
        // semantics or a non-serious one never replaces a 1.
        if (!Opt::Trial_Semantics)
          Lib::Set_Error_State(u, 1);
        else if (Lib::Error_State_Of(u) == 0)
          Lib::Set_Error_State(u, 2);
      }
    }
    Warnsw::Check_Unreferenced = false;
    Warnsw::Check_Unreferenced_Formals = false;
  } else if (kind == Kind::Non_Serious_Error && !Lib::Units.Is_Empty()) {
    Lib::Unit_Number u = Lib::Unit_Of_Location(at, false, false);
    if (u != Lib::No_Unit && Lib::Error_State_Of(u) == 0)
      Lib::Set_Error_State(u, 2);
  }
}

// The message is dropped; a dropped main message takes its continuations with it.
void Kill() {
  Current_Message = No_Message;
  if (!Posting_Continuation)
    Previous_Message_Killed = true;
}

// A continuation joined to the text of the last message of the table.
void Merge_Continuation() {
  // Merging goes by the table, not the chain: the last message appended is the one being
  // continued, wherever Link placed it.
  const Message_Id last = Error.Last();
  Current_Message = last;
  Message_Record& old = Error[last];
  std::string_view buffer = Msg_Text();
  // A "(style) " or "info: " prefix is cut from the continuation, as it would otherwise land in
  // the middle of the joined text. The size tests require at least one character after the prefix.
  std::size_t m = 0;
  if (buffer.size() >= 9 && buffer.substr(0, 8) == "(style) ")
    m = 8;
  else if (buffer.size() >= 7 && buffer.substr(0, 6) == "info: ")
    m = 6;
  std::string text(old.Text);
  std::string rest(buffer.substr(m));
  if (Continuation_On_New_Line) {
    text += '\n';
  } else if (!rest.empty() && rest.front() == '(' && !buffer.empty() && buffer.back() == ')') {
    // Two parenthesized parts become one: "a (b)" and "(c)" give "a (b, c)", the closing
    // parenthesis turning into a comma and the opening one into a blank. If the old text does not
    // end in a parenthesis, "a" and "(c)" give "a (c)".
    if (!text.empty() && text.back() == ')') {
      text.back() = ',';
      rest.front() = ' ';
    } else {
      text += ' ';
    }
  } else {
    text += ", ";
  }
  text += rest;
  old.Text = Keep(text);
  // A warning continuation makes the whole message a warning. If it already was one, its tag is
  // replaced only when the continuation brings a tag.
  if (Msg_Kind == Kind::Warning) {
    if (old.Kind == Kind::Warning) {
      if (Msg_Warning_Tag != No_Tag)
        old.Warn_Chr = Msg_Warning_Tag;
    } else {
      old.Kind = Kind::Warning;
      old.Warn_Chr = Msg_Warning_Tag;
    }
  }
}

// Links message CUR into the chain in source order; false when it is a parser cascade.
bool Link(Message_Id cur) {
  const Message_Record& m = Error[cur];
  Message_Id prev = No_Message;
  Message_Id next = First_Message;
  // Shortcut for messages that arrive in source order: one that sorts after the last message of
  // the same file is linked directly behind it, without a walk from the head.
  if (Last_Message != No_Message && Error[Last_Message].Sfile == m.Sfile &&
      Span_Before(Error[Last_Message], m.Sptr, m.Optr)) {
    prev = Last_Message;
    next = Error[Last_Message].Next;
  } else {
    while (next != No_Message) {
      const Message_Record& z = Error[next];
      // The walk stops at the first message that sorts strictly after the new one, so messages at
      // equal positions keep their posting order. That is what holds a continuation behind its
      // message when both have the same spans.
      if (z.Sfile > m.Sfile ||
          (z.Sfile == m.Sfile &&
           (z.Sptr.Ptr > m.Sptr.Ptr || (z.Sptr.Ptr == m.Sptr.Ptr && z.Optr.Ptr > m.Optr.Ptr))))
        break;
      prev = next;
      next = z.Next;
    }
  }
  // While parsing, a message that Same_Line_Redundant rejects stays in the table but is not linked
  // or counted. Setting Previous_Message_Killed makes its continuations go the same way.
  if (prev != No_Message && !Lib::Past_Parsing && !Opt::Report_All_Errors &&
      Same_Line_Redundant(prev, cur)) {
    Ada::Assertions::Assert(!m.Msg_Cont, "errout:1617");
    Previous_Message_Killed = true;
    return false;
  }
  if (prev == No_Message)
    First_Message = cur;
  else
    Error[prev].Next = cur;
  Error[cur].Next = next;
  if (next == No_Message)
    Last_Message = cur;
  // A linked main message clears the flag a dropped one has left, so that its own continuations
  // are accepted again.
  if (!Posting_Continuation)
    Previous_Message_Killed = false;
  return true;
}

// Runs once for the message and a second time if the message has an error code. SPTR is where the
// message is shown and sorted, OPTR where it arose; the two differ only inside an instance.
void Error_Msg_Internal(std::string_view templ, Source_Span sptr, Source_Span optr, bool cont,
                        const Message_Options& options) {
  Ada::Assertions::Assert(!templ.empty() && templ.front() != ' ' && templ.back() != ' ',
                          "errout:1230");
  // The error code's continuation carries no code, label, spans or fixes of its own.
  const Message_Options none;
  const Message_Options* parts = &options;
  for (;;) {
    Posting_Continuation = cont;
    // Cleared before Set_Msg_Text and read after it, so that what an earlier message inserted has
    // no influence on this one.
    Continuation_On_New_Line = Error_Node_Inserted = Internal_Name_Seen = false;
    Set_Msg_Text(templ, sptr.Ptr);

    if (Previous_Message_Killed && Posting_Continuation)
      return;
    // A message that names a node already in error is dropped as a likely consequence, unless it
    // is a warning, is unconditional or all errors are wanted. One with an internal name is
    // dropped only once some error has been counted.
    if ((Error_Node_Inserted && !Opt::Report_All_Errors && Msg_Kind != Kind::Warning &&
         !Msg_Is_Unconditional) ||
        (Internal_Name_Seen && !Opt::Report_All_Errors && Total_Error_Count != 0)) {
      if (!Posting_Continuation)
        Previous_Message_Killed = true;
      return;
    }
    if (Msg_Kind == Kind::Warning) {
      if (Suppression_Reason(optr.Ptr) != Stringt::No_String_Id ||
          Suppression_Reason(sptr.Ptr) != Stringt::No_String_Id) {
        Current_Message = No_Message;
        return;
      }
      // A warning outside the extended main source is kept only if there is no tree for the main
      // unit, it belongs to an instance in the main unit's code, the debug flag asks for it or its
      // template has the double exclamation mark.
      const bool stays = Lib::Within_Extended_Main_Source(sptr.Ptr) ||
                         Lib::Cunit_Of(Lib::Main_Unit) == Types::Empty ||
                         (Lib::Within_Extended_Main_Code(sptr.Ptr) && Warning_In_Instance) ||
                         Debug::Debug_Flag_GG || Msg_Has_Double_Exclam;
      if (!stays) {
        Kill();
        return;
      }
    } else if (Msg_Kind == Kind::Info) {
      if (Opt::Suppress_Info_Messages) {
        Current_Message = No_Message;
        return;
      }
      if (!Lib::Within_Extended_Main_Source(sptr.Ptr) && !Msg_Has_Double_Exclam) {
        Kill();
        return;
      }
    }
    // Ignored errors leave no message, but a serious one still marks its unit and stops code
    // generation.
    if (Ignore_Errors_Depth > 0) {
      if (Msg_Kind == Kind::Error)
        Mark_Unit(Msg_Kind, sptr.Ptr);
      return;
    }
    if (Opt::Message_Line_Length != 0 && Posting_Continuation && !Error.Is_Empty()) {
      Merge_Continuation();
      return;
    }

    Labeled_Span primary = Empty_Labeled_Span;
    primary.Label = parts->Label.empty() ? std::string_view() : Keep(parts->Label);
    // A continuation with an inserted location points its primary span there instead of at the
    // message's own place.
    primary.Span =
        Posting_Continuation && Msg_Has_Location_Insertion ? Span_Of(Msg_Insert_Location) : sptr;
    Location.Append(primary);
    const Labeled_Span_Id first_span = Location.Last();
    for (const Labeled_Span& s : parts->Spans) {
      // The link is set to the index the next Append will use. If the primary span is entry 7 and
      // there are two more, 7 points to 8 before 8 is appended, and 8 to 9 before 9 is.
      Location[Location.Last()].Next = Location.Last() + 1;
      Location.Append(s);
    }
    // Zero means there are no entries. The first one has no predecessor to link from, so it is
    // only remembered.
    Fix_Id first_fix = 0;
    for (const Fix_Record& f : parts->Fixes) {
      if (first_fix != 0)
        Fix[Fix.Last()].Next = Fix.Last() + 1;
      Fix.Append(f);
      if (first_fix == 0)
        first_fix = Fix.Last();
    }

    Message_Record m;
    m.Text = Keep(Msg_Text());
    m.Sfile = Sinput::Source_File_Index_Of(sptr.Ptr);
    m.Sptr = sptr;
    m.Optr = optr;
    m.Insertion_Sloc = Msg_Has_Location_Insertion ? Msg_Insert_Location : Types::No_Location;
    m.Line = Sinput::Physical_Line_Number(sptr.Ptr);
    m.Col = static_cast<int16_t>(Sinput::Column_Number_Of(sptr.Ptr));
    m.Warn_Err_Exempt = Posting_Warn_Err_Exempt;
    m.Warn_Chr = Msg_Warning_Tag;
    m.Uncond = Msg_Is_Unconditional;
    m.Msg_Cont = Posting_Continuation;
    m.Kind = Msg_Kind;
    m.Switch = Switch_Of_Tag(Msg_Kind, Msg_Warning_Tag);
    m.Diagnostic = parts->Error_Code;
    m.Locations = first_span;
    m.Fixes = first_fix;
    if (Msg_Kind == Kind::Warning || Msg_Kind == Kind::Style) {
      if (Message_Is_Warning_As_Error(m))
        m.Warn_Err = Warning_As_Error_Kind::From_Pragma;
      else if (Opt::Warning_Handling == Opt::Treat_Run_Time_Warnings_As_Errors &&
               Msg_Is_Runtime_Raise)
        m.Warn_Err = Warning_As_Error_Kind::From_Run_Time_As_Err;
      else if (Opt::Warning_Handling == Opt::Treat_As_Error && !Posting_Warn_Err_Exempt)
        m.Warn_Err = Warning_As_Error_Kind::From_Warn_As_Err;
    }
    Error.Append(m);
    const Message_Id cur = Error.Last();
    Current_Message = cur;

    // In these debug modes the message is written at once and does not enter the chain. Its Next
    // is cleared so that nothing else is written with it; the counts below still include it.
    if (Debug::Debug_Flag_OO || Debug::Debug_Flag_1) {
      Output::Write_End_Of_Line();
      List_Source_Line(m.Line, m.Sfile, true);
      Error[cur].Next = No_Message;
      Write_Line_Messages(cur);
    } else if (!Link(cur)) {
      return;
    }
    Increase_Counts(cur);

    Mark_Unit(Msg_Kind, sptr.Ptr);
    if (Msg_Kind == Kind::Warning && !Posting_Continuation)
      Last_Warning_Message = cur;

    // The limit takes effect after the message is stored and counted, so with a limit of 5 the
    // fifth warning is still output. Reaching the limit of errors ends the compilation by
    // exception.
    if (Opt::Error_Limit != 0) {
      if (Warning_Count == Opt::Error_Limit)
        Opt::Warning_Handling = Opt::Suppress;
      if (Total_Error_Count == Opt::Error_Limit)
        Ada::Exceptions::Raise_Exception(Types::Unrecoverable_Error, "errout:1677");
    }

    if (!Msg_Has_Error_Code)
      return;
    // The code's continuation keeps the kind and flags of the message it follows.
    Msg_Has_Error_Code = Msg_Has_Location_Insertion = Msg_Has_Double_Exclam = false;
    // The leading backslash marks a continuation. Msg_Has_Error_Code was cleared first so that the
    // second round does not ask for yet another one.
    templ = "\\launch \"voleprove --explain=[]\" for more information";
    cont = true;
    parts = &none;
  }
}

} // namespace

// The search starts at the parent, so a loop statement passed as N is not tested itself. It goes
// up to the root, and an outer loop counts as much as the nearest one.
bool In_Loop_With_Suppressed_Warnings(Node_Id n) {
  for (Node_Id p = Atree::Parent_Of(n); p != Types::Empty; p = Atree::Parent_Of(p))
    if (Sinfo::Nodes::Nkind(p) == Sinfo::Nodes::N_Loop_Statement &&
        Sinfo::Nodes::Suppress_Loop_Warnings(p))
      return true;
  return false;
}

Source_Ptr Node_Location(Node_Id n) {
  return Sinfo::Nodes::Sloc(n);
}

void Start() {
  Non_Instance_Msgs.Init();
  List_Pragmas.Init();
}

std::string Warning_Tag_Template() {
  const Warning_Tag_Type tag = Msg_Warning_Tag;
  if (tag == No_Tag)
    return "?";
  if (tag[0] == '?' && tag[1] == ' ')
    return "??";
  std::string t = "?";
  t += tag[0];
  if (tag[1] != ' ')
    t += tag[1];
  return t + "?";
}

void Error_Msg(std::string_view templ, Source_Span span, Node_Id n,
               const Message_Options& options) {
  // A message without a location is posted only while no error has been counted.
  if (Ignore_All_Messages || (span.Ptr == Types::No_Location && Total_Error_Count > 0))
    return;
  // Sets Msg_Kind, which the tests below read before the message text itself is built.
  Classify_Template(templ);
  const Source_Ptr orig = Sinput::Location_In_Template(span.Ptr);
  if (span.Ptr == orig) {
    // Remembered so that the same template at the same place is not reported again for each
    // instance. The comparison uses the raw template, before names are inserted.
    Non_Instance_Msgs.Append({Keep(templ), span.Ptr});
    Warning_In_Instance = false;
  } else {
    if (!Debug::Debug_Flag_GG)
      for (Int j = 1; j <= Non_Instance_Msgs.Last(); ++j)
        if (Non_Instance_Msgs[j].Loc == orig && Non_Instance_Msgs[j].Msg == templ)
          return;
    Warning_In_Instance = Msg_Kind == Kind::Warning;
  }
  if (Msg_Kind == Kind::Warning) {
    if (Suppression_Reason(orig) != Stringt::No_String_Id)
      return;
    if (n != Types::Empty && In_Loop_With_Suppressed_Warnings(n))
      return;
  }
  // Reaching the limit changes only the handling of warnings, so style messages need this test of
  // their own.
  if (Msg_Kind == Kind::Style && Opt::Error_Limit != 0 && Warning_Count >= Opt::Error_Limit)
    return;

  const Source_File_Index file = Sinput::Source_File_Index_Of(span.Ptr);
  if (span.Ptr <= Types::No_Location || !Is_Instance(file)) {
    Error_Msg_Internal(templ, span, span, false, options);
    return;
  }

  Source_Ptr actual = span.Ptr;
  // Climbs to the outermost instantiation. For an instance inside another instance that stands in
  // P, ACTUAL ends up in P, and the whole group is shown there.
  for (Source_File_Index x = file; Is_Instance(x); x = Sinput::Source_File_Index_Of(actual))
    actual = Sinput::Instantiation_Of_File(x);

  // Kind and tag are saved now because each context line posted below goes through Set_Msg_Text,
  // which works on the same shared state.
  const Kind kind = Msg_Kind;
  Omit_Instance_Location = true;
  const Source_Ptr saved_location = Msg_Insert_Location;
  Msg_Insert_Location = span.Ptr;
  bool cont = false;
  const Message_Options none;
  const std::string tag_template = Warning_Tag_Template();
  // Goes from the innermost instance outwards. The first context line is the main message and the
  // others continue it, as does the real message at the end; two nested instances give three
  // entries. A template that is itself a continuation gets no context lines, but the loop still
  // makes it CONT.
  for (Source_File_Index x = file; Is_Instance(x);) {
    if (templ.front() != '\\') {
      const bool inlined = Sinput::Is_Inlined_Body(x);
      std::string line;
      switch (kind) {
      case Kind::Info:
        line = inlined ? "info: in inlined body #" : "info: in instantiation #";
        break;
      case Kind::Warning:
        line = tag_template + (inlined ? "in inlined body #" : "in instantiation #");
        break;
      case Kind::Style:
        line = inlined ? "style: in inlined body #" : "style: in instantiation #";
        break;
      default:
        line = inlined ? "error in inlined body #" : "instantiation error #";
        break;
      }
      Error_Msg_Internal(line, Span_Of(actual), span, cont, none);
    }
    Msg_Insert_Location = Sinput::Instantiation_Of_File(x);
    x = Sinput::Source_File_Index_Of(Msg_Insert_Location);
    cont = true;
  }
  Omit_Instance_Location = false;
  // The caller may have set this for an insertion in its own template, so it must be back before
  // that template is expanded. The caller's options go only with this last message.
  Msg_Insert_Location = saved_location;
  Error_Msg_Internal(templ, Span_Of(actual), span, cont, options);
}

void Error_Msg_At_Location(std::string_view templ, Source_Ptr loc) {
  Error_Msg(templ, Span_Of(loc), Types::Empty, {});
}

void Error_Msg_At_Span(std::string_view templ, Source_Span span) {
  Error_Msg(templ, span, Types::Empty, {});
}

void Error_Msg_At_Location_With_Node(std::string_view templ, Source_Ptr loc, Node_Id n) {
  Error_Msg(templ, Span_Of(loc), n, {});
}

void Error_Msg_For_Compile_Time_Pragma(std::string_view templ, Source_Ptr loc, Node_Id n,
                                       bool exempt) {
  // The flag is shared state that Error_Msg_Internal reads when it decides whether a warning is an
  // error, so the former value is put back afterwards.
  const bool saved = Posting_Warn_Err_Exempt;
  Posting_Warn_Err_Exempt = exempt;
  Error_Msg(templ, Span_Of(loc), n, {});
  Posting_Warn_Err_Exempt = saved;
}

void Error_Msg_At_Scan_Position(std::string_view templ) {
  Error_Msg_At_Location(templ, Scans::Scan_Ptr);
}

void Error_Msg_At_Previous_Token(std::string_view templ) {
  Error_Msg_At_Location(templ, Scans::Prev_Token_Ptr);
}

void Error_Msg_After_Previous_Token(std::string_view templ) {
  const Sinput::Source_Buffer& text = Sinput::Current_Source_Text;
  Source_Ptr p = Scans::Prev_Token_Ptr;
  auto effector = [](char c) { return c >= '\t' && c <= '\r'; };
  if (Scans::Prev_Token == Scans::Tok_String_Literal) {
    const char delimiter = text[p];
    // A doubled delimiter is part of the literal. For "a""b" starting at offset 0, the delimiter
    // at 2 is followed by another at 3 and the scan goes on; the one at 5 is not, so the message
    // goes to 6. A line end stops the scan of an unclosed literal.
    for (++p;; ++p) {
      const char c = text[p];
      if (c == delimiter) {
        ++p;
        if (text[p] != delimiter)
          break;
      } else if (c >= '\n' && c <= '\r') {
        break;
      }
    }
  } else if (Scans::Prev_Token == Scans::Tok_Char_Literal) {
    // A character literal is three characters long, quotes included.
    p += 3;
  } else {
    // The previous token ends at the latest where the current one starts, which covers tokens with
    // nothing between them. Otherwise a blank, a control character or a comment ends it.
    while (p != Scans::Token_Ptr) {
      const char c = text[p];
      if (c == ' ' || effector(c) || (c == '-' && text[p + 1] == '-'))
        break;
      ++p;
    }
  }
  Error_Msg_At_Location(templ, p);
}

void Error_Msg_At_Token(std::string_view templ) {
  if (Scans::Token == Scans::Tok_Eof)
    Error_Msg_After_Previous_Token(templ);
  else
    Error_Msg_At_Location(templ, Scans::Token_Ptr);
}

void Error_Msg_Before_Token(std::string_view templ) {
  if (Scans::Token == Scans::Tok_Eof) {
    Error_Msg_After_Previous_Token(templ);
    return;
  }
  const Source_Ptr t = Scans::Token_Ptr;
  // At the start of a file there is no character before the token to look at.
  if (t == Sinput::First_Source_Ptr(Sinput::Source_File_Index_Of(t))) {
    Error_Msg_At_Location(templ, t);
    return;
  }
  const char before = Sinput::Current_Source_Text[t - 1];
  Error_Msg_At_Location(templ, before == ' ' || before == '\t' ? t - 1 : t);
}

namespace {

// Takes the unconditional-free warnings whose Optr is LOC out of the chain.
void Remove_Warnings_At(Source_Ptr loc) {
  auto removable = [loc](Message_Id e) {
    const Message_Record& m = Error[e];
    // The test is on Optr, so a warning shown at an instantiation is found by the location of the
    // node it arose on.
    return m.Optr.Ptr == loc && m.Kind == Kind::Warning && !m.Uncond;
  };
  while (First_Message != No_Message && removable(First_Message)) {
    Decrease_Counts(First_Message);
    if (Last_Message == First_Message)
      Last_Message = No_Message;
    First_Message = Error[First_Message].Next;
  }
  for (Message_Id e = First_Message; e != No_Message; e = Error[e].Next) {
    // The next message is read anew from E after each removal, so a run of matching warnings goes
    // in one visit.
    for (Message_Id n = Error[e].Next; n != No_Message && removable(n); n = Error[e].Next) {
      Decrease_Counts(n);
      Error[n].Deleted = true;
      Error[e].Next = Error[n].Next;
      // Link's shortcut starts from Last_Message; left on a removed entry, it would attach new
      // messages outside the chain.
      if (Last_Message == n)
        Last_Message = e;
    }
  }
}

void Remove_Warnings_On_Tree(Node_Id n) {
  using namespace Sinfo::Nodes;
  // The location of each visited node is looked up separately in the whole chain, which is why
  // both callers first check that there are warnings at all.
  Atree::Traverse_Func(n, [](Node_Id x) {
    Remove_Warnings_At(Sloc(x));
    // A raise that replaced a construct also stands for the construct's warnings.
    if (Nkind(x) == N_Raise_Constraint_Error && Atree::Is_Rewritten(x) &&
        Condition(x) == Types::Empty)
      Remove_Warnings_On_Tree(Atree::Original_Node(x));
    return Atree::Traverse_Result::OK;
  });
}

} // namespace

void Remove_Warning_Messages(Node_Id n) {
  if (Warning_Count != 0)
    Remove_Warnings_On_Tree(n);
}

void Remove_Warning_Messages_In_List(Nlists::List_Id list) {
  if (Warning_Count == 0 || !Nlists::Present_List(list))
    return;
  for (Node_Id n = Nlists::First_Of_List(list); n != Types::Empty; n = Nlists::Next_In_List(n))
    Remove_Warnings_On_Tree(n);
}

void Change_Message_Text(Message_Id m, std::string_view templ) {
  Set_Msg_Text(templ, Error[m].Sptr.Ptr);
  // Only the text is replaced: kind, tag, position and counts stay as first posted, whatever the
  // new template says.
  Error[m].Text = Keep(Msg_Text());
  if (!Debug::Debug_Flag_OO)
    return;
  // The message is cut off from its successors while it is written, so that it appears alone, and
  // then joined again to keep the chain whole.
  const Message_Id next = Error[m].Next;
  Error[m].Next = No_Message;
  Output::Write_End_Of_Line();
  List_Source_Line(Error[m].Line, Error[m].Sfile, true);
  Write_Line_Messages(m);
  Error[m].Next = next;
}

// M must be a main message. The entries are marked but stay in the chain, so walks over it must
// test Deleted. Ones already deleted are not uncounted again, and the result is the first message
// after the group, or No_Message.
Message_Id Delete_Message_Group(Message_Id m) {
  Ada::Assertions::Assert(!Error[m].Msg_Cont, "errout:357");
  Message_Id e = m;
  do {
    if (!Error[e].Deleted) {
      Error[e].Deleted = true;
      Decrease_Counts(e);
    }
    e = Error[e].Next;
  } while (e != No_Message && Error[e].Msg_Cont);
  return e;
}

// Non_Instance_Msgs is not cleared here but in Start, and the kept texts are not released, so
// views of them remain valid.
void Initialize() {
  Error.Init();
  List_Pragmas.Init();
  First_Message = Last_Message = Current_Message = No_Message;
  Serious_Error_Count = Total_Error_Count = Warning_As_Error_Count = Warning_Count = 0;
  Opt::Warning_As_Error_Patterns.clear();
  Warnings.Init();
  Specific_Warnings.Init();
}

void Set_Ignore_All_Messages(bool ignore) {
  Ignore_All_Messages = ignore;
}

bool Ignoring_All_Messages() {
  return Ignore_All_Messages;
}

bool Errors_Detected() {
  if (!Messages_Finalized)
    Standard::Raise_Program_Error("errout", 343);
  return Has_Errors();
}

bool Is_Size_Message(std::string_view templ) {
  return templ.size() >= 8 && templ.substr(0, 8) == "size for";
}

} // namespace Errout
