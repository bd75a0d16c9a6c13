// The builder's records in memory handed to the fault calculation in index order (tests and
// benchmarks).
#pragma once

#include "tests/support/circuit/memory_tables.h"
#include "faultcalc/memory_store.h"

// Replaces the store's rows with the builder's branches in the order index_order gives, so the
// calculation meets them sorted by key, equal keys by record number. Record numbers count from 1,
// hence the minus one. The four node fields narrow to 16 bits; of val only entries 1, 2 and 7 go
// across.
inline void load_branch_store(const MemoryBuilderTables& tables, faultcalc::MemoryBranchStore& store) {
  store.rows.clear();
  for (int record : tables.index_order()) {
    const circuit::BranchRecordData& b = tables.branches[static_cast<std::size_t>(record - 1)];
    faultcalc::MemoryBranch m;
    m.v.kc = b.kc;
    m.v.nb1 = static_cast<std::int16_t>(b.nb1);
    m.v.ne1 = static_cast<std::int16_t>(b.ne1);
    m.v.nb0 = static_cast<std::int16_t>(b.nb0);
    m.v.ne0 = static_cast<std::int16_t>(b.ne0);
    m.v.r1 = b.slot.r1;
    m.v.x1 = b.slot.x1;
    m.v.r2 = b.slot.r2;
    m.v.x2 = b.slot.x2;
    m.v.r0 = b.slot.r0;
    m.v.x0 = b.slot.x0;
    m.v.er = b.slot.er;
    m.v.ei = b.slot.ei;
    m.v.ktr = b.slot.ktr;
    m.v.kti = b.slot.kti;
    m.v.val1 = b.val[1];
    m.v.val2 = b.val[2];
    m.v.val7 = b.val[7];
    store.rows.push_back(m);
  }
}
