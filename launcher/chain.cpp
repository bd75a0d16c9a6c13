/*
 * Passes one ChainBlock from module to module, either in the launcher's machine memory or through
 * a block file. ModuleFrame's constructor picks the way by argc and sets block_ only after its
 * checks have passed; end() writes the file back where the module does so and lets the block go.
 * In between, the module edits the block, and one of the chain_name functions rewrites modulePath
 * to name what runs next. Those functions read the path with module_path and store it with
 * set_module_path, which keeps it terminated.
 */
#include "launcher/chain.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

#include "launcher/error_screen.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"

namespace chain {

std::string word_text(std::uint16_t value) { return std::to_string(static_cast<std::int16_t>(value)); }

std::optional<std::uint16_t> parse_word(std::string_view text) {
  int value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars accepts a leading '-' but no '+', so the plus is skipped here; a lone "+" then
  // leaves nothing and is refused.
  if (first != last && *first == '+') ++first;
  if (first == last) return std::nullopt;
  const auto [end, ec] = std::from_chars(first, last, value);
  // "12a" stops short of last, "99999999999" overflows int and sets ec, and "32768" fits an int
  // but not the signed 16-bit range.
  if (ec != std::errc{} || end != last || value < -32768 || value > 32767) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

bool module_path_terminated(const ChainBlock& block) {
  return std::memchr(block.modulePath, '\0', sizeof block.modulePath) != nullptr;
}

std::string module_path(const ChainBlock& block) {
  const auto* end = static_cast<const char*>(std::memchr(block.modulePath, '\0', sizeof block.modulePath));
  // A path that fills all 54 bytes without a NUL is taken whole, and nothing past the array is
  // read.
  return std::string(block.modulePath, end != nullptr ? end : block.modulePath + sizeof block.modulePath);
}

void set_module_path(ChainBlock& block, std::string_view path) {
  const std::size_t n = std::min(path.size(), kModulePathMax);
  std::memcpy(block.modulePath, path.data(), n);
  // Clearing the rest wipes the tail of a longer earlier path; n is at most 53, so at least one
  // NUL always remains.
  std::memset(block.modulePath + n, 0, sizeof block.modulePath - n);
}

std::string module_suffix(Module m) {
  char text[8];
  std::snprintf(text, sizeof text, ".%03d", static_cast<int>(m));
  return text;
}

std::string module_stem(const ChainBlock& block, bool cut_at_blank) {
  const std::string path = module_path(block);
  const std::size_t name = dos::dos_directory_length(path);
  // The search starts at the file name, so the '.' in "C:\X.Y\netshort" does not count; with no
  // match cut is npos and substr returns the whole path.
  const std::size_t cut = path.find_first_of(cut_at_blank ? ". " : ".", name);
  return path.substr(0, cut);
}

void chain_name_successor(ChainBlock& block, Module next, bool cut_at_blank) {
  const std::string suffix = module_suffix(next);
  std::string base = module_stem(block, cut_at_blank);
  // The base gives way, not the suffix: with ".006" to add, it is cut to 53 - 4 = 49 characters.
  if (base.size() + suffix.size() > kModulePathMax) base.resize(kModulePathMax - suffix.size());
  set_module_path(block, base + suffix);
}

void chain_name_startup_successor(ChainBlock& block) {
  std::string path = module_path(block);
  // back() on an empty string is undefined, so an empty path stays empty.
  if (path.empty()) return;
  path.back() = '2';
  set_module_path(block, path);
}

void chain_name_bare(ChainBlock& block, Module next) {
  const std::string path = module_path(block);
  set_module_path(block, path.substr(0, dos::dos_directory_length(path)) + "netshort" + module_suffix(next));
}

void chain_name_end(ChainBlock& block) {
  std::string base = module_stem(block);
  if (base.size() + 1 > kModulePathMax) base.resize(kModulePathMax - 1);
  set_module_path(block, base + ".");
}

bool read_block_file(std::string_view dos_name, ChainBlock& block) {
  int handle = -1;
  if (dos::dos_open(dos_name, 2, handle) != dos::kOk) return false;
  // Reading into a local copy leaves the caller's block as it was when the read fails or comes up
  // short.
  ChainBlock copy{};
  std::size_t bytes = 0;
  const int e = dos::dos_read(handle, &copy, sizeof copy, bytes);
  dos::dos_close(handle);
  if (e != dos::kOk || bytes != sizeof copy) return false;
  block = copy;
  return true;
}

bool write_block_file(std::string_view dos_name, const ChainBlock& block, bool create) {
  int handle = -1;
  const int e = create ? dos::dos_create(dos_name, 0, handle) : dos::dos_open(dos_name, 2, handle);
  if (e != dos::kOk) return false;
  std::size_t bytes = 0;
  const bool ok = dos::dos_write(handle, &block, sizeof block, bytes) == dos::kOk && bytes == sizeof block;
  // The close stands first in the condition so that the handle is closed even after a failed
  // write.
  return dos::dos_close(handle) == dos::kOk && ok;
}

bool writes_block_file_back(Module m) {
  switch (m) {
    case Module::editor:
    case Module::params:
    case Module::circuit:
    case Module::results:
    case Module::texteditor: return true;
    // The start-up module lands here too, because end() creates its file without asking this
    // function.
    default: return false;
  }
}

ModuleFrame::ModuleFrame(int argc, char** argv, Module self) : self_(self) {
  if (argc == 3) {
    const auto segment = parse_word(argv[1]);
    const auto offset = parse_word(argv[2]);
    if (!segment || !offset) {
      refuse("the block's segment and offset are not 16-bit numbers", true);
      return;
    }
    const std::uint32_t address = machine::linear(*segment, *offset);
    // The whole block must fit below the end of memory, and its doubles need an aligned address:
    // 9000:0000 passes, 9000:0001 does not.
    if (address + sizeof(ChainBlock) > machine::kMemorySize || address % alignof(ChainBlock) != 0) {
      refuse("no block can lie at that address", true);
      return;
    }
    auto m = machine::Machine::attach();
    if (!m) {
      refuse("no machine to attach to", true);
      return;
    }
    machine::set_current(std::move(m));
    auto* block = reinterpret_cast<ChainBlock*>(machine::the().at(address));
    if (!module_path_terminated(*block)) {
      refuse("the block's module path has no end", true);
      return;
    }
    // The block stays the launcher's: own_copy_ is left null, so end() writes no file and frees
    // nothing.
    block_ = block;
    end_with_launcher();
  } else if (argc == 2) {
    block_file_ = argv[1];
    own_copy_ = std::make_unique<ChainBlock>();
    if (self == Module::startup) {
      // The size test must come first, as it guards the index; "netshort.blk" has its 'b' at index
      // 9.
      if (block_file_.size() < 10 || block_file_[9] != 'b') {
        own_copy_.reset();
        {
          refuse("the block file's name must have 'b' as its tenth character");
          return;
        }
      }
      const std::string base = block_file_.substr(0, block_file_.find('.'));
      // Four characters are held back for ".002", so the suffix survives even a long file name.
      set_module_path(*own_copy_, base.substr(0, kModulePathMax - 4) + module_suffix(Module::editor));
    } else {
      if (!read_block_file(block_file_, *own_copy_)) {
        own_copy_.reset();
        {
          refuse("the block file cannot be read as a block");
          return;
        }
      }
      if (!module_path_terminated(*own_copy_)) {
        own_copy_.reset();
        {
          refuse("the block's module path has no end");
          return;
        }
      }
    }
    machine::the();  // a module run alone makes the machine of its run
    block_ = own_copy_.get();
  } else {
    {
      refuse("usage: two numbers (the block's segment and offset) or one block file name");
      return;
    }
  }
  machine::the().state().foreground_pid = getpid();
  dbase::install_error_screen();
}

ModuleFrame::~ModuleFrame() {
  if (attached() && !ended_) end();
}

void ModuleFrame::refuse(std::string why, bool launcher_form) {
  refusal_ = std::move(why);
  std::fprintf(stderr, "netshort%s: %s; nothing done\n", module_suffix(self_).c_str(), refusal_.c_str());
  // The launcher runs a module again that leaves the block as it was: one that cannot take the
  // launcher's command line ends with a status of its own, so that the run stops there.
  if (launcher_form) refused_status_ = kRefusedStatus;
}

void ModuleFrame::end_with_launcher() {
  // The module does not outlive the launcher that waits for it, however that ends.
  if (getppid() != machine::the().state().creator_pid) return;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The signal is sent only for a parent that dies after prctl; a launcher that died between the
  // first test and that call shows here as a changed parent.
  if (getppid() != machine::the().state().creator_pid) std::exit(kRefusedStatus);
}

int ModuleFrame::end() {
  if (!attached()) return refused_status_;
  if (ended_) return 0;
  ended_ = true;
  if (own_copy_) {
    if (self_ == Module::startup) write_block_file(block_file_, *own_copy_, true);
    else if (writes_block_file_back(self_)) write_block_file(block_file_, *own_copy_, false);
  }
  if (machine::has_current()) machine::the().state().foreground_pid = 0;
  own_copy_.reset();
  // From here attached() is false and block() must not be used; a second end() returns
  // refused_status_, which is 0 for a module that had attached.
  block_ = nullptr;
  return 0;
}

}  // namespace chain
