#include "circuit/element_models.h"

#include <cmath>

#include "model/parameter_file.h"
#include "platform/common/number_text.h"

double parameter_number(std::string_view text) { return leading_number(text); }

void read_parameter_numbers(ElementInput& in) {
  for (std::size_t n = 0; n < in.text.size(); ++n) in.p[n] = parameter_number(in.text[n]);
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

void set_all(BranchSlot& b, double r, double x) {
  b.r1 = b.r2 = b.r0 = r;
  b.x1 = b.x2 = b.x0 = x;
}

// Angle of a source's EMF: the given row in degrees when its bit is set, else the default.
double emf_angle(const ElementInput& in, unsigned bit, int row, double otherwise) {
  return (in.ind & bit) != 0 ? in.p[static_cast<std::size_t>(row)] * kDegreesToRadians : otherwise;
}

// Kind 1: X from the short-circuit currents (or the other two sets); R/X from the peak factor.
//   k = sqrt((ln(kappa - 1) / pi)^2 + 1); X1 = U / (sqrt3 k I3); X0 = sqrt3 U / (k I1) - 2 X1
ModelResult power_system(const ElementInput& in, BranchSet& set) {
  const auto& p = in.p;
  BranchSlot& b = set.slots[0];
  const double u = p[2];
  set_emf(b, u / kSqrt3, emf_angle(in, 0x8, 3, 0.0));
  const double ln = std::log(p[13] - 1.0);
  const double k = std::sqrt(square(ln / kPi) + 1.0);
  switch (in.ind & 0x1FF0) {
    case 0x50:
    case 0x70:
      b.x1 = b.x2 = u / (kSqrt3 * k * p[4]);
      b.x0 = kSqrt3 * u / (k * p[6]) - b.x1 - b.x2;
      // I(1) above 1.5 I(3): a negative zero-sequence reactance, which no network has.
      if (b.x0 < 0) return ModelResult::data_error;
      break;
    case 0x380:
      b.x1 = b.x2 = 1000.0 * k * p[5];
      b.x0 = 1000.0 * b.x1;
      break;
    case 0x1C00:
      b.x1 = b.x2 = 0.001 * p[1] * square(p[7]);
      b.x0 = 1000.0 * b.x1;
      break;
    default:
      return ModelResult::data_error;
  }
  b.r1 = b.r2 = -b.x1 * ln / kPi;
  b.r0 = -b.x0 * ln / kPi;
  return ModelResult::ok;
}

// Kinds 2 and 10: per-kilometre values times the length, over the parallel circuits.
ModelResult line(const ElementInput& in, BranchSet& set) {
  if ((in.ind & 0x1E00) != 0x1E00) return ModelResult::data_error;
  const auto& p = in.p;
  BranchSlot& b = set.slots[0];
  const double l = p[6];
  const double c = p[13];
  b.r1 = b.r2 = p[9] * l / c;
  b.x1 = b.x2 = p[10] * l / c;
  b.r0 = p[11] * l / c;
  b.x0 = p[12] * l / c;
  return ModelResult::ok;
}

// Rows 9 and 10 select the resistance: row 10 (Ta) entered, row 9 not.
bool time_constant_row(const ElementInput& in) { return (in.ind & 0x600) == 0x400; }

// The EMF of kinds 12 and 13 with row 11 entered.
double machine_emf_from_load(const ElementInput& in) {
  const auto& p = in.p;
  return root(square(p[10] * p[2]) + square(p[10] * root(1.0 - square(p[2])) + p[3] * p[9] * p[11] / p[10]));
}

// Kind 7: X = x''.U^2.cos(phi) / P; R = X2 / (omega Ta); E'' = sqrt(cos^2 + (sin + x'' i)^2).
ModelResult generator(const ElementInput& in, BranchSet& set) {
  const auto& p = in.p;
  BranchSlot& b = set.slots[0];
  b.x1 = p[5] * square(p[3]) * p[4] / p[2];
  b.x2 = p[6] * square(p[3]) * p[4] / p[2];
  b.x0 = 1000.0 * b.x1;
  if (!time_constant_row(in)) return ModelResult::data_error;
  b.r1 = b.r2 = b.x2 / (kAngularFrequency * p[10]);
  b.r0 = 1000.0 * b.r1;
  const double i = (in.ind & 0x800) != 0 ? p[11] : 1.0;
  const double e = root(square(p[4]) + square(root(1.0 - square(p[4])) + p[5] * i));
  set_emf(b, e * p[3] / kSqrt3, emf_angle(in, 0x4000, 14, kDefaultEmfAngle));
  return ModelResult::ok;
}

// Kind 8: X in ohm; R = 1000 P / I^2 from the losses per phase.
ModelResult reactor(const ElementInput& in, BranchSet& set) {
  const auto& p = in.p;
  set_all(set.slots[0], 1000.0 * p[4] / square(p[2]), p[3]);
  return ModelResult::ok;
}

// Kind 9: the star of the two coupled arms (-q X at the common terminal, (1 + q) X in each arm)
// as a triangle; the side between the arm terminals is negative for 0 < q < 1.
ModelResult split_reactor(const ElementInput& in, BranchSet& set) {
  const auto& p = in.p;
  const double q = p[5];
  const double r = 1000.0 * p[4] / (4.0 * square(p[2]));
  set_all(set.slots[0], (1.0 - q) * r, (1.0 - q) * p[3]);
  set_all(set.slots[2], (1.0 - q) * r, (1.0 - q) * p[3]);
  set_all(set.slots[1], (q - 1.0 / q) * r, (q - 1.0 / q) * p[3]);
  return ModelResult::ok;
}

// Kind 11: per-unit r and x from slip, starting current and torque, on the base impedance
// 10 U^2 cos(phi)[%] eta / P[kW]; no zero-sequence path.
ModelResult motor(const ElementInput& in, BranchSet& set) {
  const auto& p = in.p;
  BranchSlot& b = set.slots[0];
  const double r = 0.01 * p[4] + 1.0368 * p[8] * p[6] / (square(p[7]) * (1.0 - 0.01 * p[4]));
  const double x = root(1.0 / square(p[7]) - square(r));
  const double s = 10.0 * square(p[3]) * p[5] * p[6] / p[2];
  b.r1 = b.r2 = r * s;
  b.x1 = b.x2 = x * s;
  b.r0 = 1000.0 * b.r1;
  b.x0 = 1000.0 * b.x1;
  b.ne0 = 0;
  set_emf(b, p[3] / kSqrt3, emf_angle(in, 0x200, 9, kDefaultEmfAngle));
  set.val[1] = p[10];
  return ModelResult::ok;
}

// Kind 12: a synchronous motor on the base 10 U^2 cos(phi) eta[%] / P[kW].
ModelResult rotating_machine(const ElementInput& in, BranchSet& set) {
  const auto& p = in.p;
  BranchSlot& b = set.slots[0];
  b.x1 = 10.0 * p[5] * square(p[3]) * p[4] * p[7] / p[2];
  b.x2 = 10.0 * p[6] * square(p[3]) * p[4] * p[7] / p[2];
  b.x0 = 1000.0 * b.x1;
  if (!time_constant_row(in)) return ModelResult::data_error;
  b.r1 = b.r2 = b.x2 / (kAngularFrequency * p[10]);
  b.r0 = 1000.0 * b.r1;
  const double e = (in.ind & 0x800) != 0
                       ? machine_emf_from_load(in)
                       : root(square(p[4]) + square(root(1.0 - square(p[4])) + p[5]));
  set_emf(b, e * p[3] / kSqrt3, emf_angle(in, 0x4000, 14, kDefaultEmfAngle));
  return ModelResult::ok;
}

// Kind 13: X = 1000 x'' U^2 / Q[kvar]; E'' = 1 + x''.
ModelResult synchronous_compensator(const ElementInput& in, BranchSet& set) {
  const auto& p = in.p;
  BranchSlot& b = set.slots[0];
  b.x1 = 1000.0 * p[5] * square(p[3]) / p[2];
  b.x2 = 1000.0 * p[6] * square(p[3]) / p[2];
  b.x0 = 1000.0 * b.x1;
  if (!time_constant_row(in)) return ModelResult::data_error;
  b.r1 = b.r2 = b.x2 / (kAngularFrequency * p[10]);
  b.r0 = 1000.0 * b.r1;
  const double e = (in.ind & 0x800) != 0 ? machine_emf_from_load(in) : 1.0 + p[5];
  set_emf(b, e * p[3] / kSqrt3, emf_angle(in, 0x4000, 14, kDefaultEmfAngle));
  return ModelResult::ok;
}

// Kind 14: per-unit values on the base U^2 / S.
ModelResult per_unit_element(const ElementInput& in, BranchSet& set) {
  const auto& p = in.p;
  BranchSlot& b = set.slots[0];
  const double base = square(p[3]) / p[2];
  b.r1 = p[5] * base;
  b.x1 = p[6] * base;
  b.r2 = p[7] * base;
  b.x2 = p[8] * base;
  b.r0 = p[9] * base;
  b.x0 = p[10] * base;
  set_emf(b, p[11] * p[3] / kSqrt3, p[12] * kDegreesToRadians);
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
    case 63: set.val[2] = in.p[2]; break;  // the fault duration; no impedance, no EMF
    default: break;                        // not modelled: the start values stay
  }
  if (outcome.result == ModelResult::ok && !set_is_finite(set)) outcome.result = ModelResult::data_error;
  return outcome;
}
