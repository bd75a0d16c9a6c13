// Whether a number fits a field of a table: the check of the writers of the branch table.
#pragma once

#include "platform/dbase/dbase.h"

// A number fits a numeric field when its text with the field's decimals fits the width.
bool fits_field(const dbase::Field& field, double value);
