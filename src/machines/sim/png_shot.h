// The screen as a 640 x 480 8-bit RGB PNG (the pointer is not drawn).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace sim {

// Rows of RGB bytes, top row first.
std::vector<uint8_t> screen_rgb(const machine::FrameView& view);

// False with a one-line reason when the file cannot be written.
bool write_png(const std::string& path, const machine::FrameView& view, std::string& error);

}  // namespace sim
