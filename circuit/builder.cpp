#include "circuit/builder.h"

#include <map>
#include <new>
#include <optional>
#include <utility>

#include "circuit/parameter_limits.h"
#include "circuit/source_data.h"
#include "platform/common/cp866.h"
#include "scheme/message_box.h"
#include "scheme/terminals.h"

namespace circuit {

using scheme::sch_element_terminals;
using scheme::TerminalSet;
namespace MessageFlags = scheme::MessageFlags;

namespace {

constexpr int kWaitKeyOrRight = MessageFlags::kNotice;
constexpr int kWaitKeyRestore = MessageFlags::kQuestion;
constexpr int kWaitKeyOrRightRestore = MessageFlags::kNoticeRestore;
constexpr int kNoWait = MessageFlags::kFontText;
constexpr int kFaultPoint = 63;

// The element as the models read it; its texts move over.
void element_input(ElementRecordData& e, ElementInput& in) {
  in.kind = e.kc >> 8;
  in.ind = static_cast<std::uint16_t>(e.ind & 0xFFFF);
  in.text = std::move(e.prm);
  read_parameter_numbers(in);
}

// A kind's section of the parameter file, read once per run: what the builder prints and the
// limits it checks.
struct KindParameters {
  std::optional<ParameterSection> section;
  std::optional<BuilderRows> captions;
  std::optional<RowLimits> limits;  // over section
};

}  // namespace

BuilderOutcome build_circuit(BuilderTables& tables, const ParameterFile& parameters, bool print_all,
                             const BuilderIo& io) {
  // The source data go to the protocol a section at a time; an element gets bit 15 (it is in
  // the protocol) only once its section's lines got there.
  std::string pending;
  std::vector<std::pair<int, std::int32_t>> printed;  // record, IND with bit 15
  auto write_section = [&] {
    if (pending.empty()) return;
    if (io.protocol(pending)) tables.write_inds(printed);
    pending.clear();
    printed.clear();
  };
  // What is computed before a message is in the protocol when the message shows.
  auto message = [&](int flags, std::string_view text) {
    write_section();
    io.message(flags, -1, -1, text);
  };

  // First pass: branch count, the fault marker, the grid over the element boxes.
  // Each element is read once: the main pass takes them from here.
  const int elements = tables.element_count();
  std::vector<ElementRecordData> records;
  records.reserve(static_cast<std::size_t>(std::max(elements, 0)));
  std::size_t total = 0;
  bool marker = false;
  BuilderGrid grid;
  for (int i = 1; i <= elements; ++i) {
    const ElementRecordData& e = records.emplace_back(tables.read_element(i));
    const int kind = e.kc >> 8;
    total += static_cast<std::size_t>(branch_count(kind));
    if (kind == kFaultPoint) marker = true;
    grid.add_element(static_cast<std::int16_t>(e.xul), static_cast<std::int16_t>(e.yul));
  }
  if (!marker) {
    message(kWaitKeyOrRight, "На схеме нет или неправильно задана точка КЗ!"_cp);
    return BuilderOutcome::editor;
  }
  const std::vector<WireRecord> wires = tables.read_wires();
  for (const WireRecord& w : wires) {
    if (w.deleted) continue;
    grid.add_wire_end(w.xb, w.yb);
    grid.add_wire_end(w.xe, w.ye);
  }
  const std::int16_t rows = grid.rows();
  io.message(kNoWait, 2, 2, "Ждите! Выполняется расчет"_cp);

  std::vector<std::int32_t> nb1, ne1, nb0, ne0;
  // The branch records as they are made; they go to the table together, with their node numbers
  // once the run gets that far.
  std::vector<BranchRecordData> built;
  try {
    nb1.assign(total, 0);
    ne1.assign(total, 0);
    nb0.assign(total, 0);
    ne0.assign(total, 0);
    built.reserve(total);
  } catch (const std::bad_alloc&) {
    message(kWaitKeyOrRight, " Недостаточно памяти!"_cp);
    return BuilderOutcome::editor_error;
  }

  // The protocol text of the run is held until a message or the end: room for it is taken at
  // once (pages that are not written cost nothing).
  try {
    pending.reserve(static_cast<std::size_t>(std::max(elements, 0)) * 512);
  } catch (const std::bad_alloc&) {
  }
  auto append_built = [&] {
    tables.append_branches(built);
    built.clear();
  };

  // Main pass.
  std::map<int, KindParameters> kinds;
  SourceDataSection section;
  std::size_t longest = 0;
  bool lacking = false;
  std::size_t next = 0;
  for (int i = 1; i <= elements; ++i) {
    ElementRecordData& e = records[static_cast<std::size_t>(i - 1)];
    ElementInput in;
    element_input(e, in);
    TerminalSet terminals{};
    in.terminals = sch_element_terminals(static_cast<std::int16_t>(e.xul), static_cast<std::int16_t>(e.yul), e.kc, e.dc,
                                         rows, grid.min_x, grid.min_y, terminals);
    for (std::size_t t = 0; t < 3; ++t) in.cell[t] = terminals.index[t];

    // A kind that the parameter file does not describe has no parameters to lack: taking it
    // for incomplete would send the chain between the parameter entry, which shows no form for
    // it, and the builder for ever.
    auto [kind, fresh] = kinds.try_emplace(in.kind);
    if (fresh) {
      kind->second.section = parameters.find_section(in.kind, kBuilderRowsMax);
      if (kind->second.section) {
        kind->second.captions = builder_rows(*kind->second.section);
        kind->second.limits.emplace(*kind->second.section);
      }
    }
    std::optional<BuilderRows> fallback;
    if (!kind->second.captions) fallback = BuilderRows{static_cast<std::uint16_t>(e.ind & 0x7FFF), {}};
    const BuilderRows* const captions = kind->second.captions ? &*kind->second.captions : &*fallback;
    // An incomplete element keeps its IND: the parameter entry's batch pass finds it by its
    // mask and shows the rows entered so far again.
    if (!parameters_complete(static_cast<std::uint32_t>(e.ind), captions->required_mask)) {
      lacking = true;
      continue;
    }
    // A value beyond its row's limits is never computed: the element and the row are named.
    if (const std::optional<std::string> refused = kind->second.limits ? kind->second.limits->beyond(in)
                                                                       : std::nullopt) {
      append_built();
      message(kWaitKeyOrRight, *refused);
      return BuilderOutcome::editor_error;
    }
    raise_longest(*captions, longest);

    BranchSet set;
    const ModelOutcome model = build_element_branches(in, set);
    if (model.losses_exceed_impedance) message(kWaitKeyOrRight, "Pкз или Uк трансформатора ошибочны!"_cp);
    if (model.result != ModelResult::ok) append_built();
    switch (model.result) {
      case ModelResult::ok: break;
      case ModelResult::data_error:
        message(kWaitKeyOrRight, "Ошибка  в исходных данных!"_cp);
        return BuilderOutcome::editor_error;
      case ModelResult::unknown_scheme:
        message(kWaitKeyRestore, "Неизвестная схема соединения обмоток тр-ра!"_cp);
        return BuilderOutcome::editor;
      case ModelResult::unknown_auto_scheme:
        message(kWaitKeyRestore, "Неизвестная схема соединения обмоток автотр-ра!"_cp);
        return BuilderOutcome::editor;
    }

    // The records are checked before the protocol lines: a value beyond its field then leaves
    // nothing of the element behind, neither records nor lines nor bit 15.
    const std::string_view name = std::string_view(in.text[0]).substr(0, 9);
    const std::size_t first = built.size();
    const auto count = static_cast<std::size_t>(set.count);
    built.resize(first + count);
    for (std::size_t j = 0; j < count; ++j) {
      const BranchSlot& slot = set.slots[j];
      BranchRecordData& r = built[first + j];
      r.rec0 = i;
      r.name = name;
      r.xc = static_cast<std::int32_t>(e.xul) + 10;
      r.yc = static_cast<std::int32_t>(e.yul) + 10;
      r.kc = e.kc;
      r.dc = e.dc;
      r.slot = slot;
      r.val = set.val;
    }
    if (!tables.branches_fit(std::span(built).subspan(first, count))) {
      built.resize(first);
      append_built();
      message(kWaitKeyOrRight, "Ошибка  в исходных данных!"_cp);
      return BuilderOutcome::editor_error;
    }
    for (int j = 0; j < set.count; ++j) {
      const BranchSlot& slot = set.slots[static_cast<std::size_t>(j)];
      const std::size_t at = next + static_cast<std::size_t>(j);
      if (at < total) {
        nb1[at] = slot.nb1;
        ne1[at] = slot.ne1;
        nb0[at] = slot.nb0;
        ne0[at] = slot.ne0;
      }
    }
    next += count;

    if (print_all || (in.ind & 0x8000) == 0) {
      // Bit 15 says the element is in the protocol: only when its lines got there.
      section.append_element_lines(pending, *captions, longest, in.ind, in, set.slots[0]);
      printed.emplace_back(i, static_cast<std::int32_t>(in.ind | 0x8000));
    }
  }

  write_section();
  if (lacking) {
    append_built();
    if (io.wait_over) io.wait_over();
    message(kWaitKeyOrRightRestore, "Схема содержит не (полность`) параметризованные элементы!"_cp);
    return BuilderOutcome::parameter_entry;
  }
  io.protocol(SourceDataSection::results_heading());

  const std::size_t m = std::min(built.size(), total);
  const std::span<std::int32_t> b1(nb1.data(), m), e1(ne1.data(), m), b0(nb0.data(), m), e0(ne0.data(), m);
  const std::array<BranchEnds, 2> sequences = {BranchEnds{b1, e1}, BranchEnds{b0, e0}};
  if (!number_nodes(rows, grid.min_x, grid.min_y, wires, sequences)) {
    append_built();
    message(kWaitKeyOrRight, "Out of memory!");
    return BuilderOutcome::editor_error;
  }
  for (std::size_t k = 0; k < m; ++k) {
    BranchRecordData& r = built[k];
    r.numbered = true;
    r.nb1 = b1[k];
    r.ne1 = e1[k];
    r.nb0 = b0[k];
    r.ne0 = e0[k];
  }
  append_built();
  tables.create_index();
  return BuilderOutcome::fault_calculation;
}

}  // namespace circuit
