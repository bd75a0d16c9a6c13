#include "circuit/node_numbering.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "scheme/terminals.h"

namespace circuit {

using scheme::sch_grid_index;

void BuilderGrid::add_element(std::int16_t xul, std::int16_t yul) {
  min_x = std::min(min_x, xul);
  min_y = std::min(min_y, yul);
  max_y = std::max(max_y, yul);
}

void BuilderGrid::add_wire_end(std::int16_t x, std::int16_t y) {
  min_x = std::min(min_x, x);
  min_y = std::min(min_y, y);
  // rows() already reaches 20 below max_y, so an end at y 200 needs max_y 180 only.
  max_y = std::max<std::int16_t>(max_y, static_cast<std::int16_t>(y - 20));
}

std::int16_t BuilderGrid::rows() const { return static_cast<std::int16_t>((max_y - min_y) / 10 + 3); }

bool number_nodes(std::int16_t rows, std::int16_t min_x, std::int16_t min_y, std::span<const WireRecord> wires,
                  std::span<const BranchEnds> sequences) {
  // The cells are joined wire by wire: wire j gives the class of its end cell the label of the
  // class of its begin cell (every cell of the scheme carries its class's label). A deleted wire
  // joins nothing. The classes are kept in a union-find over the distinct cell values of the
  // wire ends and of every sequence's branch ends, built once for all sequences: the wires are
  // the same for each. The values are told apart through a table over their range when that is
  // not much larger than their count, else through one sort.
  const std::size_t w = wires.size();
  // Slots: 2k and 2k+1 the ends of wire k, then two a branch, sequence after sequence.
  std::size_t slots = 2 * w;
  for (const BranchEnds& s : sequences) slots += 2 * s.begin.size();
  std::vector<std::int32_t> value;    // of each slot
  std::vector<std::uint32_t> id;      // of each slot: the number of its distinct value
  std::vector<std::uint32_t> parent;  // union-find over the values
  std::vector<std::int32_t> label;    // of each class, at its root
  std::vector<std::int32_t> number;   // node number of each class, 0 before it is numbered
  try {
    value.resize(slots);
    std::vector<bool> live(slots, true);
    for (std::size_t k = 0; k < w; ++k) {
      const WireRecord& r = wires[k];
      if (r.deleted) {
        live[2 * k] = live[2 * k + 1] = false;
        continue;
      }
      value[2 * k] = sch_grid_index(r.xb, r.yb, rows, min_x, min_y);
      value[2 * k + 1] = sch_grid_index(r.xe, r.ye, rows, min_x, min_y);
    }
    std::size_t at = 2 * w;
    for (const BranchEnds& s : sequences)
      for (std::size_t j = 0; j < s.begin.size(); ++j) {
        value[at++] = s.begin[j];
        value[at++] = s.end[j];
      }
    id.assign(slots, 0);
    std::int64_t low = 0, high = -1;
    for (std::size_t i = 0; i < slots; ++i) {
      if (!live[i]) continue;
      if (high < low) low = high = value[i];
      low = std::min<std::int64_t>(low, value[i]);
      high = std::max<std::int64_t>(high, value[i]);
    }
    const std::int64_t range = high - low + 1;
    if (range <= static_cast<std::int64_t>(4 * slots + 4096)) {
      constexpr std::uint32_t kNone = 0xFFFFFFFF;
      std::vector<std::uint32_t> of_value(static_cast<std::size_t>(std::max<std::int64_t>(range, 0)), kNone);
      for (std::size_t i = 0; i < slots; ++i) {
        if (!live[i]) continue;
        std::uint32_t& v = of_value[static_cast<std::size_t>(value[i] - low)];
        if (v == kNone) {
          v = static_cast<std::uint32_t>(label.size());
          label.push_back(value[i]);
        }
        id[i] = v;
      }
    } else {
      // Value (order kept in unsigned form) above, slot below.
      std::vector<std::uint64_t> keys;
      keys.reserve(slots);
      for (std::size_t i = 0; i < slots; ++i)
        if (live[i])
          keys.push_back(static_cast<std::uint64_t>(static_cast<std::uint32_t>(value[i]) ^ 0x80000000U) << 32 | i);
      std::sort(keys.begin(), keys.end());
      for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto slot = static_cast<std::size_t>(keys[i] & 0xFFFFFFFFU);
        if (i == 0 || keys[i] >> 32 != keys[i - 1] >> 32) label.push_back(value[slot]);
        id[slot] = static_cast<std::uint32_t>(label.size() - 1);
      }
    }
    parent.resize(label.size());
    number.resize(label.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<std::uint32_t>(i);
  auto find = [&](std::uint32_t i) {
    std::uint32_t r = i;
    while (parent[r] != r) r = parent[r];
    while (parent[i] != r) {
      const std::uint32_t up = parent[i];
      parent[i] = r;
      i = up;
    }
    return r;
  };
  for (std::size_t j = 0; j < w; ++j) {
    if (wires[j].deleted) continue;
    const std::uint32_t a = find(id[2 * j]);
    const std::uint32_t b = find(id[2 * j + 1]);
    if (a == b) continue;
    // The joined class keeps the begin side's label.
    parent[b] = a;
  }
  // Numbering, each sequence on its own: the classes with a label above 0 count 1, 2, ... in
  // the order in which they first occur among the branch ends (begin before end of each
  // branch); ground (0) stays 0, and a label below 0 is turned to its absolute value.
  std::size_t at = 2 * w;
  for (const BranchEnds& s : sequences) {
    std::fill(number.begin(), number.end(), 0);
    std::int32_t h = 0;
    auto node = [&](std::size_t slot) {
      const std::uint32_t r = find(id[slot]);
      const std::int32_t l = label[r];
      if (l <= 0) return -l;
      if (number[r] == 0) number[r] = ++h;
      return number[r];
    };
    for (std::size_t j = 0; j < s.begin.size(); ++j) {
      s.begin[j] = node(at++);
      s.end[j] = node(at++);
    }
  }
  return true;
}

bool number_nodes(std::int16_t rows, std::int16_t min_x, std::int16_t min_y, std::span<const WireRecord> wires,
                  std::span<std::int32_t> begin, std::span<std::int32_t> end) {
  const BranchEnds sequence{begin, end};
  return number_nodes(rows, min_x, min_y, wires, std::span(&sequence, 1));
}

}  // namespace circuit
