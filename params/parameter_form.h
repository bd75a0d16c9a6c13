// The element parameter form: for the clicked element, or in the batch pass for every element
// lacking parameters (its IND not the mask the builder requires), a form built from the
// element's section of the parameter file, filled with the stored values, shown beside the
// element, checked (cable mark, optional catalogue lookup) and written back with the parameter
// mask IND and a two-winding transformer's winding code.
#pragma once

#include <cstdint>
#include <string_view>

#include "launcher/chain_block.h"
#include "params/entry_tables.h"
#include "scheme/terminals.h"

namespace params {

// Results of edit_element_parameters.
inline constexpr std::int16_t kFormPassDone = 0;
inline constexpr std::int16_t kFormEscape = -27;
inline constexpr std::int16_t kFormFailed = -1;  // no parameter file, or no memory for a form

class ParameterForm {
 public:
  // block: the module's ChainBlock (flag bits 0-4, origin, zoom, colours, databaseDir);
  // tables: the module's open element table.
  ParameterForm(ChainBlock& block, EntryTables& tables) : b_(block), tables_(tables) {}

  // x, y: the upper-left corner of the clicked element relative to the window (ignored in the
  // batch pass); kc receives the KC of the element handled. 0 when the pass went through all
  // records, -27 when the user left a form or the pick list with Esc, -1 as above.
  std::int16_t edit_element_parameters(scheme::NodeGrid& grid, double x, double y, std::int16_t& kc);

 private:
  ChainBlock& b_;
  EntryTables& tables_;
};

// Removes every blank (code 32) in place; returns text.
char* text_remove_blanks(char* text);

// The winding code a two-winding transformer's scheme text gives (Latin letters in any case):
// "D/" 1, "Y/" 2, "Y0/" 3, "/D" 4, "/Y" 8, "/Y0" 12, every one found OR-ed in.
std::uint8_t winding_code_of(std::string_view scheme);

}  // namespace params
