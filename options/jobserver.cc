// Reading the "--jobserver-auth=" word of MAKEFLAGS and the one-byte token protocol.
#include "options/jobserver.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace options {
namespace {

constexpr const char auth_word[] = "--jobserver-auth=";

// Reads one decimal number the way scanf's %d does (leading blanks, a sign, digits), but
// saturating instead of overflowing: an out-of-range number is still "read" and then fails
// the descriptor check like any other bad number.
bool read_decimal(const char*& p, int* out) {
  const char* q = p;
  while (isspace(static_cast<unsigned char>(*q)))
    q++;
  const char* digits = q;
  if (*digits == '+' || *digits == '-')
    digits++;
  if (!isdigit(static_cast<unsigned char>(*digits)))
    return false;
  char* end;
  long number = strtol(q, &end, 10);
  if (number > INT_MAX)
    number = INT_MAX;
  if (number < INT_MIN)
    number = INT_MIN;
  *out = static_cast<int>(number);
  p = end;
  return true;
}

// The last occurrence of needle in text, or null.
const char* find_last(const char* text, const char* needle) {
  const char* last = nullptr;
  for (const char* p = strstr(text, needle); p; p = strstr(p + 1, needle))
    last = p;
  return last;
}

bool descriptor_open(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

} // namespace

jobserver_client::jobserver_client() : jobserver_client(getenv("MAKEFLAGS")) {}

jobserver_client::jobserver_client(const char* makeflags) {
  read_makeflags(makeflags);
  if (!error_message.empty())
    error_message = "jobserver is not available: " + error_message;
}

jobserver_client::~jobserver_client() {
  disconnect();
}

void jobserver_client::read_makeflags(const char* makeflags) {
  if (!makeflags) {
    error_message = "%<MAKEFLAGS%> environment variable is unset";
    return;
  }
  const char* word = find_last(makeflags, auth_word);
  if (!word) {
    error_message = std::string("%<") + auth_word + "%> is not present in %<MAKEFLAGS%>";
    return;
  }
  const char* rest = word + strlen(auth_word);
  if (strncmp(rest, "fifo:", 5) == 0) {
    const char* path = rest + 5;
    fifo_path.assign(path, strcspn(path, " "));
    active = true;
    return;
  }
  const char* p = rest;
  bool both_read =
      read_decimal(p, &read_descriptor) && *p++ == ',' && read_decimal(p, &write_descriptor);
  if (both_read && read_descriptor > 0 && write_descriptor > 0 &&
      descriptor_open(read_descriptor) && descriptor_open(write_descriptor)) {
    active = true;
    return;
  }
  error_message = std::string("cannot access %<") + auth_word + "%> file descriptors";
  if (read_descriptor < 0 && write_descriptor < 0)
    return;
  skipped_makeflags = "MAKEFLAGS=";
  skipped_makeflags.append(makeflags, word - makeflags);
  if (const char* blank = strchr(word, ' '))
    skipped_makeflags += blank;
}

void jobserver_client::connect() {
  if (!fifo_path.empty() && fifo_descriptor < 0) {
    // The path comes from the environment: only a named pipe is taken, so that a token
    // given back can never be written into a regular file or a device the path names.
    int fd = open(fifo_path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode))) {
      close(fd);
      fd = -1;
    }
    fifo_descriptor = fd;
  }
  connected = true;
}

void jobserver_client::disconnect() {
  if (!fifo_path.empty() && fifo_descriptor >= 0) {
    // Nothing was written through this descriptor that a failed close could lose.
    close(fifo_descriptor);
    fifo_descriptor = -1;
  }
}

bool jobserver_client::get_token() {
  int fd = fifo_path.empty() ? read_descriptor : fifo_descriptor;
  if (fd < 0)
    return false;
  unsigned char token;
  ssize_t n;
  do
    n = read(fd, &token, 1);
  while (n < 0 && errno == EINTR);
  return n == 1;
}

void jobserver_client::return_token() {
  int fd = fifo_path.empty() ? write_descriptor : fifo_descriptor;
  if (fd < 0)
    return;
  const unsigned char token = 'G';
  ssize_t n;
  do
    n = write(fd, &token, 1);
  while (n < 0 && errno == EINTR);
}

} // namespace options
