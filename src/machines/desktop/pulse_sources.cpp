#include "machines/desktop/pulse_sources.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <algorithm>
#include <memory>

namespace desktop {

namespace {

using Clock = std::chrono::steady_clock;

struct Query {
  PulseSources result;
  std::string default_sink;
  bool server_done = false, sources_done = false, sink_done = false;
};

void on_server(pa_context*, const pa_server_info* info, void* user) {
  auto* q = static_cast<Query*>(user);
  if (info != nullptr) {
    if (info->default_source_name != nullptr) q->result.default_source = info->default_source_name;
    if (info->default_sink_name != nullptr) q->default_sink = info->default_sink_name;
  }
  q->server_done = true;
}

void on_source(pa_context*, const pa_source_info* info, int eol, void* user) {
  auto* q = static_cast<Query*>(user);
  if (eol != 0) {
    q->sources_done = true;
    return;
  }
  if (info != nullptr && info->name != nullptr)
    q->result.sources.push_back({info->name, info->description != nullptr ? info->description : ""});
}

void on_sink(pa_context*, const pa_sink_info* info, int eol, void* user) {
  auto* q = static_cast<Query*>(user);
  if (eol != 0) {
    q->sink_done = true;
    return;
  }
  if (info != nullptr && info->monitor_source_name != nullptr)
    q->result.default_sink_monitor = info->monitor_source_name;
}

struct Loop {
  std::unique_ptr<pa_mainloop, void (*)(pa_mainloop*)> mainloop{pa_mainloop_new(), pa_mainloop_free};
  std::unique_ptr<pa_context, void (*)(pa_context*)> context{nullptr, pa_context_unref};
  Clock::time_point end;

  // Runs the loop until done() or the deadline; false at the deadline or on a failure.
  template <typename Done>
  bool run_until(Done done) {
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      const pa_context_state_t state = pa_context_get_state(context.get());
      if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) return false;
      if (pa_mainloop_prepare(mainloop.get(), static_cast<int>(left)) < 0 ||
          pa_mainloop_poll(mainloop.get()) < 0 || pa_mainloop_dispatch(mainloop.get()) < 0)
        return false;
    }
    return true;
  }
};

bool finish(pa_operation* operation) {
  if (operation == nullptr) return false;
  pa_operation_unref(operation);
  return true;
}

}  // namespace

bool query_pulse_sources(PulseSources& out, std::chrono::milliseconds deadline) {
  Loop loop;
  loop.end = Clock::now() + deadline;
  if (loop.mainloop == nullptr) return false;
  loop.context.reset(pa_context_new(pa_mainloop_get_api(loop.mainloop.get()), "tormeld"));
  if (loop.context == nullptr) return false;
  pa_context* c = loop.context.get();
  if (pa_context_connect(c, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  Query q;
  const bool ok = loop.run_until([c] { return pa_context_get_state(c) == PA_CONTEXT_READY; }) &&
                  finish(pa_context_get_server_info(c, on_server, &q)) &&
                  finish(pa_context_get_source_info_list(c, on_source, &q)) &&
                  loop.run_until([&q] { return q.server_done && q.sources_done; }) &&
                  (q.default_sink.empty() ||
                   (finish(pa_context_get_sink_info_by_name(c, q.default_sink.c_str(), on_sink, &q)) &&
                    loop.run_until([&q] { return q.sink_done; })));
  pa_context_disconnect(c);
  if (ok) out = q.result;
  return ok;
}

std::string sdl_name_of(const std::vector<PulseSource>& sources, const std::string& name) {
  const auto it =
      std::find_if(sources.begin(), sources.end(), [&](const PulseSource& s) { return s.name == name; });
  if (it == sources.end()) return {};
  const auto earlier = std::count_if(sources.begin(), it,
                                     [&](const PulseSource& s) { return s.description == it->description; });
  return earlier == 0 ? it->description : it->description + " (" + std::to_string(earlier + 1) + ")";
}

}  // namespace desktop
