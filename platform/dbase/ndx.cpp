/*
 * Converts a numeric index between its file bytes and a flat list of entries in key order, working
 * purely in memory. Reading walks the block tree depth first from the root, children left to
 * right, so the leaves deliver their entries in order and each can be checked against the one
 * before. Writing goes the other way: it cuts the sorted list into leaves, then stacks levels on
 * top until a single root remains. Input that breaks a rule ends in a FormatError, never in a
 * partial result.
 */
#include "platform/dbase/ndx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dbase/format.h"

namespace dbase::ndx {

using format::FormatError;
using format::get16;
using format::get32;
using format::put16;
using format::put32;

namespace {

// Copied bytewise because keys are not aligned for a double: the first one of a node sits at
// offset 12.
double get_key(const char* p) {
  double d;
  std::memcpy(&d, p, sizeof d);
  return d;
}

void put_key(char* p, double d) { std::memcpy(p, &d, sizeof d); }

static_assert(sizeof(double) == kKeyLength);
// With 31 groups a node uses 4 + 31 * 16 = 500 bytes, and the 4-byte last child of an interior
// node still fits in the remaining 12.
static_assert(kMaxKeys == 31);

std::string block_name(std::uint32_t b) { return "block " + std::to_string(b); }

}  // namespace

void sort(std::vector<Entry>& entries) {
  // Keys must not be NaN, which would compare as equivalent to every key and break the ordering
  // the sort requires.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.key < b.key || (a.key == b.key && a.record < b.record);
  });
}

Contents parse(std::string_view bytes, std::uint32_t record_count) {
  // The smallest index is the header and one node, the root.
  if (bytes.size() % kBlock != 0 || bytes.size() < 2 * kBlock)
    throw FormatError("index size " + std::to_string(bytes.size()) + " is not a whole number of blocks, at least two");
  const auto file_blocks = static_cast<std::uint32_t>(bytes.size() / kBlock);
  const char* h = bytes.data();
  const std::uint32_t root = get32(h);
  const std::uint32_t blocks = get32(h + 4);
  // Spare blocks beyond the header's count are accepted. Block numbers are checked against the
  // real file size, which is what keeps the reads inside the buffer.
  if (blocks > file_blocks)
    throw FormatError("the index header counts " + std::to_string(blocks) + " blocks but the file holds " +
                      std::to_string(file_blocks));
  if (root == 0 || root >= file_blocks)
    throw FormatError("the index root " + block_name(root) + " lies outside the file");
  // Checked before the key length, so a character index is refused for its type and not for its
  // length.
  const std::uint16_t key_type = get16(h + 16);
  if (key_type == 0) throw FormatError("character index keys are not supported");
  if (key_type != 1) throw FormatError("unknown index key type " + std::to_string(key_type));
  if (get16(h + 12) != kKeyLength)
    throw FormatError("numeric index key length " + std::to_string(get16(h + 12)) + " is not 8");
  if (get16(h + 18) != kGroup) throw FormatError("index group length " + std::to_string(get16(h + 18)) + " is not 16");
  // The search stops at the end of the header block, so an unterminated expression cannot run on
  // into the nodes.
  const void* nul = std::memchr(h + 24, '\0', kBlock - 24);
  if (nul == nullptr) throw FormatError("the index key expression is not terminated");

  Contents out;
  out.expression.assign(h + 24, static_cast<std::size_t>(static_cast<const char*>(nul) - (h + 24)));
  // The second bound is what the file could hold at most, so a large record count with a small
  // file reserves little.
  out.entries.reserve(std::min<std::size_t>(record_count, file_blocks * kMaxKeys));

  // A block may be entered once only. This stops loops between nodes and bounds the walk by the
  // number of blocks.
  std::vector<bool> visited(file_blocks, false);
  // Indexed by record number, which starts at 1; slot 0 stays unused.
  std::vector<bool> seen(static_cast<std::size_t>(record_count) + 1, false);
  struct Frame {
    std::uint32_t block;
    std::uint32_t next;  // next child to visit
    std::uint32_t keys;
  };
  std::vector<Frame> stack;
  // Checks one block, then either queues it as a branch or appends its entries to the output.
  auto enter = [&](std::uint32_t b) {
    if (b == 0 || b >= file_blocks)
      throw FormatError("an index node points to " + block_name(b) + ", outside the file");
    if (visited[b]) throw FormatError("index " + block_name(b) + " is reached twice");
    visited[b] = true;
    const char* node = bytes.data() + static_cast<std::size_t>(b) * kBlock;
    const std::uint32_t n = get32(node);
    // This limit keeps the group reads below inside the block.
    if (n > kMaxKeys)
      throw FormatError("index " + block_name(b) + " holds " + std::to_string(n) +
                        " keys, more than a block has room for");
    // The first child pointer decides the kind of node. An empty leaf, as build writes for no
    // entries, has 0 there too.
    const bool leaf = get32(node + 4) == 0;
    if (!leaf) {
      stack.push_back({b, 0, n});
      return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      const char* g = node + 4 + i * kGroup;
      if (get32(g) != 0) throw FormatError("index " + block_name(b) + " mixes leaf and branch");
      const std::uint32_t rec = get32(g + 4);
      const double key = get_key(g + 8);
      // Has to precede the lookup in seen, which has room for record_count + 1 slots.
      if (rec == 0 || rec > record_count)
        throw FormatError("the index names record " + std::to_string(rec) + " of a table of " +
                          std::to_string(record_count));
      if (seen[rec]) throw FormatError("the index names record " + std::to_string(rec) + " twice");
      seen[rec] = true;
      // Tested before the order check, since a comparison with NaN is false and would let it
      // through.
      if (std::isnan(key)) throw FormatError("the index holds a key that is no number");
      // The last entry may come from an earlier leaf, so order is checked across blocks too. Keys
      // 3, 3, 5 pass, while 3, 5, 4 is refused.
      if (!out.entries.empty() && key < out.entries.back().key)
        throw FormatError("the index keys are out of order in " + block_name(b));
      out.entries.push_back({key, rec});
    }
  };
  enter(root);
  while (!stack.empty()) {
    Frame& f = stack.back();
    // A node with N keys has N + 1 children: with 2 keys, children 0, 1 and 2 are visited and the
    // frame is dropped when next is 3.
    if (f.next > f.keys) {
      stack.pop_back();
      continue;
    }
    const char* node = bytes.data() + static_cast<std::size_t>(f.block) * kBlock;
    const std::uint32_t child = get32(node + 4 + f.next * kGroup);
    if (child == 0) throw FormatError("index " + block_name(f.block) + " mixes leaf and branch");
    // Advanced before entering the child, because a push there can reallocate the stack and leave
    // f dangling.
    ++f.next;
    enter(child);  // may grow the stack: f is not used after this
  }
  // Repeats and out-of-range numbers are already refused, so equal counts mean that each record
  // appears exactly once.
  if (out.entries.size() != record_count)
    throw FormatError("the index holds " + std::to_string(out.entries.size()) + " records but the table " +
                      std::to_string(record_count) + ": it does not belong to this table");
  return out;
}

// Relies on the entries being sorted already; it does not check their order.
std::string build(std::string_view expression, const std::vector<Entry>& entries) {
  // Leaves 487 bytes for the text: 512 less the 24 before it and one for the terminating NUL.
  if (expression.size() > kBlock - 25) throw FormatError("the key expression is too long");
  // Nodes of one level: each holds a range of the level below. Level 0 are the leaves.
  struct Node {
    std::size_t first;
    std::size_t count;
    double high;  // highest key below
  };
  // Spreads n items evenly over the fewest nodes that can hold them, so no node is left nearly
  // empty at the end. With 70 entries and 31 per node the parts are 24, 23 and 23. With n = 0
  // there is one part of count 0, which becomes an empty leaf.
  auto split = [](std::size_t n, std::size_t per) {
    std::vector<std::pair<std::size_t, std::size_t>> parts;  // first, count
    const std::size_t nodes = std::max<std::size_t>(1, (n + per - 1) / per);
    std::size_t first = 0;
    for (std::size_t i = 0; i < nodes; ++i) {
      const std::size_t count = n / nodes + (i < n % nodes ? 1 : 0);
      parts.emplace_back(first, count);
      first += count;
    }
    return parts;
  };

  std::vector<std::vector<Node>> levels;
  std::vector<Node> leaves;
  for (auto [first, count] : split(entries.size(), kMaxKeys))
    leaves.push_back({first, count, count ? entries[first + count - 1].key : 0.0});
  levels.push_back(std::move(leaves));
  // An interior node takes up to 32 children, one more than its keys. For 2000 entries the levels
  // have 65, 3 and 1 nodes.
  while (levels.back().size() > 1) {
    const auto& below = levels.back();
    std::vector<Node> up;
    for (auto [first, count] : split(below.size(), kMaxKeys + 1))
      up.push_back({first, count, below[first + count - 1].high});
    levels.push_back(std::move(up));
  }

  // Block 0 is the header, so nodes are numbered from 1, leaves first and the root last. In the
  // 2000-entry case the levels start at blocks 1, 66 and 69, and total ends at 70.
  std::size_t total = 1;
  std::vector<std::uint32_t> first_block;  // of each level
  for (const auto& level : levels) {
    first_block.push_back(static_cast<std::uint32_t>(total));
    total += level.size();
  }
  // The zero fill does real work: it supplies the NUL after the expression and the child value 0
  // that marks leaf groups.
  std::string out(total * kBlock, '\0');
  char* h = out.data();
  // The topmost level is laid out last and has one node, so the root is the final block.
  put32(h, static_cast<std::uint32_t>(total - 1));
  put32(h + 4, static_cast<std::uint32_t>(total));
  put16(h + 12, kKeyLength);
  put16(h + 14, kMaxKeys);
  put16(h + 16, 1);
  put16(h + 18, kGroup);
  std::memcpy(h + 24, expression.data(), expression.size());

  for (std::size_t lv = 0; lv < levels.size(); ++lv) {
    for (std::size_t i = 0; i < levels[lv].size(); ++i) {
      const Node& node = levels[lv][i];
      char* b = out.data() + (first_block[lv] + i) * kBlock;
      if (lv == 0) {
        put32(b, static_cast<std::uint32_t>(node.count));
        for (std::size_t k = 0; k < node.count; ++k) {
          char* g = b + 4 + k * kGroup;
          put32(g + 4, entries[node.first + k].record);
          put_key(g + 8, entries[node.first + k].key);
        }
      } else {
        // The count is of keys, one fewer than the children.
        put32(b, static_cast<std::uint32_t>(node.count - 1));
        for (std::size_t k = 0; k < node.count; ++k) {
          char* g = b + 4 + k * kGroup;
          const std::size_t child = node.first + k;
          // Child positions count within the level below, so that level's first block is added:
          // child 22 of leaves starting at block 1 is block 23.
          put32(g, static_cast<std::uint32_t>(first_block[lv - 1] + child));
          // The last child gets no key here; its highest key lives on in this node's high, which
          // the level above uses.
          if (k + 1 < node.count) put_key(g + 8, levels[lv - 1][child].high);
        }
      }
    }
  }
  return out;
}

}  // namespace dbase::ndx
