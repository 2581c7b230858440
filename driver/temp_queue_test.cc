#include "driver/temp_queue.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace driver {
namespace {

int length(const temp_file_queue* queue) {
  int n = 0;
  for (; queue; queue = queue->next)
    n++;
  return n;
}

bool exists(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0;
}

class temp_queue_test : public ::testing::Test {
protected:
  void SetUp() override {
    empty_queue(always_remove_queue);
    empty_queue(failure_remove_queue);
    char pattern[] = "/tmp/temp_queue_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    empty_queue(always_remove_queue);
    empty_queue(failure_remove_queue);
    std::string command = "rm -rf " + dir_;
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string make_file(const char* base) {
    std::string name = dir_ + "/" + base;
    FILE* f = std::fopen(name.c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (f)
      std::fclose(f);
    return name;
  }
  std::string dir_;
};

TEST_F(temp_queue_test, names_are_copied_once_per_queue_and_deduplicated) {
  std::string name = dir_ + "/a.s";
  queue_file_for_removal(name.c_str(), true, false);
  queue_file_for_removal(name.c_str(), true, false);
  EXPECT_EQ(length(always_remove_queue), 1);
  EXPECT_EQ(length(failure_remove_queue), 0);
  EXPECT_NE(always_remove_queue->name, name.c_str());

  queue_file_for_removal(name.c_str(), true, true);
  EXPECT_EQ(length(always_remove_queue), 1);
  EXPECT_EQ(length(failure_remove_queue), 1);
  EXPECT_STREQ(failure_remove_queue->name, name.c_str());

  // New names go to the front.
  queue_file_for_removal("b.o", false, true);
  EXPECT_STREQ(failure_remove_queue->name, "b.o");
  EXPECT_EQ(length(failure_remove_queue), 2);
}

TEST_F(temp_queue_test, only_regular_files_are_removed) {
  std::string file = make_file("x.o");
  std::string dir = dir_ + "/sub";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string target = make_file("target");
  std::string link_to_file = dir_ + "/link";
  ASSERT_EQ(symlink(target.c_str(), link_to_file.c_str()), 0);
  std::string link_to_dir = dir_ + "/dirlink";
  ASSERT_EQ(symlink(dir.c_str(), link_to_dir.c_str()), 0);

  for (const std::string& name :
       {file, dir, fifo, link_to_file, link_to_dir, std::string("/dev/null"), dir_ + "/missing"})
    queue_file_for_removal(name.c_str(), true, true);

  // Each queue walk tries every name; the second finds the file gone and stays silent.
  remove_queued_files(failure_remove_queue);
  remove_queued_files(always_remove_queue);
  EXPECT_FALSE(exists(file));
  EXPECT_TRUE(exists(dir));
  EXPECT_TRUE(exists(fifo));
  EXPECT_TRUE(exists(link_to_dir));
  EXPECT_TRUE(exists("/dev/null"));
  // A link to a regular file is the link that goes; its target stays.
  EXPECT_FALSE(exists(link_to_file));
  EXPECT_TRUE(exists(target));
}

TEST_F(temp_queue_test, exit_handler_removes_and_empties_the_always_queue_only) {
  std::string always = make_file("always.s");
  std::string failure = make_file("failure.o");
  queue_file_for_removal(always.c_str(), true, false);
  queue_file_for_removal(failure.c_str(), false, true);
  remove_queued_files_at_exit();
  EXPECT_FALSE(exists(always));
  EXPECT_TRUE(exists(failure));
  EXPECT_EQ(always_remove_queue, nullptr);
  EXPECT_EQ(length(failure_remove_queue), 1);
}

int entries_in(const std::string& dir) {
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// A driver busy making temporary files is interrupted, again and again: each file it made
// is queued in the same step, so the signal handler removes them all. The rounds run in a
// process of their own (a fresh copy of this program), where the temporary directory is
// chosen for the first time from TMPDIR.
TEST_F(temp_queue_test, a_fatal_signal_while_files_are_made_leaves_none_behind) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("TMPDIR", dir_.c_str(), 1);
        for (int round = 0; round < 40; round++) {
          pid_t pid = fork();
          if (pid == 0) {
            for (int signum : fatal_signals)
              std::signal(signum, on_fatal_signal);
            for (;;)
              new_queued_temp_file(".s");
          }
          usleep(useconds_t(500 + 50 * round));
          kill(pid, round % 2 ? SIGINT : SIGTERM);
          int status;
          waitpid(pid, &status, 0);
        }
        int left = entries_in(dir_);
        std::string command = "rm -rf '" + dir_ + "'";
        _exit(std::system(command.c_str()) == 0 && left == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace driver
