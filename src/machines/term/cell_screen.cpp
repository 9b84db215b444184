/*
 * Draws a pixel picture in a text terminal, two shrunk pixels to a character cell: an upper half
 * block whose foreground is the top pixel and whose background is the bottom one. update renders
 * the screen rows that need it, shrink_rows averages them into boxes and quantises the colours,
 * and send writes the cells that differ from what was last sent. resize rebuilds the layout and
 * the buffers sized by it, while picture_ keeps the full-size image.
 */
#include "machines/term/cell_screen.h"

#include <algorithm>

#include "machines/common/render_frame.h"

namespace term {

namespace {

constexpr int sw = machine::screen_width;
constexpr int sh = machine::screen_height;
constexpr char upper_half[] = "\xe2\x96\x80";
constexpr uint32_t unknown = 0xffffffff;  // never a quantised colour

void append_number(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

Layout layout_for(int columns, int rows) {
  Layout l;
  l.columns = std::max(columns, 0);
  l.rows = std::max(rows, 0);
  // A cell counts as two pixels high and the picture is 4:3. On a large enough screen, 80 columns
  // by 24 rows give min(48, 60) = 48 high and 64 wide, with 8 columns free on the left.
  int height = std::min(l.rows * 2, l.columns * 3 / 4);
  // Made even, because a cell row always takes two pixel rows.
  height = std::min(height, sh) & ~1;
  int width = std::min(height * 4 / 3, sw);
  if (height < 2 || width < 1) return l;
  l.width = width;
  l.height = height;
  l.left = (l.columns - width) / 2;
  l.top = (l.rows - height / 2) / 2;
  return l;
}

CellScreen::CellScreen(ColourDepth depth) : depth_(depth), picture_(static_cast<std::size_t>(sw) * sh, 0) {}

void CellScreen::resize(int columns, int rows) {
  layout_ = layout_for(columns, rows);
  // One edge more than there are boxes: box x runs from edge x up to edge x + 1. The layout is
  // never larger than the screen, so a box holds at least one pixel and box_colour can divide by
  // its area.
  column_edges_.assign(static_cast<std::size_t>(layout_.width) + 1, 0);
  row_edges_.assign(static_cast<std::size_t>(layout_.height) + 1, 0);
  for (int x = 0; x <= layout_.width; ++x) column_edges_[x] = layout_.width > 0 ? x * sw / layout_.width : 0;
  for (int y = 0; y <= layout_.height; ++y) row_edges_[y] = layout_.height > 0 ? y * sh / layout_.height : 0;
  std::size_t count = static_cast<std::size_t>(layout_.width) * (layout_.height / 2) * 2;
  cells_.assign(count, 0);
  averages_.assign(count, unknown);
  sent_.assign(count, unknown);
  dirty_rows_.assign(static_cast<std::size_t>(layout_.height / 2), 1);
  cleared_ = false;
  // picture_ survives the resize, so the new cells are filled from the last image without waiting
  // for a frame.
  shrink_rows(0, sh);
}

uint32_t CellScreen::box_colour(int x, int y) const {
  const int x0 = column_edges_[x], x1 = column_edges_[x + 1];
  const int y0 = row_edges_[y], y1 = row_edges_[y + 1];
  uint32_t r = 0, g = 0, b = 0;
  for (int sy = y0; sy < y1; ++sy) {
    const uint32_t* p = &picture_[static_cast<std::size_t>(sy) * sw];
    for (int sx = x0; sx < x1; ++sx) {
      r += (p[sx] >> 16) & 0xff;
      g += (p[sx] >> 8) & 0xff;
      b += p[sx] & 0xff;
    }
  }
  uint32_t n = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
  // Adding half the divisor rounds to the nearest value: a sum of 11 over 4 pixels gives 13 / 4 =
  // 3.
  r = (r + n / 2) / n;
  g = (g + n / 2) / n;
  b = (b + n / 2) / n;
  return r << 16 | g << 8 | b;
}

// Boxes that are only partly touched count too. With edges 0, 3, 6, 9 and screen rows 4 to 6 (top
// 4, bottom 7), first is 2 - 1 = 1 and last is 3, so shrunk rows 1 and 2 are redone.
void CellScreen::shrink_rows(int top, int bottom) {
  if (layout_.height == 0) return;
  // The shrunk rows whose boxes meet screen rows top .. bottom - 1.
  int first =
      static_cast<int>(std::upper_bound(row_edges_.begin(), row_edges_.end(), top) - row_edges_.begin()) - 1;
  int last =
      static_cast<int>(std::lower_bound(row_edges_.begin(), row_edges_.end(), bottom) - row_edges_.begin());
  first = std::max(first, 0);
  last = std::min(last, layout_.height);
  for (int y = first; y < last; ++y) {
    // Cells are stored in pairs, top half at the even index and bottom half at the odd one, as
    // send reads them.
    const std::size_t first_half = (static_cast<std::size_t>(y / 2) * layout_.width) * 2 + (y & 1);
    for (int x = 0; x < layout_.width; ++x) {
      // Most of a changed row is as it was: quantise only what changed.
      uint32_t rgb = box_colour(x, y);
      std::size_t i = first_half + 2 * static_cast<std::size_t>(x);
      if (rgb == averages_[i]) continue;
      averages_[i] = rgb;
      cells_[i] = quantise(rgb, depth_);
    }
    dirty_rows_[y / 2] = 1;
  }
}

void CellScreen::update(const machine::FrameView& frame, std::string& out) {
  common::RowSpans spans = redraw_rows_.next(frame);
  for (int i = 0; i < spans.count; ++i) {
    const common::RowSpan& s = spans.span[i];
    common::render_rows(frame, picture_.data(), s.top, s.bottom);
    shrink_rows(s.top, s.bottom);
  }
  send(out, false);
}

void CellScreen::redraw(std::string& out) {
  // Makes send clear the terminal and forget what it had sent, so the whole picture is written
  // again.
  cleared_ = false;
  send(out, true);
}

void CellScreen::send(std::string& out, bool everything) {
  if (!cleared_) {
    out += "\x1b[0m\x1b[2J";
    // The cleared terminal shows none of the old cells; unknown matches no colour, so each cell
    // counts as changed.
    std::fill(sent_.begin(), sent_.end(), unknown);
    everything = true;
    cleared_ = true;
  }
  // The terminal's colours are not carried over between calls, so the first cell written sets what
  // it needs.
  uint32_t fg = unknown, bg = unknown;
  const int cell_rows = layout_.height / 2;
  for (int row = 0; row < cell_rows; ++row) {
    if (!everything && !dirty_rows_[row]) continue;
    dirty_rows_[row] = 0;
    int cursor = -1;  // the column the cursor is at, -1 unknown
    for (int x = 0; x < layout_.width; ++x) {
      std::size_t i = (static_cast<std::size_t>(row) * layout_.width + x) * 2;
      uint32_t top = cells_[i], bottom = cells_[i + 1];
      if (sent_[i] == top && sent_[i + 1] == bottom) continue;
      sent_[i] = top;
      sent_[i + 1] = bottom;
      // Writing a cell moves the cursor one to the right, so a run of changed cells needs one
      // position. Terminal coordinates start at 1, hence the + 1 in both.
      if (cursor != x) {
        out += "\x1b[";
        append_number(out, layout_.top + row + 1);
        out += ';';
        append_number(out, layout_.left + x + 1);
        out += 'H';
      }
      // Equal halves need just a space on the right background, which leaves the foreground
      // unchanged for later cells.
      bool solid = top == bottom;
      bool need_fg = !solid && fg != top;
      bool need_bg = bg != bottom;
      if (need_fg || need_bg) {
        out += "\x1b[";
        if (need_fg) append_colour(out, top, depth_, false);
        if (need_fg && need_bg) out += ';';
        if (need_bg) append_colour(out, bottom, depth_, true);
        out += 'm';
        if (need_fg) fg = top;
        bg = bottom;
      }
      if (solid)
        out += ' ';
      else
        out += upper_half;
      cursor = x + 1;
    }
  }
}

bool CellScreen::cell_to_screen(int column, int row, int& x, int& y) const {
  // With no picture the clamps below would have an upper bound under 0 and the scaling would
  // divide by zero.
  if (layout_.width == 0) {
    x = y = 0;
    return false;
  }
  int px = column - 1 - layout_.left;
  int py = (row - 1 - layout_.top) * 2;
  bool inside = px >= 0 && px < layout_.width && py >= 0 && py < layout_.height;
  // A position outside the picture is moved to the nearest cell, so x and y are usable even when
  // the result is false. The bound height - 2 is the upper pixel of the last cell row.
  px = std::clamp(px, 0, layout_.width - 1);
  py = std::clamp(py, 0, layout_.height - 2);
  // Aims at the middle of the shrunk pixel: column 1 of 4 on a screen 16 wide gives 3 * 16 / 8 =
  // 6, within its span of 4 to 7.
  x = (2 * px + 1) * sw / (2 * layout_.width);
  // The middle of the cell's upper pixel: at 80 x 24 that reaches all but one
  // of the menu's buttons, the cell's middle three fewer.
  y = (2 * py + 1) * sh / (2 * layout_.height);
  return inside;
}

}  // namespace term
