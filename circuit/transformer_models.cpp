#include <array>
#include <cmath>

#include "circuit/element_models.h"

namespace circuit {

namespace {

// The parameter rows each model reads, per kind, with the captions of the shipped netshort.tbl.
namespace transformer2_row {                  // kind 3
inline constexpr std::size_t kPower = 2;      // Sном,МВА
inline constexpr std::size_t kVoltage1 = 3;   // U1,кВ
inline constexpr std::size_t kVoltage2 = 4;   // U2,кВ
inline constexpr std::size_t kUk = 6;         // uк,%
inline constexpr std::size_t kLosses = 7;     // Pк,кВт
inline constexpr std::size_t kScheme = 8;     // Схема
inline constexpr std::size_t kR0 = 9;         // R0,мОм
inline constexpr std::size_t kX0 = 10;        // X0,мОм
inline constexpr std::size_t kNeutralR = 13;  // Rн,Ом
inline constexpr std::size_t kNeutralX = 14;  // Xн,Ом
}  // namespace transformer2_row

namespace split_transformer_row {              // kind 4
inline constexpr std::size_t kPower = 2;       // Sном,МВА
inline constexpr std::size_t kVoltageHv = 3;   // Uв,кВ
inline constexpr std::size_t kVoltageLv1 = 4;  // Uн1,кВ
inline constexpr std::size_t kVoltageLv2 = 5;  // Uн2,кВ
inline constexpr std::size_t kUkHvLv = 7;      // uкВН,%
inline constexpr std::size_t kUkLvLv = 8;      // uкНН,%
inline constexpr std::size_t kLosses = 9;      // Pк,кВт
inline constexpr std::size_t kScheme = 10;     // Схема
}  // namespace split_transformer_row

namespace transformer3_row {                  // kinds 5 and 6
inline constexpr std::size_t kPower = 2;      // Sном,МВА
inline constexpr std::size_t kVoltageHv = 3;  // Uв,кВ
inline constexpr std::size_t kVoltageMv = 4;  // Uс,кВ
inline constexpr std::size_t kVoltageLv = 5;  // Uн,кВ
inline constexpr std::size_t kUkHvMv = 7;     // uкВС,%
inline constexpr std::size_t kUkHvLv = 8;     // uкВН,%
inline constexpr std::size_t kUkMvLv = 9;     // uкСН,%
inline constexpr std::size_t kLosses = 10;    // Pк,кВт
inline constexpr std::size_t kScheme = 11;    // Схема
}  // namespace transformer3_row

bool has(const std::string& text, const char* literal) { return text.find(literal) != std::string::npos; }

void set_ratio(BranchSlot& b, double ratio, double angle) {
  b.ktr = ratio * std::cos(angle);
  b.kti = ratio * std::sin(angle);
}

// A winding pair of impedance z with the resistance share rho: R = rho z, X = sqrt(1 - rho^2) z.
void set_pair(BranchSlot& b, double rho, double z) {
  b.r1 = b.r2 = rho * z;
  b.x1 = b.x2 = root(1.0 - square(rho)) * z;
}

// A shunt to ground, the blocking factor times the impedance in every sequence.
void set_shunt(BranchSlot& b, double r, double x) {
  b.r1 = b.r2 = b.r0 = 1000.0 * r;
  b.x1 = b.x2 = b.x0 = 1000.0 * x;
}

void zero_as_positive(BranchSlot& b, double factor) {
  b.r0 = factor * b.r1;
  b.x0 = factor * b.x1;
}

// A grounded star with two deltas: the zero sequence runs from terminal 1 to ground in the pairs
// 0 and 2, and not at all between the two deltas.
void grounded_star_delta_delta(std::array<BranchSlot, kMaxSlots>& s) {
  for (int j = 0; j < 3; ++j) zero_as_positive(s[static_cast<std::size_t>(j)], 1.0);
  s[0].ne0 = 0;
  s[1].nb0 = s[1].ne0 = 0;
  s[2].ne0 = 0;
}

// An ungrounded star with two deltas: no zero-sequence path through the pairs at all.
void star_delta_delta(std::array<BranchSlot, kMaxSlots>& s) {
  for (int j = 0; j < 3; ++j) {
    zero_as_positive(s[static_cast<std::size_t>(j)], 1000.0);
    s[static_cast<std::size_t>(j)].nb0 = s[static_cast<std::size_t>(j)].ne0 = 0;
  }
}

void refer(BranchSlot& b, double ratio) {
  const double f = square(ratio);
  b.r1 *= f;
  b.r2 *= f;
  b.x1 *= f;
  b.x2 *= f;
}

// A triangle side from the star arms x and y at its ends and the arm o opposite it:
// Zx + Zy + Zx Zy / Zo. An opposite arm of 0 puts the star point on that terminal, and the side
// is open in the limit: 0 + j0, which the network leaves out.
double triangle_side(double x, double y, double o) { return o == 0.0 ? 0.0 : x + y + x * y / o; }

// No shunt to ground at a terminal: 0 + j0 in every sequence, and no zero-sequence end, so that a
// terminal no winding connects in the zero sequence gets no zero-sequence node of its own.
void no_shunt(BranchSlot& b) {
  b.r1 = b.r2 = b.r0 = 0.0;
  b.x1 = b.x2 = b.x0 = 0.0;
  b.nb0 = b.ne0 = 0;
}

}  // namespace

// Kind 3: R = Pk U1^2 / S^2 (Pk in kW, S in MVA), Z = uk U1^2 / S; the winding scheme grounds
// the zero-sequence ends of delta and ungrounded star windings and turns the ratio by k * 330
// degrees (k counts the windings: delta 1, star 2, then the second winding subtracted).
ModelOutcome two_winding_transformer(const ElementInput& in, BranchSet& set) {
  using namespace transformer2_row;
  const auto& p = in.p;
  ModelOutcome outcome;
  BranchSlot& b = set.slots[0];
  b.r1 = b.r2 = 0.001 * p[kLosses] * square(p[kVoltage1]) / square(p[kPower]);
  const double z = 0.01 * p[kUk] * square(p[kVoltage1]) / p[kPower];
  if (b.r1 > z) outcome.losses_exceed_impedance = true;
  b.x1 = b.x2 = root(square(z) - square(b.r1));
  // Z0 from rows 9 and 10 (milliohm, referred to terminal 1) when they are entered and not both
  // 0; otherwise Z0 = Z1.
  if ((in.ind & (row_bit(kR0) | row_bit(kX0))) != 0 && (p[kR0] != 0.0 || p[kX0] != 0.0)) {
    b.r0 = 0.001 * p[kR0];
    b.x0 = 0.001 * p[kX0];
  } else {
    b.r0 = b.r1;
    b.x0 = b.x1;
  }
  const std::string scheme = winding_scheme(in.text[kScheme]);
  int k = 0;  // a text that names no winding at terminal 1 starts from no shift
  if (has(scheme, "D/")) {
    b.nb0 = 0;
    k = 1;
  }
  if (has(scheme, "Y/")) {
    b.nb0 = 0;
    k = 2;
  }
  if (has(scheme, "Y0/")) {
    k = 2;
    b.r0 += 3.0 * p[kNeutralR];
    b.x0 += 3.0 * p[kNeutralX];
  }
  if (has(scheme, "/D")) {
    b.ne0 = 0;
    k -= 1;
  }
  if (has(scheme, "/Y")) {
    k -= 2;
    if (!has(scheme, "/Y0")) b.ne0 = 0;
  }
  set_ratio(b, p[kVoltage1] / p[kVoltage2], k * kAngle330);
  return outcome;
}

// Kind 4: star arms from uk HV-LV (P7) and uk between the halves (P8), turned into the triangle
// of slots 0-2 with shunts 3-5; slot 1 is referred to the voltage of the second half.
ModelOutcome split_winding_transformer(const ElementInput& in, BranchSet& set) {
  using namespace split_transformer_row;
  const auto& p = in.p;
  auto& s = set.slots;
  double a = 0.0;
  double b = 0.0;
  if (p[kUkLvLv] > 0.0) {
    a = (1.0 - p[kUkLvLv] / (4.0 * p[kUkHvLv])) * p[kUkHvLv];
    b = p[kUkLvLv] / 2.0;
  } else {
    a = 0.125 * p[kUkHvLv];
    b = 1.75 * p[kUkHvLv];
  }
  const double xa = a * 0.01 * square(p[kVoltageHv]) / p[kPower];
  const double xb = b * 0.01 * square(p[kVoltageHv]) / p[kPower];
  const double rho = 0.001 * p[kLosses] * square(p[kVoltageHv]) / (square(p[kPower]) * (xa + 0.5 * xb));
  set_pair(s[0], rho, 2.0 * xa + xb);
  set_pair(s[2], rho, 2.0 * xa + xb);
  set_pair(s[1], rho, xa != 0.0 ? 2.0 * xb + square(xb) / xa : 100.0 * xb);
  set_shunt(s[3], s[1].r1, s[1].x1);
  refer(s[1], p[kVoltageLv2] / p[kVoltageHv]);
  set_shunt(s[4], s[1].r1, s[1].x1);
  set_shunt(s[5], s[1].r1, s[1].x1);

  double phi = kAngle330;
  const std::string scheme = winding_scheme(in.text[kScheme]);
  bool known = false;
  if (has(scheme, "Y0/D/D")) {
    known = true;
    grounded_star_delta_delta(s);
  }
  if (has(scheme, "Y/D/D")) {
    known = true;
    star_delta_delta(s);
  }
  if (has(scheme, "D/D/D") || has(scheme, "Y/Y/Y")) {
    known = true;
    phi = 0.0;
    for (int j = 0; j < 3; ++j) zero_as_positive(s[static_cast<std::size_t>(j)], 1000.0);
  }
  if (!known) return {ModelResult::unknown_scheme, false};
  set_ratio(s[0], p[kVoltageHv] / p[kVoltageLv1], phi);
  set_ratio(s[1], p[kVoltageLv2] / p[kVoltageLv1], 0.0);
  set_ratio(s[2], p[kVoltageHv] / p[kVoltageLv2], phi);
  return {};
}

// Kinds 5 and 6: star arms from the three short-circuit voltages, the triangle
//   Z01 = Za + Zb + Za Zb / Zc, Z12 = Zb + Zc + Zb Zc / Za, Z02 = Za + Zc + Za Zc / Zb
// in slots 0-2 (a side opposite an arm of 0 is open), slot 1 referred to the voltage of
// terminal 2. The slots 3-5 at the terminals carry nothing: the windings have no path to ground
// of their own, whatever an arm is.
ModelOutcome three_winding_transformer(const ElementInput& in, BranchSet& set) {
  using namespace transformer3_row;
  const auto& p = in.p;
  auto& s = set.slots;
  const double a = 0.005 * (p[kUkHvMv] + p[kUkHvLv] - p[kUkMvLv]);
  const double b = 0.005 * (p[kUkHvMv] + p[kUkMvLv] - p[kUkHvLv]);
  const double c = 0.005 * (p[kUkHvLv] + p[kUkMvLv] - p[kUkHvMv]);
  const double za = a * square(p[kVoltageHv]) / p[kPower];
  const double zb = b * square(p[kVoltageHv]) / p[kPower];
  const double zc = c * square(p[kVoltageHv]) / p[kPower];
  const double rho = 0.001 * p[kLosses] * square(p[kVoltageHv]) / (square(p[kPower]) * (za + zb));
  const double share_x = root(1.0 - square(rho));
  for (std::size_t j = 3; j < 6; ++j) no_shunt(s[j]);
  set_pair(s[0], rho, triangle_side(za, zb, zc));
  set_pair(s[1], rho, triangle_side(zb, zc, za));
  set_pair(s[2], rho, triangle_side(za, zc, zb));
  if (in.kind == 5) {
    s[2].r0 = rho * (za + zc);
    s[2].x0 = share_x * (za + zc);
  }
  refer(s[1], p[kVoltageMv] / p[kVoltageHv]);

  const std::string scheme = winding_scheme(in.text[kScheme]);
  // Ratios of the "Y0/Y0/D" row: the delta winding shifts the pairs that reach terminal 3.
  auto star_star_delta = [&] {
    set_ratio(s[0], p[kVoltageHv] / p[kVoltageMv], 0.0);
    set_ratio(s[1], p[kVoltageMv] / p[kVoltageLv], kAngle330);
    set_ratio(s[2], p[kVoltageHv] / p[kVoltageLv], kAngle330);
  };
  auto star_delta_delta_ratios = [&] {
    set_ratio(s[0], p[kVoltageHv] / p[kVoltageMv], kAngle330);
    set_ratio(s[1], p[kVoltageMv] / p[kVoltageLv], 0.0);
    set_ratio(s[2], p[kVoltageHv] / p[kVoltageLv], kAngle330);
  };
  // "Y0/Y0/D": both stars grounded, the delta closes the zero sequence at terminal 3.
  auto grounded_stars_and_delta = [&] {
    star_star_delta();
    for (int j = 0; j < 3; ++j) zero_as_positive(s[static_cast<std::size_t>(j)], 1.0);
    s[1].ne0 = 0;
    s[2].ne0 = 0;
  };
  if (in.kind == 6) {
    if (!has(scheme, "Y0/Y0/D")) {
      star_star_delta();
      return {ModelResult::unknown_auto_scheme, false};
    }
    grounded_stars_and_delta();
    return {};
  }
  bool known = false;
  if (has(scheme, "Y0/Y0/D")) {
    known = true;
    grounded_stars_and_delta();
  }
  if (has(scheme, "Y0/Y/D")) {
    known = true;
    star_star_delta();
    zero_as_positive(s[0], 10000.0);
    zero_as_positive(s[1], 10000.0);
    s[1].ne0 = 0;
    s[2].ne0 = 0;
  }
  if (has(scheme, "Y0/D/D")) {
    known = true;
    star_delta_delta_ratios();
    grounded_star_delta_delta(s);
  }
  if (has(scheme, "Y/D/D")) {
    known = true;
    star_delta_delta_ratios();
    star_delta_delta(s);
  }
  if (has(scheme, "D/D/D") || has(scheme, "Y/Y/Y")) {
    known = true;
    set_ratio(s[0], p[kVoltageHv] / p[kVoltageMv], 0.0);
    set_ratio(s[1], p[kVoltageMv] / p[kVoltageLv], 0.0);
    set_ratio(s[2], p[kVoltageHv] / p[kVoltageLv], 0.0);
    for (int j = 0; j < 3; ++j) zero_as_positive(s[static_cast<std::size_t>(j)], 1000.0);
  }
  if (!known) return {ModelResult::unknown_scheme, false};
  return {};
}

}  // namespace circuit
