// The transparency log of the checksum database: a Merkle tree of records with the hashes
// of RFC 6962 (records SHA-256(0x00 || data), nodes SHA-256(0x01 || left || right)), the
// hashes kept in creation order ("stored hashes"), tree hashes, record (inclusion) and tree
// (consistency) proofs, tiles of stored hashes with their paths, and tree heads.
#pragma once

#include "golib/errors/errors.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tlog {

using golib::error;
using golib::Result;

using Hash = std::array<uint8_t, 32>;

Hash RecordHash(std::string_view data);
Hash NodeHash(const Hash& left, const Hash& right);
// Base64 text of a hash, and back ("malformed hash" for another text).
std::string HashString(const Hash& h);
Result<Hash> ParseHash(std::string_view s);

// The index among stored hashes of the hash at level and index n of the tree.
int64_t StoredHashIndex(int level, int64_t n);
// The level and index of stored hash index.
void SplitStoredHashIndex(int64_t index, int* level, int64_t* n);
// How many hashes are stored for a tree of n records.
int64_t StoredHashCount(int64_t n);

// Reads stored hashes by index (any order; all of one call or an error).
using HashReader = std::function<Result<std::vector<Hash>>(const std::vector<int64_t>&)>;

// The hashes to store when record n (with hash h) is added to a tree of n records.
Result<std::vector<Hash>> StoredHashesForRecordHash(int64_t n, const Hash& h, const HashReader& r);
Result<std::vector<Hash>> StoredHashes(int64_t n, std::string_view data, const HashReader& r);

// The hash of the tree of the first n records.
Result<Hash> TreeHash(int64_t n, const HashReader& r);

using RecordProof = std::vector<Hash>;
using TreeProof = std::vector<Hash>;
extern const error ErrProofFailed; // "invalid transparency proof"

// Proof that record n is in the tree of t records, and its check against tree hash th.
Result<RecordProof> ProveRecord(int64_t t, int64_t n, const HashReader& r);
error CheckRecord(const RecordProof& p, int64_t t, const Hash& th, int64_t n, const Hash& h);
// Proof that the tree of n records is a prefix of that of t, and its check.
Result<TreeProof> ProveTree(int64_t t, int64_t n, const HashReader& r);
error CheckTree(const TreeProof& p, int64_t t, const Hash& th, int64_t n, const Hash& h);

// A tile: the W hashes (W <= 2^H) at tree level L*H, indexes N*2^H to N*2^H+W-1; a tile of
// level -1 holds record data. Path "tile/H/L/NNN[.p/W]", N written in groups of three
// digits, all but the last prefixed "x" ("x001/x234/067"); level -1 is "data".
struct Tile {
  int H = 0;
  int L = 0;
  int64_t N = 0;
  int W = 0;
  std::string Path() const;
  friend bool operator==(const Tile&, const Tile&) = default;
};
// "malformed tile path %q" for a path that is not the canonical form of a tile.
Result<Tile> ParseTilePath(std::string_view path);
// The tile of height h that holds stored hash index, for a tree large enough to fill it.
Tile TileForIndex(int h, int64_t index);
// The stored hash index out of the tile's data (W hashes of 32 bytes); it may be a hash the
// tile's hashes give (a level between L*H and L*H+H).
Result<Hash> HashFromTile(const Tile& t, std::string_view data, int64_t index);
// The tiles of height h a client needs to read the tree of newTreeSize records, when it
// already has the tree of oldTreeSize (0: none).
std::vector<Tile> NewTiles(int h, int64_t oldTreeSize, int64_t newTreeSize);
// The data of tile t from the stored hashes.
Result<std::string> ReadTileData(const Tile& t, const HashReader& r);

// A tree head: size and hash. Text "go.sum database tree\nN\nHASH\n".
struct Tree {
  int64_t N = 0;
  Hash H{};
};
std::string FormatTree(const Tree& t);
Result<Tree> ParseTree(std::string_view text);

// Records of the database: "path version hash\n" lines, one module version and its
// go.mod per record.
} // namespace tlog
