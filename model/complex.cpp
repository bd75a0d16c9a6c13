/*
 * Each routine hands its operands by value to complex_value and stores what comes back in one
 * shared object, so the parts of one result can feed the next call.
 */
#include "model/complex.h"

namespace {
Complex g_result{0.0, 0.0};
}

Complex* complex_add(double re1, double im1, double re2, double im2) {
  g_result = complex_value::add({re1, im1}, {re2, im2});
  return &g_result;
}

Complex* complex_subtract(double re1, double im1, double re2, double im2) {
  g_result = complex_value::subtract({re1, im1}, {re2, im2});
  return &g_result;
}

Complex* complex_multiply(double re1, double im1, double re2, double im2) {
  g_result = complex_value::multiply({re1, im1}, {re2, im2});
  return &g_result;
}

Complex* complex_divide(double re1, double im1, double re2, double im2) {
  g_result = complex_value::divide({re1, im1}, {re2, im2});
  return &g_result;
}

Complex* branch_current(double u1re, double u1im, double u2re, double u2im, double ere, double eim, double zre,
                        double zim) {
  if (zre == 0.0 && zim == 0.0) {
    g_result = {0.0, 0.0};
    return &g_result;
  }
  // d and s both point to g_result: the sum takes d's parts as plain doubles, read before it
  // overwrites them; afterwards d shows the sum too.
  const Complex* d = complex_subtract(u1re, u1im, u2re, u2im);
  const Complex* s = complex_add(d->re, d->im, ere, eim);
  return complex_divide(s->re, s->im, zre, zim);
}
