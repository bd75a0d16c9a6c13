// A scheme of 63 nodes and about 120 elements of mixed kinds, for the benchmarks: seven columns
// of nine grid points joined by two-terminal elements, the columns joined at their tops by
// lines and wires, a one-terminal element on the left of most points, the fault marker at the
// foot of the middle column. Every value lies within the shipped parameter file's limits (the
// machines at 10.5 kV).
#pragma once

#include "tests/support/circuit/memory_tables.h"

// Parameter rows of the benchmarks' lines, reactors and power systems.
namespace bench_rows {
inline const std::map<int, std::string> kLine = {{0, "W"},    {1, "AC"},   {2, "120"},  {3, "70"},
                                                 {4, "25"},   {5, "0.5"},  {6, "5"},    {9, "0.12"},
                                                 {10, "0.4"}, {11, "0.3"}, {12, "1.2"}, {13, "1"}};
inline const std::map<int, std::string> kReactor = {{0, "LR"}, {1, "RB"}, {2, "1000"}, {3, "0.35"}, {4, "5"}};
inline const std::map<int, std::string> kSystem = {{0, "C"}, {2, "115"}, {3, "0"}, {4, "10"}, {6, "8"}, {13, "1.8"}};
}  // namespace bench_rows

inline void add_large_scheme(MemoryBuilderTables& t) {
  const std::map<int, std::string>& line = bench_rows::kLine;
  const std::map<int, std::string>& reactor = bench_rows::kReactor;
  const std::map<int, std::string> transformer = {{0, "T"},   {1, "TDN"},  {2, "40"},  {3, "115"},
                                                  {4, "115"}, {6, "10.5"}, {7, "170"}, {8, "Y0/Y0"},
                                                  {9, "0"},   {10, "0"},   {13, "0"},  {14, "0"}};
  const std::map<int, std::string>& system = bench_rows::kSystem;
  const std::map<int, std::string> generator = {{0, "G"},   {1, "TVF"},  {2, "100"},  {3, "10.5"}, {4, "0.8"},
                                                {5, "0.2"}, {6, "0.25"}, {10, "0.3"}, {14, "0"}};
  const std::map<int, std::string> motor = {{0, "M"},    {1, "A"}, {2, "1000"}, {3, "10.5"}, {4, "2"},    {5, "90"},
                                            {6, "0.95"}, {7, "6"}, {8, "1.2"},  {9, "0"},    {10, "0.05"}};
  const std::map<int, std::string> synchronous = {{0, "SD"},  {1, "S"},   {2, "1000"}, {3, "10.5"}, {4, "0.9"},
                                                  {5, "0.2"}, {6, "0.2"}, {7, "95"},   {10, "0.1"}, {14, "0"}};
  const std::map<int, std::string> compensator = {{0, "SK"},  {1, "K"},    {2, "50000"}, {3, "10.5"},
                                                  {5, "0.2"}, {6, "0.25"}, {10, "0.1"},  {14, "0"}};
  const std::map<int, std::string> per_unit = {{0, "PU"},   {2, "100"},  {3, "115"}, {5, "0.01"},
                                               {6, "0.2"},  {7, "0.01"}, {8, "0.2"}, {9, "0.03"},
                                               {10, "0.6"}, {11, "1"},   {12, "0"}};
  constexpr int kColumns = 7;
  constexpr int kPoints = 9;
  for (int c = 0; c < kColumns; ++c) {
    const int x = 100 + 60 * c;  // points at x + 10
    for (int j = 0; j + 1 < kPoints; ++j) {
      const int y = 100 + 20 * j;
      const int pick = (c + j) % 4;
      if (pick == 0) t.add(3, x, y, 1, transformer);
      else if (pick == 1) t.add(8, x, y, 1, reactor);
      else t.add(pick == 2 ? 2 : 10, x, y, 1, line);
    }
    if (c + 1 < kColumns) {
      // A line in orientation 2 from (x + 30, 90) to (x + 50, 90), wired to both column tops.
      t.add(2, x + 30, 80, 2, line);
      t.wire(x + 10, 100, x + 10, 90);
      t.wire(x + 10, 90, x + 30, 90);
      t.wire(x + 50, 90, x + 70, 90);
      t.wire(x + 70, 90, x + 70, 100);
    }
    for (int j = 0; j < kPoints; ++j) {
      const int px = x + 10;
      const int py = 100 + 20 * j;
      const int pick = (c * kPoints + j) % 8;
      if (c == 3 && j == kPoints - 1) continue;
      // One-terminal elements left of the point: the system in orientation 4, the machines in 2.
      if (pick == 0) t.add(1, px - 20, py - 10, 4, system);
      else if (pick == 1) t.add(7, px - 20, py - 10, 2, generator);
      else if (pick == 2 || pick == 5) t.add(11, px - 20, py - 10, 2, motor);
      else if (pick == 3) t.add(12, px - 20, py - 10, 2, synchronous);
      else if (pick == 4) t.add(13, px - 20, py - 10, 2, compensator);
      else if (pick == 6) t.add(14, px - 20, py - 10, 2, per_unit);
    }
  }
  t.add(63, 100 + 60 * 3, 100 + 20 * (kPoints - 1) - 10, 0, {{0, "K1"}, {2, "0.1"}});
}
