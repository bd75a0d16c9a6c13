// The popup of one element's results on the scheme, with its leader line, the winding choice of
// a transformer, and the lines appended to the protocol.
#pragma once

#include <cstdint>

#include "launcher/chain_block.h"
#include "results/element_results.h"

namespace results {

struct ResultsSession {
  ResultTables& tables;
  ChainBlock& block;
  int protocolAppend = 1;            // 1: popups append their lines to netshort.prt
  bool protocolFailureTold = false;  // a protocol that cannot be written is said once
};

inline constexpr std::int16_t kPopupEscape = -27;

// The results of the element whose first branch record is given, under the fault kind of the
// tab, in current (5) or voltage (6) mode. 0 after a normal end, -27 when the user left the
// popup with Esc, or the positioning code when the zero-sequence results are missing.
std::int16_t show_element_results(ResultsSession& session, int faultTab, int resultMode, std::int32_t record);

}  // namespace results
