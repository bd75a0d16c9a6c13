// Element and wire tables in memory, for the tests and benchmarks of the scheme display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scheme/redraw.h"

namespace scheme_test {

// Keeps scheme rows in plain vectors and serves them through the SchemeTables interface. A select
// call records which table was asked for and returns its row count, deleted rows included; the row
// calls then copy out one record by its number, counted from 1.
struct ElementRow {
  double x, y;
  std::int16_t kc, dc;
  std::string name = "0";
  bool deleted = false;
};
struct WireRow {
  double xb, yb, xe, ye;
  bool deleted = false;
};

class MemoryTables final : public scheme::SchemeTables {
 public:
  std::vector<ElementRow> elements;
  std::vector<WireRow> wires;
  enum class Selected { kNone, kElements, kWires } selected = Selected::kNone;

  std::int32_t select_elements() override {
    selected = Selected::kElements;
    return static_cast<std::int32_t>(elements.size());
  }
  std::int32_t select_wires() override {
    selected = Selected::kWires;
    return static_cast<std::int32_t>(wires.size());
  }
  // Row 1 is elements[0]; at() throws for row 0 or a row past the count. A deleted row still fills
  // out but returns false.
  bool element(std::int32_t r, scheme::SchemeElement& out) override {
    const ElementRow& e = elements.at(static_cast<std::size_t>(r - 1));
    out = {e.x, e.y, e.kc, e.dc, e.name};
    return !e.deleted;
  }
  bool wire(std::int32_t r, scheme::SchemeWire& out) override {
    const WireRow& w = wires.at(static_cast<std::size_t>(r - 1));
    out = {w.xb, w.yb, w.xe, w.ye};
    return !w.deleted;
  }
};

}  // namespace scheme_test
