/*
 * Joins C++ to the browser: the EM_JS and EM_ASYNC_JS bodies are JavaScript run in the page, and
 * the functions in browser::page wrap them with C++ types. The async ones suspend the C++ caller
 * until their Promise settles, so other browser events can run meanwhile. Pointers arrive in
 * JavaScript as byte offsets into the heap, and are shifted right by 1, 2 or 3 to index the 16-,
 * 32- or 64-bit views.
 */
#include "machines/browser/page.h"

#include <emscripten.h>

// clang-format off
EM_ASYNC_JS(void, tm_mount_settings, (const char* folder), {
  await Module.tormeldPage.mountSettings(FS, IDBFS, UTF8ToString(folder));
});
EM_ASYNC_JS(void, tm_store_settings, (), {
  await Module.tormeldPage.storeSettings();
});
EM_JS(double, tm_now_ms, (), { return performance.now(); });
EM_ASYNC_JS(void, tm_wait, (double timeout_ms, double samples_wanted), {
  await Module.tormeldPage.wait(timeout_ms, samples_wanted);
});
EM_JS(void, tm_wake, (), { Module.tormeldPage.wake(); });
// An empty reason means success and gives 1; otherwise stringToUTF8 writes the reason, cut to
// error_size bytes with its terminating zero, and the result is 0.
EM_ASYNC_JS(int, tm_open_capture, (char* error, int error_size), {
  const reason = await Module.tormeldPage.openCapture();
  if (reason === "") return 1;
  stringToUTF8(reason, error, error_size);
  return 0;
});
EM_JS(void, tm_close_capture, (), { Module.tormeldPage.closeCapture(); });
EM_JS(int, tm_capture_lost, (), { return Module.tormeldPage.capture.lost ? 1 : 0; });
EM_JS(double, tm_capture_rate, (), { return Module.tormeldPage.capture.sampleRate; });
// subarray makes views, not copies, so takeSamples can write straight into the C++ buffers; aux
// spans 2 * max values for its left, right pairs.
EM_JS(int, tm_take_samples, (int16_t* mic, int16_t* aux, int max), {
  return Module.tormeldPage.takeSamples(HEAP16.subarray(mic >> 1, (mic >> 1) + max),
                                        HEAP16.subarray(aux >> 1, (aux >> 1) + 2 * max));
});
// A row is 640 * 4 = 2560 bytes, so top 10 and bottom 12 select bytes 25600 to 30719.
EM_JS(void, tm_draw, (const uint8_t* rgba, int top, int bottom), {
  Module.tormeldPage.draw(HEAPU8.subarray(rgba + top * 640 * 4, rgba + bottom * 640 * 4), top, bottom);
});
EM_JS(void, tm_canvas_box, (double* box), {
  const r = Module.tormeldPage.canvasBox();
  HEAPF64[box >> 3] = r.left;
  HEAPF64[(box >> 3) + 1] = r.top;
  HEAPF64[(box >> 3) + 2] = r.width;
  HEAPF64[(box >> 3) + 3] = r.height;
});
// The order of f[0] to f[6] must match the fields array in report_frame(). Array.from copies the
// values out, so the report does not change when C++ reuses the memory; the 48 colour bytes are 16
// colours of 3 and go as a view.
EM_JS(void, tm_report_frame, (double frame, double t_ms, const int* fields, const int16_t* bands,
                              const int16_t* bars, const uint8_t* bg, const uint8_t* colours), {
  const f = HEAP32.subarray(fields >> 2, (fields >> 2) + 7);
  Module.tormeldPage.report({
    frame: frame, t_ms: t_ms, mode: f[0], menu: f[1], help: f[2],
    bands: Array.from(HEAP16.subarray(bands >> 1, (bands >> 1) + 14)),
    bars: Array.from(HEAP16.subarray(bars >> 1, (bars >> 1) + 14)),
    bg: Array.from(HEAPU8.subarray(bg, bg + 3)),
    clip: f[3], windfunc: f[4], ys: f[5], bar_range: f[6]
  }, HEAPU8.subarray(colours, colours + 48));
});
EM_JS(void, tm_program_ended, (int status), { Module.tormeldPage.ended(status); });
// Five values, in the order url_settings() unpacks them.
EM_JS(void, tm_url_settings, (int* out), {
  const s = window.tormeld.url_settings;
  HEAP32.set([s.mode, s.range, s.sensitivity, s.menu, s.auto ? 1 : 0], out >> 2);
});
EM_JS(int, tm_colour_zero, (), { return Module.tormeldPage.colourZero(); });
// clang-format on

namespace browser::page {

void mount_settings(const char* folder) { tm_mount_settings(folder); }
void store_settings() { tm_store_settings(); }
double now_ms() { return tm_now_ms(); }
void wait(double timeout_ms, std::size_t samples_wanted) { tm_wait(timeout_ms, double(samples_wanted)); }
void wake() { tm_wake(); }
UrlSettings url_settings() {
  int v[5] = {};
  tm_url_settings(v);
  return UrlSettings{v[0], v[1], v[2],
                     v[3] == 0   ? UrlSettings::Menu::as_saved
                     : v[3] == 1 ? UrlSettings::Menu::hidden
                                 : UrlSettings::Menu::shown,
                     v[4] != 0};
}
int colour_zero() { return tm_colour_zero(); }

bool open_capture(std::string& error) {
  char reason[256] = {};
  if (tm_open_capture(reason, sizeof reason) != 0) return true;
  error = reason;
  return false;
}

void close_capture() { tm_close_capture(); }
bool capture_lost() { return tm_capture_lost() != 0; }
double capture_rate() { return tm_capture_rate(); }

std::size_t take_samples(int16_t* mic, int16_t* aux, std::size_t max) {
  return static_cast<std::size_t>(tm_take_samples(mic, aux, static_cast<int>(max)));
}

void draw(const uint8_t* rgba, int top, int bottom) { tm_draw(rgba, top, bottom); }

CanvasBox canvas_box() {
  double box[4];
  tm_canvas_box(box);
  return CanvasBox{box[0], box[1], box[2], box[3]};
}

void report_frame(uint64_t frame, const machine::FrameReport& report, const machine::FrameView& view) {
  const int fields[7] = {report.mode,     report.menu, report.help,     report.clip,
                         report.windfunc, report.ys,   report.bar_range};
  // frame crosses as a double, which is exact up to 2^53.
  tm_report_frame(double(frame), double(report.begin_us / 1000), fields, report.bands, report.bars, report.bg,
                  &view.colours[0][0]);
}

void program_ended(int status) { tm_program_ended(status); }

}  // namespace browser::page
