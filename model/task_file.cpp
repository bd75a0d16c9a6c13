/*
 * Turns the text of the task file into the persistent fields of a ChainBlock and back, and repairs
 * what it cannot accept. task_file_read takes all bytes from a TaskFileInput and lets
 * task_file_scan fill the block; a short count brings the full defaults, a complete file only has
 * its bad values replaced one by one. A block changed in this way is written back at once, and the
 * view is reset in either case. Writing builds the whole text in memory and hands it to
 * write_file_whole, which swaps it in by a rename. Two further functions check the archive
 * directory and show a DOS path as a host path.
 */
#include "model/task_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/cp866.h"
#include "platform/common/dos_text.h"
#include "platform/common/number_text.h"
#include "platform/dos/dos.h"

namespace {

using dos_text::is_blank;
using dos_text::is_space;

// Fills a text field: at most size - 1 characters, the rest of the field zero.
void set_field(char* field, std::size_t size, std::string_view value) {
  // The last byte is kept for the end mark, so a field of 9 bytes takes "abcdefgh" from
  // "abcdefghijk". size must be at least 1, or size - 1 wraps.
  const std::size_t n = std::min(value.size(), size - 1);
  std::memcpy(field, value.data(), n);
  std::memset(field + n, 0, size - n);
}

// The text of a field up to its end mark (or its last byte but one, when it has none).
std::string_view field_text(const char* field, std::size_t size) { return {field, strnlen(field, size - 1)}; }

// Formatted input over a text: each read skips white space first and fails, leaving the
// position, when its item is not there.
class Scanner {
 public:
  // Only a view is kept, so the text must outlive the scanner.
  explicit Scanner(std::string_view text) : text_(text) {}

  // "%d" into a 16-bit integer; a number beyond its range is refused, not wrapped.
  bool integer(std::int16_t& value) {
    // The reader sees the remaining text, so n.end counts from pos_ and is added to it. pos_ moves
    // only on success.
    const IntegerText n = read_integer_text(text_.substr(pos_), INT16_MIN, INT16_MAX);
    if (!n.fits) return false;
    pos_ += n.end;
    value = static_cast<std::int16_t>(n.value);
    return true;
  }

  // "%s" into a field; a longer word is cut to the field.
  bool word(char* field, std::size_t size) {
    // White space includes line ends, so an empty directory line does not give an empty field: the
    // next word, from whatever line, fills it.
    skip_space();
    if (pos_ >= text_.size()) return false;
    std::size_t end = pos_;
    while (end < text_.size() && !is_space(text_[end])) ++end;
    set_field(field, size, text_.substr(pos_, end - pos_));
    // The whole word is consumed even when it was cut, or its tail would be read as the next item.
    pos_ = end;
    return true;
  }

  // The rest of the line after blanks, cut to max characters; the line end stays.
  bool rest_of_line(std::string* value, std::size_t max) {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
    std::size_t end = pos_;
    while (end < text_.size() && text_[end] != '\n') ++end;
    // A null value skips the text. An empty rest is a value as well, which is why this read cannot
    // fail.
    if (value != nullptr) value->assign(text_.substr(pos_, std::min(end - pos_, max)));
    // Moves to the line end and not to the cut, so the tail of a long annotation is not taken for
    // the archive directory.
    pos_ = end;
    return true;
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

constexpr char kDefaultTaskName[] = "sample";
constexpr char kDefaultDatabaseDir[] = "BASE";

}  // namespace

std::string archive_directory_problem(std::string_view directory) {
  // The view may span a whole fixed-size field, so it ends at the first NUL; without one, find
  // gives npos and substr keeps everything.
  const std::string name(directory.substr(0, directory.find('\0')));
  if (name.empty()) return std::string("Директория архива не задана!"_cp.view());
  std::string host;
  struct stat st {};
  if (dos::resolve_path(name, host) != dos::kOk || stat(host.c_str(), &st) != 0)
    return std::string("Нет директории архива "_cp.view()) + name + "!";
  if (!S_ISDIR(st.st_mode)) return std::string("Архив "_cp.view()) + name + std::string(" - не директория!"_cp.view());
  // Creating a file in a directory takes both write and search permission on it.
  if (access(host.c_str(), W_OK | X_OK) != 0)
    return std::string("Директория архива "_cp.view()) + name + std::string(" закрыта для записи!"_cp.view());
  return "";
}

std::string host_place(std::string_view dos_path, std::size_t room) {
  std::string host;
  if (dos::resolve_path(dos_path, host) != dos::kOk) return std::string(dos_path);
  const char* home = std::getenv("HOME");
  const std::size_t n = home != nullptr ? std::strlen(home) : 0;
  // The character after the prefix must be '/' or the end: with HOME "/home/ab", "/home/ab/T"
  // becomes "~/T" but "/home/abc/T" stays. n > 1 leaves out an unset or empty HOME and the root
  // "/".
  if (n > 1 && host.compare(0, n, home) == 0 && (host.size() == n || host[n] == '/')) host = "~" + host.substr(n);
  const std::string shown = cp866::from_utf8(host);
  // Converting back and comparing reveals characters that CP866 lacks. CP866 has one byte per
  // character, so size() is the width on the screen.
  if (shown.size() > room || cp866::to_utf8(shown) != host) return std::string(dos_path);
  return shown;
}

bool task_name_valid(std::string_view name) {
  if (name.empty() || name.size() > kTaskNameMax) return false;
  // The cast matters: Cyrillic letters in CP866 are negative as signed char and would be refused
  // as control characters. This test also refuses NUL, which strchr would otherwise match at the
  // end of its list.
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x21 || std::strchr("\\/:*?.\"<>|+=;,[]", c) != nullptr) return false;
  return true;
}

const char* task_values_replaced_text() {
  return " Недопустимые цвета или значения палитры в NETSHORT.REM заменены!"_cp.c_str();
}

bool colour_value_valid(int entry, int value) {
  switch (entry) {
    case clr_form_frame_style:
    case clr_box_frame_style: return value >= -2 && value <= 255;
    case clr_scheme_line:
    case clr_scheme_background:
    case clr_scheme_border:
    case clr_element_edited:
    case clr_palette_symbol:
    case clr_palette_cell:
    case clr_palette_border:
    case clr_palette_selected_symbol:
    case clr_palette_selected_cell:
    case clr_panel_pictogram:
    case clr_panel_cell:
    case clr_panel_separator:
    case clr_panel_active:
    case clr_dialog_text:
    case clr_dialog_fill:
    case clr_dialog_frame:
    case clr_dialog_current_text:
    case clr_dialog_current_fill:
    case clr_form_fg:
    case clr_form_bg:
    case clr_form_current:
    case clr_message_text:
    case clr_message_fill:
    case clr_message_frame:
    case clr_fault_point:
    case clr_box_fg:
    case clr_box_bg:
    case clr_status_fg:
    case clr_status_bg: return value >= 0 && value <= 15;
    // Entries without a case pass with any value; among the defaults are 176 at entry 31 and -1 at
    // entry 32, which a 0-15 check would reject.
    default: return true;
  }
}

bool tool_value_valid(int button, int value) {
  constexpr int kSelected = 64;
  int code = value < 0 ? -value : value;
  // The mark is removed after the sign: -81 gives 81 and then 17, 127 gives 63. A plain 64 is not
  // reduced and fails both ranges.
  if (code > kSelected) code -= kSelected;
  return button == kToolCount - 1 ? code >= 61 && code <= 63 : code >= 1 && code <= 17;
}

bool task_values_bound(ChainBlock& block) {
  bool replaced = false;
  // Each value is judged alone, so one bad entry leaves its neighbours as the file had them. The
  // defaults must pass the same checks, or each read would report a replacement again.
  for (int i = 0; i < kColourCount; ++i)
    if (!colour_value_valid(i, block.colours[i])) {
      block.colours[i] = kDefaultColours[static_cast<std::size_t>(i)];
      replaced = true;
    }
  for (int i = 0; i < kToolCount; ++i)
    if (!tool_value_valid(i, block.toolCodes[i])) {
      block.toolCodes[i] = kDefaultToolCodes[static_cast<std::size_t>(i)];
      replaced = true;
    }
  return replaced;
}

int task_file_scan(std::string_view bytes, ChainBlock& block, std::string* annotation, bool* name_replaced) {
  // Held in a local because the scanner only refers to it.
  const std::string text = dos_text::text_of(bytes);
  Scanner in(text);
  std::int16_t skipped = 0;
  int values = 0;
  // The leading number must be there and fit 16 bits, but it is not counted.
  if (!in.integer(skipped) || !in.word(block.taskName, sizeof block.taskName)) return values;
  // The name is judged after the cut to its field, so a long name counts as its first characters
  // and is not refused for its length.
  if (!task_name_valid(field_text(block.taskName, sizeof block.taskName))) {
    set_field(block.taskName, sizeof block.taskName, kDefaultTaskName);
    if (name_replaced != nullptr) *name_replaced = true;
  }
  ++values;
  if (!in.rest_of_line(annotation, kTaskAnnotationMax)) return values;
  ++values;
  for (char* dir : {block.archiveDir, block.databaseDir, block.auxiliaryDir}) {
    if (!in.word(dir, kTaskDirectoryMax + 1)) return values;
    ++values;
  }
  // Ranges are not checked here. The count stands at 5 before the colours, so a colour missing
  // after two good ones returns 7, and the block then holds a mix of new and old values.
  for (std::int16_t& c : block.colours) {
    if (!in.integer(c)) return values;
    ++values;
  }
  for (std::int16_t& t : block.toolCodes) {
    if (!in.integer(t)) return values;
    ++values;
  }
  return values;
}

bool TaskFileInput::open(std::string_view dos_name) {
  // A file opened earlier is released first, so reopening loses no handle.
  close();
  int handle = -1;
  if (dos::dos_open(dos_name, 0, handle) != dos::kOk) return false;
  // Stored only on success; after a failure the object stays closed.
  handle_ = handle;
  return true;
}

std::string TaskFileInput::read_all() {
  std::string bytes;
  if (!is_open()) return bytes;
  long position = 0;
  if (dos::dos_seek(handle_, 0, 0, position) == dos::kOk) {
    char chunk[4096];
    // Ends when a read returns no bytes or fails; the bytes gathered so far are returned in both
    // cases.
    for (std::size_t n = 0; dos::dos_read(handle_, chunk, sizeof chunk, n) == dos::kOk && n > 0;)
      bytes.append(chunk, n);
  }
  // Closed before returning, so task_file_read no longer holds the file when it replaces it.
  close();
  return bytes;
}

void TaskFileInput::close() {
  if (handle_ >= 0) dos::dos_close(handle_);
  // With the handle reset a second call does nothing, so open, read_all and the destructor can
  // each call close.
  handle_ = -1;
}

int task_file_read(TaskFileInput& file, ChainBlock& block, std::string& annotation) {
  const std::string bytes = file.read_all();
  bool name_replaced = false;
  int result = 0;
  // Fewer values than a complete file holds leave the block half filled, so everything is
  // overwritten, not just what is missing.
  if (task_file_scan(bytes, block, &annotation, &name_replaced) != kTaskFileValues) {
    task_file_defaults(block, annotation);
    result = kTaskFileBad;
  } else {
    // A mistyped directory or name costs the task nothing else.
    if (name_replaced) result |= kTaskNameReplaced;
    if (task_values_bound(block)) result |= kTaskValuesReplaced;
    if (!dos::dos_exists(block.databaseDir)) {
      set_field(block.databaseDir, sizeof block.databaseDir, kDefaultDatabaseDir);
      result |= kTaskBaseReplaced;
    }
  }
  // Written back so that the next read finds a good file and returns 0.
  if (result != 0) task_file_write(block, annotation);
  task_view_reset(block);
  return result;
}

int task_file_write(const ChainBlock& block, std::string_view annotation) {
  // Cut at the first NUL or at 50 characters, whichever comes first; npos from find is simply the
  // larger of the two.
  annotation = annotation.substr(0, std::min(annotation.find('\0'), kTaskAnnotationMax));
  std::string out = "    0 ";
  out += field_text(block.taskName, sizeof block.taskName);
  out += ' ';
  out += annotation;
  out += "\r\n";
  for (const char* dir : {block.archiveDir, block.databaseDir, block.auxiliaryDir}) {
    // dir is a pointer, so sizeof dir would not give the field's size. The size of archiveDir
    // stands for all three fields, which must therefore be equally long.
    out += field_text(dir, sizeof block.archiveDir);
    out += "\r\n";
  }
  for (const std::int16_t c : block.colours) out += std::to_string(c) + ' ';
  out += "\r\n";
  for (const std::int16_t t : block.toolCodes) out += std::to_string(t) + ' ';
  out += "\r\n";

  return write_file_whole(kTaskFileName, out);
}

int write_file_whole(std::string_view dos_name, std::string_view bytes) {
  std::string host;
  if (const int e = dos::resolve_path(dos_name, host, dos::Lookup::parent)) return e;
  struct stat st {};
  // The rename below needs rights on the directory only and would replace a read-only file, so its
  // mode bits are checked here.
  if (::stat(host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || (st.st_mode & 0222) == 0)) return dos::kAccessDenied;
  // The temporary file lies in the same directory because a rename is a single step only within
  // one file system.
  const std::string temp = host + "~";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return dos::error_from_errno(errno);
  int e = dos::kOk;
  // write may take fewer bytes than asked; the loop goes on from where it stopped and repeats an
  // interrupted call. Under a limit of 64 bytes the first call stores 64, the next fails with
  // EFBIG, and that is reported as a full disk.
  for (std::size_t done = 0; done < bytes.size() && e == dos::kOk;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else if (n < 0 && errno == EINTR) continue;
    else e = n < 0 && errno != ENOSPC && errno != EFBIG ? dos::error_from_errno(errno) : dos::kDiskFull;
  }
  // The data must be on disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (e == dos::kOk && ::fsync(fd) != 0) e = dos::error_from_errno(errno);
  // The descriptor is closed after an error too, but the first error is the one returned.
  if (::close(fd) != 0 && e == dos::kOk) e = dos::error_from_errno(errno);
  if (e == dos::kOk && ::rename(temp.c_str(), host.c_str()) != 0) e = dos::error_from_errno(errno);
  if (e != dos::kOk) ::unlink(temp.c_str());
  return e;
}

void task_file_defaults(ChainBlock& block, std::string& annotation) {
  set_field(block.taskName, sizeof block.taskName, kDefaultTaskName);
  annotation = "пробная задача"_cp.view();
  set_field(block.archiveDir, sizeof block.archiveDir, "TASKS");
  set_field(block.databaseDir, sizeof block.databaseDir, kDefaultDatabaseDir);
  set_field(block.auxiliaryDir, sizeof block.auxiliaryDir, "TMP");
  std::copy(kDefaultColours.begin(), kDefaultColours.end(), block.colours);
  std::copy(kDefaultToolCodes.begin(), kDefaultToolCodes.end(), block.toolCodes);
}

void task_view_reset(ChainBlock& block) {
  block.zoom = 1;
  block.originX = 0.0;
  block.originY = 0.0;
  // The window scales with the zoom, so zoom must be set first; at zoom 4 the same rule gives 1120
  // x 880.
  block.windowWidth = 280.0 * block.zoom;
  block.windowHeight = 220.0 * block.zoom;
}
