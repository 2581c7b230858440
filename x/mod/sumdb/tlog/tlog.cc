// The transparency log over golib's SHA-256 and base64. Proofs follow RFC 6962 (PATH and
// SUBPROOF) and their checks RFC 9162; every index and size from outside is range-checked.
#include "x/mod/sumdb/tlog/tlog.h"

#include "golib/crypto/sha256/sha256.h"
#include "golib/encoding/base64/base64.h"
#include "golib/fmt/fmt.h"

#include <bit>
#include <cstring>

namespace tlog {

namespace {

using namespace golib;

Hash Digest(std::string_view data) {
  auto s = sha256::Sum256(data);
  Hash h;
  std::memcpy(h.data(), s.data(), h.size());
  return h;
}

std::string_view Bytes(const Hash& h) {
  return std::string_view(reinterpret_cast<const char*>(h.data()), h.size());
}

// The largest power of two below n (n > 1).
int64_t SplitPoint(int64_t n) {
  return int64_t(1) << (63 - std::countl_zero(uint64_t(n - 1)));
}

// Hash of records [lo, hi) from the complete subtrees that make it up.
Result<Hash> SubTreeHash(int64_t lo, int64_t hi, const HashReader& r) {
  std::vector<int64_t> indexes;
  while (lo < hi) {
    int level = 0;
    while (level < 62) {
      int64_t size = int64_t(1) << (level + 1);
      if (lo % size != 0 || lo + size > hi)
        break;
      level++;
    }
    indexes.push_back(StoredHashIndex(level, lo >> level));
    lo += int64_t(1) << level;
  }
  auto [hashes, err] = r(indexes);
  if (err)
    return {{}, err};
  if (hashes.size() != indexes.size())
    return {{}, errors::New("tlog: hash reader gave the wrong number of hashes")};
  // Folding from the right gives the tree's shape: the small subtrees on the right are joined
  // first, and the largest left one goes in last, next to the root.
  Hash h = hashes.back();
  for (size_t i = hashes.size() - 1; i-- > 0;)
    h = NodeHash(hashes[i], h);
  return {h, nullptr};
}

// n is an absolute record index within [lo, hi). The recursion comes before the push, so siblings
// are listed from leaf to root, the order CheckRecord uses. For 7 records and n = 5 the proof is
// the hashes of [4, 5), [6, 7) and [0, 4).
error LeafProof(int64_t lo, int64_t hi, int64_t n, const HashReader& r, RecordProof* out) {
  if (hi - lo == 1)
    return nullptr;
  int64_t k = SplitPoint(hi - lo);
  Result<Hash> sibling;
  if (n < lo + k) {
    if (error err = LeafProof(lo, lo + k, n, r, out))
      return err;
    sibling = SubTreeHash(lo + k, hi, r);
  } else {
    if (error err = LeafProof(lo + k, hi, n, r, out))
      return err;
    sibling = SubTreeHash(lo, lo + k, r);
  }
  if (sibling.err)
    return sibling.err;
  out->push_back(sibling.value);
  return nullptr;
}

// m counts the old tree's records from lo, hence m - k when going right. whole stays true while
// the range still starts at the old tree's first record; if m then fills it, its hash is the old
// tree hash, which the checker already has, so it is left out. From 3 to 7 records the proof is
// [2, 3), [3, 4), [0, 2), [4, 7).
error SubProof(int64_t lo, int64_t hi, int64_t m, bool whole, const HashReader& r, TreeProof* out) {
  if (m == hi - lo) {
    if (whole)
      return nullptr;
    auto [h, err] = SubTreeHash(lo, hi, r);
    if (err)
      return err;
    out->push_back(h);
    return nullptr;
  }
  int64_t k = SplitPoint(hi - lo);
  Result<Hash> other;
  if (m <= k) {
    if (error err = SubProof(lo, lo + k, m, whole, r, out))
      return err;
    other = SubTreeHash(lo + k, hi, r);
  } else {
    if (error err = SubProof(lo + k, hi, m - k, false, r, out))
      return err;
    other = SubTreeHash(lo, lo + k, r);
  }
  if (other.err)
    return other.err;
  out->push_back(other.value);
  return nullptr;
}

bool ParseInt(std::string_view s, int64_t max, int64_t* out) {
  // Leading zeros are refused so that each number has one spelling: "0" passes, "08" does not.
  // *out is written only on success.
  if (s.empty() || s.size() > 19 || (s.size() > 1 && s[0] == '0'))
    return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9')
      return false;
    v = v * 10 + (c - '0');
    if (v > max)
      return false;
  }
  *out = v;
  return true;
}

// Whether the tile's first hash index is a number: sizes in range, N * 2^H and the level
// L * H within what stored-hash indexes can reach.
bool Addressable(const Tile& t) {
  if (t.H < 1 || t.H > 30 || t.W < 1 || t.W > (1 << t.H) || t.L < -1 || t.L > 62 || t.N < 0)
    return false;
  int top = ((t.L < 0 ? 0 : t.L) + 1) * t.H; // bits of the index past the tile's last hash
  // Keeps (N + 1) << top within 2^62, so that the doubling in StoredHashCount still fits in
  // int64_t. With H = 8 and L = 0, N must be below 2^54; with L = 7, top is 64 and the tile is
  // refused.
  return top <= 62 && t.N < (int64_t(1) << (62 - top));
}

} // namespace

const error ErrProofFailed = errors::New("invalid transparency proof");

Hash RecordHash(std::string_view data) {
  // The prefix byte differs from NodeHash's, so a 64-byte record made of two hashes does not hash
  // like the node above them.
  std::string buf(1, '\0');
  buf += data;
  return Digest(buf);
}

Hash NodeHash(const Hash& left, const Hash& right) {
  std::string buf(1, '\x01');
  buf += Bytes(left);
  buf += Bytes(right);
  return Digest(buf);
}

std::string HashString(const Hash& h) {
  return base64::StdEncoding.EncodeToString(Bytes(h));
}

Result<Hash> ParseHash(std::string_view s) {
  auto [b, err] = base64::StdEncoding.DecodeString(s);
  if (err || b.size() != 32 || s.size() != 44)
    return {{}, errors::New("malformed hash")};
  Hash h;
  std::memcpy(h.data(), b.data(), 32);
  return {h, nullptr};
}

int64_t StoredHashIndex(int level, int64_t n) {
  // The node completes when record ((n+1) << level) - 1 is added; that record's own hashes
  // follow all hashes of the records before it, leaf first, then one per level.
  int64_t m = ((n + 1) << level) - 1;
  // For level 1, n = 1 the completing record is m = 3. Four hashes precede its own, so the node is
  // at 4 + 1 = 5.
  return StoredHashCount(m) + level;
}

int64_t StoredHashCount(int64_t n) {
  // Sums n + n/2 + n/4 and so on, rounded down, which counts the complete subtrees at each level.
  // Six records store 6 + 3 + 1 = 10 hashes, or 12 minus the two one bits of 6.
  return 2 * n - std::popcount(uint64_t(n));
}

void SplitStoredHashIndex(int64_t index, int* level, int64_t* n) {
  // The record whose additions hold index: the largest m with StoredHashCount(m) <= index.
  int64_t lo = index / 2, hi = index + 1;
  while (hi - lo > 1) {
    int64_t mid = lo + (hi - lo) / 2;
    if (StoredHashCount(mid) <= index)
      lo = mid;
    else
      hi = mid;
  }
  int l = int(index - StoredHashCount(lo));
  *level = l;
  *n = ((lo + 1) >> l) - 1;
}

Result<std::vector<Hash>> StoredHashesForRecordHash(int64_t n, const Hash& h, const HashReader& r) {
  std::vector<Hash> out{h};
  std::vector<int64_t> indexes;
  int64_t m = n;
  // Each trailing one bit of n is a complete left subtree that the new record closes. Record 3
  // reads the hashes of [2, 3) and [0, 2) and yields three hashes to store; an even n yields only
  // its own and needs no read.
  for (int level = 0; m & 1; level++, m >>= 1)
    indexes.push_back(StoredHashIndex(level, m - 1));
  if (indexes.empty())
    return {out, nullptr};
  auto [left, err] = r(indexes);
  if (err)
    return {{}, err};
  if (left.size() != indexes.size())
    return {{}, errors::New("tlog: hash reader gave the wrong number of hashes")};
  Hash cur = h;
  for (const Hash& l : left) {
    cur = NodeHash(l, cur);
    out.push_back(cur);
  }
  return {out, nullptr};
}

Result<std::vector<Hash>> StoredHashes(int64_t n, std::string_view data, const HashReader& r) {
  return StoredHashesForRecordHash(n, RecordHash(data), r);
}

Result<Hash> TreeHash(int64_t n, const HashReader& r) {
  if (n < 0)
    return {{}, errors::New("tlog: negative tree size")};
  // An empty tree has no stored hash to read, and SubTreeHash needs at least one record.
  if (n == 0)
    return {Digest(""), nullptr};
  return SubTreeHash(0, n, r);
}

Result<RecordProof> ProveRecord(int64_t t, int64_t n, const HashReader& r) {
  if (t < 0 || n < 0 || n >= t)
    return {{}, fmt::Errorf("tlog: invalid inputs in ProveRecord")};
  RecordProof p;
  if (error err = LeafProof(0, t, n, r, &p))
    return {{}, err};
  return {p, nullptr};
}

error CheckRecord(const RecordProof& p, int64_t t, const Hash& th, int64_t n, const Hash& h) {
  if (t < 0 || n < 0 || n >= t)
    return ErrProofFailed;
  // fn is the position of the node being rebuilt and sn that of the last node on the same level;
  // both are halved on each step up.
  uint64_t fn = uint64_t(n), sn = uint64_t(t - 1);
  Hash cur = h;
  for (const Hash& s : p) {
    // sn reaches 0 at the root, so a hash left over means the proof is too long. A proof that is
    // too short leaves sn above 0 and fails at the end.
    if (sn == 0)
      return ErrProofFailed;
    if ((fn & 1) || fn == sn) {
      cur = NodeHash(s, cur);
      // An even last node has no right sibling and moves up unchanged, so levels without a proof
      // hash are skipped. For record 6 of 7, fn = sn = 6 drops to 3 here and to 1 below, ready for
      // the hash of [0, 4).
      if (!(fn & 1))
        while (!(fn & 1) && fn != 0)
          fn >>= 1, sn >>= 1;
    } else {
      cur = NodeHash(cur, s);
    }
    fn >>= 1, sn >>= 1;
  }
  return sn == 0 && cur == th ? nullptr : ErrProofFailed;
}

Result<TreeProof> ProveTree(int64_t t, int64_t n, const HashReader& r) {
  if (t < 1 || n < 1 || n > t)
    return {{}, fmt::Errorf("tlog: invalid inputs in ProveTree")};
  TreeProof p;
  if (error err = SubProof(0, t, n, true, r, &p))
    return {{}, err};
  return {p, nullptr};
}

error CheckTree(const TreeProof& p, int64_t t, const Hash& th, int64_t n, const Hash& h) {
  if (t < 1 || n < 1 || n > t)
    return ErrProofFailed;
  if (n == t)
    return p.empty() && th == h ? nullptr : ErrProofFailed;
  std::vector<Hash> path = p;
  // With n a power of two the old tree is one complete subtree and SubProof left out its hash, so
  // it is put back as the starting point.
  if (std::has_single_bit(uint64_t(n)))
    path.insert(path.begin(), h);
  if (path.empty())
    return ErrProofFailed;
  uint64_t fn = uint64_t(n - 1), sn = uint64_t(t - 1);
  // Climbs to the level of the complete subtree that ends the old tree, where path[0] belongs. For
  // n = 4 and t = 7, fn goes from 3 to 0 and sn from 6 to 1.
  while (fn & 1)
    fn >>= 1, sn >>= 1;
  // fr rebuilds the old tree hash and sr the new one from the same start. Left siblings belong to
  // both trees, right siblings only to the new one.
  Hash fr = path[0], sr = path[0];
  for (size_t i = 1; i < path.size(); i++) {
    const Hash& c = path[i];
    if (sn == 0)
      return ErrProofFailed;
    if ((fn & 1) || fn == sn) {
      fr = NodeHash(c, fr);
      sr = NodeHash(c, sr);
      if (!(fn & 1))
        while (!(fn & 1) && fn != 0)
          fn >>= 1, sn >>= 1;
    } else {
      sr = NodeHash(sr, c);
    }
    fn >>= 1, sn >>= 1;
  }
  return fr == h && sr == th && sn == 0 ? nullptr : ErrProofFailed;
}

std::string Tile::Path() const {
  std::string n;
  int64_t v = N;
  // The last group is written even for N = 0, giving "000". Higher groups are then put in front:
  // 1234067 gives "067", "x234/067", "x001/x234/067".
  std::string groups = fmt::Sprintf("%03d", int(v % 1000));
  for (v /= 1000; v > 0; v /= 1000)
    groups = fmt::Sprintf("x%03d/", int(v % 1000)) + groups;
  std::string level = L == -1 ? "data" : std::to_string(L);
  std::string p = "tile/" + std::to_string(H) + "/" + level + "/" + groups;
  if (W != (1 << H))
    p += ".p/" + std::to_string(W);
  return p;
}

Result<Tile> ParseTilePath(std::string_view path) {
  auto bad = [&] {
    return Result<Tile>{{}, fmt::Errorf("malformed tile path %q", std::string(path))};
  };
  std::vector<std::string_view> f;
  for (size_t start = 0;;) {
    size_t slash = path.find('/', start);
    f.push_back(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos)
      break;
    start = slash + 1;
  }
  if (f.size() < 4 || f.size() > 12 || f[0] != "tile")
    return bad();
  Tile t;
  int64_t v = 0;
  if (!ParseInt(f[1], 30, &v) || v < 1)
    return bad();
  t.H = int(v);
  if (f[2] == "data")
    t.L = -1;
  else if (ParseInt(f[2], 63, &v))
    t.L = int(v);
  else
    return bad();
  t.W = 1 << t.H;
  size_t last = f.size() - 1;
  // With four fields, f[last - 1] is the level, already known to be "data" or digits, so dropping
  // the width field leaves at least one group of N.
  if (f[last - 1].ends_with(".p")) {
    // The width stops at 2^H - 1, because a full tile is written without a suffix.
    if (!ParseInt(f[last], (int64_t(1) << t.H) - 1, &v) || v < 1)
      return bad();
    t.W = int(v);
    f[last - 1].remove_suffix(2);
    last--;
  }
  int64_t n = 0;
  for (size_t i = 3; i <= last; i++) {
    std::string_view g = f[i];
    if (i < last) {
      if (!g.starts_with("x"))
        return bad();
      g.remove_prefix(1);
    }
    if (g.size() != 3 || g.find_first_not_of("0123456789") != std::string_view::npos)
      return bad();
    // Leaves room for n * 1000 + 999 in int64_t.
    if (n > (INT64_MAX / 1000) - 1)
      return bad();
    n = n * 1000 + (g[0] - '0') * 100 + (g[1] - '0') * 10 + (g[2] - '0');
  }
  t.N = n;
  // Writing the tile out again catches spellings that parse but are not canonical, such as
  // "x000/001" for "001".
  if (t.Path() != path)
    return bad();
  return {t, nullptr};
}

// W is the smallest width that covers the hash, not the width of a published tile. With h = 2,
// index 5 is level 1, n = 1: it covers hashes 2 and 3 of the bottom row of tile N = 0, so W = 4.
Tile TileForIndex(int h, int64_t index) {
  int level = 0;
  int64_t n = 0;
  SplitStoredHashIndex(index, &level, &n);
  Tile t;
  t.H = h;
  t.L = level / h;
  int k = level % h;
  int64_t start = n << k;
  t.N = start >> h;
  t.W = int(start - (t.N << h)) + (1 << k);
  return t;
}

Result<Hash> HashFromTile(const Tile& t, std::string_view data, int64_t index) {
  if (!Addressable(t) || t.L < 0 || data.size() < size_t(t.W) * 32)
    return {{}, errors::New("tlog: invalid tile")};
  int level = 0;
  int64_t n = 0;
  SplitStoredHashIndex(index, &level, &n);
  int k = level - t.L * t.H;
  // k is how far the wanted hash lies above the tile's bottom row. The bound on n keeps n << k
  // from overflowing.
  if (k < 0 || k >= t.H || n > (INT64_MAX >> (k + 1)))
    return {{}, errors::New("tlog: index not in tile")};
  int64_t start = (n << k) - (t.N << t.H);
  int64_t count = int64_t(1) << k;
  if (start < 0 || start + count > t.W)
    return {{}, errors::New("tlog: index not in tile")};
  std::vector<Hash> hs(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; i++)
    std::memcpy(hs[size_t(i)].data(), data.data() + (start + i) * 32, 32);
  while (hs.size() > 1) {
    // Halving in place works because entry i is written only after entries 2i and 2i + 1 are read.
    for (size_t i = 0; i < hs.size() / 2; i++)
      hs[i] = NodeHash(hs[2 * i], hs[2 * i + 1]);
    hs.resize(hs.size() / 2);
  }
  return {hs[0], nullptr};
}

std::vector<Tile> NewTiles(int h, int64_t oldTreeSize, int64_t newTreeSize) {
  std::vector<Tile> out;
  for (int L = 0; L < 63 && (newTreeSize >> (h * L)) > 0; L++) {
    int64_t oldN = oldTreeSize >> (h * L), newN = newTreeSize >> (h * L);
    if (oldN == newN)
      continue;
    // Starts at the tile holding the old tree's edge, since a tile that was partial has grown.
    // With h = 2, going from 5 to 11 records gives at level 0 the full tile 1 and tile 2 with
    // width 3, and at level 1 tile 0 with width 2.
    for (int64_t n = oldN >> h; n < (newN >> h); n++)
      out.push_back({h, L, n, 1 << h});
    int64_t w = newN & ((int64_t(1) << h) - 1);
    if (w > 0)
      out.push_back({h, L, newN >> h, int(w)});
  }
  return out;
}

Result<std::string> ReadTileData(const Tile& t, const HashReader& r) {
  // Level -1 tiles hold record data, which stored hashes cannot give.
  if (!Addressable(t) || t.L < 0)
    return {"", errors::New("tlog: invalid tile")};
  std::vector<int64_t> indexes;
  for (int i = 0; i < t.W; i++)
    indexes.push_back(StoredHashIndex(t.L * t.H, (t.N << t.H) + i));
  auto [hs, err] = r(indexes);
  if (err)
    return {"", err};
  std::string out;
  for (const Hash& h : hs)
    out += Bytes(h);
  return {out, nullptr};
}

std::string FormatTree(const Tree& t) {
  return "go.sum database tree\n" + std::to_string(t.N) + "\n" + HashString(t.H) + "\n";
}

Result<Tree> ParseTree(std::string_view text) {
  constexpr std::string_view head = "go.sum database tree\n";
  auto bad = [] { return Result<Tree>{{}, errors::New("malformed tree note")}; };
  if (!text.starts_with(head) || text.empty() || text.back() != '\n')
    return bad();
  std::string_view rest = text.substr(head.size());
  size_t nl = rest.find('\n');
  if (nl == std::string_view::npos)
    return bad();
  Tree t;
  // The cap leaves room for the doubling of the size in StoredHashCount.
  if (!ParseInt(rest.substr(0, nl), INT64_MAX / 4, &t.N))
    return bad();
  rest.remove_prefix(nl + 1);
  // Exactly 44 base64 characters and the final newline, so no further lines can follow the hash.
  if (rest.size() != 45)
    return bad();
  auto [h, err] = ParseHash(rest.substr(0, 44));
  if (err)
    return bad();
  t.H = h;
  return {t, nullptr};
}

} // namespace tlog
