/*
 * Shows the calculated results of one scheme element in a popup tied to it by a leader line, and
 * appends the same results to the protocol file. The fault marker's data come from the last branch
 * record, the element's from the given record, and both go into one request from which each popup
 * is built. Control then loops: place the popup, run the dialog, erase the leader, write the
 * protocol lines, and start again if another winding was chosen. Esc leaves before the current
 * popup is written, while popups already passed stay in the protocol.
 */
#include "results/show_results.h"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/common/cp866.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "scheme/form_dialog.h"
#include "scheme/message_box.h"
#include "uilib/keys.h"

namespace results {

using scheme::DialogHeader;
using scheme::kDialogDrawOnly;
using scheme::kDialogEnterTakes;
using scheme::ParameterEntry;
using scheme::sch_form_dialog;
using scheme::sch_message_box;
using scheme::sch_tell_protocol_not_written;
using scheme::sch_wait_key_or_right_press;
namespace MessageFlags = scheme::MessageFlags;

namespace {

constexpr int kCable = 10;
// The windings by row, as the popup and the protocol name them.
constexpr std::array kWindingNames = {"ВН"_cp, "СН"_cp, "НН"_cp};
constexpr std::uint16_t kMessageFlags = MessageFlags::kNotice;

struct FileCloser {
  // Needs no null check: unique_ptr skips its deleter for a null pointer, so open_protocol can
  // return an empty File.
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// netshort.prt for appending, created when missing; else for writing; null when neither works.
File open_protocol() {
  std::string path;
  dos::resolve_path("netshort.prt", path, dos::Lookup::parent);
  if (path.empty()) path = "netshort.prt";
  File f(std::fopen(path.c_str(), "ab"));
  if (!f) f.reset(std::fopen(path.c_str(), "wb"));
  return f;
}

// A popup without a field row, drawn: the key or right press that closes it; true for Esc.
bool closed_with_escape() {
  const std::optional<ui::KeyEvent> key = sch_wait_key_or_right_press();
  // A right press gives no key and so counts as a normal close. The extended test keeps a scan
  // code from being taken for Esc.
  return key && key->extended == 0 && key->code == ui::key::kEsc;
}

// Where the leader line points: the element's terminal of the row shown, in world units from
// the element's centre.
void popup_offset(int dc, int kind, int k, double& dx, double& dy) {
  // Stays zero for a dc outside 1 to 4, so the line then ends at the element's centre. Otherwise
  // each step of dc turns the offset a quarter, (dx, dy) becoming (-dy, dx): with k 1 and kind 4,
  // dc 1 gives (8, 8) and dc 2 gives (-8, 8).
  dx = dy = 0;
  const bool side = kind == 1 || k == 2;
  if ((kind == 4 || kind == 9) && k != 0) {
    switch (dc) {
      case 1:
        dx = k == 1 ? 8 : -8;
        dy = 8;
        break;
      case 2:
        dx = -8;
        dy = k == 1 ? 8 : -8;
        break;
      case 3:
        dx = k == 1 ? -8 : 8;
        dy = -8;
        break;
      case 4:
        dx = 8;
        dy = k == 1 ? -8 : 8;
        break;
      default: break;
    }
  } else if (k == 1) {
    switch (dc) {
      case 1: dx = 8; break;
      case 2: dy = 8; break;
      case 3: dx = -8; break;
      case 4: dy = -8; break;
      default: break;
    }
  } else {
    switch (dc) {
      case 1: dy = side ? 8 : -8; break;
      case 2: dx = side ? -8 : 8; break;
      case 3: dy = side ? -8 : 8; break;
      case 4: dx = side ? 8 : -8; break;
      default: break;
    }
  }
}

}  // namespace

std::int16_t show_element_results(ResultsSession& session, int faultTab, int resultMode, std::int32_t record) {
  ResultTables& tables = session.tables;
  ChainBlock& b = session.block;
  // Held open through all passes and closed on every return; a null file does not stop the popups.
  const File protocol = open_protocol();
  const int fault_kind = fault_kind_of_tab(faultTab);

  const BranchRow marker = tables.branch(tables.last_branch());
  const int fault_node = marker.ne1;
  const std::string marker_name = tables.element_text(marker.rec0, 0);
  const double t = tables.element_number(marker.rec0, 2);

  ElementResults results = compute_element_results(tables, record, fault_kind);
  if (results.error != 0) {
    sch_message_box(kMessageFlags, -1, -1, "Нет результатов расчета для нулевой последовательности!"_cp.view());
    return static_cast<std::int16_t>(results.error);
  }
  const BranchRow& element = results.element;
  const int kind = element.kind();
  // Relative to the block's origin, because the window set below starts at 0,0.
  const double x = element.xc - b.originX;
  const double y = element.yc - b.originY;

  PopupRequest request;
  request.fault_kind = fault_kind;
  request.result_mode = resultMode;
  request.winding = std::string("ВН"_cp.view());
  request.fault_node = fault_node;
  request.t = t;
  request.marker = {marker.e, marker.z1, marker.motor_e, marker.val10_11, marker.val8, marker.val9};
  if (kind == kCable) {
    request.cable.mark = tables.element_text(element.rec0, 1);
    request.cable.section = tables.element_number(element.rec0, 2);
    request.cable.prm3 = tables.element_number(element.rec0, 3);
    request.cable.prm4 = tables.element_number(element.rec0, 4);
    request.cable.prm5 = tables.element_number(element.rec0, 5);
  }

  bool placed = false;
  int x0 = 0, y0 = 0;
  // Another pass follows only when the user enters a known winding different from the one shown.
  for (;;) {
    if (has_winding_row(kind)) {
      request.k = winding_row(request.winding);
      if (request.k < 0) return 0;
    } else {
      request.k = 0;
    }
    const Popup popup = build_popup(results, request);
    for (std::size_t i = 0; i < popup.messages.size(); ++i)
      sch_message_box(static_cast<std::uint16_t>(popup.message_flags[i]), -1, -1, popup.messages[i]);

    gr_set_viewport(0, 0, b.viewWidth, b.viewHeight);
    gr_set_window(0, 0, b.windowWidth, b.windowHeight);
    gr_set_colour(b.colours[clr_dialog_frame]);
    double dx = 0, dy = 0;
    popup_offset(element.dc, kind, request.k, dx, dy);
    const GrPoint p = gr_world_to_view(x + dx, y + dy);
    const GrVideoConfig vc = gr_video_config();
    const int w = vc.width_px / vc.text_columns * 21;
    const int h = vc.height_px / vc.text_rows * (popup.count + 5);
    // The popup goes to the side away from the element, and later passes keep that place while the
    // leader moves to another terminal. On a screen 640 pixels and 80 columns wide, w is 8 * 21 =
    // 168; in a view 597 wide, a point at x 200 puts the popup at 429, one at x 400 puts it at 40.
    if (!placed) {
      x0 = p.x > vc.width_px / 2 ? 40 : b.viewWidth - w;
      y0 = p.y > vc.height_px / 2 ? 40 : b.viewHeight - h;
      placed = true;
    }
    gr_select_font("n2");
    const GrFontMetrics fm = gr_font_metrics();
    // The leader starts at the popup corner facing the element, so a popup at 40 needs its far
    // edge, measured in the font selected just above.
    const int cx = x0 == 40 ? fm.average_width * kPopupColumns + 40 : x0;
    const int cy = y0 == 40 ? fm.height * popup.count + 40 : y0;
    gr_line(cx, cy, p.x, p.y);

    // A copy, since the dialog edits the row text in place and the protocol lines are still built
    // from popup.
    std::array<ParameterEntry, kPopupRowsMax> rows = popup.rows;
    // The dialog returns its row count for any key when no row is a field row; the popup is
    // then only drawn by it and closed here, so that Esc leaves every popup out of the protocol.
    const bool fields = rows[0].format[0] != '\0';
    // The winding typed is shown at its Enter: the dialog returns at once.
    DialogHeader header{fields ? kDialogEnterTakes : kDialogDrawOnly,
                        static_cast<std::int16_t>(x0),
                        static_cast<std::int16_t>(y0),
                        kPopupColumns,
                        static_cast<std::int16_t>(popup.count),
                        static_cast<std::int16_t>(popup.count),
                        nullptr};
    const std::int16_t result = sch_form_dialog(header, rows.data());
    // The wait applies only to result 0, a popup really drawn; a dialog that would not fit returns
    // -2 and is not waited for.
    if (result == kPopupEscape || (!fields && result == 0 && closed_with_escape())) return kPopupEscape;
    gr_set_viewport(0, 0, b.viewWidth, b.viewHeight);
    gr_set_colour(b.colours[clr_scheme_background]);
    // Erases the leader by redrawing it in the background colour, so the end points must be the
    // same as when it was drawn.
    gr_line(cx, cy, p.x, p.y);
    gr_set_colour(b.colours[clr_dialog_frame]);

    {
      // The winding row, the only one the user edits, is never written.
      const std::string name = tables.element_text(element.rec0, 0);
      const std::string lines = protocol_lines(popup, resultMode, session.protocolAppend == 1, marker_name, fault_kind,
                                               name);
      // The flush brings a buffered write error to light here, as the closer ignores what fclose
      // returns.
      const bool written = protocol && std::fwrite(lines.data(), 1, lines.size(), protocol.get()) == lines.size() &&
                           std::fflush(protocol.get()) == 0;
      if (!written && !session.protocolFailureTold) {
        session.protocolFailureTold = true;
        sch_tell_protocol_not_written();
      }
    }

    if (!fields) return 0;
    const std::string text(rows[0].text);
    // The winding name is the last two bytes of the row, one byte per letter in CP866; the size
    // test keeps the subtraction from wrapping on a shorter text.
    const int chosen = winding_row(text.size() >= 2 ? text.substr(text.size() - 2) : text);
    if (chosen < 0) return 0;
    const std::string label(kWindingNames[chosen].view());
    // Enter on an unchanged winding ends the popup.
    if (label == request.winding) return 0;
    request.winding = label;
  }
}

}  // namespace results
