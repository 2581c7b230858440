// Unit Errutil: posting at scanner positions, the text builder of tool templates, and the
// finalisation that writes the brief lines or the listings of one kind of file.
#include "ada/frontend/errutil.h"

#include "ada/frontend/errout.h"
#include "ada/frontend/erroutc.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/scans.h"
#include "ada/frontend/sinput.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace Errutil {

namespace {

using Erroutc::Error;
using Erroutc::Message_Id;
using Erroutc::No_Message;
using Kind = Erroutc::Error_Msg_Type;
using Types::Int;

bool Ignore_Tool_Messages = false;

// The texts of posted messages: the store holds views of them, so they live (and stay
// reachable) until the process ends.
std::vector<std::unique_ptr<char[]>> Texts;

// Each text gets its own heap block, so growth of the vector moves only the pointers and the views
// already handed out stay valid.
std::string_view Keep_Text(std::string_view text) {
  Texts.push_back(std::make_unique<char[]>(text.size() + 1));
  std::memcpy(Texts.back().get(), text.data(), text.size());
  return {Texts.back().get(), text.size()};
}

bool Has_Prefix(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Expands TEMPL into the message buffer of Erroutc, replacing insertion characters by the values
// the caller left in the insertion globals. Posting_Continuation is cleared here and set again by
// a backslash, so the caller may read it only after this returns.
void Set_Msg_Text(std::string_view templ, Source_Ptr flag) {
  Erroutc::Manual_Quoting = false;
  Erroutc::Msg_Length = 0;
  Errout::Posting_Continuation = false;
  Erroutc::Flag_Source = Sinput::Source_File_Index_Of(flag);
  // At most one prefix is dropped, and only at the very start. Classify_Template has already been
  // given the whole template, prefix included.
  for (std::string_view prefix : {"info: ", "(style) ", "high: ", "medium: ", "low: "}) {
    if (Has_Prefix(templ, prefix)) {
      templ.remove_prefix(prefix.size());
      break;
    }
  }
  const std::size_t n = templ.size();
  for (std::size_t j = 0; j < n;) {
    char c = templ[j];
    auto upper = [](char x) { return x >= 'A' && x <= 'Z'; };
    switch (c) {
    case '%':
      if (j + 1 < n && templ[j + 1] == '%') {
        Erroutc::Insert_Name_Literal();
        j += 2;
      } else {
        Erroutc::Insert_Name();
        ++j;
      }
      continue;
    case '{':
      Erroutc::Insert_File_Name();
      break;
    case '*':
      Erroutc::Insert_Reserved_Name();
      break;
    case '#':
      Erroutc::Insert_Location(Errout::Msg_Insert_Location, flag);
      break;
    case '@':
      Erroutc::Insert_Column();
      break;
    case '^':
      Erroutc::Insert_Uint();
      break;
    case '~':
      Erroutc::Append_Msg_Text(std::string_view(
          Errout::Msg_Insert_String, static_cast<std::size_t>(Errout::Msg_Insert_String_Length)));
      break;
    case '`':
      Erroutc::Manual_Quoting = !Erroutc::Manual_Quoting;
      Erroutc::Append_Msg_Char('"');
      break;
    case '\'':
      if (j + 1 < n)
        Erroutc::Append_Msg_Char(templ[j + 1]);
      j += 2;
      continue;
    case '\\':
      Errout::Posting_Continuation = true;
      break;
    case '?':
    case '<':
      j = Erroutc::Skip_Warning_Tag(templ, j + 1, c);
      continue;
    case '!':
    case '|':
    case '$':
    case '&':
    case '}':
      break;
    default:
      // Two capitals in a row start a reserved word, so THEN comes out as "then" in quotation
      // marks, while a single capital is copied as it is.
      if (upper(c) && j + 1 < n && upper(templ[j + 1])) {
        j = Erroutc::Insert_Reserved_Word(templ, j);
        continue;
      }
      Erroutc::Append_Msg_Char(c);
      break;
    }
    ++j;
  }
}

} // namespace

// Classification comes first because Set_Msg_Text strips the prefix. The expanded text is then
// stored as a record, which is linked into the sorted chain unless it proves redundant.
void Post_Tool_Message(std::string_view templ, Source_Ptr flag) {
  if (Ignore_Tool_Messages)
    return;
  Erroutc::Classify_Template(templ);
  Set_Msg_Text(templ, flag);
  // This test has to follow Set_Msg_Text, which finds the backslash. A continuation shares the
  // fate of the message it continues, so the tail of a dropped message does not appear alone.
  if (Errout::Posting_Continuation && Errout::Previous_Message_Killed)
    return;
  if (Erroutc::Msg_Kind == Kind::Warning &&
      Erroutc::Suppression_Reason(flag) != Stringt::No_String_Id) {
    Erroutc::Current_Message = No_Message;
    return;
  }

  Erroutc::Message_Record m;
  m.Text = Keep_Text(Erroutc::Msg_Text());
  m.Sfile = Sinput::Source_File_Index_Of(flag);
  m.Sptr = m.Optr = {flag, flag, flag};
  m.Line = Sinput::Physical_Line_Number(flag);
  m.Col = static_cast<int16_t>(Sinput::Column_Number_Of(flag));
  m.Warn_Err_Exempt = Errout::Posting_Warn_Err_Exempt;
  m.Warn_Err = Opt::Warning_Handling == Opt::Treat_As_Error
                   ? Erroutc::Warning_As_Error_Kind::From_Warn_As_Err
                   : Erroutc::Warning_As_Error_Kind::None;
  m.Warn_Chr = Erroutc::Msg_Warning_Tag;
  m.Uncond = Erroutc::Msg_Is_Unconditional;
  m.Msg_Cont = Errout::Posting_Continuation;
  m.Kind = Erroutc::Msg_Kind;
  Error.Append(m);
  const Message_Id cur = Error.Last();
  Erroutc::Current_Message = cur;

  // Finds the insertion point. The comparison is strict, so equal positions keep their posting
  // order: with messages of one file at 10, 20 and 30, a new one at 20 lands between 20 and 30.
  Message_Id prev = No_Message;
  Message_Id next = Erroutc::First_Message;
  while (next != No_Message) {
    const Erroutc::Message_Record& at = Error[next];
    if (at.Sfile > m.Sfile || (at.Sfile == m.Sfile && at.Sptr.Ptr > flag))
      break;
    prev = next;
    next = at.Next;
  }

  // A redundant message keeps its record in the store but is neither linked nor counted.
  // Previous_Message_Killed then makes the continuations that follow it return early.
  if (prev != No_Message && Erroutc::Same_Line_Redundant(prev, cur)) {
    Ada::Assertions::Assert(!Error[cur].Msg_Cont, "errutil:307");
    Errout::Previous_Message_Killed = true;
    return;
  }
  if (!Errout::Posting_Continuation)
    Errout::Previous_Message_Killed = false;
  if (prev == No_Message)
    Erroutc::First_Message = cur;
  else
    Error[prev].Next = cur;
  Error[cur].Next = next;
  Erroutc::Increase_Counts(cur);
}

void Error_Msg_At_Scan_Pointer(std::string_view templ) {
  Post_Tool_Message(templ, Scans::Scan_Ptr);
}

void Error_Msg_At_Previous_Token(std::string_view templ) {
  Post_Tool_Message(templ, Scans::Prev_Token_Ptr);
}

// At the end of file there is no token text to point at, so the position is worked out by
// rescanning the previous token from its start.
void Error_Msg_At_Token(std::string_view templ) {
  if (Scans::Token != Scans::Tok_Eof) {
    Post_Tool_Message(templ, Scans::Token_Ptr);
    return;
  }
  const Sinput::Source_Buffer& text = Sinput::Current_Source_Text;
  Source_Ptr s = Scans::Prev_Token_Ptr;
  auto terminator = [](char c) { return c >= '\n' && c <= '\r'; };
  if (Scans::Prev_Token == Scans::Tok_String_Literal) {
    const char delimiter = text[s];
    // A doubled delimiter belongs to the literal, so the scan goes on after it. In X := "a""b" the
    // literal starts at offset 5, the pair is at 7 and 8, the closing mark at 10, and s stops at
    // 11, which is column 12.
    for (++s;; ++s) {
      char c = text[s];
      if (c == delimiter) {
        ++s;
        if (text[s] != delimiter)
          break;
      } else if (terminator(c)) {
        break;
      }
    }
  } else if (Scans::Prev_Token == Scans::Tok_Char_Literal) {
    s += 3;
  } else {
    // Reaching Token_Ptr ends the walk when nothing separates the last token from the end of file.
    // Two hyphens are required so that a single minus sign is passed over.
    while (s != Scans::Token_Ptr) {
      char c = text[s];
      if ((c >= '\t' && c <= '\r') || c == ' ' || (c == '-' && text[s + 1] == '-'))
        break;
      ++s;
    }
  }
  Post_Tool_Message(templ, s);
}

namespace {

// Advances E past the messages it wrote, which is what makes the callers' loops progress.
void List_Lines_Of(Message_Id& e, std::string_view kind_text) {
  Output::Write_End_Of_Line();
  Erroutc::Write_Source_Line(Error[e].Line, Error[e].Sfile, kind_text);
  e = Erroutc::Write_Line_Messages(e);
}

// The main file's lines that carry messages, each with its messages; then every message of
// the other files in chain order (a definitions file, whose index is smaller, comes first in
// the chain, so the walk skips over its messages while listing the main file).
void Full_Listing(std::string_view kind_text) {
  const Sinput::Source_File_Index main = Sinput::Main_Source_File;
  Errout::Next_List_Pragma = 1;
  Errout::Listing_On = true;
  Output::Write_End_Of_Line();
  Message_Id e = Erroutc::First_Message;
  auto skip_other_files = [&] {
    while (e != No_Message && Error[e].Sfile != main)
      e = Error[e].Next;
  };
  skip_other_files();
  if (main > Sinput::No_Source_File) {
    const Int last = Sinput::Last_Source_Line(main);
    for (Int n = 1; n <= last; ++n) {
      // One forward walk is enough because the chain is in line order within a file: e waits at
      // its line until n reaches it.
      if (e != No_Message && Error[e].Line == n) {
        Erroutc::Write_Source_Line(n, main, kind_text);
        e = Erroutc::Write_Line_Messages(e);
        Output::Write_End_Of_Line();
        skip_other_files();
      } else {
        Erroutc::Write_Source_Header(main, kind_text);
      }
    }
  }
  for (Message_Id o = Erroutc::First_Message; o != No_Message;) {
    if (Error[o].Sfile == main)
      o = Error[o].Next;
    else
      List_Lines_Of(o, kind_text);
  }
}

void Write_Fatal_Errors_Line() {
  Output::Use_Standard_Error();
  Output::Write_Text_Line("fatal error: maximum errors reached");
  Output::Use_Standard_Output();
}

} // namespace

void Finalize(std::string_view kind_text) {
  // Equal positions are neighbours in the sorted chain, so the inner loop can stop at the first
  // different one. Three messages at one position are compared as 1-2, 1-3 and 2-3.
  for (Message_Id cur = Erroutc::First_Message; cur != No_Message;) {
    const Message_Id next = Error[cur].Next;
    for (Message_Id f = next; f != No_Message && Error[f].Sptr == Error[cur].Sptr;
         f = Error[f].Next)
      Erroutc::Remove_Duplicate(cur, f);
    cur = next;
  }

  if ((!Opt::Verbose && !Opt::Full_List) || Opt::Brief_Messages) {
    Output::Use_Standard_Error();
    for (Message_Id e = Erroutc::First_Message; e != No_Message; e = Error[e].Next) {
      if (Error[e].Deleted)
        continue;
      Erroutc::Write_Message_Locus(e);
      Erroutc::Write_Message_Text(e);
      Output::Write_End_Of_Line();
    }
    Output::Use_Standard_Output();
  }
  if (Opt::Full_List)
    Full_Listing(kind_text);
  if (Opt::Verbose)
    for (Message_Id e = Erroutc::First_Message; e != No_Message;)
      List_Lines_Of(e, kind_text);
  if (Opt::Verbose || Opt::Full_List)
    Erroutc::Write_Summary();

  // A limit of 0 means no limit. With a limit of 10, 12 warnings and 3 errors give only the
  // warnings line and set warnings to be suppressed; with 10 errors the fatal line is written too.
  if (Opt::Error_Limit != 0) {
    if (Erroutc::Warning_Count >= Opt::Error_Limit) {
      Output::Use_Standard_Error();
      Output::Write_Text_Line("maximum number of warnings detected");
      Opt::Warning_Handling = Opt::Suppress;
      if (Erroutc::Total_Error_Count >= Opt::Error_Limit)
        Write_Fatal_Errors_Line();
    } else if (Erroutc::Total_Error_Count >= Opt::Error_Limit) {
      Write_Fatal_Errors_Line();
    }
  }

  // This comes after the summary and the limits, which therefore see warnings and errors counted
  // apart.
  if (Opt::Warning_Handling == Opt::Treat_As_Error) {
    Erroutc::Total_Error_Count += Erroutc::Warning_Count;
    Erroutc::Warning_Count = 0;
  }
  // Only the chain is emptied. The records and counts stay until Initialize, so a later Finalize
  // writes just the new messages but tests the limits against the accumulated counts.
  Erroutc::First_Message = No_Message;
}

void Initialize() {
  Error.Init();
  Erroutc::First_Message = Erroutc::Last_Message = Erroutc::Current_Message = No_Message;
  Erroutc::Serious_Error_Count = Erroutc::Total_Error_Count = 0;
  Erroutc::Warning_Count = Erroutc::Info_Count = 0;
  Erroutc::Warnings.Init();
  // Warning_Handling has to be set before Initialize is called, because suppression of all
  // warnings is recorded here as one range that reaches the largest 32-bit position.
  if (Opt::Warning_Handling == Opt::Suppress)
    Erroutc::Warnings.Append({-4, 2'147'483'647, Stringt::Empty_String_Id});
}

void Set_Ignore_Tool_Messages(bool ignore) {
  Ignore_Tool_Messages = ignore;
}

bool Tool_Messages_Ignored() {
  return Ignore_Tool_Messages;
}

} // namespace Errutil
