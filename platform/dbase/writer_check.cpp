// The check before every write of a table: the write goes to the file the table's name still
// names, after the records the file's header counts now, and to a file open for writing.
#include <sys/stat.h>

#include <cerrno>

#include "platform/dbase/table_impl.h"

namespace dbase {

void Table::Impl::check_before_write() {
  settle_others();
  if (!header_mapped) map_header();  // a table that is only read needs no mapping
  // A file opened for reading only: the cause of that, not the refused write's EBADF.
  if (read_only_cause != 0) throw files::IoError("the file could be opened for reading only", read_only_cause);
  // Another program may have packed the table into a new file, copied a task over it or removed
  // it: what this one would write there no name leads to any more.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0 || named.st_dev != device || named.st_ino != inode)
    throw files::IoError("another program replaced or removed the file since it was opened; nothing written", ESTALE);
  // Records another program appended since are kept: the next append goes after them.
  std::string bytes(4, '\0');
  if (!header.load(format::kCountOffset, bytes.data(), 4)) bytes = file.read_at(format::kCountOffset, 4);
  if (bytes.size() != 4) throw format::FormatError("the header is cut short");
  std::uint32_t count = 0;
  for (int i = 3; i >= 0; --i) count = count << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  // With writes held back the file counts what it held before them, and a change is refused:
  // the held-back appends have their record numbers.
  const std::uint32_t known = behind_first != 0 ? file_count : layout.count;
  if (count == known) return;
  if (count < known || index || behind_first != 0)
    throw files::IoError("another program changed the table's records since it was opened; nothing written", ESTALE);
  if (offset_of(static_cast<std::int32_t>(count)) + layout.record_length > file.size())
    throw format::FormatError("the records run past the end of the file");
  layout.count = count;
}

}  // namespace dbase
