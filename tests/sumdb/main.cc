// sumdb_test_server: a checksum database on 127.0.0.1 for tests. It logs the go.sum files
// named on the command line, prints its verifier key and base URL (one line each), and
// serves until it has been idle for -idle seconds or has answered -max-requests requests.
//
//   sumdb_test_server [-name NAME] [-port N] [-idle SECONDS] [-max-requests N]
//                     [-fork-after N] GO.SUM...
#include "tests/sumdb/server.h"

#include "golib/os/os.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  std::string name = "sum.test.example";
  int port = 0, idle = 60, max_requests = 10000, fork_after = -1;
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "sumdb_test_server: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "-name")
      name = value();
    else if (a == "-port")
      port = std::atoi(value().c_str());
    else if (a == "-idle")
      idle = std::atoi(value().c_str());
    else if (a == "-max-requests")
      max_requests = std::atoi(value().c_str());
    else if (a == "-fork-after")
      fork_after = std::atoi(value().c_str());
    else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "sumdb_test_server: unknown flag %s\n", a.c_str());
      return 2;
    } else
      files.push_back(a);
  }
  auto made = sumdbtest::Server::New(name);
  if (made.err) {
    std::fprintf(stderr, "sumdb_test_server: %s\n", made.err.Error().c_str());
    return 1;
  }
  sumdbtest::Server* srv = made.value.get();
  for (const std::string& f : files) {
    auto [text, rerr] = golib::os::ReadFile(f);
    golib::error aerr = rerr ? rerr : srv->AddGoSum(text);
    if (aerr) {
      std::fprintf(stderr, "sumdb_test_server: %s: %s\n", f.c_str(), aerr.Error().c_str());
      return 1;
    }
  }
  if (fork_after >= 0)
    srv->ForkAfter(fork_after);
  golib::error serr = srv->Serve(port, idle, max_requests, [&](int p) {
    std::printf("%s\nhttp://127.0.0.1:%d\n", srv->VerifierKey().c_str(), p);
    std::fflush(stdout);
  });
  if (serr) {
    std::fprintf(stderr, "sumdb_test_server: %s\n", serr.Error().c_str());
    return 1;
  }
  return 0;
}
