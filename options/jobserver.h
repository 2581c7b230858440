// The client side of the job-token service that parallel build tools of the make family
// announce in MAKEFLAGS through a "--jobserver-auth=" word. It decides whether the announced
// service is usable and offers the token operations: take a one-byte token before starting
// an extra job, give it back ("G") afterwards. The driver only constructs one before linking:
// when the service is unusable it exports skipped_makeflags to its children instead of
// MAKEFLAGS, so that child build steps do not try to use descriptors they cannot reach.
#pragma once

#include <string>

namespace options {

class jobserver_client {
public:
  // Reads MAKEFLAGS from the environment.
  jobserver_client();
  // Reads the given MAKEFLAGS text; null stands for an unset variable.
  explicit jobserver_client(const char* makeflags);
  // Closes the named pipe when it is still open.
  ~jobserver_client();
  jobserver_client(const jobserver_client&) = delete;
  jobserver_client& operator=(const jobserver_client&) = delete;

  // With a named pipe, opens it for reading and writing without blocking (a failure, or a
  // path that is not a named pipe, leaves the descriptor at -1); always marks the client
  // connected.
  void connect();
  // With a named pipe, closes its descriptor.
  void disconnect();
  // Reads one token byte; false when none is available (the read would block or failed).
  bool get_token();
  // Gives one token back by writing "G"; a failed write is ignored, as the protocol has no
  // way to report it and the build tool recovers its tokens when the job ends.
  void return_token();

  // Why the service is not available (a message format with %< %> quotes); empty when it is.
  std::string error_message;
  // "MAKEFLAGS=" and MAKEFLAGS without the unusable word; empty when not needed.
  std::string skipped_makeflags;
  int read_descriptor = -1;
  int write_descriptor = -1;
  // The named pipe of a "fifo:" announcement; empty otherwise.
  std::string fifo_path;
  int fifo_descriptor = -1;
  bool active = false;
  bool connected = false;

private:
  void read_makeflags(const char* makeflags);
};

} // namespace options
