// Schemes of any size for the chain benchmark: `nodes` horizontal buses of wire segments (one
// node each), lines and reactors below them, each joined to two buses by its own wires, power
// systems on some buses, the fault marker at the left end of the last bus. The wire count is
// made up by cutting element wires at points no other wire end takes; a count below what the
// layout needs (three wires an element and the buses' segments) is exceeded.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "tests/support/circuit/large_scheme.h"

struct GeneratedScheme {
  MemoryBuilderTables tables;
  int nodes = 0;
};

// A vertical wire from (x, y0) up to (x, y1) through the given points between them.
inline void add_vertical_chain(MemoryBuilderTables& t, int x, int y0, const std::vector<int>& through, int y1) {
  int from = y0;
  for (const int y : through) {
    t.wire(x, from, x, y);
    from = y;
  }
  t.wire(x, from, x, y1);
}

inline GeneratedScheme generated_scheme(int nodes, int elements, int wires) {
  GeneratedScheme g;
  g.nodes = nodes;
  MemoryBuilderTables& t = g.tables;
  const int sources = std::max(1, elements / 25);
  const int branches = std::max(nodes - 1, elements - sources - 1);
  auto bus_y = [](int k) { return 100 + 20 * k; };
  const int first_row_y = bus_y(nodes) + 40;
  struct Route {
    int x, y;  // the element's box
    int a, b;  // the buses of the upper and the lower terminal (a < 0: a power system)
  };
  std::vector<Route> routes;
  std::vector<std::set<int>> taps(static_cast<std::size_t>(nodes));
  std::uint32_t s = 12345;
  auto next = [&](int n) {
    s = s * 1103515245u + 12345u;
    return static_cast<int>((s >> 16) % static_cast<std::uint32_t>(n));
  };
  // An element stands in the column of its upper bus (a power system in that of its bus), so
  // that the column's elements share one point on that bus.
  std::vector<int> rows_used(static_cast<std::size_t>(nodes), 0);
  for (int e = 0; e < branches + sources; ++e) {
    Route r{0, 0, -1, (e * 7) % nodes};
    if (e < branches) {
      // The first ones chain the buses; then pairs at random.
      r.a = e % (nodes - 1);
      r.b = r.a + 1;
      if (e >= nodes - 1) {
        r.a = next(nodes);
        r.b = (r.a + 1 + next(nodes - 1)) % nodes;
      }
    }
    const int column = r.a >= 0 ? r.a : r.b;
    r.x = 100 + 30 * column;
    r.y = first_row_y + 40 * rows_used[static_cast<std::size_t>(column)]++;
    if (r.a >= 0) taps[static_cast<std::size_t>(r.a)].insert(r.x + 10);
    taps[static_cast<std::size_t>(r.b)].insert(r.x + 20);
    routes.push_back(r);
  }
  taps[static_cast<std::size_t>(nodes - 1)].insert(60);  // the fault marker's point
  int bus_segments = 0;
  for (const auto& xs : taps) bus_segments += std::max(0, static_cast<int>(xs.size()) - 1);
  // The wire count is made up by cutting the elements' vertical wires at points of their own:
  // 10 and 30 above an upper terminal, 10 and 20 above a lower corner.
  int extra = wires - bus_segments - 3 * branches - 2 * sources;
  for (std::size_t e = 0; e < routes.size(); ++e) {
    const Route& r = routes[e];
    auto cuts = [&](std::initializer_list<int> at) {
      std::vector<int> out;
      for (const int y : at)
        if (extra > 0) {
          out.push_back(y);
          --extra;
        }
      return out;
    };
    if (r.a >= 0) {
      t.add(e % 2 == 0 ? 2 : 8, r.x, r.y, 1, e % 2 == 0 ? bench_rows::kLine : bench_rows::kReactor);
      add_vertical_chain(t, r.x + 10, r.y, cuts({r.y - 10, r.y - 30}), bus_y(r.a));
    } else {
      t.add(1, r.x, r.y, 1, bench_rows::kSystem);
    }
    t.wire(r.x + 10, r.y + 20, r.x + 20, r.y + 20);  // the lower terminal right, then up
    add_vertical_chain(t, r.x + 20, r.y + 20, cuts({r.y + 10, r.y}), bus_y(r.b));
  }
  t.add(63, 50, bus_y(nodes - 1) - 10, 0, {{0, "K1"}, {2, "0.1"}});
  for (int k = 0; k < nodes; ++k) {
    const std::set<int>& xs = taps[static_cast<std::size_t>(k)];
    for (auto it = xs.begin(); it != xs.end() && std::next(it) != xs.end(); ++it)
      t.wire(*it, bus_y(k), *std::next(it), bus_y(k));
  }
  return g;
}
