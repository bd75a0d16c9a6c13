// The state behind a Table. Internal to the library.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbase/dbase.h"
#include "platform/dbase/expression.h"
#include "platform/dbase/files.h"
#include "platform/dbase/format.h"
#include "platform/dbase/ndx.h"

namespace dbase {

// The bytes of a record store. Unlike a string's, the room it grows by is not filled first: a
// read from the file goes straight into it.
class Bytes {
 public:
  std::size_t size() const { return size_; }
  const char* data() const { return data_.get(); }
  operator std::string_view() const { return {data_.get(), size_}; }
  // Room for n bytes in all, the bytes kept.
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    auto more = std::make_unique_for_overwrite<char[]>(n);
    if (size_ != 0) std::memcpy(more.get(), data_.get(), size_);
    data_ = std::move(more);
    capacity_ = n;
  }
  // n bytes more at the end, for the caller to fill.
  char* extend(std::size_t n) {
    if (size_ + n > capacity_) reserve(std::max(size_ + n, 2 * capacity_));
    size_ += n;
    return data_.get() + size_ - n;
  }
  void append(std::string_view s) {
    if (!s.empty()) std::memcpy(extend(s.size()), s.data(), s.size());
  }
  void overwrite(std::size_t at, std::string_view s) { std::memcpy(data_.get() + at, s.data(), s.size()); }
  void truncate(std::size_t n) { size_ = std::min(size_, n); }
  void clear() { size_ = 0; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

struct Table::Impl {
  struct Index {
    std::string path;
    KeyExpression expression;
    std::vector<ndx::Entry> entries;     // key order
    std::vector<std::int32_t> position;  // of each record in entries, by record number
    bool dirty = false;                  // entries differ from the file
    // Appended records not yet in entries and position, in the order of their appends: they
    // go in at the next look at the key order (index_settle), all at once.
    std::vector<ndx::Entry> pending;
  };

  Library* library = nullptr;
  std::string path;
  bool exclusive = false;
  bool derived = false;  // replaced without syncs
  bool holding = false;  // record writes held back until Table::hold_writes(false)
  files::File file;
  int read_only_cause = 0;     // errno of the refused open for writing; 0: open for writing
  files::HeaderMap header;     // date and record count, stored without a system call
  bool header_mapped = false;  // header tried: mapped at the first write
  format::Layout layout;
  std::string buffer;                  // the record buffer: deletion byte and fields
  std::string date = format::today();  // of this session's changes
  std::int32_t recno = 0;
  bool changed = false;
  bool at_eof = true;
  bool at_bof = false;
  // The records of the file as this process knows them, shared by every table of the process
  // open on the same file: read once, kept up to date by this process's writes; the records
  // another program appends are read when they are first needed.
  struct RecordStore {
    Bytes bytes;
    Impl* behind = nullptr;  // the table of this file with writes held back, if any
  };
  std::shared_ptr<RecordStore> shared;
  std::shared_ptr<Bytes> records;  // shared->bytes
  // A derived table's writes are held back and go to the file in blocks: records
  // behind_first … behind_last are in `records` but not yet in the file, whose header counts
  // file_count records. 0: nothing held back.
  std::int32_t behind_first = 0, behind_last = 0;
  std::uint32_t file_count = 0;
  // Device and inode of the open file, taken when it was opened or made.
  std::uint64_t device = 0, inode = 0;
  std::optional<Index> index;
  std::int32_t index_pos = 0;      // position of the current record in index order
  bool index_pos_pending = false;  // index_pos is that of the record just appended, once settled

  Result fail(Result code, std::string operation, std::string reason) const;
  // Before every write of the table file (writer_check.cpp): throws when the file is open for
  // reading only or is no longer the one the path names, and takes in the records that another
  // program appended since.
  void check_before_write();
  // Runs an operation, turning the parsers' and the system's exceptions into reported errors.
  template <class F>
  Result guarded(const char* operation, F&& body);

  std::uint64_t offset_of(std::int32_t record) const {
    return layout.header_length + static_cast<std::uint64_t>(record - 1) * layout.record_length;
  }
  void map_header() {
    header = files::HeaderMap(file, format::kPrologue);
    header_mapped = true;
  }
  void store_count(std::uint32_t count) const;  // with today's date
  // The shared records of the open file (a new, empty store when no other table holds it), and
  // the file's device and inode.
  void attach_records();
  // Takes the records up to `record` into `records` from the file, checked: length and
  // deletion byte (`all`: the check of the whole table, with its message). `start`: the first
  // bytes of the file when they have been read already.
  void read_through(std::int32_t record, bool all = false, std::string_view start = {});
  std::string_view record_bytes(std::int32_t record);  // checked: length and deletion byte
  std::string_view read_all();                         // every record, checked: the store's bytes
  // A written record into `records`; false when the store does not reach it.
  bool keep_record(std::int32_t record, std::string_view bytes);
  // Holds a derived table's write of `record` (in `records` already) back; false when it must
  // go to the file now.
  bool hold_back(std::int32_t record);
  void write_behind();  // the held-back records to the file, and the count
  // Before this table writes or reads the header: what another table of this process holds back
  // goes to the file.
  void settle_others() const;
  void load(std::int32_t record);  // makes the record current
  void set_eof();
  void store(std::int32_t record);  // buffer to an existing record
  void store_new();                 // buffer as a new record
  void index_update(std::int32_t record, double key, bool is_new);
  void index_settle();  // the pending appends into the key order, and index_pos
  void index_rebuild_positions();
  void index_write();
  std::vector<ndx::Entry> compute_keys(const KeyExpression& expression, std::string_view all) const;
  Result flush();
  Result write_all();  // flush, and the held-back records to the file
  Result move_to_position(std::int64_t pos);
};

template <class F>
Result Table::Impl::guarded(const char* operation, F&& body) {
  try {
    return body();
  } catch (const format::FormatError& e) {
    return fail(Result::bad_file, operation, e.what());
  } catch (const files::IoError& e) {
    return fail(Result::io, operation, e.what());
  } catch (const std::bad_alloc&) {
    return fail(Result::io, operation, "out of memory");
  }
}

}  // namespace dbase
