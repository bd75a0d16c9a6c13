// The element catalogue of a kind: a dBASE file "<databaseDir>\<name>.dbf" with one record per
// ready-made element. The values entered in the form are a query; the records whose values lie
// close to them are offered in a pick list, and the chosen one's words become parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/parameter_file.h"
#include "platform/dbase/dbase.h"

namespace params {

// One row of the section that names a catalogue field, in file order.
struct CatalogueRow {
  int row = 0;          // parameter row r: the field PRM0 + r
  std::string caption;  // its caption line (the pick list's title takes the first word)
  std::string field;    // the catalogue field's name
  bool query = false;   // shown in the form: its value is part of the query
  std::string text;     // query rows: the form row's text as the user left it
};

// One record that matched: its record number, its pick-list line (every catalogue row's field
// text in full width followed by one blank) and per catalogue row the field's text without
// the blanks around it (none when the catalogue lacks the field).
struct CatalogueHit {
  std::int32_t record = 0;
  std::string line;
  std::vector<std::optional<std::string>> values;
};

inline constexpr int kCatalogueHitsMax = 14;
inline constexpr double kFirstTolerance = 0.2;

class ElementCatalogue {
 public:
  ElementCatalogue();
  ~ElementCatalogue();
  ElementCatalogue(const ElementCatalogue&) = delete;
  ElementCatalogue& operator=(const ElementCatalogue&) = delete;

  // Opens "<database_dir>\<name>.dbf" shared, closing the one open before; false when it
  // cannot be opened or is no readable table (then there is no lookup).
  bool open(std::string_view database_dir, std::string_view name);
  void close();
  bool is_open() const { return table_ != nullptr; }

  // The records that match every query row at tolerance tau, in record order, at most 14. A
  // number matches within tau of the entered one (an entered 0 only 0), a text when the entered
  // word occurs in the field; a row left blank matches every record.
  // form_width: the form's width in characters (a query row's text is that wide).
  std::vector<CatalogueHit> scan(const std::vector<CatalogueRow>& rows, int form_width, double tau);
  // scan at 0.2, then at twice the tolerance while nothing is found and it is below 1.0.
  std::vector<CatalogueHit> find(const std::vector<CatalogueRow>& rows, int form_width);
  // The pick list's title: per catalogue row its caption's first word (up to ',' or a blank)
  // and twelve blanks, cut to the field's width + 1.
  std::string title(const std::vector<CatalogueRow>& rows);
  // Width of a catalogue field; 0 when the catalogue has no such field.
  int width(const CatalogueRow& row);

  // The lookup after the form was accepted: nothing found within 1.6 (the message; the form
  // is shown again), Esc in the pick list, a chosen line (its values per catalogue row in
  // values), or a pick list that cannot be shown even moved into the scheme area, or without
  // memory (a message; the form's values stand alone).
  enum class Outcome { again, cancel, chosen, none };
  Outcome lookup(const std::vector<CatalogueRow>& rows, int form_width,
                 std::vector<std::optional<std::string>>& values);

 private:
  bool matches(const CatalogueRow& row, int form_width, double tau);

  std::unique_ptr<dbase::Library> db_;
  dbase::Table* table_ = nullptr;
};

// The catalogue rows of a section: every row (of the first rows_read) that names a field;
// query when its bit is set in mask.
std::vector<CatalogueRow> catalogue_rows(const ParameterSection& section, std::uint16_t mask);

}  // namespace params
