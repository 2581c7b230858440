// The checksum-database client. Tiles are authenticated by the proofs built from them: a
// proof that checks against a signed tree hash vouches for every hash it used. A proof that
// fails with cached tiles is tried once more with fresh ones before the server is blamed,
// so a damaged cache file is not taken for an attack.
#include "x/mod/sumdb/client.h"

#include "golib/fmt/fmt.h"
#include "golib/os/os.h"
#include "golib/strconv/strconv.h"
#include "golib/strings/strings.h"
#include "x/mod/module/module.h"

#include <cstring>

namespace sumdb {

using namespace golib;

const error ErrWriteConflict = errors::New("sumdb: write conflict");
const error ErrSecurity = errors::New("security error");

error Client::Init() {
  std::lock_guard<std::mutex> lock(mu_);
  if (ready_)
    return initErr_;
  ready_ = true;
  auto [key, err] = ops_.ReadConfig("key");
  if (err)
    return initErr_ = err;
  auto [v, verr] = note::NewVerifier(strings::TrimSpace(key));
  if (verr)
    return initErr_ = verr;
  verifier_ = v;
  name_ = v->Name();
  return nullptr;
}

error Client::Insecure(std::string msg) {
  ops_.SecurityError(msg);
  return fmt::Errorf("%w: %s", ErrSecurity, msg);
}

Result<std::string> Client::ReadTile(const tlog::Tile& t, bool fresh) {
  std::string path = t.Path();
  if (!fresh) {
    std::lock_guard<std::mutex> lock(mu_);
    if (auto it = tiles_.find(path); it != tiles_.end())
      return {it->second, nullptr};
  }
  std::string file = name_ + "/" + path;
  Result<std::string> cached{"", os::ErrNotExist};
  if (!fresh)
    cached = ops_.ReadCache(file);
  std::string data;
  if (!cached.err && cached.value.size() == size_t(t.W) * 32) {
    data = std::move(cached.value);
  } else {
    // A tile's size is fixed by its width: nothing longer is read.
    auto [remote, rerr] = ops_.ReadRemote("/" + path, int64_t(t.W) * 32);
    if (rerr)
      return {"", rerr};
    if (remote.size() != size_t(t.W) * 32)
      return {"", fmt::Errorf("malformed tile %s: %d bytes", path, int64_t(remote.size()))};
    data = std::move(remote);
    ops_.WriteCache(file, data);
  }
  std::lock_guard<std::mutex> lock(mu_);
  tiles_[path] = data;
  return {data, nullptr};
}

tlog::HashReader Client::TileReader(int64_t n, bool fresh) {
  return [this, n, fresh](const std::vector<int64_t>& indexes) -> Result<std::vector<tlog::Hash>> {
    std::vector<tlog::Hash> out;
    for (int64_t index : indexes) {
      tlog::Tile t = tlog::TileForIndex(TileHeight, index);
      // The tile as the tree of n records has it: full, or as wide as that tree reaches.
      int64_t have = (n >> (t.L * TileHeight)) - (t.N << TileHeight);
      if (have < t.W)
        return {{}, fmt::Errorf("tlog: hash %d is not in the tree of %d records", index, n)};
      t.W = int(std::min<int64_t>(have, 1 << TileHeight));
      auto [data, err] = ReadTile(t, fresh);
      if (err)
        return {{}, err};
      auto [h, herr] = tlog::HashFromTile(t, data, index);
      if (herr)
        return {{}, herr};
      out.push_back(h);
    }
    return {out, nullptr};
  };
}

namespace {

// Runs check over known tiles; when the proof fails, runs it again over tiles fresh from
// the server, so that only the server's own tiles can make it fail.
template <typename F> error TwiceFresh(F check) {
  error err = check(false);
  if (!err || !errors::Is(err, tlog::ErrProofFailed))
    return err;
  return check(true);
}

} // namespace

Result<tlog::Tree> Client::MergeLatest(std::string_view msg) {
  note::VerifierList known({verifier_});
  auto [n, err] = note::Open(msg, known);
  if (err)
    return {{}, fmt::Errorf("verifying tree note: %w", err)};
  auto [tree, terr] = tlog::ParseTree(n.Text);
  if (terr)
    return {{}, terr};
  std::string file = name_ + "/latest";
  for (int attempt = 0; attempt < 10; attempt++) {
    auto [oldText, rerr] = ops_.ReadConfig(file);
    if (rerr)
      return {{}, rerr};
    tlog::Tree old;
    bool haveOld = !oldText.empty();
    if (haveOld) {
      auto [on, oerr] = note::Open(oldText, known);
      auto [ot, perr] = tlog::ParseTree(on.Text);
      if (oerr || perr)
        return {{}, fmt::Errorf("reading %s: malformed tree note", file)};
      old = ot;
    }
    if (haveOld) {
      // One tree must extend the other; the same size must mean the same hash.
      if (old.N == tree.N && old.H != tree.H)
        return {{},
                Insecure(fmt::Sprintf("the checksum database has two trees of size %d:\n\n%s\n%s",
                                      tree.N, oldText, std::string(msg)))};
      if (old.N != tree.N) {
        const tlog::Tree& big = old.N > tree.N ? old : tree;
        const tlog::Tree& small = old.N > tree.N ? tree : old;
        error perr = TwiceFresh([&](bool fresh) -> error {
          auto [p, e] = tlog::ProveTree(big.N, small.N, TileReader(big.N, fresh));
          if (e)
            return e;
          return tlog::CheckTree(p, big.N, big.H, small.N, small.H);
        });
        if (errors::Is(perr, tlog::ErrProofFailed))
          return {{},
                  Insecure(fmt::Sprintf("the checksum database's tree of size %d does not extend "
                                        "its tree of size %d:\n\n%s\n%s",
                                        big.N, small.N, oldText, std::string(msg)))};
        if (perr)
          return {{}, perr};
      }
      if (old.N >= tree.N)
        return {tree, nullptr};
    }
    error werr = ops_.WriteConfig(file, oldText, msg);
    if (!werr)
      return {tree, nullptr};
    if (!errors::Is(werr, ErrWriteConflict))
      return {{}, werr};
    // Another process moved the latest tree on: check against its one.
  }
  return {{}, errors::New("sumdb: too many write conflicts on the latest tree")};
}

Result<std::vector<std::string>> Client::Lookup(std::string_view path, std::string_view version) {
  if (error err = Init())
    return {{}, err};
  std::string_view bare = version;
  if (bare.ends_with("/go.mod"))
    bare.remove_suffix(7);
  auto fail = [&](const error& err) {
    return Result<std::vector<std::string>>{
        {}, fmt::Errorf("%s@%s: %w", std::string(path), std::string(bare), err)};
  };
  auto [epath, perr] = module::EscapePath(path);
  if (perr)
    return fail(perr);
  auto [ever, verr] = module::EscapeVersion(bare);
  if (verr)
    return fail(verr);
  auto [body, rerr] = ops_.ReadRemote("/lookup/" + epath + "@" + ever, MaxLookupAnswer);
  if (rerr)
    return fail(rerr);

  // "ID\n", the record's lines, a blank line, the signed tree note.
  size_t nl = body.find('\n');
  size_t blank = body.find("\n\n");
  int64_t id = -1;
  if (nl != std::string::npos && blank != std::string::npos && blank >= nl) {
    auto [v, e] = strconv::ParseInt(std::string_view(body).substr(0, nl), 10, 64);
    if (!e && v >= 0)
      id = v;
  }
  if (id < 0)
    return fail(errors::New("malformed lookup response"));
  std::string data = body.substr(nl + 1, blank + 1 - (nl + 1));
  std::string treeNote = body.substr(blank + 2);
  auto merged = MergeLatest(treeNote);
  if (merged.err)
    return fail(merged.err);
  const tlog::Tree tree = merged.value;
  if (id >= tree.N)
    return fail(errors::New("record not in the signed tree"));
  tlog::Hash h = tlog::RecordHash(data);
  error pf = TwiceFresh([&](bool fresh) -> error {
    auto [p, e] = tlog::ProveRecord(tree.N, id, TileReader(tree.N, fresh));
    if (e)
      return e;
    return tlog::CheckRecord(p, tree.N, tree.H, id, h);
  });
  if (errors::Is(pf, tlog::ErrProofFailed))
    return fail(Insecure(fmt::Sprintf("record %d for %s@%s is not in the checksum database's tree "
                                      "of size %d",
                                      id, std::string(path), std::string(bare), tree.N)));
  if (pf)
    return fail(pf);

  std::vector<std::string> lines;
  std::string prefix = std::string(path) + " " + std::string(version) + " ";
  for (const std::string& line : strings::Split(data, "\n"))
    if (line.starts_with(prefix))
      lines.push_back(line);
  if (lines.empty())
    return fail(fmt::Errorf("checksum database %s answered with a record that holds no line for "
                            "%s %s",
                            name_, std::string(path), std::string(version)));
  return {lines, nullptr};
}

} // namespace sumdb
