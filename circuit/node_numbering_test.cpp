#include "circuit/node_numbering.h"

#include <gtest/gtest.h>

#include "scheme/terminals.h"

namespace {

struct Ends {
  std::vector<std::int32_t> begin, end;
  bool operator==(const Ends&) const = default;
};

Ends numbered(Ends ends, const std::vector<WireRecord>& wires, std::int16_t rows = 30) {
  EXPECT_TRUE(number_nodes(rows, 0, 0, wires, ends.begin, ends.end));
  return ends;
}

std::int32_t cell(std::int16_t x, std::int16_t y, std::int16_t rows = 30) {
  return sch_grid_index(x, y, rows, 0, 0);
}

}  // namespace

TEST(NodeNumbering, WiresJoinCellsAndNodesCountInOrderOfFirstUse) {
  const auto c1 = cell(10, 20), c2 = cell(50, 20), c3 = cell(50, 60), c4 = cell(90, 60);
  const std::vector<WireRecord> wires = {{10, 20, 50, 20}, {50, 60, 90, 60}};
  EXPECT_EQ(numbered({{0, c2, 0}, {c1, c3, c4}}, wires), (Ends{{0, 1, 0}, {1, 2, 2}}));
  // Zero sequence: the first branch from ground to ground.
  EXPECT_EQ(numbered({{0, c2, 0}, {0, c3, c4}}, wires), (Ends{{0, 1, 0}, {0, 2, 2}}));
}

TEST(NodeNumbering, ChainsSharedPointsDanglingEndsAndDeletedWires) {
  const auto c1 = cell(10, 20), c2 = cell(90, 20), c5 = cell(50, 20), c6 = cell(10, 100);
  // A chain through a point no terminal occupies.
  EXPECT_EQ(numbered({{0, 0}, {c1, c2}}, {{50, 20, 10, 20}, {50, 20, 90, 20}}), (Ends{{0, 0}, {1, 1}}));
  // Without wires only equal cells share a node; a lone terminal is a node of its own.
  EXPECT_EQ(numbered({{0, 0, c1}, {c1, c6, c5}}, {}), (Ends{{0, 0, 1}, {1, 2, 3}}));
  // A deleted wire joins nothing.
  WireRecord deleted{10, 20, 90, 20};
  deleted.deleted = true;
  EXPECT_EQ(numbered({{0, 0}, {c1, c2}}, {deleted}), (Ends{{0, 0}, {1, 2}}));
}

TEST(NodeNumbering, GridCoversWireEndsBeyondTheElements) {
  BuilderGrid grid;
  grid.add_element(100, 100);
  grid.add_element(200, 40);
  EXPECT_EQ(grid.rows(), 100 / 10 + 3);
  grid.add_wire_end(110, 120);  // within maxY + 20: unchanged
  EXPECT_EQ(grid.rows(), 13);
  grid.add_wire_end(110, 200);  // 100 units below the lowest box
  grid.add_wire_end(-30, -40);
  EXPECT_EQ(grid.min_x, -30);
  EXPECT_EQ(grid.min_y, -40);
  EXPECT_EQ(grid.rows(), (180 + 40) / 10 + 3);
  // Two wire ends far below the elements keep cells of their own on the widened grid.
  const std::int16_t r = grid.rows();
  EXPECT_NE(sch_grid_index(110, 200, r, grid.min_x, grid.min_y),
            sch_grid_index(120, 0, r, grid.min_x, grid.min_y));
}
