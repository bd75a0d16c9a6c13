// The set-up menu's tables for the library's bar menu, and its calls of the message box and the
// file picker.
#include "setupmenu/uilib_calls.h"

#include <cstring>
#include <string>
#include <vector>

#include "uilib/uilib.h"

namespace setupmenu {

namespace {

constexpr std::int16_t kItemFg = 4, kItemBg = 7;
// The two kinds of hint have separate rows, so the hint of a pull-down entry does not overwrite
// that of its bar item.
constexpr std::int16_t kBarHintRow = 22, kEntryHintRow = 23;

}  // namespace

// The button set is cast to the library's enumeration unchecked, so callers must pass one of its
// values. The line pointers are handed on as they are and must stay valid during the call.
int setup_message_box(int buttons, int row, int col, int frame, int fg, int bg, int button_fg, int button_bg,
                      const std::vector<const char*>& lines) {
  return ui::ui_message_box(static_cast<ui::MessageBoxKind>(buttons), row, col, frame, fg, bg, button_fg, button_bg,
                            lines.data(), static_cast<int>(lines.size()));
}

int setup_pick_file(const ChainBlock& block, const std::string& mask, std::string& path, const char* note) {
  char out[ui::kPickedPathSize] = {};
  const int result = ui::ui_pick_file(mask.c_str(), 0, out, ui::kSortByDate, 4, 2, 18, block.colours[clr_box_fg],
                                      block.colours[clr_box_bg], block.colours[clr_box_frame_style], note);
  // Index 0 is a valid choice; a negative result empties the caller's path, so an earlier value
  // does not survive Esc.
  path = result >= 0 ? out : "";
  return result;
}

int setup_bar_menu(const std::vector<SetupBarItem>& items) {
  const auto n = items.size();
  // All three tables get their full size before any pointer into them is taken, and they must live
  // until the menu returns.
  std::vector<std::vector<ui::HintLine>> entry_hints(n);
  std::vector<ui::BarItem> bar(n);
  std::vector<ui::HintLine> bar_hints(n);
  for (std::size_t i = 0; i < n; ++i) {
    const SetupBarItem& item = items[i];
    // Hints and columns are indexed by the entry number, so both vectors need at least as many
    // elements as entries.
    for (std::size_t e = 0; e < item.entries.size(); ++e)
      entry_hints[i].push_back({item.entry_hints[e], kItemFg, kItemBg, kEntryHintRow,
                                static_cast<std::int16_t>(item.entry_hint_columns[e])});
    const auto count = static_cast<std::int16_t>(item.entries.size());
    // Three entries give a count of 3 with three hints; no entries give 0 and null tables, yet the
    // handlers are still passed for the item's own routine.
    bar[i] = {item.label,
              count > 0 ? item.entries.data() : nullptr,
              count,
              count,
              kItemFg,
              kItemBg,
              static_cast<std::int16_t>(item.frame),
              item.handlers.data(),
              count > 0 ? entry_hints[i].data() : nullptr};
    bar_hints[i] = {item.hint, kItemFg, kItemBg, kBarHintRow, static_cast<std::int16_t>(item.hint_column)};
  }
  int chosen = -1;
  return ui::ui_bar_menu(" NETSHORT-1.11 ", 0, 0, 1, 7, bar.data(), static_cast<int>(n), ui::kFrameDouble, 1,
                         bar_hints.data(), chosen);
}

}  // namespace setupmenu
