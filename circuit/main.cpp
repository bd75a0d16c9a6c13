// netshort.004: the equivalent-circuit builder. Packs the element and wire tables, turns every
// element into branches, appends the source data to the protocol, numbers the nodes, writes
// the branch table and its index, and hands over to the fault calculation.
#include <cstdio>
#include <memory>

#include "circuit/builder.h"
#include "circuit/db_tables.h"
#include "launcher/chain.h"
#include "platform/common/cp866.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "scheme/message_box.h"
#include "scheme/redraw.h"
#include "scheme/scheme_block.h"
#include "scheme/scheme_tables.h"

namespace circuit {

using scheme::NodeGrid;
using scheme::sch_module_message;
using scheme::sch_redraw;
using scheme::sch_tell_protocol_not_written;
using scheme::sch_use_block;
using scheme::sch_use_tables;
using scheme::SchemeDataTables;
namespace MessageFlags = scheme::MessageFlags;

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The protocol is missing or shorter than 1000 bytes: every element is printed.
bool protocol_is_short(const std::string& host_path) {
  File f(std::fopen(host_path.c_str(), "rb"));
  if (!f) return true;
  std::fseek(f.get(), 0, SEEK_END);
  return std::ftell(f.get()) < 1000;
}

void build_equivalent_circuit(ChainBlock& block, bool from_block_file) {
  sch_use_block(block);
  gr_bind_machine(machine::the());
  if (from_block_file) gr_set_mode(block.videoMode);
  gr_register_fonts_later("*.FNT");

  std::string host;
  std::optional<ParameterFile> parameters;
  if (dos::resolve_path("netshort.tbl", host) == 0) parameters = ParameterFile::open(host);
  if (!parameters) {
    // Without its parameter file no scheme can be built: said, and back to the editor.
    sch_module_message(MessageFlags::kNotice, -1, -1, " Нет файла netshort.tbl или он не читается!"_cp.view());
    block.flag = chain_flag::kBackToEditor;
    chain::chain_name_successor(block, Module::editor, true);
    return;
  }
  dbase::Library db;
  // A table that cannot be opened ends the module through the data library's error screen.
  dbase::Table* elements = db.open_required("netshort.db0", dbase::Access::shared);
  if (elements != nullptr) elements->pack();
  dbase::Table* wires = db.open_required("netshort.db1", dbase::Access::shared);
  if (wires != nullptr) wires->pack();
  dbase::Table* branches = db.open_required("netshort.db2", dbase::Access::shared);
  if (branches != nullptr) empty_branch_table(*branches);
  if (elements == nullptr || wires == nullptr || branches == nullptr) {
    block.flag = chain_flag::kStop;
    return;
  }

  std::string protocol_path;
  dos::resolve_path("netshort.prt", protocol_path, dos::Lookup::parent);
  const bool print_all = protocol_is_short(protocol_path);
  File protocol(std::fopen(protocol_path.c_str(), "ab"));

  DbBuilderTables tables(db, *elements, *wires, *branches);
  BuilderIo io;
  io.message = sch_module_message;
  bool protocol_told = false;  // a protocol that cannot be written is said once
  io.protocol = [&](std::string_view text) {
    const bool written = protocol && std::fwrite(text.data(), 1, text.size(), protocol.get()) == text.size() &&
                         std::fflush(protocol.get()) == 0;
    if (!written && !protocol_told) {
      protocol_told = true;
      sch_tell_protocol_not_written();
    }
    return written;
  };
  // The scheme drawn again: the parameter entry's forms come over it without "Ждите!".
  io.wait_over = [&] {
    SchemeDataTables scheme(db, elements, wires);
    sch_use_tables(scheme);
    NodeGrid grid;
    sch_redraw(grid);
  };
  switch (build_circuit(tables, *parameters, print_all, io)) {
    case BuilderOutcome::fault_calculation:
      block.flag = chain_flag::kToFaultCalc;
      chain::chain_name_successor(block, Module::faultcalc, true);
      break;
    case BuilderOutcome::parameter_entry:
      block.flag = chain_flag::kBatchEntry;
      chain::chain_name_successor(block, Module::params, true);
      break;
    case BuilderOutcome::editor: chain::chain_name_successor(block, Module::editor, true); break;
    case BuilderOutcome::editor_error:
      block.flag = chain_flag::kBackToEditor;
      chain::chain_name_successor(block, Module::editor, true);
      break;
  }
}

}  // namespace

}  // namespace circuit

int main(int argc, char** argv) {
  chain::ModuleFrame frame(argc, argv, Module::circuit);
  if (!frame.attached()) return frame.end();
  circuit::build_equivalent_circuit(frame.block(), frame.from_block_file());
  return frame.end();
}
