// netshort.006: the results viewer. Shows the scheme centred on the fault marker with the fault
// point's results, and in its click loop the results of each element the user selects, under the
// chosen fault kind, in currents or voltages, appended to the protocol when asked; zoom and pan,
// the protocol to the editor launcher, archived or deleted, and the way back to the editor.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "launcher/chain.h"
#include "platform/common/cp866.h"
#include "platform/dbase/dbase.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "results/db_tables.h"
#include "results/results_panel.h"
#include "results/show_results.h"
#include "scheme/message_box.h"
#include "scheme/pointer.h"
#include "scheme/redraw.h"
#include "scheme/scheme_block.h"
#include "scheme/scheme_tables.h"
#include "scheme/view.h"
#include "model/file_set.h"
#include "model/task_file.h"
#include "uilib/uilib.h"

namespace results {

using scheme::ms_set_graphics_cursor;
using scheme::NodeGrid;
using scheme::PointerState;
using scheme::sch_apply_zoom;
using scheme::sch_ask;
using scheme::sch_clear_presses;
using scheme::sch_module_message;
using scheme::sch_nearest_multiple;
using scheme::sch_pan_step;
using scheme::sch_pointer;
using scheme::sch_redraw;
using scheme::sch_scheme_point;
using scheme::sch_use_block;
using scheme::sch_use_tables;
using scheme::sch_wait_click;
using scheme::sch_zoom_step;
using scheme::SchemeDataTables;
namespace MessageFlags = scheme::MessageFlags;

namespace {

// The last record of the branch table has to be of this kind, otherwise run() stops the chain
// without showing anything.
constexpr int kFaultMarkerKind = 63;
constexpr std::uint16_t kDataMessageFlags = MessageFlags::kNotice;
constexpr std::uint16_t kQuestionFlags = MessageFlags::kQuestion;
// Characters of font "n2" a message line holds across the 640-pixel screen.
constexpr std::size_t kMessageColumns = 68;
// Longer than a key takes from the window to the keyboard buffer, shorter than the eye notices.
constexpr auto kTypeAheadSettle = std::chrono::milliseconds(200);

// Choices that last from one click to the next. The initial values have to agree with each other:
// tab 0 is chosen, so its state is 1 + 64 = 65; panel row 5 holds 3 for currents; panel row 4
// holds 4, which goes with the append setting of 1 that run() gives the session.
struct ViewState {
  std::int16_t faultTab = 0;
  std::int16_t resultMode = kCurrents;
  // Row whose state click_loop resets at the next panel click. Row 5 starts at 3, so the first
  // click leaves it as it is.
  std::int16_t lastPanelRow = 5;
  std::int16_t faultTabStates[4] = {65, 2, 3, 4};
  std::int16_t resultPanelStates[11] = {1, 1, 1, 1, 4, 3, 1, 1, 1, 1, 1};
  NodeGrid grid;
};

// A question in the scheme area answered by one key: 'Y' or 'y' means yes.
bool ask(std::string_view question) { return sch_ask(kQuestionFlags, question); }

// Falls back to the bare name in the current directory when resolving leaves the path empty, so
// callers always get a usable file name.
std::string protocol_path() {
  std::string path;
  dos::resolve_path("netshort.prt", path, dos::Lookup::parent);
  return path.empty() ? std::string("netshort.prt") : path;
}

void delete_protocol() { std::remove(protocol_path().c_str()); }

// Moves the protocol into the archive directory under the task's name. The source is deleted only
// after the copy has succeeded; on failure it stays and a message gives the reason. Both outcomes
// wait for a key.
void archive_protocol(const ChainBlock& b) {
  std::string source;
  if (dos::resolve_path("netshort.prt", source) != dos::kOk) return;  // no protocol: nothing to do
  // The field may be filled to its last byte without a terminator, hence the bounded length.
  const std::string name(b.taskName, strnlen(b.taskName, sizeof b.taskName));
  const std::string target = dos::dos_join(b.archiveDir, name + ".prt");
  // A name that would lead out of the archive is never a file name. The archived protocol is
  // replaced whole or stays as it was.
  const FileCopy copy{"netshort.prt", dos::dos_join(b.archiveDir, name + ".~pr"), target};
  // The name is checked before anything is copied. A name such as "..\x" skips the copy and takes
  // kPathNotFound, which leads into the failure branch below.
  const int result = task_name_valid(name) ? copy_file_set(std::span(&copy, 1),
                                                           [](const std::string& from, const std::string& to) {
                                                             return ui::sys_copy_file(from.c_str(), to.c_str(), 1);
                                                           })
                                                 .error
                                           : dos::kPathNotFound;
  if (result == 0) {
    delete_protocol();
    const std::string_view saved = " Протокол записан: "_cp.view();
    // The path gets what the prefix leaves of the line, less one column for the closing space: 68
    // - 19 - 1 = 48.
    sch_module_message(kDataMessageFlags, -1, -1,
                       std::string(saved) + host_place(target, kMessageColumns - saved.size() - 1) + " ");
    ui::KeyEvent key{};
    ui::sys_read_key(key);
    return;
  }
  // The protocol stays where it is; the user learns that it is not in the archive, and why.
  const std::string problem = archive_directory_problem(
      std::string_view(b.archiveDir, strnlen(b.archiveDir, sizeof b.archiveDir)));
  // The most specific reason wins: a full disk, then a problem with the directory, then the
  // general error. The view may point into problem, which therefore has to live until the message
  // is shown.
  const std::string_view text = result == ui::copy_result::kDiskFull ? "Недостаточно места на диске!"_cp.view()
                                : !problem.empty()                   ? std::string_view(problem)
                                                                     : "Ошибка DOS!"_cp.view();
  sch_module_message(kDataMessageFlags, -1, -1, text);
  ui::KeyEvent key{};
  ui::sys_read_key(key);
}

// Drops the minus signs from the tool codes, so that -5 becomes 5 and the next module receives
// positive codes.
void clear_ends_of(ChainBlock& b) {
  for (std::int16_t& v : b.toolCodes) v = static_cast<std::int16_t>(std::abs(v));
}

// Works on a chain block owned by the module's frame, so it must not outlive that frame. The
// tables and the session live in run() and are handed down by reference.
class ResultsView {
 public:
  ResultsView(ChainBlock& block, bool from_block_file) : b_(block), from_block_file_(from_block_file) {}
  void run();

 private:
  void click_loop(DbResultTables& tables, ResultsSession& session);
  // false when the module ends.
  bool panel_click(int row, bool left, bool right, ResultsSession& session);
  void scheme_click(DbResultTables& tables, ResultsSession& session);
  void tab_click();

  ChainBlock& b_;
  bool from_block_file_;
  ViewState s_;
};

void ResultsView::run() {
  sch_use_block(b_);
  gr_bind_machine(machine::the());
  if (from_block_file_ && gr_mode() != b_.videoMode) gr_set_mode(b_.videoMode);
  // Named before the first return, so the early exits below lead to the editor too. Row 8 of the
  // panel later replaces it with the text editor.
  chain::chain_name_successor(b_, Module::editor);
  // Catches both a mode that could not be set above and a module started in another mode than the
  // block states.
  if (gr_mode() != b_.videoMode) {
    b_.flag = chain_flag::kStop;
    return;
  }
  gr_register_fonts("netshort.FNT");
  gr_select_font("n3");
  if (ui::ui_mouse_present == 0) {
    ui::ms_reset();
    ms_set_graphics_cursor(0);
    sch_clear_presses();
  }

  // Declared ahead of the table wrappers and the session, so it is destroyed after them.
  dbase::Library db;
  dbase::Table* elements = nullptr;
  dbase::Table* wires = nullptr;
  dbase::Table* branches = nullptr;
  dbase::Table* nodes = nullptr;
  bool indexed = false;
  {
    const dbase::NonFatalScope opening(db);  // a damaged table gets the module's message too
    elements = db.open("netshort.db0", dbase::Access::exclusive);
    wires = db.open("netshort.db1", dbase::Access::exclusive);
    branches = db.open("netshort.db2", dbase::Access::exclusive);
    indexed = branches != nullptr && branches->open_index("netshort.in2") == dbase::Result::ok;
    nodes = db.open("netshort.db3", dbase::Access::exclusive);
  }
  // The wires table is not required: it is passed on as a pointer, while the result tables take
  // references and need the other three.
  if (elements == nullptr || branches == nullptr || !indexed || nodes == nullptr) {
    sch_module_message(kDataMessageFlags, -1, -1, "Невозможно инициировать базу данных!"_cp.view());
    ui::KeyEvent key{};
    ui::sys_read_key(key);
    b_.flag = chain_flag::kProtocolRead;
    return;
  }
  DbResultTables tables(db, *elements, *branches, *nodes);
  SchemeDataTables scheme(db, elements, wires);
  sch_use_tables(scheme);

  const std::int32_t marker = tables.last_branch();
  const BranchRow fault = tables.branch(marker);
  if (marker == 0 || fault.kind() != kFaultMarkerKind) {
    b_.flag = chain_flag::kStop;
    return;
  }
  // Half of a 280 by 220 window, which puts the marker in its centre: a marker at (110, 160) gives
  // the origin (-30, 50).
  b_.originX = fault.xc - 140;
  b_.originY = fault.yc - 110;

  ResultsSession session{tables, b_, 1};
  sch_redraw(s_.grid);
  draw_fault_tabs(s_.faultTabStates);
  draw_results_side_panel(s_.resultPanelStates);
  // Keys typed while the calculation ran are not the start popup's answer: those still on their
  // way from the window land first, and the popup empties the keyboard before it is drawn.
  if (!machine::the().skips_timed_waits()) std::this_thread::sleep_for(kTypeAheadSettle);
  show_element_results(session, s_.faultTab, s_.resultMode, marker);
  ui::ms_hide();
  sch_redraw(s_.grid);
  ui::ms_show();
  click_loop(tables, session);
}

// Runs until a panel row ends the module. The comparisons are strict, so a click exactly on the
// line between two areas does nothing.
void ResultsView::click_loop(DbResultTables& tables, ResultsSession& session) {
  for (;;) {
    // Presses left from before would otherwise count as the new click, and the left and right
    // counts read below would be wrong.
    sch_clear_presses();
    sch_wait_click();
    const PointerState p = sch_pointer();
    if (p.pointerX < b_.viewWidth && p.pointerY < b_.viewHeight) {
      scheme_click(tables, session);
    } else if (p.pointerX > b_.viewWidth && p.pointerY < b_.viewHeight) {
      // States 3 and 4 record a left or right choice and must survive; lower ones are only reset
      // to 1.
      if (s_.resultPanelStates[s_.lastPanelRow] < 3) s_.resultPanelStates[s_.lastPanelRow] = 1;
      // Eleven rows of equal height: in an area 440 pixels high, y = 220 gives 2420 / 440 = row 5.
      // As y is below the height, the row is at most 10.
      const int row = p.pointerY * 11 / b_.viewHeight;
      s_.lastPanelRow = static_cast<std::int16_t>(row);
      if (!panel_click(row, p.leftPresses != 0, p.rightPresses != 0, session)) return;
    } else if (p.pointerY > b_.viewHeight) {
      tab_click();
    }
  }
}

// Elements are looked up by their centre on a grid of 10, so the click is rounded to it. With the
// origin at (-30, 50), a click near (140, 80) within the window looks for a branch at (110, 130).
// An empty spot leaves the screen untouched.
void ResultsView::scheme_click(DbResultTables& tables, ResultsSession& session) {
  const PointerState p = sch_pointer();
  const GrWorldPoint w = sch_scheme_point(b_, p.pointerX, p.pointerY);
  const auto whole = [](double v) { return static_cast<std::int16_t>(std::trunc(v)); };
  const std::int16_t x = sch_nearest_multiple(whole(w.x + b_.originX), 10);
  const std::int16_t y = sch_nearest_multiple(whole(w.y + b_.originY), 10);
  const std::int32_t record = tables.branch_at(x, y);
  if (record == 0) return;
  show_element_results(session, s_.faultTab, s_.resultMode, record);
  sch_redraw(s_.grid);
}

// Rows without a case do nothing. Where both buttons were pressed, the right one is handled last
// and decides rows 4 and 5.
bool ResultsView::panel_click(int row, bool left, bool right, ResultsSession& session) {
  std::int16_t* states = s_.resultPanelStates;
  switch (row) {
    case 1:
      sch_zoom_step(b_, left, right);
      sch_apply_zoom(b_, false);
      sch_redraw(s_.grid);
      break;
    case 2:
    case 3:
      // Row 2 moves the window along x and row 3 along y, by a step that depends on the zoom: 160
      // at level 8.
      sch_pan_step(row == 2 ? b_.originX : b_.originY, b_.zoom, left, right);
      sch_redraw(s_.grid);
      break;
    case 4:
      // The panel state and the session's append setting have to change together, or the panel
      // would show the opposite of what popups do.
      if (left) {
        states[4] = 3;
        session.protocolAppend = 0;
      }
      if (right) {
        states[4] = 4;
        session.protocolAppend = 1;
      }
      draw_results_side_panel(states);
      break;
    case 5:
      if (left) {
        states[5] = 3;
        s_.resultMode = kCurrents;
      }
      if (right) {
        states[5] = 4;
        s_.resultMode = kVoltages;
      }
      draw_results_side_panel(states);
      break;
    case 8:
      gr_release_fonts();
      b_.flag = right ? chain_flag::kProtocolEdit : chain_flag::kProtocolRead;
      // Replaces the editor named in run(). Unlike the way back in row 10, this one leaves
      // graphics mode before handing over.
      chain::chain_name_bare(b_, Module::texteditor);
      gr_set_mode(kGrModeText);
      gr_set_background(1);
      gr_clear_screen();
      return false;
    case 9:
      gr_set_viewport(0, 0, b_.viewWidth, b_.viewHeight);
      if (left && ask("Архивировать протокол? (Y/N)"_cp.view())) archive_protocol(b_);
      if (right) {
        if (ask("Удалить старый протокол? (Y/N)"_cp.view())) {
          delete_protocol();
          // Deleting also switches appending off, so the next popup writes no result lines until
          // row 4 is clicked with the right button. Archiving leaves the setting alone.
          states[4] = 3;
          session.protocolAppend = 0;
          draw_results_side_panel(states);
        }
      }
      break;
    case 10:
      gr_release_fonts();
      b_.flag = chain_flag::kBackToEditor;
      return false;
    default: break;
  }
  return true;
}

void ResultsView::tab_click() {
  const PointerState p = sch_pointer();
  const GrVideoConfig vc = gr_video_config();
  std::int16_t& current = s_.faultTabStates[s_.faultTab];
  // Relies on the chosen tab's state being negative by now: -65 becomes 1, the plain number of the
  // tab. Clicking the same tab again brings it back to 65 below.
  current = static_cast<std::int16_t>(-current - 64);
  // Four tabs of equal width: on 640 pixels, x = 400 gives 1600 / 640 = tab 2. The clamp keeps the
  // index inside the state array.
  s_.faultTab = static_cast<std::int16_t>(std::clamp(p.pointerX * 4 / vc.width_px, 0, 3));
  std::int16_t& chosen = s_.faultTabStates[s_.faultTab];
  chosen = static_cast<std::int16_t>(std::abs(chosen) + 64);
  draw_fault_tabs(s_.faultTabStates);
}

}  // namespace

}  // namespace results

int main(int argc, char** argv) {
  chain::ModuleFrame frame(argc, argv, Module::results);
  if (!frame.attached()) return frame.end();
  {
    results::ResultsView view(frame.block(), frame.from_block_file());
    view.run();
  }
  // Done however the viewer ended, and before the frame ends, so that the block is passed on with
  // its tool codes restored.
  results::clear_ends_of(frame.block());
  return frame.end();
}
