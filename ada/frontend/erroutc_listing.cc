// Unit Erroutc: how a stored message becomes text. The colour sequences and labels, the
// location prefix, the message line (label, text, tag, suffix) assembled in one bounded
// buffer and written wrapped to the message line length, the per-line listing with its flag
// line, the numbered listing line under its file header, the summary line, and the switch
// texts and tags derived from a message's warning tag. Everything goes through Output.
#include "ada/frontend/erroutc.h"

#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/warnsw.h"
#include "ada/frontend/widechar.h"

#include <cstdint>
#include <limits>

namespace Erroutc {

namespace {

using Kind = Error_Msg_Type;
using WAE = Warning_As_Error_Kind;

// The message line is assembled here before it is written.
inline constexpr Int Max_Msg_Length = 66'558;
// Shared by every message: Write_Message_Text empties it, fills it and writes it out before the
// next message reuses it, so a view of it must not be kept.
Namet::Bounded_String<Max_Msg_Length> Line_Buffer;

constexpr char HT = '\t';
constexpr char LF = '\n';
constexpr char CR = '\r';

// Errors and check messages carry no tag, whatever their Warn_Chr holds.
bool Has_Tag_Kind(Kind k) {
  return k == Kind::Warning || k == Kind::Style || k == Kind::Info;
}

// With colours off the result is empty, so callers can append a sequence without testing for it.
// The sequences passed in are literals, so the view stays valid.
std::string_view Colour(std::string_view sequence) {
  return Use_Color ? sequence : std::string_view();
}

// One source character of the flag line's walk: a tab stays a tab, a wide character (other
// than one in brackets) counts as one.
Source_Ptr Next_Character(const Sinput::Source_Buffer& text, Source_File_Index file, Source_Ptr p) {
  // A bracket is stepped over as a single character, so wide characters in bracket notation take
  // as many columns here as they do in the printed source line.
  if (text[p] == HT || text[p] == '[')
    return p + 1;
  Source_Ptr first = Sinput::First_Source_Ptr(file);
  // The wide-character routines count from 0 at the start of the text, so the position is turned
  // into an offset and back again at the end.
  std::string_view chars(text.Chars,
                         static_cast<std::size_t>(Sinput::Last_Source_Ptr(file) - first + 1));
  Source_Ptr offset = p - first;
  if (Widechar::Is_Wide_Char_Start(chars, offset))
    Widechar::Skip_Wide(text.Chars, offset);
  else
    ++offset;
  return offset + first;
}

// Eight blanks, then a flag under each message of the group.
void Write_Flag_Line(Message_Id e, Message_Id s) {
  // The group is the run of undeleted messages from s that share the line and file of e.
  const Message_Record& m = Error[e];
  // Set when a message of the group stands to the right of e. Messages at one single place then
  // share a plain '|' instead of numbers.
  bool multiple = false;
  for (Message_Id k = s; k != No_Message && Error[k].Line == m.Line && Error[k].Sfile == m.Sfile;
       k = Next_Undeleted_Message(k))
    multiple |= Error[k].Sptr.Ptr > m.Sptr.Ptr;

  // As wide as the prefix of Write_Line_Number, so the flags fall under the characters of the
  // source line.
  Output::Write_String("        ");
  Sinput::Source_Buffer text = Sinput::Source_Text_Of(m.Sfile);
  Source_Ptr last = Sinput::Last_Source_Ptr(m.Sfile);
  Source_Ptr p = Sinput::Line_Start_Of_Line(m.Line, m.Sfile);
  int number = 0;
  for (Message_Id k = s; k != No_Message && Error[k].Line == m.Line && Error[k].Sfile == m.Sfile;
       k = Next_Undeleted_Message(k)) {
    // Counted before the test below, so a message whose flag is left out still uses up its number.
    // Messages at columns 5, 5 and 9 give the flags 1 and 3, in step with the order of the
    // messages printed underneath.
    ++number;
    Source_Ptr flag = Error[k].Sptr.Ptr;
    // Tabs are copied and other characters become one blank each, which keeps the flag aligned
    // with the line above it.
    for (; p < flag && p < last; p = Next_Character(text, m.Sfile, p))
      Output::Write_Character(text[p] == HT ? HT : ' ');
    // The walk has already gone past this place, because an earlier message was flagged there, or
    // the text ended before it.
    if (p != flag)
      continue;
    // A flag is one character wide, so from the tenth message on the digit is replaced by a bar.
    if ((number == 1 && !multiple) || number > 9)
      Output::Write_Character('|');
    else
      Output::Write_Character(static_cast<char>('0' + number));
    if (p < last) {
      // The flag took the place of the tab, so the tab is still written; otherwise later flags
      // would fall short wherever it spans more than one column.
      if (text[p] == HT)
        Output::Write_Character(HT);
      p = Next_Character(text, m.Sfile, p);
    }
  }
  Output::Write_End_Of_Line();
}

} // namespace

// --- Colours and labels

std::string_view SGR_Error() {
  // The first sequence sets bold and the colour, here red; the second erases to the end of the
  // line.
  return Colour("\x1b[01;31m\x1b[K");
}
std::string_view SGR_Warning() {
  return Colour("\x1b[01;35m\x1b[K");
}
std::string_view SGR_Note() {
  return Colour("\x1b[01;36m\x1b[K");
}
std::string_view SGR_Locus() {
  return Colour("\x1b[01m\x1b[K");
}
std::string_view SGR_Reset() {
  return Colour("\x1b[m\x1b[K");
}
// Built at run time, so it returns a string of its own rather than a view. The code "01;31" gives
// the same sequence as SGR_Error.
std::string SGR_Code(std::string_view code) {
  if (!Use_Color)
    return {};
  std::string sequence = "\x1b[";
  sequence.append(code).append("m\x1b[K");
  return sequence;
}

// Any Warn_Err other than None gives the error colour, while Kind_Label changes the label for two
// of its values. A message can thus have the error colour and still be labelled as a warning.
std::string_view Message_SGR(const Message_Record& e) {
  if (e.Warn_Err != WAE::None)
    return SGR_Error();
  switch (e.Kind) {
  case Kind::Warning:
  case Kind::Style:
    return SGR_Warning();
  case Kind::Info:
    return SGR_Note();
  default:
    return SGR_Error();
  }
}

std::string_view Kind_Label(const Message_Record& e) {
  if (e.Warn_Err == WAE::From_Pragma || e.Warn_Err == WAE::From_Run_Time_As_Err)
    return "error";
  switch (e.Kind) {
  case Kind::Error:
  case Kind::Non_Serious_Error:
    return "error";
  case Kind::Warning:
    return "warning";
  case Kind::Style:
    return "style";
  case Kind::Info:
    return "info";
  case Kind::Low_Check:
    return "low";
  case Kind::Medium_Check:
    return "medium";
  case Kind::High_Check:
    return "high";
  }
  return "error";
}

// --- Printing a message

void Write_Message_Locus(Message_Id e) {
  const Message_Record& m = Error[e];
  Output::Write_String(SGR_Locus());
  Namet::Write_Name(Opt::Full_Path_In_Messages ? Sinput::Full_Reference_Name_Of(m.Sfile)
                                               : Sinput::Reference_Name_Of(m.Sfile));
  Output::Write_Character(':');
  // The stored line is the physical one; readers are shown the logical number.
  Output::Write_Integer(Sinput::Logical_Of_Physical_Line(m.Line, m.Sfile));
  Output::Write_Character(':');
  // Columns have at least two digits, as in "p.adb:3:05: ".
  if (m.Col < 10)
    Output::Write_Character('0');
  Output::Write_Integer(m.Col);
  Output::Write_String(": ");
  Output::Write_String(SGR_Reset());
}

// The whole line is assembled before any of it is written, because the wrapping has to know what
// is left. A warning tagged 'u' may read "warning: x is unused [-volewu]".
void Write_Message_Text(Message_Id e) {
  const Message_Record& m = Error[e];
  Namet::Bounded_Name_String& b = Line_Buffer;
  b.Length = 0;
  if (m.Warn_Err == WAE::From_Pragma || m.Warn_Err == WAE::From_Run_Time_As_Err) {
    Namet::Append_String(b, SGR_Error());
    Namet::Append_String(b, "error: ");
    Namet::Append_String(b, SGR_Reset());
    // The label is already "error: " here, so this mark is what still tells that a style check
    // raised it.
    if (m.Kind == Kind::Style)
      Namet::Append_String(b, "(style) ");
  } else {
    switch (m.Kind) {
    case Kind::Low_Check:
    case Kind::Medium_Check:
    case Kind::High_Check:
      // Continuations of check messages go without a prefix in the pretty output.
      if (m.Msg_Cont && Debug::Debug_Flag_FF)
        break;
      [[fallthrough]];
    case Kind::Warning:
    case Kind::Style:
    case Kind::Info:
      Namet::Append_String(b, Message_SGR(m));
      if (m.Kind == Kind::Style) {
        Namet::Append_String(b, "(style) ");
      } else {
        Namet::Append_String(b, Kind_Label(m));
        Namet::Append_String(b, ": ");
      }
      Namet::Append_String(b, SGR_Reset());
      break;
    case Kind::Error:
    case Kind::Non_Serious_Error:
      // Plain errors carry their label on request, unlike the kinds above.
      if (Opt::Prefix_Error_Messages) {
        Namet::Append_String(b, Message_SGR(m));
        Namet::Append_String(b, "error: ");
        Namet::Append_String(b, SGR_Reset());
      }
      break;
    }
  }
  Namet::Append_String(b, m.Text);
  std::string tag = Warning_Tag(m);
  if (!tag.empty() && Warnsw::Warning_Doc_Switch) {
    Namet::Append_Char(b, ' ');
    Namet::Append_String(b, tag);
  }
  if (m.Warn_Err == WAE::From_Pragma)
    Namet::Append_String(b, " [warning-as-error]");
  // A length of 0 means no limit. The largest Int stands in for it, so the text fits in one go and
  // is broken only at its own line feeds.
  Write_Text_Within(b.View(), Opt::Message_Line_Length == 0 ? std::numeric_limits<Int>::max()
                                                            : Opt::Message_Line_Length);
}

// Writes text from the current column, breaking it to stay within length. Each further line is
// indented to the column where the text began, so a message wraps under its own start.
void Write_Text_Within(std::string_view text, Int length) {
  const int64_t offs = Output::Current_Column() - 1;
  auto room = [length] {
    // From column 13 with a length of 80 there is room for 68 characters. The minimum of 20 keeps
    // the loop moving when the text starts near or past the limit, at the price of longer lines.
    // The sum is done in 64 bits because length may be the largest Int.
    return std::max<int64_t>(static_cast<int64_t>(length) - Output::Current_Column() + 1, 20);
  };
  // Positions count from 0 here.
  std::size_t ptr = 0;
  const std::size_t n = text.size();
  for (int64_t max = room();; max = room()) {
    // The rest fits, so no more breaks are looked for; line feeds in it still start a new indented
    // line.
    if (static_cast<int64_t>(n - ptr) <= max) {
      for (; ptr < n; ++ptr) {
        if (text[ptr] == LF) {
          Output::Write_End_Of_Line();
          Output::Write_Blanks(static_cast<Int>(offs));
        } else {
          Output::Write_Character(text[ptr]);
        }
      }
      return;
    }
    // The break is the first line feed in the window, else the last blank, else the full width.
    // The line feed or blank itself is dropped. With room for 20, "variable is not referenced"
    // breaks after "not" and goes on with "referenced".
    std::string_view window = text.substr(ptr, static_cast<std::size_t>(max));
    std::string_view piece;
    if (std::size_t s = window.find(LF); s != std::string_view::npos) {
      piece = window.substr(0, s);
      ptr += s + 1;
    } else if (std::size_t b = window.rfind(' '); b != std::string_view::npos) {
      piece = window.substr(0, b);
      ptr += b + 1;
    } else {
      piece = window;
      ptr += window.size();
    }
    // The piece is empty when the window starts with the line feed or blank chosen as the break.
    // No line is written then, but ptr has moved on, so the loop still ends.
    if (!piece.empty()) {
      Output::Write_String(piece);
      Output::Write_End_Of_Line();
      Output::Write_Blanks(static_cast<Int>(offs));
    }
  }
}

// Prints the messages that share the line of e and returns the first undeleted one beyond them,
// from which the caller can go on. Debug flag 2 leaves out the flag line and the empty line and
// closes each message with "<<<".
Message_Id Write_Line_Messages(Message_Id e) {
  if (e == No_Message) {
    if (!Debug::Debug_Flag_2)
      Output::Write_End_Of_Line();
    return No_Message;
  }
  // A deleted e still tells which line the group belongs to, but printing starts at the next
  // message that is left.
  Message_Id s = Error[e].Deleted ? Next_Undeleted_Message(e) : e;
  const Message_Record& m = Error[e];
  auto in_group = [&m](Message_Id k) {
    return k != No_Message && Error[k].Line == m.Line && Error[k].Sfile == m.Sfile;
  };
  // Every message of this line was deleted, so there is nothing to flag and s already belongs to
  // another line or file.
  if (!in_group(s)) {
    if (!Debug::Debug_Flag_2)
      Output::Write_End_Of_Line();
    return s;
  }
  if (!Debug::Debug_Flag_2)
    Write_Flag_Line(e, s);
  Message_Id k = s;
  for (; in_group(k); k = Next_Undeleted_Message(k)) {
    Output::Write_String("        >>> ");
    Write_Message_Text(k);
    if (Debug::Debug_Flag_2) {
      // Pads to column 74 so the closing marks line up; text that reaches further is simply
      // followed by the mark.
      while (Output::Current_Column() < 74)
        Output::Write_Character(' ');
      Output::Write_String(" <<<");
    }
    Output::Write_End_Of_Line();
  }
  return k;
}

// Fills eight columns for numbers of up to six digits: 42 becomes four blanks, "42" and ". ". A
// line numbered 0 gets eight blanks, so its text still lines up.
void Write_Line_Number(Int line) {
  if (line == 0) {
    Output::Write_Blanks(8);
    return;
  }
  int digits = 1;
  for (Int v = line; v >= 10; v /= 10)
    ++digits;
  // Numbers of more than six digits would make the count negative.
  Output::Write_Blanks(std::max(6 - digits, 0));
  Output::Write_Integer(line);
  Output::Write_String(". ");
}

// Listed_Source_File remembers the file of the last header, so consecutive lines of one file share
// it; coming back from another file prints it again.
void Write_Source_Header(Source_File_Index file, std::string_view kind_text) {
  if (file == Listed_Source_File)
    return;
  Output::Write_String("==============Error messages for ");
  Output::Write_String(kind_text);
  Output::Write_String(" file: ");
  Namet::Write_Name(Sinput::Full_File_Name_Of(file));
  Output::Write_End_Of_Line();
  Listed_Source_File = file;
}

void Write_Source_Line(Int line, Source_File_Index file, std::string_view kind_text) {
  Write_Source_Header(file, kind_text);
  Write_Line_Number(Sinput::Logical_Of_Physical_Line(line, file));
  Sinput::Source_Buffer text = Sinput::Source_Text_Of(file);
  Source_Ptr last = Sinput::Last_Source_Ptr(file);
  // Stops ahead of the line's terminator or the end-of-file character and writes its own line end,
  // so the output does not depend on how the source ends its lines.
  for (Source_Ptr p = Sinput::Line_Start_Of_Line(line, file); p <= last; ++p) {
    char c = text[p];
    if (c == LF || c == CR || c == Osint::EOF_Character)
      break;
    Output::Write_Character(c);
  }
  Output::Write_End_Of_Line();
}

void Write_Summary() {
  // Summed in 64 bits, so two large counts cannot overflow.
  int64_t sum = static_cast<int64_t>(Total_Error_Count) + Warning_Count;
  if (sum > 0 || Opt::Full_List)
    Output::Write_End_Of_Line();
  // In a verbose run or a full listing, unless messages are brief, a summary with errors or
  // warnings goes to standard error. The last call of this method sets standard output again for
  // whatever is written next.
  if (sum != 0 && !Opt::Brief_Messages && (Opt::Verbose || Opt::Full_List))
    Output::Use_Standard_Error();
  if (Sinput::Main_Source_File > 0) {
    Int lines = Sinput::Last_Source_Line(Sinput::Main_Source_File);
    Output::Write_String(" ");
    Output::Write_Integer(lines);
    Output::Write_String(lines == 1 ? " line: " : " lines: ");
  }
  if (Total_Error_Count == 0) {
    Output::Write_String("No errors");
  } else if (Total_Error_Count == 1) {
    Output::Write_String("1 error");
  } else {
    Output::Write_Integer(Total_Error_Count);
    Output::Write_String(" errors");
  }
  if (Warning_Count > 0) {
    Output::Write_String(", ");
    Output::Write_Integer(Warning_Count);
    Output::Write_String(Warning_Count > 1 ? " warnings" : " warning");
    // With one error and two warnings, one of them treated as an error, a file of 5 lines gives "
    // 5 lines: 1 error, 2 warnings (1 treated as error)". When all warnings are treated so, the
    // count in the parentheses is left out.
    if (Warning_As_Error_Count > 0) {
      Output::Write_String(" (");
      if (Warning_As_Error_Count != Warning_Count) {
        Output::Write_Integer(Warning_As_Error_Count);
        Output::Write_Character(' ');
      }
      Output::Write_String(Warning_As_Error_Count > 1 ? "treated as errors)" : "treated as error)");
    }
  }
  if (Info_Count != 0) {
    Output::Write_String(", ");
    Output::Write_Integer(Info_Count);
    Output::Write_String(Info_Count > 1 ? " info messages" : " info message");
  }
  Output::Write_End_Of_Line();
  Output::Use_Standard_Output();
}

// --- Tags and switches

std::string Warning_Switch_Text(const Message_Record& e) {
  const Warning_Tag_Type& w = e.Warn_Chr;
  // No tag, or a tag starting with '?', which has no switch of its own to name.
  bool none = w == No_Tag || w[0] == '?';
  switch (e.Kind) {
  case Kind::Warning:
  case Kind::Info:
    if (none)
      return {};
    if (w[0] == '$' && w[1] == ' ')
      return "-voleel";
    // The blank that pads a one-character tag must not get into the switch: 'u' and a blank give
    // "-volewu", while '.' and 'k' give "-volew.k".
    if (w[1] == ' ')
      return std::string("-volew") + w[0];
    return std::string("-volew") + w[0] + w[1];
  case Kind::Style:
    if (none)
      return {};
    if (w[0] == '$' && w[1] == ' ')
      return "-voleel";
    return std::string("-voley") + w[0];
  default:
    return {};
  }
}

std::string Warning_Switch_Text(Message_Id e) {
  return Warning_Switch_Text(Error[e]);
}

std::string Warning_Tag(const Message_Record& e) {
  if (!Has_Warning_Tag(e))
    return {};
  if (e.Warn_Chr == Warning_Tag_Type{'?', ' '})
    return "[enabled by default]";
  // Tested ahead of the general case, which would turn the star into a switch, "-volew*".
  if (e.Warn_Chr == Warning_Tag_Type{'*', ' '})
    return "[restriction warning]";
  std::string text = Warning_Switch_Text(e);
  return text.empty() ? text : "[" + text + "]";
}

std::string Warning_Tag(Message_Id e) {
  return Warning_Tag(Error[e]);
}

// Names the switch by its entry in the switch table rather than from the tag's characters. It
// tests Warning_Doc_Switch itself, whereas for Warning_Tag that is left to the caller.
std::string Switch_Tag(const Message_Record& e) {
  if (!Warnsw::Warning_Doc_Switch || !Has_Warning_Tag(e))
    return {};
  if (e.Switch != Errid::No_Switch_Id)
    return std::string("[-") + Errid::Switch_Repository[e.Switch].Short_Name + "]";
  if (e.Warn_Chr == Warning_Tag_Type{'*', ' '})
    return "[restriction warning]";
  // An info message without a switch gets no tag, where a warning or style message is said to be
  // enabled by default.
  if (e.Kind == Kind::Info)
    return {};
  return "[enabled by default]";
}

bool Has_Warning_Tag(const Message_Record& e) {
  return Has_Tag_Kind(e.Kind) && e.Warn_Chr != No_Tag;
}

Errid::Switch_Id Message_Switch(const Message_Record& e) {
  return Switch_Of_Tag(e.Kind, e.Warn_Chr);
}

// The '$' tag is tested first, so it leads to its own switch whatever the kind. For the others the
// kind picks the prefix, and a kind without tags has no switch. The names are looked up without a
// leading dash.
Errid::Switch_Id Switch_Of_Tag(Error_Msg_Type kind, Warning_Tag_Type tag) {
  if (tag == Warning_Tag_Type{'$', ' '})
    return Errid::Get_Switch_Id("voleel");
  std::string name;
  if (kind == Kind::Warning || kind == Kind::Info)
    name = "volew";
  else if (kind == Kind::Style)
    name = "voley";
  else
    return Errid::No_Switch_Id;
  name.append(tag.data(), 2);
  return Errid::Get_Switch_Id(name);
}

} // namespace Erroutc
