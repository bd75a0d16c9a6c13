// What the three output modules share: file names formed from modulePath, the palette handed
// back whole to the scheme editor, and DOS text lines read in pieces of a fixed length.
#pragma once

#include <cstddef>
#include <string>

#include "launcher/chain_block.h"

namespace output {

// The file name of modulePath up to its first '.' (and, with cut_at_blank, its first blank),
// without the directory: the module's files (protocol, documentation, parameter file) are
// those of the current directory, where the other modules keep them.
std::string module_base(const ChainBlock& block, bool cut_at_blank);

// Every toolCodes entry made positive (its absolute value), so the scheme editor draws the
// whole palette.
void make_palette_drawable(ChainBlock& block);

// Lines of a DOS text file opened for reading, as a text-mode stream gives them: CR LF comes
// back as LF, a Ctrl-Z ends the text, and a line longer than max_chars comes back in pieces of
// max_chars (the LF ends the last piece only).
class TextLines {
 public:
  TextLines(int handle, std::size_t max_chars) : handle_(handle), max_(max_chars) {}
  // The next piece into line; false at the end of the file (or on a read error).
  bool next(std::string& line);

 private:
  int handle_;
  std::size_t max_;
  bool read_ = false;  // the file's text has been read into text_
  std::string text_;
  std::size_t pos_ = 0;
};

// Opens a DOS file for reading and closes it again.
class InputFile {
 public:
  explicit InputFile(const std::string& dos_name);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  bool is_open() const { return handle_ >= 0; }
  int handle() const { return handle_; }

 private:
  int handle_ = -1;
};

}  // namespace output
