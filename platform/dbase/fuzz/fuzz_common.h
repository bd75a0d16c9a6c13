// The bodies of the fuzz targets, shared with the test that replays their inputs.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dbase/dbase.h"

namespace dbase::fuzz {

// A directory of this process under /tmp, removed at exit.
inline const std::string& scratch() {
  static char name[] = "/tmp/dbase-fuzz-XXXXXX";  // outlives the strings at exit
  static const std::string dir = [] {
    if (::mkdtemp(name) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(name, ec);
    });
    return std::string(name);
  }();
  return dir;
}

inline void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// Reads every field of every record in the order in force, both ways.
inline void walk(Table& t) {
  for (t.top(); !t.eof(); t.skip())
    for (int f = 1; f <= t.field_count(); ++f) {
      Field field = t.field(f);
      (void)field.text();
      (void)field.as_double();
      (void)field.as_long();
      (void)t.deleted();
    }
  for (t.bottom(); !t.bof() && !t.eof(); t.skip(-1)) (void)t.recno();
}

// Any bytes as a table file: opened, walked, indexed on "KC/256" and walked again.
inline void table_input(const std::uint8_t* data, std::size_t size) {
  const std::string path = scratch() + "/t.dbf";
  write_file(path, data, size);
  Library db;
  db.set_errors_fatal(false);
  if (Table* t = db.open(path)) {
    walk(*t);
    t->create_index(scratch() + "/t.ndx", "KC/256");
    if (t->has_index()) walk(*t);
  }
}

// The fixed table of 40 records that index inputs belong to. With NDX_SEED_DIR set, its true
// index is also written there as a seed.
inline const std::string& index_table() {
  static const std::string path = [] {
    const std::string p = scratch() + "/b.dbf";
    Library db;
    Table* t = db.create(p, {{"KC", Type::numeric, 6, 0}, {"NAME", Type::character, 4, 0}});
    for (int i = 0; i < 40; ++i) {
      t->blank();
      t->field("KC").assign_long(i == 0 ? 0x3F00 : (i % 9) * 256 + i % 3);
      t->append();
    }
    if (const char* seeds = std::getenv("NDX_SEED_DIR"))
      t->create_index(std::string(seeds) + "/ndx-seed.ndx", "KC/256");
    return p;
  }();
  return path;
}

// Any bytes as the index of index_table(): opened and walked.
inline void index_input(const std::uint8_t* data, std::size_t size) {
  const std::string& table = index_table();
  const std::string path = scratch() + "/b.ndx";
  write_file(path, data, size);
  Library db;
  db.set_errors_fatal(false);
  Table* t = db.open(table);
  if (t != nullptr && t->open_index(path) == Result::ok) walk(*t);
}

}  // namespace dbase::fuzz
