// The test checksum database: records, stored hashes and signed tree heads in memory, a
// small HTTP/1.1 loop over one listening socket on the loopback address.
#include "tests/sumdb/server.h"

#include "golib/fmt/fmt.h"
#include "golib/net/url/url.h"
#include "golib/strings/strings.h"
#include "x/mod/module/module.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace sumdbtest {

using namespace golib;

// The still empty honest log is signed here too, so /latest has a signed tree to return before
// AddGoSum has run.
Result<std::unique_ptr<Server>> Server::New(const std::string& name) {
  auto [kp, err] = note::GenerateKey(name);
  if (err)
    return {nullptr, err};
  auto [s, serr] = note::NewSigner(kp.skey);
  if (serr)
    return {nullptr, serr};
  auto srv = std::unique_ptr<Server>(new Server);
  srv->signer_ = s;
  srv->vkey_ = kp.vkey;
  if (error e = srv->Sign(srv->honest_))
    return {nullptr, e};
  return {std::move(srv), nullptr};
}

// The returned reader holds a pointer to this Log and looks at its hashes at call time, so it must
// not outlive the Log.
tlog::HashReader Server::Log::Reader() const {
  return [this](const std::vector<int64_t>& idx) -> Result<std::vector<tlog::Hash>> {
    std::vector<tlog::Hash> out;
    for (int64_t i : idx) {
      if (i < 0 || size_t(i) >= hashes.size())
        return {{}, errors::New("no such hash")};
      out.push_back(hashes[size_t(i)]);
    }
    return {out, nullptr};
  };
}

// Records must go in by ascending id, because the stored hashes of a new record build on those
// already held. It brings its own hash plus one for each subtree it completes: the fourth record
// (id 3) adds three, giving seven in all. signedTree stays as it was until Sign runs.
error Server::Log::Add(const std::string& key, std::string data) {
  auto [add, err] = tlog::StoredHashes(int64_t(records.size()), data, Reader());
  if (err)
    return err;
  hashes.insert(hashes.end(), add.begin(), add.end());
  index[key] = int64_t(records.size());
  records.push_back(std::move(data));
  return nullptr;
}

error Server::Sign(Log& log) {
  auto [th, err] = tlog::TreeHash(int64_t(log.records.size()), log.Reader());
  if (err)
    return err;
  std::string text = tlog::FormatTree({int64_t(log.records.size()), th});
  auto [msg, serr] = note::Sign({text, {}, {}}, {signer_.get()});
  if (serr)
    return serr;
  log.signedTree = msg;
  return nullptr;
}

// All lines are parsed and checked before the first record is added, so a malformed line leaves
// the log as it was.
error Server::AddGoSum(std::string_view text) {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> keys;
  std::map<std::string, std::string> data;
  for (const std::string& line : strings::Split(text, "\n")) {
    std::vector<std::string> f = strings::Fields(line);
    if (f.empty())
      continue;
    if (f.size() != 3)
      return fmt::Errorf("malformed go.sum line %q", line);
    // The suffix is seven characters: "v1.2.0/go.mod" gives "v1.2.0", so both lines of a version
    // share one key.
    std::string bare = f[1].ends_with("/go.mod") ? f[1].substr(0, f[1].size() - 7) : f[1];
    if (error err = module::Check(f[0], bare))
      return err;
    std::string key = f[0] + "@" + bare;
    // This test must come before data[key] below, which creates the entry. The vector keeps the
    // order of first appearance, which the sorted map would lose.
    if (!data.count(key))
      keys.push_back(key);
    data[key] += f[0] + " " + f[1] + " " + f[2] + "\n";
  }
  for (const std::string& key : keys) {
    // A version already in the log keeps its first record, even if the new text has other hashes
    // for it.
    if (honest_.index.count(key))
      continue;
    if (error err = honest_.Add(key, data[key]))
      return err;
  }
  return Sign(honest_);
}

// The second log is built from the honest records present now; later calls of AddGoSum do not
// reach it.
void Server::ForkAfter(int n) {
  std::lock_guard<std::mutex> lock(mu_);
  forked_ = Log{};
  for (size_t i = 0; i < honest_.records.size(); i++) {
    std::string rec = honest_.records[i];
    // Each record ends in a newline, so size() - 2 is the last character of its last hash.
    if (i + 1 == honest_.records.size())
      rec[rec.size() - 2] = rec[rec.size() - 2] == 'A' ? 'B' : 'A'; // a changed hash
    std::string key;
    for (auto& [k, id] : honest_.index)
      if (size_t(id) == i)
        key = k;
    forked_.Add(key, rec);
  }
  Sign(forked_);
  forkAfter_ = n;
}

std::pair<int, std::string> Server::Handle(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  // A tree goes with the log of this answer; tiles with the log of the last tree given.
  bool forked = forkAfter_ >= 0 && treesServed_ >= forkAfter_;
  // With forkAfter_ 2, the second tree is honest but leaves treesServed_ at 2. Tiles fetched to
  // check that tree would then come from the forked log if they did not follow lastForked_.
  if (path.starts_with("/tile/"))
    forked = lastForked_;
  else
    lastForked_ = forked;
  const Log& log = forked ? forked_ : honest_;
  if (path == "/latest") {
    treesServed_++;
    return {200, log.signedTree};
  }
  if (path.starts_with("/lookup/")) {
    std::string rest = path.substr(8);
    size_t at = rest.rfind('@');
    if (at == std::string::npos)
      return {400, "malformed lookup\n"};
    auto [p, perr] = module::UnescapePath(rest.substr(0, at));
    auto [v, verr] = module::UnescapeVersion(rest.substr(at + 1));
    if (perr || verr)
      return {400, "malformed lookup\n"};
    auto it = log.index.find(p + "@" + v);
    if (it == log.index.end())
      return {404, "not found\n"};
    treesServed_++;
    // The record already ends in a newline, so the one added here makes the blank line before the
    // signed tree.
    return {200, std::to_string(it->second) + "\n" + log.records[size_t(it->second)] + "\n" +
                     log.signedTree};
  }
  if (path.starts_with("/tile/")) {
    auto [t, err] = tlog::ParseTilePath(path.substr(1));
    // These bounds keep the shifts below within int64_t; a negative level is refused as well.
    if (err || t.L < 0 || (t.L + 1) * t.H > 62 || t.N >= (int64_t(1) << (62 - (t.L + 1) * t.H)))
      return {404, "not found\n"};
    // The tile's last hash must exist in this tree.
    int64_t n = int64_t(log.records.size());
    // Level L holds n >> (L * H) complete hashes. With H 8 and 600 records, level 1 has 2, so tile
    // N 0 there can have a width of at most 2.
    if (((t.N << t.H) + t.W) > (n >> (t.L * t.H)))
      return {404, "not found\n"};
    auto [data, rerr] = tlog::ReadTileData(t, log.Reader());
    if (rerr)
      return {500, rerr.Error() + "\n"};
    return {200, data};
  }
  return {404, "not found\n"};
}

error Server::Serve(int port, int idle_seconds, int max_requests,
                    const std::function<void(int)>& ready) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return errors::New(std::string("socket: ") + std::strerror(errno));
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // The error text is built before close, which may change errno.
    error err = errors::New(std::string("listen: ") + std::strerror(errno));
    ::close(fd);
    return err;
  }
  // With port 0 the system picks the port, and getsockname has put it in addr. Clients may connect
  // as soon as ready is called, since the socket is already listening.
  ready(ntohs(addr.sin_port));
  for (int served = 0; served < max_requests; served++) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, idle_seconds * 1000) <= 0)
      break;
    // A failed accept also counts towards max_requests.
    int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0)
      continue;
    // Read the request head (bounded), answer, close.
    std::string req;
    char buf[4096];
    // A client that stalls for five seconds or closes early ends the loop, and whatever has
    // arrived is still parsed below.
    while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536) {
      pollfd q{c, POLLIN, 0};
      if (::poll(&q, 1, 5000) <= 0)
        break;
      ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0)
        break;
      req.append(buf, size_t(n));
    }
    int status = 400;
    std::string body = "bad request\n";
    if (req.starts_with("GET ")) {
      // The search starts after "GET ": in "GET /latest HTTP/1.1" the space is at 11, so the
      // target is the 7 characters from 4.
      size_t sp = req.find(' ', 4);
      // The target as clients send it: module paths' "!" may come percent-encoded.
      if (sp != std::string::npos)
        if (auto [target, uerr] = golib::url::PathUnescape(req.substr(4, sp - 4)); !uerr)
          std::tie(status, body) = Handle(target);
    }
    const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Error";
    std::string resp = fmt::Sprintf("HTTP/1.1 %d %s\r\nContent-Length: %d\r\nContent-Type: "
                                    "text/plain; charset=utf-8\r\nConnection: close\r\n\r\n",
                                    status, reason, int64_t(body.size())) +
                       body;
    // write may take only part of the response, so the loop goes on from off.
    for (size_t off = 0; off < resp.size();) {
      ssize_t n = ::write(c, resp.data() + off, resp.size() - off);
      if (n <= 0)
        break;
      off += size_t(n);
    }
    ::close(c);
  }
  ::close(fd);
  return nullptr;
}

} // namespace sumdbtest
