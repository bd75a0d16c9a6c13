// The builder's tables held in memory, and a compact way to describe a scheme: the builder's
// tests run on these.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "circuit/builder.h"
#include "platform/common/cp866.h"

// The parameter file of the installation tree (NETSHORT_HOME, else build/netshort).
inline const ParameterFile& shipped_parameter_file() {
  static const ParameterFile file = [] {
    const char* home = std::getenv("NETSHORT_HOME");
    auto f = ParameterFile::open(std::filesystem::path(home ? home : "build/netshort") / "netshort.tbl");
    return f ? *f : ParameterFile::from_text("");
  }();
  return file;
}

class MemoryBuilderTables : public circuit::BuilderTables {
 public:
  std::vector<circuit::ElementRecordData> elements;
  std::vector<circuit::WireRecord> wires;
  std::vector<circuit::BranchRecordData> branches;
  bool indexed = false;

  int element_count() override { return static_cast<int>(elements.size()); }
  circuit::ElementRecordData read_element(int record) override {
    return elements.at(static_cast<std::size_t>(record - 1));
  }
  void write_ind(int record, std::int32_t ind) override { elements.at(static_cast<std::size_t>(record - 1)).ind = ind; }
  std::vector<circuit::WireRecord> read_wires() override { return wires; }
  double limit = 1e300;  // impedances at or beyond it do not fit their fields
  bool branches_fit(std::span<const circuit::BranchRecordData> records) override {
    for (const circuit::BranchRecordData& b : records)
      for (const double v : {b.slot.r1, b.slot.x1, b.slot.r2, b.slot.x2, b.slot.r0, b.slot.x0})
        if (!(std::abs(v) < limit)) return false;
    return true;
  }
  void append_branches(std::span<const circuit::BranchRecordData> records) override {
    branches.insert(branches.end(), records.begin(), records.end());
  }
  int branch_count() override { return static_cast<int>(branches.size()); }
  void create_index() override { indexed = true; }

  // Record numbers (from 1) in the order of the key KC/256, equal keys by record number.
  std::vector<int> index_order() const {
    std::vector<int> order(branches.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i) + 1;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return branches[static_cast<std::size_t>(a - 1)].kc / 256.0 <
             branches[static_cast<std::size_t>(b - 1)].kc / 256.0;
    });
    return order;
  }

  // Adds an element at (x, y) with orientation dc and its parameter texts by row (UTF-8, stored
  // in code page 866); IND is the
  // mask of the rows given unless ind is set.
  circuit::ElementRecordData& add(int kind, double x, double y, int dc, std::map<int, std::string> rows,
                                  std::int32_t ind = -1) {
    circuit::ElementRecordData e;
    e.xul = x;
    e.yul = y;
    e.kc = static_cast<std::int16_t>(kind << 8);
    e.dc = static_cast<std::int16_t>(dc);
    std::int32_t mask = 0;
    for (const auto& [r, t] : rows) {
      e.prm[static_cast<std::size_t>(r)] = cp866::from_utf8(t);
      mask |= 1 << r;
    }
    e.ind = ind >= 0 ? ind : mask;
    elements.push_back(e);
    return elements.back();
  }
  void wire(int xb, int yb, int xe, int ye) {
    wires.push_back({static_cast<std::int16_t>(xb), static_cast<std::int16_t>(yb), static_cast<std::int16_t>(xe),
                     static_cast<std::int16_t>(ye), false});
  }
};

// Parameter rows of a few elements entered with the shipped masks.
namespace sample {
using Rows = std::map<int, std::string>;
inline const Rows kSource = {{0, "С1"}, {2, "115"}, {3, "0"}, {4, "10"}, {6, "8"}, {13, "1.8"}};
inline const Rows kLine = {{0, "W1"}, {1, "АС-120"}, {2, "120"},  {3, "70"},   {4, "25"},   {5, "0.5"},
                           {6, "10"}, {9, "0.12"},   {10, "0.4"}, {11, "0.3"}, {12, "1.2"}, {13, "2"}};
inline const Rows kMarker = {{0, "К1"}, {2, "0.2"}};
// A 40 MVA 115/10.5 kV Y0/D transformer named name, with uк (%) as given and Z0 = Z1.
inline Rows transformer_40(const char* name, const char* uk) {
  return {{0, name},  {1, "ТДН"},  {2, "40"}, {3, "115"}, {4, "10.5"}, {6, uk},
          {7, "170"}, {8, "Y0/D"}, {9, "0"},  {10, "0"},  {13, "0"},   {14, "0"}};
}
}  // namespace sample

struct RecordedIo {
  std::vector<std::string> messages;  // CP866
  std::vector<int> flags;
  std::string protocol;
  bool protocol_writable = true;  // false: every protocol text fails
  int protocol_writes = 0;        // texts handed to the protocol
  // The protocol as it stood when each message was shown.
  std::vector<std::string> protocol_at_message;
  circuit::BuilderIo io() {
    return {[this](int f, int, int, std::string_view t) {
              flags.push_back(f);
              messages.emplace_back(t);
              protocol_at_message.push_back(protocol);
            },
            [this](std::string_view t) {
              ++protocol_writes;
              if (protocol_writable) protocol += t;
              return protocol_writable;
            },
            {}};
  }
};
