#include "params/parameter_form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "params/catalogue.h"
#include "model/parameter_file.h"
#include "platform/common/cp866.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "scheme/element_kinds.h"
#include "scheme/form_dialog.h"
#include "scheme/message_box.h"
#include "scheme/redraw.h"
#include "scheme/symbols.h"
#include "scheme/screen_cells.h"

namespace params {

using scheme::DialogHeader;
using scheme::element_kind;
using scheme::ElementKind;
using scheme::kDialogRestore;
using scheme::kind_number;
using scheme::NodeGrid;
using scheme::ParameterEntry;
using scheme::sch_draw_element;
using scheme::sch_field_width;
using scheme::sch_form_dialog;
using scheme::sch_module_message;
using scheme::sch_numeric_format;
using scheme::sch_redraw;
using scheme::sch_scheme_colour;
using scheme::sch_value_allowed;
namespace MessageFlags = scheme::MessageFlags;

namespace {

constexpr std::uint16_t kErrorMessage = MessageFlags::kNoticeRestore;
constexpr std::int32_t kPrintedBit = 0x8000;
constexpr int kFormWidthMax = sizeof(ParameterEntry::text) - 1;

// The number after '%' and an optional '-'; 0 for a caption row.
int field_width(std::string_view format) { return format.empty() || format[0] != '%' ? 0 : sch_field_width(format); }

void copy_word(char (&to)[9], std::string_view from) {
  std::memset(to, 0, sizeof to);
  std::memcpy(to, from.data(), std::min(from.size(), sizeof to - 1));
}

std::int16_t to16(int v) {
  return static_cast<std::int16_t>(
      std::clamp(v, int{std::numeric_limits<std::int16_t>::min()}, int{std::numeric_limits<std::int16_t>::max()}));
}

// The form of one element: its kept rows in file order, row k standing for file row file_row[k].
struct ElementForm {
  std::vector<ParameterEntry> rows;
  std::vector<int> file_row;
  int width = 0;

  int start(std::size_t k) const { return std::max(0, width - field_width(rows[k].format)); }
  // The value of form row k: its text from the field start to the form's width.
  std::string value(std::size_t k) const {
    const std::string_view text(rows[k].text, strnlen(rows[k].text, sizeof rows[k].text));
    const auto from = static_cast<std::size_t>(start(k));
    return from < text.size() ? std::string(text.substr(from)) : std::string();
  }
};

ElementForm build_form(const ParameterSection& section, std::uint16_t mask, const EntryElement& e) {
  ElementForm form;
  for (std::size_t i = 0; i < section.rows.size(); ++i) {
    if ((mask >> i & 1u) == 0) continue;
    const ParameterRow& p = section.rows[i];
    ParameterEntry entry{};
    copy_word(entry.format, p.format);
    copy_word(entry.min, p.min);
    copy_word(entry.max, p.max);
    form.rows.push_back(entry);
    form.file_row.push_back(static_cast<int>(i));
    form.width = std::max(form.width, static_cast<int>(p.caption.size()));
  }
  form.width = std::min(form.width, kFormWidthMax);
  for (std::size_t k = 0; k < form.rows.size(); ++k) {
    const auto r = static_cast<std::size_t>(form.file_row[k]);
    char* text = form.rows[k].text;
    std::string line = section.rows[r].caption.substr(0, static_cast<std::size_t>(form.width));
    line.resize(static_cast<std::size_t>(form.width), ' ');
    if ((e.ind >> r & 1) != 0) {
      const std::string& stored = e.prm[r];
      for (int c = form.start(k), j = 0; c < form.width; ++c, ++j)
        line[static_cast<std::size_t>(c)] = static_cast<std::size_t>(j) < stored.size()
                                                ? stored[static_cast<std::size_t>(j)]
                                                : ' ';
    }
    std::memcpy(text, line.data(), line.size());
    text[line.size()] = '\0';
  }
  return form;
}

// A cable's mark must begin with А, В, С or П (aluminium, copper sheaths and conductors).
bool cable_mark_known(const ElementForm& form) {
  std::string mark = form.rows.size() > 1 ? form.value(1) : std::string();
  mark.push_back('\0');
  text_remove_blanks(mark.data());
  const std::string_view letters = "АВСП"_cp.view();
  return mark[0] != '\0' && letters.find(mark[0]) != std::string_view::npos;
}

// A value may be stored unless its row is a numeric field: then it must be one finite number
// within the row's limits; a blank number counts as not entered.
bool value_storable(const ParameterRow& p, std::string_view value) {
  if (p.format.empty() || p.format[0] != '%' || !sch_numeric_format(p.format)) return true;
  return value.find_first_not_of(' ') != std::string_view::npos && sch_value_allowed(value, p.min, p.max);
}

// The rows whose values were not taken, by their captions, as long as the line allows: a
// centred message of 56 characters still ends inside the scheme area.
std::string refused_message(const std::vector<std::string>& captions) {
  constexpr std::size_t kMessageMax = 56;
  std::string text(" Не приняты значения: "_cp.view());
  for (std::size_t i = 0; i < captions.size(); ++i) {
    const std::string part = (i == 0 ? "" : "; ") + captions[i];
    if (text.size() + part.size() + 5 > kMessageMax) {
      text += " ...";
      break;
    }
    text += part;
  }
  return text + ' ';
}

std::string caption_of(const ParameterRow& p) {
  const std::size_t end = p.caption.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : p.caption.substr(0, end + 1);
}

// An element left of or above the window comes into view: the view moves by whole 20-unit
// steps, one more than the distance. True when it moved.
bool bring_into_view(double& position, double& origin) {
  if (position >= 0) return false;
  const double d = 20.0 * (static_cast<int>(-position / 20.0) + 1);
  origin -= d;
  position += d;
  return true;
}

class ElementSession {
 public:
  explicit ElementSession(const ChainBlock& b) : b_(b) {}

  void set_scheme_window() const {
    gr_set_viewport(0, 0, b_.viewWidth, b_.viewHeight);
    gr_set_window(0, 0, b_.windowWidth, b_.windowHeight);
  }
  void draw(double x, double y, const EntryElement& e, int colour) const {
    set_scheme_window();
    sch_draw_element(x, y, e.kc, e.dc, sch_scheme_colour(colour), e.prm[0]);
  }
  int normal_colour(const EntryElement& e) const {
    return b_.colours[element_kind(e.kc) == ElementKind::FaultPoint ? clr_fault_point : clr_scheme_line];
  }

 private:
  const ChainBlock& b_;
};

}  // namespace

char* text_remove_blanks(char* text) {
  char* to = text;
  for (const char* from = text; *from != '\0'; ++from)
    if (*from != ' ') *to++ = *from;
  *to = '\0';
  return text;
}

std::uint8_t winding_code_of(std::string_view scheme) {
  const std::string s = winding_scheme_text(scheme);
  struct Part {
    const char* text;
    std::uint8_t bits;
  };
  static constexpr Part kParts[] = {{"D/", 1}, {"Y/", 2}, {"Y0/", 3}, {"/D", 4}, {"/Y", 8}, {"/Y0", 12}};
  std::uint8_t code = 0;
  for (const Part& p : kParts)
    if (s.find(p.text) != std::string::npos) code = static_cast<std::uint8_t>(code | p.bits);
  return code;
}

std::int16_t ParameterForm::edit_element_parameters(NodeGrid& grid, double x, double y, std::int16_t& kc) {
  const std::int32_t count = tables_.select_elements();
  std::string host;
  std::optional<ParameterFile> file;
  if (dos::resolve_path("netshort.tbl", host) == 0) file = ParameterFile::open(host);
  if (!file) return kFormFailed;
  const bool batch = (b_.flag & chain_flag::kBatchEntry) != 0;
  const bool lookup = (b_.flag & chain_flag::kCatalogueLookup) != 0;
  const int parameter_set = chain_flag::next_mode(b_.flag);
  const GrVideoConfig vc = gr_video_config();
  const ElementSession session(b_);
  ElementCatalogue catalogue;

  for (std::int32_t r = 1; r <= count; ++r) {
    EntryElement e;
    if (!tables_.read(r, e)) continue;
    double ex = e.xul - b_.originX, ey = e.yul - b_.originY;
    if (!batch && (ex != x || ey != y)) continue;
    const int kind = static_cast<std::uint16_t>(e.kc) >> 8;
    const std::optional<ParameterSection> section = file->find_section(kind, kEntryRowsMax);
    // The batch pass visits the elements that lack parameters, whose rows entered so far are
    // shown again: the builder leaves IND as it finds it.
    if (batch && section && section->block.complete(e.ind)) continue;
    kc = e.kc;
    // A kind without a section (or without rows in this set) has no form: nothing is written.
    if (!section) continue;
    // Only this element's own catalogue may answer for it.
    catalogue.close();
    if (lookup && !section->block.catalogue.empty())
      catalogue.open(std::string_view(b_.databaseDir, strnlen(b_.databaseDir, sizeof b_.databaseDir)),
                     section->block.catalogue);
    const std::uint16_t mask = section->block.mask(parameter_set);
    ElementForm form = build_form(*section, mask, e);
    if (form.rows.empty()) continue;

    std::vector<std::optional<std::string>> catalogue_values;
    std::vector<CatalogueRow> catalogue_rows_of_kind;
    const bool moved_x = bring_into_view(ex, b_.originX);
    if (bring_into_view(ey, b_.originY) || moved_x) sch_redraw(grid);
    for (;;) {
      session.draw(ex, ey, e, b_.colours[clr_element_edited]);
      const GrPoint corner = gr_world_to_view(ex + 20, ey + 20);
      DialogHeader header{};
      header.flags = kDialogRestore;
      header.x = to16(corner.x);
      header.y = to16(corner.y);
      header.width = static_cast<std::int16_t>(form.width);
      header.visible = header.count = static_cast<std::int16_t>(form.rows.size());
      const std::int16_t shown = sch_form_dialog(header, form.rows.data());
      if (shown == kFormEscape || shown == kFormFailed) {
        session.draw(ex, ey, e, session.normal_colour(e));
        return shown;
      }
      if (shown == -2) {
        // Move the view by whole 20-unit steps, one more than the overflow, and try again.
        if (header.x < 0 && header.x != to16(corner.x)) {
          const int t = std::abs(header.x) * 15 * b_.zoom / vc.width_px;
          const double d = 20.0 * (t + 1);
          b_.originX += d;
          ex -= d;
        }
        if (header.y < 0 && header.y != to16(corner.y)) {
          const int t = std::abs(header.y) * 12 * b_.zoom / vc.height_px;
          const double d = 20.0 * (t + 1);
          b_.originY += d;
          ey -= d;
        }
        sch_redraw(grid);
        continue;
      }
      if (kind == kind_number(ElementKind::CableLine) && !cable_mark_known(form)) {
        sch_module_message(kErrorMessage, -1, -1, "Неизвестный тип кабеля: первая буква не А,В,С,П"_cp.view());
        continue;
      }
      if (catalogue.is_open()) {
        catalogue_rows_of_kind = catalogue_rows(*section, mask);
        for (CatalogueRow& row : catalogue_rows_of_kind)
          for (std::size_t k = 0; k < form.rows.size(); ++k)
            if (form.file_row[k] == row.row) row.text = form.rows[k].text;
        const ElementCatalogue::Outcome outcome = catalogue.lookup(catalogue_rows_of_kind, form.width,
                                                                   catalogue_values);
        if (outcome == ElementCatalogue::Outcome::again) continue;
        if (outcome == ElementCatalogue::Outcome::cancel) {
          session.draw(ex, ey, e, session.normal_colour(e));
          return kFormEscape;
        }
      }
      break;
    }

    // The form's values, then the chosen catalogue line's fields over them, each whole into its
    // row; a row counts as entered only when its value passes the row's limits.
    std::array<std::optional<std::string>, kEntryRowsMax> entered;
    for (std::size_t k = 0; k < form.rows.size(); ++k)
      entered[static_cast<std::size_t>(form.file_row[k])] = form.value(k);
    for (std::size_t i = 0; i < catalogue_values.size() && i < catalogue_rows_of_kind.size(); ++i)
      if (catalogue_values[i]) entered[static_cast<std::size_t>(catalogue_rows_of_kind[i].row)] = catalogue_values[i];
    const bool transformer = kind == kind_number(ElementKind::TwoWindingTransformer);
    std::int32_t new_mask = 0;
    std::vector<std::string> refused;
    for (std::size_t row = 0; row < entered.size() && row < section->rows.size(); ++row) {
      if (!entered[row]) continue;
      // A winding scheme that names no winding is not taken either.
      const bool no_winding = transformer && row == 8 && winding_code_of(*entered[row]) == 0;
      if (no_winding || !value_storable(section->rows[row], *entered[row])) {
        refused.push_back(caption_of(section->rows[row]));
        continue;
      }
      e.prm[row] = *entered[row];
      new_mask |= std::int32_t{1} << row;
    }
    if (transformer) {
      e.kc = static_cast<std::int16_t>(0x0300 | winding_code_of(e.prm[8]));
      kc = e.kc;
    }
    e.ind = new_mask & ~kPrintedBit;
    tables_.write_parameters(r, e);
    session.draw(ex, ey, e, session.normal_colour(e));
    if (!refused.empty()) sch_module_message(kErrorMessage, -1, -1, refused_message(refused));
  }
  return kFormPassDone;
}

}  // namespace params
