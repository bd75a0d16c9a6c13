#include "circuit/builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "tests/support/circuit/generated_scheme.h"
#include "tests/support/circuit/memory_tables.h"
#include "circuit/source_data.h"
#include "platform/common/cp866.h"

namespace {

using namespace circuit;
using namespace sample;
const Rows kMotor = {{0, "M1"},   {1, "А"}, {2, "1000"}, {3, "6"}, {4, "2"},    {5, "90"},
                     {6, "0.95"}, {7, "6"}, {8, "1.2"},  {9, "0"}, {10, "0.05"}};
const Rows kReactor = {{0, "LR1"}, {1, "РБ"}, {2, "1000"}, {3, "0.35"}, {4, "5"}};
const Rows kSplit = {{0, "T1"},   {1, "ТРДН"}, {2, "25"}, {3, "115"}, {4, "10.5"},
                     {5, "10.5"}, {7, "10.5"}, {8, "0"},  {9, "120"}, {10, "Y0/D/D"}};

struct BuilderRun {
  MemoryBuilderTables tables;
  RecordedIo io;
  BuilderOutcome go(bool print_all = true) {
    return build_circuit(tables, shipped_parameter_file(), print_all, io.io());
  }
};

// The literals here are UTF-8 while the builder writes CP866, so expected texts are converted
// before comparing.
std::string cp(std::string_view utf8) { return cp866::from_utf8(utf8); }

}  // namespace

// Four single-branch elements, so branch record n must belong to element n. The x positions rise
// by 100 to make each record's origin visible in xc.
TEST(Builder, RecordOrderIndexOrderAndPerElementValues) {
  BuilderRun r;
  r.tables.add(11, 100, 100, 1, kMotor);
  r.tables.add(1, 200, 100, 1, kSource);
  r.tables.add(63, 300, 100, 0, kMarker);
  r.tables.add(8, 400, 100, 1, kReactor);
  EXPECT_EQ(r.go(), BuilderOutcome::fault_calculation);
  ASSERT_EQ(r.tables.branches.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const BranchRecordData& b = r.tables.branches[static_cast<std::size_t>(i)];
    EXPECT_EQ(b.rec0, i + 1);
    EXPECT_EQ(b.val[7], 1.0);
    EXPECT_EQ(b.xc, 100 * (i + 1) + 10);
    EXPECT_EQ(b.yc, 110);
  }
  // Per-element values: the motor's row 10 goes to val[1], the marker's row 2, the fault duration,
  // to val[2].
  EXPECT_EQ(r.tables.branches[0].val[1], 0.05);
  EXPECT_EQ(r.tables.branches[2].val[2], 0.2);
  EXPECT_EQ(r.tables.branches[2].name, cp("К1"));
  // The index orders by kind, not by record: kinds 11, 1, 63 and 8 in records 1 to 4 sort as 1, 8,
  // 11, 63, which is records 2, 4, 1, 3.
  EXPECT_EQ(r.tables.index_order(), (std::vector<int>{2, 4, 1, 3}));
  EXPECT_TRUE(r.tables.indexed);
  // Every printed element carries bit 15.
  for (const ElementRecordData& e : r.tables.elements) EXPECT_NE(e.ind & 0x8000, 0);
  EXPECT_EQ(r.io.messages, std::vector<std::string>{cp("Ждите! Выполняется расчет")});
  EXPECT_EQ(r.io.flags, std::vector<int>{0x10});
}

TEST(Builder, AnElementWhoseLinesMissTheProtocolIsNotMarkedPrinted) {
  BuilderRun r;
  r.tables.add(1, 200, 100, 1, kSource);
  r.tables.add(63, 300, 100, 0, kMarker);
  r.io.protocol_writable = false;
  EXPECT_EQ(r.go(), BuilderOutcome::fault_calculation);
  for (const ElementRecordData& e : r.tables.elements) EXPECT_EQ(e.ind & 0x8000, 0);
}

// Three wires lead from the source's terminal round to the line's upper end, and one from its
// lower end to the marker, so two nodes remain besides the ground, node 0.
TEST(Builder, NodesFromWiresAndSharedPoints) {
  BuilderRun r;
  r.tables.add(1, 100, 100, 1, kSource);   // terminal (110, 120)
  r.tables.add(2, 200, 100, 1, kLine);     // (210, 100) - (210, 120)
  r.tables.add(63, 300, 110, 0, kMarker);  // centre (310, 120)
  r.tables.wire(110, 120, 110, 90);
  r.tables.wire(110, 90, 210, 90);
  r.tables.wire(210, 100, 210, 90);
  r.tables.wire(210, 120, 310, 120);
  EXPECT_EQ(r.go(), BuilderOutcome::fault_calculation);
  const auto& b = r.tables.branches;
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(std::vector<std::int32_t>({b[0].nb1, b[0].ne1, b[1].nb1, b[1].ne1, b[2].nb1, b[2].ne1}),
            std::vector<std::int32_t>({0, 1, 1, 2, 0, 2}));
  EXPECT_EQ(std::vector<std::int32_t>({b[0].nb0, b[0].ne0, b[1].nb0, b[1].ne0, b[2].nb0, b[2].ne0}),
            std::vector<std::int32_t>({0, 1, 1, 2, 0, 2}));
}

TEST(Builder, SplitWindingTransformerHasSixConsecutiveRecords) {
  BuilderRun r;
  r.tables.add(63, 100, 100, 0, kMarker);
  r.tables.add(4, 100, 100, 1, kSplit);  // terminals (110, 100), (120, 120), (100, 120)
  EXPECT_EQ(r.go(), BuilderOutcome::fault_calculation);
  ASSERT_EQ(r.tables.branches.size(), 7u);
  for (std::size_t i = 1; i < 7; ++i) {
    EXPECT_EQ(r.tables.branches[i].rec0, 2);
    EXPECT_EQ(r.tables.branches[i].kc, 0x0400);
  }
  const auto& b = r.tables.branches;
  // Slots 0 .. 5: t0-t1, t1-t2, t0-t2, t0-ground, t1-ground, t2-ground; the marker (node 1) is
  // not at any terminal.
  EXPECT_EQ(std::vector<std::int32_t>(
                {b[1].nb1, b[1].ne1, b[2].nb1, b[2].ne1, b[3].nb1, b[3].ne1, b[4].ne1, b[5].nb1, b[6].nb1}),
            std::vector<std::int32_t>({2, 3, 3, 4, 2, 4, 0, 3, 4}));
  EXPECT_EQ(b[1].ne0, 0);  // Y0/D/D: slot 0 runs t0 -> ground in the zero sequence
}

// The run ends after the first pass, before wires are read or anything is written, so the tables
// and the protocol stay empty and the marker message is the only one.
TEST(Builder, SchemeWithoutFaultMarker) {
  BuilderRun r;
  r.tables.add(1, 100, 100, 1, kSource);
  EXPECT_EQ(r.go(), BuilderOutcome::editor);
  EXPECT_EQ(r.io.messages, std::vector<std::string>{cp("На схеме нет или неправильно задана точка КЗ!")});
  EXPECT_EQ(r.io.flags, std::vector<int>{0x1A});
  EXPECT_TRUE(r.tables.branches.empty());
  EXPECT_TRUE(r.io.protocol.empty());
}

TEST(Builder, ElementsLackingParametersGoToTheBatchPass) {
  BuilderRun r;
  Rows short_source = kSource;
  short_source.erase(13);
  r.tables.add(1, 100, 100, 1, short_source);
  r.tables.add(63, 100, 110, 0, kMarker);
  r.tables.add(8, 100, 120, 1, kReactor, 0x801F);  // complete: bit 15 is ignored
  r.tables.add(16, 300, 100, 1, {});               // a kind without a section: nothing lacks
  EXPECT_EQ(r.go(), BuilderOutcome::parameter_entry);
  // The incomplete element keeps the rows entered so far, for the batch pass to show again.
  EXPECT_EQ(r.tables.elements[0].ind, 8285 & ~(1 << 13));
  EXPECT_EQ(r.tables.elements[2].ind, 0x801F);
  ASSERT_EQ(r.tables.branches.size(), 3u);
  EXPECT_EQ(r.tables.branches[1].rec0, 3);
  EXPECT_EQ(r.tables.branches[2].rec0, 4);
  EXPECT_EQ(r.tables.branches[2].slot.x1, 0.0);
  EXPECT_EQ(r.io.messages.back(), cp("Схема содержит не (полность`) параметризованные элементы!"));
  EXPECT_EQ(r.io.flags.back(), 0x1B);
  EXPECT_NE(r.io.protocol.find(cp("LR1")), std::string::npos);
  EXPECT_EQ(r.io.protocol.find(cp("Точка КЗ")), std::string::npos);
  EXPECT_FALSE(r.tables.indexed);
}

TEST(Builder, DataErrorKeepsWhatWasWrittenBefore) {
  BuilderRun r;
  r.tables.add(63, 100, 110, 0, kMarker);
  r.tables.add(8, 100, 120, 1, kReactor);
  Rows bad = kSource;
  bad[4] = "десять";  // not a number: reads as 0, the reactance would be infinite
  r.tables.add(1, 100, 100, 1, bad);
  EXPECT_EQ(r.go(), BuilderOutcome::editor_error);
  // The text is no number within the row's limits: the element and the row are named.
  EXPECT_EQ(r.io.messages.back(), cp("Ошибка  в исходных данных! С1: Iк(3),кА = десять "));
  ASSERT_EQ(r.tables.branches.size(), 2u);
  EXPECT_NE(r.io.protocol.find(cp("LR1")), std::string::npos);
  EXPECT_EQ(r.tables.elements[2].ind & 0x8000, 0);
  for (const BranchRecordData& b : r.tables.branches) EXPECT_EQ(b.nb1 | b.ne1, 0);  // no node numbers
}

// A value beyond its field is a data error that writes nothing of the element: here the shunt of
// slot 3 (1000 x slot 1's 1555 ohm) does not fit, slots 0 to 2 (111, 13 and 111 ohm) would.
TEST(Builder, ValueBeyondItsFieldWritesNothingOfTheElement) {
  BuilderRun r;
  r.tables.limit = 1e6;
  r.tables.add(63, 100, 110, 0, kMarker);
  r.tables.add(4, 100, 100, 1, kSplit);
  EXPECT_EQ(r.go(), BuilderOutcome::editor_error);
  EXPECT_EQ(r.io.messages.back(), cp("Ошибка  в исходных данных!"));
  EXPECT_EQ(r.tables.branches.size(), 1u);
  EXPECT_EQ(r.io.protocol.find("T1"), std::string::npos);
  EXPECT_EQ(r.tables.elements[1].ind & 0x8000, 0);
}

TEST(Builder, UnknownWindingSchemeAndTransformerWarning) {
  BuilderRun r;
  r.tables.add(63, 100, 110, 0, kMarker);
  Rows bad = kSplit;
  bad[10] = "Y/Y0/D";
  r.tables.add(4, 100, 100, 1, bad);
  EXPECT_EQ(r.go(), BuilderOutcome::editor);
  EXPECT_EQ(r.io.messages.back(), cp("Неизвестная схема соединения обмоток тр-ра!"));
  EXPECT_EQ(r.io.flags.back(), 0x13);
  EXPECT_EQ(r.tables.branches.size(), 1u);

  BuilderRun w;
  w.tables.add(63, 100, 110, 0, kMarker);
  w.tables.add(3, 100, 100, 1, transformer_40("T", "0.1"));
  EXPECT_EQ(w.go(), BuilderOutcome::fault_calculation);
  EXPECT_EQ(w.io.messages.back(), cp("Pкз или Uк трансформатора ошибочны!"));
  EXPECT_EQ(w.io.flags.back(), 0x1A);
  EXPECT_EQ(w.tables.branches[1].slot.x1, 0.0);
}

// With U = 115, I3 = 10, I1 = 8 and kappa = 1.8: E = 115 / sqrt3 = 66.4, ln(0.8) / pi = -0.071, k
// = 1.0025. Then X1 = 66.4 / 10.025 = 6.62, X0 = 199.19 / 8.02 - 2 x 6.62 = 11.6, R1 = 0.071 x
// 6.62 = 0.47 and R0 = 0.823.
TEST(Builder, ProtocolSourceDataBytes) {
  BuilderRun r;
  r.tables.add(1, 100, 100, 1, kSource);
  r.tables.add(63, 100, 110, 0, kMarker);
  EXPECT_EQ(r.go(), BuilderOutcome::fault_calculation);
  const std::string expected = cp(
      "  Исходные данные         E,кВ  R1/R2/R0,Ом  X1/X2/X0,Ом\r\n"
      "*Имя     С1               66.4         0.47         6.62\r\n"
      " Uср,кВ   115                          0.47         6.62\r\n"
      " Угол E,° 0                           0.823         11.6\r\n"
      " Iк(3),кА 10      \r\n"
      " Iк(1),кА 8       \r\n"
      " Куд      1.8     \r\n"
      "*Имя     К1                  0            0            0\r\n"
      " t,с      0.2                             0            0\r\n"
      "\r\n"
      "Точка КЗ  Вид КЗ  Элемент       Ток, кА/град.   Напр-е, кВ/град.\r\n"
      "\r\n");
  EXPECT_EQ(r.io.protocol, expected);

  // A long protocol prints only the elements whose bit 15 is clear: none on a second run,
  // and then no heading either, but the results heading still.
  BuilderRun again;
  // Taking over the elements carries their bit 15 from the first run, while the branch table
  // starts empty as the builder requires.
  again.tables.elements = r.tables.elements;
  EXPECT_EQ(again.go(false), BuilderOutcome::fault_calculation);
  EXPECT_EQ(again.io.protocol, SourceDataSection::results_heading());
}

// The source data go to the protocol in one text, and the results heading in another, however
// many elements are printed; a message shows after the lines of the elements before it.
TEST(Builder, TheSourceDataReachTheProtocolAsOneSection) {
  BuilderRun r;
  for (int i = 0; i < 40; ++i) r.tables.add(1, 100 + 20 * (i % 20), 100 + 40 * (i / 20), 1, kSource);
  r.tables.add(63, 100, 400, 0, kMarker);
  EXPECT_EQ(r.go(), BuilderOutcome::fault_calculation);
  EXPECT_EQ(r.io.protocol_writes, 2);
  std::size_t printed = 0;
  for (std::size_t at = r.io.protocol.find('*'); at != std::string::npos; at = r.io.protocol.find('*', at + 1))
    ++printed;
  EXPECT_EQ(printed, 41u);
  for (const ElementRecordData& e : r.tables.elements) EXPECT_NE(e.ind & 0x8000, 0);

  BuilderRun w;
  w.tables.add(8, 100, 100, 1, kReactor);
  w.tables.add(3, 200, 100, 1, transformer_40("T1", "0.1"));
  w.tables.add(63, 300, 100, 0, kMarker);
  w.go();
  ASSERT_FALSE(w.io.messages.empty());
  ASSERT_EQ(w.io.messages.back(), cp("Pкз или Uк трансформатора ошибочны!"));
  EXPECT_NE(w.io.protocol_at_message.back().find(cp("LR1")), std::string::npos);
  EXPECT_EQ(w.io.protocol_at_message.back().find("T1"), std::string::npos);
}

// A motor is in no zero-sequence path: its third line says it has no R0 and X0, where the
// stand-ins of its model would read as data.
TEST(Builder, ProtocolSourceDataOfAMotorHoldNoZeroSequenceValues) {
  BuilderRun r;
  r.tables.add(11, 100, 100, 1, kMotor);
  r.tables.add(63, 100, 110, 0, kMarker);
  EXPECT_EQ(r.go(), BuilderOutcome::fault_calculation);
  const std::string& p = r.io.protocol;
  const std::size_t third = p.find(cp(" Pном,кВт 1000"));
  ASSERT_NE(third, std::string::npos) << cp866::to_utf8(p);
  EXPECT_EQ(p.substr(third, p.find("\r\n", third) - third),
            cp(" Pном,кВт 1000    " + std::string(22, ' ') + "нет" + std::string(10, ' ') + "нет"))
      << cp866::to_utf8(p);
}

TEST(Builder, WireLedFarBelowTheElementsJoinsNothingElse) {
  // Without the wider grid the wire end (110, 300) would share the cell of the grid point
  // (130, 40), the line's upper terminal, and join the source to it.
  BuilderRun r;
  r.tables.add(1, 100, 100, 1, kSource);   // (110, 120)
  r.tables.add(2, 120, 40, 1, kLine);      // (130, 40) - (130, 60)
  r.tables.add(63, 100, 110, 0, kMarker);  // (110, 120)
  r.tables.wire(110, 120, 110, 300);
  EXPECT_EQ(r.go(), BuilderOutcome::fault_calculation);
  const auto& b = r.tables.branches;
  EXPECT_EQ(std::vector<std::int32_t>({b[0].ne1, b[1].nb1, b[1].ne1, b[2].ne1}),
            std::vector<std::int32_t>({1, 2, 3, 1}));
}

// The chain benchmark's schemes: every element modelled, the wire count made up where the
// layout allows it (not below three wires an element), the buses as many nodes as asked for.
TEST(Builder, GeneratedSchemesHaveTheirSizes) {
  for (const auto& [nodes, elements, wires] : {std::tuple{32, 50, 195}, {63, 266, 1129}, {63, 2064, 9908}}) {
    GeneratedScheme g = generated_scheme(nodes, elements, wires);
    EXPECT_EQ(g.tables.elements.size(), static_cast<std::size_t>(elements));
    EXPECT_EQ(g.tables.wires.size(), static_cast<std::size_t>(wires));
    RecordedIo io;
    ASSERT_EQ(build_circuit(g.tables, shipped_parameter_file(), true, io.io()), BuilderOutcome::fault_calculation);
    std::int32_t highest = 0;
    for (const BranchRecordData& b : g.tables.branches) highest = std::max({highest, b.nb1, b.ne1});
    EXPECT_EQ(highest, nodes) << elements << " elements";
  }
}
