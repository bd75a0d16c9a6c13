#include "model/complex.h"

#include <cmath>

namespace {
Complex g_result{0.0, 0.0};
}

Complex* complex_add(double re1, double im1, double re2, double im2) {
  g_result = {re1 + re2, im1 + im2};
  return &g_result;
}

Complex* complex_subtract(double re1, double im1, double re2, double im2) {
  g_result = {re1 - re2, im1 - im2};
  return &g_result;
}

Complex* complex_multiply(double re1, double im1, double re2, double im2) {
  g_result = {re1 * re2 - im1 * im2, im1 * re2 + re1 * im2};
  return &g_result;
}

Complex* complex_divide(double re1, double im1, double re2, double im2) {
  const double re = (re1 * re2 + im1 * im2) / (re2 * re2 + im2 * im2);
  const double im = (im1 * re2 - re1 * im2) / (re2 * re2 + im2 * im2);
  g_result = {re, im};
  return &g_result;
}

Complex* branch_current(double u1re, double u1im, double u2re, double u2im, double ere, double eim, double zre,
                        double zim) {
  if (zre == 0.0 && zim == 0.0) {
    g_result = {0.0, 0.0};
    return &g_result;
  }
  const Complex* d = complex_subtract(u1re, u1im, u2re, u2im);
  const Complex* s = complex_add(d->re, d->im, ere, eim);
  return complex_divide(s->re, s->im, zre, zim);
}

double c_abs(Complex a) { return std::sqrt(a.re * a.re + a.im * a.im); }
