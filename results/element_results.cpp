/*
 * Turns the node voltages of a fault calculation into the sequence currents and voltages of one
 * element, then into popup rows and protocol text. compute_element_results reads the element's
 * branch records, has compute_row fill one ResultRow per record or winding, and rearranges the
 * begin-side slots so that they hold terminal values. build_popup formats one of those rows and
 * passes its total current to element_checks, whose lines and messages join the popup. It also
 * writes into the results it is given, so they cannot be const. protocol_lines works from the
 * popup's whole lines, not from the rows cut to the popup's width.
 */
#include "results/element_results.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/common/cp866.h"

namespace results {

using scheme::ParameterEntry;

namespace {

// Values of BranchRow::kind(), the high byte of kc. three_rows and has_winding_row test a range,
// so 3 to 6 must stay contiguous.
constexpr int kTwoWinding = 3;
constexpr int kSplitWinding = 4;
constexpr int kThreeWinding = 5;
constexpr int kAutotransformer = 6;
constexpr int kSplitReactor = 9;
constexpr int kMotor = 11;
constexpr int kFaultMarker = 63;

// The two values of pi differ by about 4e-7, so a printed whole degree can differ between the
// lines only for an angle almost exactly on a half degree.
constexpr double kPiSequence = 3.141593;  // sequence and voltage lines
constexpr double kPiFault = 3.1415926;    // the fault current line
// 120 degrees in radians, as two thirds of kPiSequence.
constexpr double kPhaseTurn = 2.0943953333;

bool three_rows(int kind) { return (kind >= kTwoWinding && kind <= kAutotransformer) || kind == kSplitReactor; }
// A two-winding transformer is left out: it shows three rows but has one branch record, from which
// all three are formed.
bool own_branch_per_row(int kind) {
  return kind == kSplitWinding || kind == kThreeWinding || kind == kAutotransformer || kind == kSplitReactor;
}

Complex times(Complex a, Complex b) { return *complex_multiply(a.re, a.im, b.re, b.im); }
Complex plus(Complex a, Complex b) { return *complex_add(a.re, a.im, b.re, b.im); }
Complex minus(Complex a, Complex b) { return *complex_subtract(a.re, a.im, b.re, b.im); }
// The EMF adds to the voltage difference, as (u1 - u2 + e) / z: 10 and 8 over 1 + j1 give 1 - j1,
// and an EMF of 6 between zero voltages over j1 gives -j6.
Complex current_of(Complex u1, Complex u2, Complex e, Complex z) {
  return *branch_current(u1.re, u1.im, u2.re, u2.im, e.re, e.im, z.re, z.im);
}

// Node voltages of the node result table: node n of group g is record g·N + n + 1. Ground and
// records beyond the table read as 0.
class NodeVoltages {
 public:
  explicit NodeVoltages(ResultTables& t) : t_(t), n_(t.node_count()), records_(t.node_records()) {}
  // With N = 4, node 2 of group 1 is record 1·4 + 2 + 1 = 7. Group -1, the answer of node_group
  // for a missing group, gives a record below 2 for nodes up to N and so reads as 0. The node must
  // not exceed N, because the check covers the whole table and not the group.
  Complex at(int group, int node) const {
    if (node == 0) return {0, 0};
    const std::int32_t record = group * n_ + node + 1;
    if (record < 2 || record > records_) return {0, 0};
    return t_.node_value(record);
  }
  // Whether the group holds the record of the node (the first node for ground).
  bool reachable(int group, int node) const {
    const std::int32_t record = group * n_ + std::max(node, 1) + 1;
    return n_ > 0 && record <= records_;
  }

 private:
  ResultTables& t_;
  int n_;
  std::int32_t records_;
};

// The fault marker's Z1 under the unbalanced kinds, the network's impedance at F when the fault
// starts: U_pre over the initial three-phase current, U_pre / Z1 plus what the motors' decay took
// from it (VAL5, VAL6).
Complex initial_z1(const BranchRow& marker) {
  // Without a motor share, or where a division by zero would follow, the stored Z1 stands.
  // Example: U_pre = 10 and Z1 = j1 give -j10; a share of -j2.5 makes it -j12.5, so the result is
  // j0.8.
  if (c_is_zero(marker.restore) || c_is_zero(marker.z1)) return marker.z1;
  const Complex initial = plus(c_div(marker.e, marker.z1), marker.restore);
  return c_is_zero(initial) ? marker.z1 : c_div(marker.e, initial);
}

// Sequence values of one branch row. False when the zero-sequence group is missing.
bool compute_row(const BranchRow& b, int k, int fault_kind, const NodeVoltages& nodes, ResultRow& row) {
  using namespace result_slot;
  // The sums below are built by addition and need zeroed slots. When the function returns false,
  // the row holds nothing but upre.
  row = ResultRow{};
  const Complex kt = b.kt;
  const Complex kt_conj = c_conj(kt);
  // Rows 0 and 1 take the pre-fault voltage at the begin node, row 2 at the end node. A grounded
  // begin node moves every row to the end node.
  row.upre = nodes.at(0, b.nb1 != 0 && k < 2 ? b.nb1 : b.ne1);
  const bool with_zero = fault_kind == 1 || fault_kind == 11;
  const bool with_negative = with_zero || fault_kind == 2;
  if (with_zero) {
    const int g = node_group(fault_kind, 0);
    // Tested before any value is used, since at() would turn missing records into zeros that look
    // like results.
    if (!nodes.reachable(g, b.nb1)) return false;
    // The zero sequence takes the ratio's magnitude without its angle. With voltages 3 and 1,
    // ratio 2 and Z0 = 1, the begin current is (3 - 1·2)/1 = 1 and the end current 1·2 = 2.
    const double m = c_abs(kt);
    const Complex ub = b.nb0 != 0 ? nodes.at(g, b.nb1) : Complex{0, 0};
    const Complex ue = b.ne0 != 0 ? nodes.at(g, b.ne1) : Complex{0, 0};
    const Complex ue_m{ue.re * m, ue.im * m};
    const Complex through = current_of(ub, ue_m, {0, 0}, b.z0);
    // A side whose zero-sequence end the winding scheme grounds (a delta, an ungrounded star)
    // closes the zero sequence inside the winding: its lines carry none.
    const Complex i0 = b.nb1 != 0 && b.nb0 == 0 ? Complex{0, 0} : through;
    // The test needs both numbers: a side that is ground in the positive sequence too (node 0)
    // keeps the through current, and a side closed only in the zero sequence gets 0 while the
    // other side still carries its share.
    const Complex i0_m = b.ne1 != 0 && b.ne0 == 0 ? Complex{0, 0} : Complex{through.re * m, through.im * m};
    row.voltage[kZero] = ub;
    row.voltage[kEnd + kZero] = ue_m;
    row.current[kZero] = i0;
    row.current[kEnd + kZero] = i0_m;
    // The sums are assigned here and added to by the later sequences, so the zero sequence has to
    // come first.
    row.current[kSum] = i0;
    row.current[kEnd + kSum] = i0_m;
    row.voltage[kSum] = ub;
    row.voltage[kEnd + kSum] = ue_m;
  }
  auto add_sums = [&row](Complex ib, Complex ie, Complex ub, Complex ue) {
    row.current[kSum] = plus(row.current[kSum], ib);
    row.current[kEnd + kSum] = plus(row.current[kEnd + kSum], ie);
    row.voltage[kSum] = plus(row.voltage[kSum], ub);
    row.voltage[kEnd + kSum] = plus(row.voltage[kEnd + kSum], ue);
  };
  // The negative sequence turns the opposite way through the winding group: the end voltage is
  // referred with conj(KT) and the current with KT, the reverse of the positive sequence below. No
  // EMF acts in it.
  if (with_negative) {
    const int g = node_group(fault_kind, 2);
    const Complex ub = nodes.at(g, b.nb1);
    const Complex ue = nodes.at(g, b.ne1);
    row.voltage[kNegative] = ub;
    row.voltage[kEnd + kNegative] = ue;
    const Complex i2 = current_of(ub, times(ue, kt_conj), {0, 0}, b.z2);
    row.current[kNegative] = i2;
    row.current[kEnd + kNegative] = times(i2, kt);
    add_sums(row.current[kNegative], row.current[kEnd + kNegative], ub, ue);
  }
  const int g = node_group(fault_kind, 1);
  const Complex ub = nodes.at(g, b.nb1);
  const Complex ue = nodes.at(g, b.ne1);
  row.voltage[kPositive] = ub;
  row.voltage[kEnd + kPositive] = ue;
  const Complex e = b.kind() == kMotor && fault_kind == 3 ? b.motor_e : b.e;
  const Complex z1 = b.kind() == kFaultMarker && fault_kind != 3 ? initial_z1(b) : b.z1;
  const Complex i1 = current_of(ub, times(ue, kt), e, z1);
  row.current[kPositive] = i1;
  row.current[kEnd + kPositive] = times(i1, kt_conj);
  add_sums(row.current[kPositive], row.current[kEnd + kPositive], ub, ue);
  // Only the positive sequence exists under (3), so the sum and the positive slot get the same
  // share. The end side goes through conj(KT), like the current it belongs to.
  if (fault_kind == 3) {
    row.restore[kSum] = row.restore[kPositive] = b.restore;
    row.restore[kEnd + kSum] = row.restore[kEnd + kPositive] = times(b.restore, kt_conj);
  }
  return true;
}

// The text of a line as the popup shows it: trailing blanks beyond its width draw nothing; a
// line whose characters go further shows its label and asterisks.
std::string popup_text(std::string_view line) {
  // "Ua1=10561.0/    0 " has its last character at index 16, one past the popup, so it becomes
  // "Ua1=" and twelve asterisks.
  const std::size_t last = line.find_last_not_of(' ');
  if (last == std::string_view::npos || last < kPopupColumns) return std::string(line);
  // Without a '=' among the first 15 characters 15 are kept, so at least one asterisk marks the
  // cut.
  const std::size_t sign = line.find('=');
  const std::size_t keep = sign < kPopupColumns - 1 ? sign + 1 : kPopupColumns - 1;
  return std::string(line.substr(0, keep)) + std::string(kPopupColumns - keep, '*');
}

// Both copies leave the last byte alone; the terminator of text comes from the reset entry,
// because memcpy adds none.
void set_row(ParameterEntry& row, const char* format, std::string_view text) {
  row = ParameterEntry{};
  std::strncpy(row.format, format, sizeof row.format - 1);
  const std::size_t n = std::min(text.size(), sizeof row.text - 1);
  std::memcpy(row.text, text.data(), n);
}

}  // namespace

bool has_winding_row(int kind) { return kind >= kTwoWinding && kind <= kAutotransformer; }

int fault_kind_of_tab(int fault_tab) {
  switch (fault_tab) {
    case 0: return 3;
    case 1: return 2;
    case 2: return 1;
    case 3: return 11;
    default: return 3;
  }
}

// Within a fault kind the zero sequence comes first, then the negative, then the positive. Under
// kinds 1 and 11 any sequence other than 0 and 2 counts as positive.
int node_group(int fault_kind, int sequence) {
  switch (fault_kind) {
    case 0: return sequence == 1 ? 0 : -1;
    case 3: return sequence == 1 ? 1 : -1;
    case 2: return sequence == 2 ? 2 : sequence == 1 ? 3 : -1;
    case 1: return sequence == 0 ? 4 : sequence == 2 ? 5 : 6;
    case 11: return sequence == 0 ? 7 : sequence == 2 ? 8 : 9;
    default: return -1;
  }
}

// The record must be the element's first branch, as the others are found by stepping on in index
// order. After an error, last and standing keep their defaults, so error has to be checked before
// they are used.
ElementResults compute_element_results(ResultTables& tables, std::int32_t record, int fault_kind) {
  ElementResults r;
  const NodeVoltages nodes(tables);
  r.element = tables.branch(record);
  const int kind = r.element.kind();
  const int total = three_rows(kind) ? 3 : 1;
  BranchRow b = r.element;
  std::int32_t standing = record;
  for (int k = 0; k < total; ++k) {
    if (k > 0 && own_branch_per_row(kind)) {
      const std::int32_t next = tables.next_branch(standing);
      // If the index ends early, rows stays below 3 and the terminal currents are not formed.
      if (next == 0) break;
      standing = next;
      b = tables.branch(standing);
    }
    if (!compute_row(b, k, fault_kind, nodes, r.row[static_cast<std::size_t>(k)])) {
      r.error = kNoZeroSequenceRecord;
      return r;
    }
    r.rows = k + 1;
  }
  r.last = b;
  r.standing = standing;

  // All three rows were computed from the same record. Row 2 stands for the low-voltage side, so
  // its begin slots, which the popup reads for currents, take the end-side values of row 0.
  if (kind == kTwoWinding) {
    ResultRow& end = r.row[2];
    for (std::size_t j = result_slot::kBegin; j < result_slot::kEnd; ++j) {
      end.current[j] = r.row[0].current[result_slot::kEnd + j];
      end.restore[j] = r.row[0].restore[result_slot::kEnd + j];
      end.voltage[j] = r.row[0].voltage[result_slot::kEnd + j];
    }
  } else if (own_branch_per_row(kind) && r.rows == 3) {
    // Terminal currents: terminal 0 through branches 0 and 2, terminal 1 through branch 1 less
    // what branch 0 delivers, terminal 2 what branches 1 and 2 deliver.
    const std::array<ResultRow, 3> before = r.row;
    // Branch currents 1, 2 and 3 with ratio 1 become terminal currents 1 + 3 = 4, 2 - 1 = 1 and 2
    // + 3 = 5. Voltages and the end slots keep the values of each row's own branch.
    for (auto slots : {&ResultRow::current, &ResultRow::restore}) {
      for (std::size_t j = result_slot::kBegin; j < result_slot::kEnd; ++j) {
        (r.row[0].*slots)[j] = plus((before[0].*slots)[j], (before[2].*slots)[j]);
        (r.row[1].*slots)[j] = minus((before[1].*slots)[j], (before[0].*slots)[result_slot::kEnd + j]);
        (r.row[2].*slots)[j] = plus((before[1].*slots)[result_slot::kEnd + j],
                                    (before[2].*slots)[result_slot::kEnd + j]);
      }
    }
  }
  return r;
}

int winding_row(std::string_view label) {
  if (label.empty()) return -1;
  // The cast matters where char is signed: the CP866 letters would be negative there and match no
  // case.
  switch (static_cast<unsigned char>(label[0])) {
    case 0x82:
    case 'B': return 0;  // В
    case 0x91:
    case 'C': return 1;  // С
    case 0x8D:
    case 'H': return 2;  // Н
    default: return -1;
  }
}

double angle_degrees(Complex v, double pi) {
  // An exact zero imaginary part is settled here, so a negative real value gives 180 even when
  // that zero is signed, where atan2 could give -180. A zero value gets angle 0.
  if (v.im == 0.0) return v.re < 0.0 ? 180.0 : 0.0;
  const double degrees = std::atan2(v.im, v.re) * 180.0 / pi;
  // Half a degree is included because "%.0f" prints -0.5 as "-0".
  return std::fabs(degrees) <= 0.5 ? 0.0 : degrees;
}

Popup build_popup(ElementResults& results, const PopupRequest& req) {
  using namespace result_slot;
  Popup p;
  const int kind = results.element.kind();
  const std::size_t k = static_cast<std::size_t>(std::clamp(req.k, 0, 2));
  ResultRow& row = results.row[k];
  const BranchRow& last = results.last;
  // Lines under the keep rule stay when the fault is at an end of the last branch read, or under
  // (3) for every element.
  const bool keep = req.fault_node == last.nb1 || req.fault_node == last.ne1 || req.fault_kind == 3;
  auto add = [&](const char* format, std::string_view text, bool keep_rule) {
    if (p.count >= kPopupRowsMax) return;
    const auto r = static_cast<std::size_t>(p.count);
    set_row(p.rows[r], format, popup_text(text));
    p.lines[r] = text;
    // A dropped line has already been written at index count and is overwritten by the next one,
    // so readers must stop at count.
    if (!keep_rule || keep) ++p.count;
  };
  std::string text;
  if (has_winding_row(kind)) {
    // The label takes 14 columns, so a winding name of two characters fills the 16 of the popup
    // exactly.
    add("%2s", std::string("Обмотка:      "_cp.view()) + req.winding, false);
    p.winding = req.winding;
  }
  const bool currents = req.result_mode == kCurrents;
  const bool voltages = req.result_mode == kVoltages;
  if (currents) add("", "  Ток   кА/град. "_cp.view(), false);
  if (voltages) add("", "Напр-е кВ/град. "_cp.view(), false);
  // The sequences the fault kind has: (3) the positive, (2) also the negative, the others all three.
  const std::size_t shown = req.fault_kind == 3 ? kPositive : req.fault_kind == 2 ? kNegative : kZero;
  const std::size_t s = last.nb1 != 0 && k != 2 ? kBegin : kEnd;  // the side the voltages show
  for (std::size_t slot = kPositive; slot <= shown; ++slot) {
    const int number = static_cast<int>(slot % 3);  // Ia1, Ia2, Ia0
    if (currents) {
      const Complex v = row.current[slot];
      if (format_row(text, "Ia%d=%6.2f/%5.0f ", number, c_abs(v), angle_degrees(v, kPiSequence))) add("", text, false);
    } else if (voltages) {
      const Complex v = row.voltage[s + slot];
      if (format_row(text, "Ua%d=%5.1f/%5.0f ", number, c_abs(v), angle_degrees(v, kPiSequence))) add("", text, false);
    }
  }
  if (currents) {
    if (req.fault_kind == 2 || req.fault_kind == 11) {
      // Phase B is a²·I1 + a·I2 + I0. With I1 = 1 and I2 = -1 the phase A sum would be 0, while
      // phase B is -j√3. It is formed from the sequence slots and not from the old sum, so
      // building the popup again from the same results gives the same value.
      const Complex a{std::cos(kPhaseTurn), std::sin(kPhaseTurn)};
      const Complex a2 = c_conj(a);
      const Complex b1 = times(a2, row.current[kPositive]);
      const Complex b2 = times(a, row.current[kNegative]);
      row.current[kSum] = plus(plus(row.current[kZero], b1), b2);
    }
    const Complex i = row.current[kSum];
    // "Iк =%6.2f/%5.0f " with the Cyrillic к.
    if (format_row(text, "I\xAA =%6.2f/%5.0f ", c_abs(i), angle_degrees(i, kPiFault))) add("", text, true);
    CheckInputs in;
    in.fault_kind = req.fault_kind;
    in.kind = kind;
    in.current = c_abs(i);
    in.upre = row.upre;
    // With decayed motors, Ta and the peak are those of the current when the fault starts.
    const bool restoring = !c_is_zero(row.restore[kSum]);
    in.i1 = restoring ? plus(row.current[kPositive], row.restore[kPositive]) : row.current[kPositive];
    // i0 receives the total current of the line above, phase B under (2) and (1,1), and not the
    // zero-sequence slot.
    in.i0 = row.current[kSum];
    in.t = req.t;
    // Added as complex numbers before the magnitude is taken: -j2 and -j0.5 give 2.5. Without a
    // motor share initial keeps its default.
    if (restoring) in.initial = c_abs(plus(i, row.restore[kSum]));
    in.fault_node = req.fault_node;
    in.nb1 = last.nb1;
    in.ne1 = last.ne1;
    in.marker = req.marker;
    in.cable = req.cable;
    CheckResult checks = element_checks(in);
    for (const CheckLine& line : checks.lines) add("", line.text, line.keep_rule);
    p.messages = std::move(checks.messages);
    p.message_flags = std::move(checks.message_flags);
  } else if (voltages) {
    // The voltage total stays the phase A sum under every fault kind, and no element checks run in
    // this mode.
    const Complex v = row.voltage[s + kSum];
    if (format_row(text, "Ua =%5.1f/%5.0f ", c_abs(v), angle_degrees(v, kPiSequence))) add("", text, false);
  }
  return p;
}

std::string protocol_lines(const Popup& popup, int result_mode, bool append, std::string_view marker_name,
                           int fault_kind, std::string_view element_name) {
  std::string out;
  if (append && popup.count > 1) {
    const std::string marker(marker_name), element(element_name);
    // A transformer's winding after the name: in currents two of the five blanks, in voltages
    // before the tabs; other elements' lines stay as they are.
    const std::string winding = popup.winding.empty() ? std::string("  ") : popup.winding;
    const std::string named = popup.winding.empty() ? std::string() : " " + popup.winding;
    const bool currents = result_mode == kCurrents;
    std::vector<char> line(256 + marker.size() + element.size());
    auto put = [&](int n) {
      // snprintf returns the length the text would have had, so it is limited to what the buffer
      // holds without its terminator; a negative result adds nothing.
      if (n > 0) out.append(line.data(), std::min(static_cast<std::size_t>(n), line.size() - 1));
    };
    const char* first_text = popup.lines[1].c_str();
    // " %8s%4dМ  %8s %2s  %s" and " %8s%4dМ  %8s%s\t\t\t %s", М Cyrillic.
    if (currents)
      put(std::snprintf(line.data(), line.size(), " %8s%4d\x8C  %8s %2s  %s\r\n", marker.c_str(), fault_kind,
                        element.c_str(), winding.c_str(), first_text));
    else
      put(std::snprintf(line.data(), line.size(), " %8s%4d\x8C  %8s%s\t\t\t %s\r\n", marker.c_str(), fault_kind,
                        element.c_str(), named.c_str(), first_text));
    for (int r = 2; r < popup.count; ++r) {
      const char* t = popup.lines[static_cast<std::size_t>(r)].c_str();
      if (currents) put(std::snprintf(line.data(), line.size(), "\t\t\t     %s\r\n", t));
      else put(std::snprintf(line.data(), line.size(), "\t\t\t\t\t\t %s\r\n", t));
    }
  }
  out += "\r\n";
  return out;
}

}  // namespace results
