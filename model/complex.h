// Complex arithmetic of the fault calculation and the results viewer.
// Every routine writes its result into the one static result of the module and returns a
// pointer to it; the next call of any routine overwrites it, so callers copy what they keep.
#pragma once

#include <cmath>

struct Complex {
  double re;
  double im;
};
static_assert(sizeof(Complex) == 16);

// The same operations by value, for inner loops: each forms exactly the expressions of the
// routine of its name below (without the static result), so the results are bit for bit equal.
namespace complex_value {
inline Complex add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
inline Complex subtract(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
inline Complex multiply(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im}; }
inline Complex divide(Complex a, Complex b) {
  const double d = b.re * b.re + b.im * b.im;
  return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}
}  // namespace complex_value

// (a.re + b.re, a.im + b.im)
Complex* complex_add(double re1, double im1, double re2, double im2);
// (a.re - b.re, a.im - b.im)
Complex* complex_subtract(double re1, double im1, double re2, double im2);
// (a.re*b.re - a.im*b.im, a.im*b.re + a.re*b.im)
Complex* complex_multiply(double re1, double im1, double re2, double im2);
// ((a.re*b.re + a.im*b.im) / d, (a.im*b.re - a.re*b.im) / d), d = b.re^2 + b.im^2; d is not
// tested: the callers keep a zero divisor away.
Complex* complex_divide(double re1, double im1, double re2, double im2);
// (U1 - U2 + E) / Z, or exactly 0 + j0 when Z is 0 + j0: the current leaving the begin node
// into a branch of impedance Z whose EMF E acts from the begin towards the end node.
Complex* branch_current(double u1re, double u1im, double u2re, double u2im, double ere, double eim, double zre,
                        double zim);

// Conveniences over the routines above; each returns a copy of the static result.
inline Complex c_add(Complex a, Complex b) { return *complex_add(a.re, a.im, b.re, b.im); }
inline Complex c_sub(Complex a, Complex b) { return *complex_subtract(a.re, a.im, b.re, b.im); }
inline Complex c_mul(Complex a, Complex b) { return *complex_multiply(a.re, a.im, b.re, b.im); }
inline Complex c_div(Complex a, Complex b) { return *complex_divide(a.re, a.im, b.re, b.im); }
inline Complex c_conj(Complex a) { return {a.re, -a.im}; }
inline bool c_is_zero(Complex a) { return a.re == 0.0 && a.im == 0.0; }
// Modulus sqrt(re^2 + im^2).
inline double c_abs(Complex a) { return std::sqrt(a.re * a.re + a.im * a.im); }
