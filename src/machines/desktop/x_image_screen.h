// The screen sent to an X11 window in PutImage requests, with no copy of the
// window's pixels on this side: the X server keeps the picture. Only the
// areas that changed since the last present are converted and scaled, a strip
// at a time into a small buffer. For windows SDL would draw in software.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "machines/common/changed_areas.h"
#include "machines/common/placement.h"
#include "machines/desktop/kept_screen.h"

namespace desktop {

class XImageScreen : public KeptScreen {
 public:
  // nullptr unless the window is an X11 window of a 24-bit TrueColor (or
  // DirectColor) visual with 32-bit xRGB pixels.
  static std::unique_ptr<XImageScreen> open(SDL_Window* window);
  ~XImageScreen() override;

  void present(const machine::FrameView& frame) override;
  void redraw() override;
  void resized() override { whole_ = true; }

 private:
  struct X;  // the X library's handles
  XImageScreen(SDL_Window* window, std::unique_ptr<X> x);
  void draw(const machine::FrameView& frame, const std::vector<common::Area>& areas);
  // The kept picture, whole, a band of rows at a time.
  void draw_kept();
  void put_area(const machine::FrameView& view, const common::Area& area, const common::Placement& p,
                int scale);
  // frame: the frame being presented, or nullptr for the kept picture.
  void put_shrunk(const machine::FrameView* frame, const common::Placement& p);
  void fill_borders(const common::Placement& p, int width, int height);
  void put(int width, int height, int x, int y);
  // The requests made go to the X server.
  void send();

  SDL_Window* window_;
  std::unique_ptr<X> x_;
  common::ChangedAreas changed_;
  std::vector<uint32_t> strip_;
  std::vector<uint32_t> line_;
  bool whole_ = true;  // the next present draws the window whole
};

}  // namespace desktop
