/*
 * Searches a dBASE table for records close to the values typed in a form and hands back the one
 * the user picks. lookup drives the work: find repeats scan with a growing tolerance, scan moves
 * through the records and puts each to matches, and the hits become the lines of a pick list. The
 * open table and its current record are shared state, so matches only makes sense after scan has
 * moved to a record. Without an open table scan finds nothing, but width and title need one.
 */
#include "params/catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "launcher/chain_block.h"
#include "platform/common/cp866.h"
#include "platform/common/dos_text.h"
#include "platform/common/number_text.h"
#include "platform/graphics/graphics.h"
#include "scheme/form_dialog.h"
#include "scheme/message_box.h"
#include "scheme/scheme_block.h"

namespace params {

using scheme::DialogHeader;
using scheme::kDialogRestore;
using scheme::ParameterEntry;
using scheme::sch_block;
using scheme::sch_form_dialog;
using scheme::sch_module_message;
namespace MessageFlags = scheme::MessageFlags;

namespace {

using dos_text::is_space;

std::string_view first_word(std::string_view s) {
  std::size_t a = 0;
  while (a < s.size() && is_space(s[a])) ++a;
  std::size_t b = a;
  while (b < s.size() && !is_space(s[b])) ++b;
  return s.substr(a, b - a);
}

std::string_view without_blanks(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

ElementCatalogue::ElementCatalogue() = default;
ElementCatalogue::~ElementCatalogue() = default;

bool ElementCatalogue::open(std::string_view database_dir, std::string_view name) {
  close();
  // A damaged catalogue is a catalogue that cannot be opened, not the end of the module.
  db_ = std::make_unique<dbase::Library>();
  db_->set_errors_fatal(false);
  std::string path(database_dir);
  path += '\\';
  path += name;
  path += ".dbf";
  table_ = db_->open(path, dbase::Access::shared);
  if (table_ == nullptr) db_.reset();
  return table_ != nullptr;
}

void ElementCatalogue::close() {
  // The table came from the library, so the pointer is cleared before the library goes.
  table_ = nullptr;
  db_.reset();
}

int ElementCatalogue::width(const CatalogueRow& row) {
  const dbase::Field f = table_->find_field(row.field);
  return f.valid() ? f.width() : 0;
}

bool ElementCatalogue::matches(const CatalogueRow& row, int form_width, double tau) {
  const dbase::Field f = table_->find_field(row.field);
  if (!f.valid()) return false;
  const int w = f.width();
  const std::string_view text(row.text);
  // The value stands at the right end of the form row, so only the last w characters are read. A
  // form of 17 and a field of 7 start at 10, which leaves the caption out; a field wider than the
  // form starts at 0.
  const std::size_t from = form_width > w ? static_cast<std::size_t>(form_width - w) : 0;
  // A text shorter than the start counts as empty; substr would throw there.
  const std::string_view u = from < text.size() ? text.substr(from) : std::string_view{};
  switch (f.type()) {
    case dbase::Type::numeric:
    case dbase::Type::floating: {
      const double a = leading_number(u), b = f.as_double();
      // Handled apart because the next line divides by the entered value.
      if (a == 0) return b == 0;
      // The distance is relative to the entered value: 10 entered and 12 stored give 0.2 and match
      // at the first tolerance. A stored 0 gives 1, so it is reached at 1.6 only.
      return std::fabs(1 - std::fabs(b / a)) <= tau;
    }
    // An empty word is found at position 0 of any text, which is how a row left blank matches
    // every record.
    case dbase::Type::character: return f.raw().find(first_word(u)) != std::string_view::npos;
    // A query row on a field of another type rules out every record.
    default: return false;
  }
}

std::vector<CatalogueHit> ElementCatalogue::scan(const std::vector<CatalogueRow>& rows, int form_width, double tau) {
  std::vector<CatalogueHit> hits;
  if (table_ == nullptr) return hits;
  const std::int32_t n = table_->count();
  for (std::int32_t r = 1; r <= n && static_cast<int>(hits.size()) < kCatalogueHitsMax; ++r) {
    // A record that cannot be reached ends the scan; the hits so far are kept.
    if (table_->go(r) != dbase::Result::ok) break;
    if (table_->deleted()) continue;
    bool all = true;
    // Only query rows narrow the search; the others still supply text and values below. With no
    // query row at all, each record not marked deleted is a hit.
    for (const CatalogueRow& row : rows)
      if (row.query && !matches(row, form_width, tau)) {
        all = false;
        break;
      }
    if (!all) continue;
    CatalogueHit hit{r, {}, {}};
    for (const CatalogueRow& row : rows) {
      const dbase::Field f = table_->find_field(row.field);
      if (f.valid()) {
        hit.line += f.raw();
        hit.values.emplace_back(without_blanks(f.raw()));
      } else {
        // An empty entry keeps values in step with rows, so that index i means the same row in
        // both.
        hit.values.emplace_back();
      }
      // Added for a missing field too, since title gives such a row a width of 0 + 1 as well.
      hit.line += ' ';
    }
    hits.push_back(std::move(hit));
  }
  return hits;
}

std::vector<CatalogueHit> ElementCatalogue::find(const std::vector<CatalogueRow>& rows, int form_width) {
  double tau = kFirstTolerance;
  std::vector<CatalogueHit> hits = scan(rows, form_width, tau);
  // The tolerance is tested before it is doubled, so the passes run at 0.2, 0.4, 0.8 and 1.6, and
  // 1.6 is the last.
  while (hits.empty() && tau < 1.0) {
    tau *= 2;
    hits = scan(rows, form_width, tau);
  }
  return hits;
}

std::string ElementCatalogue::title(const std::vector<CatalogueRow>& rows) {
  std::string t;
  for (const CatalogueRow& row : rows) {
    const std::string_view caption(row.caption);
    // A caption with neither comma nor blank is taken whole, as substr accepts npos for the
    // length.
    std::string part(caption.substr(0, caption.find_first_of(", ")));
    part += std::string(12, ' ');
    // Cuts or pads to the column: "F" over a field of width 7 becomes "F" and seven blanks.
    part.resize(static_cast<std::size_t>(width(row) + 1), ' ');
    t += part;
  }
  return t;
}

std::vector<CatalogueRow> catalogue_rows(const ParameterSection& section, std::uint16_t mask) {
  std::vector<CatalogueRow> rows;
  for (std::size_t r = 0; r < section.rows.size(); ++r) {
    const ParameterRow& p = section.rows[r];
    if (p.field.empty()) continue;
    CatalogueRow row;
    // The index in the section is kept because rows without a field are left out, so the position
    // in the result differs from it.
    row.row = static_cast<int>(r);
    row.caption = p.caption;
    row.field = p.field;
    // Bit r belongs to section row r, counting the rows without a field: mask 0b0111 makes rows 0
    // to 2 query rows and leaves row 3 out.
    row.query = (mask >> r & 1u) != 0;
    rows.push_back(std::move(row));
  }
  return rows;
}

namespace {

ParameterEntry pick_line(std::string_view format, std::string_view text) {
  ParameterEntry e{};
  // At most size - 1 bytes are copied; the entry starts zeroed, so the last byte stays as the
  // terminator and a longer line is cut.
  std::memcpy(e.format, format.data(), std::min(format.size(), sizeof e.format - 1));
  std::memcpy(e.text, text.data(), std::min(text.size(), sizeof e.text - 1));
  return e;
}

// The pick list at its place, or, when it would leave the scheme area there, moved left and up
// by the overflow as long as it stays inside.
std::int16_t show_pick_list(DialogHeader& header, std::vector<ParameterEntry>& lines) {
  // Kept because after a result of -2 a negative header coordinate is read as the overflow, no
  // longer as a place: x 500 with -40 left in the header moves the list to 460.
  const std::int16_t x = header.x, y = header.y;
  const std::int16_t shown = sch_form_dialog(header, lines.data());
  if (shown != -2) return shown;
  header.x = static_cast<std::int16_t>(header.x < 0 ? x + header.x : x);
  header.y = static_cast<std::int16_t>(header.y < 0 ? y + header.y : y);
  // Moving the list by the overflow would push it past the left or top edge, so there is no second
  // try.
  if (header.x < 1 || header.y < 1) return -2;
  return sch_form_dialog(header, lines.data());
}

}  // namespace

ElementCatalogue::Outcome ElementCatalogue::lookup(const std::vector<CatalogueRow>& rows, int form_width,
                                                   std::vector<std::optional<std::string>>& values) {
  const std::vector<CatalogueHit> hits = find(rows, form_width);
  if (hits.empty()) {
    sch_module_message(MessageFlags::kNoticeRestore, -1, -1, " В БД не найдено! Уточните запрос. "_cp.view());
    return Outcome::again;
  }
  std::vector<ParameterEntry> lines;
  lines.push_back(pick_line("", title(rows)));
  for (const CatalogueHit& h : hits) lines.push_back(pick_line("%0s", h.line));
  // Starts at -1 because the blank after the last column needs no room: fields of 10 and 7 give -1
  // + 11 + 8 = 18.
  int width = -1;
  for (const CatalogueRow& row : rows) width += this->width(row) + 1;

  const ChainBlock& b = sch_block();
  // The viewport and window must be set before gr_world_to_view, which converts the list's corner
  // through them.
  gr_set_viewport(0, 0, b.viewWidth, b.viewHeight);
  gr_set_window(0, 0, b.windowWidth, b.windowHeight);
  const GrPoint at = gr_world_to_view(20, 20);
  DialogHeader header{};
  header.flags = kDialogRestore;
  header.x = static_cast<std::int16_t>(at.x);
  header.y = static_cast<std::int16_t>(at.y);
  header.width = static_cast<std::int16_t>(std::max(width, 0));
  header.visible = header.count = static_cast<std::int16_t>(lines.size());
  const std::int16_t chosen = show_pick_list(header, lines);
  if (chosen == -27) return Outcome::cancel;
  if (chosen == -1 || chosen == -2) {
    sch_module_message(MessageFlags::kNoticeRestore, -1, -1,
                       chosen == -1 ? " Не хватает памяти для списка из БД! "_cp.view()
                                    : " Список из БД не помещается на экране! "_cp.view());
    return Outcome::none;
  }
  // The title line or a number outside the hits chooses nothing, and values stays as it was.
  if (chosen < 1 || chosen > static_cast<int>(hits.size())) return Outcome::none;
  values = hits[static_cast<std::size_t>(chosen - 1)].values;
  return Outcome::chosen;
}

}  // namespace params
