#include "params/module.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "launcher/chain.h"
#include "params/entry_tables.h"
#include "params/parameter_form.h"
#include "platform/common/cp866.h"
#include "platform/dbase/dbase.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "scheme/message_box.h"
#include "scheme/panel.h"
#include "scheme/pointer.h"
#include "scheme/redraw.h"
#include "scheme/scheme_block.h"
#include "scheme/scheme_tables.h"
#include "uilib/keys.h"
#include "uilib/mouse.h"

namespace {

constexpr std::uint16_t kMessageWait = 0x0A;
constexpr std::uint16_t kFontMessage = 0x1A;
constexpr std::uint16_t kQuestion = 0x12;
constexpr std::uint16_t kTaskNameBox = 0x1F;

// A selected palette button holds its code plus 64.
constexpr std::int16_t kSelected = 64;

enum PanelRow {
  kSetupRow = 0,
  kZoomRow = 1,
  kPanXRow = 2,
  kPanYRow = 3,
  kOrientationRow = 4,
  kEntryRow = 5,
  kCalculationRow = 6,
  kOutputRow = 9,
  kEndRow = 10,
};
constexpr std::int16_t kLeftChoice = 2;
constexpr std::int16_t kRightChoice = 4;

class ParameterEntryModule {
 public:
  ParameterEntryModule(ChainBlock& block, EntryTables& tables)
      : b_(block), tables_(tables), form_(block, tables) {
    const GrVideoConfig vc = gr_video_config();
    width_ = vc.width_px;
    height_ = vc.height_px;
  }

  // Started with panelRow 6: the batch pass, then on to the calculation or back to the editor.
  void batch_pass();
  void set_mouse_ranges();
  // One click; false when it was a way out.
  bool click();
  NodeGrid& grid() { return grid_; }

 private:
  void scheme_click(int px, int py, bool left);
  bool panel_click(int row, bool left, bool right);
  void palette_click(int button, bool right);
  void leave_to_module();
  void leave_to_text(std::uint8_t flag);
  void zoom_changed();

  ChainBlock& b_;
  EntryTables& tables_;
  ParameterForm form_;
  NodeGrid grid_{};
  int width_ = 640, height_ = 480;
};

void ParameterEntryModule::batch_pass() {
  std::int16_t kc = 0;
  const std::int16_t result = form_.edit_element_parameters(grid_, 0, 0, kc);
  chain::chain_name_successor(b_, result == kFormPassDone ? Module::circuit : Module::editor, true);
}

void ParameterEntryModule::set_mouse_ranges() {
  const int dx = (width_ - b_.viewWidth) / 2, dy = (height_ - b_.viewHeight) / 2;
  ms_set_x_range(static_cast<std::int16_t>(dx), static_cast<std::int16_t>(b_.viewWidth + dx));
  ms_set_y_range(static_cast<std::int16_t>(dy), static_cast<std::int16_t>(b_.viewHeight + dy));
}

bool ParameterEntryModule::click() {
  sch_wait_click();
  const PointerState p = sch_pointer();
  const bool left = p.leftPresses != 0, right = p.rightPresses != 0;
  const int x = p.pointerX, y = p.pointerY;
  if (x < b_.viewWidth && y < b_.viewHeight) {
    scheme_click(x, y, left);
  } else if (x > b_.viewWidth && y < b_.viewHeight) {
    const int row = y * kPanelRows / b_.viewHeight;
    if (row >= 0 && row < kPanelRows) return panel_click(row, left, right);
  } else if (y > b_.viewHeight) {
    const int button = x * kToolCount / width_;
    if (button >= 0 && button < kToolCount) {
      palette_click(button, right);
      return false;
    }
  }
  return true;
}

void ParameterEntryModule::scheme_click(int px, int py, bool left) {
  gr_set_viewport(0, 0, b_.viewWidth, b_.viewHeight);
  gr_set_window(0, 0, b_.windowWidth, b_.windowHeight);
  const GrWorldPoint w = gr_view_to_world(px, py);
  const std::int16_t x = sch_nearest_multiple(static_cast<std::int16_t>(w.x), 10);
  const std::int16_t y = sch_nearest_multiple(static_cast<std::int16_t>(w.y), 10);
  if (!left) return;
  std::int16_t kc = 0;
  form_.edit_element_parameters(grid_, x - 10, y - 10, kc);
}

bool ParameterEntryModule::panel_click(int row, bool left, bool right) {
  b_.panelRow = static_cast<std::int16_t>(row);
  switch (row) {
    case kSetupRow:
      leave_to_text(chain_flag::kHandOver);
      chain::chain_name_successor(b_, Module::setup, true);
      return false;
    case kZoomRow:
      if (left && b_.zoom > 1) {
        b_.originX += 140;
        b_.originY += 110;
        --b_.zoom;
      }
      if (right && b_.zoom < 8) {
        b_.originX -= 140;
        b_.originY -= 110;
        ++b_.zoom;
      }
      zoom_changed();
      return true;
    case kPanXRow:
    case kPanYRow: {
      double& origin = row == kPanXRow ? b_.originX : b_.originY;
      if (left) origin += 20 * b_.zoom;
      if (right) origin -= 20 * b_.zoom;
      b_.windowWidth = 280.0 * b_.zoom;
      b_.windowHeight = 220.0 * b_.zoom;
      sch_redraw(grid_);
      return true;
    }
    case kOrientationRow:
      if (left && --b_.orientation < 1) b_.orientation = 4;
      else if (!left && ++b_.orientation > 4) b_.orientation = 1;
      for (std::int16_t& v : b_.toolCodes) v = static_cast<std::int16_t>(std::abs(v));
      sch_draw_palette(b_.toolCodes, b_.orientation);
      return true;
    case kEntryRow:
      b_.panelStates[kEntryRow] = left ? kLeftChoice : kRightChoice;
      // Ends with modulePath as it came: the parameter entry starts again.
      leave_to_module();
      return false;
    case kCalculationRow:
      b_.panelStates[kCalculationRow] = kLeftChoice;
      leave_to_module();
      chain::chain_name_successor(b_, Module::circuit, true);
      return false;
    case kOutputRow:
      b_.flag = chain_flag::kHandOver;
      chain::chain_name_successor(b_, left ? Module::printing : Module::picture, true);
      return false;
    case kEndRow: {
      if (left) {
        leave_to_text(chain_flag::kStop);
        return false;
      }
      sch_message_box(kQuestion, -1, -1, "Вы согласны потерять текущу` задачу? (Y/N)"_cp.view());
      ui::KeyEvent key{};
      const bool extended = ui::sys_read_key(key) != 0;
      if (!extended && (key.code == 'Y' || key.code == 'y')) {
        tables_.empty();
        sch_redraw(grid_);
      }
      return true;
    }
    default:
      return true;
  }
}

void ParameterEntryModule::zoom_changed() {
  b_.windowWidth = 280.0 * b_.zoom;
  b_.windowHeight = 220.0 * b_.zoom;
  gr_select_font(b_.zoom == 1 ? "n2" : "n3");
  gr_font_metrics();
  sch_redraw(grid_);
}

// Rows 5 and 6: the selected button drawn again, the palette and the panel redrawn.
void ParameterEntryModule::leave_to_module() {
  if (b_.toolIndex >= 0 && b_.toolIndex < kToolCount) {
    std::int16_t& v = b_.toolCodes[b_.toolIndex];
    v = static_cast<std::int16_t>(std::abs(v));
  }
  sch_draw_palette(b_.toolCodes, b_.orientation);
  sch_draw_side_panel();
  b_.flag = chain_flag::kHandOver;
}

void ParameterEntryModule::palette_click(int button, bool right) {
  if (b_.panelStates[kEntryRow] == kLeftChoice || b_.panelStates[kCalculationRow] == kLeftChoice) {
    b_.panelStates[kEntryRow] = b_.panelStates[kCalculationRow] = 1;
    sch_draw_side_panel();
  }
  if (b_.toolIndex >= 0 && b_.toolIndex < kToolCount) {
    std::int16_t& old = b_.toolCodes[b_.toolIndex];
    if (old < kSelected) old = static_cast<std::int16_t>(-kSelected - old);
  }
  b_.toolIndex = static_cast<std::int16_t>(button);
  std::int16_t& v = b_.toolCodes[button];
  if (right) {
    const int c = std::abs(v);
    // Button 14 cycles the tools 61 → 62 → 63 → 61, the others the kinds 1 → … → 17 → 1
    // (the remainders take the sign of the dividend).
    v = static_cast<std::int16_t>(button == kToolCount - 1 ? (c - 60) % 3 + 61 : c % 17 + 1);
  }
  v = static_cast<std::int16_t>(std::abs(v) + kSelected);
  // Placing elements of the chosen kind is the scheme editor's work; flag goes on as it came.
  chain::chain_name_successor(b_, Module::editor, true);
}

void ParameterEntryModule::leave_to_text(std::uint8_t flag) {
  gr_release_fonts();
  gr_set_mode(kGrModeText);
  b_.flag = flag;
}

}  // namespace

void param_input_main(ChainBlock& block, bool from_block_file) {
  sch_use_block(block);
  gr_bind_machine(machine::the());
  if (from_block_file) gr_set_mode(block.videoMode);
  if (gr_video_config().mode != block.videoMode) {
    block.flag = chain_flag::kStop;
    return;
  }
  if (gr_register_fonts("*.FNT") == 0) {
    // Without a font file the text can only be written in character cells.
    sch_message_box(kFontMessage & ~MessageFlags::kFontText, -1, -1, " Не найден файл *.FNT!"_cp.view());
    block.flag = chain_flag::kStop;
    return;
  }
  gr_select_font("n2");
  gr_font_metrics();
  if (ui::ms_reset() == -1) {
    ms_set_graphics_cursor(0);
    int count = 0, x = 0, y = 0;
    ui::ms_press_info(0, count, x, y);
    ui::ms_press_info(1, count, x, y);
  }

  dbase::Library db;
  dbase::Table* elements = db.open("netshort.db0", dbase::Access::shared);
  dbase::Table* wires = db.open("netshort.db1", dbase::Access::shared);
  dbase::Table* branches = db.open("netshort.db2", dbase::Access::shared);
  if (elements == nullptr || wires == nullptr || branches == nullptr) {
    // Without its tables the module has nothing to work on.
    sch_message_box(kMessageWait, -1, -1, "Невозможно инициировать базу данных!"_cp.view());
    ui::KeyEvent key{};
    ui::sys_read_key(key);
    gr_release_fonts();
    block.flag = chain_flag::kStop;
    return;
  }
  SchemeDataTables scheme(db, elements, wires);
  sch_use_tables(scheme);
  EntryTables tables(db, *elements, *wires);
  ParameterEntryModule entry(block, tables);

  if (from_block_file) {
    sch_redraw(entry.grid());
    sch_message_box(kTaskNameBox, 2, 2, std::string_view(block.taskName, strnlen(block.taskName, sizeof block.taskName)));
  } else {
    gr_set_viewport(0, 0, block.viewWidth, block.viewHeight);
    gr_set_window(0, 0, block.windowWidth, block.windowHeight);
  }

  if (block.panelRow == 6) {
    entry.batch_pass();
  } else {
    entry.set_mouse_ranges();
    while (entry.click()) {
    }
  }
  gr_release_fonts();
}
