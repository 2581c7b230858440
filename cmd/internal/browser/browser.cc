#include "cmd/internal/browser/browser.h"

#include "golib/os/exec/exec.h"
#include "golib/os/os.h"
#include "golib/runtime/proc.h"

#include <chrono>
#include <future>
#include <memory>

namespace browser {

std::vector<std::vector<std::string>> Commands() {
  std::vector<std::vector<std::string>> cmds;
  // BROWSER names one program; it is never handed to a shell.
  if (std::string b = golib::os::Getenv("BROWSER"); !b.empty())
    cmds.push_back({b});
  if (!golib::os::Getenv("DISPLAY").empty())
    cmds.push_back({"xdg-open"});
  cmds.push_back({"chrome"});
  cmds.push_back({"google-chrome"});
  cmds.push_back({"chromium"});
  cmds.push_back({"firefox"});
  return cmds;
}

bool Open(std::string_view url) {
  for (const auto& args : Commands()) {
    std::vector<std::string> rest(args.begin() + 1, args.end());
    rest.emplace_back(url);
    // Command looks the program up on PATH and refuses one relative to the current
    // directory; Start then fails and the next candidate is tried.
    std::shared_ptr<golib::exec::Cmd> cmd = golib::exec::Command(args[0], rest);
    if (cmd->Start())
      continue;
    // The waiting task outlives Open when the browser keeps running.
    auto result = std::make_shared<std::promise<bool>>();
    std::future<bool> exited = result->get_future();
    golib::Go([cmd, result] { result->set_value(!cmd->Wait()); });
    bool ok =
        exited.wait_for(std::chrono::seconds(3)) == std::future_status::timeout || exited.get();
    if (ok)
      return true;
  }
  return false;
}

} // namespace browser
