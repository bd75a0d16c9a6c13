/*
 * Runs the parameter entry on the scheme screen, either as one batch pass or as a loop of mouse
 * clicks. The graphics mode, the fonts and the tables are prepared in that order, and a failure in
 * one of them sets kStop and returns. A click in the scheme opens the parameter form, a panel row
 * changes the view or leaves, and the palette leaves for the editor. All steps share the one
 * ChainBlock: its flag and the successor named in it carry the result on, and a click that returns
 * false ends the loop.
 */
#include "params/module.h"

#include <cstdlib>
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
#include "scheme/view.h"
#include "uilib/keys.h"

namespace params {

using scheme::ClickArea;
using scheme::ClickPlace;
using scheme::kPanelLeftChoice;
using scheme::ms_set_x_range;
using scheme::ms_set_y_range;
using scheme::NodeGrid;
using scheme::PointerState;
using scheme::sch_apply_zoom;
using scheme::sch_ask;
using scheme::sch_choose_parameter_entry;
using scheme::sch_click_place;
using scheme::sch_draw_palette;
using scheme::sch_draw_side_panel;
using scheme::sch_leave_to_text;
using scheme::sch_message_box;
using scheme::sch_message_then_key;
using scheme::sch_nearest_multiple;
using scheme::sch_open_scheme_tables;
using scheme::sch_pan_step;
using scheme::sch_pick_tool;
using scheme::sch_pointer;
using scheme::sch_redraw;
using scheme::sch_reset_mouse;
using scheme::sch_scheme_point;
using scheme::sch_set_zoom_window;
using scheme::sch_show_task_name;
using scheme::sch_tables_failure_text;
using scheme::sch_turn_orientation;
using scheme::sch_use_block;
using scheme::sch_use_tables;
using scheme::sch_wait_click;
using scheme::sch_zoom_step;
using scheme::SchemeDataTables;
using scheme::SchemeTableSet;
namespace MessageFlags = scheme::MessageFlags;
namespace PanelRow = scheme::PanelRow;

namespace {

constexpr std::uint16_t kMessageWait = MessageFlags::kWaitKeyOrRight;
constexpr std::uint16_t kFontMessage = MessageFlags::kNotice;
constexpr std::uint16_t kQuestion = MessageFlags::kFontText | MessageFlags::kWaitKey;

// Handles the clicks and the batch pass. It holds the block and the tables by reference, so both
// must outlive it.
class ParameterEntryModule {
 public:
  ParameterEntryModule(ChainBlock& block, EntryTables& tables) : b_(block), tables_(tables), form_(block, tables) {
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
  void zoom_changed();

  ChainBlock& b_;
  EntryTables& tables_;
  ParameterForm form_;
  // The one grid passed to each redraw and to the form, so that they work on the same nodes.
  NodeGrid grid_{};
  int width_ = 640, height_ = 480;
};

void ParameterEntryModule::batch_pass() {
  std::int16_t kc = 0;
  // No click stands behind this call, so the position is 0, 0 and kc is not looked at afterwards.
  // Only kFormPassDone leads on to the calculation; any other result leads to the editor.
  const std::int16_t result = form_.edit_element_parameters(grid_, 0, 0, kc);
  chain::chain_name_successor(b_, result == kFormPassDone ? Module::circuit : Module::editor, true);
}

void ParameterEntryModule::set_mouse_ranges() {
  // The margins that centre the view on the screen: a width of 640 and a view of 600 give 20, so
  // the pointer may move from 20 to 620.
  const int dx = (width_ - b_.viewWidth) / 2, dy = (height_ - b_.viewHeight) / 2;
  ms_set_x_range(static_cast<std::int16_t>(dx), static_cast<std::int16_t>(b_.viewWidth + dx));
  ms_set_y_range(static_cast<std::int16_t>(dy), static_cast<std::int16_t>(b_.viewHeight + dy));
}

bool ParameterEntryModule::click() {
  sch_wait_click();
  const PointerState p = sch_pointer();
  // Both can be true after one wait; each panel row settles for itself which button wins.
  const bool left = p.leftPresses != 0, right = p.rightPresses != 0;
  const ClickPlace place = sch_click_place(b_, p.pointerX, p.pointerY, width_);
  switch (place.area) {
    case ClickArea::scheme: scheme_click(p.pointerX, p.pointerY, left); break;
    case ClickArea::panel: return panel_click(place.index, left, right);
    // Picking a tool hands over to the editor, so this ends the loop whichever button was pressed.
    case ClickArea::bar: palette_click(place.index, right); return false;
    case ClickArea::none: break;
  }
  return true;
}

void ParameterEntryModule::scheme_click(int px, int py, bool left) {
  const GrWorldPoint w = sch_scheme_point(b_, px, py);
  const std::int16_t x = sch_nearest_multiple(static_cast<std::int16_t>(w.x), 10);
  const std::int16_t y = sch_nearest_multiple(static_cast<std::int16_t>(w.y), 10);
  // Other buttons do nothing in the scheme area, and the loop goes on.
  if (!left) return;
  std::int16_t kc = 0;
  // The form gets the snapped point less 10 on both axes: 50, 70 is passed as 40, 60.
  form_.edit_element_parameters(grid_, x - 10, y - 10, kc);
}

bool ParameterEntryModule::panel_click(int row, bool left, bool right) {
  // Stored for each row, even one that does nothing here, because the block outlives the module
  // and param_input_main reads panelRow at its start.
  b_.panelRow = static_cast<std::int16_t>(row);
  switch (row) {
    case PanelRow::kSetup:
      sch_leave_to_text(b_, chain_flag::kHandOver);
      chain::chain_name_successor(b_, Module::setup, true);
      return false;
    case PanelRow::kZoom:
      sch_zoom_step(b_, left, right);
      zoom_changed();
      return true;
    case PanelRow::kPanX:
    case PanelRow::kPanY:
      // One call serves both axes; the row decides which origin is passed.
      sch_pan_step(row == PanelRow::kPanX ? b_.originX : b_.originY, b_.zoom, left, right);
      // Has to come before the redraw, which would otherwise still use the window of the old
      // origin.
      sch_set_zoom_window(b_);
      sch_redraw(grid_);
      return true;
    case PanelRow::kOrientation:
      // One step only: with both buttons the left one.
      sch_turn_orientation(b_, left, !left);
      return true;
    case PanelRow::kParameters: {
      // By hand or from the catalogue; ends with modulePath as it came: the parameter entry
      // starts again in the chosen way.
      const std::uint8_t flag = sch_choose_parameter_entry(b_, left);
      leave_to_module();
      // Written after leave_to_module, which sets kHandOver and would overwrite the choice.
      b_.flag = flag;
      return false;
    }
    case PanelRow::kCalculation:
      // Set before leave_to_module, so that the side panel drawn there already has the new state.
      // palette_click sets it back to 1.
      b_.panelStates[PanelRow::kCalculation] = kPanelLeftChoice;
      leave_to_module();
      chain::chain_name_successor(b_, Module::circuit, true);
      return false;
    case PanelRow::kOutput:
      b_.flag = chain_flag::kHandOver;
      // The left button leads to the protocol printing, any other to the picture export.
      chain::chain_name_successor(b_, left ? Module::printing : Module::picture, true);
      return false;
    case PanelRow::kEnd:
      // The left button ends the program. Any other asks first and, on yes, empties both tables
      // but stays in the module with an empty scheme.
      if (left) {
        sch_leave_to_text(b_, chain_flag::kStop);
        return false;
      }
      if (sch_ask(kQuestion, "Вы согласны потерять текущу` задачу? (Y/N)"_cp.view())) {
        tables_.empty();
        // Drawn again at once, as the screen still shows the elements just removed.
        sch_redraw(grid_);
      }
      return true;
    default: return true;
  }
}

void ParameterEntryModule::zoom_changed() {
  sch_apply_zoom(b_, true);
  sch_redraw(grid_);
}

// Rows 5 and 6: the selected button drawn again, the palette and the panel redrawn.
void ParameterEntryModule::leave_to_module() {
  // An index outside the palette is left alone, as it would reach past toolCodes.
  if (b_.toolIndex >= 0 && b_.toolIndex < kToolCount) {
    std::int16_t& v = b_.toolCodes[b_.toolIndex];
    // A negative code is made positive before sch_draw_palette gets the codes; done later, the
    // palette would be drawn with the old sign.
    v = static_cast<std::int16_t>(std::abs(v));
  }
  sch_draw_palette(b_.toolCodes, b_.orientation);
  sch_draw_side_panel();
  b_.flag = chain_flag::kHandOver;
}

void ParameterEntryModule::palette_click(int button, bool right) {
  std::int16_t& entry = b_.panelStates[PanelRow::kParameters];
  std::int16_t& calculation = b_.panelStates[PanelRow::kCalculation];
  // If either row stands on its left choice, both go back to 1, and only then is the panel drawn
  // again.
  if (entry == kPanelLeftChoice || calculation == kPanelLeftChoice) {
    entry = calculation = 1;
    sch_draw_side_panel();
  }
  sch_pick_tool(b_, button, right);
  // Placing elements of the chosen kind is the scheme editor's work; flag goes on as it came.
  chain::chain_name_successor(b_, Module::editor, true);
}

}  // namespace

void param_input_main(ChainBlock& block, bool from_block_file) {
  // Comes first because later calls such as sch_redraw and sch_draw_side_panel are given no block.
  sch_use_block(block);
  gr_bind_machine(machine::the());
  // Only a start from the block file sets the mode. Otherwise the screen is taken as it was left,
  // and the check below stops the module if its mode is not the block's.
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
  sch_reset_mouse();

  // Declared before the objects that refer to it, so it is destroyed after them.
  dbase::Library db;
  const SchemeTableSet opened = sch_open_scheme_tables(db);
  if (!opened.complete()) {
    // Without its tables the module has nothing to work on.
    sch_message_then_key(kMessageWait, sch_tables_failure_text(opened));
    // The fonts are registered by now, so this early return has to release them; the two returns
    // above come before any font is loaded.
    gr_release_fonts();
    block.flag = chain_flag::kStop;
    return;
  }
  SchemeDataTables scheme(db, opened.elements, opened.wires);
  sch_use_tables(scheme);
  EntryTables tables(db, *opened.elements, *opened.wires);
  ParameterEntryModule entry(block, tables);

  // After a start from the block file the scheme has to be drawn anew. Otherwise the picture is
  // still there, and only the viewport and window are set again.
  if (from_block_file) {
    sch_redraw(entry.grid());
    sch_show_task_name();
  } else {
    gr_set_viewport(0, 0, block.viewWidth, block.viewHeight);
    gr_set_window(0, 0, block.windowWidth, block.windowHeight);
  }

  // The batch pass takes no clicks, so it needs neither the mouse ranges nor the loop.
  if (block.panelRow == 6) {
    entry.batch_pass();
  } else {
    entry.set_mouse_ranges();
    // The body is empty because click does all the work. The last click has already set what the
    // block needs for the way out.
    while (entry.click()) {
    }
  }
  gr_release_fonts();
}

}  // namespace params
