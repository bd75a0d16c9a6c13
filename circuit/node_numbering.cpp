#include "circuit/node_numbering.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "scheme/terminals.h"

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

bool number_nodes(std::int16_t rows, std::int16_t min_x, std::int16_t min_y,
                  std::span<const WireRecord> wires, std::span<std::int32_t> begin,
                  std::span<std::int32_t> end) {
  // The cells are joined wire by wire: wire j gives the class of its end cell the label of the
  // class of its begin cell (every cell of the scheme carries its class's label). A deleted wire
  // joins nothing. The classes are kept in a union-find over the distinct cell values, found by
  // binary search in their sorted list, so the whole run is O((w + m) log(w + m)).
  const std::size_t m = begin.size();
  std::vector<std::int32_t> values;   // distinct cell values, sorted
  std::vector<std::int32_t> wb, we;   // the wire ends' cells
  std::vector<std::uint32_t> parent;  // union-find over the values
  std::vector<std::int32_t> label;    // of each class, at its root
  std::vector<std::int32_t> number;   // node number of each class, 0 before it is numbered
  try {
    wb.assign(wires.size(), 0);
    we.assign(wires.size(), 0);
    values.reserve(2 * wires.size() + 2 * m);
    for (std::size_t k = 0; k < wires.size(); ++k) {
      const WireRecord& w = wires[k];
      if (w.deleted) continue;
      wb[k] = sch_grid_index(w.xb, w.yb, rows, min_x, min_y);
      we[k] = sch_grid_index(w.xe, w.ye, rows, min_x, min_y);
      values.push_back(wb[k]);
      values.push_back(we[k]);
    }
    values.insert(values.end(), begin.begin(), begin.end());
    values.insert(values.end(), end.begin(), end.end());
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    parent.resize(values.size());
    label.assign(values.begin(), values.end());
    number.assign(values.size(), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<std::uint32_t>(i);
  auto id = [&](std::int32_t v) {
    return static_cast<std::uint32_t>(std::lower_bound(values.begin(), values.end(), v) - values.begin());
  };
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
  for (std::size_t j = 0; j < wires.size(); ++j) {
    if (wires[j].deleted) continue;
    const std::uint32_t a = find(id(wb[j]));
    const std::uint32_t b = find(id(we[j]));
    if (a == b) continue;
    // The joined class keeps the begin side's label.
    parent[b] = a;
  }
  // Numbering: the classes with a label above 0 count 1, 2, ... in the order in which they first
  // occur among the branch ends (begin before end of each branch); ground (0) stays 0, and a
  // label below 0 is turned to its absolute value.
  std::int32_t h = 0;
  auto node = [&](std::int32_t v) {
    const std::uint32_t r = find(id(v));
    const std::int32_t l = label[r];
    if (l <= 0) return -l;
    if (number[r] == 0) number[r] = ++h;
    return number[r];
  };
  for (std::size_t j = 0; j < m; ++j) {
    begin[j] = node(begin[j]);
    end[j] = node(end[j]);
  }
  return true;
}
