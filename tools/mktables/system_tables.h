// The structure of the system's tables: the fields of netshort.db0 ... netshort.db3 with their
// widths and decimals (README.md beside this file says why), and the writer of the empty set.
#pragma once

#include <string>
#include <vector>

#include "platform/dbase/dbase.h"

namespace system_tables {

std::vector<dbase::FieldSpec> element_table();      // netshort.db0
std::vector<dbase::FieldSpec> wire_table();         // netshort.db1
std::vector<dbase::FieldSpec> branch_table();       // netshort.db2
std::vector<dbase::FieldSpec> node_result_table();  // netshort.db3

// Writes the four empty tables and the empty index netshort.in2 ("KC/256") into a directory.
dbase::Result write_all(dbase::Library& db, const std::string& dir);

}  // namespace system_tables
