// Which SDL renderer shows the screen, and the texture format it is fed.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace desktop {

// The first renderer SDL offers, unless OpenGL would rasterise on the CPU
// (Mesa's llvmpipe, softpipe or swrast: Xvfb, remote X, no GPU driver): then
// nullptr with software set, and the window is best drawn in software, which
// costs a small fraction of that. A renderer named in SDL_RENDER_DRIVER is
// always kept. nullptr with software set also when none can be made.
SDL_Renderer* create_renderer(SDL_Window* window, bool& software);

// SDL's software renderer, drawing into the window's surface.
SDL_Renderer* create_software_renderer(SDL_Window* window);

// Whether the renderer is SDL's software renderer.
bool draws_in_software(SDL_Renderer* renderer);

// ARGB8888, or the window's own XRGB8888 where the software renderer draws
// into the window surface: the same pixel values, copied instead of converted.
uint32_t texture_format(SDL_Window* window, SDL_Renderer* renderer);

}  // namespace desktop
