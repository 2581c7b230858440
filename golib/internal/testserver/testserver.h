// A test server run as a child process on the loopback interface: started with its argument
// vector, it prints a line or a few (its ports, its key) once it listens, and is killed when
// the object goes. Test suites keep one in a static for the whole suite.
//
//   testserver::Server srv({"python3", SERVER_SCRIPT, dir});
//   ASSERT_FALSE(srv.err) << srv.err.Error();
//   std::sscanf(srv.line.c_str(), "port=%d", &port);
#pragma once

#include "golib/errors/errors.h"
#include "golib/io/io.h"
#include "golib/os/exec/exec.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testserver {

class Server {
public:
  // Waits for the first nlines lines of the server's output.
  explicit Server(std::vector<std::string> argv, size_t nlines = 1, int timeoutSeconds = 30) {
    std::string name = argv.at(0);
    argv.erase(argv.begin());
    cmd_ = golib::exec::Command(name, argv);
    cmd_->Stdout = &out_;
    if ((err = cmd_->Start()))
      return;
    lines = out_.waitLines(nlines, timeoutSeconds);
    if (lines.size() < nlines)
      err =
          golib::errors::New("test server " + name + " printed too little in time: " + out_.text());
    else
      line = lines[0];
  }
  ~Server() {
    if (cmd_ && cmd_->Process) {
      (void)cmd_->Process->Kill();
      (void)cmd_->Wait();
    }
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The whole output so far, the first line included.
  std::string Output() { return out_.text(); }

  std::string line;               // the first line, without its end
  std::vector<std::string> lines; // the lines waited for
  golib::error err;

private:
  class lineWriter final : public golib::io::Writer {
  public:
    golib::io::IOResult Write(std::string_view p) override {
      std::lock_guard hold(mu_);
      text_.append(p);
      ready_.notify_all();
      return {p.size(), nullptr};
    }
    std::vector<std::string> waitLines(size_t n, int seconds) {
      std::unique_lock hold(mu_);
      ready_.wait_for(hold, std::chrono::seconds(seconds), [&] {
        return static_cast<size_t>(std::count(text_.begin(), text_.end(), '\n')) >= n;
      });
      std::vector<std::string> out;
      size_t start = 0;
      for (size_t i; out.size() < n && (i = text_.find('\n', start)) != std::string::npos;
           start = i + 1)
        out.push_back(text_.substr(start, i - start));
      return out;
    }
    std::string text() {
      std::lock_guard hold(mu_);
      return text_;
    }

  private:
    std::mutex mu_;
    std::condition_variable ready_;
    std::string text_;
  };

  lineWriter out_;
  std::unique_ptr<golib::exec::Cmd> cmd_;
};

} // namespace testserver
