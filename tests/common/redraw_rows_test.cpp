// A picture kept between presents and redrawn only in the rows RedrawRows
// names must equal the whole frame rendered afresh, pointer included.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "machine/machine.h"
#include "machines/common/redraw_rows.h"
#include "machines/common/render_frame.h"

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
    // The view borrows the vector's buffer, so tests write into pixels in place. Resizing the
    // vector or copying the struct would leave the view pointing at the wrong storage.
    view.pixels = pixels.data();
    // Sixteen different greys from 0 to 60, within the six bits of a channel, so a pixel drawn
    // with a wrong index shows up in the comparison.
    for (int i = 0; i < 16; ++i) view.colours[i][0] = view.colours[i][1] = view.colours[i][2] = uint8_t(i * 4);
  }

  // Trims equal rows from both ends, which gives one half-open range: a change in row 5 alone
  // gives 5 to 6, and changes in rows 5 and 90 give 5 to 91. With no change top runs to H and the
  // range is empty. A colour change alters the look of unchanged indices, so it reports the whole
  // screen.
  const machine::FrameView& frame(bool colours_changed) {
    int top = 0, bottom = H;
    if (!colours_changed) {
      auto same = [&](int y) { return std::memcmp(&pixels[y * W], &last[y * W], W) == 0; };
      while (top < H && same(top)) ++top;
      while (bottom > top && same(bottom - 1)) --bottom;
    }
    view.changed_top = top;
    view.changed_bottom = bottom;
    // Copied after the comparison, and after a colour change too, so that the next call compares
    // with the frame just handed out.
    last = pixels;
    return view;
  }
};

TEST(RedrawRows, TheFirstFrameAndOneAfterForgetAreRedrawnWhole) {
  FrameSource source;
  common::RedrawRows redraw;
  // Only row 0 differs from the last frame, yet the first call must name all rows, because the
  // kept picture holds nothing yet.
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

// The pixels stay the same, so both spans come from the pointer alone: the old rows to wipe the
// arrow, the new ones to draw it. The arrow is 19 rows tall, hence 100 to 119 and 300 to 319.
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

TEST(RedrawRows, KeptPictureFollowsRandomFrames) {
  FrameSource source;
  common::RedrawRows redraw;
  // The fill has a top byte other than FF, so a row the first step failed to draw could not match
  // the opaque fresh picture.
  std::vector<uint32_t> kept(N, 0x12345678u), fresh(N);
  // A fixed seed repeats the same steps in each run, so the step number in a failure message can
  // be reached again.
  std::mt19937 rng(3);
  for (int step = 0; step < 400; ++step) {
    const int kind = int(rng() % 6);
    bool colours_changed = false;
    if (kind <= 2) {  // a few rows of new pixels
      int y = int(rng() % H), rows = 1 + int(rng() % 30);
      for (int r = y; r < std::min(H, y + rows); ++r)
        for (int x = int(rng() % W); x < W; x += 1 + int(rng() % 50)) source.pixels[r * W + x] = uint8_t(rng() % 16);
    } else if (kind == 3) {  // the pointer moves, shows or hides
      // Positions run from 20 before the screen to 19 past its far edge, so the arrow is also cut
      // at the edges or wholly outside.
      source.view.pointer_x = int(rng() % (W + 40)) - 20;
      source.view.pointer_y = int(rng() % (H + 40)) - 20;
      if (rng() % 4 == 0) source.view.pointer_visible = !source.view.pointer_visible;
    } else if (kind == 4) {
      source.view.colours[rng() % 16][rng() % 3] = uint8_t(rng() % 64);
      // The indices are untouched here, so comparing rows would find nothing; the flag is what
      // makes the frame report its new colours.
      colours_changed = true;
    }  // kind 5: nothing changes
    const machine::FrameView& frame = source.frame(colours_changed);
    common::RowSpans spans = redraw.next(frame);
    for (int i = 0; i < spans.count; ++i) {
      if (i > 0) {
        // Strictly less: spans come from top to bottom and neither overlap nor touch, so
        // neighbouring ranges have to arrive merged into one.
        ASSERT_LT(spans.span[i - 1].bottom, spans.span[i].top);
      }
      common::render_rows(frame, kept.data(), spans.span[i].top, spans.span[i].bottom);
    }
    common::render_frame(frame, fresh.data());
    ASSERT_EQ(kept, fresh) << "after step " << step << " (kind " << kind << ")";
  }
}

}  // namespace
