// The shared pieces of the output modules: picture layout, print colours, printer status,
// DOS text lines, the editor configuration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "launcher/chain.h"
#include "output/bmp.h"
#include "output/editor_config.h"
#include "output/output_common.h"
#include "output/print_colours.h"
#include "output/printer.h"

namespace {

namespace fs = std::filesystem;

// Each object owns a fresh directory and deletes it with all its contents when it goes out of
// scope. Copying is disabled because two owners would remove the same directory.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the unique name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/netshort-output-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(dir_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the path is returned. Binary mode keeps CR, LF and Ctrl-Z exactly as the test gave
    // them.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }

 private:
  fs::path dir_;
};

// Collects what TextLines returns until its first false. Declaration order matters: locals are
// destroyed in reverse, so the file is closed before TempDir removes the directory it lies in.
std::vector<std::string> pieces(const std::string& bytes, std::size_t max_chars) {
  TempDir dir;
  const output::InputFile file(dir.write("lines.txt", bytes));
  EXPECT_TRUE(file.is_open());
  output::TextLines lines(file.handle(), max_chars);
  std::vector<std::string> out;
  for (std::string line; lines.next(line);) out.push_back(line);
  return out;
}

// A row is three bytes a pixel, rounded up to a multiple of four: width 597 gives 1791, hence
// 1792, and 440 such rows make 788480. Width 4 needs no padding, 6 goes from 18 to 20, and 7 from
// 21 to 24.
TEST(Picture, HeaderOfEachScreen) {
  struct Case {
    int width, height;
    std::uint32_t row_bytes, data_size;
  };
  // The scheme areas of the 640 x 480, 640 x 350 and 640 x 200 screens, and odd widths.
  const Case cases[] = {{597, 440, 1792, 788480}, {597, 320, 1792, 573440}, {597, 183, 1792, 327936},
                        {4, 2, 12, 24},           {6, 1, 20, 20},           {7, 3, 24, 72}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(output::bmp_row_bytes(c.width), c.row_bytes);
    EXPECT_EQ(output::bmp_row_bytes(c.width) % 4, 0u);
    const output::BmpHeader h = output::bmp_header(c.width, c.height);
    EXPECT_EQ(std::string(h.magic, 2), "BM");
    EXPECT_EQ(h.file_size.get(), 54u + c.data_size);  // the whole file, as image readers check it
    EXPECT_EQ(h.reserved1.get(), 0u);
    EXPECT_EQ(h.reserved2.get(), 0u);
    // 14 bytes of file header and 40 of info header: the pixels follow at once, with no colour
    // table between, although colours_used says 16.
    EXPECT_EQ(h.data_offset.get(), 54u);
    EXPECT_EQ(h.info_size.get(), 40u);
    EXPECT_EQ(h.width.get(), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(h.height.get(), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(h.planes.get(), 1u);
    EXPECT_EQ(h.bits_per_pixel.get(), 24u);
    EXPECT_EQ(h.compression.get(), 0u);
    EXPECT_EQ(h.data_size.get(), c.data_size);
    EXPECT_EQ(h.x_resolution.get(), 0u);
    EXPECT_EQ(h.y_resolution.get(), 0u);
    EXPECT_EQ(h.colours_used.get(), 16u);
    EXPECT_EQ(h.colours_important.get(), 0u);
  }
}

TEST(Picture, PixelColoursAndRowOrder) {
  for (int colour = 0; colour < 16; ++colour) {
    // Bytes come in the order blue, green, red, so {0, 0, 0xFF} is pure red. Colour 0 becomes near
    // white, 7 and 15 black, and the other thirteen red.
    const auto bgr = output::bmp_pixel(colour);
    const std::array<std::uint8_t, 3> want = colour == 0 ? std::array<std::uint8_t, 3>{0xFE, 0xFE, 0xFE}
                                             : colour == 7 || colour == 15 ? std::array<std::uint8_t, 3>{0, 0, 0}
                                                                           : std::array<std::uint8_t, 3>{0, 0, 0xFF};
    EXPECT_EQ(bgr, want) << "colour " << colour;
  }
  // 5 x 2 pixels: the bottom row first, 15 pixel bytes and 1 padding byte a row.
  TempDir dir;
  const std::string file = dir.write("p.bmp", "old contents that must go");
  // y counts from the top here. The top row is near white with a black pixel at x = 1; the bottom
  // row is black with a red pixel at x = 4.
  ASSERT_EQ(output::write_bmp(file, 5, 2, [](int x, int y) { return y == 0 ? (x == 1 ? 7 : 0) : (x == 4 ? 3 : 15); }),
            0);
  std::ifstream in(file, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  const std::string bytes = content.str();
  // Also shows that the file was replaced: appending to the 25 old bytes would give 111 instead of
  // 86.
  ASSERT_EQ(bytes.size(), 54u + 2 * 16);
  const std::string bottom = bytes.substr(54, 16), top = bytes.substr(70, 16);
  // The explicit length 4 is needed because a literal taken as a plain C string would end at its
  // first zero byte. The last byte of each row is the padding.
  EXPECT_EQ(bottom, std::string(12, '\0') + std::string("\x00\x00\xFF\x00", 4));
  EXPECT_EQ(top, std::string("\xFE\xFE\xFE\x00\x00\x00", 6) + std::string(9, '\xFE') + std::string(1, '\0'));
}

// 3 is the DOS error code for a path that was not found; the directory does not exist, so creating
// the file fails.
TEST(Picture, UnwritableFileReportsTheDosError) {
  EXPECT_EQ(output::write_bmp("/nonexistent-dir/TASKS/x.bmp", 2, 2, [](int, int) { return 0; }), 3);
}

TEST(Picture, PrintColoursStandInAndGoBack) {
  ChainBlock b{};
  std::copy(kDefaultColours.begin(), kDefaultColours.end(), b.colours);
  {
    // The print colours hold for as long as this object lives, so it must be a named local: an
    // unnamed temporary would put the old colours back before the checks run. The inner block ends
    // its life ahead of the final comparison.
    const output::PrintColours print(b);
    for (int i = 0; i < output::kPrintColourCount; ++i)
      EXPECT_EQ(b.colours[i], output::kPrintColours[static_cast<std::size_t>(i)]);
    // Entries from kPrintColourCount on must keep their defaults while printing.
    for (int i = output::kPrintColourCount; i < kColourCount; ++i)
      EXPECT_EQ(b.colours[i], kDefaultColours[static_cast<std::size_t>(i)]);
    EXPECT_EQ(b.colours[clr_scheme_line], 7);
    EXPECT_EQ(b.colours[clr_scheme_background], 0);
    EXPECT_EQ(b.colours[clr_scheme_border], 0);
    EXPECT_EQ(b.colours[clr_fault_point], 15);
  }
  EXPECT_TRUE(std::equal(kDefaultColours.begin(), kDefaultColours.end(), b.colours));
}

// Bits 0x80 and 0x10 must both be set, and 0x40 makes no difference (0xD0 passes). One of 0x20,
// 0x08 or 0x01 on top of 0x90 is enough to refuse. The failure value -1 has every bit set, so it
// counts as not ready too.
TEST(Printing, ReadyStatus) {
  struct Case {
    int status;
    bool ready;
  };
  const Case cases[] = {{0x90, true},  {0xD0, true},  {0xB0, false}, {0x10, false}, {0x80, false},
                        {0x91, false}, {0x98, false}, {0x00, false}, {-1, false}};
  for (const Case& c : cases) EXPECT_EQ(output::printer_ready(c.status), c.ready) << std::hex << c.status;
  EXPECT_EQ(output::printer_status(3), -1);
  EXPECT_EQ(output::printer_put_char(-1, 'x'), -1);
}

// With a limit of 79, a line of 100 characters comes back as 79 and then 21 plus its LF. A line of
// exactly 79 leaves the LF to a piece of its own, so a caller can't take each piece for a whole
// line.
TEST(TextLines, PiecesAsATextStreamGivesThem) {
  const std::string long_line(100, 'a');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF becomes LF", "ab\r\ncd\n", {"ab\n", "cd\n"}},
      {"a long line in pieces of 79",
       long_line + "\r\nz\r\n",
       {std::string(79, 'a'), std::string(21, 'a') + "\n", "z\n"}},
      {"exactly 79 characters", std::string(79, 'b') + "\r\n", {std::string(79, 'b'), "\n"}},
      {"a lone CR stays", "x\ry\r", {"x\ry\r"}},
      {"no line end at the end", "end", {"end"}},
      {"empty lines", "\r\n\r\n", {"\n", "\n"}},
      {"empty file", "", {}},
      {"Ctrl-Z ends the text", "ab\r\ncd\x1A\r\nhidden\r\n", {"ab\n", "cd"}},
  };
  for (const Case& c : cases) EXPECT_EQ(pieces(c.bytes, 79), c.lines) << c.name;
}

// nullopt means the line does not mention "edit" in lower case; an empty string means it does but
// no word follows an equals sign. The match may be anywhere, even inside a path, and the word ends
// at a blank, so "a b=c" gives "a".
TEST(EditorConfig, TheWordAfterTheFirstEqualsSign) {
  struct Case {
    const char* line;
    std::optional<std::string> editor;
  };
  const Case cases[] = {
      {"editor = ne.com\n", "ne.com"},
      {"EDIT=ne.com\n", std::nullopt},
      {"path=c:\\tools\\edit\\q.exe\n", "c:\\tools\\edit\\q.exe"},
      {"editor=a b=c\n", "a"},
      {"editor\n", ""},
      {"editor =   \n", ""},
      {"editor=", ""},
      {"viewer = less\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(output::editor_of_line(c.line), c.editor) << c.line;
}

// The first line containing "edit" decides, even when it names nothing: the result is then empty
// and a later valid line is not used. The default edit.com is returned only if no line matches or
// the file can't be opened.
TEST(EditorConfig, FirstLineWithEditNamesTheEditor) {
  struct Case {
    const char* name;
    std::string file;  // empty: no file
    std::string editor;
  };
  const Case cases[] = {
      {"no file", "", "edit.com"},
      {"no line with edit", "EDIT=ne.com\r\nviewer=less\r\n", "edit.com"},
      {"later line, DOS line ends", "EDIT=ne.com\r\n; the program:\r\nmy editor = C:\\BIN\\NE.COM\r\neditor=q\r\n",
       "C:\\BIN\\NE.COM"},
      {"first edit line without a name", "editor\r\neditor = ne.com\r\n", ""},
      {"edit in the second piece of a long line", std::string(80, 'x') + "editor=ne.com\r\n", "ne.com"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // An empty text selects a path that can't exist, so that case tests a missing file and not an
    // empty one.
    const std::string path = c.file.empty() ? "/nonexistent-dir/netshort.cnf" : dir.write("netshort.cnf", c.file);
    EXPECT_EQ(output::configured_editor(path), c.editor) << c.name;
  }
}

// Targets 1 to 3 each have their own extension and successor; the values tried outside that range
// give no extension and return to Module::editor.
TEST(EditorConfig, FileAndSuccessorByEditTarget) {
  struct Case {
    int target;
    const char* extension;
    Module successor;
  };
  const Case cases[] = {{1, ".doc", Module::editor}, {2, ".tbl", Module::setup}, {3, ".prt", Module::results},
                        {0, "", Module::editor},     {4, "", Module::editor},    {7, "", Module::editor}};
  for (const Case& c : cases) {
    const output::EditTarget t = output::edit_target(c.target);
    EXPECT_EQ(t.extension, c.extension) << c.target;
    EXPECT_EQ(t.successor, c.successor) << c.target;
  }
}

// Dots in a directory name must not cut the result: C:\X.Y\netshort.010 still gives netshort. A
// blank ends the name only on request, so "net short.008" gives "net" or "net short".
TEST(ModuleBase, TheFileNameCutAtItsFirstDotOrBlank) {
  ChainBlock b{};
  struct Case {
    const char* path;
    bool at_blank;
    const char* base;
  };
  const Case cases[] = {{"C:\\X\\netshort.008", true, "netshort"},
                        {"C:\\X.Y\\netshort.010", false, "netshort"},
                        {"C:\\netshort.010", false, "netshort"},
                        {"netshort", false, "netshort"},
                        {"net short.008", true, "net"},
                        {"net short.008", false, "net short"}};
  for (const Case& c : cases) {
    chain::set_module_path(b, c.path);
    EXPECT_EQ(output::module_base(b, c.at_blank), c.base) << c.path;
  }
  // Odd entries start negative and even ones positive, so both the sign change and the untouched
  // case are checked: entry 1 goes from -2 to 2, entry 2 stays 67.
  for (int i = 0; i < kToolCount; ++i) b.toolCodes[i] = static_cast<std::int16_t>(i % 2 ? -(i + 1) : i + 65);
  output::make_palette_drawable(b);
  for (int i = 0; i < kToolCount; ++i) EXPECT_EQ(b.toolCodes[i], i % 2 ? i + 1 : i + 65);
}

}  // namespace
