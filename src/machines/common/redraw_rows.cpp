/*
 * Works out which rows to repaint from the frame's changed rows and the rows of the old and new
 * pointer. clipped() bounds a span to the screen and add() keeps the set sorted and merged. next()
 * remembers this frame's pointer for the following call, so it must see the frames in the order
 * they are drawn.
 */
#include "machines/common/redraw_rows.h"

#include <algorithm>

#include "machines/common/pointer.h"

namespace common {

namespace {

constexpr int H = machine::screen_height;

RowSpan clipped(int top, int bottom) {
  top = std::clamp(top, 0, H);
  // Never above top, so a span off the screen comes out empty and add() ignores it.
  bottom = std::clamp(bottom, top, H);
  return {top, bottom};
}

RowSpan pointer_rows(bool visible, int y) { return visible ? clipped(y, y + pointer_height) : RowSpan{}; }

// Adds a span, merging it with any it overlaps or touches; keeps the order.
void add(RowSpans& spans, RowSpan s) {
  if (s.top >= s.bottom) return;
  RowSpans out;
  bool placed = false;
  for (int i = 0; i < spans.count; ++i) {
    const RowSpan t = spans.span[i];
    // Strictly less, so touching spans merge: 10..20 and 20..30 become 10..30.
    if (t.bottom < s.top) {
      out.span[out.count++] = t;
    } else if (s.bottom < t.top) {
      if (!placed) out.span[out.count++] = s;
      placed = true;
      out.span[out.count++] = t;
    } else {
      s = {std::min(s.top, t.top), std::max(s.bottom, t.bottom)};
    }
  }
  if (!placed) out.span[out.count++] = s;
  spans = out;
}

}  // namespace

int RowSpans::rows() const {
  int n = 0;
  for (int i = 0; i < count; ++i) n += span[i].bottom - span[i].top;
  return n;
}

RowSpans RedrawRows::next(const machine::FrameView& frame) {
  RowSpans spans;
  if (!known_) {
    add(spans, {0, H});
  } else {
    add(spans, clipped(frame.changed_top, frame.changed_bottom));
    if (frame.pointer_visible != pointer_visible_ || frame.pointer_x != pointer_x_ ||
        frame.pointer_y != pointer_y_) {
      // The old rows wipe the arrow and the new ones draw it; with the changed rows that makes at
      // most three spans, all that RowSpans can hold.
      add(spans, pointer_rows(pointer_visible_, pointer_y_));
      add(spans, pointer_rows(frame.pointer_visible, frame.pointer_y));
    }
  }
  known_ = true;
  pointer_visible_ = frame.pointer_visible;
  pointer_x_ = frame.pointer_x;
  pointer_y_ = frame.pointer_y;
  return spans;
}

}  // namespace common
