// Find first / next with DOS wildcards and attributes.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <map>
#include <memory>
#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace dos {
namespace {

using Fcb = std::array<char, 11>;

// The 8 + 3 character fields of a name or a pattern, blank-padded, upper case; '*' fills the
// rest of its field with '?'.
Fcb fcb_fields(std::string_view s) {
  Fcb f;
  f.fill(' ');
  // Handled apart, because the split at the first dot below would leave both names blank.
  if (s == "." || s == "..") {
    for (std::size_t i = 0; i < s.size(); ++i) f[i] = '.';
    return f;
  }
  std::size_t i = 0;
  // Both calls share i, so the second goes on where the first stopped. Characters beyond the width
  // are passed over, and a second dot ends the extension: "longname1.text" gives "LONGNAMETEX".
  auto field = [&](std::size_t begin, std::size_t width) {
    std::size_t pos = begin;
    while (i < s.size() && s[i] != '.') {
      if (s[i] == '*') {
        while (pos < begin + width) f[pos++] = '?';
      } else if (pos < begin + width) {
        f[pos++] = dos_upper(s[i]);
      }
      ++i;
    }
  };
  field(0, 8);
  if (i < s.size() && s[i] == '.') {
    ++i;
    field(8, 3);
  }
  return f;
}

// A host name that DOS can show: base of 1-8 characters, at most one dot, extension of up to
// 3, every character in code page 866 and allowed in a DOS name.
bool fits_8_3(std::string_view host_name, std::string& dos_name) {
  // dos_name keeps the case of the host name; only the comparison in wildcard_match raises it.
  if (!representable(host_name, dos_name)) return false;
  if (dos_name == "." || dos_name == "..") return true;
  const auto dot = dos_name.find('.');
  const std::size_t base = dot == std::string::npos ? dos_name.size() : dot;
  const std::size_t ext = dot == std::string::npos ? 0 : dos_name.size() - dot - 1;
  // A leading dot leaves an empty base, so a name like ".profile" is not shown.
  if (base == 0 || base > 8 || ext > 3) return false;
  if (dot != std::string::npos && dos_name.find('.', dot + 1) != std::string::npos) return false;
  return std::all_of(dos_name.begin(), dos_name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && std::strchr("<>|\"*?/\\:+=,;[]", c) == nullptr;
  });
}

struct Entry {
  std::string name;
  std::uint8_t attribute;
  std::uint16_t time, date;
  std::uint32_t size;
};

// The complete result of one search, gathered by dos_findfirst. dos_findnext only walks through
// it, so files made or deleted in between do not change the list.
struct Search {
  std::vector<Entry> entries;
};

// Searches of this process, by the id kept in the record's reserved bytes. DOS has no end of a
// search, so the oldest are dropped beyond a limit.
std::map<std::uint32_t, Search>& searches() {
  static std::map<std::uint32_t, Search> table;
  return table;
}
// Id 0 is never given out: it marks a record that has no search.
std::uint32_t next_search_id = 1;
// A search dropped for this limit simply ends: its next dos_findnext finds no id and returns
// kNoMoreFiles.
constexpr std::size_t kMaxSearches = 64;

void fill(FindRecord& r, const Entry& e) {
  r.attribute = e.attribute;
  // Values are stored low byte first by shifting, whatever the host's byte order. A size of
  // 0x12345 becomes 45 23 01 00.
  r.packed_time[0] = static_cast<std::uint8_t>(e.time);
  r.packed_time[1] = static_cast<std::uint8_t>(e.time >> 8);
  r.packed_date[0] = static_cast<std::uint8_t>(e.date);
  r.packed_date[1] = static_cast<std::uint8_t>(e.date >> 8);
  for (int i = 0; i < 4; ++i) r.file_size[i] = static_cast<std::uint8_t>(e.size >> (8 * i));
  std::memset(r.name, 0, sizeof r.name);
  // Copies at most one byte less than the field, so the zero fill always leaves a terminator.
  std::memcpy(r.name, e.name.data(), std::min(e.name.size(), sizeof r.name - 1));
}

// Reserved bytes 0-3: the search's id; 4-7: the index of the next entry.
void store_position(FindRecord& r, std::uint32_t id, std::uint32_t next) {
  std::memset(r.reserved, 0, sizeof r.reserved);
  std::memcpy(r.reserved, &id, 4);
  std::memcpy(r.reserved + 4, &next, 4);
}

}  // namespace

// A '?' also matches the blank padding, so "*.*" matches README, while "*" alone leaves the
// extension blank and does not match README.TXT.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  const Fcb p = fcb_fields(pattern);
  const Fcb n = fcb_fields(name);
  for (std::size_t k = 0; k < p.size(); ++k)
    if (p[k] != '?' && p[k] != n[k]) return false;
  return true;
}

int dos_findfirst(std::string_view pattern, std::uint8_t attributes, FindRecord& record) {
  const auto nul = pattern.find('\0');
  if (nul != std::string_view::npos) pattern = pattern.substr(0, nul);
  const std::size_t drive_len = pattern.size() >= 2 && pattern[1] == ':' ? 2 : 0;
  const auto sep = pattern.find_last_of("\\/");
  std::string dir_part;
  std::string_view mask;
  if (sep == std::string_view::npos || sep < drive_len) {
    // The added dot stands for the current directory, since resolve_path refuses an empty path.
    // "C:*.TXT" splits into "C:." and "*.TXT", and "C:\DIR\*.*" into "C:\DIR\" and "*.*".
    dir_part = std::string(pattern.substr(0, drive_len)) + ".";
    mask = pattern.substr(drive_len);
  } else {
    dir_part = std::string(pattern.substr(0, sep + 1));
    mask = pattern.substr(sep + 1);
  }
  std::string dir;
  if (const int e = resolve_path(dir_part, dir, Lookup::existing)) return e == kFileNotFound ? kPathNotFound : e;
  struct stat st {};
  // resolve_path also accepts a plain file as the last part, so the kind is checked here.
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
  if (mask.empty()) return kNoMoreFiles;

  std::vector<std::string> names;
  {
    const std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), &closedir);
    if (!d) return error_from_errno(errno);
    while (const dirent* e = readdir(d.get())) names.emplace_back(e->d_name);
  }
  // The host lists names in no fixed order; sorting makes the results repeatable.
  std::sort(names.begin(), names.end());
  const bool drive_root = dos_path_of(dir).size() == 3;  // "C:\"

  Search search;
  for (const auto& host_name : names) {
    // The root of a drive has no "." or ".." entries in DOS, even though the host lists them
    // there.
    if ((host_name == "." || host_name == "..") && (drive_root || !(attributes & kDirectory))) continue;
    std::string dos_name;
    if (!fits_8_3(host_name, dos_name) || !wildcard_match(mask, dos_name)) continue;
    struct stat es {};
    // Links are followed, so an entry shows its target's size and time, and a link to nothing is
    // left out.
    if (stat(join(dir == "/" ? std::string{} : dir, {host_name}).c_str(), &es) != 0) continue;
    Entry e{dos_name, 0, 0, 0, 0};
    if (S_ISDIR(es.st_mode)) {
      // Directories appear only on request, while regular files are listed whatever the attributes
      // ask for.
      if (!(attributes & kDirectory)) continue;
      e.attribute = kDirectory;
    } else if (S_ISREG(es.st_mode)) {
      e.attribute = kArchive;
      if (!(es.st_mode & S_IWUSR)) e.attribute |= kReadOnly;
      // The record has 32 bits for the size, so a file of 5 GiB is shown as 4294967295 bytes.
      e.size = es.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(es.st_size);
    } else {
      continue;
    }
    std::tm t{};
    const time_t secs = es.st_mtim.tv_sec;
    localtime_r(&secs, &t);
    e.date = pack_date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    e.time = pack_time(t.tm_hour, t.tm_min, t.tm_sec);
    search.entries.push_back(std::move(e));
  }
  // Clears any earlier search from the record, so that dos_findnext after an empty result ends at
  // once instead of continuing the old one.
  store_position(record, 0, 0);
  if (search.entries.empty()) return kNoMoreFiles;
  // Must come before the entries are moved into the table below.
  fill(record, search.entries.front());
  auto& table = searches();
  const std::uint32_t id = next_search_id++;
  if (next_search_id == 0) next_search_id = 1;
  table[id] = std::move(search);
  while (table.size() > kMaxSearches) table.erase(table.begin());
  // Entry 0 has just been delivered, so the next call starts at index 1.
  store_position(record, id, 1);
  return kOk;
}

// Takes the id and index from the record, delivers that entry and moves the index on.
int dos_findnext(FindRecord& record) {
  std::uint32_t id = 0, next = 0;
  std::memcpy(&id, record.reserved, 4);
  std::memcpy(&next, record.reserved + 4, 4);
  auto& table = searches();
  const auto it = table.find(id);
  if (it == table.end()) return kNoMoreFiles;
  if (next >= it->second.entries.size()) {
    // Reaching the end frees the list; further calls no longer find the id and give the same
    // answer.
    table.erase(it);
    return kNoMoreFiles;
  }
  fill(record, it->second.entries[next]);
  store_position(record, id, next + 1);
  return kOk;
}

}  // namespace dos
