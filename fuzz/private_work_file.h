// The one file a fuzz target hands to code that reads its input by name (the Ada tools'
// source loader and checksum). It lives in a directory of the process's own, made with
// mkdtemp (mode 0700, a name no other run shares) on first use and removed at exit, and is
// unlinked after each input: two targets running at once never meet, a link planted under
// a predictable name in /tmp is never followed, and a run leaves nothing behind (an input
// that ends the process, a crash or a timeout, leaves the empty directory). The path stays
// the same for the process, so the readers' name tables do not grow with each input; the
// directory is not made again for each input, which would halve the fastest targets' speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

class Private_Work_File {
public:
  // NAME is the file's last component (its suffix may matter to the reader).
  explicit Private_Work_File(const char* name) : name_(name) {}

  // Writes the bytes to a new file and gives its path.
  const std::string& Write(const uint8_t* data, size_t size) {
    if (path_.empty())
      Make_Directory();
    Remove();
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
      Fail("cannot create the work file");
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd, data + done, size - done);
      if (n <= 0)
        Fail("cannot write the work file");
      done += static_cast<size_t>(n);
    }
    ::close(fd);
    return path_;
  }

  // Removes the file (what read it keeps its own copy).
  void Remove() {
    if (!path_.empty())
      ::unlink(path_.c_str());
  }

private:
  [[noreturn]] static void Fail(const char* what) {
    std::perror(what);
    std::abort();
  }

  void Make_Directory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kob-fuzz.XXXXXX";
    if (!::mkdtemp(pattern.data()))
      Fail("cannot make the work directory");
    path_ = pattern + "/" + name_;
    // What the exit handler removes: one work file a process.
    Directory_At_Exit() = pattern;
    Path_At_Exit() = path_;
    std::atexit([] {
      ::unlink(Path_At_Exit().c_str());
      ::rmdir(Directory_At_Exit().c_str());
    });
  }

  // Never destroyed, so that the exit handler still finds them.
  static std::string& Directory_At_Exit() {
    static std::string* d = new std::string;
    return *d;
  }
  static std::string& Path_At_Exit() {
    static std::string* p = new std::string;
    return *p;
  }

  std::string name_;
  std::string path_;
};
