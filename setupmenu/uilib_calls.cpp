// Stand-ins for the library's bar menu, message box and file picker until they are in uilib.
#include "setupmenu/uilib_calls.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "uilib/uilib.h"

namespace {

// The next key: a character, or minus the scan code of an extended key.
int next_key() { return ui::ui_get_key(ui::kFilterNone); }

// A framed list at (row, col) with a highlight; → the chosen index or −1.
int run_list(const std::vector<std::string>& labels, int row, int col, int fg, int bg, int frame,
             const std::vector<const char*>* hints = nullptr, const std::vector<int>* hint_columns = nullptr) {
  std::size_t width = 1;
  for (const std::string& l : labels) width = std::max(width, l.size());
  const int n = static_cast<int>(labels.size());
  const int w = static_cast<int>(width);
  std::vector<std::uint8_t> under(ui::saved_rect_bytes(row, col, row + n + 1, col + w + 1));
  ui::scr_save_rect(row, col, row + n + 1, col + w + 1, under.data());
  std::vector<std::uint8_t> hint_row(160);
  int current = 0;
  int result = -1;
  for (;;) {
    ui::scr_box(row, col, row + n + 1, col + w + 1, fg, bg, frame);
    for (int i = 0; i < n; ++i) {
      std::string text = labels[static_cast<std::size_t>(i)];
      text.resize(width, ' ');
      ui::scr_text_at(text.c_str(), i == current ? bg : fg, i == current ? fg : bg, row + 1 + i, col + 1);
    }
    const bool hinted = hints != nullptr && (*hints)[static_cast<std::size_t>(current)] != nullptr;
    if (hinted)
      ui::scr_hint_line(23, (*hint_columns)[static_cast<std::size_t>(current)], 4, 7, hint_row.data(),
                        (*hints)[static_cast<std::size_t>(current)]);
    const int k = next_key();
    if (hinted) ui::scr_restore_rect(23, 0, 23, 79, hint_row.data());
    if (k == ui::key::kUp) current = (current + n - 1) % n;
    else if (k == ui::key::kDown) current = (current + 1) % n;
    else if (k == ui::key::kEnter) {
      result = current;
      break;
    } else if (k == ui::key::kEsc) break;
  }
  ui::scr_restore_rect(row, col, row + n + 1, col + w + 1, under.data());
  return result;
}

}  // namespace

int setup_message_box(int buttons, int row, int col, int frame, int fg, int bg, int button_fg, int button_bg,
                      const std::vector<const char*>& lines) {
  static const char* const kButtons[3][3] = {{"YES", "NO", nullptr}, {"OK", "CANCEL", nullptr}, {"YES", "NO", "CANCEL"}};
  const int kind = buttons >= 0 && buttons <= 2 ? buttons : -1;
  const int count = kind < 0 ? 0 : kind == 2 ? 3 : 2;
  const int n = static_cast<int>(lines.size());
  const int bottom = row + n + 6;
  const int right = col + 30;
  std::vector<std::uint8_t> under(ui::saved_rect_bytes(row, col, bottom, right));
  ui::scr_save_rect(row, col, bottom, right, under.data());
  ui::scr_clear_rect(0, fg, bg, row, col, bottom, right, 0);
  ui::scr_box(row, col, bottom, right, fg, bg, frame);
  for (int i = 0; i < n; ++i) {
    std::string text = lines[static_cast<std::size_t>(i)];
    if (text.size() > 29) text.resize(29);
    ui::scr_text_at(text.c_str(), fg, bg, row + 1 + i, col + 1);
  }
  int current = 0;
  int result = 0;
  for (;;) {
    for (int b = 0; b < count; ++b) {
      const bool on = b == current;
      ui::scr_text_at(kButtons[kind][b], on ? button_bg : button_fg, on ? button_fg : button_bg, bottom - 3,
                      col + 2 + b * 9);
    }
    const int k = next_key();
    if (count == 0) {
      if (k == ui::key::kEnter) break;
      continue;
    }
    const int upper = k > 90 ? k - 32 : k;
    int chosen = -1;
    for (int b = 0; b < count; ++b)
      if (upper == kButtons[kind][b][0]) chosen = b;
    if (chosen >= 0) {
      result = chosen;
      break;
    }
    if (k == ui::key::kEnter) {
      result = current;
      break;
    }
    if (k == ui::key::kLeft || k == ui::key::kShiftTab) current = (current + count - 1) % count;
    if (k == ui::key::kRight || k == ui::key::kTab) current = (current + 1) % count;
  }
  ui::scr_restore_rect(row, col, bottom, right, under.data());
  return result;
}

int setup_pick_file(const ChainBlock& block, const std::string& mask, std::string& path) {
  path.clear();
  struct Found {
    std::string name;
    std::uint32_t when;
  };
  std::vector<Found> found;
  dos::FindRecord r{};
  for (int e = dos::dos_findfirst(mask, 0, r); e == 0; e = dos::dos_findnext(r))
    found.push_back({r.name, (std::uint32_t{r.date()} << 16) | r.time()});
  if (found.empty()) return -3;
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.when < b.when; });
  std::vector<std::string> labels;
  for (const Found& f : found) labels.push_back(f.name);
  const int shown = std::min(static_cast<int>(labels.size()), 18);
  labels.resize(static_cast<std::size_t>(shown));
  const int chosen = run_list(labels, 4, 2, block.colours[35], block.colours[36], block.colours[37]);
  if (chosen < 0) return -1;
  const std::size_t sep = mask.find_last_of("\\/:");
  path = mask.substr(0, sep + 1) + labels[static_cast<std::size_t>(chosen)];
  return chosen;
}

int setup_bar_menu(const std::vector<SetupBarItem>& items) {
  const int n = static_cast<int>(items.size());
  std::vector<int> columns;
  int col = 2;
  for (const SetupBarItem& item : items) {
    columns.push_back(col);
    col += static_cast<int>(std::strlen(item.label)) + 2;
  }
  std::vector<std::uint8_t> hint_row(160);
  int current = 0;
  for (;;) {
    ui::scr_clear_rect(0, 1, 7, 0, 0, 2, 79, 0);
    ui::scr_box(0, 0, 2, 79, 1, 7, ui::kFrameDouble);
    ui::hw_set_cursor(0, 0);
    ui::scr_text_centered(" NETSHORT-1.11 ", 1, 7);
    for (int i = 0; i < n; ++i)
      ui::scr_text_at(items[static_cast<std::size_t>(i)].label, i == current ? 7 : 1, i == current ? 1 : 7, 1,
                      columns[static_cast<std::size_t>(i)]);
    const SetupBarItem& item = items[static_cast<std::size_t>(current)];
    ui::scr_hint_line(22, item.hint_column, 4, 7, hint_row.data(), item.hint);
    const int k = next_key();
    ui::scr_restore_rect(22, 0, 22, 79, hint_row.data());
    if (k == ui::key::kLeft) current = (current + n - 1) % n;
    else if (k == ui::key::kRight) current = (current + 1) % n;
    else if (k == ui::key::kEsc) return current;
    else if (k == ui::key::kEnter || k == ui::key::kDown) {
      if (item.entries.empty()) {
        if (item.handlers.empty()) return current;
        item.handlers[0]();
        continue;
      }
      std::vector<std::string> labels(item.entries.begin(), item.entries.end());
      const int e = run_list(labels, 2, columns[static_cast<std::size_t>(current)] - 1, 4, 7, item.frame,
                             &item.entry_hints, &item.entry_hint_columns);
      if (e >= 0) item.handlers[static_cast<std::size_t>(e)]();
    }
  }
}
