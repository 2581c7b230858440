// Unit Binderr: the binder's whole-line messages. A message is a template whose insertion
// characters take the values the caller set beforehand: { a file name, $ a unit name (as
// "p (body)"), % a name, # a number, each but % quoted; a leading '?' makes it a warning.
// Messages are counted, limited by Opt::Error_Limit, written on standard error (and on
// standard output in verbose mode) and summed up at the end in verbose mode.
#pragma once

#include "ada/frontend/types.h"

#include <string_view>

namespace Binderr {

using Types::Int;
using Types::Name_Id;

inline Int Errors_Detected = 0;
inline Int Warnings_Detected = 0;

inline Name_Id Msg_Insert_Name = Types::No_Name;   // every %
inline Name_Id Msg_Insert_File_1 = Types::No_Name; // the first {
inline Name_Id Msg_Insert_File_2 = Types::No_Name; // the later ones
inline Name_Id Msg_Insert_Unit_1 = Types::No_Name; // the first $
inline Name_Id Msg_Insert_Unit_2 = Types::No_Name;
inline Int Msg_Insert_Nat_1 = 0; // the first #
inline Int Msg_Insert_Nat_2 = 0;

// Information messages without the "info:  " prefix.
inline bool Info_Prefix_Suppressed = false;

void Initialize_Binderr();

// An error, or a warning for a template beginning with '?'. Reaching the error limit writes
// "fatal error: maximum number of errors exceeded" and raises Types.Unrecoverable_Error.
// LEAD is written as it stands between the prefix and the template: text from outside (a file
// name given on the command line) that may hold insertion characters of its own.
void Post_Binder_Message(std::string_view msg, std::string_view lead = {});
// An information message: never counted, never limited.
void Post_Binder_Info(std::string_view msg);
// One message line on the current output.
void Write_Binder_Message(std::string_view msg, bool info = false, std::string_view lead = {});
// The summary line, in verbose mode only.
void Finalize_Binderr();

} // namespace Binderr
