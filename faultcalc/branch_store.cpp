/*
 * Translates BranchField values into the column names of the branch table, which DbBranchStore
 * uses to look up the fields it writes.
 */
#include "faultcalc/branch_store.h"

namespace faultcalc {

std::string_view branch_field_name(BranchField f) {
  switch (f) {
    case BranchField::R1: return "R1";
    case BranchField::X1: return "X1";
    case BranchField::R2: return "R2";
    case BranchField::X2: return "X2";
    case BranchField::R0: return "R0";
    case BranchField::X0: return "X0";
    case BranchField::ER: return "ER";
    case BranchField::EI: return "EI";
    case BranchField::VAL3: return "VAL3";
    case BranchField::VAL4: return "VAL4";
    case BranchField::VAL5: return "VAL5";
    case BranchField::VAL6: return "VAL6";
    case BranchField::VAL7: return "VAL7";
    case BranchField::VAL8: return "VAL8";
    case BranchField::VAL9: return "VAL9";
    case BranchField::VAL10: return "VAL10";
    case BranchField::VAL11: return "VAL11";
  }
  // Only a value outside the enumerators gets here, as by a cast; each enumerator has its own
  // case.
  return "";
}

}  // namespace faultcalc
