// The screen drawn straight into an SDL window's own surface, with no
// renderer: only the areas that changed since the last present are
// converted, scaled by a whole number into the surface and sent to the
// display as rectangles. For windows SDL's software renderer would draw.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "machine/machine.h"
#include "machines/common/area.h"
#include "machines/common/changed_areas.h"
#include "machines/common/placement.h"
#include "machines/desktop/kept_screen.h"

namespace desktop {

class SurfaceScreen : public KeptScreen {
 public:
  // nullptr when the window's surface is not 32-bit xRGB.
  static std::unique_ptr<SurfaceScreen> open(SDL_Window* window);

  void present(const machine::FrameView& frame) override;
  void redraw() override;
  // The next draw makes the surface anew.
  void resized() override { stale_ = true; }

 private:
  explicit SurfaceScreen(SDL_Window* window);
  // The surface to draw into; a new one is cleared to black and drawn whole.
  SDL_Surface* surface();
  void draw(const machine::FrameView& frame, const std::vector<common::Area>& areas);
  // The kept picture, whole, a band of rows at a time.
  void draw_kept();
  // frame: the frame being presented, or nullptr for the kept picture.
  void draw_shrunk(const machine::FrameView* frame, SDL_Surface* s, const common::Placement& p);

  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  bool stale_ = true;
  bool whole_ = true;  // the next update sends the whole surface
  common::ChangedAreas changed_;
  std::vector<uint32_t> line_;
  std::vector<SDL_Rect> rects_;
};

}  // namespace desktop
