/*
 * Decides between an SDL renderer and drawing in software, by two tests around the creation of the
 * renderer. The first asks the X server before any renderer exists; the second asks the finished
 * OpenGL renderer for its driver's name, and drops it if that is a CPU rasteriser. A null result
 * with software set tells the caller to draw some other way, for which create_software_renderer is
 * one choice.
 */
#include "machines/desktop/renderer_choice.h"

#include <SDL_syswm.h>

#include <cstring>
#include <initializer_list>

namespace desktop {

namespace {

// An X server without direct rendering (neither DRI3 nor DRI2) leaves Mesa's
// OpenGL to rasterise on the CPU. Asked before any OpenGL library is loaded.
bool x11_without_direct_rendering(SDL_Window* window) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return false;
  SDL_SysWMinfo info;
  // SDL reads the version from the structure to know its layout, so it has to be filled in before
  // the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  void* xlib = SDL_LoadObject("libX11.so.6");  // already loaded by SDL
  if (xlib == nullptr) return false;
  using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
  auto query = reinterpret_cast<QueryExtension>(SDL_LoadFunction(xlib, "XQueryExtension"));
  // Stays true when the function cannot be found, so an unanswered question does not rule OpenGL
  // out.
  bool direct = true;
  if (query != nullptr) {
    int opcode = 0, event = 0, error = 0;
    direct = query(info.info.x11.display, "DRI3", &opcode, &event, &error) != 0 ||
             query(info.info.x11.display, "DRI2", &opcode, &event, &error) != 0;
  }
  SDL_UnloadObject(xlib);
  return !direct;
}

// An OpenGL renderer whose driver is one of Mesa's CPU rasterisers.
bool rasterises_on_cpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0) return false;
  // Six characters are compared so that "opengles2" is matched as well as "opengl".
  if (info.name == nullptr || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  // glGetString answers for the current context, which is why this runs right after the renderer
  // was made.
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  constexpr unsigned gl_renderer = 0x1F01;
  const char* name = reinterpret_cast<const char*>(get_string(gl_renderer));
  if (name == nullptr) return false;
  for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
    if (std::strstr(name, cpu) != nullptr) return true;
  return false;
}

}  // namespace

SDL_Renderer* create_software_renderer(SDL_Window* window) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

SDL_Renderer* create_renderer(SDL_Window* window, bool& software) {
  software = false;
  // SDL_GetHint also sees the environment variable SDL_RENDER_DRIVER. A driver named there skips
  // both tests, even if it draws on the CPU.
  const bool chosen_by_user = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  if (!chosen_by_user && x11_without_direct_rendering(window)) {
    software = true;
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer != nullptr && !chosen_by_user && rasterises_on_cpu(renderer)) {
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
  }
  // Covers both a renderer dropped just above and one that SDL could not make.
  software = renderer == nullptr;
  return renderer;
}

bool draws_in_software(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

uint32_t texture_format(SDL_Window* window, SDL_Renderer* renderer) {
  if (draws_in_software(renderer) && SDL_GetWindowPixelFormat(window) == SDL_PIXELFORMAT_RGB888)
    return SDL_PIXELFORMAT_RGB888;
  return SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace desktop
