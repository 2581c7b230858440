// The part of Go's os that the error values and the standard streams need: PathError, the
// not-exist property, files over descriptors (Open, Create, Read, Write, Close), the
// standard streams and Exit. The rest of the file system lives beside it as it grows.
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"

#include <memory>
#include <string>
#include <string_view>

namespace golib::os {

extern const error ErrNotExist;   // "file does not exist"
extern const error ErrExist;      // "file already exists"
extern const error ErrPermission; // "permission denied"
extern const error ErrClosed;     // "file already closed"

// "op path: cause"; unwraps to the cause.
class PathError final : public ErrorValue {
public:
  PathError(std::string op, std::string path, error err)
      : Op(std::move(op)), Path(std::move(path)), Err(std::move(err)) {}
  std::string Error() const override { return Op + " " + Path + ": " + Err.Error(); }
  std::string_view TypeName() const override { return "*fs.PathError"; }
  std::vector<error> Unwraps() const override { return {Err}; }
  std::string Op, Path;
  error Err;
};

error MakePathError(std::string op, std::string path, error err);

// Whether err is or wraps an error that means "does not exist".
bool IsNotExist(const error& err);
bool IsExist(const error& err);
bool IsPermission(const error& err);

class File final : public io::Reader, public io::Writer {
public:
  File(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  io::IOResult Read(std::span<char> p) override;
  io::IOResult Write(std::string_view p) override;
  error Close();
  const std::string& Name() const { return name_; }
  int Fd() const { return fd_; }

private:
  int fd_;
  std::string name_;
};

inline constexpr int O_RDONLY = 0, O_WRONLY = 1, O_RDWR = 2;
inline constexpr int O_APPEND = 02000, O_CREATE = 0100, O_EXCL = 0200, O_TRUNC = 01000;

Result<std::unique_ptr<File>> OpenFile(std::string_view name, int flag, unsigned perm);
Result<std::unique_ptr<File>> Open(std::string_view name);
Result<std::unique_ptr<File>> Create(std::string_view name);
Result<std::string> ReadFile(std::string_view name);

File& Stdin();
File& Stdout();
File& Stderr();

[[noreturn]] void Exit(int code);

} // namespace golib::os
