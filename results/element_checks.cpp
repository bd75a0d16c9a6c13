/*
 * Turns one row's fault current into the popup's check lines. Ta comes first, from the angle
 * between voltage and current; a three-phase fault marker then replaces it, the current and the
 * impulse with values built from its network and motor parts. The peak, aperiodic, sum, share and
 * impulse lines all follow from these, and a cable adds its end temperature. The decay helpers
 * carry the limits for Ta of 0 or infinity, so the formulas need no cases of their own.
 */
#include "results/element_checks.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "platform/common/cp866.h"
#include "scheme/message_box.h"

namespace results {

namespace MessageFlags = scheme::MessageFlags;

namespace {

constexpr double kOmegaTa = 314.15926;    // in Ta of a row
constexpr double kOmegaMotor = 314.1593;  // in the network time constant with motors
constexpr double kPi = 3.1415926;
// kPi / 6 in the digits of kPi above, so counting the steps and turning back by them agree.
constexpr double kStep30 = 0.5235987666666667;
// Compared with a whole number of steps: 1 passes, 2 warns.
constexpr double kWindingThreshold = 1.001;
constexpr double kPeakInstant = 0.01;
constexpr double kFallbackTa = 1e-6;
constexpr double kAluminium = 45.65;
constexpr double kTemperatureShownMax = 99999.0;  // °C: the most a temperature line shows
constexpr double kCopper = 19.58;
constexpr double kCableKind = 10;
constexpr int kFaultMarkerKind = 63;

constexpr int kWindingMessageFlags = MessageFlags::kNoticeRestore;
constexpr int kCableMessageFlags = MessageFlags::kNotice;

double modulus(Complex v) { return c_abs(v); }

// A value line: left out when the value is no finite number or its text does not fit.
void add_line(CheckResult& r, bool keep_rule, double value, const char* text) {
  if (std::isfinite(value)) r.lines.push_back({text, keep_rule});
}

}  // namespace

bool format_row(std::string& out, const char* format, ...) {
  char text[81];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text needs, so 81 or more means it was cut to fit the
  // buffer.
  if (n < 0 || n >= static_cast<int>(sizeof text)) return false;
  out.assign(text, static_cast<std::size_t>(n));
  return true;
}

double value_angle(Complex v) {
  // Handled apart from atan2 so that a negative zero im cannot turn the angle from pi to -pi, and
  // a zero value has angle 0.
  if (v.im == 0.0) return v.re < 0.0 ? std::acos(-1.0) : 0.0;
  return std::atan2(v.im, v.re);
}

// Ta is tan(phi) / omega. With the voltage at 30 degrees and the current at -50, n is 1, phi is 80
// degrees and Ta is 5.67 / 314.16 = 0.018 s.
double time_constant(Complex upre, Complex i1, bool fallback, bool* winding_warning) {
  const double theta = value_angle(upre);
  const double n = std::round(theta * 6.0 / kPi);
  if (winding_warning != nullptr) *winding_warning = n > kWindingThreshold;
  const double phi = std::fabs(n * kStep30 - value_angle(i1));
  if (phi > 0.0) return std::fabs(std::tan(phi) / kOmegaTa);
  return fallback ? kFallbackTa : 0.0;
}

double decay_factor(double a, double t_const) {
  // Tested before the time constant, so a = 0 with T = 0 gives 1 and never reaches 0 / 0.
  if (a == 0.0) return 1.0;
  if (std::isinf(t_const)) return 1.0;
  if (t_const == 0.0) return 0.0;
  return std::exp(-a / t_const);
}

double decay_integral(double t_const, double a) {
  // The formula would give infinity times 0 here. Below, expm1 keeps its digits when a is small
  // beside T.
  if (std::isinf(t_const)) return a;
  if (t_const == 0.0) return 0.0;
  return -t_const * std::expm1(-a / t_const);
}

CheckResult element_checks(const CheckInputs& in) {
  CheckResult r;
  const bool three_phase = in.fault_kind == 3;
  const double t = in.t;

  bool warning = false;
  double ta = time_constant(in.upre, in.i1, true, &warning);
  if (warning) {
    r.messages.push_back("Проверьте схемы соединения обмоток (авто)трансформаторов!"_cp.c_str());
    // Messages and flags are matched by index, so they are pushed in pairs.
    r.message_flags.push_back(kWindingMessageFlags);
  }
  double bk = 0.0;
  double current = in.current;
  double initial = three_phase && in.initial ? *in.initial : current;

  if (three_phase && in.kind == kFaultMarkerKind && t > 0.0) {
    const FaultMarkerValues& m = in.marker;
    const Complex network = c_sub(c_div(m.upre, m.z1), m.decayed);
    const Complex z = c_div(m.upre, network);
    const double tn = std::fabs(z.im / (z.re * kOmegaMotor));
    const double i_network = modulus(network);
    const double i_motors = modulus(m.motors);
    current = modulus(c_add(network, m.motors));
    // Ta weighted by current: the network's tn counts with its current, while x_over_r is added
    // without a current factor.
    ta = (tn * i_network + m.x_over_r) / current;
    bk = i_network * i_network * t;
    // The integral of (network + motors * e^(-t/Tm)) squared over the fault, term by term: the
    // constant square, the cross product and the motors' square, which decays twice as fast.
    if (m.tm > 0.0)
      bk += 2.0 * i_network * i_motors * decay_integral(m.tm, t) +
            0.5 * i_motors * i_motors * decay_integral(m.tm, 2.0 * t);
    // The aperiodic part, root2 * I * e^(-t/Ta), squared and integrated from 0 to t, gives I * I *
    // Ta * (1 - e^(-2t/Ta)).
    bk += current * current * decay_integral(ta, 2.0 * t);
    // Keeps restored false below, so the marker's lines use one current throughout.
    initial = current;
  }

  const double root2 = std::sqrt(2.0);
  // The peak, the aperiodic component it starts and the thermal impulse come from the initial
  // current; the periodic part of the sum and the share's base are the current at t.
  const double e_t = decay_factor(t, ta);
  const bool restored = initial != current;
  std::string text;
  // With 10 kA and Ta 0.05 s: 14.142 * (e^-0.2 + 1) = 25.72.
  const double peak = root2 * initial * (decay_factor(kPeakInstant, ta) + 1.0);
  if (format_row(text, "iy =%6.2f       ", peak)) add_line(r, true, peak, text.c_str());
  const double aperiodic = root2 * initial * e_t;
  if (format_row(text, "ia =%6.2f       ", aperiodic)) add_line(r, true, aperiodic, text.c_str());
  const double sum = restored ? root2 * current + aperiodic : root2 * current * (e_t + 1.0);
  if (format_row(text, "ik =%6.2f       ", sum)) add_line(r, true, sum, text.c_str());
  r.lines.push_back({"----------------", false});
  // A branch that carries nothing at t has no share of anything: 0 %.
  const double share = !restored ? 100.0 * e_t : current == 0.0 ? 0.0 : 100.0 * aperiodic / (root2 * current);
  if (format_row(text, "Beta = %5.0f%%   ", share)) add_line(r, false, share, text.c_str());
  // Still 0 unless the marker case filled it. With 10 kA, t 0.2 s and Ta 0.05 s: 100 * (0.2 +
  // 0.05) = 25.0.
  if (bk == 0.0) bk = initial * initial * (t + decay_integral(ta, 2.0 * t));
  if (format_row(text, "Bk =%6.1f kA2*c ", bk)) add_line(r, true, bk, text.c_str());

  if (in.kind == kCableKind && three_phase) {
    const FaultMarkerValues& m = in.marker;
    const Complex ik = *branch_current(0, 0, 0, 0, m.upre.re, m.upre.im, m.z1.re, m.z1.im);
    Complex through{0.0, 0.0};
    if (in.fault_node == in.nb1) through = c_add(ik, in.i0);
    else if (in.fault_node == in.ne1) through = c_sub(ik, in.i0);
    double cable_current = modulus(in.i0);
    double cable_ta = ta;
    // Written as a negation so that equal currents also take the second case. There a zero angle
    // gives Ta 0 instead of the fallback, and the aperiodic part adds nothing.
    if (!(modulus(in.i0) > modulus(through))) {
      cable_current = modulus(through);
      cable_ta = time_constant(in.upre, in.i1, false, nullptr);
    }
    // The aperiodic part adds at most t, so an infinite Ta still gives a finite impulse.
    const double b = cable_current * cable_current * (t + std::fmin(t, cable_ta));
    const double s = in.cable.section;
    if (s > 0.0) {
      double x = b / (s * s);
      std::size_t first = in.cable.mark.find_first_not_of(' ');
      // Unsigned, since the CP866 letters compared below lie above 0x7F and a signed char would be
      // negative. A blank mark becomes 0 and gets the message.
      const auto c = static_cast<unsigned char>(first == std::string::npos ? '\0' : in.cable.mark[first]);
      if (c == 0x80) {
        x *= kAluminium;
      } else if (c == 0x82 || c == 0x8F || c == 0x91) {
        x *= kCopper;
      } else {
        r.messages.push_back("Неизвестный тип кабеля: первая буква не А,В,С,П"_cp.c_str());
        r.message_flags.push_back(kCableMessageFlags);
      }
      const double start = (in.cable.prm3 - 25.0) * in.cable.prm5 * in.cable.prm5 + in.cable.prm4;
      const double ex = std::exp(x);
      // The same as (start + 228) * e^x - 228. A start of 35 and x of 0.5 give 263 * 1.6487 - 228
      // = 205.6.
      double end = start * ex + 228.0 * std::expm1(x);
      // A cable heated far beyond any melting point still shows its line, with a bounded value.
      if (std::isinf(ex) || end > kTemperatureShownMax) end = kTemperatureShownMax;
      // "Tk,°C =%4.0f(%.0f)" with the degree sign of code page 866.
      if (std::isfinite(end) && std::isfinite(start) &&
          format_row(text,
                     "Tk,\xF8"
                     "C =%4.0f(%.0f)",
                     end, start))
        r.lines.push_back({text, false});
    }
  }
  // The Ta behind the lines above the cable's; cable_ta is not reported.
  r.ta = ta;
  r.bk = bk;
  return r;
}

}  // namespace results
