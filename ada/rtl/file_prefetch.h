// File queries answered ahead of a sequential walk: worker threads take the status of a
// unit's source, its library file with its text, and its object's status and ELF header,
// while the caller is still deciding about the units queued before it. The caller then takes
// each answer at most once instead of making the call; an answer not yet there is made by the
// caller itself, as it would have been without the workers.
//
// Answers are only good while nothing can change the files they describe: starting a child
// process (a compilation, the binder, the link) stops the workers and drops every answer for
// the rest of the run, and so does Stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace System::File_Prefetch {

// How the workers find files: each directory prefix ("" for the name as given) in search
// order, the first regular file ending the search, and the object beside a library file.
struct Search_Setup {
  std::vector<std::string> Source_Prefixes;
  std::vector<std::string> Library_Prefixes;
  std::string (*Object_Name_For)(std::string_view library_path) = nullptr;
  // An object modified strictly before this time is not read (no header is fetched for it):
  // the caller knows it complete. Seconds 0: every object is read.
  struct timespec Objects_Complete_Before {};
};

// The size of the object header that is fetched.
constexpr std::size_t Header_Size = 64;

// Starts WORKERS threads with SETUP; does nothing once a child process was started in this
// run, or while workers are running.
void Start(unsigned workers, Search_Setup setup);
bool Active();
// The number of workers running (0 when none could be started).
unsigned Workers();

// Fetches, ahead of the caller, what deciding about one unit reads: SOURCE along the source
// prefixes, LIBRARY along the library prefixes, the text of the library file found, the
// status and header of its object, and the sources its dependency lines name.
void Request(std::string source, std::string library);

// The fetched status of PATH (ERROR is 0 or the call's errno), if there is one still unused.
bool Take_Status(const char* path, struct stat& info, int& error);
// The fetched text of the library file PATH, when it was read whole at LENGTH bytes.
bool Take_Contents(const std::string& path, int64_t length, std::string& text);
// The fetched first bytes of the object PATH: GOT is what the read gave (-1 when the file
// could not be opened or read).
bool Take_Header(const std::string& path, unsigned char (&header)[Header_Size], ssize_t& got);

// Tells the workers to end (they finish a job begun on their own, unwaited for) and serves
// nothing more; a later Start joins them and begins again.
void Stop();
// What the start of a child process calls: Stop, and no Start for the rest of the run.
void Stop_For_Child();

} // namespace System::File_Prefetch
