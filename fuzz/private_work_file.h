// The one file a fuzz target hands to code that reads its input by name (the Ada tools'
// source loader and checksum). It lives in a directory of the process's own, named once by
// mkdtemp (mode 0700, a name no other run shares) and made again for each input; Remove
// takes the file and the directory away after each input. Two targets running at once
// never meet, a link planted under a predictable name in /tmp is never followed, and an
// input that ends the process after Remove (a timeout) leaves nothing behind. The path
// stays the same for the process, so the readers' name tables do not grow with each input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class Private_Work_File {
public:
  // NAME is the file's last component (its suffix may matter to the reader).
  explicit Private_Work_File(const char* name) : name_(name) {}

  // Writes the bytes to a new file and gives its path.
  const std::string& Write(const uint8_t* data, size_t size) {
    Remove();
    if (path_.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      directory_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/kob-fuzz.XXXXXX";
      if (!::mkdtemp(directory_.data()))
        Fail("cannot make the work directory");
      path_ = directory_ + "/" + name_;
    } else if (::mkdir(directory_.c_str(), 0700) != 0) {
      // Someone made the name while it was free: use nothing of theirs.
      Fail("cannot make the work directory again");
    }
    present_ = true;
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

  // Removes the file and its directory (what read the file keeps its own copy).
  void Remove() {
    if (!present_)
      return;
    ::unlink(path_.c_str());
    ::rmdir(directory_.c_str());
    present_ = false;
  }

private:
  [[noreturn]] static void Fail(const char* what) {
    std::perror(what);
    std::abort();
  }

  std::string name_;
  std::string directory_;
  std::string path_;
  bool present_ = false;
};
