// Node numbers from the wires: the branch ends are cells of the builder's grid (0 = ground);
// cells that wires join, directly or in a chain, become one node, and the nodes are numbered
// 1, 2, ... in the order in which they first occur among the branch ends. Near-linear in the
// wires and branch ends (a union-find over the distinct cells).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace circuit {

struct WireRecord {
  std::int16_t xb = 0, yb = 0, xe = 0, ye = 0;
  bool deleted = false;
};

// The builder's grid: minX, minY and maxY start at 0 and take in every element box, and also
// every wire end (a wire end more than 20 units below the lowest element raises maxY), so that
// every grid point of the scheme has a cell of its own.
struct BuilderGrid {
  std::int16_t min_x = 0;
  std::int16_t min_y = 0;
  std::int16_t max_y = 0;
  void add_element(std::int16_t xul, std::int16_t yul);
  void add_wire_end(std::int16_t x, std::int16_t y);
  // R, the rows per column: from minY to maxY + 20.
  std::int16_t rows() const;
};

// The branch ends of one sequence: cells in, node numbers out.
struct BranchEnds {
  std::span<std::int32_t> begin, end;
};

// Joins the cells of each sequence's begin and end through the wires and numbers them, every
// sequence as if on its own; false when the working arrays cannot be had (the caller then shows
// "Out of memory!").
bool number_nodes(std::int16_t rows, std::int16_t min_x, std::int16_t min_y, std::span<const WireRecord> wires,
                  std::span<const BranchEnds> sequences);
// The same for one sequence.
bool number_nodes(std::int16_t rows, std::int16_t min_x, std::int16_t min_y, std::span<const WireRecord> wires,
                  std::span<std::int32_t> begin, std::span<std::int32_t> end);

}  // namespace circuit
