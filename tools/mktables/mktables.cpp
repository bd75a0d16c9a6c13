// Writes the system's empty tables and the empty branch index into a directory:
//   mktables <directory>
#include <cstdio>

#include "tools/mktables/system_tables.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mktables <directory>\n");
    return 2;
  }
  dbase::Library db;  // errors end the program with status 1
  return system_tables::write_all(db, argv[1]) == dbase::Result::ok ? 0 : 1;
}
