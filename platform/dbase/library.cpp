/*
 * Opens, creates, selects and closes the tables of one Library and carries their failures to an
 * error hook. Opening and creating both fill a Table::Impl inside its guarded call, and only a
 * result of ok lets new_table take ownership and make the table the selected one. Failures end up
 * in the shared State: note_error just records one, while report also runs the hook when errors
 * are fatal. Closing writes a table out before destroying it, so Table pointers handed out are
 * good only until then.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/dbase/table_impl.h"

namespace dbase {

std::string error_text(const ErrorInfo& e) { return "dBASE error: " + e.operation + " " + e.file + ": " + e.reason; }

void default_error_hook(const ErrorInfo& e) {
  std::fprintf(stderr, "%s\n", error_text(e).c_str());
  std::exit(1);
}

namespace {

// The bytes an open reads first: the header and the records of a small table.
constexpr std::uint64_t kFirstRead = 64 * 1024;

// A function-local static is set up on first use, so a Library built during static initialization
// elsewhere still finds a hook here.
ErrorHook& process_default_hook() {
  static ErrorHook hook = default_error_hook;
  return hook;
}

}  // namespace

// Reaches only libraries constructed afterwards, since each State copies the hook when it is made.
void set_default_error_hook(ErrorHook hook) { process_default_hook() = std::move(hook); }

NonFatalScope::NonFatalScope(Library& db) : db_(db), was_fatal_(db.errors_fatal()) {
  // Overwrites any earlier error, so the destructor does not print one that predates the scope.
  db_.note_error({});
  db_.set_errors_fatal(false);
}

NonFatalScope::~NonFatalScope() {
  db_.set_errors_fatal(was_fatal_);
  const ErrorInfo& e = db_.last_error();
  // Only the last error recorded in the scope is printed, and a missing file counts as an ordinary
  // answer.
  if (e.code != Result::ok && e.code != Result::not_found) std::fprintf(stderr, "%s\n", error_text(e).c_str());
}

struct Library::State {
  std::vector<std::unique_ptr<Table>> tables;
  Table* selected = nullptr;
  ErrorHook hook = process_default_hook();
  bool fatal = true;
  ErrorInfo last;
  bool last_reported = false;  // last went to the hook (when errors are fatal)
  std::function<void(std::string_view)> stage;
};

Library::Library() : state_(std::make_unique<State>()) {}

// Runs while state_ is still alive, which close needs.
Library::~Library() { close_all(); }

Result Library::note_error(ErrorInfo error) {
  state_->last = std::move(error);
  state_->last_reported = false;
  return state_->last.code;
}

Result Library::report(ErrorInfo error) {
  // Must come before last_reported is set, because note_error clears that flag. The by-value
  // parameter lets open_required pass last_error() itself: it is copied before state_->last is
  // overwritten.
  const Result code = note_error(std::move(error));
  state_->last_reported = true;
  if (state_->fatal && state_->hook) {
    // The hook may end the process: what the tables hold back goes to their files first.
    for (const auto& t : state_->tables) {
      // Caught per table, so one that cannot be written does not keep the rest from being written.
      try {
        t->impl_->write_behind();
      } catch (const std::exception&) {
        // The table's own failure; the one being reported comes first.
      }
    }
    state_->hook(state_->last);
  }
  return code;
}

void Library::set_error_hook(ErrorHook hook) { state_->hook = std::move(hook); }
void Library::set_errors_fatal(bool fatal) { state_->fatal = fatal; }
bool Library::errors_fatal() const { return state_->fatal; }
const ErrorInfo& Library::last_error() const { return state_->last; }

void Library::set_stage_hook(std::function<void(std::string_view)> hook) { state_->stage = std::move(hook); }

void Library::stage(std::string_view name) const {
  if (state_->stage) state_->stage(name);
}

Table* Library::open(std::string_view name, Access access) {
  const std::string path = files::resolve(name);
  const bool exclusive = access == Access::exclusive;
  auto impl = std::make_unique<Table::Impl>();
  impl->library = this;
  impl->path = path;
  impl->exclusive = exclusive;
  int err = files::File::open(path, true, impl->file);
  // A refusal for lack of write permission or a read-only file system gets a second try without
  // write access. If that succeeds, err is 0 and the first cause stays in read_only_cause.
  if (err == EACCES || err == EROFS) {
    impl->read_only_cause = err;
    err = files::File::open(path, false, impl->file);
  }
  if (err != 0) {
    // Only noted, not reported, so a caller can probe for a table without setting off the hook;
    // open_required is the variant that reports.
    note_error({err == ENOENT ? Result::not_found : Result::io, "open", path, std::strerror(err)});
    return nullptr;
  }
  Result r = impl->guarded("open", [&] {
    // Taken before the first read, so the header and records are read with the lock already held.
    if (!impl->file.lock(exclusive)) {
      note_error({Result::locked, "open", path, "another program holds the file"});
      return Result::locked;
    }
    impl->attach_records();
    impl->settle_others();  // the header then counts what another table here holds back
    // One read for the header and the records of a small table; a larger one reads the rest of
    // its records on.
    const std::uint64_t size = impl->file.size();
    // A file of 10,000 bytes is read whole here; one of 200,000 yields its first 65,536.
    const std::string start = impl->file.read_at(0,
                                                 static_cast<std::size_t>(std::min<std::uint64_t>(size, kFirstRead)));
    std::string long_header;
    const std::size_t needed = format::header_bytes_needed(start);
    // A header longer than the first read is read again from offset 0 in one piece, but only if
    // the file is long enough to hold it. Otherwise parse_header gets the short start and the file
    // size.
    if (start.size() >= format::kPrologue && needed > start.size() && needed <= size)
      long_header = impl->file.read_at(0, needed);
    impl->layout = format::parse_header(long_header.empty() ? std::string_view(start) : long_header, size);
    impl->read_through(static_cast<std::int32_t>(impl->layout.count), true, start);  // every deletion byte checked
    impl->set_eof();
    return Result::ok;
  });
  if (r != Result::ok) return nullptr;
  Table* table = new_table(std::move(impl));
  table->top();
  return table;
}

Table* Library::open_required(std::string_view name, Access access) {
  Table* table = open(name, access);
  // last_reported shows whether the failure already went through report inside open, which keeps
  // the hook from running twice for it.
  if (table == nullptr && !state_->last_reported) report(last_error());
  return table;
}

Table* Library::create(std::string_view name, const std::vector<FieldSpec>& fields) {
  const std::string path = files::resolve(name);
  format::Layout layout;
  try {
    // Worked out before the file is touched, so a bad field list leaves an existing file of that
    // name as it was.
    layout = format::layout_of(fields);
  } catch (const format::FormatError& e) {
    report({Result::bad_argument, "create", path, e.what()});
    return nullptr;
  }
  auto impl = std::make_unique<Table::Impl>();
  impl->library = this;
  impl->path = path;
  impl->exclusive = true;
  Result r = impl->guarded("create", [&] {
    // A new table is just its header and the end-of-file mark, with no records between them.
    std::string content = format::encode_header(layout);
    content += static_cast<char>(format::kEndOfFile);
    impl->file = files::replace(path, content, true, [this](std::string_view s) { stage(s); });
    impl->layout = layout;
    impl->attach_records();
    impl->set_eof();
    return Result::ok;
  });
  if (r != Result::ok) return nullptr;
  return new_table(std::move(impl));
}

Table* Library::new_table(std::unique_ptr<Table::Impl> impl) {
  // Tables are held by pointer, so growth of the vector does not move them and earlier Table
  // pointers stay good.
  state_->tables.push_back(std::make_unique<Table>(Table::Key{}, std::move(impl)));
  state_->selected = state_->tables.back().get();
  return state_->selected;
}

Result Library::select(Table* table) {
  // Compares addresses without following them, so an unknown pointer gives not_open and the
  // selection stays.
  for (const auto& t : state_->tables)
    if (t.get() == table) {
      state_->selected = table;
      return Result::ok;
    }
  return Result::not_open;
}

Table* Library::selected() const { return state_->selected; }

Result Library::close(Table* table) {
  auto& tables = state_->tables;
  for (auto it = tables.begin(); it != tables.end(); ++it)
    if (it->get() == table) {
      Result r = table->impl_->write_all();
      // The index is closed even when the writing failed. The first failure is the one returned,
      // and the table is erased either way.
      if (Result ri = table->close_index(); r == Result::ok) r = ri;
      tables.erase(it);
      if (state_->selected == table) state_->selected = nullptr;
      return r;
    }
  return Result::not_open;
}

Result Library::close_all() {
  Result r = Result::ok;
  // Each close removes one table whatever its result, so the loop ends even if all of them fail.
  while (!state_->tables.empty()) {
    const Result one = close(state_->tables.back().get());
    if (r == Result::ok) r = one;
  }
  return r;
}

}  // namespace dbase
