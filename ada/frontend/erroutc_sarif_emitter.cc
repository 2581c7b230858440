// The SARIF log, written member by member. Every member and element starts on a new line
// indented by two blanks per open object or array; a "," follows the previous one directly;
// closing a block ends the line before its bracket, so an empty array is its opening text,
// a line end, the opening line's indentation and "]".
#include "ada/frontend/erroutc_sarif_emitter.h"

#include "ada/frontend/erroutc.h"
#include "ada/frontend/lib.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/version_info.h"
#include "ada/rtl/exceptions.h"
#include "ada/rtl/os_lib.h"

#include <exception>
#include <string>
#include <vector>

namespace Erroutc::SARIF_Emitter {

namespace {

using Types::Int;
using Types::Source_Ptr;
using Types::Source_Span;
using Kind = Error_Msg_Type;
using WAE = Warning_As_Error_Kind;

constexpr std::string_view Schema_URI =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

// The working directory at start-up; empty when it could not be read.
std::string Initial_Directory;

// The way to the start-up directory for code that cannot do without it: an empty value raises
// Program_Error, so Start has to have run and succeeded first.
const std::string& Initial_Directory_Or_Fail() {
  if (Initial_Directory.empty())
    Standard::Raise_Program_Error("osint.adb", 1449);
  return Initial_Directory;
}

// --- JSON writing

Int Indent_Level = 0;

// Together with End_Block this changes the one indentation level that all writers share; Block
// pairs the calls through its constructor and destructor.
void Begin_Block() {
  ++Indent_Level;
}

void End_Block() {
  --Indent_Level;
}

void New_Line_And_Indent() {
  Output::Write_End_Of_Line();
  Output::Write_Blanks(2 * Indent_Level);
}

void Write_Hex_Escape(unsigned char c) {
  static const char digits[] = "0123456789abcdef";
  Output::Write_String("\\u00");
  Output::Write_Character(digits[c >> 4]);
  Output::Write_Character(digits[c & 15]);
}

// The length of the well-formed UTF-8 sequence at TEXT[I], 0 when there is none.
std::size_t UTF8_Sequence_Length(std::string_view text, std::size_t i) {
  auto at = [&](std::size_t k) -> unsigned {
    // Past the end this yields 0, which is no continuation byte, so a sequence cut off by the end
    // of the text is rejected without reading beyond it.
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
  };
  auto cont = [&](std::size_t k) { return (at(k) & 0xC0) == 0x80; };
  unsigned lead = at(0);
  // C0 and C1 are left out because they could only begin overlong forms of ASCII characters. The
  // bytes C3 A9 give 2.
  if (lead >= 0xC2 && lead <= 0xDF)
    return cont(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F would
    // encode a surrogate; neither is well-formed UTF-8.
    unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return at(1) >= low && at(1) <= high && cont(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // F0 needs a second byte of at least 90 to avoid overlong forms, and F4 one of at most 8F to
    // stay within U+10FFFF.
    unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return at(1) >= low && at(1) <= high && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

// The text as the inside of a JSON string: the quotation mark and the backslash escaped,
// control characters as \b, \f, \n, \r, \t or \u00XX, and a byte that begins no well-formed
// UTF-8 sequence as the Latin-1 character \u00XX.
void Write_JSON_Escaped_String(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      std::size_t n = UTF8_Sequence_Length(text, i);
      if (n == 0) {
        Write_Hex_Escape(c);
        // Only the offending byte is consumed, so decoding picks up again at the next one and a
        // valid sequence right after it survives.
        ++i;
      } else {
        // A well-formed sequence is copied whole and unescaped, which JSON allows; i then moves
        // past all its bytes so that the continuation bytes are not taken for stray ones.
        Output::Write_String(text.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (c) {
    case '"':
      Output::Write_String("\\\"");
      break;
    case '\\':
      Output::Write_String("\\\\");
      break;
    case '\b':
      Output::Write_String("\\b");
      break;
    case '\f':
      Output::Write_String("\\f");
      break;
    case '\n':
      Output::Write_String("\\n");
      break;
    case '\r':
      Output::Write_String("\\r");
      break;
    case '\t':
      Output::Write_String("\\t");
      break;
    default:
      if (c < 0x20)
        Write_Hex_Escape(c);
      else
        Output::Write_Character(static_cast<char>(c));
    }
    ++i;
  }
}

void Write_Key(std::string_view key) {
  // The key is written without escaping, which holds as long as callers pass plain literals, as
  // those in this file do.
  Output::Write_Character('"');
  Output::Write_String(key);
  Output::Write_String("\": ");
}

void Write_String_Attribute(std::string_view key, std::string_view value) {
  Write_Key(key);
  Output::Write_Character('"');
  Write_JSON_Escaped_String(value);
  Output::Write_Character('"');
}

void Write_Int_Attribute(std::string_view key, Int value) {
  Write_Key(key);
  Output::Write_Integer(value);
}

void Write_Boolean_Attribute(std::string_view key, bool value) {
  Write_Key(key);
  Output::Write_String(value ? "true" : "false");
}

// The members or elements of one open object or array: each on its own line, separated by
// commas.
class Block {
public:
  // Writes the opening text ("{", or KEY ": {" / KEY ": [").
  Block(std::string_view key, char open) : Close(open == '{' ? '}' : ']') {
    // An empty key is for the root object and for elements of an array, which have no name in
    // JSON.
    if (!key.empty())
      Write_Key(key);
    Output::Write_Character(open);
    Begin_Block();
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  // Nothing more is written when a failure unwinds the document.
  ~Block() {
    // The level drops before the closing line is started, so the bracket lines up with the line
    // that opened the block. It also drops during a failure, which keeps the shared level
    // balanced.
    End_Block();
    // Compared with the count taken at construction rather than with zero, so a block opened while
    // some other exception is already being handled by a destructor still closes normally.
    if (std::uncaught_exceptions() > Unwinding)
      return;
    New_Line_And_Indent();
    Output::Write_Character(Close);
  }
  // Starts the next member or element.
  void Next() {
    // The comma is written when the following member begins, not after each one, so the last
    // member has no trailing comma and callers need not know which one is last. Each Next must be
    // followed by exactly one member or element.
    if (Count++ > 0)
      Output::Write_Character(',');
    New_Line_And_Indent();
  }

private:
  char Close;
  int Count = 0;
  int Unwinding = std::uncaught_exceptions();
};

void Write_Text_Object(std::string_view key, std::string_view text) {
  // The closing bracket comes from the destructor at the end of the function, after the member has
  // been written. The other writers in this file rely on the same scoping.
  Block object(key, '{');
  object.Next();
  Write_String_Attribute("text", text);
}

void Write_Region(std::string_view key, Int start_line, Int start_column, Int end_line,
                  Int last_column) {
  Block region(key, '{');
  region.Next();
  Write_Int_Attribute("startLine", start_line);
  region.Next();
  Write_Int_Attribute("startColumn", start_column);
  region.Next();
  Write_Int_Attribute("endLine", end_line);
  region.Next();
  // SARIF's endColumn lies one past the region while last_column is its last character: a span
  // over columns 5 to 12 is written as 5 and 13.
  Write_Int_Attribute("endColumn", last_column + 1);
}

void Write_Span_Region(std::string_view key, const Source_Span& span) {
  Write_Region(key, Sinput::Physical_Line_Number(span.First), Sinput::Column_Number_Of(span.First),
               Sinput::Physical_Line_Number(span.Last), Sinput::Column_Number_Of(span.Last));
}

// --- URIs

bool Escaped_In_URI(unsigned char c) {
  // The reserved characters of a URI and the blank; '%' and what is no printable ASCII
  // character too, so that every name reads back as it is.
  static constexpr std::string_view reserved = " !#$&'()*+,:;=?@[]\\%";
  // The slash is not in the list, so the separators of a path stay readable, while a colon or
  // backslash is escaped. Escaping '%' itself keeps a name that contains "%20" distinct from one
  // with a blank.
  return c < 0x20 || c >= 0x7F || reserved.find(static_cast<char>(c)) != std::string_view::npos;
}

// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes. "a b" gives
// "a%20b".
std::string Escape_URI(std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  Namet::Bounded_String<4096> buffer;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (Escaped_In_URI(c)) {
      Namet::Append_Char(buffer, '%');
      Namet::Append_Char(buffer, digits[c >> 4]);
      Namet::Append_Char(buffer, digits[c & 15]);
    } else {
      Namet::Append_Char(buffer, ch);
    }
  }
  return Namet::Buffer_To_String(buffer);
}

std::string To_File_URI(std::string_view path) {
  std::string uri = Escape_URI(path);
  return System::OS_Lib::Is_Absolute_Path(path) ? "file://" + uri : uri;
}

void Write_Artifact_Location(Sinput::Source_File_Index x) {
  std::string name = Namet::Name_As_String(Sinput::Full_Reference_Name_Of(x));
  // An absolute name is rewritten relative to the start-up directory, because the location is
  // stated against a base. A name that is already relative is used as it stands and does not need
  // the directory.
  if (System::OS_Lib::Is_Absolute_Path(name)) {
    std::string normal = System::OS_Lib::Normalize_Pathname(name, {}, false);
    name = Osint::Relative_Path_Name(normal, Initial_Directory_Or_Fail());
  }
  Block location("artifactLocation", '{');
  location.Next();
  Write_String_Attribute("uri", To_File_URI(name));
  location.Next();
  // Refers to the "PWD" entry that Write_Run puts under originalUriBaseIds; the two names have to
  // agree for a reader to resolve the uri.
  Write_String_Attribute("uriBaseId", "PWD");
}

void Write_Location(const Labeled_Span& s, std::string_view label) {
  Block location({}, '{');
  // Null means no label and omits the member; an empty but non-null label would still be written
  // as a message.
  if (label.data() != nullptr) {
    location.Next();
    Write_Text_Object("message", label);
  }
  location.Next();
  // Locals are destroyed in reverse order, so physical closes its bracket before location does.
  // Declaring them the other way round would break the nesting.
  Block physical("physicalLocation", '{');
  physical.Next();
  Write_Artifact_Location(Sinput::Source_File_Index_Of(s.Span.Ptr));
  physical.Next();
  Write_Span_Region("region", s.Span);
}

void Write_Relationship(std::string_view target, std::string_view kind) {
  Block relationship({}, '{');
  relationship.Next();
  {
    // The inner scope closes the target before the relationship goes on. Without it, "kinds" would
    // be written while the target object was still open.
    Block target_object("target", '{');
    target_object.Next();
    Write_String_Attribute("id", target);
  }
  relationship.Next();
  Block kinds("kinds", '[');
  kinds.Next();
  Output::Write_Character('"');
  Write_JSON_Escaped_String(kind);
  Output::Write_Character('"');
}

// --- The command line

std::string Command_Line_Text() {
  Namet::Bounded_String<4096> buffer;
  Osint::Command_Name_To_Buffer();
  // Copied at once into a buffer of its own, because the command name arrives in the shared
  // Name_Buffer, which other name operations may overwrite.
  Namet::Append_String(buffer, Namet::Name_Buffer.View());
  Namet::Append_Char(buffer, ' ');
  if (Osint::Current_Main != Types::No_Name)
    Namet::Append_Name(buffer, Osint::Current_Main);
  for (Int n = 1; n <= Lib::Last_Compilation_Switch(); ++n) {
    std::string_view sw = Lib::Compilation_Switch(n).Text();
    // Leaves room for the blank before the switch: at length 4090 a switch of 5 characters still
    // fits, filling the buffer to exactly 4096. One that is too long is left out whole, and a
    // shorter one after it may still be added.
    if (buffer.Length + static_cast<Int>(sw.size()) <= 4095) {
      Namet::Append_Char(buffer, ' ');
      Namet::Append_String(buffer, sw);
    }
  }
  return Namet::Buffer_To_String(buffer);
}

// --- Rules

void Write_Diagnostic_Rule(Errid::Diagnostic_Id d) {
  const Errid::Diagnostic_Entry_Type& entry = Errid::Diagnostic_Repository[d];
  Block rule({}, '{');
  rule.Next();
  Write_String_Attribute("id", Errid::To_String(d));
  rule.Next();
  Write_String_Attribute("name", entry.Human_Id ? entry.Human_Id : "Uncategorized_Diagnostic");
  // The link is written from both sides: here the switch is the superset of the diagnostic, and
  // Write_Switch_Rule lists the diagnostic as a subset of the switch.
  if (entry.Switch != Errid::No_Switch_Id) {
    rule.Next();
    Block relationships("relationships", '[');
    relationships.Next();
    Write_Relationship(Errid::Switch_Repository[entry.Switch].Short_Name, "superset");
  }
}

void Write_Switch_Rule(Errid::Switch_Id s) {
  // The entry for "no switch" is not a rule, so it must not get into the report's list of
  // switches.
  Ada::Assertions::Assert(s != Errid::No_Switch_Id, "erroutc-sarif_emitter:1187");
  const Errid::Switch_Entry_Type& entry = Errid::Switch_Repository[s];
  Block rule({}, '{');
  rule.Next();
  Write_String_Attribute("id", entry.Short_Name);
  rule.Next();
  Write_String_Attribute("name", entry.Human_Id);
  if (!entry.Diagnostics.empty()) {
    rule.Next();
    Block relationships("relationships", '[');
    for (Errid::Diagnostic_Id d : entry.Diagnostics) {
      relationships.Next();
      Write_Relationship(Errid::To_String(d), "subset");
    }
  }
}

void Write_Tool(SARIF_Report& report) {
  Block tool("tool", '{');
  tool.Next();
  Block driver("driver", '{');
  driver.Next();
  Write_String_Attribute("name", "VOLE");
  driver.Next();
  Write_String_Attribute("version", Version_Info::Version_String());
  driver.Next();
  Block rules("rules", '[');
  // Diagnostics and switches go into the same rules array, diagnostics first; the single Block
  // places the comma between the two groups too.
  for (auto it = report.Diagnostics.Iterate(); it.Has_Next();) {
    Errid::Diagnostic_Id d = it.Next();
    rules.Next();
    Write_Diagnostic_Rule(d);
  }
  for (auto it = report.Switches.Iterate(); it.Has_Next();) {
    Errid::Switch_Id s = it.Next();
    rules.Next();
    Write_Switch_Rule(s);
  }
}

// --- Results

// SARIF's level of a message, and the word of our own when it differs.
struct Level {
  std::string_view SARIF;
  std::string_view Word;
};

// Maps words SARIF does not have as levels onto ones it does, and keeps the word itself for the
// property bag: "style" gives "warning" plus "style". A word not listed passes through unchanged
// with an empty second part, which makes Write_Result omit the properties.
Level Level_Of(const Message_Record& m) {
  std::string_view word = Kind_Label(m);
  if (word == "info")
    return {"note", word};
  if (word == "style")
    return {"warning", word};
  if (word == "low" || word == "medium" || word == "high")
    return {"error", word};
  return {word, {}};
}

struct Artifact_Change {
  Sinput::Source_File_Index File = Sinput::No_Source_File;
  std::vector<Edit_Record> Replacements;
};

void Write_Fix(const Fix_Record& fix) {
  // The edits grouped by file, in the order of each file's first edit.
  std::vector<Artifact_Change> changes;
  for (Edit_Id d = fix.First_Edit; d != 0; d = Edit[d].Next) {
    Sinput::Source_File_Index x = Sinput::Source_File_Index_Of(Edit[d].Span.Ptr);
    // Points into changes and is used before the next emplace_back, which may move the elements.
    // Edits in files A, B, A give two changes: A with the first and third edit, B with the second.
    Artifact_Change* change = nullptr;
    for (Artifact_Change& c : changes)
      if (c.File == x)
        change = &c;
    if (!change)
      change = &changes.emplace_back(Artifact_Change{x, {}});
    change->Replacements.push_back(Edit[d]);
  }

  Block object({}, '{');
  if (fix.Description.data() != nullptr) {
    object.Next();
    Write_Text_Object("description", fix.Description);
  }
  object.Next();
  Block artifact_changes("artifactChanges", '[');
  for (const Artifact_Change& change : changes) {
    artifact_changes.Next();
    Block change_object({}, '{');
    change_object.Next();
    Write_Artifact_Location(change.File);
    change_object.Next();
    Block replacements("replacements", '[');
    for (const Edit_Record& edit : change.Replacements) {
      replacements.Next();
      Block replacement({}, '{');
      replacement.Next();
      Write_Span_Region("deletedRegion", edit.Span);
      // A null replacement marks a pure deletion: the deleted region alone describes it and
      // insertedContent is left out.
      if (edit.Replacement.data() != nullptr) {
        replacement.Next();
        Write_Text_Object("insertedContent", edit.Replacement);
      }
    }
  }
}

void Write_Result(Message_Id e) {
  const Message_Record& m = Error[e];
  Level level = Level_Of(m);
  Block result({}, '{');
  result.Next();
  // The identifier has the same form as the "id" in Write_Diagnostic_Rule, which is how a reader
  // finds the rule for a result.
  Write_String_Attribute("ruleId", Errid::To_String(m.Diagnostic));
  result.Next();
  Write_String_Attribute("level", level.SARIF);
  result.Next();
  Write_Text_Object("message", m.Text);
  result.Next();
  {
    // The scope ends the array before the next member starts. Without a primary span the array is
    // still written, only empty; the same goes for relatedLocations and fixes.
    Block locations("locations", '[');
    for (Labeled_Span_Id s = m.Locations; s != 0; s = Location[s].Next)
      if (Location[s].Is_Primary) {
        locations.Next();
        Write_Location(Location[s], Location[s].Label);
      }
  }
  result.Next();
  {
    Block related("relatedLocations", '[');
    for (Labeled_Span_Id s = m.Locations; s != 0; s = Location[s].Next)
      if (!Location[s].Is_Primary) {
        related.Next();
        Write_Location(Location[s], Location[s].Label);
      }
    // A stand-by for continuations without a primary span: they are placed at the main message's
    // own, so their text is kept. If that is missing too, the continuation is left out, since a
    // location cannot be written without a span.
    Labeled_Span_Id own = Primary_Span(m);
    for (Message_Id c = Next_Continuation(e); c != No_Message; c = Next_Continuation(c)) {
      Labeled_Span_Id span = Primary_Span(Error[c]);
      if (span == 0)
        span = own;
      if (span == 0)
        continue; // nowhere to point
      related.Next();
      // The text of the continuation takes the place of the span's label, so it appears as the
      // message of the related location.
      Write_Location(Location[span], Error[c].Text);
    }
  }
  result.Next();
  {
    Block fixes("fixes", '[');
    // A fix needs at least one artifact change; one without edits changes nothing.
    for (Fix_Id f = m.Fixes; f != 0; f = Fix[f].Next) {
      if (Fix[f].First_Edit == 0)
        continue;
      fixes.Next();
      Write_Fix(Fix[f]);
    }
  }
  // Keeps the finer word that the mapping to SARIF's levels would otherwise lose, for instance
  // "high" behind "error".
  if (!level.Word.empty()) {
    result.Next();
    Block properties("properties", '{');
    properties.Next();
    Write_String_Attribute("level", level.Word);
  }
}

void Write_Run(SARIF_Report& report) {
  bool diagnostic = report.Kind == Report_Kind_Type::Diagnostic_Report;
  Block run({}, '{');
  run.Next();
  Write_Tool(report);
  // A report of the other kind describes only the tool and its rules, so it needs neither messages
  // nor the start-up directory.
  if (!diagnostic)
    return;
  run.Next();
  {
    Block invocations("invocations", '[');
    invocations.Next();
    Block invocation({}, '{');
    invocation.Next();
    Write_String_Attribute("commandLine", Command_Line_Text());
    invocation.Next();
    Write_Boolean_Attribute("executionSuccessful", !Run_Failed);
  }
  run.Next();
  {
    Block bases("originalUriBaseIds", '{');
    bases.Next();
    Block pwd("PWD", '{');
    pwd.Next();
    Write_String_Attribute("uri", To_File_URI(Initial_Directory_Or_Fail()));
  }
  run.Next();
  Block results("results", '[');
  Message_Id e = First_Message;
  // The chain may begin with a deleted message or a continuation. Next_Main_Message only looks
  // beyond the message it is given, so the first one has to be checked here.
  if (e != No_Message && (Error[e].Deleted || Error[e].Msg_Cont))
    e = Next_Main_Message(e);
  for (; e != No_Message; e = Next_Main_Message(e)) {
    results.Next();
    Write_Result(e);
  }
}

} // namespace

std::string_view Image(Report_Kind_Type kind) {
  return kind == Report_Kind_Type::Diagnostic_Report ? "DIAGNOSTIC_REPORT" : "REPOSITORY_REPORT";
}

void Destroy(SARIF_Report& report) {
  report.Diagnostics.Destroy();
  report.Switches.Destroy();
}

// Has to run before a diagnostic report is printed, and while the working directory is still the
// one that names are to be relative to.
void Start() {
  Indent_Level = 0;
  try {
    Initial_Directory = Osint::Current_Directory();
  } catch (const Ada::Exceptions::Occurrence&) {
    // The failure is not reported here; the empty value defers it to Initial_Directory_Or_Fail, so
    // a run that never needs the directory is not disturbed.
    Initial_Directory.clear();
  }
}

void Print_SARIF_Report(SARIF_Report& report) {
  // A report that cannot name its base fails before it writes anything.
  if (report.Kind == Report_Kind_Type::Diagnostic_Report)
    Initial_Directory_Or_Fail();
  {
    // The scope makes the root object write its closing bracket before the final line end below.
    Block root({}, '{');
    root.Next();
    Write_String_Attribute("$schema", Schema_URI);
    root.Next();
    Write_String_Attribute("version", "2.1.0");
    root.Next();
    Block runs("runs", '[');
    runs.Next();
    Write_Run(report);
  }
  Output::Write_End_Of_Line();
}

void Write_JSON_Text(std::string_view text) {
  // Writes only the escaped inside of a string; the caller supplies the quotation marks.
  Write_JSON_Escaped_String(text);
}

} // namespace Erroutc::SARIF_Emitter
