// The rows a machine must redraw when it keeps its last picture (a texture, a
// window surface) between presents: the rows the frame names as changed, and
// the rows the pointer covered in the last picture and covers in this one.
#pragma once

#include "machine/machine.h"

namespace common {

struct RowSpan {
  int top = 0;
  int bottom = 0;  // one past the last row
};

// Up to three spans, top down, neither overlapping nor touching.
struct RowSpans {
  RowSpan span[3];
  int count = 0;
  int rows() const;
};

class RedrawRows {
 public:
  // What to redraw for this frame, given what was drawn for the previous one.
  RowSpans next(const machine::FrameView& frame);
  // The kept picture is gone (a new texture or surface): everything next time.
  void forget() { known_ = false; }

 private:
  bool known_ = false;
  // The pointer in the kept picture.
  bool pointer_visible_ = false;
  int pointer_x_ = 0;
  int pointer_y_ = 0;
};

}  // namespace common
