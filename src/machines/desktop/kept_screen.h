// A window's picture kept by the window itself (its own surface, or the X
// server's copy): each present sends only what changed since the last one.
#pragma once

#include "machine/machine.h"

namespace desktop {

class KeptScreen {
 public:
  virtual ~KeptScreen() = default;
  virtual void present(const machine::FrameView& frame) = 0;
  // Shows the last picture again, whole (an expose, a new size).
  virtual void redraw() = 0;
  // The window changed size: the next present draws it whole.
  virtual void resized() = 0;
};

}  // namespace desktop
