#include "circuit/node_numbering.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <utility>

#include "scheme/terminals.h"

namespace {

using scheme::sch_grid_index;
using namespace circuit;

struct Ends {
  std::vector<std::int32_t> begin, end;
  bool operator==(const Ends&) const = default;
};

Ends numbered(Ends ends, const std::vector<WireRecord>& wires, std::int16_t rows = 30) {
  EXPECT_TRUE(number_nodes(rows, 0, 0, wires, ends.begin, ends.end));
  return ends;
}

std::int32_t cell(std::int16_t x, std::int16_t y, std::int16_t rows = 30) { return sch_grid_index(x, y, rows, 0, 0); }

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
  EXPECT_NE(sch_grid_index(110, 200, r, grid.min_x, grid.min_y), sch_grid_index(120, 0, r, grid.min_x, grid.min_y));
}

namespace {

// The numbering as it was first written (quadratic in the wires): the reference that the
// union-find must match exactly.
void reference_number_nodes(std::int16_t rows, std::int16_t min_x, std::int16_t min_y,
                            std::span<const WireRecord> wires, std::span<std::int32_t> begin,
                            std::span<std::int32_t> end) {
  std::vector<std::int32_t> wb(wires.size(), 0), we(wires.size(), 0);
  for (std::size_t k = 0; k < wires.size(); ++k) {
    if (wires[k].deleted) continue;
    wb[k] = sch_grid_index(wires[k].xb, wires[k].yb, rows, min_x, min_y);
    we[k] = sch_grid_index(wires[k].xe, wires[k].ye, rows, min_x, min_y);
  }
  auto replace = [](std::span<std::int32_t> values, std::int32_t from, std::int32_t to) {
    for (std::int32_t& v : values)
      if (v == from) v = to;
  };
  for (std::size_t j = 0; j < wires.size(); ++j) {
    const std::int32_t a = wb[j], b = we[j];
    replace(wb, b, a);
    replace(we, b, a);
    replace(begin, b, a);
    replace(end, b, a);
  }
  std::int32_t h = 0;
  for (std::size_t j = 0; j < begin.size(); ++j)
    for (std::span<std::int32_t> side : {begin, end}) {
      const std::int32_t v = side[j];
      if (v <= 0) continue;
      --h;
      replace(begin.subspan(j), v, h);
      replace(end.subspan(j), v, h);
    }
  for (std::size_t j = 0; j < begin.size(); ++j) {
    begin[j] = -begin[j];
    end[j] = -end[j];
  }
}

// A random scheme on a small grid: wire ends on grid points (so that many share cells), some
// wires deleted, branch ends on the wires' cells, on other cells or at ground; now and then a
// value no grid point gives (0 or below) among the ends.
struct RandomScheme {
  std::vector<WireRecord> wires;
  Ends ends;
};

RandomScheme random_scheme(std::uint32_t seed, int wires, int branches, int span, std::int16_t rows = 30) {
  std::uint32_t s = seed * 2654435761u + 1;
  auto next = [&](int n) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<int>(s % static_cast<std::uint32_t>(n));
  };
  RandomScheme r;
  auto point = [&] { return static_cast<std::int16_t>(10 * next(span)); };
  for (int k = 0; k < wires; ++k) {
    WireRecord w{point(), point(), point(), point()};
    w.deleted = next(10) == 0;
    r.wires.push_back(w);
  }
  auto end_cell = [&]() -> std::int32_t {
    const int pick = next(20);
    if (pick < 4) return 0;
    if (pick == 4) return -next(3);
    return sch_grid_index(point(), point(), rows, 0, 0);
  };
  for (int j = 0; j < branches; ++j) {
    r.ends.begin.push_back(end_cell());
    r.ends.end.push_back(end_cell());
  }
  return r;
}

}  // namespace

TEST(NodeNumbering, TheSameNumbersAsTheQuadraticReferenceOnGeneratedSchemes) {
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    const int wires = static_cast<int>(seed % 60);
    const int branches = static_cast<int>(seed * 7 % 50);
    const int span = 2 + static_cast<int>(seed % 9);
    RandomScheme r = random_scheme(seed, wires, branches, span);
    Ends expected = r.ends;
    reference_number_nodes(30, 0, 0, r.wires, expected.begin, expected.end);
    ASSERT_EQ(numbered(r.ends, r.wires), expected) << "seed " << seed;
  }
}

TEST(NodeNumbering, TheSameNumbersAsTheReferenceOnTheBenchmarkSizes) {
  // Schemes of about the chain benchmark's sizes: up to 1,200 branches and 5,000 wires.
  for (const auto& [wires, branches] : {std::pair{172, 60}, {1129, 300}, {2594, 650}, {5021, 1200}}) {
    RandomScheme r = random_scheme(static_cast<std::uint32_t>(wires), wires, branches, 25);
    Ends expected = r.ends;
    reference_number_nodes(30, 0, 0, r.wires, expected.begin, expected.end);
    ASSERT_EQ(numbered(r.ends, r.wires), expected) << wires << " wires";
  }
}

TEST(NodeNumbering, SequencesNumberedTogetherAsEachOnItsOwn) {
  // Both sequences over one set of wires: each gets the reference's numbers for its own ends,
  // on a narrow grid (cells close together) and a wide one (cells far apart).
  for (const std::int16_t rows : {std::int16_t{30}, std::int16_t{30000}})
    for (std::uint32_t seed = 1; seed <= 120; ++seed) {
      const int wires = static_cast<int>(seed % 60);
      const int branches = static_cast<int>(seed * 7 % 50);
      const int span = 2 + static_cast<int>(seed % 9);
      RandomScheme r = random_scheme(seed, wires, branches, span, rows);
      const RandomScheme zero = random_scheme(seed + 1000, 0, branches, span, rows);
      Ends positive = r.ends, zero_ends = zero.ends;
      Ends expected_positive = r.ends, expected_zero = zero.ends;
      reference_number_nodes(rows, 0, 0, r.wires, expected_positive.begin, expected_positive.end);
      reference_number_nodes(rows, 0, 0, r.wires, expected_zero.begin, expected_zero.end);
      const std::array<BranchEnds, 2> sequences = {BranchEnds{positive.begin, positive.end},
                                                   BranchEnds{zero_ends.begin, zero_ends.end}};
      ASSERT_TRUE(number_nodes(rows, 0, 0, r.wires, sequences));
      ASSERT_EQ(positive, expected_positive) << "rows " << rows << " seed " << seed;
      ASSERT_EQ(zero_ends, expected_zero) << "rows " << rows << " seed " << seed;
    }
}
