// The jobserver client: which MAKEFLAGS announcements are usable, what is exported in place
// of an unusable one, and the token protocol over a pipe and over a named pipe.
#include "options/jobserver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using options::jobserver_client;

const std::string no_access = "jobserver is not available: cannot access "
                              "%<--jobserver-auth=%> file descriptors";

// A pipe whose ends are closed at the end of the test; the read end does not block.
struct test_pipe {
  int r = -1, w = -1;
  test_pipe() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    r = fds[0];
    w = fds[1];
    fcntl(r, F_SETFL, fcntl(r, F_GETFL) | O_NONBLOCK);
  }
  ~test_pipe() {
    close(r);
    close(w);
  }
  // text with every "R" and "W" replaced by the descriptor numbers.
  std::string fill(const std::string& text) const {
    std::string out;
    for (char c : text) {
      if (c == 'R')
        out += std::to_string(r);
      else if (c == 'W')
        out += std::to_string(w);
      else
        out += c;
    }
    return out;
  }
};

TEST(Jobserver, Announcements) {
  test_pipe p;
  int closed_fd = dup(p.w);
  close(closed_fd);
  struct {
    std::string makeflags; // R, W: the open pipe; C: a closed descriptor
    bool active;
    std::string error;
    std::string skipped;
    std::string fifo;
  } const cases[] = {
      {" -j4 --jobserver-auth=R,W", true, "", "", ""},
      {" -j4 --jobserver-auth=R,C", false, no_access, "MAKEFLAGS= -j4 ", ""},
      {" -j4 --jobserver-auth=R,C -k s", false, no_access, "MAKEFLAGS= -j4  -k s", ""},
      {"--jobserver-auth=-2,-2 -k", false, no_access, "", ""},
      {"-j --jobserver-auth=", false, no_access, "", ""},
      // Descriptor 0 is standard input, never a token pipe.
      {"--jobserver-auth=0,W", false, no_access, "MAKEFLAGS=", ""},
      {"--jobserver-auth=R", false, no_access, "MAKEFLAGS=", ""},
      {"x --jobserver-auth=99999999999,W", false, no_access, "MAKEFLAGS=x ", ""},
      {" -j2 --jobserver-auth=fifo:/tmp/kob-fifo -k", true, "", "", "/tmp/kob-fifo"},
      {"--jobserver-auth=fifo:", true, "", "", ""},
      // The last word counts.
      {"--jobserver-auth=-2,-2 --jobserver-auth=R,W", true, "", "", ""},
      {"--jobserver-auth=R,W --jobserver-auth=fifo:/f", true, "", "", "/f"},
      {"--jobserver-auth=R,W -j --jobserver-auth=R,C", false, no_access,
       "MAKEFLAGS=--jobserver-auth=R,W -j ", ""},
      {" -j4 -k", false,
       "jobserver is not available: %<--jobserver-auth=%> is not present in %<MAKEFLAGS%>", "", ""},
  };
  for (const auto& c : cases) {
    std::string makeflags = p.fill(c.makeflags);
    for (size_t i = 0; i < makeflags.size(); i++)
      if (makeflags[i] == 'C')
        makeflags.replace(i, 1, std::to_string(closed_fd));
    SCOPED_TRACE(makeflags);
    jobserver_client client(makeflags.c_str());
    EXPECT_EQ(client.active, c.active);
    EXPECT_EQ(client.error_message, c.error);
    std::string skipped = p.fill(c.skipped);
    EXPECT_EQ(client.skipped_makeflags, skipped);
    EXPECT_EQ(client.fifo_path, c.fifo);
    EXPECT_FALSE(client.connected);
  }
}

TEST(Jobserver, UnsetMakeflags) {
  const char* saved = getenv("MAKEFLAGS");
  std::string copy = saved ? saved : "";
  unsetenv("MAKEFLAGS");
  jobserver_client client;
  EXPECT_FALSE(client.active);
  EXPECT_EQ(client.error_message,
            "jobserver is not available: %<MAKEFLAGS%> environment variable is unset");
  EXPECT_EQ(client.skipped_makeflags, "");
  if (saved)
    setenv("MAKEFLAGS", copy.c_str(), 1);
}

// The announcement exactly as make writes it, with descriptor 3 open and 4 closed; run in a
// child so that the descriptor numbers are ours to arrange.
TEST(Jobserver, DescriptorFourClosed) {
  EXPECT_EXIT(
      {
        int fds[2];
        if (pipe(fds) != 0)
          exit(2);
        dup2(fds[0], 3);
        close(4);
        setenv("MAKEFLAGS", " -j4 --jobserver-auth=3,4", 1);
        jobserver_client client;
        if (client.active || client.skipped_makeflags != "MAKEFLAGS= -j4 " ||
            client.error_message != no_access) {
          fprintf(stderr, "skipped [%s]\n", client.skipped_makeflags.c_str());
          exit(1);
        }
        dup2(fds[1], 4);
        jobserver_client both_open;
        exit(both_open.active && both_open.skipped_makeflags.empty() ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Jobserver, TokensOverPipe) {
  test_pipe p;
  jobserver_client client(p.fill("-j --jobserver-auth=R,W").c_str());
  ASSERT_TRUE(client.active);
  EXPECT_FALSE(client.get_token()); // nothing in the pipe: would block
  client.return_token();
  client.return_token();
  EXPECT_TRUE(client.get_token());
  unsigned char byte = 0;
  EXPECT_EQ(read(p.r, &byte, 1), 1);
  EXPECT_EQ(byte, 'G');
  EXPECT_FALSE(client.get_token());
}

TEST(Jobserver, TokensOverFifo) {
  char dir[] = "/tmp/kob-jobserver-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  {
    jobserver_client client(("-j --jobserver-auth=fifo:" + path + " -k").c_str());
    ASSERT_TRUE(client.active);
    EXPECT_EQ(client.fifo_path, path);
    client.connect();
    EXPECT_TRUE(client.connected);
    ASSERT_GE(client.fifo_descriptor, 0);
    EXPECT_FALSE(client.get_token());
    client.return_token();
    EXPECT_TRUE(client.get_token());
    EXPECT_FALSE(client.get_token());
    client.disconnect();
    EXPECT_EQ(client.fifo_descriptor, -1);
  }
  // A fifo that cannot be opened leaves the client connected but without a descriptor.
  jobserver_client missing(("--jobserver-auth=fifo:" + std::string(dir) + "/none").c_str());
  missing.connect();
  EXPECT_TRUE(missing.connected);
  EXPECT_EQ(missing.fifo_descriptor, -1);
  EXPECT_FALSE(missing.get_token());
  missing.return_token();
  // Nor does a path that names a regular file: a token given back must not land in it.
  std::string plain = std::string(dir) + "/plain";
  FILE* f = fopen(plain.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  {
    jobserver_client regular(("--jobserver-auth=fifo:" + plain).c_str());
    EXPECT_TRUE(regular.active);
    regular.connect();
    EXPECT_EQ(regular.fifo_descriptor, -1);
    regular.return_token();
    struct stat st;
    ASSERT_EQ(stat(plain.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
  }
  unlink(plain.c_str());
  unlink(path.c_str());
  rmdir(dir);
}

} // namespace
