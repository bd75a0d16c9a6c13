#include "model/file_set.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "model/task_file.h"

namespace {

constexpr char kJournalTitle[] = "netshort file set 1";
constexpr char kForward[] = "forward";
constexpr char kBack[] = "back";

struct HostStep {
  bool existed = false;
  std::string temp, target, backup;
};

bool exists(const std::string& host) {
  struct stat st {};
  return ::lstat(host.c_str(), &st) == 0;
}

bool is_directory(const std::string& host) {
  struct stat st {};
  return ::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int host_rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? dos::kOk : dos::error_from_errno(errno);
}

void host_remove(const std::string& host) { ::unlink(host.c_str()); }

int write_journal(const char* direction, const std::vector<HostStep>& steps) {
  std::string text = std::string(kJournalTitle) + "\n" + direction + "\n";
  for (const HostStep& s : steps)
    text += std::string(s.existed ? "1" : "0") + "\n" + s.temp + "\n" + s.target + "\n" + s.backup + "\n";
  return write_file_whole(kFileSetJournal, text);
}

void remove_journal() { dos::dos_delete(kFileSetJournal); }

// The old files back in their places, the new ones of targets that did not exist removed, the
// temporaries deleted. → 0, or the first failure (then the journal stays for the next start).
int roll_back(const std::vector<HostStep>& steps) {
  int result = dos::kOk;
  for (const HostStep& s : steps) {
    if (exists(s.backup)) {
      if (const int e = host_rename(s.backup, s.target); e != dos::kOk && result == dos::kOk) result = e;
    } else if (!s.existed && !exists(s.temp)) {
      host_remove(s.target);
    }
    host_remove(s.temp);
  }
  if (result == dos::kOk) remove_journal();
  return result;
}

// The temporaries still there put in their places, then the backups deleted.
int roll_forward(const std::vector<HostStep>& steps) {
  int result = dos::kOk;
  for (const HostStep& s : steps)
    if (exists(s.temp))
      if (const int e = host_rename(s.temp, s.target); e != dos::kOk && result == dos::kOk) result = e;
  if (result != dos::kOk) return result;
  for (const HostStep& s : steps) host_remove(s.backup);
  remove_journal();
  return dos::kOk;
}

}  // namespace

FileSetResult commit_file_set(std::span<const StagedFile> files) {
  std::vector<HostStep> steps;
  FileSetResult result;
  for (std::size_t i = 0; i < files.size(); ++i) {
    HostStep s;
    int e = dos::resolve_path(files[i].temp, s.temp);
    if (e == dos::kOk) e = dos::resolve_path(files[i].target, s.target, dos::Lookup::parent);
    // A line end in a path would break the journal's lines.
    if (e == dos::kOk && (s.temp.find('\n') != std::string::npos || s.target.find('\n') != std::string::npos))
      e = dos::kPathNotFound;
    // A directory in a file's place is never moved away for it.
    if (e == dos::kOk && is_directory(s.target)) e = dos::kAccessDenied;
    if (e != dos::kOk) {
      for (const StagedFile& f : files) dos::dos_delete(f.temp);
      return {e, i, false};
    }
    s.existed = exists(s.target);
    s.backup = s.target + "~old";
    host_remove(s.backup);
    steps.push_back(std::move(s));
  }
  if (const int e = write_journal(kForward, steps); e != dos::kOk) {
    for (const HostStep& s : steps) host_remove(s.temp);
    return {e, 0, false};
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const HostStep& s = steps[i];
    int e = s.existed ? host_rename(s.target, s.backup) : dos::kOk;
    if (e == dos::kOk) e = host_rename(s.temp, s.target);
    if (e != dos::kOk) {
      result = {e, i, false};
      // The journal says "back" before the first old file goes back, so that a kill during the
      // roll-back never leaves it half done for the next start to complete the other way.
      write_journal(kBack, steps);
      result.pending = roll_back(steps) != dos::kOk;
      return result;
    }
  }
  for (const HostStep& s : steps) host_remove(s.backup);
  remove_journal();
  return result;
}

namespace {

// The size of an existing file, or -1.
long long file_size(const std::string& dos_path) {
  std::string host;
  struct stat st {};
  if (dos::resolve_path(dos_path, host) != dos::kOk || ::stat(host.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

}  // namespace

FileSetResult copy_file_set(std::span<const FileCopy> files, const CopyFunction& copy) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    int e = copy(files[i].source, files[i].temp);
    if (e == 0 && file_size(files[i].temp) != file_size(files[i].source)) e = kCopyShort;
    if (e != 0) {
      for (const FileCopy& f : files) dos::dos_delete(f.temp);
      return {e, i, false};
    }
  }
  std::vector<StagedFile> staged;
  for (const FileCopy& f : files) staged.push_back({f.temp, f.target});
  return commit_file_set(staged);
}

namespace {

// The steps of a journal's text; false when it does not read as one.
bool parse_journal(std::istream& in, std::string& direction, std::vector<HostStep>& steps) {
  std::string title;
  if (!std::getline(in, title) || title != kJournalTitle || !std::getline(in, direction)) return false;
  for (std::string existed; std::getline(in, existed);) {
    HostStep s;
    s.existed = existed == "1";
    if (!std::getline(in, s.temp) || !std::getline(in, s.target) || !std::getline(in, s.backup)) return false;
    steps.push_back(std::move(s));
  }
  return direction == kForward || direction == kBack;
}

}  // namespace

int recover_file_set() {
  std::string host;
  if (dos::resolve_path(kFileSetJournal, host, dos::Lookup::parent) != dos::kOk) return dos::kOk;
  std::string direction;
  std::vector<HostStep> steps;
  if (!exists(host)) {
    // A journal killed before it took its place: no target was touched yet, only the
    // temporaries it names are left.
    const std::string unfinished = host + "~";
    std::ifstream in(unfinished, std::ios::binary);
    if (in && parse_journal(in, direction, steps))
      for (const HostStep& s : steps) host_remove(s.temp);
    host_remove(unfinished);
    return dos::kOk;
  }
  std::ifstream in(host, std::ios::binary);
  // A journal is written whole: one that does not read is no journal of ours.
  if (!parse_journal(in, direction, steps)) return dos::kInvalidData;
  return direction == kForward ? roll_forward(steps) : roll_back(steps);
}
