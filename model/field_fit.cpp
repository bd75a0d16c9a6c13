/*
 * Numeric and floating fields decide for themselves; other types take any finite value.
 */
#include "model/field_fit.h"

#include <cmath>

bool fits_field(const dbase::Field& field, double value) {
  if (field.type() != dbase::Type::numeric && field.type() != dbase::Type::floating) return std::isfinite(value);
  return field.fits(value);
}
