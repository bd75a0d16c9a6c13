// Fault currents against the physics. Networks whose currents are known in closed form are built
// from element parameters and run through the builder, the fault calculation and the element
// results as the viewer forms them: every fault kind at the fault point and in the branches,
// through each two-winding scheme with its phase shift, a three-winding unit with its middle
// arm swept through 0, a motor with decay and the worked example, with the fault relations
// (2) I1 = -I2 and no current in the healthy phase, (1) I1 = I2 = I0, (1,1) I1 + I2 + I0 = 0,
// and the currents into the fault node adding up to the fault current.
#include <gtest/gtest.h>

#include <complex>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/circuit/memory_tables.h"
#include "tests/support/circuit/pipeline_support.h"
#include "faultcalc/fault_calculation.h"
#include "faultcalc/memory_store.h"
#include "results/element_results.h"

namespace {

using namespace circuit;
using namespace faultcalc;

using namespace results;

using C = std::complex<double>;
using Rows = std::map<int, std::string>;

C cx(Complex v) { return {v.re, v.im}; }
C polar_degrees(double magnitude, double degrees) { return std::polar(magnitude, degrees * std::numbers::pi / 180.0); }
C parallel(C a, C b) { return a * b / (a + b); }
const double kSqrt3 = std::sqrt(3.0);
// The program's 30-degree steps of the winding groups: 330 degrees is 11·3.1415926/6.
C turned(double magnitude, int steps_of_330) { return std::polar(magnitude, steps_of_330 * 11 * 3.1415926 / 6); }

constexpr int kKinds[] = {3, 2, 1, 11};

// Sequence currents, positive, negative, zero.
struct Sequences {
  C i1, i2, i0;
};

// The fault currents of a kind for the network seen from the fault point: EMF e, sequence
// impedances z1, z2, z0.
Sequences fault_currents(int kind, C e, C z1, C z2, C z0) {
  switch (kind) {
    case 3: return {e / z1, 0.0, 0.0};
    case 2: return {e / (z1 + z2), -e / (z1 + z2), 0.0};
    case 1: {
      const C i = e / (z1 + z2 + z0);
      return {i, i, i};
    }
    default: {
      const C i1 = e / (z1 + parallel(z2, z0));
      return {i1, -i1 * z0 / (z2 + z0), -i1 * z2 / (z2 + z0)};
    }
  }
}

// The builder's tables, the calculation's tables and the results read over them.
class Network : public ResultTables {
 public:
  MemoryBuilderTables tables;
  MemoryBranchStore branches;
  MemoryNodeResultStore results;
  RecordingMessenger messages;
  std::vector<int> order;  // builder record of each branch in index order

  // Adds an element and returns its element record number.
  int add(int kind, int x, int y, int dc, Rows rows) {
    tables.add(kind, x, y, dc, std::move(rows));
    return static_cast<int>(tables.elements.size());
  }

  void calculate() {
    RecordedIo io;
    ASSERT_EQ(build_circuit(tables, shipped_parameter_file(), true, io.io()), BuilderOutcome::fault_calculation)
        << (io.messages.empty() ? "" : cp866::to_utf8(io.messages.front()));
    order = tables.index_order();
    load_branch_store(tables, branches);
    FaultCalculation calc(branches, results, messages);
    ASSERT_EQ(calc.run_fault_calculation(), FaultOutcome::results);
    ASSERT_TRUE(messages.texts.empty()) << cp866::to_utf8(messages.texts.front());
  }

  // The model values of an element's first branch as the builder wrote them.
  const BranchSlot& slot(int element, int n = 0) const {
    for (const BranchRecordData& b : tables.branches)
      if (b.rec0 == element) return (&b)[n].slot;
    throw std::out_of_range("element");
  }
  int record_of(int element) const {
    for (std::size_t i = 0; i < order.size(); ++i)
      if (tables.branches[static_cast<std::size_t>(order[i] - 1)].rec0 == element) return static_cast<int>(i) + 1;
    throw std::out_of_range("element");
  }
  int fault_node() const { return branches.rows.back().v.ne1; }
  C pre_fault() const { return {branches.rows.back().v.er, branches.rows.back().v.ei}; }
  C voltage(int group, int node) const { return cx(results.group_voltage(group, node)); }

  ElementResults element(int e, int kind) {
    ElementResults r = compute_element_results(*this, record_of(e), kind);
    EXPECT_EQ(r.error, 0);
    return r;
  }
  // The sequence currents of result row k of element e, at its begin (slots 1-3) or end side.
  Sequences currents(int e, int kind, int k = 0, bool end = false) {
    const ElementResults results_of = element(e, kind);
    const ResultRow& r = results_of.row[static_cast<std::size_t>(k)];
    const std::size_t s = end ? 4 : 0;
    return {cx(r.current[s + 1]), cx(r.current[s + 2]), cx(r.current[s + 3])};
  }
  // The fault point: the fault marker's sequence currents.
  Sequences fault(int kind) {
    const ElementResults m = compute_element_results(*this, static_cast<int>(branches.rows.size()), kind);
    const ResultRow& r = m.row[0];
    return {cx(r.current[1]), cx(r.current[2]), cx(r.current[3])};
  }
  // What the branches at the fault node carry into it (one-branch elements only).
  Sequences inflow(int kind) {
    const int f = fault_node();
    Sequences sum{};
    for (int record = 1; record < static_cast<int>(branches.rows.size()); ++record) {
      const BranchRow b = branch(record);
      if (b.nb1 != f && b.ne1 != f) continue;
      EXPECT_TRUE(b.kind() != 4 && b.kind() != 5 && b.kind() != 6 && b.kind() != 9) << "one-branch elements only";
      const ElementResults e = compute_element_results(*this, record, kind);
      const ResultRow& r = e.row[0];
      if (b.ne1 == f) {
        sum.i1 += cx(r.current[5]);
        sum.i2 += cx(r.current[6]);
        sum.i0 += cx(r.current[7]);
      }
      if (b.nb1 == f) {
        sum.i1 -= cx(r.current[1]);
        sum.i2 -= cx(r.current[2]);
        sum.i0 -= cx(r.current[3]);
      }
    }
    return sum;
  }

  // ResultTables over the tables in memory; records in index order.
  BranchRow branch(std::int32_t record) override {
    const MemoryBranch& m = branches.rows.at(static_cast<std::size_t>(record - 1));
    const BranchRecordData& d = tables.branches.at(
        static_cast<std::size_t>(order.at(static_cast<std::size_t>(record - 1)) - 1));
    BranchRow b;
    b.record = record;
    b.rec0 = d.rec0;
    b.kc = m.v.kc;
    b.dc = d.dc;
    b.xc = d.xc;
    b.yc = d.yc;
    b.nb1 = m.v.nb1;
    b.ne1 = m.v.ne1;
    b.nb0 = m.v.nb0;
    b.ne0 = m.v.ne0;
    b.e = {m.v.er, m.v.ei};
    b.z1 = {m.v.r1, m.v.x1};
    b.z2 = {m.v.r2, m.v.x2};
    b.z0 = {m.v.r0, m.v.x0};
    b.kt = {m.v.ktr, m.v.kti};
    b.motor_e = {m.val3, m.val4};
    b.restore = {m.val5, m.val6};
    b.val8 = m.val8;
    b.val9 = m.val9;
    b.val10_11 = {m.val10, m.val11};
    return b;
  }
  std::int32_t last_branch() override { return static_cast<std::int32_t>(branches.rows.size()); }
  std::int32_t next_branch(std::int32_t record) override {
    return record < static_cast<std::int32_t>(branches.rows.size()) ? record + 1 : 0;
  }
  std::int32_t node_records() override { return static_cast<std::int32_t>(results.records.size()); }
  int node_count() override { return results.header_count_const(); }
  Complex node_value(std::int32_t record) override {
    return results.records.at(static_cast<std::size_t>(record - 1)).v;
  }
  std::string element_text(std::int32_t record, int row) override {
    return tables.elements.at(static_cast<std::size_t>(record - 1)).prm.at(static_cast<std::size_t>(row));
  }
  double element_number(std::int32_t record, int row) override { return parameter_number(element_text(record, row)); }
};

void expect_near(C actual, C expected, double tolerance, const char* what) {
  EXPECT_LE(std::abs(actual - expected), tolerance) << what << ": " << actual << " expected " << expected;
}
void expect_sequences(const Sequences& actual, const Sequences& expected, double tolerance) {
  expect_near(actual.i1, expected.i1, tolerance, "I1");
  expect_near(actual.i2, expected.i2, tolerance, "I2");
  expect_near(actual.i0, expected.i0, tolerance, "I0");
}

// The fault relations at the fault point, and the node balance. Without a zero-sequence path
// the zero-sequence current of an earth fault takes the path the 9999 + j9999 ohm bound on Z0
// stands for, which no branch carries.
void expect_fault_relations(Network& n, int kind, double relative, bool zero_path = true) {
  SCOPED_TRACE("fault relations of kind " + std::to_string(kind));
  const Sequences f = n.fault(kind);
  const double tolerance = relative * std::abs(f.i1);
  ASSERT_GT(std::abs(f.i1), 0.0);
  const C a = polar_degrees(1.0, 120.0);
  switch (kind) {
    case 2:
      expect_near(f.i1, -f.i2, tolerance, "I1 = -I2");
      expect_near(f.i0, 0.0, tolerance, "I0 = 0");
      expect_near(f.i1 + f.i2 + f.i0, 0.0, tolerance, "the healthy phase A");
      break;
    case 1:
      expect_near(f.i1, f.i2, tolerance, "I1 = I2");
      expect_near(f.i2, f.i0, tolerance, "I2 = I0");
      expect_near(a * a * f.i1 + a * f.i2 + f.i0, 0.0, tolerance, "the healthy phase B");
      break;
    case 11: expect_near(f.i1 + f.i2 + f.i0, 0.0, tolerance, "I1 + I2 + I0 = 0, the healthy phase A"); break;
    default: expect_near(f.i2, 0.0, tolerance, "I2 = 0"); expect_near(f.i0, 0.0, tolerance, "I0 = 0");
  }
  const Sequences in = n.inflow(kind);
  expect_near(in.i1, f.i1, tolerance, "node balance, positive");
  expect_near(in.i2, f.i2, tolerance, "node balance, negative");
  if (zero_path) expect_near(in.i0, f.i0, tolerance, "node balance, zero");
}

Rows source(const std::string& u, const std::string& i3, const std::string& i1) {
  return {{0, "С1"}, {2, u}, {3, "0"}, {4, i3}, {6, i1}, {13, "1.8"}};
}
Rows line(const std::string& km) {
  return {{0, "W"}, {1, "АС-185"}, {2, "185"},    {3, "70"},    {4, "25"},    {5, "0.5"},
          {6, km},  {9, "0.162"},  {10, "0.413"}, {11, "0.31"}, {12, "1.24"}, {13, "1"}};
}
Rows marker(const std::string& t) { return {{0, "К1"}, {2, t}}; }
const Rows kGenerator = {{0, "G1"},  {1, "ТВФ"},  {2, "100"},  {3, "10.5"}, {4, "0.8"},
                         {5, "0.2"}, {6, "0.25"}, {10, "0.3"}, {14, "0"}};
const Rows kMotor = {{0, "М1"},   {1, "АТД"}, {2, "1600"}, {3, "10"}, {4, "1"},    {5, "89"},
                     {6, "0.96"}, {7, "5.5"}, {8, "1"},    {9, "30"}, {10, "0.05"}};

C positive(const BranchSlot& b) { return {b.r1, b.x1}; }
C negative(const BranchSlot& b) { return {b.r2, b.x2}; }
C zero(const BranchSlot& b) { return {b.r0, b.x0}; }
C emf(const BranchSlot& b) { return {b.er, b.ei}; }

}  // namespace

// A 10.5 kV system and two lines feed the fault point, where a generator (x2 above x''d, so that
// Z2 differs from Z1) feeds it too. The Thevenin equivalent of the two sources gives every
// fault kind at the fault point; each source's share gives the line's and the generator's.
TEST(FaultPhysics, EveryFaultKindAtTheFaultPointAndInItsBranches) {
  Network n;
  const int s = n.add(1, 100, 100, 1, source("10.5", "10", "8"));  // terminal (110, 120)
  n.add(2, 100, 120, 1, line("10"));                               // (110, 120) - (110, 140)
  const int w2 = n.add(2, 100, 140, 1, line("10"));                // (110, 140) - (110, 160)
  n.add(63, 100, 150, 0, marker("0"));                             // (110, 160)
  const int g = n.add(7, 100, 160, 1, kGenerator);                 // terminal (110, 160)
  n.calculate();

  const BranchSlot& w = n.slot(w2);
  const C zn1 = positive(n.slot(s)) + 2.0 * positive(w);
  const C zn2 = negative(n.slot(s)) + 2.0 * negative(w);
  const C zn0 = zero(n.slot(s)) + 2.0 * zero(w);
  const C zg1 = positive(n.slot(g)), zg2 = negative(n.slot(g)), zg0 = zero(n.slot(g));
  const C es = emf(n.slot(s)), eg = emf(n.slot(g));
  ASSERT_GT(std::abs(zg2 - zg1), 0.01 * std::abs(zg1));
  const C e = (es / zn1 + eg / zg1) / (1.0 / zn1 + 1.0 / zg1);
  const C z1 = parallel(zn1, zg1), z2 = parallel(zn2, zg2), z0 = parallel(zn0, zg0);
  expect_near(n.pre_fault(), e, 1e-9 * std::abs(e), "pre-fault voltage");

  for (const int kind : kKinds) {
    SCOPED_TRACE(kind);
    const Sequences f = fault_currents(kind, e, z1, z2, z0);
    const double tolerance = 1e-7 * std::abs(f.i1);
    expect_sequences(n.fault(kind), f, tolerance);
    // The voltages at F, and from them each source's share.
    const C v1 = e - z1 * f.i1, v2 = -z2 * f.i2, v0 = -z0 * f.i0;
    expect_sequences(n.currents(w2, kind, 0, true), {(es - v1) / zn1, -v2 / zn2, -v0 / zn0}, tolerance);
    expect_sequences(n.currents(g, kind), {(eg - v1) / zg1, -v2 / zg2, -v0 / zg0}, tolerance);
    expect_fault_relations(n, kind, 1e-9);
  }
}

// A 16 MVA 115/11 kV transformer behind the system and two lines, each winding scheme with its
// phase shift: in the positive sequence the 11 kV side is the 115 kV side over the ratio, turned
// by -φ (φ = k·330°, k the scheme's shift count); the negative sequence turns the other way; the
// zero sequence keeps the modulus and runs only through grounded stars. A side whose winding is
// a delta or an ungrounded star carries no zero sequence in its lines.
TEST(FaultPhysics, EarthFaultsThroughEveryTwoWindingScheme) {
  struct Case {
    const char* scheme;
    int k;  // the scheme's shift count: φ = k·330°
    bool fault_at_lv;
    const char* r0;  // rows 9 and 10, milliohm at 115 kV ("" not given)
    const char* x0;
  };
  const Case cases[] = {
      {"D/Y0", -1, true, "0", "0"},
      {"Y/Y0", 0, true, "0", "0"},
      {"Y0/Y0", 0, true, "0", "0"},
      {"Y0/D", 1, false, "0", "0"},
      {"Y0/Y", 0, false, "0", "0"},
      // A realistic Z0 of ten times Zk: an earth fault behind a Y/Y0 unit falls from 7.2 to 1.9 kA.
      {"Y/Y0", 0, true, "43910", "866800"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + " R0 " + c.r0);
    Network n;
    const int s = n.add(1, 100, 100, 1, source("115", "10", "8"));
    n.add(2, 100, 120, 1, line("10"));
    const int w2 = n.add(2, 100, 140, 1, line("10"));  // (110, 140) - (110, 160)
    const int t = n.add(3, 100, 160, 1,
                        {{0, "Т1"},
                         {1, "ТДН"},
                         {2, "16"},
                         {3, "115"},
                         {4, "11"},
                         {6, "10.5"},
                         {7, "85"},
                         {8, c.scheme},
                         {9, c.r0},
                         {10, c.x0},
                         {13, "0"},
                         {14, "0"}});
    n.add(63, 100, c.fault_at_lv ? 170 : 150, 0, marker("0"));  // (110, 180) or (110, 160)
    n.calculate();

    const double ratio = 115.0 / 11.0;
    const C kt = turned(ratio, c.k);
    const BranchSlot& tr = n.slot(t);
    const C zt1 = 0.001 * 85 * 115 * 115 / (16.0 * 16.0) +
                  C(0, std::sqrt(std::pow(0.105 * 115 * 115 / 16, 2) - std::pow(0.001 * 85 * 115 * 115 / 256, 2)));
    expect_near(positive(tr), zt1, 1e-9 * std::abs(zt1), "Zk");
    const C zt0 = std::string(c.r0) == "0" ? zt1 : 0.001 * C(std::atof(c.r0), std::atof(c.x0));
    const C zn1 = positive(n.slot(s)) + 2.0 * positive(n.slot(w2));
    const C zn0 = zero(n.slot(s)) + 2.0 * zero(n.slot(w2));
    const C es = emf(n.slot(s));
    const bool grounded_hv = std::string(c.scheme).starts_with("Y0/");

    for (const int kind : kKinds) {
      SCOPED_TRACE(kind);
      if (c.fault_at_lv) {
        // Everything referred to 11 kV; the zero sequence through the transformer's grounded
        // star alone, or on through the system when both stars are grounded.
        const C e = es / kt;
        const C z1 = (zn1 + zt1) / (ratio * ratio);
        const C z0 = (grounded_hv ? zn0 + zt0 : zt0) / (ratio * ratio);
        const Sequences f = fault_currents(kind, e, z1, z1, z0);
        const double tolerance = 1e-7 * std::abs(f.i1);
        expect_near(n.pre_fault(), e, 1e-9 * std::abs(e), "pre-fault voltage at 11 kV");
        expect_sequences(n.fault(kind), f, tolerance);
        // НН: the fault currents; ВН: turned back through the ratio.
        expect_sequences(n.currents(t, kind, 2), f, tolerance);
        const Sequences hv{f.i1 / std::conj(kt), f.i2 / kt, grounded_hv ? f.i0 / ratio : 0.0};
        expect_sequences(n.currents(t, kind, 0), hv, tolerance / ratio);
        // The 115 kV line current of phase A is that of the sequences the lines carry.
        const ElementResults r = n.element(t, kind);
        if (kind == 1) expect_near(cx(r.row[0].current[0]), hv.i1 + hv.i2 + hv.i0, tolerance / ratio, "ВН Iк");
        expect_fault_relations(n, kind, 1e-9);
      } else {
        // The 11 kV side is open: nothing flows there; the zero sequence at 115 kV takes the
        // system's path and the transformer's grounded star in parallel.
        const C z0 = parallel(zn0, zt0);
        const Sequences f = fault_currents(kind, es, zn1, zn1, z0);
        const double tolerance = 1e-7 * std::abs(f.i1);
        expect_sequences(n.fault(kind), f, tolerance);
        expect_sequences(n.currents(t, kind, 2), {0.0, 0.0, 0.0}, 1e-5);
        // From the fault node into the star: the zero-sequence voltage at F over its impedance.
        expect_near(n.currents(t, kind, 0).i0, -z0 * f.i0 / zt0, tolerance, "ВН I0 into the star");
        const ElementResults r = n.element(t, kind);
        expect_near(cx(r.row[2].current[0]), 0.0, 1e-5, "НН Iк");
        expect_fault_relations(n, kind, 1e-9);
      }
    }
    if (std::string(c.r0) == "43910") {
      EXPECT_NEAR(3 * std::abs(n.fault(1).i0), 1.9, 0.05);
    } else if (std::string(c.scheme) == "Y/Y0") {
      EXPECT_NEAR(3 * std::abs(n.fault(1).i0), 7.2, 0.1);
    }
  }
}

// A 25 MVA 115/38.5/11 kV three-winding transformer (and autotransformer) behind the system and a 20 km line, the
// 38.5 kV side unloaded: the three-phase current at 11 kV is that of the star arms at 115 kV and
// 11 kV in series, the middle arm b = 0.005 (uk ВС + uk СН - uk ВН) swept through 0, and every
// terminal stands at its rated voltage before the fault. An earth fault on the ungrounded 38.5 kV
// side of a Y0/Y/D unit finds no path; at 115 kV the delta terminal's lines carry nothing.
TEST(FaultPhysics, ThreeWindingTransformerWithItsMiddleArmSweptThroughZero) {
  for (const double b : {-0.01, -0.0025, -0.0001, 0.0, 0.0001, 0.005}) {
    // The autotransformer (kind 6) has the Y0/Y0/D unit's model.
    for (const auto& [unit_kind, scheme] : {std::pair{5, "Y0/Y0/D"}, std::pair{5, "Y0/Y/D"}, std::pair{6, "Y0/Y0/D"}}) {
      SCOPED_TRACE(std::to_string(b) + " " + std::to_string(unit_kind) + " " + scheme);
      // uk ВС 10.5 and uk СН 6.5 %; uk ВН makes the middle arm b.
      char vn[32];
      std::snprintf(vn, sizeof vn, "%.4f", 10.5 + 6.5 - 200 * b);
      const Rows unit = {{0, "Т3"},   {1, "ТДТН"}, {2, "25"},  {3, "115"},  {4, "38.5"}, {5, "11"},
                         {7, "10.5"}, {8, vn},     {9, "6.5"}, {10, "140"}, {11, scheme}};
      // Fault at the 11 kV (t2, (110, 160)), the 38.5 kV (t1, (120, 150)) or the 115 kV terminal.
      for (const int at : {2, 1, 0}) {
        SCOPED_TRACE(at);
        Network n;
        const int s = n.add(1, 100, 100, 1, source("115", "10", "8"));
        const int w = n.add(2, 100, 120, 1, line("20"));    // (110, 120) - (110, 140)
        const int t = n.add(unit_kind, 100, 140, 1, unit);  // (110, 140), (120, 150), (110, 160)
        n.add(63, at == 2 ? 100 : at == 1 ? 110 : 100, at == 2 ? 150 : at == 1 ? 140 : 130, 0, marker("0"));
        n.calculate();

        const double fa = 0.005 * (10.5 + std::atof(vn) - 6.5), fc = 0.005 * (std::atof(vn) + 6.5 - 10.5);
        const double base = 115.0 * 115.0 / 25.0;
        const double rho = 0.001 * 140 * 115 * 115 / (25.0 * 25.0 * (fa + b) * base);
        const C u(rho, std::sqrt(1 - rho * rho));
        const C za = u * fa * base, zc = u * fc * base;
        const C zn1 = positive(n.slot(s)) + positive(n.slot(w));
        const C zn0 = zero(n.slot(s)) + zero(n.slot(w));
        const C es = emf(n.slot(s));

        // Before the fault every terminal at its rated voltage.
        const BranchRow br0 = n.branch(n.record_of(t)), br1 = n.branch(n.record_of(t) + 1);
        const double rated[] = {115.0, 38.5, 11.0};
        const int nodes[] = {br0.nb1, br0.ne1, br1.ne1};
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(std::abs(n.voltage(0, nodes[k])), rated[k] / kSqrt3, 1e-4 * rated[k] / kSqrt3)
              << "terminal " << k;

        if (at == 2 && std::string(scheme) == "Y0/Y0/D") {
          const C i_hv = es / (zn1 + za + zc);
          const C i_lv = i_hv * std::conj(turned(115.0 / 11.0, 1));
          expect_near(n.fault(3).i1, i_lv, 1e-4 * std::abs(i_lv), "I(3) at 11 kV");
        }
        if (at == 1 && std::string(scheme) == "Y0/Y/D") {
          EXPECT_LT(3 * std::abs(n.fault(1).i0), 0.01);
        }
        if (at == 0 && std::string(scheme) == "Y0/Y0/D") {
          const Sequences f = fault_currents(1, es, zn1, zn1, parallel(zn0, za + zc));
          expect_sequences(n.fault(1), f, 1e-6 * std::abs(f.i1));
          for (const int kind : kKinds) {
            const ElementResults r = n.element(t, kind);
            for (int k : {1, 2, 3, 0})
              EXPECT_LT(std::abs(cx(r.row[2].current[static_cast<std::size_t>(k)])), 1e-6) << kind;
          }
        }
      }
    }
  }
}

// A motor at the fault point with a decay over the fault duration. (3) is the decayed state;
// (2), (1) and (1,1) are the state when the fault starts: the motor with its EMF, Z1 the
// network's impedance at the fault point, with or without a fault duration.
TEST(FaultPhysics, DecayingMotorKeepsTheUnbalancedKindsAtTheirStart) {
  for (const char* t : {"0.1", "0"}) {
    SCOPED_TRACE(t);
    Network n;
    const int s = n.add(1, 100, 100, 1, source("10.5", "20", "15"));
    n.add(2, 100, 120, 1, line("1"));
    const int w2 = n.add(2, 100, 140, 1, line("1"));
    n.add(63, 100, 150, 0, marker(t));
    const int m = n.add(11, 100, 160, 1, kMotor);  // terminal (110, 160)
    n.calculate();

    const C zn1 = positive(n.slot(s)) + 2.0 * positive(n.slot(w2));
    const C zn0 = zero(n.slot(s)) + 2.0 * zero(n.slot(w2));
    const C zm = positive(n.slot(m));
    const C es = emf(n.slot(s)), em = emf(n.slot(m));
    const C e = (es * zm + em * zn1) / (zn1 + zm);
    const double decay = std::exp(-std::atof(t) / 0.05);
    // (3): the system's current and the decayed motor's.
    expect_near(n.fault(3).i1, es / zn1 + decay * em / zm, 1e-7 * std::abs(es / zn1), "I(3)");
    for (const int kind : {2, 1, 11}) {
      SCOPED_TRACE(kind);
      const Sequences f = fault_currents(kind, e, parallel(zn1, zm), parallel(zn1, zm), zn0);
      expect_sequences(n.fault(kind), f, 1e-7 * std::abs(f.i1));
      expect_fault_relations(n, kind, 1e-9);
    }
  }
}

// The worked example of the archive, with its fault duration and without: under (2), (1) and
// (1,1) the fault point keeps the fault relations, and the cable and the motor bring it its
// currents. Its 11 kV network has no earth: Z0 is the bound 9999 + j9999 ohm, and the relations
// of the earth faults hold to (Z1 + Z2) / |Z0| for their currents of a fraction of a milliampere.
TEST(FaultPhysics, WorkedExampleKeepsTheFaultRelations) {
  std::ifstream in(std::string(NETSHORT_SOURCE) + "/data/TASKS/example.scheme.txt");
  ASSERT_TRUE(in);
  std::vector<double> two_phase, three_phase;
  for (const char* t : {"0.1", "0"}) {
    SCOPED_TRACE(t);
    Network n;
    in.clear();
    in.seekg(0);
    std::string text;
    while (std::getline(in, text)) {
      std::istringstream words(text);
      std::string word;
      words >> word;
      if (word == "wire") {
        int xb, yb, xe, ye;
        words >> xb >> yb >> xe >> ye;
        n.tables.wire(xb, yb, xe, ye);
      } else if (word == "element") {
        double x, y;
        std::string kc;
        int dc, ind;
        words >> x >> y >> kc >> dc >> ind;
        const int code = std::stoi(kc, nullptr, 16);
        Rows rows;
        std::size_t bar = text.find('|');
        for (int r = 0; bar != std::string::npos; ++r) {
          const std::size_t next = text.find('|', bar + 1);
          std::string value = text.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
          value.erase(0, value.find_first_not_of(' '));
          value.erase(value.find_last_not_of(' ') + 1);
          if (code >> 8 == 63 && r == 2) value = t;
          if (!value.empty()) rows[r] = value;
          bar = next;
        }
        ElementRecordData& e = n.tables.add(code >> 8, x, y, dc, rows, ind);
        e.kc = static_cast<std::int16_t>(code);
      }
    }
    n.calculate();
    const MemoryBranch& m = n.branches.rows.back();
    EXPECT_EQ(m.v.r0, 9999.0);
    EXPECT_EQ(m.v.x0, 9999.0);
    const double bound = std::abs(C(m.v.r1 + m.v.r2, m.v.x1 + m.v.x2)) / std::abs(C(9999, 9999));
    expect_fault_relations(n, 2, 1e-9);
    for (const int kind : {1, 11}) expect_fault_relations(n, kind, 1.01 * bound, false);
    // The popup's Iк under (2), phase B.
    ElementResults shown = compute_element_results(n, static_cast<int>(n.branches.rows.size()), 2);
    PopupRequest q;
    q.fault_kind = 2;
    q.fault_node = n.fault_node();
    build_popup(shown, q);
    two_phase.push_back(std::abs(cx(shown.row[0].current[0])));
    three_phase.push_back(std::abs(n.fault(3).i1));
  }
  // (2) is the same with the fault duration as without: √3/2 of the initial three-phase current,
  // as the README quotes it.
  EXPECT_NEAR(two_phase[0], two_phase[1], 1e-9);
  EXPECT_NEAR(two_phase[0], std::sqrt(3.0) / 2 * three_phase[1], 1e-6 * two_phase[0]);
  std::ifstream readme(std::string(NETSHORT_SOURCE) + "/README.md");
  std::stringstream text;
  text << readme.rdbuf();
  char quoted[64];
  std::snprintf(quoted, sizeof quoted, "Iк(2) = %.2f kA", two_phase[0]);
  EXPECT_NE(text.str().find(quoted), std::string::npos) << quoted;
  std::snprintf(quoted, sizeof quoted, "initial three-phase current of %.2f kA", three_phase[1]);
  EXPECT_NE(text.str().find(quoted), std::string::npos) << quoted;
}
