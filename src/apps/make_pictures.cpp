// Draws the title and closing pictures (placeholder until the viewer lands).
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  for (const char* name : {"kvimo1.dat", "kvimo2.dat"}) {
    std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!f) return 1;
    std::fclose(f);
  }
  return 0;
}
