// The editing operations on the shipped empty tables in a temporary directory, drawing into the
// headless screen of the test's own machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "editor/editing.h"
#include "platform/graphics/graphics.h"
#include "scheme/scheme_block.h"
#include "tests/support/scheme/test_support.h"

namespace {

using scheme::kFaultPointCode;
using scheme::kNodeGridRows;
using scheme::NodeGrid;

using namespace editor;
namespace fs = std::filesystem;

// Gives each test its own copy of the element and wire tables, so changes stay out of the shipped
// files. The operations take their origin from block_, which the base fixture provides; setting
// originX or originY there shifts what is stored.
class Editing : public scheme_test::Screen {
 protected:
  void SetUp() override {
    Screen::SetUp();
    const char* home = std::getenv("NETSHORT_HOME");
    const fs::path source = home ? home : "build/netshort";
    char pattern[] = "/tmp/netshort-editing-XXXXXX";
    // mkdtemp writes the final name into pattern, which is why it is a writable array.
    dir_ = ::mkdtemp(pattern);
    for (const char* name : {"netshort.db0", "netshort.db1"}) fs::copy_file(source / name, dir_ / name);
    reopen();
  }
  void TearDown() override {
    // The tables were built on the library, so they go first; the files are removed after both.
    tables_.reset();
    db_.reset();
    fs::remove_all(dir_);
    Screen::TearDown();
  }
  // Starts over on the same files, so later reads come from disk and not from the old objects. It
  // also selects the viewport and world window that the operations expect of their caller.
  void reopen() {
    tables_.reset();
    db_ = std::make_unique<dbase::Library>();
    dbase::Table* el = db_->open((dir_ / "netshort.db0").string(), dbase::Access::shared);
    dbase::Table* wi = db_->open((dir_ / "netshort.db1").string(), dbase::Access::shared);
    ASSERT_TRUE(el != nullptr && wi != nullptr);
    tables_ = std::make_unique<EditorTables>(*db_, *el, *wi);
    gr_set_viewport(0, 0, block_.viewWidth, block_.viewHeight);
    gr_set_window(0, 0, block_.windowWidth, block_.windowHeight);
  }
  std::vector<WireRecord> live_wires() {
    std::vector<WireRecord> out;
    WireRecord w;
    // Records count from 1 and read_wire fails on a deleted one, so the result holds live wires in
    // record order.
    for (int r = 1; r <= tables_->wire_count(); ++r)
      if (tables_->read_wire(r, w)) out.push_back(w);
    return out;
  }
  static int counter(const NodeGrid& g, int x, int y) {
    // Points of one x lie together: (20, 50) is entry 2 * kNodeGridRows + 5.
    return g.counters[static_cast<std::size_t>(x / 10 * kNodeGridRows + y / 10)];
  }

  fs::path dir_;
  std::unique_ptr<dbase::Library> db_;
  std::unique_ptr<EditorTables> tables_;
  NodeGrid grid_{};
};

TEST_F(Editing, AddWireRefusesAnEndStrictlyInsideAWireOnTheSameLine) {
  struct Case {
    WireRecord wire;
    int result;
  };
  const Case cases[] = {
      {{20, 50, 60, 50}, -1},  // its begin lies inside
      {{60, 50, 20, 50}, -1},  // its end lies inside
      {{40, 50, 80, 50}, 0},   // end to end
      {{-10, 50, 60, 50}, 0},  // covers it
      {{0, 50, 40, 50}, 0},    // an exact repeat
      {{20, 30, 20, 70}, 0},   // across it
      {{20, 60, 60, 60}, 0},   // a parallel line
      {{50, 10, 50, 30}, -1},  // inside the vertical wire
      {{50, 40, 50, 60}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.wire.xb) + "," + std::to_string(c.wire.yb) + " " + std::to_string(c.wire.xe) + "," +
                 std::to_string(c.wire.ye));
    tables_->empty();
    tables_->append_wire({0, 50, 40, 50});
    tables_->append_wire({50, 0, 50, 40});
    tables_->append_wire({0, 50, 100, 50});
    // Were this wire from 0 to 100 still live, {40, 50, 80, 50} would be refused, since 40 lies
    // inside it.
    tables_->delete_wire(3);  // a deleted record refuses nothing
    EXPECT_EQ(add_wire(*tables_, c.wire.xb, c.wire.yb, c.wire.xe, c.wire.ye), c.result);
    EXPECT_EQ(tables_->wire_count(), c.result == 0 ? 4 : 3);
  }
}

TEST_F(Editing, WiresAreStoredInWorldUnits) {
  block_.originX = -140;
  block_.originY = 110;
  // Stored values are the window values plus the origin: 0 - 140 = -140 and 50 + 110 = 160.
  EXPECT_EQ(add_wire(*tables_, 0, 50, 40, 50), 0);
  EXPECT_EQ(add_wire(*tables_, 20, 50, 60, 50), -1);
  reopen();
  WireRecord w;
  ASSERT_TRUE(tables_->read_wire(1, w));
  EXPECT_EQ(w.xb, -140);
  EXPECT_EQ(w.yb, 160);
  EXPECT_EQ(w.xe, -100);
  EXPECT_EQ(w.ye, 160);
}

TEST_F(Editing, DeleteWireOnlyStrictlyBetweenItsEnds) {
  struct Case {
    double x, y;
    int result;
  };
  // (35, 50) is off the 10-unit grid yet hits; (50, 20) hits a wire stored from y 40 to y 0, so
  // the order of the ends does not matter; (60, 50) is on the line but past the end.
  const Case cases[] = {{20, 50, 0}, {35, 50, 0}, {0, 50, 1}, {40, 50, 1}, {20, 55, 1}, {60, 50, 1}, {50, 20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    tables_->empty();
    tables_->append_wire({0, 50, 40, 50});
    tables_->append_wire({50, 40, 50, 0});
    grid_.clear();
    EXPECT_EQ(delete_wire(*tables_, c.x, c.y, grid_), c.result);
    EXPECT_EQ(live_wires().size(), c.result == 0 ? 1u : 2u);
    EXPECT_EQ(tables_->wire_count(), 2) << "the record stays until the builder packs the table";
  }
}

TEST_F(Editing, SplitWireMakesAJointAtThePoint) {
  tables_->append_wire({0, 50, 40, 50});
  tables_->append_wire({20, 30, 20, 70});
  tables_->append_wire({0, 60, 40, 60});
  // A split wire keeps its record for the part up to the point and the rest is appended, so
  // records 4 and 5 hold the second halves of 1 and 2.
  EXPECT_EQ(split_wire(*tables_, 20, 50, grid_), 0);
  const std::vector<WireRecord> w = live_wires();
  ASSERT_EQ(w.size(), 5u);
  auto same = [](const WireRecord& a, const WireRecord& b) {
    return a.xb == b.xb && a.yb == b.yb && a.xe == b.xe && a.ye == b.ye;
  };
  EXPECT_TRUE(same(w[0], {0, 50, 20, 50}));
  EXPECT_TRUE(same(w[1], {20, 30, 20, 50}));
  EXPECT_TRUE(same(w[2], {0, 60, 40, 60}));
  EXPECT_TRUE(same(w[3], {20, 50, 40, 50}));
  EXPECT_TRUE(same(w[4], {20, 50, 20, 70}));
  // Four wire ends now meet here, two from each split wire.
  EXPECT_EQ(counter(grid_, 20, 50), 4);
  EXPECT_EQ(split_wire(*tables_, 20, 50, grid_), 0) << "no wire passes strictly through a joint";
  EXPECT_EQ(live_wires().size(), 5u);
}

TEST_F(Editing, PlaceElementReplacesOnTheSameBoxAndMovesTheOneMarker) {
  const std::int16_t reactor = 0x0800, motor = 0x0B00;
  EXPECT_EQ(place_element(*tables_, 100, 100, reactor, 1, grid_), 0);
  EXPECT_EQ(tables_->element_count(), 1);
  EXPECT_EQ(place_element(*tables_, 100, 100, motor, 2, grid_), -1);
  EXPECT_EQ(tables_->element_count(), 1);
  ElementRecord e;
  ASSERT_TRUE(tables_->read_element(1, e));
  EXPECT_EQ(e.kc, motor);
  EXPECT_EQ(e.dc, 2);
  EXPECT_EQ(e.name.substr(0, 2), "0 ");

  EXPECT_EQ(place_element(*tables_, 100, 100, kFaultPointCode, 0, grid_), 0) << "the marker may share a box";
  // The marker is found by its kind, not its box: record 2 moves from (100, 100) to (200, 60).
  EXPECT_EQ(place_element(*tables_, 200, 60, kFaultPointCode, 0, grid_), -1);
  EXPECT_EQ(tables_->element_count(), 2);
  ASSERT_TRUE(tables_->read_element(2, e));
  EXPECT_EQ(e.xul, 200);
  EXPECT_EQ(e.yul, 60);
  EXPECT_EQ(place_element(*tables_, 200, 60, reactor, 1, grid_), -1) << "an element replaces the marker";
  ASSERT_TRUE(tables_->read_element(2, e));
  EXPECT_EQ(e.kc, reactor);

  block_.originX = -120;
  EXPECT_EQ(place_element(*tables_, 100, 30, reactor, 1, grid_), 0);
  ASSERT_TRUE(tables_->read_element(3, e));
  EXPECT_EQ(e.xul, -20) << "positions may be negative after panning";
}

TEST_F(Editing, DeleteElementMarksTheFirstOnTheBox) {
  place_element(*tables_, 100, 100, 0x0800, 1, grid_);
  place_element(*tables_, 100, 100, kFaultPointCode, 0, grid_);
  // The reactor has a terminal at the middle of the box's top edge, (100 + 10, 100); the marker on
  // the same box adds nothing to this point.
  EXPECT_EQ(counter(grid_, 110, 100), 1);
  EXPECT_EQ(delete_element(*tables_, 100, 100, grid_), 0);
  EXPECT_EQ(counter(grid_, 110, 100), 0) << "the reactor's terminals are taken out";
  ElementRecord e;
  EXPECT_FALSE(tables_->read_element(1, e));
  EXPECT_TRUE(tables_->read_element(2, e));
  // Record 1 is deleted by now, so the same box yields the marker in record 2.
  EXPECT_EQ(delete_element(*tables_, 100, 100, grid_), 0);
  EXPECT_FALSE(tables_->read_element(2, e));
  // An empty box is no error: the result is still 0 and no record changes.
  EXPECT_EQ(delete_element(*tables_, 40, 40, grid_), 0);
  EXPECT_EQ(tables_->element_count(), 2);
}

}  // namespace
