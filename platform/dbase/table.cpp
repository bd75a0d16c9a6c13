/*
 * Works on the records of an open table through a one-record buffer: moving loads a record into
 * it, Field reads and writes its bytes, and the next move, flush or close stores it if it changed.
 * Under that lies a store of record bytes shared by the process's handles on the same file; it
 * grows from the file on demand and can hold changed records back until write_behind() puts them
 * out as one block. A selected index gives the order of movement and takes appended keys into a
 * pending list that index_settle() merges before positions are used. Hence data goes out in a
 * fixed order: buffer, then held-back records, then index. Table's methods mostly wrap Impl calls
 * in guarded(), which takes the place of exception handling in them.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <utility>

#include "platform/dbase/numbers.h"
#include "platform/dbase/table_impl.h"

namespace dbase {

using format::FormatError;

// ---- Impl ----

Result Table::Impl::fail(Result code, std::string operation, std::string reason) const {
  // Hands back what report() returns, so a caller can end with "return fail(...)" and the table's
  // path is in the message.
  return library->report({code, std::move(operation), path, std::move(reason)});
}

namespace {

// A record begins with a blank when live and with '*' when deleted; another byte means that the
// data are no records of this layout. The byte is shown unsigned, so 0x80 reads as 128 and not as
// -128.
void check_flag(char flag, std::int64_t record) {
  if (flag != ' ' && flag != '*')
    throw FormatError("record " + std::to_string(record) + " has the deletion byte " +
                      std::to_string(static_cast<unsigned char>(flag)));
}

}  // namespace

namespace {

// The record stores of the files this process holds open, by device and inode.
struct RecordStores {
  // Guards the map only; the bytes of a store are not covered by it.
  std::mutex lock;
  // Weak pointers: the map finds a store that some handle still uses but does not keep the records
  // of closed files in memory. Device and inode, unlike the path, are the same for two names of
  // one file.
  std::map<std::pair<dev_t, ino_t>, std::weak_ptr<Table::Impl::RecordStore>> files;
};

// A function's static is built at the first call, so the map is ready however early a table is
// opened.
RecordStores& record_stores() {
  static RecordStores stores;
  return stores;
}

}  // namespace

// Ties this handle to the store of the file it has open now. It must run again whenever `file` is
// replaced, as pack() does, because the new file can have another inode and then needs a store of
// its own.
void Table::Impl::attach_records() {
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) throw files::IoError("stat", errno);
  device = st.st_dev;
  inode = st.st_ino;
  RecordStores& stores = record_stores();
  const std::lock_guard<std::mutex> hold(stores.lock);
  std::weak_ptr<RecordStore>& slot = stores.files[{st.st_dev, st.st_ino}];
  shared = slot.lock();
  if (!shared) {
    shared = std::make_shared<RecordStore>();
    slot = shared;
  }
  // Shares ownership with the whole store while pointing at its bytes. With this assignment the
  // handle has let go of its former store, so the sweep below can also remove that entry if no
  // other handle uses it.
  records = std::shared_ptr<Bytes>(shared, &shared->bytes);
  behind_first = behind_last = 0;
  // Entries of closed files go when their store does not outlive them.
  for (auto it = stores.files.begin(); it != stores.files.end();)
    it = it->second.expired() ? stores.files.erase(it) : std::next(it);
}

namespace {
// Records read at once from this many bytes on have their pages made present in one call.
constexpr std::size_t kPrefaultFrom = 64 * 1024;
}  // namespace

// Makes the store reach up to `record`. The store is an unbroken run of records from the first one
// on, so everything between its end and `record` is read too. Example: records of 50 bytes after a
// header of 162, 10 known, record 15 wanted: base is 500, n is 250 and the file offset 662. If
// `start` holds the file's first 800 bytes, 138 come from it and 112 are read at 800.
void Table::Impl::read_through(std::int32_t record, bool all, std::string_view start) {
  Bytes& have = *records;
  const std::size_t len = layout.record_length;
  const std::size_t known = have.size() / len;
  if (static_cast<std::size_t>(record) <= known) return;
  const std::size_t base = known * len;
  const std::size_t n = (static_cast<std::size_t>(record) - known) * len;
  const std::size_t at = layout.header_length + base;
  // Straight into the end of the store: what `start` holds of them from there, the rest from the
  // file. A failure leaves the store as it was.
  const std::size_t from_start = at < start.size() ? std::min(n, start.size() - at) : 0;
  // Truncating to whole records first keeps the new bytes on a record boundary. A short read or a
  // bad deletion byte throws, and the handler takes the added bytes off again, so later readers
  // never meet records that failed the check.
  try {
    have.truncate(base);
    have.reserve(base + n);
    char* const into = have.extend(n);
    if (n >= kPrefaultFrom) files::prefault(into, n);
    if (from_start != 0) std::memcpy(into, start.data() + at, from_start);
    const std::size_t got = from_start +
                            (from_start < n ? file.read_into(at + from_start, into + from_start, n - from_start) : 0);
    if (got != n)
      throw FormatError(all ? "the records run past the end of the file"
                            : "record " + std::to_string(record) + " lies beyond the end of the file");
    // Only the new records are looked at; those before `base` were checked when they were read or
    // had their flag set by store() or store_new().
    for (std::size_t r = 0; r < n / len; ++r) check_flag(into[r * len], static_cast<std::int64_t>(known + r) + 1);
  } catch (...) {
    have.truncate(base);
    throw;
  }
}

// Takes a record number from 1 to the count. The result is a view into the shared store, not a
// copy, so use it before anything changes the store.
std::string_view Table::Impl::record_bytes(std::int32_t record) {
  read_through(record);
  return std::string_view(*records).substr(static_cast<std::size_t>(record - 1) * layout.record_length,
                                           layout.record_length);
}

// Cut to this handle's count, since the store may hold more bytes than that. The view has the same
// limits as that of record_bytes().
std::string_view Table::Impl::read_all() {
  read_through(static_cast<std::int32_t>(layout.count), true);
  return std::string_view(*records).substr(0, layout.count * layout.record_length);
}

// Puts a record's new bytes into the store if that leaves no gap. With records of 50 bytes and 500
// bytes held, record 10 (at 450) is overwritten, record 11 (at 500) is appended, and record 12 (at
// 550) gives false.
bool Table::Impl::keep_record(std::int32_t record, std::string_view bytes) {
  Bytes& have = *records;
  const std::size_t at = static_cast<std::size_t>(record - 1) * layout.record_length;
  if (at + bytes.size() <= have.size()) have.overwrite(at, bytes);
  else if (at == have.size()) have.append(bytes);  // the next record: the store grows by it
  else return false;                               // beyond the next one: read from the file when it is needed
  return true;
}

// Marks a record, already in the store, as still to be written; false tells the caller to write it
// now. One handle at a time may hold records back in a store, so there is a single block to
// settle. store_new() calls this before it raises the count, so file_count gets the count from
// before the append.
bool Table::Impl::hold_back(std::int32_t record) {
  if (!(derived || holding) || (shared->behind != nullptr && shared->behind != this)) return false;
  if (behind_first == 0) {
    file_count = layout.count;
    behind_first = behind_last = record;
  } else {
    // One range covers all held-back records. Holding 7 and then 3 gives 3 to 7, and records 4 to
    // 6 are written again from the store, which has them because it has no gaps.
    behind_first = std::min(behind_first, record);
    behind_last = std::max(behind_last, record);
  }
  shared->behind = this;
  return true;
}

// Writes the held-back range in one go; without one (behind_first is 0, as records count from 1)
// it does nothing. The range is cleared last, so after an exception it is still marked and the
// next call tries again.
void Table::Impl::write_behind() {
  if (behind_first == 0) return;
  const std::int32_t first = behind_first, last = behind_last;
  check_before_write();
  const std::size_t len = layout.record_length;
  const std::string_view data = std::string_view(*records).substr(static_cast<std::size_t>(first - 1) * len,
                                                                  static_cast<std::size_t>(last - first + 1) * len);
  // The end mark goes along only when the block reaches the last record; anywhere else it would
  // land on the first byte of the following record.
  const char end_mark = static_cast<char>(format::kEndOfFile);
  // Records and end mark first, the count after: a crash between them leaves the old table.
  file.write_at(offset_of(first), data,
                last == static_cast<std::int32_t>(layout.count) ? std::string_view(&end_mark, 1) : std::string_view());
  store_count(layout.count);
  behind_first = behind_last = 0;
  shared->behind = nullptr;
}

// Before this handle relies on the file, another handle's held-back records must be in it. The one
// that holds them does the writing, as it knows the range and the count.
void Table::Impl::settle_others() const {
  if (shared && shared->behind != nullptr && shared->behind != this) shared->behind->write_behind();
}

// Replaces the buffer without looking at `changed`, so callers flush first or an edit is lost.
// record_bytes() comes before any change of state: if the read throws, the old record stays
// current.
void Table::Impl::load(std::int32_t record) {
  const std::string_view bytes = record_bytes(record);
  if (buffer.size() == bytes.size()) std::memcpy(buffer.data(), bytes.data(), bytes.size());  // no reallocation
  else buffer = bytes;
  recno = record;
  changed = false;
  at_eof = false;
  at_bof = false;
  // Cleared before index_settle(), which would otherwise work out a position that is looked up
  // right below anyway.
  index_pos_pending = false;
  if (index) {
    index_settle();
    index_pos = index->position[static_cast<std::size_t>(record)];
  }
}

// Stands one past the last record with a blank buffer, so fields read as empty. The index position
// counts the pending entries as well, which gives the end position without merging them.
void Table::Impl::set_eof() {
  buffer.assign(layout.record_length, ' ');
  recno = static_cast<std::int32_t>(layout.count) + 1;
  changed = false;
  at_eof = true;
  at_bof = false;
  index_pos_pending = false;
  if (index) index_pos = static_cast<std::int32_t>(index->entries.size() + index->pending.size());
}

// Date and count lie side by side from byte 1 of the header and are replaced together. When the
// header view does not take them, they go through the file.
void Table::Impl::store_count(std::uint32_t count) const {
  const std::string bytes = format::encode_date_and_count(date, count);
  if (!header.store(1, bytes)) file.write_at(1, bytes);
}

// Writes the buffer over an existing record. The index is updated here because the key comes from
// the buffer; the bytes then go to the store and are either held back or written at once.
void Table::Impl::store(std::int32_t record) {
  // With records already held back the check is left to write_behind(), which makes it before the
  // block goes out.
  if (behind_first == 0) check_before_write();
  if (buffer[0] != '*') buffer[0] = ' ';
  if (index) index_update(record, index->expression.evaluate(buffer), false);
  if (keep_record(record, buffer) && hold_back(record)) return;
  // Reached when the record cannot be held back. Records held back earlier go first, so the count
  // written below never covers records that are not in the file.
  write_behind();
  file.write_at(offset_of(record), buffer);
  store_count(layout.count);
}

// Appends the buffer as record count + 1. The count goes up only after the record has been taken
// by the store or written, so a failed write does not leave it too high.
void Table::Impl::store_new() {
  if (behind_first == 0) check_before_write();
  if (buffer[0] != '*') buffer[0] = ' ';
  const auto record = static_cast<std::int32_t>(layout.count + 1);
  // Record numbers are signed 32-bit and set_eof() needs count + 1. The largest count, 2147483646,
  // puts the end position at 2147483647, the last number that fits.
  if (layout.count >= 0x7FFFFFFE) throw FormatError("the table is full");
  // Evaluated before anything is stored, so an exception here leaves table and index as they were.
  const double key = index ? index->expression.evaluate(buffer) : 0.0;
  if (keep_record(record, buffer) && hold_back(record)) {
    ++layout.count;
    if (index) index_update(record, key, true);
    return;
  }
  write_behind();
  // Record and end mark first, the count after: a crash between them leaves the old table.
  std::string data = buffer;
  // The record starts where the old end mark stood, so record and new mark go out in a single
  // write.
  data += static_cast<char>(format::kEndOfFile);
  file.write_at(offset_of(record), data);
  store_count(layout.count + 1);
  ++layout.count;
  if (index) index_update(record, key, true);
}

// Builds the way back from record number to place in the order. Entries for records 3, 1, 2 give
// position {0, 1, 2, 0}; slot 0 belongs to no record. Call it after any change to the entries,
// with layout.count already right, since that sets the size.
void Table::Impl::index_rebuild_positions() {
  index->position.assign(layout.count + 1, 0);
  for (std::size_t i = 0; i < index->entries.size(); ++i)
    index->position[index->entries[i].record] = static_cast<std::int32_t>(i);
}

namespace {

// Where the old per-append insertion put a new entry: before the first entry that is not below
// it (key, then record number).
void insert_in_order(std::vector<ndx::Entry>& entries, const ndx::Entry& e) {
  // Walks from the front instead of searching by halves, because entries read from an index file
  // may not be in key order and halving needs that.
  auto it = entries.begin();
  while (it != entries.end() && (it->key < e.key || (it->key == e.key && it->record < e.record))) ++it;
  entries.insert(it, e);
}

// Compares keys only. Equal keys stay in record order because the algorithms used with it are
// stable.
bool key_less(const ndx::Entry& a, const ndx::Entry& b) { return a.key < b.key; }

}  // namespace

void Table::Impl::index_update(std::int32_t record, double key, bool is_new) {
  auto& entries = index->entries;
  if (is_new) {
    // The key order is made when it is next looked at: appending n records costs n log n, not
    // n squared.
    index->pending.push_back({key, static_cast<std::uint32_t>(record)});
    index->dirty = true;
    return;
  }
  // Pending entries have no position yet, and the record being changed may be one of them.
  index_settle();
  const auto at = static_cast<std::size_t>(index->position[static_cast<std::size_t>(record)]);
  // An unchanged key keeps its place, which spares the erase, the insertion and the rebuilding of
  // all positions.
  if (entries[at].key == key) return;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
  insert_in_order(entries, {key, static_cast<std::uint32_t>(record)});
  index->dirty = true;
  index_rebuild_positions();
}

// Must run before entries or position are read, as both leave out the pending appends until then.
// Repeated calls cost little: with nothing pending only the position of a just appended record may
// be filled in.
void Table::Impl::index_settle() {
  if (!index) return;
  Index& x = *index;
  if (!x.pending.empty()) {
    // An appended record has a higher number than every entry, so one at a time it would go
    // after every entry whose key is not above its own. With the entries in key order and
    // every key a number that is a stable merge of the appends, sorted stably by key, into
    // the entries; otherwise (an index file of another order, a key that is no number) the
    // appends go in one at a time as they always did.
    auto& e = x.entries;
    // The merge needs both sides sorted under key_less. A NaN compares false with everything and
    // would break that ordering, so one NaN on either side is enough to choose single insertion.
    bool merge = true;
    for (std::size_t i = 0; i < e.size() && merge; ++i)
      merge = !std::isnan(e[i].key) && (i == 0 || !(e[i].key < e[i - 1].key));
    for (std::size_t i = 0; i < x.pending.size() && merge; ++i) merge = !std::isnan(x.pending[i].key);
    if (merge) {
      const auto old_size = static_cast<std::ptrdiff_t>(e.size());
      // Example: entries with keys 1 (record 1) and 5 (record 2), pending 5 (record 3) and 1
      // (record 4). The tail is sorted to records 4, 3 and the merge gives records 1, 4, 2, 3; at
      // equal keys the older record stays ahead.
      e.insert(e.end(), x.pending.begin(), x.pending.end());
      std::stable_sort(e.begin() + old_size, e.end(), key_less);
      std::inplace_merge(e.begin(), e.begin() + old_size, e.end(), key_less);
    } else {
      for (const ndx::Entry& p : x.pending) insert_in_order(e, p);
    }
    x.pending.clear();
    index_rebuild_positions();
  }
  // append() left the position open; now that every entry has one it can be read. recno is still
  // the appended record, because each move to another clears the flag.
  if (index_pos_pending) {
    index_pos = x.position[static_cast<std::size_t>(recno)];
    index_pos_pending = false;
  }
}

// Numbers records by their place in `all`, from 1. pack() relies on this: given only the live
// records, it gets keys under the numbers they will have afterwards.
std::vector<ndx::Entry> Table::Impl::compute_keys(const KeyExpression& expression, std::string_view all) const {
  std::vector<ndx::Entry> entries;
  const std::size_t n = all.size() / layout.record_length;
  entries.reserve(n);
  for (std::uint32_t r = 0; r < n; ++r)
    entries.push_back({expression.evaluate(all.substr(r * layout.record_length, layout.record_length)), r + 1});
  ndx::sort(entries);
  return entries;
}

void Table::Impl::index_write() {
  write_behind();  // the records before the index that names them
  index_settle();
  const std::string bytes = ndx::build(index->expression.text(), index->entries);
  files::replace(
      index->path, bytes, exclusive, [this](std::string_view s) { library->stage(s); }, !derived);
  // Reached only when the file was replaced; after a failure the index stays dirty and can be
  // written later.
  index->dirty = false;
}

// Stores the buffer if it was edited. Edits made at the end of the table or on a new record (recno
// 0) belong to no stored record and are dropped. When the store fails, `changed` stays set, so the
// edit is not forgotten.
Result Table::Impl::flush() {
  if (!changed) return Result::ok;
  if (recno < 1 || recno > static_cast<std::int32_t>(layout.count)) {
    changed = false;
    return Result::ok;
  }
  return guarded("write record", [&] {
    store(recno);
    changed = false;
    return Result::ok;
  });
}

// ---- Table ----

Table::Table(Key, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Errors have no one to go to as a result here, so the results are ignored. Records go out before
// the index that refers to them.
Table::~Table() {
  impl_->write_all();
  // The store can outlive this handle, and settle_others() of another one would call through the
  // pointer.
  if (impl_->shared && impl_->shared->behind == impl_.get()) impl_->shared->behind = nullptr;  // writes lost
  if (impl_->index && impl_->index->dirty)
    impl_->guarded("write index", [&] {
      impl_->index_write();
      return Result::ok;
    });
}

const std::string& Table::path() const { return impl_->path; }
std::int32_t Table::count() const { return static_cast<std::int32_t>(impl_->layout.count); }
std::int32_t Table::recno() const { return impl_->recno; }
bool Table::eof() const { return impl_->at_eof; }
bool Table::bof() const { return impl_->at_bof; }
bool Table::has_index() const { return impl_->index.has_value(); }
// Only changes how later stores are treated. Switching it off writes nothing by itself; records
// already held back go out with the next direct store or write_behind().
void Table::set_derived(bool derived) { impl_->derived = derived; }
// Ending the hold also stores an edited buffer and writes the held-back block. A derived table
// goes on holding back afterwards.
Result Table::hold_writes(bool hold) {
  impl_->holding = hold;
  return hold ? Result::ok : impl_->write_all();
}
int Table::field_count() const { return static_cast<int>(impl_->layout.fields.size()); }

Result Table::go(std::int32_t record) {
  // Loading overwrites the buffer, so the edit must be stored first; if that fails, the move is
  // given up and the record stays current. A number out of range is only returned as no_record,
  // and the current record stays too.
  if (Result r = impl_->flush(); r != Result::ok) return r;
  if (record < 1 || record > count()) return Result::no_record;
  return impl_->guarded("go", [&] {
    impl_->load(record);
    return Result::ok;
  });
}

// Positions 0 .. n-1 in the order in force (index order when an index is selected).
Result Table::Impl::move_to_position(std::int64_t pos) {
  // Settled first, since the number of entries is the limit for `pos`.
  index_settle();
  const std::int64_t n = index ? static_cast<std::int64_t>(index->entries.size()) : layout.count;
  // In an empty table a move before the first record also ends here: skip(-1) sets both at_eof and
  // at_bof and returns bof.
  if (pos >= n || n == 0) {
    set_eof();
    at_bof = pos < 0;
    return pos < 0 ? Result::bof : Result::eof;
  }
  // Moving before the first record loads the first one and reports bof. load() clears at_bof, so
  // the flag is set after it.
  const bool before = pos < 0;
  if (before) pos = 0;
  const auto record = index ? static_cast<std::int32_t>(index->entries[static_cast<std::size_t>(pos)].record)
                            : static_cast<std::int32_t>(pos + 1);
  load(record);
  at_bof = before;
  return before ? Result::bof : Result::ok;
}

Result Table::top() {
  if (Result r = impl_->flush(); r != Result::ok) return r;
  return impl_->guarded("go to the top", [&] { return impl_->move_to_position(0); });
}

Result Table::bottom() {
  if (Result r = impl_->flush(); r != Result::ok) return r;
  return impl_->guarded("go to the bottom", [&] {
    // Without this the last appended records would be missing from the entry count, and the move
    // would stop short of the end.
    impl_->index_settle();
    const std::int64_t n = impl_->index ? static_cast<std::int64_t>(impl_->index->entries.size()) : count();
    if (n == 0) return impl_->move_to_position(0);
    return impl_->move_to_position(n - 1);
  });
}

// Turns the current state into a position and adds n in 64 bits, so large steps cannot overflow.
// At the end of 10 records the position is 10, and skip(-1) goes to 9, the last one. On a new
// record it is -1, and skip(1) gives the first.
Result Table::skip(std::int32_t n) {
  if (Result r = impl_->flush(); r != Result::ok) return r;
  return impl_->guarded("skip", [&] {
    impl_->index_settle();
    std::int64_t pos;
    if (impl_->at_eof) pos = impl_->index ? static_cast<std::int64_t>(impl_->index->entries.size()) : count();
    else if (impl_->recno == 0) pos = -1;  // a new record not yet written: before the first
    else pos = impl_->index ? impl_->index_pos : impl_->recno - 1;
    return impl_->move_to_position(pos + n);
  });
}

bool Table::deleted() const { return impl_->buffer[0] == '*'; }

void Table::set_deleted(bool deleted) {
  impl_->buffer[0] = deleted ? '*' : ' ';
  impl_->changed = true;
}

void Table::blank() {
  // The buffer becomes a new record: moving on before append() or write() drops it rather than
  // writing blanks over the record that was current.
  impl_->buffer.assign(impl_->layout.record_length, ' ');
  // Number 0 tells flush() to drop the buffer and skip() to start before the first record.
  impl_->recno = 0;
  impl_->changed = false;
  impl_->at_eof = impl_->at_bof = false;
  impl_->index_pos_pending = false;
  if (impl_->index) impl_->index_pos = -1;
}

// A derived table's record goes into its held-back block: the file has it on close, before
// another handle of the program looks at the file, before the index and before a pack or zap.
Result Table::flush() { return impl_->flush(); }

// Takes both steps towards the file: the edited buffer into the store, then the held-back block
// out. pack(), zap() and create_index() begin with it.
Result Table::Impl::write_all() {
  if (Result r = flush(); r != Result::ok) return r;
  return guarded("write records", [&] {
    write_behind();
    return Result::ok;
  });
}

// Stores the buffer under the given number, whether or not it was edited, and makes that record
// current. An edit of the record current until now is not flushed there first; it goes to
// `record`.
Result Table::write(std::int32_t record) {
  if (record == count() + 1) return append();
  if (record < 1 || record > count())
    return impl_->fail(Result::bad_argument, "write record",
                       "record " + std::to_string(record) + " of a table of " + std::to_string(count()));
  return impl_->guarded("write record", [&] {
    impl_->store(record);
    impl_->recno = record;
    impl_->changed = false;
    impl_->at_eof = impl_->at_bof = false;
    impl_->index_pos_pending = false;
    if (impl_->index) {
      impl_->index_settle();
      impl_->index_pos = impl_->index->position[static_cast<std::size_t>(record)];
    }
    return Result::ok;
  });
}

Result Table::append() {
  return impl_->guarded("append", [&] {
    impl_->store_new();
    impl_->recno = count();
    impl_->changed = false;
    impl_->at_eof = impl_->at_bof = false;
    // Looking up the position now would force a merge at every append; it waits until the order is
    // needed.
    impl_->index_pos_pending = impl_->index.has_value();  // position[count()] once settled
    return Result::ok;
  });
}

// Sets the mark and stores the record. It keeps its number and stays in the table until pack().
Result Table::remove() {
  if (impl_->at_eof || impl_->recno < 1 || impl_->recno > count())
    return impl_->fail(Result::bad_argument, "delete record", "there is no current record");
  set_deleted(true);
  return flush();
}

// Rewrites the file with the live records only, which are numbered anew: of five records with 2
// and 4 deleted, records 1, 3 and 5 become 1, 2 and 3. The new content and keys are complete
// before the file is replaced, so a failure until then leaves the table as it was.
Result Table::pack() {
  if (Result r = impl_->write_all(); r != Result::ok) return r;
  return impl_->guarded("pack", [&] {
    Impl& t = *impl_;
    t.check_before_write();
    const std::string_view all = t.read_all();  // the store's, until it is replaced below
    bool any_deleted = false;
    for (std::uint32_t r = 0; r < t.layout.count && !any_deleted; ++r)
      any_deleted = all[r * t.layout.record_length] == '*';
    const std::uint64_t end = t.layout.header_length + all.size();
    // The short way needs a file of exactly header, records and one end mark; spare bytes behind
    // them call for a rewrite. With an index the full way is taken, so that the index file is
    // written anew too.
    if (!any_deleted && !t.index && t.file.size() == end + 1 &&
        t.file.read_at(end, 1) == std::string(1, static_cast<char>(format::kEndOfFile))) {
      // The rewrite would give the same bytes but for the date.
      t.store_count(t.layout.count);
      t.move_to_position(0);
      return Result::ok;
    }
    // A copy, because `all` points into the store that is given up below.
    std::string live;
    live.reserve(all.size());
    std::uint32_t kept = 0;
    for (std::uint32_t r = 0; r < t.layout.count; ++r) {
      const std::string_view rec(all.data() + r * t.layout.record_length, t.layout.record_length);
      if (rec[0] == '*') continue;
      live.append(rec);
      ++kept;
    }
    std::string content = t.file.read_at(0, t.layout.header_length);
    // The header is taken over as it is except for the seven bytes of date and count.
    std::memcpy(content.data() + 1, format::encode_date_and_count(t.date, kept).data(), 7);
    content += live;
    content += static_cast<char>(format::kEndOfFile);
    std::vector<ndx::Entry> keys;
    if (t.index) keys = t.compute_keys(t.index->expression, live);
    files::File fresh = files::replace(
        t.path, content, t.exclusive, [&t](std::string_view s) { t.library->stage(s); }, !t.derived);
    // The header view belongs to the old file, so it is dropped before the new one takes its
    // place.
    t.header = {};
    t.header_mapped = false;
    t.file = std::move(fresh);
    t.layout.count = kept;
    t.attach_records();
    // The store is filled from `live`, which is what the new file holds, so nothing has to be read
    // back.
    t.records->clear();
    t.records->append(live);
    if (t.index) {
      // The new keys cover every live record, appended ones included; entries still pending would
      // come in twice and under old numbers.
      t.index->pending.clear();
      t.index->entries = std::move(keys);
      t.index_rebuild_positions();
      t.index_write();
    }
    t.move_to_position(0);
    return Result::ok;
  });
}

// Empties the table in place, keeping the header with its fields. The end mark is written anew
// because the cut right behind the header removed it.
Result Table::zap() {
  if (Result r = impl_->write_all(); r != Result::ok) return r;
  return impl_->guarded("zap", [&] {
    Impl& t = *impl_;
    t.check_before_write();
    // The count first: a crash before the cut leaves an empty table with spare bytes.
    t.store_count(0);
    t.layout.count = 0;
    t.file.truncate(t.layout.header_length);
    t.records->clear();
    t.file.write_at(t.layout.header_length, std::string(1, static_cast<char>(format::kEndOfFile)));
    if (t.index) {
      t.index->pending.clear();
      t.index->entries.clear();
      t.index_rebuild_positions();
      t.index_write();
    }
    t.set_eof();
    return Result::ok;
  });
}

// Looks without reporting: a missing name gives an invalid Field. If two fields share a name, the
// first is found. The Field points to this table and reads its buffer at each call, so it follows
// the current record and must not outlive the table.
Field Table::find_field(std::string_view name) {
  if (name.empty() || name.size() > format::kMaxName || name.find('\0') != std::string_view::npos) return {};
  const format::NameKey key = format::name_key(name);
  const auto& fields = impl_->layout.fields;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].packed == key) return Field(this, static_cast<int>(i));
  return {};
}

Field Table::field(std::string_view name) {
  Field f = find_field(name);
  if (!f.valid()) impl_->fail(Result::no_field, "find field", "the table has no field " + std::string(name));
  return f;
}

// Callers count fields from 1, Field counts from 0.
Field Table::field(int number) {
  if (number < 1 || number > field_count()) {
    impl_->fail(Result::no_field, "find field", "the table has no field number " + std::to_string(number));
    return {};
  }
  return Field(this, number - 1);
}

// Builds an index from all records, writes its file and selects it, going to the first record in
// the new order. The index in use is replaced only after the file is written.
Result Table::create_index(std::string_view name, std::string_view expression) {
  if (Result r = impl_->write_all(); r != Result::ok) return r;
  Impl& t = *impl_;
  std::optional<KeyExpression> expr;
  // Parsed outside guarded() so that a faulty expression is returned as bad_expression.
  try {
    expr.emplace(expression, t.layout.fields);
  } catch (const FormatError& e) {
    return t.fail(Result::bad_expression, "create index", e.what());
  }
  return t.guarded("create index", [&] {
    const std::string path = files::resolve(name);
    std::vector<ndx::Entry> entries = t.compute_keys(*expr, t.read_all());
    const std::string bytes = ndx::build(expr->text(), entries);
    files::replace(
        path, bytes, t.exclusive, [&t](std::string_view s) { t.library->stage(s); }, !t.derived);
    t.index.emplace(Impl::Index{path, std::move(*expr), std::move(entries), {}, false, {}});
    t.index_rebuild_positions();
    t.move_to_position(0);
    return Result::ok;
  });
}

// Selects an existing index file after comparing it with the records. Held-back records need not
// be written first, since the keys are computed from the store.
Result Table::open_index(std::string_view name) {
  if (Result r = impl_->flush(); r != Result::ok) return r;
  Impl& t = *impl_;
  const std::string path = files::resolve(name);
  files::File f;
  if (const int err = files::File::open(path, false, f); err != 0) {
    t.library->note_error({Result::not_found, "open index", path, std::strerror(err)});
    return Result::not_found;
  }
  const std::string save_path = t.path;
  Result r = t.guarded("open index", [&] {
    const std::uint64_t size = f.size();
    // Checked before reading, as the whole file goes into memory: the limit is 2 GiB.
    if (size > (std::uint64_t{1} << 31)) throw FormatError("the index is too large");
    ndx::Contents c = ndx::parse(f.read_at(0, static_cast<std::size_t>(size)), t.layout.count);
    KeyExpression expr(c.expression, t.layout.fields);
    // The keys must be those of the records: an index of another state of the table is refused.
    const std::vector<ndx::Entry> actual = t.compute_keys(expr, t.read_all());
    // Keys by record number, so the two lists can be compared whatever their order. If the file
    // gives record 4 the key 10 and the record now yields 12, the index is refused and the one in
    // use stays. The file's own order of entries is kept, which is why index_settle() tests for
    // key order.
    std::vector<double> key_of(t.layout.count + 1, 0);
    for (const auto& e : actual) key_of[e.record] = e.key;
    for (const auto& e : c.entries)
      if (key_of[e.record] != e.key)
        throw FormatError("the index key of record " + std::to_string(e.record) + " differs from the record's");
    t.index.emplace(Impl::Index{path, std::move(expr), std::move(c.entries), {}, false, {}});
    t.index_rebuild_positions();
    t.index_pos_pending = false;
    // The current record stays current and only gets its place in the new order. At the end, or on
    // a new record, the table goes to the end.
    if (!t.at_eof && t.recno >= 1) t.index_pos = t.index->position[static_cast<std::size_t>(t.recno)];
    else t.set_eof();
    return Result::ok;
  });
  return r;
}

// The index is dropped even if writing it fails; the result tells the caller.
Result Table::close_index() {
  if (!impl_->index) return Result::ok;
  Result r = Result::ok;
  if (impl_->index->dirty)
    r = impl_->guarded("write index", [&] {
      impl_->index_write();
      return Result::ok;
    });
  impl_->index.reset();
  return r;
}

// ---- Field ----

namespace {
const format::FieldDesc& desc(const Table::Impl& t, int index) {
  return t.layout.fields[static_cast<std::size_t>(index)];
}
}  // namespace

// An invalid Field (a failed lookup in the library's non-fatal mode) reads as an empty text
// field and refuses assignments.
std::string_view Field::name() const {
  if (table_ == nullptr) return {};
  return desc(*table_->impl_, index_).name;
}
Type Field::type() const { return table_ ? desc(*table_->impl_, index_).type : Type::character; }
int Field::width() const { return table_ ? desc(*table_->impl_, index_).width : 0; }
int Field::decimals() const { return table_ ? desc(*table_->impl_, index_).decimals : 0; }

std::string_view Field::raw() const {
  if (table_ == nullptr) return {};
  // The 1 steps over the deletion byte: a field with offset 0 starts at buffer[1]. The view shows
  // the buffer itself and changes with the next load or assignment.
  const auto& d = desc(*table_->impl_, index_);
  // The buffer holds a whole record, every field within it.
  return {table_->impl_->buffer.data() + d.offset + 1, static_cast<std::size_t>(d.width)};
}

std::string Field::text() const { return std::string(raw()); }

// A blank field reads as 0, the same as one that holds a zero.
double Field::as_double() const { return numbers::leading(raw()); }

namespace {
// Reads the field as an Int and reports a value out of range, giving 0. For 16 bits "-3.9" gives
// -3, and "32767.9" gives 32767 because it is truncated before the comparison. "40000" is read as
// an integer, fails the range test and goes on to the report; "1e400" reads as infinity and ends
// there too.
template <class Int>
Int as_integer(const Field& f, const Table::Impl& t, const char* type_name) {
  constexpr auto low = std::numeric_limits<Int>::min(), high = std::numeric_limits<Int>::max();
  // An integer text without the conversion to double and back; any other as a double, truncated.
  if (std::int64_t whole = 0; numbers::leading_integer(f.raw(), whole)) {
    if (whole >= low && whole <= high) return static_cast<Int>(whole);
  } else if (const double v = std::trunc(f.as_double());
             !(v < static_cast<double>(low) || v > static_cast<double>(high))) {
    return static_cast<Int>(v);
  }
  // The value is beyond 0, so the field holds more than blanks.
  std::string_view value = f.raw();
  value = value.substr(value.find_first_not_of(' '));
  value = value.substr(0, value.find_last_not_of(' ') + 1);
  t.fail(Result::bad_value, "read field",
         "record " + std::to_string(t.recno) + ": field " + std::string(f.name()) + " holds " + std::string(value) +
             ", beyond a " + type_name);
  return 0;
}
}  // namespace

std::int16_t Field::as_int() const {
  if (table_ == nullptr) return 0;
  return as_integer<std::int16_t>(*this, *table_->impl_, "16-bit integer");
}

std::int32_t Field::as_long() const {
  if (table_ == nullptr) return 0;
  return as_integer<std::int32_t>(*this, *table_->impl_, "32-bit integer");
}

namespace {

std::string describe(const format::FieldDesc& d) {
  std::string s = d.name + " (" + std::string(1, static_cast<char>(d.type)) + " " + std::to_string(d.width);
  if (d.decimals) s += "." + std::to_string(d.decimals);
  return s + ")";
}

}  // namespace

// Numeric fields take blanks as "no value" and otherwise a text that is a number as a whole, which
// is then formatted anew: "1.5" in a field of width 8 with 2 decimals becomes "    1.50". Other
// types take the text as it is, cut or padded with blanks to the width.
Result Field::assign(std::string_view text) {
  if (table_ == nullptr) return Result::no_field;
  Table::Impl& t = *table_->impl_;
  const auto& d = desc(t, index_);
  const auto width = static_cast<std::size_t>(d.width);
  std::string value;
  if (d.type == Type::numeric || d.type == Type::floating) {
    const bool blank = text.find_first_not_of(' ') == std::string_view::npos;
    if (blank) {
      value.assign(width, ' ');
    } else {
      const auto v = numbers::whole(text);
      if (!v)
        return t.fail(Result::bad_value, "write field",
                      "\"" + std::string(text) + "\" is no number for field " + describe(d));
      return assign_double(*v);
    }
  } else {
    value.assign(text.substr(0, width));
    value.resize(width, ' ');
  }
  // `value` is a separate copy, so `text` may itself be a view into this buffer, such as raw() of
  // another field.
  std::memcpy(t.buffer.data() + d.offset + 1, value.data(), width);
  t.changed = true;
  return Result::ok;
}

namespace {

// Character fields count as well: they take a number as its shortest text, left-aligned, where the
// numeric types get the fixed form, right-aligned.
bool is_number_field(const format::FieldDesc& d) {
  return d.type == Type::numeric || d.type == Type::floating || d.type == Type::character;
}

// The shortest text of a finite double has at most 24 characters, so 32 suffice and a failure
// means NaN or an infinity. The padding is cut off at the first blank.
std::string shown(double v) {
  char buf[32];
  if (numbers::put_shortest(buf, sizeof buf, v)) {
    std::string s(buf, sizeof buf);
    return s.substr(0, s.find(' '));
  }
  return std::isnan(v) ? "NaN" : (v < 0 ? "-infinity" : "infinity");
}

}  // namespace

Result Field::assign_long(std::int32_t value) {
  if (table_ == nullptr) return Result::no_field;
  Table::Impl& t = *table_->impl_;
  const auto& d = desc(t, index_);
  char* out = t.buffer.data() + d.offset + 1;
  // Writes straight into the record buffer. The number writers leave it untouched when they return
  // false, so a refused value keeps the field's old content and does not mark the record as
  // changed.
  const bool ok = is_number_field(d) &&
                  (d.type == Type::character ? numbers::put_shortest(out, d.width, value)
                                             : numbers::put_fixed(out, d.width, std::int64_t{value}, d.decimals));
  if (!ok) {
    if (!is_number_field(d))
      return t.fail(Result::bad_value, "write field", "a number cannot be written to field " + describe(d));
    return t.fail(Result::bad_value, "write field",
                  "the value " + std::to_string(value) + " does not fit field " + describe(d));
  }
  t.changed = true;
  return Result::ok;
}

Result Field::assign_int(std::int16_t value) { return assign_long(value); }

// Tells beforehand whether assign_double() would take the value. The shortest text goes to a
// scratch buffer, so the record is not touched.
bool Field::fits(double value) const {
  if (table_ == nullptr) return false;
  const auto& d = desc(*table_->impl_, index_);
  if (!is_number_field(d)) return false;
  char scratch[256];
  return d.type == Type::character ? numbers::put_shortest(scratch, d.width, value)
                                   : numbers::fits_fixed(d.width, value, d.decimals);
}

// Decimals are given up before a value is refused: 1234.567 in a numeric field of width 7 with 3
// decimals is stored as "1234.57", while width 3 has no room for the integer digits and gives
// bad_value. NaN and infinities are refused at every width.
Result Field::assign_double(double value) {
  if (table_ == nullptr) return Result::no_field;
  Table::Impl& t = *table_->impl_;
  const auto& d = desc(t, index_);
  char* out = t.buffer.data() + d.offset + 1;
  const bool ok = is_number_field(d) &&
                  (d.type == Type::character ? numbers::put_shortest(out, d.width, value)
                                             : numbers::put_fixed(out, d.width, value, d.decimals));
  if (!ok) {
    if (!is_number_field(d))
      return t.fail(Result::bad_value, "write field", "a number cannot be written to field " + describe(d));
    return t.fail(Result::bad_value, "write field", "the value " + shown(value) + " does not fit field " + describe(d));
  }
  t.changed = true;
  return Result::ok;
}

}  // namespace dbase
