// The self-displaying pictures' viewer: shows a picture on pc::screen() with
// the switches /Wnn (hold nn seconds, 5 without it), /KEY (a waiting key ends
// the hold early and stays waiting), /FAD (fade in and out) and /DIS (stay in
// graphics mode afterwards instead of returning to text mode).
#pragma once

#include <string>
#include <vector>

#include "pc/picture.h"

namespace pc {

struct ViewerSwitches {
  int hold_seconds = 5;
  bool key_ends_hold = false;
  bool fade = false;
  bool stay_in_graphics = false;
};

// Unknown switches are ignored; letters may be in either case.
ViewerSwitches parse_viewer_switches(const std::vector<std::string>& switches);

// Shows the picture centred on a black screen and returns the exit status 0.
int show_picture(PictureFile& file, const ViewerSwitches& switches);

}  // namespace pc
