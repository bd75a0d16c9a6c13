#include "setupmenu/archive.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/cp866.h"
#include "platform/dbase/dbase.h"
#include "platform/dos/dos.h"
#include "setupmenu/colours.h"
#include "model/file_set.h"
#include "model/task_file.h"
#include "setupmenu/uilib_calls.h"
#include "uilib/sys_copy.h"
#include "uilib/uilib.h"

namespace setupmenu {

namespace {

constexpr char kProtocol[] = "netshort.prt";

// Dialog entries of the questions.
constexpr int kAskArchiveExists = 7;
constexpr int kAskReadArchiveFirst = 8;
constexpr int kAskCopyExists = 9;
constexpr int kAskCopyNoDirectory = 10;

// A path cut into its directory part (with its separator), the name and the extension (with
// its dot).
struct PathParts {
  std::string directory, name, extension;
};

PathParts split_path(std::string_view path) {
  const std::size_t directory = dos::dos_directory_length(path);
  PathParts p;
  p.directory = std::string(path.substr(0, directory));
  const std::string_view file = path.substr(directory);
  const std::size_t dot = file.find('.');
  p.name = std::string(file.substr(0, dot));
  p.extension = dot == std::string_view::npos ? "" : std::string(file.substr(dot));
  return p;
}

bool host_path(const std::string& dos_path, std::string& host, dos::Lookup lookup = dos::Lookup::existing) {
  return dos::resolve_path(dos_path, host, lookup) == dos::kOk;
}

using CopyStep = FileCopy;

// Copies every source to its temporary name and, only when all succeeded, puts them in their
// targets' places: the targets are replaced whole or not at all.
int copy_whole(std::span<const CopyStep> steps, SetFailure* failure) {
  const FileSetResult r = copy_file_set(steps, [](const std::string& source, const std::string& temp) {
    return ui::sys_copy_file(source.c_str(), temp.c_str(), 1);
  });
  if (r.error != 0 && failure != nullptr) *failure = {steps[r.file].target, r.pending};
  return r.error;
}

// The steps that copy a task's two tables from one base name (directory and name) to another,
// temporaries beside the targets, and then its task file.
std::array<CopyStep, 3> task_steps(const std::string& from, const std::string& to, CopyStep task_file) {
  return {{{from + ".db0", to + ".~d0", to + ".db0"}, {from + ".db1", to + ".~d1", to + ".db1"}, std::move(task_file)}};
}

std::string block_text(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

// Edits text in place (at most max_length characters, a field of width columns) after the
// prompt at (row, col); only Enter ends it.
void edit_text(const char* prompt, int row, int col, char* text, int max_length, int width) {
  ui::scr_text_at(prompt, 7, 1, row, col);
  ui::scr_cursor_normal();
  ui::ui_edit_line(max_length, 0, ui::exit_key::kEnter, 0, 1, ui::kDeleteBoth, text, 1, 11, 1, width);
  ui::scr_hide_cursor();
}

// Asks for a task name until the user gives one that stays in the archive.
std::string edit_task_name(const char* prompt, std::string_view start) {
  char buffer[kTaskNameMax + 1] = {};
  std::snprintf(buffer, sizeof buffer, "%.*s", static_cast<int>(start.size()), start.data());
  for (;;) {
    edit_text(prompt, 6, 23, buffer, static_cast<int>(kTaskNameMax), static_cast<int>(kTaskNameMax));
    std::string name = buffer;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (task_name_valid(name)) return name;
    ui::ui_beep();
  }
}

// The chosen task's .tsk path, or "" (the messages shown) when there is none or Esc; the note
// goes into the list's title.
std::string choose_task(const ChainBlock& b, const char* note) {
  std::string path;
  const int result = setup_pick_file(b, archive_mask(b), path, note);
  if (result == -3) menu_message(b, "В текущем архиве задач нет!"_cp.c_str());
  else if (result == -2) menu_message(b, "Недостаточно памяти!"_cp.c_str());
  if (result < 0) return "";
  // A path cut short by the picker could name another task's files.
  const PathParts parts = split_path(path);
  std::string extension = parts.extension;
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!task_name_valid(parts.name) || extension != ".tsk" || !dos::dos_exists(path)) {
    menu_message(b, "Ошибка DOS!"_cp.c_str());
    return "";
  }
  return path;
}

// A failed copy of a task's set told: the failure, the file whose step failed and what became of
// the task.
void tell_set_failure(const ChainBlock& b, int result, const SetFailure& failure) {
  const char* text = file_failure_text(result);
  std::string line = text != nullptr ? text : "Ошибка DOS!"_cp.c_str();
  if (!failure.file.empty()) {
    line += ' ';
    line += failure.file.substr(dos::dos_directory_length(failure.file));
    line += failure.pending ? ": восстановится при следующем запуске!"_cp.view() : ": задача не изменена!"_cp.view();
  }
  menu_message(b, line.c_str());
}

// The current task's tables that are no readable table (missing or damaged), named; empty when
// both are readable. Such a table never replaces a good archived one.
std::string unreadable_table() {
  for (const char* name : {"netshort.db0", "netshort.db1"}) {
    dbase::Library db;
    db.set_errors_fatal(false);
    if (db.open(name, dbase::Access::shared) == nullptr) return name;
  }
  return {};
}

// The archiving of the handler; true when the task went into the archive.
bool archive_current(SetupMenu& menu) {
  ChainBlock& b = menu.block;
  std::string name = block_text(b.taskName, sizeof b.taskName);
  // A name from a task file that would lead out of the archive is asked for anew.
  bool ask_name = !task_name_valid(name);
  bool overwrite = false;
  for (;;) {
    if (ask_name) {
      name = edit_task_name(" Новое имя архивируемой задачи: "_cp.c_str(), name);
      std::snprintf(b.taskName, sizeof b.taskName, "%s", name.c_str());
      menu_save_task_file(menu);
      ask_name = false;
    }
    if (const std::string table = unreadable_table(); !table.empty()) {
      menu_message(b, std::string(table).append(" не читается: задача не архивирована!"_cp.view()).c_str());
      return false;
    }
    SetFailure failure;
    const int result = archive_store(b, overwrite, &failure);
    if (result == ui::copy_result::kTargetExists) {
      const int answer = dialog_show_box(kAskArchiveExists);
      if (answer == 0) ask_name = true;
      else if (answer == 1) overwrite = true;
      else return false;  // given up, or the question could not be asked
      continue;
    }
    if (result != 0) {
      // A directory that cannot take the task is named with what is wrong with it.
      const std::string problem = result != ui::copy_result::kDiskFull && result != dos::kDiskFull
                                      ? archive_directory_problem(block_text(b.archiveDir, sizeof b.archiveDir))
                                      : std::string();
      if (problem.empty()) tell_set_failure(b, result, failure);
      else menu_message(b, problem.c_str());
      return false;
    }
    return true;
  }
}

}  // namespace

std::string archive_file(const ChainBlock& block, std::string_view name, const char* extension) {
  return dos::dos_join(block_text(block.archiveDir, sizeof block.archiveDir), std::string(name) + extension);
}

std::string archive_mask(const ChainBlock& block) {
  const std::string dir = block_text(block.archiveDir, sizeof block.archiveDir);
  // A directory with its drive, or from the root of the current one, stands alone.
  if (dir.find(':') != std::string::npos || (!dir.empty() && std::strchr("\\/", dir.front()) != nullptr))
    return dos::dos_join(dir, "*.tsk");
  std::string cwd;
  dos::dos_getcwd(0, cwd);
  const char drive = static_cast<char>('A' + dos::current_drive());
  return dos::dos_join(std::string{drive, ':', '\\'} + (cwd.empty() ? dir : dos::dos_join(cwd, dir)), "*.tsk");
}

int archive_store(const ChainBlock& block, bool overwrite, SetFailure* failure) {
  const std::string name = block_text(block.taskName, sizeof block.taskName);
  if (!task_name_valid(name)) return dos::kPathNotFound;
  // The archived task is replaced whole or not at all: never two tasks' files under one name.
  const std::string to = archive_file(block, name, "");
  const std::array<CopyStep, 3> steps = task_steps("netshort", to, {kTaskFileName, to + ".~ts", to + ".tsk"});
  if (!overwrite && dos::dos_exists(steps[0].target)) return ui::copy_result::kTargetExists;
  return copy_whole(steps, failure);
}

int task_read_files(const std::string& tsk_path, SetFailure* failure) {
  const PathParts p = split_path(tsk_path);
  const std::string base = p.directory + p.name;
  const std::array<CopyStep, 3> steps = task_steps(base, "netshort", {tsk_path, "netshort.~rm", kTaskFileName});
  if (const int e = copy_whole(steps, failure)) return e;
  dos::dos_delete(kProtocol);
  return 0;
}

int task_rename_files(const std::string& tsk_path, std::string_view new_name) {
  const PathParts p = split_path(tsk_path);
  const char* extensions[3] = {".tsk", ".db0", ".db1"};
  const bool same_name = p.name.size() == new_name.size() &&
                         std::equal(p.name.begin(), p.name.end(), new_name.begin(), [](char a, char c) {
                           return std::toupper(static_cast<unsigned char>(a)) ==
                                  std::toupper(static_cast<unsigned char>(c));
                         });
  for (const char* ext : extensions)
    if (!same_name && dos::dos_exists(p.directory + std::string(new_name) + ext)) return ui::copy_result::kTargetExists;

  // The first line of the .tsk names the new task; the rest of the file stays as it is.
  TaskFileInput in;
  if (!in.open(tsk_path)) return dos::kFileNotFound;
  const std::string bytes = in.read_all();
  const std::size_t lf = bytes.find('\n');
  std::string first = bytes.substr(0, lf);
  if (!first.empty() && first.back() == '\r') first.pop_back();
  int number = 0;
  char old_name[9] = {};
  char annotation[51] = {};
  std::sscanf(first.c_str(), "%5d %8s %50[^\n]", &number, old_name, annotation);
  char line[80];
  std::snprintf(line, sizeof line, "%5d %8s %50s\r\n", number, std::string(new_name).c_str(), annotation);
  const std::string rewritten = line + (lf == std::string::npos ? std::string() : bytes.substr(lf + 1));

  if (const int e = write_file_whole(tsk_path, rewritten)) return e;
  // A rename that fails takes the ones done back, and the task file its first line.
  for (std::size_t i = 0; i < std::size(extensions); ++i) {
    if (const int e = dos::dos_rename(p.directory + p.name + extensions[i],
                                      p.directory + std::string(new_name) + extensions[i])) {
      for (std::size_t j = i; j-- > 0;)
        dos::dos_rename(p.directory + std::string(new_name) + extensions[j], p.directory + p.name + extensions[j]);
      write_file_whole(tsk_path, bytes);
      return e;
    }
  }
  return 0;
}

namespace {
std::filesystem::path drive_directory(const std::string& dos_dir);
}  // namespace

int task_copy_files(const std::string& tsk_path, const std::string& directory, bool overwrite, SetFailure* failure) {
  // A directory whose links lead off the drives is no place for a copy, as it is none for the erase.
  if (dos::dos_exists(directory) && drive_directory(directory).empty()) return kOffTheDrives;
  const PathParts p = split_path(tsk_path);
  const std::string target = dos::dos_join(directory, p.name);
  const std::string target_tsk = target + p.extension;
  if (dos::dos_same_file(tsk_path, target_tsk)) return ui::copy_result::kSameFile;
  if (!overwrite && dos::dos_exists(target_tsk)) return ui::copy_result::kTargetExists;
  // A copy without its tables is no copy of the task; an old copy is replaced whole or stays.
  const std::array<CopyStep, 3> steps = task_steps(p.directory + p.name, target,
                                                   {tsk_path, target + ".~ts", target_tsk});
  return copy_whole(steps, failure);
}

namespace {

namespace fs = std::filesystem;

// The files the system makes in a task's directories: tasks, tables, protocols, pictures, block
// files, and temporaries.
bool system_file(const fs::path& name) {
  std::string extension = name.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension.size() >= 2 && extension[1] == '~') return true;
  for (const char* e :
       {".tsk", ".db0", ".db1", ".db2", ".db3", ".in2", ".prt", ".bmp", ".rem", ".blk", ".tmp", ".bak", ".$$$"})
    if (extension == e) return true;
  return false;
}

// The canonical host directory of a DOS directory on the drives, or "" (none there, or one whose
// links lead off the drives).
fs::path drive_directory(const std::string& dos_dir) {
  std::string host;
  std::error_code error;
  if (dos_dir.empty() || !host_path(dos_dir, host) || !fs::is_directory(host, error)) return {};
  const fs::path real = fs::canonical(host, error);
  if (error || dos::dos_path_of(real.string()).empty()) return {};
  return real;
}

bool holds(const fs::path& dir, const fs::path& where) {
  std::error_code error;
  const fs::path canon = fs::weakly_canonical(where, error);
  if (error) return false;
  const auto [end, _] = std::mismatch(dir.begin(), dir.end(), canon.begin(), canon.end());
  return end == dir.end();
}

// True when a tree holds nothing but the system's files (links to directories not followed).
bool only_system_files(const fs::path& dir) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const bool link = it->is_symlink(error);
    if (!link && it->is_directory(error)) continue;
    if (!system_file(it->path().filename())) return false;
  }
  return !error;
}

}  // namespace

const char* task_erase_files(const ChainBlock& block, const std::string& tsk_path) {
  const PathParts p = split_path(tsk_path);
  const std::string archive = block_text(block.archiveDir, sizeof block.archiveDir);
  if (!task_name_valid(p.name)) return "Ошибка DOS!"_cp.c_str();
  const fs::path archive_dir = drive_directory(archive);
  if (archive_dir.empty()) return "Задача не стерта: архив вне дисков задачи!"_cp.c_str();
  if (!only_system_files(archive_dir)) return "Задача не стерта: в архиве есть не только файлы задач!"_cp.c_str();
  ui::sys_delete_files(dos::dos_join(archive, p.name + ".*").c_str(), 1, 0);

  // The auxiliary tree is emptied only when it holds nothing but the system's files, and neither
  // the current task, the archive, the catalogues nor the installation.
  const std::string aux = block_text(block.auxiliaryDir, sizeof block.auxiliaryDir);
  std::string aux_host;
  if (aux.empty() || !host_path(aux, aux_host)) return nullptr;  // nothing to empty
  const fs::path aux_dir = drive_directory(aux);
  if (aux_dir.empty()) return "Вспомогательная директория не очищена: она вне дисков задачи!"_cp.c_str();
  std::string base_host;
  const bool holds_base = host_path(block_text(block.databaseDir, sizeof block.databaseDir), base_host) &&
                          holds(aux_dir, base_host);
  if (holds_base || holds(aux_dir, fs::current_path()) || holds(aux_dir, archive_dir) ||
      holds(aux_dir, dos::drive_root('C')))
    return "Вспомогательная директория не очищена: в ней задача, архив или база данных!"_cp.c_str();
  if (!only_system_files(aux_dir))
    return "Вспомогательная директория не очищена: в ней есть не только временные файлы!"_cp.c_str();
  ui::sys_delete_files(dos::dos_join(aux, "*.*").c_str(), 1, 0);
  return nullptr;
}

namespace {

// The frame of the operations on an archived task: the screen saved, the task chosen, the
// operation on its path, the screen back and the keyboard emptied.
template <typename Operation>
void on_chosen_task(SetupMenu& menu, Operation operation, const char* note = nullptr) {
  menu_save_screen();
  if (const std::string path = choose_task(menu.block, note); !path.empty()) operation(path);
  menu_restore_screen();
  ui::ui_flush_keys();
}

void read_chosen(SetupMenu& menu, const std::string& path) {
  ChainBlock& b = menu.block;
  const int answer = dialog_show_box(kAskReadArchiveFirst);
  // Archiving first that did not succeed keeps the current task.
  if (!(answer == 1 || (answer == 0 && archive_current(menu)))) return;
  SetFailure failure;
  if (const int result = task_read_files(path, &failure); result != 0) {
    tell_set_failure(b, result, failure);
    return;
  }
  TaskFileInput in;
  if (in.open()) menu_read_task_file(menu, in);
}

void copy_chosen(const ChainBlock& b, const std::string& path) {
  char directory[81] = "b:\\tsk->names";
  edit_text(" Адрес для копии [диск:][\\][директорий\\]): "_cp.c_str(), 6, 1, directory, 80, 35);
  std::string target = directory;
  while (!target.empty() && target.back() == ' ') target.pop_back();
  if (!dos::dos_exists(target)) {
    const int answer = dialog_show_box(kAskCopyNoDirectory);
    if (answer == 1) return;
    if (answer == 0) ui::sys_mkdir(target.c_str());
  }
  SetFailure failure;
  int result = task_copy_files(path, target, false, &failure);
  if (result == ui::copy_result::kTargetExists) {
    if (dialog_show_box(kAskCopyExists) != 0) return;
    result = task_copy_files(path, target, true, &failure);
  }
  if (result == kOffTheDrives) menu_message(b, "Задача не скопирована: адрес вне дисков задачи!"_cp.c_str());
  else if (result != 0) tell_set_failure(b, result, failure);
  else dos::dos_delete(kProtocol);
}

}  // namespace

void task_archive(SetupMenu& menu) {
  menu_save_screen();
  archive_current(menu);
  menu_restore_screen();
  ui::ui_flush_keys();
}

void task_read(SetupMenu& menu) {
  on_chosen_task(menu, [&menu](const std::string& path) { read_chosen(menu, path); });
}

void task_rename(SetupMenu& menu) {
  on_chosen_task(menu, [&menu](const std::string& path) {
    const int result = task_rename_files(path, edit_task_name(" Новое имя задачи: "_cp.c_str(), split_path(path).name));
    if (result == ui::copy_result::kTargetExists)
      menu_message(menu.block, "Задача с таким именем уже есть в архиве: не переименована!"_cp.c_str());
    else if (const char* text = file_failure_text(result)) menu_message(menu.block, text);
  });
}

void task_copy(SetupMenu& menu) {
  on_chosen_task(menu, [&menu](const std::string& path) { copy_chosen(menu.block, path); });
}

void task_erase(SetupMenu& menu) {
  // The task picked is erased at once, without a question: the list says so.
  on_chosen_task(
      menu,
      [&menu](const std::string& path) {
        if (const char* refusal = task_erase_files(menu.block, path)) menu_message(menu.block, refusal);
      },
      "Стереть сразу, без вопроса:"_cp.c_str());
}

}  // namespace setupmenu
