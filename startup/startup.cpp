#include "startup/startup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "launcher/chain.h"
#include "platform/common/cp866.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "scheme/message_box.h"
#include "scheme/scheme_block.h"
#include "model/file_set.h"
#include "model/task_file.h"
#include "uilib/keys.h"

namespace startup {

using scheme::sch_message_then_key;
using scheme::sch_tell_protocol_not_written;
using scheme::sch_use_block;
namespace MessageFlags = scheme::MessageFlags;

namespace {

// Size of the working buffer the annotation is read into.
constexpr std::size_t kWorkingBufferBytes = 1024;

// Graphics modes in the order they are tried.
constexpr int kModes[] = {kGrModeVga, kGrModeEga, kGrModeCga};

// The first file matching "*.rem", opened for reading.
bool open_first_task_file(TaskFileInput& file) {
  dos::FindRecord found{};
  if (dos::dos_findfirst("*.rem", 0, found) != dos::kOk) return false;
  return file.open(found.name);
}

bool mkstemp_suffix(std::string_view s) {
  return s.size() == 6 &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// An 8.3 name: 1 to 8 characters, a '.', 1 to 3 characters, no other '.'.
bool short_name(std::string_view s) {
  const auto dot = s.find('.');
  return dot != std::string_view::npos && dot >= 1 && dot <= 8 && s.size() - dot - 1 >= 1 && s.size() - dot - 1 <= 3 &&
         s.find('.', dot + 1) == std::string_view::npos;
}

// The temporaries of a replacement that a kill cut short: the data library's and the
// launcher's hidden ones (".netshort.db0.Ab12Cd", ".netshort-Ab12Cd") and the copies' ones
// ("example.~d0").
bool leftover(std::string_view name) {
  if (name.starts_with(".netshort-")) return mkstemp_suffix(name.substr(10));
  if (name.starts_with('.') && name.size() > 8 && name[name.size() - 7] == '.')
    return mkstemp_suffix(name.substr(name.size() - 6)) && short_name(name.substr(1, name.size() - 8));
  const auto dot = name.find('.');
  return short_name(name) && name.size() - dot >= 3 && name[dot + 1] == '~';
}

void remove_leftovers_in(std::string_view dos_directory) {
  std::string host;
  if (dos::resolve_path(dos_directory, host) != dos::kOk) return;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(host, ec))
    if (e.is_regular_file(ec) && !e.is_symlink(ec) && leftover(e.path().filename().string()))
      std::filesystem::remove(e.path(), ec);
}

}  // namespace

void startup_remove_leftovers(const ChainBlock& block) {
  remove_leftovers_in(".");
  const std::string archive(block.archiveDir, strnlen(block.archiveDir, sizeof block.archiveDir));
  if (!archive.empty()) remove_leftovers_in(archive);
}

std::string protocol_header(const dos::DateTime& now, std::string_view task_name) {
  // Years before 2000 keep their last two digits.
  const int yy = now.year >= 2000 ? now.year - 2000 : now.year % 100;
  char stamp[64];
  // Day, year and minute get two digits, month and hour do not: 5 March 2004, 9:07 gives 3/05/04
  // and 9:07.
  std::snprintf(stamp, sizeof stamp, "   %d/%02d/%02d   %d:%02d   ", now.month, now.day, yy, now.hours, now.minutes);
  std::string out = "\r\n\t   ";
  out += "ОРТ (R) NETSHORT-1.11"_cp.view();
  out += stamp;
  out += task_name;
  out += "\r\n\r\n";
  return out;
}

std::string task_file_failure(int values) {
  if (values < 0) return " Нет файла задачи NETSHORT.REM!"_cp.c_str();
  const char* what = values < 2 ? " В NETSHORT.REM нет номера или имени задачи (строка 1)!"
                     : values < 5                ? " В NETSHORT.REM нет директорий (строки 2-4)!"
                     : values < 5 + kColourCount ? " В NETSHORT.REM нет всех 45 цветов (строка 5)!"
                                                 : " В NETSHORT.REM нет всех 15 значений палитры (строка 6)!";
  return cp866::from_utf8(what);
}

bool startup_load_task(ChainBlock& block, std::string& annotation_buffer) {
  TaskFileInput file;
  // The run cannot go on without its task: what is wrong is said, on the screen and for the log.
  auto refuse = [&block](int values) {
    const std::string text = task_file_failure(values);
    std::fprintf(stderr, "netshort.001: %s\n", cp866::to_utf8(text).c_str());
    sch_message_then_key(MessageFlags::kWaitKey | MessageFlags::kWaitRight, text);
    block.flag = chain_flag::kStop;
    return false;
  };
  if (!open_first_task_file(file)) return refuse(-1);
  bool name_replaced = false;
  const int values = task_file_scan(file.read_all(), block, &annotation_buffer, &name_replaced);
  if (name_replaced) {
    // The modules build file names from the task name: a bad one never reaches them.
    sch_message_then_key(MessageFlags::kWaitKey | MessageFlags::kWaitRight,
                         " Недопустимое имя задачи в NETSHORT.REM заменено на sample!"_cp.view());
  }
  if (values == kTaskFileValues && task_values_bound(block))
    sch_message_then_key(MessageFlags::kWaitKey | MessageFlags::kWaitRight, task_values_replaced_text());
  block.orientation = 1;
  block.toolIndex = 0;
  block.panelRow = 0;
  if (values != kTaskFileValues) return refuse(values);
  block.flag = chain_flag::kStartupDone;
  return true;
}

void startup_write_protocol_header(const ChainBlock& block, const dos::DateTime& now) {
  int handle = -1;
  bool append = false;
  if (dos::dos_open(kProtocolFileName, 1, handle) == dos::kOk) {
    std::uint16_t date = 0, time = 0;
    long end = 0;
    append = dos::dos_get_file_time(handle, date, time) == dos::kOk &&
             date == dos::pack_date(now.year, now.month, now.day) && dos::dos_seek(handle, 0, 2, end) == dos::kOk;
    if (!append) dos::dos_close(handle);
  }
  if (!append && dos::dos_create(kProtocolFileName, 0, handle) != dos::kOk) {
    sch_tell_protocol_not_written();
    return;
  }
  const std::string header = protocol_header(
      now, std::string_view(block.taskName, strnlen(block.taskName, sizeof block.taskName - 1)));
  std::size_t written = 0;
  const bool whole = dos::dos_write(handle, header.data(), header.size(), written) == dos::kOk &&
                     written == header.size();
  if (dos::dos_close(handle) != dos::kOk || !whole) sch_tell_protocol_not_written();
}

bool startup_graphics(ChainBlock& block, int (*set_mode)(int)) {
  bool set = false;
  for (const int mode : kModes)
    if (set_mode(mode) == 0) {
      set = true;
      break;
    }
  if (!set) {
    sch_message_then_key(MessageFlags::kWaitKey | MessageFlags::kWaitRight,
                         " Не устанавливается графический режим!"_cp.view());
    block.flag = chain_flag::kStop;
    return false;
  }
  const GrVideoConfig vc = gr_video_config();
  block.videoMode = static_cast<std::int16_t>(gr_mode());
  task_view_reset(block);
  block.viewWidth = static_cast<std::int16_t>(vc.width_px * 14 / 15);
  block.viewHeight = static_cast<std::int16_t>(vc.height_px * 11 / 12);
  return true;
}

int run_startup(ChainBlock& block, bool from_launcher) {
  gr_bind_machine(machine::the());
  gr_set_mode(kGrModeText);
  if (from_launcher) {
    if (block.flag != chain_flag::kHandOver) {
      block.flag = chain_flag::kStop;
      return 0;
    }
    chain::chain_name_startup_successor(block);
  }
  sch_use_block(block);
  // A copy of a task that a kill interrupted is completed or undone before the task is read.
  const bool recovered = recover_file_set() == dos::kOk;
  if (!recovered)
    sch_message_then_key(MessageFlags::kWaitKey | MessageFlags::kWaitRight,
                         " Не завершена замена файлов задачи: см. netshort.jnl!"_cp.view());
  std::string annotation;
  bool buffer = true;
  try {
    annotation.reserve(kWorkingBufferBytes);
  } catch (const std::bad_alloc&) {
    buffer = false;
  }
  const bool task = buffer && startup_load_task(block, annotation);
  if (task) {
    // Under the launcher no other run works in the directory: what is left is a killed run's,
    // unless a replacement still pending needs it.
    if (from_launcher && recovered) startup_remove_leftovers(block);
    startup_write_protocol_header(block, dos::dos_now());
  }
  startup_graphics(block);
  return task || !buffer ? 0 : kTaskFileFailureStatus;
}

}  // namespace startup
