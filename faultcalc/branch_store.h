// What the fault calculation needs of its data files, so that the calculation itself can run
// over tables on disk or over records held in memory.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "model/complex.h"

namespace faultcalc {

// Numeric fields of a branch record that the calculation writes.
enum class BranchField {
  R1,
  X1,
  R2,
  X2,
  R0,
  X0,
  ER,
  EI,
  VAL3,
  VAL4,
  VAL5,
  VAL6,
  VAL7,
  VAL8,
  VAL9,
  VAL10,
  VAL11,
};
std::string_view branch_field_name(BranchField f);

// The fields of one branch record that the calculation reads.
struct BranchValues {
  std::int32_t kc = 0;
  std::int16_t nb1 = 0, ne1 = 0, nb0 = 0, ne0 = 0;
  double r1 = 0, x1 = 0, r2 = 0, x2 = 0, r0 = 0, x0 = 0;
  double er = 0, ei = 0, ktr = 1, kti = 0;
  double val1 = 0, val2 = 0, val7 = 1;
};

using FieldValue = std::pair<BranchField, double>;

// The branch table walked in index order: record k = 0 ... count() - 1.
class BranchStore {
 public:
  virtual ~BranchStore() = default;
  virtual int count() = 0;
  virtual BranchValues read(int k) = 0;
  // Every record at once, as read(0) ... read(count() - 1) give them. The vector stays valid
  // until the next read_all; whether it shows the writes made meanwhile is the store's choice.
  virtual const std::vector<BranchValues>& read_all() {
    all_.resize(static_cast<std::size_t>(count()));
    for (std::size_t k = 0; k < all_.size(); ++k) all_[k] = read(static_cast<int>(k));
    return all_;
  }
  // Writes the fields into record k and writes the record back; false when a value does not
  // fit its field (nothing of the record is then changed).
  virtual bool write(int k, std::initializer_list<FieldValue> values) = 0;

 private:
  std::vector<BranchValues> all_;
};

// The node result table.
class NodeResultStore {
 public:
  virtual ~NodeResultStore() = default;
  virtual bool open() = 0;
  // Removes every record and appends the header record holding the node count.
  virtual void reset(int node_count) = 0;
  // Selects the table for appending; false when it cannot be selected (the caller shows
  // "Error select netshort.db3!").
  virtual bool select() = 0;
  // NODE of record 1.
  virtual int header_count() = 0;
  // false when a value does not fit its field (nothing is appended).
  virtual bool append(std::string_view key, int node, Complex v) = 0;
};

}  // namespace faultcalc
