// The transparency log: for every tree of 1 to 300 records, the tree hash from stored
// hashes, from tiles and from the RFC 6962 definition agree, every record and tree proof
// checks and a changed hash fails; tile paths round-trip and malformed ones are refused.
#include "x/mod/sumdb/tlog/tlog.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using golib::error;
using tlog::Hash;

std::string text(const error& err) {
  return err ? err.Error() : "ok";
}

// RFC 6962's MTH over record data, computed directly.
Hash Direct(const std::vector<std::string>& recs, size_t lo, size_t hi) {
  if (hi - lo == 1)
    return tlog::RecordHash(recs[lo]);
  size_t k = 1;
  while (k * 2 < hi - lo)
    k *= 2;
  return tlog::NodeHash(Direct(recs, lo, lo + k), Direct(recs, lo + k, hi));
}

TEST(Tlog, TreesOfOneTo300Records) {
  std::vector<std::string> recs;
  std::vector<Hash> stored;
  tlog::HashReader reader = [&](const std::vector<int64_t>& idx) {
    std::vector<Hash> out;
    for (int64_t i : idx) {
      EXPECT_LT(size_t(i), stored.size());
      out.push_back(stored.at(size_t(i)));
    }
    return golib::Result<std::vector<Hash>>{out, nullptr};
  };
  std::vector<Hash> treeHashes{Hash{}};
  const int H = 2; // small tiles, so trees of 300 records span several tile levels
  for (int64_t n = 0; n < 300; n++) {
    recs.push_back("record " + std::to_string(n) + "\n");
    auto [add, err] = tlog::StoredHashes(n, recs.back(), reader);
    ASSERT_EQ(text(err), "ok");
    stored.insert(stored.end(), add.begin(), add.end());
    ASSERT_EQ(int64_t(stored.size()), tlog::StoredHashCount(n + 1));
    int64_t t = n + 1;
    auto [th, terr] = tlog::TreeHash(t, reader);
    ASSERT_EQ(text(terr), "ok");
    ASSERT_EQ(th, Direct(recs, 0, size_t(t))) << t;
    treeHashes.push_back(th);

    // The same hash through tiles: every hash read comes out of the tile holding it.
    std::map<std::string, std::string> tiles;
    for (const tlog::Tile& tile : tlog::NewTiles(H, 0, t)) {
      auto [data, derr] = tlog::ReadTileData(tile, reader);
      ASSERT_EQ(text(derr), "ok");
      tiles[tile.Path()] = data;
      EXPECT_EQ(tlog::ParseTilePath(tile.Path()).value, tile);
    }
    tlog::HashReader fromTiles = [&](const std::vector<int64_t>& idx) {
      std::vector<Hash> out;
      for (int64_t i : idx) {
        tlog::Tile tile = tlog::TileForIndex(H, i);
        // The tile as published for this tree: full, or as wide as the tree has.
        int64_t have = (t >> (tile.L * H)) - (tile.N << H);
        tile.W = int(std::min<int64_t>(have, 1 << H));
        auto it = tiles.find(tile.Path());
        EXPECT_NE(it, tiles.end()) << tile.Path();
        auto [h, herr] = tlog::HashFromTile(tile, it->second, i);
        EXPECT_EQ(text(herr), "ok");
        out.push_back(h);
      }
      return golib::Result<std::vector<Hash>>{out, nullptr};
    };
    EXPECT_EQ(tlog::TreeHash(t, fromTiles).value, th);

    for (int64_t i = 0; i < t; i++) {
      auto [p, perr] = tlog::ProveRecord(t, i, fromTiles);
      ASSERT_EQ(text(perr), "ok");
      Hash h = tlog::RecordHash(recs[size_t(i)]);
      ASSERT_EQ(text(tlog::CheckRecord(p, t, th, i, h)), "ok") << t << " " << i;
      Hash changed = h;
      changed[0] ^= 1;
      EXPECT_TRUE(tlog::CheckRecord(p, t, th, i, changed));
      if (!p.empty()) {
        p[p.size() / 2][5] ^= 1;
        EXPECT_TRUE(tlog::CheckRecord(p, t, th, i, h));
      }
      if (t > 1) // the proof of one index does not serve another
        EXPECT_TRUE(tlog::CheckRecord(p, t, th, (i + 1) % t, h));
    }
    for (int64_t old = 1; old <= t; old++) {
      auto [p, perr] = tlog::ProveTree(t, old, reader);
      ASSERT_EQ(text(perr), "ok");
      ASSERT_EQ(text(tlog::CheckTree(p, t, th, old, treeHashes[size_t(old)])), "ok")
          << t << " " << old;
      Hash changed = treeHashes[size_t(old)];
      changed[31] ^= 0x80;
      EXPECT_TRUE(tlog::CheckTree(p, t, th, old, changed));
      if (!p.empty()) {
        p.back()[0] ^= 1;
        EXPECT_TRUE(tlog::CheckTree(p, t, th, old, treeHashes[size_t(old)]));
      }
    }
  }
  // Stored-hash indexes split back into their level and index.
  for (int64_t i = 0; i < int64_t(stored.size()); i++) {
    int level;
    int64_t n;
    tlog::SplitStoredHashIndex(i, &level, &n);
    EXPECT_EQ(tlog::StoredHashIndex(level, n), i);
  }
}

TEST(Tlog, TilePathsAndTreeText) {
  struct Case {
    tlog::Tile tile;
    const char* path;
  } cases[] = {
      {{8, 0, 0, 256}, "tile/8/0/000"},         {{8, 1, 1234067, 256}, "tile/8/1/x001/x234/067"},
      {{8, 0, 5, 3}, "tile/8/0/005.p/3"},       {{8, -1, 1000, 256}, "tile/8/data/x001/000"},
      {{8, -1, 2, 17}, "tile/8/data/002.p/17"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.tile.Path(), c.path);
    auto [t, err] = tlog::ParseTilePath(c.path);
    EXPECT_EQ(text(err), "ok") << c.path;
    EXPECT_EQ(t, c.tile) << c.path;
  }
  const char* bad[] = {"",
                       "tile",
                       "tile/8/0",
                       "tile/8/0/1",
                       "tile/8/0/0001",
                       "tile/8/0/x000",
                       "tile/8/0/001/002",
                       "tile/8/0/x001/x002",
                       "tile/0/0/000",
                       "tile/8/-2/000",
                       "tile/8/0/000.p/256",
                       "tile/8/0/000.p/0",
                       "tile/8/0/000.p/",
                       "tile/8/0/000.p",
                       "tile/8/00/000",
                       "tile/08/0/000",
                       "tile/8/0/001/",
                       "file/8/0/000",
                       "tile/8/0/x999/x999/x999/x999/x999/x999/x999/999"};
  for (const char* p : bad)
    EXPECT_NE(text(tlog::ParseTilePath(p).err), "ok") << p;

  // Tiles beyond any log (N * 2^H past the index range) are refused, not overflowed.
  std::string data(256 * 32, '\0');
  for (tlog::Tile far : {tlog::Tile{8, 7, 999999999999999999, 256}, tlog::Tile{30, 2, 1, 5},
                         tlog::Tile{8, 0, int64_t(1) << 55, 256}})
    for (int64_t index : {int64_t(0), int64_t(1) << 61})
      EXPECT_NE(text(tlog::HashFromTile(far, data, index).err), "ok");

  tlog::Tree tree{12345, tlog::RecordHash("x")};
  std::string s = tlog::FormatTree(tree);
  EXPECT_EQ(s, "go.sum database tree\n12345\n" + tlog::HashString(tree.H) + "\n");
  auto [back, err] = tlog::ParseTree(s);
  EXPECT_EQ(text(err), "ok");
  EXPECT_EQ(back.N, 12345);
  EXPECT_EQ(back.H, tree.H);
  for (std::string b :
       {std::string("go.sum database tree\n012\n") + tlog::HashString(tree.H) + "\n",
        std::string("go.sum database tree\n12\nshort\n"),
        "go.sum database tree\n-1\n" + tlog::HashString(tree.H) + "\n",
        "tree\n1\n" + tlog::HashString(tree.H) + "\n"})
    EXPECT_NE(text(tlog::ParseTree(b).err), "ok") << b;
}

} // namespace
