#include "tools/mktables/system_tables.h"

#include <string_view>

namespace system_tables {

using dbase::FieldSpec;
using dbase::Type;

namespace {

FieldSpec num(const char* name, int width, int decimals = 0) { return {name, Type::numeric, width, decimals}; }
FieldSpec chr(const char* name, int width) { return {name, Type::character, width, 0}; }

constexpr int kPosition = 8;    // world positions: multiples of 10, negative after panning
constexpr int kParameter = 20;  // one parameter row's text, as wide as its format's field
constexpr int kReal = 19;       // impedances, EMFs, ratios, node voltages
constexpr int kRealDecimals = 9;
constexpr int kValueDecimals = 6;  // per-element values: decay factors grow large
// The motor decay data: a decayed motor EMF and the decayed motor currents fall to 10^-18 of
// their initial value and below, and the current a branch lacks of the motors' initial
// contribution is as fine as the currents of the network. They are kept as the shortest text
// that reads back as the same double ("1.2366e-08").
constexpr int kNumberText = 24;
bool decay_data(std::string_view name) { return name == "VAL3" || name == "VAL4" || name == "VAL5" || name == "VAL6"; }

}  // namespace

std::vector<FieldSpec> element_table() {
  std::vector<FieldSpec> f = {num("XUL", kPosition), num("YUL", kPosition), num("KC", 6), num("DC", 2)};
  for (const char* p : {"PRM0", "PRM1", "PRM2", "PRM3", "PRM4", "PRM5", "PRM6", "PRM7", "PRM8", "PRM9", "PRMA", "PRMB",
                        "PRMC", "PRMD", "PRME"})
    f.push_back(chr(p, kParameter));
  f.push_back(num("IND", 6));
  return f;
}

std::vector<FieldSpec> wire_table() {
  return {num("XB", kPosition), num("YB", kPosition), num("XE", kPosition), num("YE", kPosition)};
}

std::vector<FieldSpec> branch_table() {
  std::vector<FieldSpec> f = {
      num("REC0", 6), chr("NAME", kParameter), num("XC", kPosition), num("YC", kPosition), num("KC", 6), num("DC", 2)};
  for (const char* p : {"R1", "X1", "R2", "X2", "R0", "X0", "ER", "EI", "KTR", "KTI"})
    f.push_back(num(p, kReal, kRealDecimals));
  for (const char* p : {"VAL0", "VAL1", "VAL2", "VAL3", "VAL4", "VAL5", "VAL6", "VAL7", "VAL8"}) {
    f.push_back(decay_data(p) ? chr(p, kNumberText) : num(p, kReal, kValueDecimals));
  }
  for (const char* p : {"NB1", "NE1", "NB0", "NE0"}) f.push_back(num(p, 6));
  for (const char* p : {"VAL9", "VAL10", "VAL11"}) f.push_back(num(p, kReal, kValueDecimals));
  return f;
}

std::vector<FieldSpec> node_result_table() {
  return {chr("CASE", 6), num("NODE", 6), num("FR", kReal, kRealDecimals), num("FI", kReal, kRealDecimals)};
}

dbase::Result write_all(dbase::Library& db, const std::string& dir) {
  const std::string d = dir + "/";
  const bool ok = db.create(d + "netshort.db0", element_table()) != nullptr &&
                  db.create(d + "netshort.db1", wire_table()) != nullptr;
  dbase::Table* branches = ok ? db.create(d + "netshort.db2", branch_table()) : nullptr;
  if (branches == nullptr || db.create(d + "netshort.db3", node_result_table()) == nullptr) return db.last_error().code;
  if (const dbase::Result r = branches->create_index(d + "netshort.in2", "KC/256"); r != dbase::Result::ok) return r;
  return db.close_all();
}

}  // namespace system_tables
