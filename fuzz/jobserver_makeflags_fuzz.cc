// MAKEFLAGS comes from whatever started the driver: any text must give a client that is
// either usable or explains why not, and an exported MAKEFLAGS no longer than the original.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "options/jobserver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string makeflags(reinterpret_cast<const char*>(data), size);
  makeflags.resize(makeflags.find('\0') == std::string::npos ? size : makeflags.find('\0'));
  options::jobserver_client client(makeflags.c_str());
  if (client.active != client.error_message.empty())
    abort();
  // Usable descriptors are both positive; a "fifo:" announcement leaves them at -1 (even
  // with an empty path, which the client takes as given).
  if (client.active && (client.read_descriptor != -1 || client.write_descriptor != -1) &&
      (client.read_descriptor <= 0 || client.write_descriptor <= 0))
    abort();
  if (!client.skipped_makeflags.empty() &&
      (client.skipped_makeflags.compare(0, 10, "MAKEFLAGS=") != 0 ||
       client.skipped_makeflags.size() > 10 + makeflags.size()))
    abort();
  if (client.fifo_path.size() > makeflags.size())
    abort();
  return 0;
}
