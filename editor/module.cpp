/*
 * Opens the scheme tables, checks the graphics mode and the fonts, then handles clicks one at a
 * time until one is a way out. A click is sorted by screen area: the scheme area edits the tables,
 * the side panel changes the view or leaves, the palette picks the tool. View, tool selection and
 * outcome live in the chain block, which tells through its flag and module path how the run ended.
 * A start that cannot go on shows a message and sets the stop flag instead.
 */
#include "editor/module.h"

#include <cstdlib>
#include <string>

#include "editor/editing.h"
#include "editor/scheme_tables.h"
#include "launcher/chain.h"
#include "platform/common/cp866.h"
#include "platform/dbase/dbase.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "scheme/element_kinds.h"
#include "scheme/message_box.h"
#include "scheme/panel.h"
#include "scheme/pointer.h"
#include "scheme/redraw.h"
#include "scheme/scheme_block.h"
#include "scheme/view.h"
#include "uilib/keys.h"

namespace editor {

using scheme::ClickArea;
using scheme::ClickPlace;
using scheme::element_kind;
using scheme::ElementKind;
using scheme::kFaultPointCode;
using scheme::kPanelLeftChoice;
using scheme::kToolSelected;
using scheme::NodeGrid;
using scheme::PointerState;
using scheme::sch_apply_zoom;
using scheme::sch_ask;
using scheme::sch_choose_parameter_entry;
using scheme::sch_click_place;
using scheme::sch_deselect_tool;
using scheme::sch_draw_junctions;
using scheme::sch_draw_palette;
using scheme::sch_draw_side_panel;
using scheme::sch_leave_to_text;
using scheme::sch_module_message;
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
using scheme::SchemeTableSet;
namespace MessageFlags = scheme::MessageFlags;
namespace PanelRow = scheme::PanelRow;

namespace {

constexpr std::uint16_t kMessageWait = MessageFlags::kWaitKeyOrRight;
constexpr std::uint16_t kFontMessage = MessageFlags::kNotice;
constexpr std::uint16_t kQuestion = MessageFlags::kQuestion;

// One key, waited for.
ui::KeyEvent read_key() {
  ui::KeyEvent key{};
  ui::sys_read_key(key);
  return key;
}

bool answered_yes(std::string_view question) { return sch_ask(kQuestion, question); }

// Keeps references only, so the block and the tables must outlive it. start() has to run before
// the first click(), because until then tool_kc_ is 0 and names no palette tool.
class SchemeEditor {
 public:
  SchemeEditor(ChainBlock& block, EditorTables& tables) : b_(block), tables_(tables) {}

  void start();
  // One click; false when it was a way out.
  bool click();

 private:
  void scheme_click(int px, int py, bool left);
  bool panel_click(int row, bool left, bool both);
  void palette_click(int button, bool right);
  void zoom_changed();
  void new_task();
  // Rows 5 and 6: the palette's selection taken away, the palette and the panel drawn, on to next.
  void leave(Module next, std::uint8_t flag = chain_flag::kHandOver);

  ChainBlock& b_;
  EditorTables& tables_;
  // One grid shared by redraws and by edits of elements and wires.
  NodeGrid grid_{};
  std::int16_t tool_kc_ = 0;  // the current tool's code times 256
  int screen_width_ = 640;
};

void SchemeEditor::start() {
  screen_width_ = gr_video_config().width_px;
  sch_reset_mouse();
  gr_select_font("n2");
  gr_font_metrics();
  // A damaged block may name a button that does not exist; the first one stands for it.
  if (b_.toolIndex < 0 || b_.toolIndex >= kToolCount) b_.toolIndex = 0;
  std::int16_t& selected = b_.toolCodes[b_.toolIndex];
  int v = std::abs(selected);
  // The sign is dropped and the selected mark of 64 added if absent. A stored -8 becomes 72, and
  // the tool code is (72 - 64) * 256 = 2048, or 0x0800.
  if (v < kToolSelected) v += kToolSelected;
  selected = static_cast<std::int16_t>(v);
  tool_kc_ = static_cast<std::int16_t>((v - kToolSelected) * 256);
  // Every row goes back to state 1 before the side panel is drawn.
  for (std::int16_t& s : b_.panelStates) s = 1;
  sch_draw_palette(b_.toolCodes, b_.orientation);
  sch_draw_side_panel();
  sch_redraw(grid_);
  sch_show_task_name();
}

bool SchemeEditor::click() {
  sch_wait_click();
  const PointerState p = sch_pointer();
  const bool left = p.leftPresses != 0;
  // With both buttons pressed the scheme area acts as on a left click, the palette as on a right
  // one, and the panel is told of both.
  const bool both = left && p.rightPresses != 0;
  const ClickPlace place = sch_click_place(b_, p.pointerX, p.pointerY, screen_width_);
  switch (place.area) {
    case ClickArea::scheme: scheme_click(p.pointerX, p.pointerY, left); break;
    case ClickArea::panel: return panel_click(place.index, left, both);
    case ClickArea::bar: palette_click(place.index, p.rightPresses != 0); break;
    case ClickArea::none: break;
  }
  return true;
}

void SchemeEditor::scheme_click(int px, int py, bool left) {
  const GrWorldPoint w = sch_scheme_point(b_, px, py);
  const auto cx = static_cast<std::int16_t>(w.x), cy = static_cast<std::int16_t>(w.y);
  // Elements snap to a grid of 10 units, while wire deletion below uses one of 5.
  const std::int16_t x = sch_nearest_multiple(cx, 10), y = sch_nearest_multiple(cy, 10);
  const ElementKind kind = element_kind(tool_kc_);
  if (kind == ElementKind::WireTool || kind == ElementKind::NodeTool) {
    if (!left) {
      delete_wire(tables_, sch_nearest_multiple(cx, 5), sch_nearest_multiple(cy, 5), grid_);
      return;
    }
    if (kind == ElementKind::WireTool) draw_wire(tables_, b_.colours[clr_scheme_line], grid_);
    else split_wire(tables_, x, y, grid_);
    // At zoom 2 and above the junctions are not drawn again after a wire edit.
    if (b_.zoom < 2) sch_draw_junctions(grid_);
    return;
  }
  if (!left) {
    // The tables hold the upper-left corner of an element's box, 10 units up and left of the grid
    // point. A click at (112, 108) snaps to (110, 110) and so means the element at (100, 100).
    delete_element(tables_, x - 10, y - 10, grid_);
    return;
  }
  if (kind == ElementKind::FaultPoint) {
    // The marker is stored with orientation 0, whatever the palette's is. A nonzero result calls
    // for a full redraw.
    if (place_element(tables_, x - 10, y - 10, kFaultPointCode, 0, grid_) != 0) sch_redraw(grid_);
    // A wire through the marker's point gets a joint there.
    split_wire(tables_, x, y, grid_);
    return;
  }
  place_element(tables_, x - 10, y - 10, tool_kc_, b_.orientation, grid_);
}

bool SchemeEditor::panel_click(int row, bool left, bool both) {
  // Stored before the row acts, so the block names the last row clicked even when that row does
  // nothing.
  b_.panelRow = static_cast<std::int16_t>(row);
  const bool right = !left || both;
  switch (row) {
    case PanelRow::kSetup:
      sch_leave_to_text(b_, chain_flag::kHandOver);
      chain::chain_name_successor(b_, Module::setup);
      return false;
    case PanelRow::kZoom:
      sch_zoom_step(b_, left, right);
      zoom_changed();
      return true;
    case PanelRow::kPanX:
    case PanelRow::kPanY:
      // The chosen origin is changed in the block itself, by a step that depends on the zoom: one
      // click at zoom 2 moves it by 40 units.
      sch_pan_step(row == PanelRow::kPanX ? b_.originX : b_.originY, b_.zoom, left, right);
      sch_redraw(grid_);
      return true;
    case PanelRow::kOrientation: sch_turn_orientation(b_, left, right); return true;
    // The argument is evaluated before leave() runs, and its result becomes the block's flag: 0x80
    // for a left click, 0x90 for a right one.
    case PanelRow::kParameters: leave(Module::params, sch_choose_parameter_entry(b_, left)); return false;
    case PanelRow::kCalculation:
      // Set before leave(), which draws the side panel.
      b_.panelStates[PanelRow::kCalculation] = kPanelLeftChoice;
      leave(Module::circuit);
      return false;
    case PanelRow::kOutput:
      b_.flag = chain_flag::kHandOver;
      if (left) {
        chain::chain_name_successor(b_, Module::printing);
        return false;
      }
      // After a "no" the path stays at the bare stem and the editor goes on. The end row names no
      // successor and so keeps it, while the other ways out write their own.
      chain::set_module_path(b_, chain::module_stem(b_));
      if (!answered_yes("Сохранить схему в TASKS\\<файл>.bmp? (Y/N)"_cp)) return true;
      chain::chain_name_successor(b_, Module::picture);
      return false;
    case PanelRow::kEnd:
      if (left) {
        sch_leave_to_text(b_, chain_flag::kStop);
        return false;
      }
      if (answered_yes("Вы согласны потерять текущу` задачу? (Y/N)"_cp)) new_task();
      return true;
    default: return true;
  }
}

void SchemeEditor::zoom_changed() {
  sch_apply_zoom(b_, true);
  sch_redraw(grid_);
}

void SchemeEditor::palette_click(int button, bool right) {
  // Kept in step with the selected button, as the next scheme click reads tool_kc_ and not the
  // block.
  tool_kc_ = static_cast<std::int16_t>(sch_pick_tool(b_, button, right) * 256);
  sch_draw_palette(b_.toolCodes, b_.orientation);
}

void SchemeEditor::new_task() {
  dos::dos_delete("netshort.prt");
  tables_.empty();
  b_.originX = b_.originY = 0;
  b_.zoom = 1;
  // The window size follows from the zoom, so zoom is set first: from zoom 5 the window goes from
  // 1400 by 1100 back to 280 by 220 units.
  sch_set_zoom_window(b_);
  sch_redraw(grid_);
}

void SchemeEditor::leave(Module next, std::uint8_t flag) {
  // Deselecting comes before drawing, so the button appears let go and its code is handed on
  // without the mark of 64.
  sch_deselect_tool(b_);
  sch_draw_palette(b_.toolCodes, b_.orientation);
  sch_draw_side_panel();
  b_.flag = flag;
  chain::chain_name_successor(b_, next);
}

// A start that cannot go on: the message, and the run ends.
void refuse(ChainBlock& block, std::uint16_t flags, std::string_view text) {
  sch_module_message(flags, -1, -1, text);
  block.flag = chain_flag::kStop;
}

}  // namespace

void scheme_editor(ChainBlock& block, bool from_block_file) {
  sch_use_block(block);
  gr_bind_machine(machine::the());
  // Otherwise the mode already in force is kept. In both cases the comparison with videoMode
  // further down decides whether the editor can start.
  if (from_block_file) gr_set_mode(block.videoMode);

  dbase::Library db;
  const SchemeTableSet opened = sch_open_scheme_tables(db);
  {
    // Within this scope a missing or damaged netshort.db3 does not end the run.
    const dbase::NonFatalScope opening(db);
    db.open("netshort.db3", dbase::Access::shared);  // opened with the others; used for nothing
  }
  if (!opened.complete()) {
    refuse(block, kMessageWait, sch_tables_failure_text(opened));
    read_key();
    return;
  }
  if (gr_video_config().mode != block.videoMode) {
    refuse(block, kMessageWait, " Не установлен графический режим!"_cp);
    return;
  }
  if (gr_register_fonts("*.FNT") == 0) {
    // Without a font file the text can only be written in character cells.
    refuse(block, kFontMessage & ~MessageFlags::kFontText, " Не найден файл *.FNT!"_cp);
    return;
  }

  // The table pointers are dereferenced only after complete() has held. db is declared earlier and
  // so outlives the tables and the editor.
  EditorTables tables(db, *opened.elements, *opened.wires);
  sch_use_tables(tables.scheme());
  SchemeEditor editor(block, tables);
  editor.start();
  while (editor.click()) {
  }
  // Reached only through a way out; the early returns above come before any font is registered.
  gr_release_fonts();
}

}  // namespace editor
