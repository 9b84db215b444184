// The desktop program (placeholder until the SDL2 machine lands).
#include <cstdio>

int main() {
  std::puts("tormeld: the desktop machine is not built yet; use tormeld-sim");
  return 0;
}
