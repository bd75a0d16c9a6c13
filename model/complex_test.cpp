/*
 * Checks the formulas on small hand-worked numbers, the zero-impedance rule, and the sharing of
 * one result. The first two tests copy each result into r; the last keeps the pointers to show the
 * overwriting.
 */
#include "model/complex.h"

#include <gtest/gtest.h>

TEST(Complex, RoutinesFollowTheirFormulas) {
  Complex r = *complex_divide(1, 0, 0, 1);
  EXPECT_EQ(r.re, 0.0);
  EXPECT_EQ(r.im, -1.0);
  r = *complex_multiply(0, 1, 0, 1);
  EXPECT_EQ(r.re, -1.0);
  EXPECT_EQ(r.im, 0.0);
  r = *complex_add(1, 2, 3, -5);
  EXPECT_EQ(r.re, 4.0);
  EXPECT_EQ(r.im, -3.0);
  r = *complex_subtract(1, 2, 3, -5);
  EXPECT_EQ(r.re, -2.0);
  EXPECT_EQ(r.im, 7.0);
  r = *complex_divide(3, 4, 1, 2);  // (3 + 4j) / (1 + 2j) = 2.2 - 0.4j
  // The divisor's square sum is 5, giving 11/5 and -2/5; neither is exact in binary, hence the
  // tolerant comparison.
  EXPECT_DOUBLE_EQ(r.re, 2.2);
  EXPECT_DOUBLE_EQ(r.im, -0.4);
}

TEST(Complex, BranchCurrentIsZeroOnlyForAZeroImpedance) {
  Complex r = *branch_current(10, 0, 2, 0, 1, 0, 0, 0);
  EXPECT_EQ(r.re, 0.0);
  EXPECT_EQ(r.im, 0.0);
  r = *branch_current(10, 0, 2, 0, 1, 0, 0, 0.001);  // 9 / 0.001j = -9000j
  EXPECT_NEAR(r.re, 0.0, 1e-9);
  EXPECT_NEAR(r.im, -9000.0, 1e-6);
}

TEST(Complex, EveryCallOverwritesTheOneResult) {
  const Complex* first = complex_add(1, 1, 1, 1);
  const Complex* second = complex_multiply(3, 0, 3, 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->re, 9.0);
  // The result of one call may go straight into the next call.
  const Complex* chained = complex_add(complex_add(1, 0, 2, 0)->re, 0, complex_add(5, 0, 5, 0)->re, 0);
  // 3 + 10: each argument is read out as a double before the other is evaluated, whichever comes
  // first.
  EXPECT_EQ(chained->re, 13.0);
}
