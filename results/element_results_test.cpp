// Element results from node voltages chosen so that every current is known by hand.
#include "results/element_results.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/common/cp866.h"

namespace {

using namespace results;

// Branch records in index order (record numbers 1, 2, ...), node voltages by group and node.
class MemoryTables final : public ResultTables {
 public:
  std::vector<BranchRow> branches;
  // Four nodes in ten groups, one for each of the numbers 0 to 9 that node_group returns.
  int nodes = 4;
  int groups = 10;
  std::map<std::pair<int, int>, Complex> voltage;  // (group, node)
  std::map<std::pair<std::int32_t, int>, std::string> texts;

  // at() throws for a record outside the list, 0 included, so a wrong step through the branches
  // fails the test instead of reading zeros.
  BranchRow branch(std::int32_t record) override {
    BranchRow b = branches.at(static_cast<std::size_t>(record - 1));
    b.record = record;
    return b;
  }
  std::int32_t last_branch() override { return static_cast<std::int32_t>(branches.size()); }
  std::int32_t next_branch(std::int32_t record) override {
    return record < static_cast<std::int32_t>(branches.size()) ? record + 1 : 0;
  }
  // Record 1 carries the node count, hence the extra one: 41 records by default.
  std::int32_t node_records() override { return 1 + groups * nodes; }
  int node_count() override { return nodes; }
  Complex node_value(std::int32_t record) override {
    // Undoes the record formula of the results: with four nodes, record 7 is group 1, node 2. A
    // voltage that was not set reads as 0.
    const int g = (record - 2) / nodes, n = (record - 2) % nodes + 1;
    const auto it = voltage.find({g, n});
    return it == voltage.end() ? Complex{0, 0} : it->second;
  }
  std::string element_text(std::int32_t record, int row) override { return texts[{record, row}]; }
  double element_number(std::int32_t record, int row) override { return std::atof(texts[{record, row}].c_str()); }

  // All three sequences share one impedance and the same end nodes, and the ratio stays 1 unless
  // the test changes it. The reference points into the vector and is valid only until the next
  // add.
  BranchRow& add(int kind, int nb1, int ne1, Complex z) {
    BranchRow b;
    b.kc = kind << 8;
    b.nb1 = nb1;
    b.ne1 = ne1;
    b.nb0 = nb1;
    b.ne0 = ne1;
    b.z1 = b.z2 = b.z0 = z;
    branches.push_back(b);
    return branches.back();
  }
  // Values go to nodes 1, 2 and so on; nodes beyond the list keep what an earlier call gave them.
  void set(int group, std::initializer_list<Complex> values) {
    int n = 1;
    for (Complex v : values) voltage[{group, n++}] = v;
  }
};

// Takes the rows as the popup shows them, cut to its width, and stops at count because entries
// beyond it may hold dropped lines.
std::vector<std::string> rows(const Popup& p) {
  std::vector<std::string> out;
  for (int i = 0; i < p.count; ++i) out.push_back(cp866::to_utf8(p.rows[static_cast<std::size_t>(i)].text));
  return out;
}

// Computes the results afresh on each call, so the phase B value that build_popup writes into them
// cannot reach the next popup. The winding name matters only for kinds 3 to 6.
Popup popup(MemoryTables& t, std::int32_t record, int fault_kind, int mode, int k, int fault_node,
            std::string winding = "ВН") {
  ElementResults r = compute_element_results(t, record, fault_kind);
  EXPECT_EQ(r.error, 0);
  PopupRequest q;
  q.fault_kind = fault_kind;
  q.result_mode = mode;
  q.k = k;
  q.winding = cp866::from_utf8(winding);
  q.fault_node = fault_node;
  q.t = 0.2;
  return build_popup(r, q);
}

std::vector<std::string> first(std::vector<std::string> v, std::size_t n) {
  // Shortens but never pads, so a popup with too few rows fails the comparison by its length.
  v.resize(std::min(n, v.size()));
  return v;
}

}  // namespace

TEST(NodeGroups, FollowTheOrderOfTheNodeResultTable) {
  EXPECT_EQ(node_group(0, 1), 0);
  EXPECT_EQ(node_group(3, 1), 1);
  EXPECT_EQ(node_group(2, 2), 2);
  EXPECT_EQ(node_group(2, 1), 3);
  EXPECT_EQ(node_group(1, 0), 4);
  EXPECT_EQ(node_group(1, 2), 5);
  EXPECT_EQ(node_group(1, 1), 6);
  EXPECT_EQ(node_group(11, 0), 7);
  EXPECT_EQ(node_group(11, 2), 8);
  EXPECT_EQ(node_group(11, 1), 9);
  const int kinds[] = {3, 2, 1, 11};
  for (int tab = 0; tab < 4; ++tab) EXPECT_EQ(fault_kind_of_tab(tab), kinds[tab]);
}

// Here iy is √2·1.41·(1 + e^(-0.01/Ta)) with Ta = 1/314.16 s, that is 2·1.043 = 2.09. The nine
// rows are the heading, Ia1, the total and the six lines of the element checks.
TEST(ElementResults, ThreePhaseCurrentOfALine) {
  MemoryTables t;
  t.add(2, 1, 2, {1, 1});
  t.set(0, {{10, 0}, {10, 0}});
  t.set(1, {{10, 0}, {8, 0}});  // (10 - 8)/(1 + j1) = 1 - j1
  const Popup p = popup(t, 1, 3, kCurrents, 0, 2);
  EXPECT_EQ(first(rows(p), 4), (std::vector<std::string>{"  Ток   кА/град. ", "Ia1=  1.41/  -45 ", "Iк =  1.41/  -45 ",
                                                         "iy =  2.09       "}));
  EXPECT_EQ(p.count, 9);
  // Only the winding row of a transformer has a format; a line's popup starts with a heading whose
  // format is empty.
  EXPECT_EQ(p.rows[0].format[0], '\0');
}

TEST(ElementResults, PhaseBUnderTwoPhaseFaultFromTheSequenceCurrents) {
  MemoryTables t;
  t.add(2, 1, 2, {1, 0});
  t.set(2, {{-1, 0}, {0, 0}});  // I2 = -1, shown at 180 degrees
  t.set(3, {{3, 0}, {2, 0}});   // I1 = 1
  const Popup p = popup(t, 1, 2, kCurrents, 0, 2);
  // IB = a²·1 + a·(-1) = -j√3
  EXPECT_EQ(first(rows(p), 4), (std::vector<std::string>{"  Ток   кА/град. ", "Ia1=  1.00/    0 ", "Ia2=  1.00/  180 ",
                                                         "Iк =  1.73/  -90 "}));
}

// High and middle voltage show the same row, as both are the begin side of the one branch. Their
// total is 2 + 0.5 + 1 = 3.5, and the ratio 2 doubles each current on the low side to give 7.
TEST(ElementResults, TwoWindingTransformerWindingsUnderSinglePhaseFault) {
  MemoryTables t;
  BranchRow& tr = t.add(3, 1, 2, {1, 0});
  tr.kt = {2, 0};
  t.set(4, {{3, 0}, {1, 0}});    // I0 = (3 - 1·2)/1 = 1
  t.set(5, {{0.5, 0}, {0, 0}});  // I2 = 0.5
  t.set(6, {{4, 0}, {1, 0}});    // I1 = (4 - 1·2)/1 = 2
  struct Case {
    const char* winding;
    int k;
    int mode;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"ВН",
       0,
       kCurrents,
       {"Обмотка:      ВН", "  Ток   кА/град. ", "Ia1=  2.00/    0 ", "Ia2=  0.50/    0 ", "Ia0=  1.00/    0 ",
        "Iк =  3.50/    0 "}},
      {"СН",
       1,
       kCurrents,
       {"Обмотка:      СН", "  Ток   кА/град. ", "Ia1=  2.00/    0 ", "Ia2=  0.50/    0 ", "Ia0=  1.00/    0 ",
        "Iк =  3.50/    0 "}},
      {"НН",
       2,
       kCurrents,
       {"Обмотка:      НН", "  Ток   кА/град. ", "Ia1=  4.00/    0 ", "Ia2=  1.00/    0 ", "Ia0=  2.00/    0 ",
        "Iк =  7.00/    0 "}},
      {"ВН",
       0,
       kVoltages,
       {"Обмотка:      ВН", "Напр-е кВ/град. ", "Ua1=  4.0/    0 ", "Ua2=  0.5/    0 ", "Ua0=  3.0/    0 ",
        "Ua =  7.5/    0 "}},
      // The low-voltage side: the zero-sequence end voltage times |KT|.
      {"НН",
       2,
       kVoltages,
       {"Обмотка:      НН", "Напр-е кВ/град. ", "Ua1=  1.0/    0 ", "Ua2=  0.0/    0 ", "Ua0=  2.0/    0 ",
        "Ua =  3.0/    0 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.winding);
    // Fault node 2 is the transformer's end node, which keeps the total current line under a
    // single-phase fault.
    const Popup p = popup(t, 1, 1, c.mode, c.k, 2, c.winding);
    EXPECT_EQ(first(rows(p), 6), c.lines);
    EXPECT_STREQ(p.rows[0].format, "%2s");
  }
}

TEST(ElementResults, OneTerminalElementShowsItsEndVoltage) {
  MemoryTables t;
  // The begin node is ground, so the voltages come from the end slots. The value -2.5 has no
  // imaginary part and shows exactly 180 degrees.
  t.add(1, 0, 1, {0.5, 5});
  t.set(1, {{-2.5, 0}});
  EXPECT_EQ(rows(popup(t, 1, 3, kVoltages, 0, 1)),
            (std::vector<std::string>{"Напр-е кВ/град. ", "Ua1=  2.5/  180 ", "Ua =  2.5/  180 "}));
}

// The fault at node 1 touches neither node 2 nor node 3, so the total current and the check lines
// under the keep rule drop out. Under (2) group 3 holds the positive sequence: (2 - 1)/(1 + j1) is
// 0.71 at -45 degrees.
TEST(ElementResults, ElementAwayFromTheFaultKeepsOnlySequenceSeparatorAndShare) {
  MemoryTables t;
  t.add(2, 2, 3, {1, 1});
  t.set(3, {{0, 0}, {2, 0}, {1, 0}});
  EXPECT_EQ(rows(popup(t, 1, 2, kCurrents, 0, 1)),
            (std::vector<std::string>{"  Ток   кА/град. ", "Ia1=  0.71/  -45 ", "Ia2=  0.00/    0 ", "----------------",
                                      "Beta =     0%   "}));
}

TEST(ElementResults, ThreeBranchElementsFormTerminalCurrents) {
  MemoryTables t;
  t.add(4, 1, 2, {1, 0});
  t.add(4, 2, 3, {1, 0});
  t.add(4, 2, 4, {1, 0});
  // The voltage differences over impedances of 1 are 5 - 4 = 1, 4 - 2 = 2 and 4 - 1 = 3.
  t.set(1, {{5, 0}, {4, 0}, {2, 0}, {1, 0}});  // branch currents 1, 2, 3
  const ElementResults r = compute_element_results(t, 1, 3);
  EXPECT_EQ(r.rows, 3);
  // The table is left on the third branch, whose end node 4 is what the popup later compares with
  // the fault node.
  EXPECT_EQ(r.standing, 3);
  EXPECT_EQ(r.last.ne1, 4);
  EXPECT_DOUBLE_EQ(r.row[0].current[0].re, 4);  // 1 + 3
  EXPECT_DOUBLE_EQ(r.row[1].current[0].re, 1);  // 2 - 1
  EXPECT_DOUBLE_EQ(r.row[2].current[0].re, 5);  // 2 + 3
  EXPECT_EQ(first(rows(popup(t, 1, 3, kCurrents, 1, 4, "СН")), 3),
            (std::vector<std::string>{"Обмотка:      СН", "  Ток   кА/град. ", "Ia1=  1.00/    0 "}));
}

TEST(ElementResults, MissingZeroSequenceGroupIsReported) {
  MemoryTables t;
  t.add(2, 1, 2, {1, 0});
  // Four groups of four nodes make 17 records. The zero-sequence groups 4 and 7 would start at
  // records 18 and 30, while the two-phase fault needs only groups 2 and 3.
  t.groups = 4;  // the calculation stopped after the two-phase fault
  EXPECT_EQ(compute_element_results(t, 1, 1).error, kNoZeroSequenceRecord);
  EXPECT_EQ(compute_element_results(t, 1, 11).error, kNoZeroSequenceRecord);
  EXPECT_EQ(compute_element_results(t, 1, 2).error, 0);
}

// Both node voltages are 0, so the EMF alone drives the current through j1: 3 under (3) from
// motor_e, 6 under (1) from e.
TEST(ElementResults, MotorUsesItsDecayedEmfUnderThreePhaseFault) {
  MemoryTables t;
  BranchRow& m = t.add(11, 0, 1, {0, 1});
  m.e = {6, 0};
  m.motor_e = {3, 0};
  EXPECT_EQ(rows(popup(t, 1, 3, kCurrents, 0, 1))[1], "Ia1=  3.00/  -90 ");
  t.set(6, {{0, 0}});
  EXPECT_EQ(rows(popup(t, 1, 1, kCurrents, 0, 1))[1], "Ia1=  6.00/  -90 ");
}

TEST(ElementResults, AngleThatRoundsToZeroShowsWithoutSign) {
  MemoryTables t;
  t.add(2, 1, 2, {1, 0});
  t.set(1, {{10, 0}, {9, 0.004}});  // I1 = 1 - j0.004: -0.23 degrees
  EXPECT_EQ(rows(popup(t, 1, 3, kCurrents, 0, 2))[1], "Ia1=  1.00/    0 ");
  EXPECT_EQ(rows(popup(t, 1, 3, kVoltages, 0, 2))[1], "Ua1= 10.0/    0 ");
  // The angle is -0.498 degrees, just inside the half degree that counts as 0.
  t.set(1, {{10, -0.087}, {9, 0.004}});  // U = 10 - j0.087: -0.5 degrees
  EXPECT_EQ(rows(popup(t, 1, 3, kVoltages, 0, 2))[1], "Ua1= 10.0/    0 ");
}

// A line wider than the popup shows its label and asterisks there; the protocol gets it whole.
TEST(ElementResults, LineWiderThanThePopupIsMarkedThereAndWholeInTheProtocol) {
  MemoryTables t;
  t.add(2, 1, 2, {0.001, 0.01});
  t.set(0, {{10000, 0}, {10000, 0}});
  t.set(1, {{10561, 0}, {0, 0}});  // 10561 kV at the begin node, 1050 kA through the line
  const Popup v = popup(t, 1, 3, kVoltages, 0, 2);
  EXPECT_EQ(rows(v)[1], "Ua1=************");
  EXPECT_EQ(v.lines[1], "Ua1=10561.0/    0 ");
  const Popup c = popup(t, 1, 3, kCurrents, 0, 2);
  // Compared in CP866, where one byte is one column; in UTF-8 the Cyrillic letters would take two
  // bytes and shift the index.
  for (const std::string& r : rows(c)) EXPECT_LE(cp866::from_utf8(r).find_last_not_of(' '), 15u) << r;
  EXPECT_EQ(rows(c)[8], "Bk =************");
  // The protocol reads lines and not rows, so no asterisks may appear in it although the popup
  // shows them.
  const std::string protocol = protocol_lines(c, kCurrents, true, "K1", 3, "W1");
  EXPECT_NE(protocol.find("\t\t\t     Bk ="), std::string::npos);
  EXPECT_EQ(protocol.find("*****"), std::string::npos) << protocol;
}

// What the motors' decay took from a branch comes back at each side of it under (3) only: the
// low-voltage row of a transformer through the ratio, like its current.
TEST(ElementResults, DecayedMotorsShareFollowsTheRowsUnderThreePhaseFault) {
  MemoryTables t;
  // With ratio 2 the share of -j0.5 becomes -j1 on the low side. The peaks follow from 2 + 0.5 =
  // 2.5 and 4 + 1 = 5: 2·√2·2.5 = 7.07 and 2·√2·5 = 14.14.
  BranchRow& tr = t.add(3, 1, 2, {0, 1});
  tr.kt = {2, 0};
  tr.restore = {0, -0.5};
  t.set(1, {{4, 0}, {1, 0}});  // I1 = (4 - 2)/j1 = -j2 at the high-voltage side, -j4 at the low
  const ElementResults r = compute_element_results(t, 1, 3);
  EXPECT_DOUBLE_EQ(r.row[0].restore[0].im, -0.5);
  EXPECT_DOUBLE_EQ(r.row[2].restore[0].im, -1.0);
  // 2.5 and 5 kA at the start, 90° behind a pre-fault voltage of angle 0: Ta is infinite and the
  // peak 2·√2·I.
  EXPECT_EQ(rows(popup(t, 1, 3, kCurrents, 0, 2, "ВН"))[4], "iy =  7.07       ");
  EXPECT_EQ(rows(popup(t, 1, 3, kCurrents, 2, 2, "НН"))[4], "iy = 14.14       ");
  // Under (2) the record's share is not copied into the row, so it stays 0.
  EXPECT_TRUE(c_is_zero(compute_element_results(t, 1, 2).row[0].restore[0]));
}

// Latin letters of the same shape select the same rows; lower case and an empty name select none.
TEST(WindingRow, FirstLetterInEitherAlphabet) {
  struct Case {
    const char* label;
    int row;
  };
  for (const Case c : {Case{"ВН", 0}, Case{"BH", 0}, Case{"СН", 1}, Case{"CH", 1}, Case{"НН", 2}, Case{"HH", 2},
                       Case{"XX", -1}, Case{"вн", -1}, Case{"", -1}})
    EXPECT_EQ(winding_row(cp866::from_utf8(c.label)), c.row) << c.label;
}

TEST(Protocol, LinesOfAPopupInBothModes) {
  Popup p;
  p.count = 3;
  // Only lines is filled, as the protocol does not read rows. The "0" in the heading's place must
  // not appear in the output.
  p.lines = {"0", "Ia1=  1.41/  -45 ", "Ik"};
  // Widths count CP866 bytes, so the two-letter marker name gets six blanks of padding after the
  // leading one. With no winding, five blanks follow the element's name in currents, and in
  // voltages the tabs follow it directly.
  EXPECT_EQ(cp866::to_utf8(protocol_lines(p, kCurrents, true, cp866::from_utf8("К1"), 3, "W1")),
            "       К1   3М        W1     Ia1=  1.41/  -45 \r\n\t\t\t     Ik\r\n\r\n");
  EXPECT_EQ(cp866::to_utf8(protocol_lines(p, kVoltages, true, cp866::from_utf8("К1"), 11, "W1")),
            "       К1  11М        W1\t\t\t Ia1=  1.41/  -45 \r\n\t\t\t\t\t\t Ik\r\n\r\n");
  EXPECT_EQ(protocol_lines(p, kCurrents, false, "К1", 3, "W1"), "\r\n");
}
