/*
 * Turns chain block data and DOS files into the forms the header promises. A TextLines reader
 * borrows the handle an InputFile owns, so the InputFile must outlive the first next() call.
 */
#include "output/output_common.h"

#include <cstdlib>

#include "launcher/chain.h"
#include "platform/common/dos_text.h"
#include "platform/dos/dos.h"

namespace output {

std::string module_base(const ChainBlock& block, bool cut_at_blank) {
  const std::string stem = chain::module_stem(block, cut_at_blank);
  return stem.substr(dos::dos_directory_length(stem));
}

void make_palette_drawable(ChainBlock& block) {
  for (std::int16_t& code : block.toolCodes) code = static_cast<std::int16_t>(std::abs(code));
}

bool TextLines::next(std::string& line) {
  // The first call reads everything; later calls only move pos_ through text_.
  if (!read_) {
    std::string bytes;
    char buffer[4096];
    for (std::size_t n = 0; dos::dos_read(handle_, buffer, sizeof buffer, n) == dos::kOk && n > 0;)
      bytes.append(buffer, n);
    text_ = dos_text::text_of(bytes);
    read_ = true;
  }
  line = dos_text::piece_at(text_, pos_, max_);
  pos_ += line.size();
  // An empty line still holds its LF, so an empty piece can only mean the end.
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
