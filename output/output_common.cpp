/*
 * Supplies the output programs with file names, a drawable palette and text input. InputFile owns
 * the DOS handle that TextLines only borrows, so it must outlive the reader. next takes its bytes
 * from get, which refills one buffer, and a byte read ahead after a CR waits in pending_.
 */
#include "output/output_common.h"

#include <cstdlib>

#include "launcher/chain.h"
#include "platform/dos/dos.h"

namespace output {

std::string module_base(const ChainBlock& block, bool cut_at_blank) {
  const std::string stem = chain::module_stem(block, cut_at_blank);
  return stem.substr(dos::dos_directory_length(stem));
}

void make_palette_drawable(ChainBlock& block) {
  for (std::int16_t& code : block.toolCodes) code = static_cast<std::int16_t>(std::abs(code));
}

int TextLines::get() {
  if (pos_ == size_) {
    if (end_) return -1;
    std::size_t bytes = 0;
    if (dos::dos_read(handle_, buffer_, sizeof buffer_, bytes) != dos::kOk || bytes == 0) {
      end_ = true;
      return -1;
    }
    size_ = bytes;
    pos_ = 0;
  }
  return buffer_[pos_++];
}

bool TextLines::next(std::string& line) {
  line.clear();
  // The limit is tested before each byte, so with a limit of 79 a 79-character line leaves its LF
  // as a piece of its own.
  while (line.size() < max_) {
    int c = pending_ >= 0 ? pending_ : get();
    pending_ = -1;
    if (c < 0) break;
    if (c == '\r') {
      const int after = get();
      if (after == '\n') c = '\n';
      else pending_ = after;
    }
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

InputFile::InputFile(const std::string& dos_name) {
  int handle = -1;
  if (dos::dos_open(dos_name, 0, handle) == dos::kOk) handle_ = handle;
}

InputFile::~InputFile() {
  if (handle_ >= 0) dos::dos_close(handle_);
}

}  // namespace output
