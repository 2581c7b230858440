// ALI.Util: source checksums, the source table, stale sources and the withed library files.
#include "ada/frontend/ali_util.h"

#include "ada/frontend/binderr.h"
#include "ada/frontend/debug.h"
#include "ada/frontend/fname.h"
#include "ada/frontend/namet.h"
#include "ada/frontend/opt.h"
#include "ada/frontend/osint.h"
#include "ada/frontend/output.h"
#include "ada/frontend/scans.h"
#include "ada/frontend/sinput.h"
#include "ada/frontend/stringt.h"
#include "ada/rtl/os_lib.h"

#include <vector>

namespace ALI::Util {

using Types::No_Name;

// --- Checksums

Word Compute_Source_Checksum(File_Name_Type file) {
  // FILE is classified by its own name, not by the full name found for it below, since only the
  // question about the language version needs it.
  bool predefined = Fname::Is_Internal_File(file, true);
  Types::Name_Id full = Osint::Locate_Source_File(file);
  if (full == No_Name)
    return Error_Checksum;
  // Both a failed search and a failed load end in Error_Checksum, which Checksums_Agree refuses to
  // match, so a source that cannot be read does not pass for an unchanged one.
  Sinput::Source_File_Index x = Sinput::C::Load_File(Namet::Name_As_String(full));
  if (x <= 0)
    return Error_Checksum;
  Checksum_Scanner::Initialize_Scanner(x);
  // The language version comes back even when a line too long stops the scan.
  struct Version_Guard {
    // The guard must be built before the version is changed below: it copies the value in force at
    // that moment and puts it back on return as well as on an exception.
    Opt::Language_Version Saved = Opt::Ada_Version;
    ~Version_Guard() { Opt::Ada_Version = Saved; }
  } guard;
  if (predefined)
    Opt::Ada_Version = Opt::Ada_With_All_Extensions;
  // Scanning is done for its side effect: the tokens are thrown away and the sum is read from the
  // scanner state at the end. The test comes after the call so that a token left from an earlier
  // scan cannot end the loop at once.
  do
    Checksum_Scanner::Scan();
  while (Scans::Token != Scans::Tok_Eof);
  return Scans::Checksum;
}

std::string Long_Line_Message() {
  const Types::Source_Ptr start = Scans::Current_Line_Start;
  const Sinput::Source_File_Index x = Sinput::Source_File_Index_Of(start);
  std::string line = std::to_string(Sinput::Physical_Line_Number(start));
  return Namet::Name_As_String(Sinput::File_Name_Of(x)) + ":" + line +
         ":01: this line is longer than 32766 characters";
}

// Testing one side is enough, because the two are already known to be equal. Two missing checksums
// therefore disagree.
bool Checksums_Agree(Word first, Word second) {
  return first == second && first != Error_Checksum;
}

// --- The set of interface units: 1001 chains keyed by the ALI file name.

namespace {

// A link of one chain. Enter_Interface allocates it and Reset_Source_Table frees it.
struct Interface_Entry {
  File_Name_Type Name;
  bool Value;
  Interface_Entry* Next;
};
constexpr Types::Int Interface_Buckets = 1001;
Interface_Entry* Interface_Units[Interface_Buckets] = {};

// The remainder takes the sign of NAME in C++, so a negative one is shifted into range: 2003 gives
// 1, and -5 gives -5 and then 996. The result is a valid index from 0 to 1000.
Types::Int Bucket_Of(File_Name_Type name) {
  Types::Int b = name % Interface_Buckets;
  return b < 0 ? b + Interface_Buckets : b;
}

Interface_Entry* Find_Interface(File_Name_Type name) {
  for (Interface_Entry* e = Interface_Units[Bucket_Of(name)]; e != nullptr; e = e->Next)
    if (e->Name == name)
      return e;
  return nullptr;
}

// A name already present is only set to True again, which keeps one entry for each name.
void Enter_Interface(File_Name_Type name) {
  if (Interface_Entry* e = Find_Interface(name)) {
    e->Value = true;
    return;
  }
  // HEAD is a reference to the array slot, so the assignment links the new entry in front of the
  // old chain, whose start the entry has just stored as its Next.
  Interface_Entry*& head = Interface_Units[Bucket_Of(name)];
  head = new Interface_Entry{name, true, head};
}

} // namespace

bool Is_Interface_Unit(File_Name_Type name) {
  Interface_Entry* e = Find_Interface(name);
  return e != nullptr && e->Value;
}

// --- The source table

void Reset_Source_Table() {
  // The marks must be cleared while the rows still tell which names carry them. A mark left behind
  // would make Fill_Source_Table take the source for known and use a row number that is no longer
  // valid.
  for (Source_Id s = 1; s <= Source.Last(); ++s) {
    Namet::Set_Int_Info(Source[s].Source_File, 0);
    Source[s].Source_Found = false;
  }
  Source.Init();
  // Going through a reference leaves each slot null once its chain is freed. Next is saved first
  // because the entry cannot be read after the delete.
  for (Interface_Entry*& head : Interface_Units) {
    while (head != nullptr) {
      Interface_Entry* next = head->Next;
      delete head;
      head = next;
    }
  }
}

namespace {

// The stamp of the source itself: the source search path, blanks when it is not found.
Types::Time_Stamp Own_Stamp(File_Name_Type f) {
  return Osint::Source_File_Time_Stamp(f);
}

} // namespace

void Fill_Source_Table(ALI_Id a) {
  for (Sdep_Id d = ALIs[a].First_Sdep; d <= ALIs[a].Last_Sdep; ++d) {
    File_Name_Type f = Sdep[d].Source_File;
    if (f == No_Name)
      continue;
    // The integer attached to the source's name is its row number, so no search is needed; zero,
    // No_Source_Id, means the source has no row yet.
    Source_Id s = Namet::Get_Int_Info(f);
    if (s == No_Source_Id) {
      Source.Increment_Last();
      s = Source.Last();
      Namet::Set_Int_Info(f, s);
      Source_Record& r = Source[s];
      r.Source_File = f;
      r.All_Timestamps_Match = true;
      r.All_Checksums_Match = true;
      r.Checksum = Sdep[d].Checksum;
      r.Stamp = Sdep[d].Time_Stamp;
      r.Source_Found = false;
      // Stamp_File tells where Stamp came from: this library file for now, or the source itself if
      // it is found below.
      r.Stamp_File = ALIs[a].ALI_File_Name;
      if (Opt::Check_Source_Files) {
        Types::Time_Stamp own = Own_Stamp(f);
        // A blank first character is how a stamp says that there was no file to take it from.
        if (own[0] != ' ') {
          Source[s].Stamp = own;
          Source[s].Source_Found = true;
          Source[s].Stamp_File = f;
          // The first recorded stamp is measured against the source itself: a source changed
          // since its one compilation must not count as agreeing.
          if (!Sdep[d].Dummy_Time_Stamp && !Types::Time_Stamps_Equal(Sdep[d].Time_Stamp, own))
            Source[s].All_Timestamps_Match = false;
        } else if (Opt::Require_All_Sources) {
          Binderr::Msg_Insert_File_1 = f;
          Binderr::Post_Binder_Message("cannot locate {");
        }
      }
    } else {
      Source_Record& r = Source[s];
      // The row holds the checksum of the latest D line for this source, as the end of the loop
      // body stores it, so each line is compared with the one before. The flag only goes from true
      // to false: checksums A, B, B leave it false.
      if (!Checksums_Agree(Sdep[d].Checksum, r.Checksum))
        r.All_Checksums_Match = false;
      if (!Types::Time_Stamps_Equal(Sdep[d].Time_Stamp, r.Stamp)) {
        r.All_Timestamps_Match = false;
        // Without Check_Source_Files the source was not looked at when its row was made. It is
        // looked for now, when two stamps disagree, and if it exists its own stamp settles the
        // matter.
        if (!Opt::Check_Source_Files && System::OS_Lib::Is_Regular_File(Namet::Name_As_String(f))) {
          Types::Time_Stamp own = Osint::File_Time_Stamp(f);
          if (own[0] != ' ') {
            r.Stamp = own;
            r.Source_Found = true;
            r.Stamp_File = f;
          }
        }
        // While the source is not found, the latest recorded stamp wins. With stamps from 2020,
        // 2022 and 2021 in that order, the row keeps 2022 and names the second library file.
        if (!r.Source_Found && Types::Time_Stamp_Greater(Sdep[d].Time_Stamp, r.Stamp)) {
          r.Stamp = Sdep[d].Time_Stamp;
          r.Stamp_File = ALIs[a].ALI_File_Name;
        }
      }
    }
    Source[s].Checksum = Sdep[d].Checksum;
  }
}

void Fill_Source_Table_All_ALIs() {
  for (ALI_Id a = 1; a <= ALIs.Last(); ++a)
    Fill_Source_Table(a);
}

File_Name_Type First_Stale_Source(ALI_Id a, bool read_only) {
  for (Sdep_Id d = ALIs[a].First_Sdep; d <= ALIs[a].Last_Sdep; ++d) {
    // A line without a source has no row (the filling skipped it).
    if (Sdep[d].Source_File == No_Name)
      continue;
    // Fill_Source_Table must have run for A, since the row number is taken from the name without a
    // test for zero.
    Source_Id s = Namet::Get_Int_Info(Sdep[d].Source_File);
    if (Opt::Minimal_Recompilation &&
        !Types::Time_Stamps_Equal(Sdep[d].Time_Stamp, Source[s].Stamp)) {
      // The scan may enter strings in the string table; the mark lets them be dropped once the
      // checksum is known.
      Stringt::Mark_Strings();
      Word checksum = Compute_Source_Checksum(Sdep[d].Source_File);
      if (Source[s].Checksum == checksum && checksum != Error_Checksum) {
        if (Opt::Verbose) {
          Output::Write_String("   ");
          Output::Write_String(Namet::Name_As_String(Sdep[d].Source_File));
          Output::Write_String(": up to date, different timestamps but same checksum");
          Output::Write_End_Of_Line();
        }
        // Taking the source's stamp makes the comparison further down succeed, and a later call
        // for A does not have to scan this source again.
        Sdep[d].Time_Stamp = Source[s].Stamp;
      }
      Stringt::Release_To_Mark();
    }
    // Stamp can come from a library file, so a source that was not found is decided here, and
    // stamps are compared below only for a found one.
    if (!read_only && !Source[s].Source_Found)
      return Source[s].Source_File;
    if (Source[s].Source_Found && !Types::Time_Stamps_Equal(Sdep[d].Time_Stamp, Source[s].Stamp)) {
      if (Debug::Debug_Flag_T) {
        auto stamp = [](const Types::Time_Stamp& t) { return std::string(t.data(), t.size()); };
        Output::Write_String("Source: \"");
        Output::Write_String(Namet::Name_As_String(Sdep[d].Source_File));
        Output::Write_String("\"");
        Output::Write_End_Of_Line();
        Output::Write_String("   time stamp expected: ");
        Output::Write_String(stamp(Sdep[d].Time_Stamp));
        Output::Write_End_Of_Line();
        Output::Write_String("      time stamp found: ");
        Output::Write_String(stamp(Source[s].Stamp));
        Output::Write_End_Of_Line();
      }
      return Source[s].Source_File;
    }
  }
  return No_Name;
}

// --- Withed library files

void Read_Withed_ALIs(ALI_Id id) {
  // One frame per library file whose with lines are being read; a withed file read here
  // pushes its own frame, and the reading of the outer one resumes after that with line.
  struct Frame {
    // U is the unit being read and W its next with line. Both move on before a nested file is
    // pushed, so the frame can be resumed as it stands.
    ALI_Id Id;
    Unit_Id U;
    With_Id W;
  };
  std::vector<Frame> stack;
  auto push = [&](ALI_Id a) {
    Unit_Id u = ALIs[a].First_Unit;
    // For a file without units W is just a filler: the first test in the loop pops the frame
    // before W is used.
    stack.push_back({a, u, u <= ALIs[a].Last_Unit ? Unit[u].First_With : 0});
  };
  push(id);
  while (!stack.empty()) {
    // This reference is into the vector and may dangle after a push, which is why push is the last
    // thing done in a pass.
    Frame& f = stack.back();
    if (f.U > ALIs[f.Id].Last_Unit) {
      stack.pop_back();
      continue;
    }
    if (f.W > Unit[f.U].Last_With) {
      ++f.U;
      f.W = f.U <= ALIs[f.Id].Last_Unit ? Unit[f.U].First_With : 0;
      continue;
    }
    With_Id w = f.W++;
    File_Name_Type af = Withs[w].ALI_File;
    // A nonzero integer on the library file's name means it has been read, so units that with each
    // other do not loop. Such a file still gets its interface mark copied to this with line from
    // the set.
    if (af == No_Name || Namet::Get_Int_Info(af) != No_ALI_Id) {
      if (Opt::Interface_Unit_Seen && af != No_Name && Is_Interface_Unit(af))
        Withs[w].SAL_Interface = true;
      continue;
    }
    Osint::Text_Buffer text = Osint::Find_And_Read_Library_Info(af, false);
    if (!text) {
      if (Opt::Terse_Messages)
        continue;
      Binderr::Msg_Insert_File_1 = af;
      Binderr::Msg_Insert_File_2 = Withs[w].Source_File;
      Binderr::Post_Binder_Message("{ not found, { must be compiled");
      // With the mark at zero, a later with line naming this file tries it again. The pop then
      // gives up the remaining with lines of the current file, and reading resumes in the one that
      // led to it.
      Namet::Set_Int_Info(af, 0);
      stack.pop_back();
      continue;
    }
    ALI_Id r = Scan_ALI(af, text, false, "X", false, false);
    text = Osint::Text_Buffer();
    if (ALIs[r].Compile_Errors) {
      if (!Opt::Terse_Messages) {
        Binderr::Msg_Insert_File_1 = Withs[w].Source_File;
        Binderr::Post_Binder_Message("{ had errors, must be fixed, and recompiled");
        Namet::Set_Int_Info(af, 0);
      }
    } else if (ALIs[r].No_Object && !Opt::Terse_Messages) {
      Binderr::Msg_Insert_File_1 = Withs[w].Source_File;
      Binderr::Post_Binder_Message("{ must be recompiled");
      Namet::Set_Int_Info(af, 0);
    }
    // The withs of an interface unit are not followed. Its name goes into the set, so that later
    // with lines for the same file are marked without reading it again.
    if (ALIs[r].SAL_Interface) {
      Withs[w].SAL_Interface = true;
      Opt::Interface_Unit_Seen = true;
      Enter_Interface(af);
    } else {
      push(r);
    }
  }
}

} // namespace ALI::Util
