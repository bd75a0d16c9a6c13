// The graphics library: video modes, viewport and clipping, the world window, lines, rectangles,
// ellipses and arcs, polygons, flood fill with 8 x 8 masks, pixels, images, bitmap fonts with
// four text directions, and character-cell text output in text and graphics modes.
//
// Coordinates: pixel ("view") coordinates are relative to the viewport's upper-left corner;
// world coordinates are mapped onto the viewport by the world window, x to the right and y
// downward. Calls whose name starts with gr_w take world units. Drawing is clipped to the
// viewport when clipping is on, and always to the screen.
//
// The library keeps one set of settings per process (colour, viewport, window, fill mask, font,
// text direction, text position), as a graphics library does; every module is one process.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Video modes the system uses.
inline constexpr int kGrModeText = 3;  // 80 x 25 text
inline constexpr int kGrModeCga = 6;   // 640 x 200, 2 colours
inline constexpr int kGrModeEga = 16;  // 640 x 350, 16 colours
inline constexpr int kGrModeVga = 18;  // 640 x 480, 16 colours

// The display adapter: which modes can be set. Taken from NETSHORT_ADAPTER (vga, ega, cga;
// vga when unset) unless a program sets it.
enum class GrAdapter { kVga, kEga, kCga };

// The framebuffer and the text screen the library draws into: byte-per-pixel palette indices
// (at least 640 x 480 with the given stride), text cells of character and attribute bytes
// (80 x 25), and the BIOS byte that holds the video mode in force.
struct GrTarget {
  std::uint8_t* pixels = nullptr;
  int stride = 640;
  std::uint8_t* text_cells = nullptr;
  std::uint8_t* mode_byte = nullptr;
};

struct GrVideoConfig {
  int width_px;      // pixels across (80 x 8 in text mode 3: 640)
  int height_px;     // pixels down (text mode 3: 25 x 16 = 400)
  int colours;       // 16, 2
  int text_columns;  // 80
  int text_rows;     // 25
  int mode;          // the mode in force
};

struct GrViewport {
  int x1, y1, x2, y2;  // absolute pixels, inclusive
  bool clip;
};

struct GrPoint {
  int x, y;
};

struct GrWorldPoint {
  double x, y;
};

// Text directions: the text's own upper-left corner stays at the start point.
enum class GrDirection {
  kLeftToRight,  // upright
  kTopToBottom,  // turned a quarter clockwise
  kRightToLeft,  // upside down
  kBottomToTop,  // turned a quarter counterclockwise
};

struct GrFontMetrics {
  int ascent;         // top of the cell to the baseline, pixels
  int height;         // cell height, pixels
  int average_width;  // character pitch, pixels (fixed-pitch fonts)
};

// 8 x 8 fill masks: one byte per pixel row from the top, MSB the leftmost pixel; set bits are
// drawn in the current colour, clear bits leave the screen as it is.
using GrFillMask = std::uint8_t[8];
inline constexpr GrFillMask kGrMaskSolid = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr GrFillMask kGrMaskCross = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};

// Binding and modes ---------------------------------------------------------------------------

namespace machine {
class Machine;
}

// Draws into the machine's framebuffer, text memory and BIOS data area from now on; the library
// binds itself to machine::the() on first use. gr_bind takes other buffers (null members: the
// library's own), for which modes are only recorded.
void gr_bind_machine(machine::Machine& m);
void gr_bind(const GrTarget& target);
GrTarget gr_target();
void gr_set_adapter(GrAdapter adapter);
GrAdapter gr_adapter();

// Sets a video mode with 25 text rows: 0, or -1 when the adapter lacks it (nothing changes).
// Clears the screen and resets the settings: full-screen viewport with clipping, world window
// equal to the viewport's pixels, colour 15, solid mask, left-to-right text, text position 1,1.
int gr_set_mode(int mode);
int gr_mode();           // the mode in force (the BIOS byte)
bool gr_is_text_mode();  // modes 0..3 and 7
GrVideoConfig gr_video_config();

// Clears the whole screen in the background colour (text modes: blanks in the text colours).
void gr_clear_screen();

// Viewport, clipping and world window -----------------------------------------------------------

// The viewport (x1, y1)-(x2, y2), absolute inclusive pixels (negative corners become 0; the far
// corner may lie past the screen, which always clips); its origin is (x1, y1). Resets the current position to the origin and the world window to the viewport's
// pixels.
void gr_set_viewport(int x1, int y1, int x2, int y2, bool clip = true);
GrViewport gr_viewport();

// The world window: (x1, y1) maps onto the viewport's upper-left pixel, (x2, y2) onto its lower
// right one; y grows downward. A window of zero width or height is ignored.
void gr_set_window(double x1, double y1, double x2, double y2);
// World point to view pixel (rounded to the nearest) and back.
GrPoint gr_world_to_view(double x, double y);
GrWorldPoint gr_view_to_world(int px, int py);

// Colours, masks, pixels ------------------------------------------------------------------------

void gr_set_colour(int colour);
int gr_colour();
// Background colour of gr_clear_screen and of character cells.
void gr_set_background(int colour);
int gr_background();
void gr_set_fill_mask(const GrFillMask& mask);

void gr_put_pixel(int x, int y, int colour);
int gr_get_pixel(int x, int y);  // 0 outside the screen

// Lines, rectangles, polygons in pixels ----------------------------------------------------------

void gr_move_to(int x, int y);
GrPoint gr_position();
void gr_line_to(int x, int y);  // moves the current position
void gr_line(int x1, int y1, int x2, int y2);
void gr_rectangle(int x1, int y1, int x2, int y2);
void gr_fill_rect(int x1, int y1, int x2, int y2);  // the fill mask in the current colour
// Closed outline through the points.
void gr_polygon(std::span<const GrPoint> points);
// Interior and edges in the fill mask, then the outline in the current colour.
void gr_fill_polygon(std::span<const GrPoint> points);
// Ellipse with centre (cx, cy) and radii rx, ry; outline, or filled with the mask.
void gr_ellipse(int cx, int cy, int rx, int ry);
void gr_fill_ellipse(int cx, int cy, int rx, int ry);
// Fills the area around (x, y) bounded by the border colour with the mask in the current colour.
void gr_flood_fill(int x, int y, int border);

// The same in world units --------------------------------------------------------------------------

void gr_wmove_to(double x, double y);
void gr_wline_to(double x, double y);
void gr_wline(double x1, double y1, double x2, double y2);
void gr_wrectangle(double x1, double y1, double x2, double y2);
void gr_wfill_rect(double x1, double y1, double x2, double y2);
void gr_wpolygon(std::span<const GrWorldPoint> points);
void gr_wfill_polygon(std::span<const GrWorldPoint> points);
// The ellipse inscribed in the box (x1, y1)-(x2, y2).
void gr_wellipse(double x1, double y1, double x2, double y2);
void gr_wfill_ellipse(double x1, double y1, double x2, double y2);
// Arc of the ellipse inscribed in the box, counterclockwise on the screen from where the ray from
// the box centre through (px, py) meets it to where the ray through (qx, qy) meets it.
void gr_warc(double x1, double y1, double x2, double y2, double px, double py, double qx, double qy);
void gr_wflood_fill(double x, double y, int border);

// Images ----------------------------------------------------------------------------------------

// Bytes needed to save the pixel rectangle (x1, y1)-(x2, y2) (view pixels, inclusive).
std::size_t gr_image_size(int x1, int y1, int x2, int y2);
// Saves the rectangle into image (at least gr_image_size bytes); pixels off the screen read 0.
void gr_get_image(int x1, int y1, int x2, int y2, std::span<std::uint8_t> image);
// Copies a saved image back with its upper-left corner at (x, y), clipped like drawing.
void gr_put_image(int x, int y, std::span<const std::uint8_t> image);

// Fonts and text in graphics modes --------------------------------------------------------------

// Registers the fonts of every file that matches the DOS path pattern (wildcards in the name,
// case ignored, relative to the current directory; a plain name names one file). A font with
// the selector of one registered before replaces it. Result: the number of fonts registered
// now; 0 when no file matched or none was a good font file.
int gr_register_fonts(std::string_view pattern);
// The same, put off until a font is first selected or registered: a program that draws no
// text reads no font file.
void gr_register_fonts_later(std::string_view pattern);
// The fonts of one font file image; a malformed image registers nothing. Result as above.
int gr_register_font_image(std::span<const std::uint8_t> bytes);
// Selects a registered font by its selector ("n1", "n2", "n3"): 0, or -1 when there is none.
int gr_select_font(std::string_view selector);
void gr_release_fonts();
bool gr_font_selected();
GrFontMetrics gr_font_metrics();           // all 0 without a selected font
int gr_text_width(std::string_view text);  // pixels along the text
int gr_text_height(std::string_view text);
void gr_set_text_direction(GrDirection direction);
GrDirection gr_text_direction();
// Draws CP866 text in the current colour and font with its upper-left corner at the current
// position; the position does not move. Nothing without a selected font.
void gr_out_text(std::string_view text);
void gr_out_text_at(int x, int y, std::string_view text);
void gr_wout_text(double x, double y, std::string_view text);

// Character cells, text and graphics modes -------------------------------------------------------

// Text position: column and row of the next character, counted from 1.
void gr_cell_goto(int column, int row);
int gr_cell_column();
int gr_cell_row();
void gr_set_text_colour(int colour);
int gr_text_colour();
// Writes CP866 text at the text position in the text colour on the background colour and moves
// the position along; graphics modes draw the cells with the character-cell font of the mode.
void gr_cell_write(std::string_view text);
