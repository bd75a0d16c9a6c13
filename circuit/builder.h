// The equivalent-circuit builder's run over its tables: checks the scheme, models every element
// whose parameters are complete, prints the source data, numbers the nodes, writes the branch
// records and their index.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "circuit/element_models.h"
#include "circuit/node_numbering.h"
#include "model/parameter_file.h"

struct ElementRecordData {
  double xul = 0, yul = 0;
  std::int16_t kc = 0, dc = 0;
  std::array<std::string, kParameterRows> prm{};  // PRM0 ... PRME as stored
  std::int32_t ind = 0;
};

struct BranchRecordData {
  std::int32_t rec0 = 0;
  std::string name;
  std::int32_t xc = 0, yc = 0, kc = 0;
  std::int16_t dc = 0;
  BranchSlot slot;  // impedances, EMF, ratio (its node cells are not written)
  std::array<double, 9> val{};
  std::int32_t nb1 = 0, ne1 = 0, nb0 = 0, ne0 = 0;
};

// The element, wire and branch tables as the builder uses them (records counted from 1).
class BuilderTables {
 public:
  virtual ~BuilderTables() = default;
  virtual int element_count() = 0;
  virtual ElementRecordData read_element(int record) = 0;
  virtual void write_ind(int record, std::int32_t ind) = 0;
  // The INDs of several records (record, IND), written together.
  virtual void write_inds(std::span<const std::pair<int, std::int32_t>> inds) {
    for (const auto& [record, ind] : inds) write_ind(record, ind);
  }
  virtual std::vector<WireRecord> read_wires() = 0;
  // Appends the records of one element; false when a value of any of them does not fit its
  // field (nothing is appended then).
  virtual bool append_branches(std::span<const BranchRecordData> branches) = 0;
  virtual int branch_count() = 0;
  virtual void write_branch_nodes(int record, std::int32_t nb1, std::int32_t ne1, std::int32_t nb0,
                                  std::int32_t ne0) = 0;
  // The node numbers of the records 1, 2, ... in turn, written together.
  virtual void write_all_branch_nodes(std::span<const std::int32_t> nb1, std::span<const std::int32_t> ne1,
                                      std::span<const std::int32_t> nb0, std::span<const std::int32_t> ne0) {
    for (std::size_t k = 0; k < nb1.size(); ++k)
      write_branch_nodes(static_cast<int>(k) + 1, nb1[k], ne1[k], nb0[k], ne0[k]);
  }
  virtual void create_index() = 0;
};

enum class BuilderOutcome {
  fault_calculation,  // flag 2, ".005"
  parameter_entry,    // flag 8, ".003"
  editor,             // flag unchanged, ".002"
  editor_error,       // flag 1, ".002"
};

struct BuilderIo {
  std::function<void(int flags, int row, int col, std::string_view text)> message;
  // Appended as it stands (CR LF inside); false when the text did not reach the protocol.
  std::function<bool(std::string_view text)> protocol;
  // Takes the calculation's waiting message off the screen before the scheme goes back to the
  // parameter entry (none: left as it is).
  std::function<void()> wait_over;
};

// From the first pass over the element table (the tables are packed and the branch table empty)
// to the branch index. print_all: the protocol is missing or shorter than 1000 bytes.
BuilderOutcome build_circuit(BuilderTables& tables, const ParameterFile& parameters, bool print_all,
                             const BuilderIo& io);
