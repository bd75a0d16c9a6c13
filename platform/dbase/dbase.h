// The data library: dBASE III tables (.dbf, version 0x03) and NDX indexes.
//
//   dbase::Library db;                                  // one per module: owns the open tables
//   dbase::Table* el = db.open("netshort.db0", dbase::Access::shared);
//   dbase::Field kc = el->field("KC");                  // by name, case-insensitive
//   for (el->top(); !el->eof(); el->skip())
//     if (!el->deleted()) use(kc.as_int());
//
// Every table has a record buffer holding the current record. Field assignments change the
// buffer; the changed record is written back by flush(), by write(), or when the table moves to
// another record or is closed. With an index selected, top, bottom and skip follow key order;
// go(n) still goes to record number n (and skip then continues from it in key order).
//
// Errors: a failing call reports an ErrorInfo to the library's error hook and returns a negative
// Result. The default hook prints the English text to stderr and ends the process with status 1
// (the library's fatal error). With set_errors_fatal(false) the hook is not called and callers
// get the Result and last_error(). Opening a file that is missing or held exclusively by another
// process is not an error of that kind: open() returns nullptr with last_error() set and the
// caller shows its own message. A file that exists but does not add up is refused as an error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbase {

enum class Access { shared, exclusive };

enum class Result : int {
  ok = 0,
  bof = 1,         // skip moved before the first record
  eof = 2,         // skip moved past the last record, or the table is empty
  no_record = 3,   // go to a record number outside 1 .. count
  not_found = -1,  // open: no such file
  locked = -2,     // open: another process holds the file
  bad_file = -3,   // the file's structure does not add up
  io = -4,         // the system refused a read or a write
  no_field = -5,   // no field of that name or number
  bad_value = -6,  // a value that does not fit the field, or is no number
  bad_expression = -7,
  bad_argument = -8,
  not_open = -9,
};

struct ErrorInfo {
  Result code = Result::ok;
  std::string operation;  // what the library was doing: "open", "pack", "write record", ...
  std::string file;       // the file concerned
  std::string reason;     // English text
};

// "dBASE error: <operation> <file>: <reason>".
std::string error_text(const ErrorInfo& error);

// The default error hook: the text on stderr, then exit status 1.
void default_error_hook(const ErrorInfo& error);

using ErrorHook = std::function<void(const ErrorInfo&)>;

// The hook that every Library made from now on starts with (default_error_hook until a program
// installs its own, as the modules install the error screen).
void set_default_error_hook(ErrorHook hook);

// Field types.
enum class Type : char { character = 'C', numeric = 'N', floating = 'F', logical = 'L', date = 'D' };

struct FieldSpec {
  std::string name;  // at most 10 characters
  Type type = Type::character;
  int width = 1;
  int decimals = 0;
};

class Table;
class Library;

// A reference to one field of an open table; cheap to copy. Reads come from the record buffer,
// assignments change it. Numbers: N and F fields are formatted right-aligned into the field's
// width with its decimals; C fields get the shortest text of the number, left-aligned. A number
// that does not fit, or a field read as a 16/32-bit integer whose value lies outside that type,
// is an error (bad_value), never a changed number.
class Field {
 public:
  Field() = default;
  bool valid() const { return table_ != nullptr; }
  int number() const { return index_ + 1; }  // 1-based position in the table
  std::string_view name() const;
  Type type() const;
  int width() const;
  int decimals() const;

  std::string_view raw() const;  // the bytes of the field, full width
  std::string text() const;      // the same as a string
  double as_double() const;      // a number at the start of the text (blanks first); else 0
  std::int16_t as_int() const;   // as_double() cut towards zero
  std::int32_t as_long() const;

  Result assign(std::string_view text);  // C: blank-padded or cut; N/F: must be a number
  Result assign_int(std::int16_t value);
  Result assign_long(std::int32_t value);
  Result assign_double(double value);
  bool fits(double value) const;  // assign_double would take it: a finite value that fits

 private:
  friend class Table;
  Field(Table* table, int index) : table_(table), index_(index) {}
  Table* table_ = nullptr;
  int index_ = 0;
};

class Table {
  struct Key {
    explicit Key() = default;
  };

 public:
  struct Impl;  // the library's own

  Table(Key, std::unique_ptr<Impl> impl);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::string& path() const;
  std::int32_t count() const;  // record count
  std::int32_t recno() const;  // current record, 0 when there is none
  bool eof() const;
  bool bof() const;

  Result go(std::int32_t record);
  Result top();
  Result bottom();
  Result skip(std::int32_t n = 1);

  // The record buffer.
  bool deleted() const;               // deletion byte of the buffer is '*'
  void set_deleted(bool deleted);     // sets the buffer's deletion byte
  void blank();                       // every field blank, live
  Result flush();                     // write back the current record when changed
  Result write(std::int32_t record);  // buffer to record n; count + 1 appends
  Result append();                    // buffer as a new last record, which becomes current
  Result remove();                    // mark the current record deleted and write it back

  // Drops deleted records; the rest keep their order and are renumbered. With none deleted the
  // file stays in place (its date set as a rewrite would set it).
  Result pack();
  Result zap();  // drop every record

  int field_count() const;
  Field field(std::string_view name);       // an error when there is no such field
  Field field(int number);                  // 1-based
  Field find_field(std::string_view name);  // invalid Field when missing, no error

  // Indexes (NDX, numeric key expressions): created or opened ones are kept up to date and
  // selected for top, bottom and skip. Creation replaces an existing file.
  Result create_index(std::string_view name, std::string_view expression);
  Result open_index(std::string_view name);
  Result close_index();  // back to record order
  bool has_index() const;

  // A table made again from the others by every run that needs it (the branch table): its
  // replacements (pack, index) do not wait for the disk, and its record writes are held back
  // as by hold_writes(true) until it is closed.
  void set_derived(bool derived);
  // Holds the record writes back from hold_writes(true) on and writes them at once by
  // hold_writes(false): many small changes to a table cost one write, not one a record. An
  // operation that needs the file as it stands (another handle of the program, the index, a
  // pack or zap, a reported error) writes them first.
  Result hold_writes(bool hold);

 private:
  friend class Library;
  friend class Field;
  std::unique_ptr<Impl> impl_;
};

class Library {
 public:
  Library();
  ~Library();  // closes every table, writing back changed records
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Opens a table; the name is matched without regard to case. Also selects it.
  Table* open(std::string_view name, Access access = Access::shared);
  // The same for a table the program cannot go on without: a missing or locked file is handed
  // to the hook as well.
  Table* open_required(std::string_view name, Access access = Access::shared);
  // Writes a new empty table (replacing an existing file) and opens it exclusively.
  Table* create(std::string_view name, const std::vector<FieldSpec>& fields);

  Result select(Table* table);  // not_open when the table is not one of this library's
  Table* selected() const;
  Result close(Table* table);
  Result close_all();

  void set_error_hook(ErrorHook hook);
  void set_errors_fatal(bool fatal);
  bool errors_fatal() const;
  const ErrorInfo& last_error() const;

  // Reports an error: records it as last_error(); in fatal mode hands it to the hook. Returns
  // its code. Used by the tables; modules may pass last_error() on after a failed open.
  Result report(ErrorInfo error);
  // Records an error as last_error() without handing it to the hook (a missing file).
  Result note_error(ErrorInfo error);

  // Fault injection for tests: called with the name of each stage of a file replacement
  // ("temp written", "temp synced", "renamed").
  void set_stage_hook(std::function<void(std::string_view)> hook);
  void stage(std::string_view name) const;

 private:
  Table* new_table(std::unique_ptr<Table::Impl> impl);
  struct State;
  std::unique_ptr<State> state_;
};

// For its lifetime the library's failures come back to the caller instead of going to the hook:
// for a module that shows its own message for the tables it cannot open, a damaged one as well
// as a missing one. The last failure other than a missing file is written to stderr at the end
// of the scope, for the log.
class NonFatalScope {
 public:
  explicit NonFatalScope(Library& db);
  ~NonFatalScope();
  NonFatalScope(const NonFatalScope&) = delete;
  NonFatalScope& operator=(const NonFatalScope&) = delete;

 private:
  Library& db_;
  bool was_fatal_;
};

}  // namespace dbase
