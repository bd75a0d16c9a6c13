#include "circuit/element_models.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "model/parameter_file.h"
#include "platform/common/dos_text.h"
#include "platform/common/number_text.h"

namespace circuit {

double parameter_number(std::string_view text) { return leading_number(text); }

namespace {

enum class Plain { decimal, blank, other };

// A plain decimal: blanks, an optional sign, at most 15 digits with at most one point among or
// after them, blanks. Its digits m and the 10^k of its decimals are exact doubles, so m / 10^k,
// rounded once, is the nearest double to the text: what the general reading gives. A blank text
// reads as 0 and is no number.
Plain plain_decimal(std::string_view text, double& value) {
  static constexpr std::array<double, 16> kPowers = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = 0;
  while (i < text.size() && dos_text::is_blank(text[i])) ++i;
  if (i == text.size()) {
    value = 0.0;
    return Plain::blank;
  }
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::uint64_t digits = 0;
  int count = 0, decimals = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (++count > 15) return Plain::other;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (count == 0) return Plain::other;
  for (; i < text.size(); ++i)
    if (!dos_text::is_blank(text[i])) return Plain::other;
  const double v = static_cast<double>(digits) / kPowers[static_cast<std::size_t>(decimals)];
  value = negative ? -v : v;
  return Plain::decimal;
}

}  // namespace

void read_parameter_numbers(ElementInput& in) {
  in.finite = 0;
  for (std::size_t n = 0; n < in.text.size(); ++n) {
    const Plain plain = plain_decimal(in.text[n], in.p[n]);
    if (plain == Plain::decimal) in.finite |= static_cast<std::uint16_t>(1u << n);
    if (plain != Plain::other) continue;
    // The value leading_number gives and the test of is_finite_number, from one reading.
    const NumberText number = read_number_text(in.text[n]);
    in.p[n] = number.value;
    if (number.number && number.whole && std::isfinite(number.value)) in.finite |= static_cast<std::uint16_t>(1u << n);
  }
}

double root(double x) { return x < 0.0 ? 0.0 : std::sqrt(x); }

void set_emf(BranchSlot& slot, double magnitude, double angle) {
  slot.er = magnitude * std::cos(angle);
  slot.ei = magnitude * std::sin(angle);
}

std::string winding_scheme(std::string_view text) { return winding_scheme_text(text.substr(0, 9)); }

int branch_count(int kind) {
  if (kind == 4 || kind == 5 || kind == 6) return 6;
  if (kind == 9) return 3;
  return 1;
}

namespace {

const double kSqrt3 = std::sqrt(3.0);

// The parameter rows each model reads, per kind, with the captions of the shipped netshort.tbl.
// "(резерв)" rows are not shown there; the sets of the masks that enter them give them a meaning.
namespace system_row {                          // kind 1
inline constexpr std::size_t kReserve1 = 1;     // (резерв)
inline constexpr std::size_t kVoltage = 2;      // Uср,кВ
inline constexpr std::size_t kEmfAngle = 3;     // Угол E,°
inline constexpr std::size_t kCurrent3 = 4;     // Iк(3),кА
inline constexpr std::size_t kReserve5 = 5;     // (резерв)
inline constexpr std::size_t kCurrent1 = 6;     // Iк(1),кА
inline constexpr std::size_t kReserve7 = 7;     // (резерв)
inline constexpr std::size_t kReserve8 = 8;     // (резерв)
inline constexpr std::size_t kReserve9 = 9;     // (резерв)
inline constexpr std::size_t kReserve10 = 10;   // (резерв)
inline constexpr std::size_t kReserve11 = 11;   // (резерв)
inline constexpr std::size_t kReserve12 = 12;   // (резерв)
inline constexpr std::size_t kPeakFactor = 13;  // Куд
}  // namespace system_row

namespace line_row {                          // kinds 2 and 10
inline constexpr std::size_t kLength = 6;     // L,км
inline constexpr std::size_t kR1 = 9;         // r1,Ом/км
inline constexpr std::size_t kX1 = 10;        // x1,Ом/км
inline constexpr std::size_t kR0 = 11;        // r0,Ом/км
inline constexpr std::size_t kX0 = 12;        // x0,Ом/км
inline constexpr std::size_t kCircuits = 13;  // Nцепей
}  // namespace line_row

namespace machine_row {                        // kinds 7, 12 and 13: captions of 7 | 12 | 13
inline constexpr std::size_t kPower = 2;       // Pном,МВт | Pном,кВт | Q,квар
inline constexpr std::size_t kVoltage = 3;     // Uном,кВ
inline constexpr std::size_t kCosPhi = 4;      // cosф | cosф | (резерв)
inline constexpr std::size_t kXd = 5;          // x"d,о.е.
inline constexpr std::size_t kX2 = 6;          // x2,о.е.
inline constexpr std::size_t kEfficiency = 7;  // (резерв) | КПД,% | (резерв)
inline constexpr std::size_t kReserve9 = 9;    // (резерв)
inline constexpr std::size_t kTa = 10;         // Ta,с
inline constexpr std::size_t kReserve11 = 11;  // (резерв): kind 7 the load current, per unit
inline constexpr std::size_t kEmfAngle = 14;   // Угол E,°
}  // namespace machine_row

namespace reactor_row {                      // kind 8, and kind 9 with its coupling row
inline constexpr std::size_t kCurrent = 2;   // Iном,А
inline constexpr std::size_t kX = 3;         // X,Ом
inline constexpr std::size_t kLosses = 4;    // Pпот,кВт
inline constexpr std::size_t kCoupling = 5;  // Kсв (kind 9)
}  // namespace reactor_row

namespace motor_row {                             // kind 11
inline constexpr std::size_t kPower = 2;          // Pном,кВт
inline constexpr std::size_t kVoltage = 3;        // Uном,кВ
inline constexpr std::size_t kSlip = 4;           // sном,%
inline constexpr std::size_t kCosPhi = 5;         // cosф,%
inline constexpr std::size_t kEfficiency = 6;     // КПД,о.е.
inline constexpr std::size_t kStartCurrent = 7;   // Iп/Iн
inline constexpr std::size_t kStartTorque = 8;    // Mп/Mн
inline constexpr std::size_t kEmfAngle = 9;       // Угол E,°
inline constexpr std::size_t kTimeConstant = 10;  // T,с
}  // namespace motor_row

namespace per_unit_row {                        // kind 14
inline constexpr std::size_t kBasePower = 2;    // Sб,МВА
inline constexpr std::size_t kBaseVoltage = 3;  // Uб,кВ
inline constexpr std::size_t kR1 = 5;           // r1,о.е.
inline constexpr std::size_t kX1 = 6;           // x1,о.е.
inline constexpr std::size_t kR2 = 7;           // r2,о.е.
inline constexpr std::size_t kX2 = 8;           // x2,о.е.
inline constexpr std::size_t kR0 = 9;           // r0,о.е.
inline constexpr std::size_t kX0 = 10;          // x0,о.е.
inline constexpr std::size_t kEmf = 11;         // E,о.е.
inline constexpr std::size_t kEmfAngle = 12;    // Угол E,°
}  // namespace per_unit_row

namespace fault_point_row {                  // kind 63
inline constexpr std::size_t kDuration = 2;  // t,с
}  // namespace fault_point_row

void set_all(BranchSlot& b, double r, double x) {
  b.r1 = b.r2 = b.r0 = r;
  b.x1 = b.x2 = b.x0 = x;
}

// Angle of a source's EMF: the given row in degrees when it is entered, else the default.
double emf_angle(const ElementInput& in, std::size_t row, double otherwise) {
  return (in.ind & row_bit(row)) != 0 ? in.p[row] * kDegreesToRadians : otherwise;
}

// Kind 1: X from the short-circuit currents (or the other two sets); R/X from the peak factor.
//   k = sqrt((ln(kappa - 1) / pi)^2 + 1); X1 = U / (sqrt3 k I3); X0 = sqrt3 U / (k I1) - 2 X1
ModelResult power_system(const ElementInput& in, BranchSet& set) {
  using namespace system_row;
  const auto& p = in.p;
  BranchSlot& b = set.slots[0];
  const double u = p[kVoltage];
  set_emf(b, u / kSqrt3, emf_angle(in, kEmfAngle, 0.0));
  const double ln = std::log(p[kPeakFactor] - 1.0);
  const double k = std::sqrt(square(ln / kPi) + 1.0);
  // The set of rows 4 to 12 entered.
  constexpr unsigned kSetRows = row_bit(kPeakFactor) - row_bit(kCurrent3);
  static_assert(kSetRows == 0x1FF0);
  switch (in.ind & kSetRows) {
    case row_bit(kCurrent3) | row_bit(kCurrent1):
    case row_bit(kCurrent3) | row_bit(kReserve5) | row_bit(kCurrent1):
      b.x1 = b.x2 = u / (kSqrt3 * k * p[kCurrent3]);
      b.x0 = kSqrt3 * u / (k * p[kCurrent1]) - b.x1 - b.x2;
      // I(1) above 1.5 I(3): a negative zero-sequence reactance, which no network has.
      if (b.x0 < 0) return ModelResult::data_error;
      break;
    case row_bit(kReserve7) | row_bit(kReserve8) | row_bit(kReserve9):
      b.x1 = b.x2 = 1000.0 * k * p[kReserve5];
      b.x0 = 1000.0 * b.x1;
      break;
    case row_bit(kReserve10) | row_bit(kReserve11) | row_bit(kReserve12):
      b.x1 = b.x2 = 0.001 * p[kReserve1] * square(p[kReserve7]);
      b.x0 = 1000.0 * b.x1;
      break;
    default: return ModelResult::data_error;
  }
  b.r1 = b.r2 = -b.x1 * ln / kPi;
  b.r0 = -b.x0 * ln / kPi;
  return ModelResult::ok;
}

// Kinds 2 and 10: per-kilometre values times the length, over the parallel circuits.
ModelResult line(const ElementInput& in, BranchSet& set) {
  using namespace line_row;
  constexpr unsigned kImpedanceRows = row_bit(kR1) | row_bit(kX1) | row_bit(kR0) | row_bit(kX0);
  if ((in.ind & kImpedanceRows) != kImpedanceRows) return ModelResult::data_error;
  const auto& p = in.p;
  BranchSlot& b = set.slots[0];
  const double l = p[kLength];
  const double c = p[kCircuits];
  b.r1 = b.r2 = p[kR1] * l / c;
  b.x1 = b.x2 = p[kX1] * l / c;
  b.r0 = p[kR0] * l / c;
  b.x0 = p[kX0] * l / c;
  return ModelResult::ok;
}

// Rows 9 and 10 select the resistance: row 10 (Ta) entered, row 9 not.
bool time_constant_row(const ElementInput& in) {
  using namespace machine_row;
  return (in.ind & (row_bit(kReserve9) | row_bit(kTa))) == row_bit(kTa);
}

// The EMF of kinds 12 and 13 with row 11 entered.
double machine_emf_from_load(const ElementInput& in) {
  using namespace machine_row;
  const auto& p = in.p;
  return root(square(p[kTa] * p[kPower]) +
              square(p[kTa] * root(1.0 - square(p[kPower])) + p[kVoltage] * p[kReserve9] * p[kReserve11] / p[kTa]));
}

// Kind 7: X = x''.U^2.cos(phi) / P; R = X2 / (omega Ta); E'' = sqrt(cos^2 + (sin + x'' i)^2).
ModelResult generator(const ElementInput& in, BranchSet& set) {
  using namespace machine_row;
  const auto& p = in.p;
  BranchSlot& b = set.slots[0];
  b.x1 = p[kXd] * square(p[kVoltage]) * p[kCosPhi] / p[kPower];
  b.x2 = p[kX2] * square(p[kVoltage]) * p[kCosPhi] / p[kPower];
  b.x0 = 1000.0 * b.x1;
  if (!time_constant_row(in)) return ModelResult::data_error;
  b.r1 = b.r2 = b.x2 / (kAngularFrequency * p[kTa]);
  b.r0 = 1000.0 * b.r1;
  const double i = (in.ind & row_bit(kReserve11)) != 0 ? p[kReserve11] : 1.0;
  const double e = root(square(p[kCosPhi]) + square(root(1.0 - square(p[kCosPhi])) + p[kXd] * i));
  set_emf(b, e * p[kVoltage] / kSqrt3, emf_angle(in, kEmfAngle, kDefaultEmfAngle));
  return ModelResult::ok;
}

// Kind 8: X in ohm; R = 1000 P / I^2 from the losses per phase.
ModelResult reactor(const ElementInput& in, BranchSet& set) {
  using namespace reactor_row;
  const auto& p = in.p;
  set_all(set.slots[0], 1000.0 * p[kLosses] / square(p[kCurrent]), p[kX]);
  return ModelResult::ok;
}

// Kind 9: the star of the two coupled arms (-q X at the common terminal, (1 + q) X in each arm)
// as a triangle; the side between the arm terminals is negative for 0 < q < 1.
ModelResult split_reactor(const ElementInput& in, BranchSet& set) {
  using namespace reactor_row;
  const auto& p = in.p;
  const double q = p[kCoupling];
  const double r = 1000.0 * p[kLosses] / (4.0 * square(p[kCurrent]));
  set_all(set.slots[0], (1.0 - q) * r, (1.0 - q) * p[kX]);
  set_all(set.slots[2], (1.0 - q) * r, (1.0 - q) * p[kX]);
  set_all(set.slots[1], (q - 1.0 / q) * r, (q - 1.0 / q) * p[kX]);
  return ModelResult::ok;
}

// Kind 11: per-unit r and x from slip, starting current and torque, on the base impedance
// 10 U^2 cos(phi)[%] eta / P[kW]; no zero-sequence path.
ModelResult motor(const ElementInput& in, BranchSet& set) {
  using namespace motor_row;
  const auto& p = in.p;
  BranchSlot& b = set.slots[0];
  const double r = 0.01 * p[kSlip] +
                   1.0368 * p[kStartTorque] * p[kEfficiency] / (square(p[kStartCurrent]) * (1.0 - 0.01 * p[kSlip]));
  const double x = root(1.0 / square(p[kStartCurrent]) - square(r));
  const double s = 10.0 * square(p[kVoltage]) * p[kCosPhi] * p[kEfficiency] / p[kPower];
  b.r1 = b.r2 = r * s;
  b.x1 = b.x2 = x * s;
  b.r0 = 1000.0 * b.r1;
  b.x0 = 1000.0 * b.x1;
  b.ne0 = 0;
  set_emf(b, p[kVoltage] / kSqrt3, emf_angle(in, kEmfAngle, kDefaultEmfAngle));
  set.val[1] = p[kTimeConstant];
  return ModelResult::ok;
}

// Kind 12: a synchronous motor on the base 10 U^2 cos(phi) eta[%] / P[kW].
ModelResult rotating_machine(const ElementInput& in, BranchSet& set) {
  using namespace machine_row;
  const auto& p = in.p;
  BranchSlot& b = set.slots[0];
  b.x1 = 10.0 * p[kXd] * square(p[kVoltage]) * p[kCosPhi] * p[kEfficiency] / p[kPower];
  b.x2 = 10.0 * p[kX2] * square(p[kVoltage]) * p[kCosPhi] * p[kEfficiency] / p[kPower];
  b.x0 = 1000.0 * b.x1;
  if (!time_constant_row(in)) return ModelResult::data_error;
  b.r1 = b.r2 = b.x2 / (kAngularFrequency * p[kTa]);
  b.r0 = 1000.0 * b.r1;
  const double e = (in.ind & row_bit(kReserve11)) != 0
                       ? machine_emf_from_load(in)
                       : root(square(p[kCosPhi]) + square(root(1.0 - square(p[kCosPhi])) + p[kXd]));
  set_emf(b, e * p[kVoltage] / kSqrt3, emf_angle(in, kEmfAngle, kDefaultEmfAngle));
  return ModelResult::ok;
}

// Kind 13: X = 1000 x'' U^2 / Q[kvar]; E'' = 1 + x''.
ModelResult synchronous_compensator(const ElementInput& in, BranchSet& set) {
  using namespace machine_row;
  const auto& p = in.p;
  BranchSlot& b = set.slots[0];
  b.x1 = 1000.0 * p[kXd] * square(p[kVoltage]) / p[kPower];
  b.x2 = 1000.0 * p[kX2] * square(p[kVoltage]) / p[kPower];
  b.x0 = 1000.0 * b.x1;
  if (!time_constant_row(in)) return ModelResult::data_error;
  b.r1 = b.r2 = b.x2 / (kAngularFrequency * p[kTa]);
  b.r0 = 1000.0 * b.r1;
  const double e = (in.ind & row_bit(kReserve11)) != 0 ? machine_emf_from_load(in) : 1.0 + p[kXd];
  set_emf(b, e * p[kVoltage] / kSqrt3, emf_angle(in, kEmfAngle, kDefaultEmfAngle));
  return ModelResult::ok;
}

// Kind 14: per-unit values on the base U^2 / S.
ModelResult per_unit_element(const ElementInput& in, BranchSet& set) {
  using namespace per_unit_row;
  const auto& p = in.p;
  BranchSlot& b = set.slots[0];
  const double base = square(p[kBaseVoltage]) / p[kBasePower];
  b.r1 = p[kR1] * base;
  b.x1 = p[kX1] * base;
  b.r2 = p[kR2] * base;
  b.x2 = p[kX2] * base;
  b.r0 = p[kR0] * base;
  b.x0 = p[kX0] * base;
  set_emf(b, p[kEmf] * p[kBaseVoltage] / kSqrt3, p[kEmfAngle] * kDegreesToRadians);
  return ModelResult::ok;
}

bool set_is_finite(const BranchSet& set) {
  for (int j = 0; j < set.count; ++j) {
    const BranchSlot& b = set.slots[static_cast<std::size_t>(j)];
    for (const double v : {b.r1, b.x1, b.r2, b.x2, b.r0, b.x0, b.er, b.ei, b.ktr, b.kti})
      if (!std::isfinite(v)) return false;
  }
  for (const double v : set.val)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

ModelOutcome build_element_branches(const ElementInput& in, BranchSet& set) {
  set = BranchSet{};
  set.count = branch_count(in.kind);
  set.val[7] = 1.0;
  const auto t = in.cell;
  auto ends = [&](int slot, std::int32_t b, std::int32_t e) {
    BranchSlot& s = set.slots[static_cast<std::size_t>(slot)];
    s.nb1 = s.nb0 = b;
    s.ne1 = s.ne0 = e;
  };
  if (in.terminals == 1) {
    ends(0, 0, t[0]);
  } else if (in.terminals == 2) {
    ends(0, t[0], t[1]);
  } else if (in.terminals == 3) {
    ends(0, t[0], t[1]);
    ends(1, t[1], t[2]);
    ends(2, t[0], t[2]);
    ends(3, t[0], 0);
    ends(4, t[1], 0);
    ends(5, t[2], 0);
  }

  ModelOutcome outcome;
  switch (in.kind) {
    case 1: outcome.result = power_system(in, set); break;
    case 2:
    case 10: outcome.result = line(in, set); break;
    case 3: outcome = two_winding_transformer(in, set); break;
    case 4: outcome = split_winding_transformer(in, set); break;
    case 5:
    case 6: outcome = three_winding_transformer(in, set); break;
    case 7: outcome.result = generator(in, set); break;
    case 8: outcome.result = reactor(in, set); break;
    case 9: outcome.result = split_reactor(in, set); break;
    case 11: outcome.result = motor(in, set); break;
    case 12: outcome.result = rotating_machine(in, set); break;
    case 13: outcome.result = synchronous_compensator(in, set); break;
    case 14: outcome.result = per_unit_element(in, set); break;
    case 63: set.val[2] = in.p[fault_point_row::kDuration]; break;  // the fault duration; no impedance, no EMF
    default: break;                                                 // not modelled: the start values stay
  }
  if (outcome.result == ModelResult::ok && !set_is_finite(set)) outcome.result = ModelResult::data_error;
  return outcome;
}

}  // namespace circuit
