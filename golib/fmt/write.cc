// The writing forms of fmt.
#include "golib/fmt/fmt.h"
#include "golib/io/io.h"
#include "golib/os/os.h"

namespace golib::fmt::detail {

error write_to(io::Writer& w, const std::string& text) {
  return w.Write(text).err;
}

error write_to_stdout(const std::string& text) {
  return os::Stdout().Write(text).err;
}

} // namespace golib::fmt::detail
