// netshort.010: the editor launcher. Runs the external text editor named in netshort.cnf on the
// documentation, the parameter file or the protocol, as editTarget says, waits for it, and
// returns to the module that fits the file.
#include <filesystem>
#include <string>

#include "launcher/chain.h"
#include "output/editor_config.h"
#include "output/output_common.h"
#include "platform/common/cp866.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "scheme/message_box.h"
#include "scheme/scheme_block.h"

namespace {

constexpr int kMessageFlags = 0x0B;

// The host path of an existing plain file named by a DOS path; empty when there is none.
std::string existing_file(const std::string& dos_name) {
  std::string host;
  if (dos_name.empty() || dos::resolve_path(dos_name, host, dos::Lookup::existing) != dos::kOk) return {};
  std::error_code ec;
  return std::filesystem::is_regular_file(host, ec) ? host : std::string{};
}

// The host path of the configured editor: a DOS name on the drives, or else a program of the
// host named by its absolute path (the editor lies outside the drives); empty when neither.
std::string editor_program(const std::string& name) {
  if (std::string host = existing_file(name); !host.empty()) return host;
  std::error_code ec;
  return !name.empty() && name.front() == '/' && std::filesystem::is_regular_file(name, ec) ? name : std::string{};
}

void launch_editor(ChainBlock& b) {
  const std::string editor = output::configured_editor("netshort.cnf");
  const int target = chain_flag::next_mode(b.flag);
  const output::EditTarget t = output::edit_target(target);
  const std::string file = output::module_base(b, false) + std::string(t.extension);
  chain::chain_name_successor(b, t.successor);
  sch_use_block(b);
  gr_bind_machine(machine::the());

  const std::string program = editor_program(editor);
  if (program.empty()) {
    sch_module_message(kMessageFlags, -1, -1, " Текстовый редактор, указанный в NETSHORT.CNF, не найден! "_cp);
  } else if (const std::string host = existing_file(file); !host.empty()) {
    // The program itself with the file's host path as its one argument: no shell, and an
    // absolute path, so the name cannot be taken for an option.
    int status = 0;
    dos::host_spawn_wait(program, {editor, host}, status);
  }
  if (target != 2) gr_set_mode(b.videoMode);
}

}  // namespace

int main(int argc, char** argv) {
  chain::ModuleFrame frame(argc, argv, Module::texteditor);
  if (!frame.attached()) return frame.end();
  launch_editor(frame.block());
  return frame.end();
}
