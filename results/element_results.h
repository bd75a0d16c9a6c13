// The results of one element: its sequence and phase currents and voltages formed from the node
// voltages of the node result table, the popup rows that show them with the element checks, and
// the protocol lines written from the popup.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/complex.h"
#include "results/element_checks.h"
#include "scheme/form_dialog.h"

namespace results {

// The fields of one branch record that the results read.
struct BranchRow {
  std::int32_t record = 0;  // record number in the branch table
  std::int32_t rec0 = 0;
  std::int32_t kc = 0;
  std::int16_t dc = 0;
  double xc = 0, yc = 0;
  int nb1 = 0, ne1 = 0, nb0 = 0, ne0 = 0;
  Complex e{0, 0};  // ER, EI
  Complex z1{0, 0}, z2{0, 0}, z0{0, 0};
  Complex kt{1, 0};       // KTR, KTI
  Complex motor_e{0, 0};  // VAL3, VAL4
  Complex restore{0, 0};  // VAL5, VAL6: what the decay of the motors took from the current
  double val8 = 0, val9 = 0;
  Complex val10_11{0, 0};  // VAL10, VAL11
  int kind() const { return kc >> 8; }
};

// The tables as the results read them.
class ResultTables {
 public:
  virtual ~ResultTables() = default;
  virtual BranchRow branch(std::int32_t record) = 0;
  // The last record in index order (the fault marker), and the record after the given one in
  // index order (0 after the last).
  virtual std::int32_t last_branch() = 0;
  virtual std::int32_t next_branch(std::int32_t record) = 0;
  // Node result table: its record count, NODE of record 1, and FR, FI of a record.
  virtual std::int32_t node_records() = 0;
  virtual int node_count() = 0;
  virtual Complex node_value(std::int32_t record) = 0;
  // Parameter row n (PRM0 + n) of an element record, CP866, trailing blanks removed.
  virtual std::string element_text(std::int32_t record, int row) = 0;
  // The number at the start of that text (0 when there is none).
  virtual double element_number(std::int32_t record, int row) = 0;
};

// faultTab 0..3 -> faultKind 3, 2, 1, 11.
int fault_kind_of_tab(int fault_tab);

// Node result group of a sequence (0 zero, 1 positive, 2 negative) under a fault kind (0 for the
// pre-fault group); -1 when the kind has no such group.
int node_group(int fault_kind, int sequence);

// Slots of a row: the phase A sum and the positive, negative, zero sequence at the begin side,
// then the same four at the end side (kEnd + slot).
namespace result_slot {
inline constexpr std::size_t kBegin = 0;  // the first slot of the begin side
inline constexpr std::size_t kSum = 0;
inline constexpr std::size_t kPositive = 1;
inline constexpr std::size_t kNegative = 2;
inline constexpr std::size_t kZero = 3;
inline constexpr std::size_t kEnd = 4;    // the first slot of the end side
inline constexpr std::size_t kCount = 8;  // both sides
}  // namespace result_slot

struct ResultRow {
  std::array<Complex, result_slot::kCount> current{};
  // Fault kind (3): the current slots lack this much of the decayed motors' initial
  // contribution.
  std::array<Complex, result_slot::kCount> restore{};
  std::array<Complex, result_slot::kCount> voltage{};
  Complex upre{0, 0};
};

struct ElementResults {
  BranchRow element;          // the element's first branch record
  BranchRow last;             // the last branch read
  std::int32_t standing = 0;  // the branch record the table was left on
  int rows = 1;               // rows computed: 1, or 3 for the transformers and the split reactor
  std::array<ResultRow, 3> row{};
  int error = 0;  // non-zero: the zero-sequence results are missing (positioning code)
};

inline constexpr int kNoZeroSequenceRecord = 3;

ElementResults compute_element_results(ResultTables& tables, std::int32_t record, int fault_kind);

// Kinds 3 to 6: the transformers, whose popup starts with the winding row.
bool has_winding_row(int kind);

// Kinds 3 to 6: the row a winding name selects (В/B 0, С/C 1, Н/H 2), -1 for any other.
int winding_row(std::string_view label);

inline constexpr int kCurrents = 5;
inline constexpr int kVoltages = 6;
inline constexpr int kPopupRowsMax = 16;

struct PopupRequest {
  int fault_kind = 3;
  int result_mode = kCurrents;
  int k = 0;            // the row shown
  std::string winding;  // two characters (kinds 3 to 6)
  int fault_node = 0;   // F
  double t = 0;         // fault duration
  FaultMarkerValues marker;
  CableValues cable;
};

inline constexpr std::size_t kPopupColumns = 16;

struct Popup {
  // The rows as the popup shows them: a line whose characters go beyond the popup's width
  // shows its text up to its '=' and asterisks to the popup's edge.
  std::array<scheme::ParameterEntry, kPopupRowsMax> rows{};
  std::array<std::string, kPopupRowsMax> lines{};  // each row's whole text, as the protocol gets it
  int count = 0;
  std::string winding;                // the transformers: the winding whose values the rows show (CP866)
  std::vector<std::string> messages;  // CP866, shown before the popup
  std::vector<int> message_flags;
};

// The popup rows of row request.k (its slot 0 becomes phase B under (2) and (1,1)).
Popup build_popup(ElementResults& results, const PopupRequest& request);

// Degrees of a value's angle with the given value of pi, as a popup line shows it: an angle
// that rounds to 0 is 0, never -0.
double angle_degrees(Complex v, double pi);

// The protocol lines of a popup: nothing but the closing line when append is off. Lines end
// with CR LF. A transformer's first line names its winding after the element's name.
std::string protocol_lines(const Popup& popup, int result_mode, bool append, std::string_view marker_name,
                           int fault_kind, std::string_view element_name);

}  // namespace results
