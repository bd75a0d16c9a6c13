/*
 * Spans a grid over the scheme's element boxes and wire ends and turns branch-end cells into node
 * numbers. Boxes and wire ends must all be added before rows() is taken, because a cell index
 * depends on rows, min_x and min_y. The begin and end cells must come from the same three values,
 * and number_nodes overwrites them in place.
 */
#include "circuit/node_numbering.h"

#include <algorithm>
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
  // rows() already reaches 20 below max_y, so an end at y 200 needs max_y 180 only.
  max_y = std::max<std::int16_t>(max_y, static_cast<std::int16_t>(y - 20));
}

std::int16_t BuilderGrid::rows() const { return static_cast<std::int16_t>((max_y - min_y) / 10 + 3); }

bool number_nodes(std::int16_t rows, std::int16_t min_x, std::int16_t min_y,
                  std::span<const WireRecord> wires, std::span<std::int32_t> begin,
                  std::span<std::int32_t> end) {
  std::vector<std::int32_t> wb;
  std::vector<std::int32_t> we;
  try {
    wb.assign(wires.size(), 0);
    we.assign(wires.size(), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::size_t k = 0; k < wires.size(); ++k) {
    const WireRecord& w = wires[k];
    // Its ends stay 0 and 0, so joining changes nothing.
    if (w.deleted) continue;
    wb[k] = sch_grid_index(w.xb, w.yb, rows, min_x, min_y);
    we[k] = sch_grid_index(w.xe, w.ye, rows, min_x, min_y);
  }
  auto replace = [](std::span<std::int32_t> values, std::int32_t from, std::int32_t to) {
    for (std::int32_t& v : values)
      if (v == from) v = to;
  };
  // Joining: after wire j both its ends carry one value, and later replacements change them
  // alike, so every chain of wires ends with one common value.
  for (std::size_t j = 0; j < wires.size(); ++j) {
    const std::int32_t a = wb[j];
    // Copied, because the second replace overwrites we[j].
    const std::int32_t b = we[j];
    replace(wb, b, a);
    replace(we, b, a);
    replace(begin, b, a);
    replace(end, b, a);
  }
  // Numbering: values handed out are negative, so they are never taken up again.
  const std::size_t m = begin.size();
  std::int32_t h = 0;
  for (std::size_t j = 0; j < m; ++j) {
    for (std::span<std::int32_t> side : {begin, end}) {
      const std::int32_t v = side[j];
      // Skips ground and ends already numbered.
      if (v <= 0) continue;
      --h;
      replace(begin.subspan(j), v, h);
      replace(end.subspan(j), v, h);
    }
  }
  for (std::size_t j = 0; j < m; ++j) {
    // Turns -1, -2 into 1, 2; ground stays 0.
    begin[j] = -begin[j];
    end[j] = -end[j];
  }
  return true;
}
