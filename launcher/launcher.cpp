#include "launcher/launcher.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "launcher/chain.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"

namespace chain {
namespace {

std::string own_program_path() {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}

std::string current_directory() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string{};
}

}  // namespace

std::string startup_module_path(const std::string& host_path, const std::string& cwd) {
  const auto slash = host_path.rfind('/');
  const std::string dir = slash == 0 ? "/" : host_path.substr(0, slash);
  std::string name = dir == cwd ? host_path.substr(slash + 1) : dos::dos_path_of(host_path);
  if (name.empty()) return {};  // on no drive
  name += module_suffix(Module::startup);
  if (name.size() > kModulePathMax) return {};
  return name;
}

int run_launcher() {
  std::unique_ptr<machine::Machine> m;
  try {
    m = machine::Machine::create();
  } catch (const machine::MachineError& e) {
    std::fprintf(stderr, "netshort: %s\n", e.what());
    return 1;
  }
  machine::Machine& pc = *m;
  auto* block = reinterpret_cast<ChainBlock*>(pc.at(kBlockSegment, kBlockOffset));
  std::memset(block, 0, sizeof *block);
  const std::string segment = word_text(kBlockSegment);
  const std::string offset = word_text(kBlockOffset);

  // The modules see the drives of the launcher's start, whatever directory they run in.
  dos::pin_drives();
  const std::string first = startup_module_path(own_program_path(), current_directory());
  if (first.empty()) {
    std::fprintf(stderr, "netshort: the program directory is on no drive of NETSHORT_DRIVES or its DOS path "
                 "is too long; at most %zu characters fit the module name\n", kModulePathMax);
    return 0;
  }
  set_module_path(*block, first);
  block->flag = chain_flag::kHandOver;

  while (block->flag != chain_flag::kStop) {
    const std::string program = module_path(*block);
    int status = 0;
    const int error = dos::dos_spawn_wait(program, {program, segment, offset}, status);
    pc.state().foreground_pid = 0;
    if (error != dos::kOk) {
      std::printf("\nspawnl=%d", error);
      std::fflush(stdout);
      break;
    }
    if (status != 0) break;
  }
  return 0;
}

}  // namespace chain
