// netshort.010: the editor launcher. Runs the external text editor named in netshort.cnf on the
// documentation, the parameter file or the protocol, as editTarget says, waits for it, and
// returns to the module that fits the file. An editor that fails is told on the screen.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "launcher/chain.h"
#include "output/editor_config.h"
#include "output/output_common.h"
#include "platform/common/cp866.h"
#include "platform/dos/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "scheme/message_box.h"
#include "scheme/scheme_block.h"

using scheme::sch_module_message;
using scheme::sch_use_block;
namespace MessageFlags = scheme::MessageFlags;

namespace {

constexpr int kMessageFlags = MessageFlags::kWaitKeyOrRight | MessageFlags::kRestore;
constexpr std::size_t kFits = 76;  // characters of a message box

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

// A file for the editor wrapper's messages, named to it in NETSHORT_EDIT_REPORT while it runs.
class Report {
 public:
  Report() {
    std::string name = (std::filesystem::temp_directory_path() / "netshort-edit-report-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return;
    ::close(fd);
    path_ = name;
    ::setenv(kReportEnv, path_.c_str(), 1);
  }
  ~Report() {
    if (path_.empty()) return;
    ::unsetenv(kReportEnv);
    ::unlink(path_.c_str());
  }
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // The first line written there, in code page 866.
  std::string first_line() const {
    std::ifstream in(path_);
    std::string line;
    std::getline(in, line);
    return cp866::from_utf8(line);
  }

 private:
  static constexpr const char* kReportEnv = "NETSHORT_EDIT_REPORT";
  std::string path_;
};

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
    const Report report;
    const int error = dos::host_spawn_wait(program, {editor, host}, status);
    if (error != dos::kOk || status != 0) {
      // The editor's failure stays on the screen until a key: the wrapper's reason, or the status.
      std::string text = report.first_line();
      if (text.empty())
        text = std::string(("Текстовый редактор завершился с ошибкой, код "_cp).view()) + std::to_string(status) + "!";
      sch_module_message(kMessageFlags, -1, -1, (" " + text + " ").substr(0, kFits));
    }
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
