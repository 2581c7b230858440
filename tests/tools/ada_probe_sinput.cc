// The source-file table's sub-command of ada-probe (unit Sinput):
//   ada-probe sinput OP...
// Settings: debug C (a debugging flag), utf8 (the UTF-8 encoding), lock, unlock, current X
// (Current_Source_File and Current_Source_Text). Registration: load PATH, free, instance X L
// (a copy of entry X instantiated at L), inlined X L, transparent X L, stamp X T (sets the
// stamp and writes it), scan X (records the lines of X as a scanner does), skip L (one
// Skip_Line_Terminators of the current text), source-ref FULL NAME MAPPED AFTER (FULL "-" for
// none), trim X, bom X OFFSET (the mark at that offset of X's text).
// Queries, each printing a line: entry X (bounds, names, lines, text length), index L,
// line L, logical L, column L, start L, before L, offset L, depth L, top L, template L,
// where L (Write_Location), string L (Location_String), lines X (the line table).
// A location L is a number or X:N, the Nth character of entry X. A check that fails prints
// "raised NAME: MESSAGE" and the operations go on.
#include "ada/frontend/debug.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/output.h"
#include "ada/frontend/scans.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/sinput_test_support.h"
#include "ada/frontend/widechar.h"
#include "ada/rtl/exceptions.h"
#include "tests/tools/ada_probe_args.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Ada_Probe_Sinput {

namespace {

using Ada_Probe_Args::Args_Type;
using Sinput::Source_File;
using Sinput::Source_File_Index;
using Types::Source_Ptr;

using Ada_Probe_Args::Image;
using Ada_Probe_Args::Location;
using Ada_Probe_Args::Operand;
using Ada_Probe_Args::Print;
using Ada_Probe_Args::Usage;

// Records the lines of entry X as the scanner does: at every line terminator, including the
// wide ones (NEL, LS, PS) under the UTF-8 encoding.
void Scan_Lines(Source_File_Index x) {
  Sinput::Current_Source_File = x;
  Sinput::Current_Source_Text = Source_File[x].Source_Text;
  const Sinput::Source_Buffer& text = Sinput::Current_Source_Text;
  Source_Ptr first = text.Bounds->First;
  for (Source_Ptr p = first; p < text.Bounds->Last;) {
    char c = text[p];
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      Sinput::Skip_Line_Terminators(p);
      continue;
    }
    if (Opt::Wide_Char_Method == Opt::Wcem_Utf8 && static_cast<unsigned char>(c) >= 0x80) {
      Source_Ptr q = p - first;
      Types::Char_Code code = 0;
      bool error = false;
      Widechar::Scan_Wide(text.Chars, q, code, error);
      if (!error && (code == 0x85 || code == 0x2028 || code == 0x2029)) {
        Sinput::Skip_Line_Terminators(p);
        continue;
      }
      p = q + first > p ? q + first : p + 1;
      continue;
    }
    ++p;
  }
}

void Print_Entry(Source_File_Index x) {
  const Sinput::Source_File_Record& r = Source_File[x];
  Sinput::Text_Span text = Sinput::Text_Without_EOF(x);
  Print("entry " + std::to_string(x) + ": first " + std::to_string(r.Source_First) + " last " +
        std::to_string(r.Source_Last) + " lines " + std::to_string(r.Last_Source_Line) + "/" +
        std::to_string(r.Lines_Table_Max) + " name " + Image(r.File_Name) + " full " +
        Image(r.Full_File_Name) + " text " + (text.Address == nullptr ? "none" : "some") + " " +
        std::to_string(text.Length) + " eof " +
        std::to_string(r.Source_Text[r.Source_Last] == 26 ? 1 : 0) + " unit " +
        std::to_string(r.Unit) + " type " + std::to_string(r.File_Type) + " index " +
        std::to_string(r.Index));
}

void Operation(const Args_Type& args, std::size_t& at) {
  const std::string& op = args[at];
  auto loc_query = [&](const char* name, auto query) {
    const std::string& l = Operand(args, at);
    Print(std::string(name) + " " + l + " = " + std::to_string(query(Location(l))));
  };
  if (op == "debug") {
    char c = Operand(args, at)[0];
    Debug::Set_Flag(c);
  } else if (op == "utf8") {
    Opt::Wide_Char_Method = Opt::Wcem_Utf8;
  } else if (op == "lock") {
    Sinput::Lock();
  } else if (op == "unlock") {
    Sinput::Unlock();
  } else if (op == "current") {
    Source_File_Index x = std::atoi(Operand(args, at).c_str());
    Sinput::Current_Source_File = x;
    Sinput::Current_Source_Text = Source_File[x].Source_Text;
  } else if (op == "load") {
    const std::string& path = Operand(args, at);
    Source_File_Index x = Sinput::C::Load_File(path == "\"\"" ? "" : path);
    Print("load " + path + " = " + std::to_string(x) + " (last " +
          std::to_string(Sinput::Last_Source_File()) + ")");
    if (x != Sinput::No_Source_File)
      Print_Entry(x);
  } else if (op == "free") {
    Sinput::Free_Source_Buffers();
    Print("freed, last " + std::to_string(Sinput::Last_Source_File()) + " instances " +
          std::to_string(Sinput::Instances.Last()));
  } else if (op == "instance" || op == "inlined" || op == "transparent") {
    Source_File_Index x = std::atoi(Operand(args, at).c_str());
    Source_Ptr where = Location(Operand(args, at));
    Source_File_Index made = Frontend_Test::Copy_Of_File(x);
    if (op == "instance") {
      Sinput::Instances.Append(where);
      Source_File[made].Instance = Sinput::Instances.Last();
    } else {
      Source_File[made].Inlined_Call = where;
      Source_File[made].Inlined_Body = op == "inlined";
      Source_File[made].Transparent_Copy = op == "transparent";
    }
    Print(op + " = " + std::to_string(made) + " first " +
          std::to_string(Source_File[made].Source_First));
  } else if (op == "stamp") {
    Source_File_Index x = std::atoi(Operand(args, at).c_str());
    const std::string& t = Operand(args, at);
    for (std::size_t j = 0; j < 14; ++j)
      Source_File[x].Time_Stamp[j] = j < t.size() ? t[j] : ' ';
    Output::Write_String("stamp " + t + " = ");
    Sinput::Write_Time_Stamp(x);
    Output::Write_End_Of_Line();
  } else if (op == "scan") {
    Scan_Lines(std::atoi(Operand(args, at).c_str()));
  } else if (op == "skip") {
    const std::string& l = Operand(args, at);
    Source_Ptr p = Location(l);
    bool physical = Sinput::Skip_Line_Terminators(p);
    Print("skip " + l + " = " + std::to_string(p) + " physical " + std::to_string(physical) +
          " lines " + std::to_string(Sinput::Last_Source_Line(Sinput::Current_Source_File)));
  } else if (op == "source-ref") {
    const std::string& full = Operand(args, at);
    const std::string& name = Operand(args, at);
    int mapped = std::atoi(Operand(args, at).c_str());
    int after = std::atoi(Operand(args, at).c_str());
    Sinput::Record_Source_Reference(full == "-" ? Types::No_Name
                                                : Namet::Lookup_Or_Enter_Name_From_String(full),
                                    Namet::Lookup_Or_Enter_Name_From_String(name), mapped, after);
  } else if (op == "trim") {
    Sinput::Trim_Line_Table(std::atoi(Operand(args, at).c_str()));
  } else if (op == "bom") {
    Source_File_Index x = std::atoi(Operand(args, at).c_str());
    Source_Ptr p = Sinput::First_Source_Ptr(x) + std::atoi(Operand(args, at).c_str());
    Sinput::Current_Source_File = x;
    Sinput::Current_Source_Text = Source_File[x].Source_Text;
    Scans::Scan_Ptr = Scans::Token_Ptr = Scans::Prev_Token_Ptr = p;
    Opt::Wide_Char_Method = Opt::Wcem_Brackets;
    Opt::Upper_Half_Encoding = false;
    Sinput::Skip_Byte_Order_Mark();
    Print("bom moved " + std::to_string(Scans::Scan_Ptr - p) + " " +
          std::to_string(Scans::Token_Ptr - p) + " " + std::to_string(Scans::Prev_Token_Ptr - p) +
          " method " + std::to_string(Opt::Wide_Char_Method) + " upper-half " +
          std::to_string(Opt::Upper_Half_Encoding));
  } else if (op == "entry") {
    Print_Entry(std::atoi(Operand(args, at).c_str()));
  } else if (op == "index") {
    loc_query("index", Sinput::Source_File_Index_Of);
  } else if (op == "line") {
    loc_query("line", Sinput::Physical_Line_Number);
  } else if (op == "logical") {
    loc_query("logical", Sinput::Logical_Line_Number);
  } else if (op == "column") {
    loc_query("column", Sinput::Column_Number_Of);
  } else if (op == "start") {
    loc_query("start", Sinput::Line_Start_Of);
  } else if (op == "before") {
    loc_query("before", Sinput::Line_Start_Before_Terminator);
  } else if (op == "offset") {
    loc_query("offset", Sinput::Offset_In_File);
  } else if (op == "depth") {
    loc_query("depth", Sinput::Instantiation_Depth);
  } else if (op == "top") {
    loc_query("top", Sinput::Top_Level_Location);
  } else if (op == "template") {
    loc_query("template", Sinput::Location_In_Template);
  } else if (op == "where") {
    const std::string& l = Operand(args, at);
    Output::Write_String("where " + l + " = ");
    Sinput::Write_Location_Line(Location(l));
  } else if (op == "string") {
    const std::string& l = Operand(args, at);
    Print("string " + l + " = " + Sinput::Location_String(Location(l)));
  } else if (op == "lines") {
    Source_File_Index x = std::atoi(Operand(args, at).c_str());
    const Sinput::Source_File_Record& r = Source_File[x];
    std::string line = "lines " + std::to_string(x) + " =";
    for (Types::Int j = 1; j <= r.Last_Source_Line; ++j)
      line += " " + std::to_string(Sinput::Line_Start_Of_Line(j, x)) + "/" +
              std::to_string(Sinput::Logical_Of_Physical_Line(j, x));
    Print(line);
  } else {
    Usage("unknown sinput operation " + op);
  }
}

} // namespace

void Command(const Args_Type& args) {
  for (std::size_t at = 1; at < args.size(); ++at) {
    try {
      Operation(args, at);
    } catch (const Ada::Exceptions::Occurrence& e) {
      if (e.Id != Ada::Assertions::Assertion_Error)
        throw;
      Print("raised " + Ada::Exceptions::Exception_Name(e) + ": " + e.Message);
    }
  }
}

} // namespace Ada_Probe_Sinput
