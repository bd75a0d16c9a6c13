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
  max_y = std::max<std::int16_t>(max_y, static_cast<std::int16_t>(y - 20));
}

std::int16_t BuilderGrid::rows() const { return static_cast<std::int16_t>((max_y - min_y) / 10 + 3); }

bool number_nodes(std::int16_t rows, std::int16_t min_x, std::int16_t min_y, std::span<const WireRecord> wires,
                  std::span<std::int32_t> begin, std::span<std::int32_t> end) {
  // The cells are joined wire by wire: wire j gives the class of its end cell the label of the
  // class of its begin cell (every cell of the scheme carries its class's label). A deleted wire
  // joins nothing. The classes are kept in a union-find over the distinct cell values, which
  // one sort of every wire end and branch end numbers, so the whole run is O(n log n).
  const std::size_t m = begin.size();
  const std::size_t w = wires.size();
  // Slots: 2k and 2k+1 the ends of wire k, then 2w + 2j and 2w + 2j + 1 those of branch j.
  std::vector<std::pair<std::int32_t, std::uint32_t>> cells;  // value, slot
  std::vector<std::uint32_t> id;                              // of each slot: the number of its distinct value
  std::vector<std::uint32_t> parent;                          // union-find over the values
  std::vector<std::int32_t> label;                            // of each class, at its root
  std::vector<std::int32_t> number;                           // node number of each class, 0 before it is numbered
  try {
    cells.reserve(2 * w + 2 * m);
    for (std::size_t k = 0; k < w; ++k) {
      const WireRecord& r = wires[k];
      if (r.deleted) continue;
      cells.emplace_back(sch_grid_index(r.xb, r.yb, rows, min_x, min_y), static_cast<std::uint32_t>(2 * k));
      cells.emplace_back(sch_grid_index(r.xe, r.ye, rows, min_x, min_y), static_cast<std::uint32_t>(2 * k + 1));
    }
    for (std::size_t j = 0; j < m; ++j) {
      cells.emplace_back(begin[j], static_cast<std::uint32_t>(2 * w + 2 * j));
      cells.emplace_back(end[j], static_cast<std::uint32_t>(2 * w + 2 * j + 1));
    }
    std::sort(cells.begin(), cells.end());
    id.assign(2 * w + 2 * m, 0);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i == 0 || cells[i].first != cells[i - 1].first) label.push_back(cells[i].first);
      id[cells[i].second] = static_cast<std::uint32_t>(label.size() - 1);
    }
    parent.resize(label.size());
    number.assign(label.size(), 0);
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
  // Numbering: the classes with a label above 0 count 1, 2, ... in the order in which they first
  // occur among the branch ends (begin before end of each branch); ground (0) stays 0, and a
  // label below 0 is turned to its absolute value.
  std::int32_t h = 0;
  auto node = [&](std::size_t slot) {
    const std::uint32_t r = find(id[slot]);
    const std::int32_t l = label[r];
    if (l <= 0) return -l;
    if (number[r] == 0) number[r] = ++h;
    return number[r];
  };
  for (std::size_t j = 0; j < m; ++j) {
    begin[j] = node(2 * w + 2 * j);
    end[j] = node(2 * w + 2 * j + 1);
  }
  return true;
}

}  // namespace circuit
