// A picture kept between presents and redrawn only in the rows RedrawRows
// names, or in the areas ChangedAreas finds, must equal the whole frame
// rendered afresh, pointer included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "machine/machine.h"
#include "machine/packed_pixels.h"
#include "machines/common/changed_areas.h"
#include "machines/common/pointer.h"
#include "machines/common/redraw_rows.h"
#include "machines/common/render_frame.h"
#include "machines/common/scaled_area.h"

namespace {

constexpr int W = machine::screen_width;
constexpr int H = machine::screen_height;
constexpr std::size_t N = std::size_t(W) * H;

// Frames as the presenter makes them: the changed rows against the last one.
struct FrameSource {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(N, 0);
  std::vector<uint8_t> last = std::vector<uint8_t>(N, 0);
  machine::FrameView view;

  FrameSource() {
    view.pixels = pixels.data();
    for (int i = 0; i < 16; ++i)
      view.colours[i][0] = view.colours[i][1] = view.colours[i][2] = uint8_t(i * 4);
  }

  const machine::FrameView& frame(bool colours_changed) {
    int top = 0, bottom = H;
    if (!colours_changed) {
      auto same = [&](int y) { return std::memcmp(&pixels[y * W], &last[y * W], W) == 0; };
      while (top < H && same(top)) ++top;
      while (bottom > top && same(bottom - 1)) --bottom;
    }
    view.changed_top = top;
    view.changed_bottom = bottom;
    last = pixels;
    return view;
  }
};

TEST(RedrawRows, TheFirstFrameAndOneAfterForgetAreRedrawnWhole) {
  FrameSource source;
  common::RedrawRows redraw;
  source.pixels[5] = 1;
  const machine::FrameView& first = source.frame(false);
  common::RowSpans spans = redraw.next(first);
  ASSERT_EQ(spans.count, 1);
  EXPECT_EQ(spans.span[0].top, 0);
  EXPECT_EQ(spans.span[0].bottom, H);
  EXPECT_EQ(redraw.next(source.frame(false)).count, 0);  // nothing changed
  redraw.forget();
  EXPECT_EQ(redraw.next(source.frame(false)).rows(), H);
}

TEST(RedrawRows, APointerMoveRedrawsWhereItWasAndWhereItIs) {
  FrameSource source;
  common::RedrawRows redraw;
  source.view.pointer_visible = true;
  source.view.pointer_x = 10;
  source.view.pointer_y = 100;
  redraw.next(source.frame(false));
  source.view.pointer_y = 300;
  common::RowSpans spans = redraw.next(source.frame(false));
  ASSERT_EQ(spans.count, 2);
  EXPECT_EQ(spans.span[0].top, 100);
  EXPECT_EQ(spans.span[0].bottom, 119);
  EXPECT_EQ(spans.span[1].top, 300);
  EXPECT_EQ(spans.span[1].bottom, 319);
  source.view.pointer_y = 470;  // clipped at the bottom edge
  spans = redraw.next(source.frame(false));
  ASSERT_EQ(spans.count, 2);
  EXPECT_EQ(spans.span[1].bottom, H);
}

// One random change to the frame source: pixels in a few rows, the pointer,
// a colour, or nothing. True when the colours changed.
bool random_change(FrameSource& source, std::mt19937& rng) {
  const int kind = int(rng() % 6);
  if (kind <= 2) {
    int y = int(rng() % H), rows = 1 + int(rng() % 30);
    for (int r = y; r < std::min(H, y + rows); ++r)
      for (int x = int(rng() % W); x < W; x += 1 + int(rng() % 50))
        source.pixels[r * W + x] = uint8_t(rng() % 16);
  } else if (kind == 3) {
    source.view.pointer_x = int(rng() % (W + 40)) - 20;
    source.view.pointer_y = int(rng() % (H + 40)) - 20;
    if (rng() % 4 == 0) source.view.pointer_visible = !source.view.pointer_visible;
  } else if (kind == 4) {
    source.view.colours[rng() % 16][rng() % 3] = uint8_t(rng() % 64);
    return true;
  }
  return false;
}

// 400 random frames; redraw(frame, kept) updates the kept picture as a
// machine would, which must then equal the frame rendered whole.
template <typename Redraw>
void follow_random_frames(unsigned seed, Redraw redraw) {
  FrameSource source;
  std::vector<uint32_t> kept(N, 0x12345678u), fresh(N);
  std::mt19937 rng(seed);
  for (int step = 0; step < 400; ++step) {
    const machine::FrameView& frame = source.frame(random_change(source, rng));
    redraw(frame, kept);
    common::render_frame(frame, fresh.data());
    ASSERT_EQ(kept, fresh) << "after step " << step;
  }
}

TEST(RedrawRows, KeptPictureFollowsRandomFrames) {
  common::RedrawRows rows;
  follow_random_frames(3, [&](const machine::FrameView& frame, std::vector<uint32_t>& kept) {
    common::RowSpans spans = rows.next(frame);
    for (int i = 0; i < spans.count; ++i) {
      if (i > 0) {
        ASSERT_LT(spans.span[i - 1].bottom, spans.span[i].top);
      }
      common::render_rows(frame, kept.data(), spans.span[i].top, spans.span[i].bottom);
    }
  });
}

// The kept picture redrawn whole, band_rows rows at a time (pointer included
// where it crosses a band).
std::vector<uint32_t> redrawn_in_bands(const common::ChangedAreas& changed, int band_rows) {
  std::vector<uint32_t> picture(N);
  std::vector<uint8_t> rows(std::size_t(W) * band_rows);
  for (int top = 0; top < H; top += band_rows) {
    const int bottom = std::min(H, top + band_rows);
    const machine::FrameView band = changed.kept_rows(top, bottom, rows.data());
    common::render_area_to(band, {0, 0, W, bottom - top}, &picture[std::size_t(top) * W], W);
  }
  return picture;
}

TEST(ChangedAreas, KeptPictureFollowsRandomFrames) {
  common::ChangedAreas changed;
  std::vector<uint8_t> unpacked(N);
  follow_random_frames(5, [&](const machine::FrameView& frame, std::vector<uint32_t>& kept) {
    for (const common::Area& a : changed.next(frame)) {
      ASSERT_FALSE(a.empty());
      common::render_area_to(frame, a, &kept[std::size_t(a.top) * W + std::size_t(a.left)], W);
    }
    changed.kept_rows(0, H, unpacked.data());
    ASSERT_EQ(std::memcmp(unpacked.data(), frame.pixels, N), 0);
  });
}

// The same where the frames keep their own copy of what was presented, as
// the stand-in PC does: it holds the previous present while the areas are
// found and drawn from the frame, and this one after; redraws use it.
TEST(ChangedAreas, KeptPictureFollowsRandomFramesThatKeepTheirOwnCopy) {
  common::ChangedAreas changed;
  std::vector<uint8_t> presented(machine::packed_screen_bytes, 0);
  bool first = true;
  follow_random_frames(7, [&](const machine::FrameView& given, std::vector<uint32_t>& kept) {
    machine::FrameView frame = given;
    frame.kept_packed = presented.data();
    frame.kept_is_previous = !first;
    first = false;
    for (const common::Area& a : changed.next(frame)) {
      ASSERT_FALSE(a.empty());
      common::render_area_to(frame, a, &kept[std::size_t(a.top) * W + std::size_t(a.left)], W);
    }
    machine::pack_pixels(frame.pixels, presented.data(), N);
    // A redraw from what is kept shows the picture drawn, in bands of any height.
    for (int band_rows : {16, 7, 1, H}) ASSERT_EQ(redrawn_in_bands(changed, band_rows), kept) << band_rows;
  });
}

// A window smaller than the screen redraws each of its rows from the one
// screen row it shows.
TEST(ChangedAreas, AShrunkRedrawFromKeptRowsShowsTheShrunkFrame) {
  FrameSource source;
  std::mt19937 rng(9);
  for (uint8_t& p : source.pixels) p = uint8_t(rng() % 16);
  source.view.pointer_visible = true;
  source.view.pointer_x = 300;
  source.view.pointer_y = 231;
  common::ChangedAreas changed;
  changed.next(source.frame(false));
  constexpr int width = 500, height = 333;
  std::vector<uint32_t> line(W), from_frame(width), from_kept(width);
  std::vector<uint8_t> row(W);
  for (int dy = 0; dy < height; ++dy) {
    const int y = common::shrunk_source_row(dy, height);
    common::render_shrunk_line(source.view, y, width, line.data(), from_frame.data());
    common::render_shrunk_line(changed.kept_rows(y, y + 1, row.data()), 0, width, line.data(),
                               from_kept.data());
    ASSERT_EQ(from_kept, from_frame) << "row " << dy;
  }
}

TEST(ChangedAreas, BeforeAnyFrameTheKeptPictureIsBlack) {
  common::ChangedAreas changed;
  EXPECT_EQ(redrawn_in_bands(changed, 16), std::vector<uint32_t>(N, 0xFF000000u));
}

TEST(ChangedAreas, AFrameWhoseCopyIsNotThePreviousPresentIsDrawnWhole) {
  FrameSource source;
  common::ChangedAreas changed;
  std::vector<uint8_t> presented(machine::packed_screen_bytes, 0);
  machine::FrameView frame = source.frame(false);
  frame.kept_packed = presented.data();
  changed.next(frame);
  source.pixels[100 * W + 40] = 3;
  frame = source.frame(false);
  frame.kept_packed = presented.data();
  frame.kept_is_previous = true;
  const std::vector<common::Area> one{{40, 100, 41, 101}};
  EXPECT_EQ(changed.next(frame), one);
  machine::pack_pixels(source.pixels.data(), presented.data(), N);
  source.pixels[200 * W + 40] = 3;
  frame = source.frame(false);
  frame.kept_packed = presented.data();
  frame.kept_is_previous = false;  // the copy last went to another machine
  const std::vector<common::Area> whole{{0, 0, W, H}};
  EXPECT_EQ(changed.next(frame), whole);
}

TEST(ChangedAreas, FindsTheBoxesOfWhatChanged) {
  FrameSource source;
  common::ChangedAreas changed;
  changed.next(source.frame(false));  // the first frame: whole
  source.pixels[100 * W + 40] = 3;    // tile (1, 6)
  source.pixels[101 * W + 70] = 3;    // tile (2, 6): one box with it
  source.pixels[300 * W + 639] = 5;   // tile (19, 18)
  source.pixels[290 * W + 600] = 5;   // tile (18, 18), rows apart: a box of its own
  source.pixels[303 * W + 577] = 5;
  const std::vector<common::Area> areas = changed.next(source.frame(false));
  const std::vector<common::Area> expected{{40, 100, 71, 102}, {577, 290, 601, 304}, {639, 300, 640, 301}};
  const std::vector<common::Area> whole{{0, 0, W, H}};
  EXPECT_EQ(areas, expected);
  EXPECT_TRUE(changed.next(source.frame(false)).empty());
  source.view.colours[2][0] = 1;  // a colour: everything
  EXPECT_EQ(changed.next(source.frame(true)), whole);
  changed.forget();
  EXPECT_EQ(changed.next(source.frame(false)), whole);
}

TEST(ChangedAreas, APointerMoveRedrawsWhereItWasAndWhereItIs) {
  FrameSource source;
  common::ChangedAreas changed;
  source.view.pointer_visible = true;
  source.view.pointer_x = 30;  // across tiles 0 and 1
  source.view.pointer_y = 100;
  changed.next(source.frame(false));
  source.view.pointer_x = 630;  // clipped at the right edge
  source.view.pointer_y = 200;
  const std::vector<common::Area> areas = changed.next(source.frame(false));
  const std::vector<common::Area> expected{
      {30, 100, 30 + common::pointer_width, 112},
      {30, 112, 30 + common::pointer_width, 100 + common::pointer_height},
      {630, 200, 640, 208},
      {630, 208, 640, 200 + common::pointer_height}};
  EXPECT_EQ(areas, expected);
}

}  // namespace
