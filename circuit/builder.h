// The equivalent-circuit builder's run over its tables: checks the scheme, models every element
// whose parameters are complete, prints the source data, numbers the nodes, writes the branch
// records and their index.
#pragma once

#include <algorithm>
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

namespace circuit {

struct ElementRecordData {
  double xul = 0, yul = 0;
  std::int16_t kc = 0, dc = 0;
  std::array<std::string, kParameterRows> prm{};  // PRM0 ... PRME as stored (trailing blanks may be off)
  std::int32_t ind = 0;
};

// A branch's name: the first 9 characters of its element's PRM0, held in the record itself.
class BranchName {
 public:
  BranchName& operator=(std::string_view text) {
    size_ = static_cast<std::uint8_t>(std::min(text.size(), chars_.size()));
    std::copy_n(text.data(), size_, chars_.data());
    return *this;
  }
  std::string_view view() const { return {chars_.data(), size_}; }
  operator std::string_view() const { return view(); }
  friend bool operator==(const BranchName& a, std::string_view b) { return a.view() == b; }

 private:
  std::array<char, 9> chars_{};
  std::uint8_t size_ = 0;
};

struct BranchRecordData {
  std::int32_t rec0 = 0;
  BranchName name;
  std::int32_t xc = 0, yc = 0, kc = 0;
  std::int16_t dc = 0;
  BranchSlot slot;  // impedances, EMF, ratio (its node cells are not written)
  std::array<double, 9> val{};
  bool numbered = false;  // nb1 ... ne0 hold the node numbers (else their fields stay blank)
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
  // Whether every value of the records (one element's) fits its field.
  virtual bool branches_fit(std::span<const BranchRecordData> branches) = 0;
  // Appends records whose values fit.
  virtual void append_branches(std::span<const BranchRecordData> branches) = 0;
  virtual int branch_count() = 0;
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

}  // namespace circuit
