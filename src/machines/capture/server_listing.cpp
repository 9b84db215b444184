/*
 * Asks the sound server for its defaults, sources and playing streams in one blocking call, and
 * turns the answer into text or an error message. The requests go out together once the connection
 * is ready. Each reply fills a shared Query and lowers its pending count, and the loop runs until
 * that count is zero or the deadline passes. The default sink's monitor takes a second round,
 * because its request needs the sink name that the first round brings. The text functions work on
 * the finished listing alone.
 */
#include "machines/capture/server_listing.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <algorithm>
#include <memory>

#include "machines/common/quoted.h"

namespace capture {

namespace {

using Clock = std::chrono::steady_clock;

// Building a std::string from a null pointer is undefined, and libpulse gives null for properties
// a stream lacks, so null becomes empty.
std::string text_of(const char* s) { return s != nullptr ? s : ""; }

// Lives on list_server's stack while the callbacks hold its address. pending counts requests sent
// whose final reply has not come.
struct Query {
  ServerListing result;
  std::string default_sink;
  int pending = 0;
};

// This request gets a single reply without an end marker, so the count drops on every call, also
// when info is null because the request failed.
void on_server(pa_context*, const pa_server_info* info, void* user) {
  auto* q = static_cast<Query*>(user);
  if (info != nullptr) {
    q->result.default_source = text_of(info->default_source_name);
    q->default_sink = text_of(info->default_sink_name);
  }
  --q->pending;
}

// Runs once per source, then once more with eol nonzero and no source. Only that last call counts
// as the answer; an error (negative eol) ends the list the same way.
void on_source(pa_context*, const pa_source_info* info, int eol, void* user) {
  auto* q = static_cast<Query*>(user);
  if (eol != 0) {
    --q->pending;
    return;
  }
  if (info != nullptr && info->name != nullptr)
    q->result.sources.push_back(
        {info->name, text_of(info->description), info->monitor_of_sink != PA_INVALID_INDEX});
}

void on_sink(pa_context*, const pa_sink_info* info, int eol, void* user) {
  auto* q = static_cast<Query*>(user);
  if (eol != 0) {
    --q->pending;
    return;
  }
  if (info != nullptr) q->result.default_sink_monitor = text_of(info->monitor_source_name);
}

void on_sink_input(pa_context*, const pa_sink_input_info* info, int eol, void* user) {
  auto* q = static_cast<Query*>(user);
  if (eol != 0) {
    --q->pending;
    return;
  }
  if (info == nullptr) return;
  PlayingApp app{text_of(pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_NAME)),
                 text_of(pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY))};
  // An app: pattern matches by name or binary, so a stream with neither could not be chosen.
  // listing_text also relies on one of the two being present.
  if (app.name.empty() && app.binary.empty()) return;
  auto& apps = q->result.apps;
  // A player with three streams arrives three times but is listed once.
  if (std::none_of(apps.begin(), apps.end(),
                   [&](const PlayingApp& a) { return a.name == app.name && a.binary == app.binary; }))
    apps.push_back(app);
}

// Members are destroyed in reverse order: the context is released before the main loop it runs on.
struct Loop {
  std::unique_ptr<pa_mainloop, void (*)(pa_mainloop*)> mainloop{pa_mainloop_new(), pa_mainloop_free};
  std::unique_ptr<pa_context, void (*)(pa_context*)> context{nullptr, pa_context_unref};
  Clock::time_point end;

  // Dispatches events until done() holds; false on the deadline, a lost connection or a loop
  // error. All rounds share the one end time, so a second round gets only what the first left
  // over.
  template <typename Done>
  bool run_until(Done done) {
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - Clock::now()).count();
      // Must come before the prepare call, where a negative timeout means waiting forever.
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

// Dropping our reference does not cancel the request, as the context keeps its own. Counting after
// sending is early enough, because replies are only dispatched inside run_until on this same
// thread.
bool sent(pa_operation* operation, Query& q) {
  if (operation == nullptr) return false;
  pa_operation_unref(operation);
  ++q.pending;
  return true;
}

}  // namespace

// out is written only on success; after a failure it keeps its old contents.
bool list_server(ServerListing& out, std::chrono::milliseconds deadline) {
  Loop loop;
  loop.end = Clock::now() + deadline;
  if (loop.mainloop == nullptr) return false;
  loop.context.reset(pa_context_new(pa_mainloop_get_api(loop.mainloop.get()), "tormeld"));
  if (loop.context == nullptr) return false;
  pa_context* c = loop.context.get();
  if (pa_context_connect(c, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  Query q;
  const auto all_answered = [&q] { return q.pending == 0; };
  // The chain stops at the first failure, so nothing is requested before the context is ready.
  bool ok = loop.run_until([c] { return pa_context_get_state(c) == PA_CONTEXT_READY; }) &&
            sent(pa_context_get_server_info(c, on_server, &q), q) &&
            sent(pa_context_get_source_info_list(c, on_source, &q), q) &&
            sent(pa_context_get_sink_input_info_list(c, on_sink_input, &q), q) &&
            loop.run_until(all_answered);
  // Without a default sink the listing still succeeds, with default_sink_monitor left empty.
  if (ok && !q.default_sink.empty())
    ok = sent(pa_context_get_sink_info_by_name(c, q.default_sink.c_str(), on_sink, &q), q) &&
         loop.run_until(all_answered);
  // q is destroyed before loop, so outstanding requests are cancelled here, while their callbacks'
  // target still exists.
  pa_context_disconnect(c);
  if (ok) out = q.result;
  return ok;
}

std::string listing_text(const ServerListing& listing) {
  using common::printable;
  std::string inputs, monitors, apps;
  std::string default_mic = "(none)", default_aux = "(none)";
  for (std::size_t i = 0; i < listing.sources.size(); ++i) {
    const std::string name = printable(listed_name(listing.sources, i));
    (listing.sources[i].monitor ? monitors : inputs) += "  " + name + "\n";
    // Defaults are matched by server name, since descriptions can repeat. With no match the text
    // stays "(none)".
    if (listing.sources[i].name == listing.default_source) default_mic = name;
    if (listing.sources[i].name == listing.default_sink_monitor) default_aux = name;
  }
  for (const PlayingApp& app : listing.apps) {
    const std::string& first = app.name.empty() ? app.binary : app.name;
    apps += "  app:" + printable(first);
    // The binary is offered as a second spelling only when it adds something: name "Firefox" with
    // binary "firefox-bin" shows both.
    if (!app.name.empty() && !app.binary.empty() && app.binary != app.name)
      apps += "  (or app:" + printable(app.binary) + ")";
    apps += "\n";
  }
  const auto section = [](const std::string& lines) {
    return lines.empty() ? std::string("  (none)\n") : lines;
  };
  return "Capture devices (--mic, --aux):\n" + section(inputs) + "Output monitors (--aux, --mic):\n" +
         section(monitors) + "Applications playing (--aux app:NAME, --mic app:NAME):\n" + section(apps) +
         "Default Mic: " + default_mic + "\nDefault Aux: " + default_aux + "\n";
}

// Only a device can be refused; every other kind passes without a look at the listing.
std::string check_source(const Source& source, const ServerListing& listing, const std::string& program) {
  if (source.kind != Source::Kind::device || !find_source(listing.sources, source.name).empty()) return {};
  return "no capture device '" + common::printable(source.name) + "' (see " + program + " --list-devices)";
}

}  // namespace capture
