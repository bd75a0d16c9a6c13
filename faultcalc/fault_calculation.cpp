#include "faultcalc/fault_calculation.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace faultcalc {

namespace {

// Divisions here are mostly checked afterwards: a zero or tiny divisor shows up as an infinity or
// NaN in the result.
bool finite(Complex c) { return std::isfinite(c.re) && std::isfinite(c.im); }
Complex scale(Complex c, double f) { return {c.re * f, c.im * f}; }

}  // namespace

void FaultCalculation::data_error() { report_.report(FaultProblem::data_error); }

FaultOutcome FaultCalculation::run_fault_calculation() {
  const int m = branches_.count();
  try {
    net_.resize(static_cast<std::size_t>(m));
    fault_list_.clear();
    fault_list_.reserve(2 * static_cast<std::size_t>(m));
  } catch (const std::bad_alloc&) {
    report_.report(FaultProblem::no_memory);
    return FaultOutcome::editor;
  }
  if (m == 0) return FaultOutcome::results;
  const BranchValues marker = branches_.read(m - 1);
  if (marker.kc / 256 != kFaultPointKind) return FaultOutcome::results;

  fb_ = m - 1;
  fault_node_ = marker.ne1;
  z1_initial_ = {0.0, 0.0};
  const double t = marker.val2;
  branches_.write(fb_,
                  {{BranchField::R1, 0.0}, {BranchField::X1, 0.0}, {BranchField::ER, 0.0}, {BranchField::EI, 0.0}});

  set_decay(false, 0.0);
  const int n = load_sequence_network(kThreePhase, kPositive);
  if (n < 0) return FaultOutcome::results;
  if (n < 3) {
    report_.report(FaultProblem::too_few_nodes);
    return FaultOutcome::editor;
  }
  nodes_ = n;

  for (int k = 0; k < m; ++k) {
    if (net_.nb[static_cast<std::size_t>(k)] == fault_node_) fault_list_.push_back({k, 0});
    if (net_.ne[static_cast<std::size_t>(k)] == fault_node_) fault_list_.push_back({k, 1});
  }
  if (fault_list_.size() < 2) {
    report_.report(FaultProblem::bad_fault_point);
    return FaultOutcome::editor;
  }

  try {
    zero_map_.assign(static_cast<std::size_t>(n) + 1, 0);
  } catch (const std::bad_alloc&) {
    report_.report(FaultProblem::no_memory);
    return FaultOutcome::editor;
  }
  // Node numbers are never written: the records of the load above hold them.
  for (int k = 0; k < m; ++k) {
    const BranchValues& r = row(static_cast<std::size_t>(k));
    if (r.nb1 > 0 && r.nb1 <= n && r.nb0 != 0) zero_map_[static_cast<std::size_t>(r.nb1)] = r.nb0;
    if (r.ne1 > 0 && r.ne1 <= n && r.ne0 != 0) zero_map_[static_cast<std::size_t>(r.ne1)] = r.ne0;
  }

  bool allocated = false;
  try {
    allocated = matrix_.allocate(n);
  } catch (const std::bad_alloc&) {
    allocated = false;
  }
  if (!allocated) {
    report_.report(FaultProblem::no_matrix_memory);
    return FaultOutcome::editor;
  }

  if (!results_.open()) {
    report_.report(FaultProblem::no_result_table);
    return FaultOutcome::stop;
  }
  results_.reset(n);

  if (solve_loaded(n) != 0) {
    data_error();
    return FaultOutcome::results;
  }
  u_pre_ = v(fault_node_);
  if (!branches_.write(fb_, {{BranchField::ER, u_pre_.re}, {BranchField::EI, u_pre_.im}}) ||
      store_node_voltages(kPreFault, kPositive) == kValueTooLarge) {
    data_error();
    return FaultOutcome::results;
  }

  set_decay(true, t);
  for (const int kind : {kThreePhase, kTwoPhase, kSinglePhase, kTwoPhaseEarth}) {
    const int r = compute_fault_kind(kind);
    if (r < 0) return FaultOutcome::editor;
    if (r > 0) break;
  }
  return FaultOutcome::results;
}

int FaultCalculation::load_sequence_network(int fault_kind, int sequence) {
  const int m = branches_.count();
  // Every entry is set below.
  if (net_.size() != static_cast<std::size_t>(m)) net_.resize(static_cast<std::size_t>(m));
  rows_ = &branches_.read_all();
  int n = 0;
  for (int k = 0; k < m; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const BranchValues& r = row(i);
    if (sequence == kZero) {
      net_.nb[i] = r.nb0;
      net_.ne[i] = r.ne0;
      net_.z[i] = {r.r0, r.x0};
      net_.e[i] = {0.0, 0.0};
      net_.kt[i] = {std::sqrt(r.ktr * r.ktr + r.kti * r.kti), 0.0};
    } else {
      net_.nb[i] = r.nb1;
      net_.ne[i] = r.ne1;
      if (sequence == kPositive) {
        net_.z[i] = {r.r1, r.x1};
        net_.e[i] = {r.er, r.ei};
        net_.kt[i] = {r.ktr, r.kti};
      } else {
        net_.z[i] = {r.r2, r.x2};
        net_.e[i] = {0.0, 0.0};
        net_.kt[i] = {r.ktr, -r.kti};
      }
    }
    // Node numbers below 0 never come from the builder; they would address outside the matrix.
    if (net_.nb[i] < 0 || net_.ne[i] < 0) {
      data_error();
      return -1;
    }
    n = std::max<int>(n, std::max(net_.nb[i], net_.ne[i]));
  }
  loaded_nodes_ = n;
  if (fault_kind == kThreePhase && sequence == kPositive && !motor_pass()) {
    data_error();
    return -1;
  }
  return n;
}

// Motors that feed the fault directly or through one branch let their EMF decay over the
// fault duration t with T' (the motor's VAL1, raised by the ratio of the branch's to the
// motor's resistance): B = e^(-t/T'). The sums of their currents go to the fault marker.
bool FaultCalculation::motor_pass() {
  struct Write {
    int k;
    BranchField field;
    double value;
  };
  std::vector<Write> writes;
  Complex s_i{0.0, 0.0};
  Complex s_d{0.0, 0.0};
  double s_8 = 0.0;
  double s_9 = 0.0;
  const int m = static_cast<int>(net_.size());
  const int f = fault_node_;
  for (int k = 0; k < m; ++k) {
    const auto ik = static_cast<std::size_t>(k);
    if (row(ik).kc / 256 != kMotorKind) continue;
    const int n = net_.ne[ik];
    bool feeds = false;
    int j = -1;
    if (n == f) {
      feeds = true;
    } else {
      for (int c = 0; c < m; ++c) {
        const auto ic = static_cast<std::size_t>(c);
        if (c == k || (net_.nb[ic] != n && net_.ne[ic] != n)) continue;
        if (net_.nb[ic] == f || net_.ne[ic] == f) {
          feeds = true;
          j = c;
        }
        break;
      }
    }
    if (feeds && decay_on_ && decay_time_ > 0.0) {
      const Complex zk = net_.z[ik];
      const Complex zj = j >= 0 ? net_.z[static_cast<std::size_t>(j)] : Complex{0.0, 0.0};
      const Complex zp = j >= 0 ? c_add(zk, zj) : zk;
      // A motor path without resistance has no decay; the data are wrong.
      if (c_is_zero(zp) || zp.re == 0.0 || (j >= 0 && zk.re == 0.0)) return false;
      const Complex current = c_div(net_.e[ik], zp);
      const double magnitude = c_abs(current);
      const double d8 = magnitude * zp.im / (kOmega * zp.re);
      const double tp = j >= 0 ? row(ik).val1 * (1.0 + zj.re / zk.re) : row(ik).val1;
      const double b = tp != 0.0 ? std::exp(-decay_time_ / tp) : 1.0;
      const double inverse = 1.0 / b;
      if (!finite(current) || !std::isfinite(d8) || !std::isfinite(tp) || !std::isfinite(b) || !std::isfinite(inverse))
        return false;
      s_i = c_add(s_i, current);
      s_8 += d8;
      s_9 += magnitude * tp;
      s_d = c_add(s_d, scale(current, b));
      writes.push_back({k, BranchField::VAL7, inverse});
      net_.e[ik] = scale(net_.e[ik], b);
      if (j >= 0) writes.push_back({j, BranchField::VAL7, inverse});
    }
    writes.push_back({k, BranchField::VAL3, net_.e[ik].re});
    writes.push_back({k, BranchField::VAL4, net_.e[ik].im});
  }
  if (!finite(s_i) || !finite(s_d) || !std::isfinite(s_8) || !std::isfinite(s_9)) return false;
  bool written = true;
  for (const Write& w : writes) written = branches_.write(w.k, {{w.field, w.value}}) && written;
  written = branches_.write(fb_, {{BranchField::VAL3, s_d.re},
                                  {BranchField::VAL4, s_d.im},
                                  {BranchField::VAL8, s_8},
                                  {BranchField::VAL9, s_9},
                                  {BranchField::VAL10, s_i.re},
                                  {BranchField::VAL11, s_i.im}}) &&
            written;
  return written;
}

int FaultCalculation::solve_loaded(int n, bool emf_only) {
  if (n > matrix_.capacity()) return n;
  const int ier = emf_only ? solve_admittance_matrix_again(net_, n, matrix_)
                           : assemble_admittance_matrix(net_, n, matrix_);
  if (ier != 0) return ier;
  for (int node = 1; node <= n; ++node)
    if (!finite(v(node))) return node;
  return 0;
}

int FaultCalculation::compute_fault_kind(int fault_kind) {
  const BranchValues marker = branches_.read(fb_);
  z1_ = {marker.r1, marker.x1};
  // The unbalanced kinds are the state when the fault starts: the motors keep their EMFs, and
  // Z1 is the network's own impedance at F, whatever the decay made of U / I(3).
  if (fault_kind != kThreePhase && !c_is_zero(z1_initial_)) z1_ = z1_initial_;
  z2_ = {marker.r2, marker.x2};
  z0_ = {marker.r0, marker.x0};
  std::vector<int> passes;
  switch (fault_kind) {
    case kThreePhase: passes = {kPositive}; break;
    case kTwoPhase: passes = {kNegative, kPositive}; break;
    case kSinglePhase:
    case kTwoPhaseEarth: passes = {kZero, kNegative, kPositive}; break;
    default: return 0;
  }
  const auto fb = static_cast<std::size_t>(fb_);
  for (const int s : passes) {
    const int n = load_sequence_network(fault_kind, s);
    if (n < 0) return 1;
    if (s == kZero && n < 3) {
      report_.report(FaultProblem::zero_sequence_too_few_nodes);
      return -1;
    }
    Complex zf{0.0, 0.0};
    Complex ef{0.0, 0.0};
    const Complex minus_u{-u_pre_.re, -u_pre_.im};
    if (fault_kind == kThreePhase) {
      for (const FaultEnd& fe : fault_list_) {
        if (fe.branch == fb_) continue;
        const auto k = static_cast<std::size_t>(fe.branch);
        if (fe.end == 0) net_.nb[k] = 0;
        else net_.ne[k] = 0;
      }
      zf = {1.0, 1.0};
    } else if (fault_kind == kTwoPhase) {
      if (s == kNegative) {
        zf = z1_;
        ef = u_pre_;
      } else {
        zf = z2_;
      }
    } else if (fault_kind == kSinglePhase) {
      if (s == kZero) {
        zf = c_add(z1_, z2_);
        ef = minus_u;
      } else if (s == kNegative) {
        zf = c_add(z0_, z1_);
        ef = minus_u;
      } else {
        zf = c_add(z2_, z0_);
      }
    } else {
      // Two-phase-to-earth: the other two sequences in parallel.
      const Complex a = s == kZero ? z1_ : z0_;
      const Complex b = s == kZero ? z2_ : s == kNegative ? z1_ : z2_;
      const Complex sum = c_add(a, b);
      if (c_is_zero(sum)) {
        data_error();
        return 1;
      }
      zf = c_div(c_mul(a, b), sum);
      if (s == kZero) ef = c_div(c_mul(u_pre_, z2_), sum);
      else if (s == kNegative) ef = c_div(c_mul(u_pre_, z0_), sum);
      if (!finite(zf) || !finite(ef)) {
        data_error();
        return 1;
      }
    }
    net_.z[fb] = zf;
    net_.e[fb] = ef;
    if (solve_sequence(fault_kind, s) != 0) return 1;
    if (s == kZero) {
      z0_ = c_abs(zc_) < 10000.0 ? zc_ : Complex{9999.0, 9999.0};
    } else if (s == kNegative) {
      z2_ = zc_;
    } else {
      z1_ = fault_kind == kThreePhase ? zc_ : c_sub(zc_, net_.z[fb]);
      if (fault_kind == kThreePhase) z1_initial_ = z1_;
    }
    if (store_node_voltages(fault_kind, s) == kValueTooLarge) {
      data_error();
      return 1;
    }
  }
  if (fault_kind == kThreePhase && !store_motor_restoration()) {
    data_error();
    return 1;
  }
  return 0;
}

// The three-phase network was solved with the decayed motor EMFs B·E. It is linear, so each
// branch current splits into the part the other EMFs drive and the parts the motor EMFs drive:
// I(t) = I_n + Σ B_m·I_m, I_m being the branch current per unit EMF of motor m alone. The peak
// current and the thermal impulse need the motors' initial contribution, I(0) = I_n + Σ I_m:
// I(0) - I(t) = Σ (1 - B_m)·I_m is what the same network carries when only the motors act,
// with the EMFs E - B·E. That is solved here, and each branch's share (at its begin side, as
// the results viewer forms branch currents) goes to its VAL5, VAL6; the fault marker's VAL5,
// VAL6 get the share of the fault current, ΔI. U_pre / (U_pre / Z1 + ΔI) is then the network's
// impedance at F when the fault starts, the Z1 of the unbalanced kinds. Without a decayed motor
// nothing is solved and every record keeps the 0 of the builder.
bool FaultCalculation::store_motor_restoration() {
  const int m = static_cast<int>(net_.size());
  bool decayed = false;
  for (int k = 0; k < m; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const Complex lost = row(i).kc / 256 == kMotorKind ? c_sub({row(i).er, row(i).ei}, net_.e[i]) : Complex{0.0, 0.0};
    decayed = decayed || !c_is_zero(lost);
    net_.e[i] = lost;
  }
  if (!decayed) return true;
  if (solve_loaded(loaded_nodes_, true) != 0) return false;
  const Complex lost_at_fault = fault_inflow();
  if (!finite(lost_at_fault) ||
      !branches_.write(fb_, {{BranchField::VAL5, lost_at_fault.re}, {BranchField::VAL6, lost_at_fault.im}}))
    return false;
  if (!c_is_zero(z1_)) {
    const Complex initial = c_add(c_div(u_pre_, z1_), lost_at_fault);
    if (!finite(initial) || c_is_zero(initial)) return false;
    z1_initial_ = c_div(u_pre_, initial);
    if (!finite(z1_initial_)) return false;
  }
  for (int k = 0; k < m; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (c_is_zero(net_.z[i])) continue;
    const Complex share = current_of(i);
    if (!finite(share)) return false;
    if (c_is_zero(share)) continue;
    if (!branches_.write(k, {{BranchField::VAL5, share.re}, {BranchField::VAL6, share.im}})) return false;
  }
  return true;
}

Complex FaultCalculation::fault_inflow() const {
  Complex sum{0.0, 0.0};
  for (const FaultEnd& fe : fault_list_) {
    if (fe.branch == fb_) continue;
    const auto k = static_cast<std::size_t>(fe.branch);
    const Complex i = current_of(k);
    if (fe.end == 1) sum = c_add(sum, c_mul(c_conj(net_.kt[k]), i));
    else sum = c_sub(sum, i);
  }
  return sum;
}

Complex FaultCalculation::current_of(std::size_t k) const {
  // The end voltage is multiplied by the ratio to bring it to the begin side. net_ and the solved
  // voltages must come from the same pass.
  const Complex u1 = v(net_.nb[k]);
  const Complex u2 = c_mul(net_.kt[k], v(net_.ne[k]));
  const Complex e = net_.e[k];
  const Complex z = net_.z[k];
  return *branch_current(u1.re, u1.im, u2.re, u2.im, e.re, e.im, z.re, z.im);
}

int FaultCalculation::solve_sequence(int fault_kind, int sequence) {
  (void)fault_kind;
  const int ier = solve_loaded(loaded_nodes_);
  if (ier != 0) {
    data_error();
    return ier;
  }
  const auto fb = static_cast<std::size_t>(fb_);
  if (sequence == kPositive) {
    const Complex sum = fault_inflow();
    // No current into the fault point: no source feeds it.
    if (c_is_zero(sum)) {
      data_error();
      return 1;
    }
    zc_ = c_div(u_pre_, sum);
  } else {
    int node = fault_node_;
    if (sequence == kZero)
      node = node < static_cast<int>(zero_map_.size()) ? zero_map_[static_cast<std::size_t>(node)] : 0;
    const Complex u = v(node);
    const Complex e = net_.e[fb];
    const Complex z = net_.z[fb];
    const Complex i = *branch_current(0.0, 0.0, u.re, u.im, e.re, e.im, z.re, z.im);
    zc_ = i.re * i.re + i.im * i.im > 0.0 ? c_div(u, i) : scale(z1_, 1000.0);
  }
  if (!finite(zc_)) {
    data_error();
    return 1;
  }
  return 0;
}

int FaultCalculation::store_node_voltages(int fault_kind, int sequence) {
  bool written = true;
  if (sequence == kPositive && fault_kind == kThreePhase)
    written = branches_.write(fb_, {{BranchField::R1, z1_.re}, {BranchField::X1, z1_.im}});
  else if (sequence == kNegative && fault_kind == kTwoPhase)
    written = branches_.write(fb_, {{BranchField::R2, z2_.re}, {BranchField::X2, z2_.im}});
  else if (sequence == kZero && fault_kind == kSinglePhase)
    written = branches_.write(fb_, {{BranchField::R0, z0_.re}, {BranchField::X0, z0_.im}});
  if (!written) return kValueTooLarge;
  if (!results_.select()) {
    report_.report(FaultProblem::result_table_unselectable);
    return -1;
  }
  const int n = results_.header_count();
  char key[16];
  std::snprintf(key, sizeof key, "%dM%d", sequence, fault_kind);
  for (int i = 1; i <= n; ++i) {
    Complex value{0.0, 0.0};
    if (sequence != kZero) {
      value = v(i);
    } else if (i < static_cast<int>(zero_map_.size())) {
      const int j = zero_map_[static_cast<std::size_t>(i)];
      if (j != 0) value = v(j);
    }
    if (!results_.append(key, i, value)) return kValueTooLarge;
  }
  return 0;
}

}  // namespace faultcalc
