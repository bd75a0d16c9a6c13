// The module hand-over: where the launcher's block lives, the two decimal texts that name it,
// the block file, the successor's name, and the frame that every module's main routine uses.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/chain_block.h"

namespace chain {

// The launcher's block in the machine's conventional memory: 9000:0000, so the segment travels
// as "-28672".
inline constexpr std::uint16_t kBlockSegment = 0x9000;
inline constexpr std::uint16_t kBlockOffset = 0x0000;
inline constexpr std::size_t kModulePathMax = sizeof(ChainBlock::modulePath) - 1;  // 53

// The decimal text of a 16-bit value written as a signed number.
std::string word_text(std::uint16_t value);
// A signed 16-bit decimal text ("-32768" … "32767", an optional sign, digits only).
std::optional<std::uint16_t> parse_word(std::string_view text);

// True when modulePath ends within its 54 bytes.
bool module_path_terminated(const ChainBlock& block);
std::string module_path(const ChainBlock& block);
// Sets modulePath, cut to 53 characters.
void set_module_path(ChainBlock& block, std::string_view path);

// modulePath without its extension: up to the first '.' (or blank, when cut_at_blank) of its
// file name; a '.' in the directory part stays.
std::string module_stem(const ChainBlock& block, bool cut_at_blank = false);

// Successor names (the result never exceeds 53 characters):
//   ordinary: the stem of modulePath plus ".002" … ".010";
//   the start-up module: '2' over the last character;
//   the results viewer: "netshort.010" in the directory of modulePath (the bare name when
//   modulePath has none);
//   the set-up menu's exit: the stem plus ".".
void chain_name_successor(ChainBlock& block, Module next, bool cut_at_blank = false);
void chain_name_startup_successor(ChainBlock& block);
void chain_name_bare(ChainBlock& block, Module next);
void chain_name_end(ChainBlock& block);
// ".002" … ".010".
std::string module_suffix(Module m);

// Block file: exactly 456 raw bytes. Reading fails (false) for a file that cannot be opened or
// holds fewer bytes. Writing opens an existing file for reading and writing (create: creates or
// replaces it) and fails when it cannot be opened.
bool read_block_file(std::string_view dos_name, ChainBlock& block);
bool write_block_file(std::string_view dos_name, const ChainBlock& block, bool create);

// The modules that write a block file back at their end: the scheme editor, the parameter
// entry, the equivalent-circuit builder, the results viewer and the editor launcher.
bool writes_block_file_back(Module m);

// The frame of a module's main routine:
//   int main(int argc, char** argv) {
//     chain::ModuleFrame frame(argc, argv, Module::editor);
//     if (!frame.attached()) return frame.end();
//     ChainBlock& b = frame.block();  ... work ...
//     return frame.end();
//   }
// Two arguments: the segment and offset of the launcher's block in the machine (which must be
// named in the environment); the block is changed in place. One argument: a block file, read
// into a copy of the module's own (the start-up module instead makes a new block, accepts the
// name only when its tenth character is 'b', and names ".002" after it). Anything else, or a
// bad block: not attached, nothing touched; the module ends at once with the status of end():
// 0, or kRefusedStatus when it had two arguments (the launcher's form), so that the launcher
// stops instead of running it again. Under the launcher the module ends when the launcher does.
// An attached module's data-library errors end it through the library's error screen.
class ModuleFrame {
 public:
  static constexpr int kRefusedStatus = 2;

  ModuleFrame(int argc, char** argv, Module self);
  ~ModuleFrame();
  ModuleFrame(const ModuleFrame&) = delete;
  ModuleFrame& operator=(const ModuleFrame&) = delete;

  bool attached() const { return block_ != nullptr; }
  bool from_block_file() const { return own_copy_ != nullptr; }
  const std::string& block_file() const { return block_file_; }
  ChainBlock& block() { return *block_; }
  Module self() const { return self_; }
  // Why the frame did not attach ("" when it did).
  const std::string& refusal() const { return refusal_; }

  // The end of the module: writes the block file back when this module does so (the start-up
  // module creates it) and releases the copy. Returns the exit status: 0 (for a module that did
  // not attach, the status of its refusal).
  int end();

 private:
  void refuse(std::string why, bool launcher_form = false);
  void end_with_launcher();

  Module self_;
  ChainBlock* block_ = nullptr;
  std::unique_ptr<ChainBlock> own_copy_;
  std::string block_file_;
  std::string refusal_;
  bool ended_ = false;
  int refused_status_ = 0;
};

}  // namespace chain
