// netshort.005: the fault calculation. Reads the branch table in index order, solves the
// pre-fault network and the faults of kinds 3, 2, 1 and 11, writes the node voltages into the
// node result table and the fault-point values into the fault marker's record.
#include "faultcalc/db_store.h"
#include "faultcalc/fault_calculation.h"
#include "faultcalc/fault_messages.h"
#include "launcher/chain.h"
#include "platform/common/cp866.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "scheme/message_box.h"
#include "scheme/scheme_block.h"

namespace faultcalc {

using scheme::sch_module_message;
using scheme::sch_use_block;

namespace {

class ScreenMessenger : public Messenger {
 public:
  void show(int flags, int row, int col, std::string_view text) override { sch_module_message(flags, row, col, text); }
};

void run_fault_calculation(ChainBlock& block, bool from_block_file) {
  gr_register_fonts_later("*.FNT");
  sch_use_block(block);
  gr_bind_machine(machine::the());
  if (from_block_file) gr_set_mode(block.videoMode);
  chain::chain_name_successor(block, Module::results);
  ScreenMessenger messages;
  dbase::Library db;
  // A damaged table gets the module's message, as a missing one does.
  bool scheme = false, indexed = false;
  dbase::Table* branches = nullptr;
  {
    const dbase::NonFatalScope opening(db);
    scheme = db.open("netshort.db0", dbase::Access::exclusive) != nullptr &&
             db.open("netshort.db1", dbase::Access::exclusive) != nullptr;
    if (scheme) branches = db.open("netshort.db2", dbase::Access::exclusive);
    if (branches != nullptr) branches->set_derived(true);  // made again by every build
    indexed = branches != nullptr && branches->open_index("netshort.in2") == dbase::Result::ok;
  }
  if (!scheme) {
    messages.show(kFaultBoxFlags, -1, -1, " Нет файла netshort.db0(1)!"_cp);
    block.flag = chain_flag::kStop;
    return;
  }
  if (!indexed) {
    messages.show(kFaultBoxFlags, -1, -1, " Нет файлов netshort.db2 или *.in2!"_cp);
    block.flag = chain_flag::kStop;
    return;
  }
  DbBranchStore store(*branches);
  DbNodeResultStore results(db);
  MessageBoxReport report(messages);
  FaultCalculation calc(store, results, report);
  switch (calc.run_fault_calculation()) {
    case FaultOutcome::results: break;
    case FaultOutcome::editor: chain::chain_name_successor(block, Module::editor); break;
    case FaultOutcome::stop: block.flag = chain_flag::kStop; break;
  }
}

}  // namespace

}  // namespace faultcalc

int main(int argc, char** argv) {
  chain::ModuleFrame frame(argc, argv, Module::faultcalc);
  if (!frame.attached()) return frame.end();
  faultcalc::run_fault_calculation(frame.block(), frame.from_block_file());
  return frame.end();
}
