// A module that keeps the blocks it is given: appends their 456 bytes to the file named by
// NETSHORT_BLOCK_DUMP and ends the run (flag 0). On its first run NETSHORT_PROBE_NEXT="<flag>
// <module number>" hands over instead, with that flag, to that module.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "launcher/chain.h"

int main(int argc, char** argv) {
  chain::ModuleFrame frame(argc, argv, Module::editor);
  if (!frame.attached()) return frame.end();
  ChainBlock& b = frame.block();
  const char* dump = std::getenv("NETSHORT_BLOCK_DUMP");
  if (dump == nullptr) return frame.end();
  std::error_code ec;
  const bool first = !std::filesystem::exists(dump, ec);
  std::ofstream(dump, std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(&b), sizeof b);
  b.flag = chain_flag::kStop;
  int flag = 0;
  int next = 0;
  if (const char* hand_over = std::getenv("NETSHORT_PROBE_NEXT");
      first && hand_over != nullptr && std::sscanf(hand_over, "%i %d", &flag, &next) == 2) {
    b.flag = static_cast<std::uint8_t>(flag);
    chain::chain_name_successor(b, static_cast<Module>(next));
  }
  return frame.end();
}
