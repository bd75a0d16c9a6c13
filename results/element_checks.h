// The element checks of the current popup: the time constant Ta of the fault current, the peak
// current, the aperiodic component, the sum at the fault duration, the aperiodic share, the
// thermal impulse and a cable's end temperature.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/complex.h"

namespace results {

// The fault marker's branch record as the fault calculation leaves it.
struct FaultMarkerValues {
  Complex upre{0, 0};     // ER, EI: pre-fault voltage at the fault node
  Complex z1{0, 0};       // R1, X1
  Complex decayed{0, 0};  // VAL3, VAL4: sum of the decayed motor currents
  Complex motors{0, 0};   // VAL10, VAL11: sum of the initial motor currents
  double x_over_r = 0;    // VAL8
  double tm = 0;          // VAL9: motor time constant
};

// The cable's parameter texts.
struct CableValues {
  std::string mark;    // PRM1 (CP866)
  double section = 0;  // PRM2
  double prm3 = 0, prm4 = 0, prm5 = 0;
};

struct CheckInputs {
  int fault_kind = 3;  // 3, 2, 1, 11
  int kind = 0;        // element kind
  double current = 0;  // I: magnitude of current slot 0 of the row shown
  Complex upre{0, 0};  // pre-fault voltage of the row
  Complex i1{0, 0};    // positive-sequence current at the row's begin side
  Complex i0{0, 0};    // current slot 0 of the row
  double t = 0;        // fault duration, s
  // Fault kind (3): |I| with the decayed motors' share brought back to their initial
  // contribution (the current at the fault's start); none: the same as current.
  std::optional<double> initial;
  int fault_node = 0;    // F
  int nb1 = 0, ne1 = 0;  // nodes of the last branch read
  FaultMarkerValues marker;
  CableValues cable;  // kind 10 only
};

// One line of the popup and whether the keep rule governs it.
struct CheckLine {
  std::string text;  // CP866
  bool keep_rule;
};

struct CheckResult {
  std::vector<CheckLine> lines;
  std::vector<std::string> messages;  // CP866, in the order they are shown (flags below)
  std::vector<int> message_flags;
  double ta = 0;  // the time constant the lines used
  double bk = 0;
};

// Angle of a value in radians.
double value_angle(Complex v);

// Ta of a row: from the angle between the pre-fault voltage and the positive-sequence current,
// turned back by the whole number of 30-degree steps of the voltage. winding_warning: the voltage
// lies 45 degrees or more ahead. fallback: a zero angle gives 1e-6 s instead of 0.
double time_constant(Complex upre, Complex i1, bool fallback, bool* winding_warning);

// e^(-a/T) and T·(1 - e^(-a/T)) with their limits for T = 0 and T infinite.
double decay_factor(double a, double t_const);
double decay_integral(double t_const, double a);

// The check lines in popup order. Lines whose value cannot be formed as a finite number, or whose
// text would not fit the popup row, are left out.
CheckResult element_checks(const CheckInputs& in);

// The text of a formatted line when it fits a popup row (80 characters); false leaves out
// unchanged.
bool format_row(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace results
