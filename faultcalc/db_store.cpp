/*
 * Backs the two stores of the fault calculation with dBase tables. The branch store walks its
 * table once at construction and keeps the record numbers and values, so reads are answered from
 * memory while a write updates both record and copy. The node result store needs a successful
 * open() first; reset() then leaves a single header record, and append() adds node values behind
 * it.
 */
#include "faultcalc/db_store.h"

#include <cmath>
#include <cstdio>

#include "model/field_fit.h"

namespace faultcalc {

DbBranchStore::DbBranchStore(dbase::Table& table) : table_(table) {
  kc_ = table_.field("KC");
  nb1_ = table_.field("NB1");
  ne1_ = table_.field("NE1");
  nb0_ = table_.field("NB0");
  ne0_ = table_.field("NE0");
  r1_ = table_.field("R1");
  x1_ = table_.field("X1");
  r2_ = table_.field("R2");
  x2_ = table_.field("X2");
  r0_ = table_.field("R0");
  x0_ = table_.field("X0");
  er_ = table_.field("ER");
  ei_ = table_.field("EI");
  ktr_ = table_.field("KTR");
  kti_ = table_.field("KTI");
  val1_ = table_.field("VAL1");
  val2_ = table_.field("VAL2");
  val7_ = table_.field("VAL7");
  // field() indexes written_ by the enumerator's value, so the loop has to follow enumerator order
  // and VAL11 has to stay last.
  for (int f = 0; f <= static_cast<int>(BranchField::VAL11); ++f)
    written_.push_back(table_.field(branch_field_name(static_cast<BranchField>(f))));
  records_.reserve(static_cast<std::size_t>(table_.count()));
  values_.reserve(static_cast<std::size_t>(table_.count()));
  // The walk gives key order, not record order: rows appended with keys 768, 256, 16128 make
  // records_ {2, 1, 3}, so k = 0 is record 2.
  for (table_.top(); !table_.eof(); table_.skip()) {
    records_.push_back(table_.recno());
    values_.push_back(current());
  }
}

double BranchValues::*DbBranchStore::member(BranchField f) {
  switch (f) {
    case BranchField::R1: return &BranchValues::r1;
    case BranchField::X1: return &BranchValues::x1;
    case BranchField::R2: return &BranchValues::r2;
    case BranchField::X2: return &BranchValues::x2;
    case BranchField::R0: return &BranchValues::r0;
    case BranchField::X0: return &BranchValues::x0;
    case BranchField::ER: return &BranchValues::er;
    case BranchField::EI: return &BranchValues::ei;
    case BranchField::VAL7: return &BranchValues::val7;
    case BranchField::VAL3:
    case BranchField::VAL4:
    case BranchField::VAL5:
    case BranchField::VAL6:
    case BranchField::VAL8:
    case BranchField::VAL9:
    case BranchField::VAL10:
    case BranchField::VAL11: return nullptr;
  }
  return nullptr;
}

// at() throws std::out_of_range when k is not in 0 ... count() - 1.
BranchValues DbBranchStore::read(int k) { return values_.at(static_cast<std::size_t>(k)); }

BranchValues DbBranchStore::current() {
  BranchValues v;
  v.kc = kc_.as_long();
  v.nb1 = nb1_.as_int();
  v.ne1 = ne1_.as_int();
  v.nb0 = nb0_.as_int();
  v.ne0 = ne0_.as_int();
  v.r1 = r1_.as_double();
  v.x1 = x1_.as_double();
  v.r2 = r2_.as_double();
  v.x2 = x2_.as_double();
  v.r0 = r0_.as_double();
  v.x0 = x0_.as_double();
  v.er = er_.as_double();
  v.ei = ei_.as_double();
  v.ktr = ktr_.as_double();
  v.kti = kti_.as_double();
  v.val1 = val1_.as_double();
  v.val2 = val2_.as_double();
  v.val7 = val7_.as_double();
  return v;
}

bool DbBranchStore::write(int k, std::initializer_list<FieldValue> values) {
  // All values are checked before one is assigned: X1 = 4.0 together with R1 = 1e30 is refused and
  // X1 keeps its old value.
  for (const auto& [f, value] : values)
    if (!fits_field(field(f), value)) return false;
  // at() also checks k for the unchecked index into values_ below, as both vectors have the same
  // length.
  table_.go(records_.at(static_cast<std::size_t>(k)));
  BranchValues& copy = values_[static_cast<std::size_t>(k)];
  for (const auto& [f, value] : values) {
    field(f).assign_double(value);
    // Reading the field back gives the copy its rounding: with 9 decimals, 0.1234567894 is kept as
    // 0.123456789. A field without a member, such as VAL5, changes only in the table.
    if (double BranchValues::*m = member(f)) copy.*m = field(f).as_double();
  }
  table_.flush();
  return true;
}

bool DbNodeResultStore::open() {
  const dbase::NonFatalScope opening(db_);  // a damaged table gets the module's message too
  table_ = db_.open("netshort.db3", dbase::Access::exclusive);
  // Fields cached from an earlier table must not outlive it; append() looks them up again.
  fr_ = fi_ = dbase::Field{};
  if (table_ != nullptr) table_->set_derived(true);  // made again by every calculation
  return table_ != nullptr;
}

void DbNodeResultStore::reset(int node_count) {
  table_->zap();
  table_->blank();
  // Field 2 holds the node count here and the node number in later records; header_count() relies
  // on this being record 1.
  table_->field(2).assign_long(node_count);
  table_->append();
}

bool DbNodeResultStore::select() { return table_ != nullptr && db_.select(table_) == dbase::Result::ok; }

int DbNodeResultStore::header_count() {
  table_->go(1);
  return table_->field(2).as_long();
}

bool DbNodeResultStore::append(std::string_view key, int node, Complex v) {
  if (!fr_.valid() || !fi_.valid()) {  // looked up at the first append, as every append did
    fr_ = table_->field("FR");
    fi_ = table_->field("FI");
  }
  // Both parts are checked before the buffer is blanked, so a refused value leaves no half-filled
  // record.
  if (!fits_field(fr_, v.re) || !fits_field(fi_, v.im)) return false;
  table_->blank();
  table_->field(1).assign(key);
  table_->field(2).assign_long(node);
  fr_.assign_double(v.re);
  fi_.assign_double(v.im);
  table_->append();
  return true;
}

}  // namespace faultcalc
