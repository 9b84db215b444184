/*
 * Records two inputs from a PulseAudio server on a thread of its own and passes them on in step.
 * Once connected, a chain of server queries finds the devices or application streams to open;
 * their read callbacks go through heard() and push() to the joiner, which calls deliver. A timer
 * supplies zeros for an input that is quiet, and another one retries whatever could not be opened.
 * The thread holds the Client's mutex except while it waits in poll_paced(), so stop() and
 * status() take that mutex to touch shared state.
 */
#include "machines/capture/pulse_capture.h"

#include <pthread.h>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop-api.h>
#include <pulse/mainloop.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>
#include <signal.h>
#include <sys/poll.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "machine/machine.h"
#include "machines/common/input_joiner.h"

namespace capture {

namespace {

constexpr std::size_t max_pending = 4 * PulseCapture::block;  // per stream, while mixing
constexpr uint64_t max_silence = machine::capture_rate;       // caught up at most one second at a time
constexpr uint64_t packet_late_us = 1000;                     // a packet this late still finds the wait over

std::string text_of(const char* s) { return s != nullptr ? s : ""; }

// time_restart takes an absolute time, hence the current time plus the delay. Restarting replaces
// the event's earlier deadline, so a timer armed twice fires once, at the later request's time.
void arm(pa_mainloop_api* api, pa_time_event* event, uint64_t delay_us) {
  timeval tv;
  pa_gettimeofday(&tv);
  pa_timeval_add(&tv, delay_us);
  api->time_restart(event, &tv);
}

}  // namespace

// All that the capture thread touches. It is owned through a shared_ptr so that stop() can leave
// it alive for a thread that does not end. libpulse gets raw pointers to the Client, its Streams
// and its AppLookups as callback data, so none of them may move or be freed while a callback can
// still come.
struct PulseCapture::Client {
  using Clock = std::chrono::steady_clock;
  struct Input;
  struct Stream {
    Client* client = nullptr;
    Input* input = nullptr;
    pa_stream* stream = nullptr;
    uint32_t sink_input = PA_INVALID_INDEX;  // the application stream recorded, for app: inputs
    // Used only while the input has more than one stream; mix() takes blocks from it.
    std::vector<int16_t> pending;
    // Set by the callbacks that learn of the loss; sweep() does the freeing.
    bool dead = false;
  };
  struct Input {
    bool aux = false;
    Source source;
    bool present = true;  // false: Aux off
    // Held by pointer because each Stream's address is its callbacks' data: the vector may grow or
    // be reordered without moving the Stream itself.
    std::vector<std::unique_ptr<Stream>> streams;
    pa_usec_t last_heard = 0;
    bool quiet = true;
    // The silence owed is counted from here: the time since quiet_from times the rate, less
    // quiet_sent. Counting from a fixed start keeps rounding from adding up over many blocks.
    pa_usec_t quiet_from = 0;
    uint64_t quiet_sent = 0;
    std::size_t into_block = 0;  // samples of the block being filled
    std::size_t packet = 0;      // samples the server sent last time
  };
  // An application stream's sink asked for, to record it from the sink's monitor.
  struct AppLookup {
    Client* client = nullptr;
    Input* input = nullptr;
    uint32_t sink_input = PA_INVALID_INDEX;
  };

  Client(Source mic_source, Source aux_source, Deliver d)
      : deliver(std::move(d)), joiner([this](const int16_t* m, const int16_t* a, std::size_t n) {
          // Checked at each delivery under the lock, so nothing reaches deliver once stop() has
          // cleared live.
          if (live) deliver(m, a, n);
        }) {
    mic.source = std::move(mic_source);
    aux.source = std::move(aux_source);
    aux.aux = true;
    aux.present = aux.source.kind != Source::Kind::none;
    joiner.set_aux_present(aux.present);
  }

  // --- on the capture thread, under the lock ----------------------------------
  void connect() {
    context = pa_context_new(api, "tormeld");
    if (context == nullptr) return retry_later();
    pa_context_set_state_callback(context, &Client::on_context_state, this);
    pa_context_set_subscribe_callback(context, &Client::on_event, this);
    // With NOAUTOSPAWN a missing server is not started from here. A failure at once goes the same
    // way as a later one: drop the context and let the retry timer connect again.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) drop_context();
  }

  void drop_streams(Input& in) {
    // The callbacks are cleared before the disconnect, which would otherwise report a state change
    // for a Stream that is about to be freed.
    for (auto& s : in.streams) {
      pa_stream_set_state_callback(s->stream, nullptr, nullptr);
      pa_stream_set_read_callback(s->stream, nullptr, nullptr);
      pa_stream_disconnect(s->stream);
      pa_stream_unref(s->stream);
    }
    in.streams.clear();
  }

  void drop_context() {
    drop_streams(mic);
    drop_streams(aux);
    if (context != nullptr) {
      pa_context_set_state_callback(context, nullptr, nullptr);
      pa_context_set_subscribe_callback(context, nullptr, nullptr);
      pa_context_disconnect(context);
      pa_context_unref(context);
      // on_retry() takes a null context as the sign to connect anew rather than to ask the server
      // again.
      context = nullptr;
    }
    // Its operations were cancelled without calling back.
    lookups.clear();
    connected = false;
    retry_later();
  }

  void retry_later() { arm(api, retry_timer, retry_us); }

  static void on_retry(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
    auto* c = static_cast<Client*>(self);
    // One timer serves two cases: no context, so connect; or a working connection where a device
    // or stream was not to be had, so run the queries again. While a connection is still being set
    // up it does nothing, since the ready state starts the queries.
    if (c->context == nullptr) return c->connect();
    if (c->connected) c->ask_server();
  }

  static void on_context_state(pa_context* context, void* self) {
    auto* c = static_cast<Client*>(self);
    switch (pa_context_get_state(context)) {
      case PA_CONTEXT_READY:
        c->connected = true;
        // Only application streams are watched for events, so that one starting later is recorded
        // too. A lost device shows through its own stream's state instead.
        pa_operation_unref(pa_context_subscribe(
            context, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK_INPUT), nullptr, nullptr));
        c->ask_server();
        break;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED:
        c->drop_context();
        break;
      default:
        break;
    }
  }

  // What the device inputs need (defaults, sources), then open what is missing.
  void ask_server() {
    // First of a chain: server info, default sink, source list, then the opening of devices. Each
    // callback issues the next request. Unreferencing the operation gives up only this reference;
    // the request still runs.
    if (pa_operation* op = pa_context_get_server_info(context, &Client::on_server, this))
      pa_operation_unref(op);
  }

  static void on_server(pa_context* context, const pa_server_info* info, void* self) {
    auto* c = static_cast<Client*>(self);
    if (info == nullptr) return c->retry_later();
    c->default_source = text_of(info->default_source_name);
    c->default_sink_monitor.clear();
    // on_source() appends, so a repeated round must begin with an empty list.
    c->sources.clear();
    // Without a default output there is no sink to ask for; calling the next step with eol = 1
    // goes straight on to the source list.
    if (info->default_sink_name == nullptr || *info->default_sink_name == '\0')
      return on_default_sink(context, nullptr, 1, self);
    if (pa_operation* op = pa_context_get_sink_info_by_name(context, info->default_sink_name,
                                                            &Client::on_default_sink, self))
      pa_operation_unref(op);
  }

  static void on_default_sink(pa_context* context, const pa_sink_info* info, int eol, void* self) {
    auto* c = static_cast<Client*>(self);
    if (eol == 0 && info != nullptr) {
      c->default_sink_monitor = text_of(info->monitor_source_name);
      return;
    }
    // The sink arrives with eol 0 and is followed by a call with eol above 0; an error gives eol
    // below 0. Both of the latter go on, so a sink that vanished in between leaves the monitor
    // name empty without stopping the chain.
    if (eol == 0) return;
    if (pa_operation* op = pa_context_get_source_info_list(context, &Client::on_source, self))
      pa_operation_unref(op);
  }

  static void on_source(pa_context* context, const pa_source_info* info, int eol, void* self) {
    auto* c = static_cast<Client*>(self);
    if (eol == 0) {
      if (info != nullptr && info->name != nullptr)
        c->sources.push_back(
            {info->name, text_of(info->description), info->monitor_of_sink != PA_INVALID_INDEX});
      return;
    }
    // Opened only at the end of the list, because find_source() needs the complete set.
    // Application streams already playing are asked for here; on_event() catches the later ones.
    c->open_devices();
    if (c->mic.source.kind == Source::Kind::app || c->aux.source.kind == Source::Kind::app)
      if (pa_operation* op = pa_context_get_sink_input_info_list(context, &Client::on_sink_input, self))
        pa_operation_unref(op);
  }

  // The source a device input records ("" for the server's default); false for none.
  bool device_of(const Input& in, std::string& name) const {
    switch (in.source.kind) {
      case Source::Kind::standard:
        if (!in.aux) {
          // The empty name makes open_stream() pass no device and leave out DONT_MOVE, so the
          // server picks its default source and may move the stream.
          name.clear();
          return true;
        }
        // The default output's monitor, unless Mic records it already.
        name = default_sink_monitor;
        return !name.empty() &&
               !(mic.source.kind == Source::Kind::standard && default_source == default_sink_monitor);
      case Source::Kind::monitor:
        name = default_sink_monitor;
        return !name.empty();
      case Source::Kind::device:
        name = find_source(sources, in.source.name);
        return !name.empty();
      default:
        return false;
    }
  }

  void open_devices() {
    for (Input* in : {&mic, &aux}) {
      // An input that already has a stream is passed over, which makes it harmless to run the
      // whole query chain again for the other input's sake.
      if (!in->present || in->source.kind == Source::Kind::app || !in->streams.empty()) continue;
      std::string name;
      if (in->aux && in->source.kind == Source::Kind::standard && !device_of(*in, name)) {
        // Mic records the default output's monitor already: no Aux, no sound twice.
        in->present = false;
        joiner.set_aux_present(false);
        continue;
      }
      if (!device_of(*in, name)) {
        // The device may be plugged in later, so the query chain is repeated until it turns up.
        if (in->source.kind == Source::Kind::device || in->source.kind == Source::Kind::monitor)
          retry_later();
        continue;
      }
      open_stream(*in, name, PA_INVALID_INDEX);
    }
  }

  void open_stream(Input& in, const std::string& device, uint32_t sink_input) {
    // The server converts to this format, so heard() gets mono 16-bit samples at the machine's
    // rate whatever the device delivers.
    static const pa_sample_spec spec{PA_SAMPLE_S16NE, machine::capture_rate, 1};
    pa_stream* s = pa_stream_new(context, in.aux ? "Aux" : "Mic", &spec, nullptr);
    if (s == nullptr) return retry_later();
    auto owned = std::make_unique<Stream>();
    owned->client = this;
    owned->input = &in;
    owned->stream = s;
    owned->sink_input = sink_input;
    // Must come before the connect: it narrows the recording of a sink's monitor to this one
    // application's stream.
    if (sink_input != PA_INVALID_INDEX) pa_stream_set_monitor_stream(s, sink_input);
    // owned moves into the vector below, but the Stream it points to stays where it is, so the
    // address given here remains valid.
    pa_stream_set_state_callback(s, &Client::on_stream_state, owned.get());
    pa_stream_set_read_callback(s, &Client::on_read, owned.get());
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    // These three matter for playback only, and -1 leaves them and maxlength to the server.
    // fragsize asks for one block at a time, and ADJUST_LATENCY lets the server set the device's
    // latency to suit it.
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(block * sizeof(int16_t));
    int flags = PA_STREAM_ADJUST_LATENCY;
    // A source chosen by name must not be swapped for another one by the server; if it goes away,
    // the stream ends and the retry looks for it again.
    if (!device.empty()) flags |= PA_STREAM_DONT_MOVE;
    if (pa_stream_connect_record(s, device.empty() ? nullptr : device.c_str(), &attr,
                                 static_cast<pa_stream_flags_t>(flags)) < 0) {
      pa_stream_unref(s);
      return retry_later();
    }
    in.streams.push_back(std::move(owned));
  }

  static void on_stream_state(pa_stream* stream, void* self) {
    auto* s = static_cast<Stream*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    // Both end states are handled alike; the states on the way to a working stream need no action.
    if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED) return;
    // Device removed, application gone: freed outside the stream's own callback.
    s->dead = true;
    pa_mainloop_api_once(s->client->api, &Client::sweep, s->client);
  }

  static void sweep(pa_mainloop_api*, void* self) {
    auto* c = static_cast<Client*>(self);
    for (Input* in : {&c->mic, &c->aux}) {
      // Live streams move to the front in their order, and the tail from dead on is released. The
      // callbacks are cleared first because the Streams they point to are freed by the erase.
      const auto dead = std::stable_partition(in->streams.begin(), in->streams.end(),
                                              [](const std::unique_ptr<Stream>& s) { return !s->dead; });
      for (auto it = dead; it != in->streams.end(); ++it) {
        pa_stream_set_state_callback((*it)->stream, nullptr, nullptr);
        pa_stream_set_read_callback((*it)->stream, nullptr, nullptr);
        pa_stream_unref((*it)->stream);
      }
      const bool lost = dead != in->streams.end();
      in->streams.erase(dead, in->streams.end());
      // An application's stream returns with a new event, so only device inputs need the timer.
      // Without a connection drop_context() has armed it already.
      if (lost && in->source.kind != Source::Kind::app && c->connected) c->retry_later();
    }
  }

  static void on_event(pa_context* context, pa_subscription_event_type_t type, uint32_t index, void* self) {
    auto* c = static_cast<Client*>(self);
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT) return;
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
      // Device streams carry PA_INVALID_INDEX and so do not match the index of a removed stream.
      for (Input* in : {&c->mic, &c->aux})
        for (auto& s : in->streams)
          if (s->sink_input == index) s->dead = true;
      // This is the context's callback, not a stream's, so the sweep can run at once.
      sweep(nullptr, c);
      return;
    }
    // New and changed streams are both looked up; on_sink_input() sorts out the ones already
    // recorded.
    if (c->mic.source.kind == Source::Kind::app || c->aux.source.kind == Source::Kind::app)
      if (pa_operation* op = pa_context_get_sink_input_info(context, index, &Client::on_sink_input, self))
        pa_operation_unref(op);
  }

  static void on_sink_input(pa_context* context, const pa_sink_input_info* info, int eol, void* self) {
    auto* c = static_cast<Client*>(self);
    if (eol != 0 || info == nullptr) return;
    const std::string name = text_of(pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_NAME));
    const std::string binary = text_of(pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY));
    // One application can match both inputs, and then each gets a lookup and a stream of its own.
    // An application with several streams gets here once for each of them.
    for (Input* in : {&c->mic, &c->aux}) {
      if (in->source.kind != Source::Kind::app || !app_matches(in->source.name, name, binary)) continue;
      // Change events repeat for a stream that is being recorded; without this check each would
      // open it again and double its sound.
      const bool recorded = std::any_of(in->streams.begin(), in->streams.end(), [&](const auto& s) {
        return s->sink_input == info->index && !s->dead;
      });
      if (recorded) continue;
      // The application's stream is recorded from its sink's monitor.
      c->lookups.push_back({c, in, info->index});
      if (pa_operation* op = pa_context_get_sink_info_by_index(context, info->sink, &Client::on_app_sink,
                                                               &c->lookups.back()))
        pa_operation_unref(op);
      else
        c->lookups.pop_back();
    }
  }

  static void on_app_sink(pa_context*, const pa_sink_info* info, int eol, void* user) {
    auto* want = static_cast<AppLookup*>(user);
    Client* c = want->client;
    if (eol == 0) {
      if (info != nullptr && info->monitor_source_name != nullptr) {
        Input& in = *want->input;
        const uint32_t index = want->sink_input;
        // Checked again because two events in quick succession can have two lookups under way for
        // the same stream before either has opened it.
        if (std::none_of(in.streams.begin(), in.streams.end(),
                         [&](const auto& s) { return s->sink_input == index && !s->dead; }))
          c->open_stream(in, info->monitor_source_name, index);
      }
      return;
    }
    // The call that ends the request, by success or error, is the last to use the entry. It is
    // found by address, and want must not be used after this.
    c->lookups.remove_if([want](const AppLookup& l) { return &l == want; });
  }

  static void on_read(pa_stream* stream, std::size_t, void* self) {
    auto* s = static_cast<Stream*>(self);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
      // With no bytes there is no fragment to drop, and pa_stream_drop() must not be called then.
      if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
      // Null data with a length is a hole in the recording: it is dropped and counted as a packet,
      // but adds no samples.
      if (data != nullptr) s->client->heard(*s, static_cast<const int16_t*>(data), bytes / sizeof(int16_t));
      pa_stream_drop(stream);
      ++s->client->packets;
    }
  }

  void heard(Stream& s, const int16_t* samples, std::size_t n) {
    Input& in = *s.input;
    in.last_heard = pa_rtclock_now();
    in.packet = n;
    read_data = true;
    // The change from silence to sound: the joiner is cleared so that silence waiting in it does
    // not pair with the new samples, block counting starts over, and the timer is set for the new
    // state.
    if (in.quiet) {
      in.quiet = false;
      in.into_block = 0;
      joiner.clear();
      schedule_silence();
    } else if (silence_at != PA_USEC_INVALID && silence_at < in.last_heard + quiet_after_us / 2) {
      // The condition holds only once the deadline is less than half of quiet_after_us ahead of
      // the last possible one, so the timer is not rearmed for every packet.
      schedule_silence();  // pushed on while heard, so that the check never wakes the thread
    }
    // A single stream needs no mixing and goes on in whatever sizes it arrives.
    if (in.streams.size() <= 1) {
      push(in, samples, n);
    } else {
      s.pending.insert(s.pending.end(), samples, samples + n);
      // mix() leaves less than a block in each stream, so the limit is reached only by a packet of
      // more than three blocks; the oldest samples go.
      if (s.pending.size() > max_pending)
        s.pending.erase(s.pending.begin(), s.pending.end() - static_cast<std::ptrdiff_t>(max_pending));
      mix(in);
    }
  }

  // Several applications' streams: a block goes out as soon as one stream has
  // it, each other adding what it has of it.
  void mix(Input& in) {
    for (;;) {
      std::size_t most = 0;
      for (auto& s : in.streams) most = std::max(most, s->pending.size());
      // The loop repeats until no stream has a whole block left, so one large packet can give
      // several blocks.
      if (most < block) return;
      // Summed in 32 bits and clamped at the end: 30000 + 10000 = 40000 goes out as 32767 instead
      // of wrapping to a negative value.
      std::vector<int32_t> sum(block, 0);
      for (auto& s : in.streams) {
        // A stream with less than a block gives what it has and counts as silence for the
        // remainder, so a paused application does not hold up the others.
        const std::size_t take = std::min(block, s->pending.size());
        for (std::size_t i = 0; i < take; ++i) sum[i] += s->pending[i];
        s->pending.erase(s->pending.begin(), s->pending.begin() + static_cast<std::ptrdiff_t>(take));
      }
      std::vector<int16_t> out(block);
      for (std::size_t i = 0; i < block; ++i)
        out[i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
      push(in, out.data(), block);
    }
  }

  void push(Input& in, const int16_t* samples, std::size_t n) {
    // Kept for block_due(), which works out from it how much is missing until the next block is
    // complete.
    in.into_block = (in.into_block + n) % block;
    if (!in.aux) return joiner.push_mic(samples, n);
    if (!in.present) return;
    wide.resize(2 * n);
    // The recording is mono, while the joiner takes aux as left, right pairs: each sample is
    // written twice.
    for (std::size_t i = 0; i < n; ++i) wide[2 * i] = wide[2 * i + 1] = samples[i];
    joiner.push_aux(wide.data(), n);
  }

  // The silence timer: due at the next silent block of a quiet input, else
  // when the input heard last would turn quiet (pushed on by the fragments
  // about every quarter second while they come).
  void schedule_silence() {
    const pa_usec_t now = pa_rtclock_now();
    pa_usec_t next = PA_USEC_INVALID;
    for (Input* in : {&mic, &aux}) {
      if (!in->present) continue;
      // For a quiet input, the moment its next whole block of silence has come due: at 22050 Hz,
      // 22050 samples in total fall exactly 1000000 us after quiet_from.
      const pa_usec_t at = in->quiet
                               ? in->quiet_from + (in->quiet_sent + block) * 1000000 / machine::capture_rate
                               : in->last_heard + quiet_after_us;
      next = std::min(next, at);
    }
    // An unchanged deadline is left armed. The earliest of the two inputs decides, and
    // on_silence() looks at both anyway.
    if (next == PA_USEC_INVALID || next == silence_at) return;
    silence_at = next;
    arm(api, silence_timer, next > now ? next - now : 0);
  }

  static void on_silence(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
    auto* c = static_cast<Client*>(self);
    const pa_usec_t now = pa_rtclock_now();
    static const std::vector<int16_t> zeros(block, 0);
    // The timer has fired and is no longer armed; without this reset schedule_silence() could take
    // an equal deadline for one still pending.
    c->silence_at = PA_USEC_INVALID;
    for (Input* in : {&c->mic, &c->aux}) {
      if (!in->present) continue;
      // The change from sound to silence: counting starts now, and the joiner drops what was
      // waiting for its other half.
      if (!in->quiet && now >= in->last_heard + quiet_after_us) {
        in->quiet = true;
        in->quiet_from = now;
        in->quiet_sent = 0;
        c->joiner.clear();
      }
      if (!in->quiet) continue;
      uint64_t due = (now - in->quiet_from) * machine::capture_rate / 1000000;
      // After a long gap, such as a suspended process, only the last second is made up: with
      // 100000 samples due and none sent, quiet_sent jumps to 77950 and 22050 remain.
      if (due > in->quiet_sent + max_silence) in->quiet_sent = due - max_silence;
      // Whole blocks only; the rest stays due and goes out at a later firing.
      while (in->quiet_sent + block <= due) {
        c->push(*in, zeros.data(), block);
        in->quiet_sent += block;
      }
    }
    c->schedule_silence();
  }

  static void on_stop(pa_mainloop_api*, void* self) {
    auto* c = static_cast<Client*>(self);
    // Runs on the capture thread, so no callback is under way in parallel. Streams go before the
    // context they belong to, and the timers last, since nothing after this may arm them.
    c->drop_streams(c->mic);
    c->drop_streams(c->aux);
    if (c->context != nullptr) {
      // Keeps the disconnect from calling on_context_state(), which would drop the context a
      // second time and arm the retry timer.
      pa_context_set_state_callback(c->context, nullptr, nullptr);
      pa_context_disconnect(c->context);
      pa_context_unref(c->context);
      c->context = nullptr;
    }
    c->lookups.clear();
    c->api->time_free(c->retry_timer);
    c->api->time_free(c->silence_timer);
    pa_mainloop_quit(c->loop, 0);
    // Comes last because stop() waits for it and then joins; the quit above makes the loop in
    // run() end.
    c->stopped.set_value();
  }

  // --- the thread's wait --------------------------------------------------------
  // A server may send a block in several packets (a null sink's monitor sends
  // what each player wrote: a few milliseconds). While every input heard comes
  // in packets under half a block, the sockets are left alone until the packet
  // that completes the next block should be there, so that a block costs one
  // wake-up; larger packets are read as they come.
  Clock::time_point block_due(Clock::time_point now) const {
    Clock::time_point due = Clock::time_point::max();
    for (const Input* in : {&mic, &aux}) {
      if (!in->present || in->quiet) continue;
      // Nothing to gain from waiting when packets are large or their size is not yet known.
      if (in->packet == 0 || in->packet >= block / 2) return now;
      const std::size_t needed = block - in->into_block;
      // Rounded up to whole packets, since the last one arrives complete: 300 samples needed in
      // packets of 128 take 3 packets, 384 samples or 17414 us at 22050 Hz, plus the 1000 us
      // allowed for lateness.
      const std::size_t packets = (needed + in->packet - 1) / in->packet;
      due = std::min(due, now + std::chrono::microseconds(
                                    packets * in->packet * 1000000 / machine::capture_rate + packet_late_us));
    }
    // With no input heard there is no block to wait for. Otherwise the input whose block is
    // complete first ends the wait.
    return due == Clock::time_point::max() ? now : due;
  }

  // libpulse's poll, called with the lock held; the lock is free while it waits.
  static int poll_paced(pollfd* fds, unsigned long count, int timeout_ms, void* self) {
    auto* c = static_cast<Client*>(self);
    // run() locked the mutex before entering the main loop; adopt_lock takes that over without
    // locking again.
    std::unique_lock lock(c->mutex, std::adopt_lock);
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline =
        timeout_ms < 0 ? Clock::time_point::max() : start + std::chrono::milliseconds(timeout_ms);
    // The extra wait happens only if data was read since the last one, and never goes past
    // libpulse's own deadline, so its timers fire on time.
    const Clock::time_point until = std::min(c->read_data ? c->block_due(start) : start, deadline);
    c->read_data = false;
    if (until > start) c->wake.wait_until(lock, until, [c] { return c->woken; });
    // stop() also calls pa_mainloop_wakeup(), so a request made after this point still ends the
    // poll below.
    c->woken = false;
    int wait_ms = -1;
    if (deadline != Clock::time_point::max()) {
      // Rounded up so that poll does not return just short of the deadline and run the loop for
      // nothing: 0.3 ms left becomes 1, and a deadline already past becomes 0.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait_ms = static_cast<int>(std::max<decltype(left)>(left, 0));
    }
    // Free during the poll, so that stop() and status() can get in.
    lock.unlock();
    const int ready = poll(fds, count, wait_ms);
    lock.lock();
    // Leaves the mutex locked for libpulse's callbacks; otherwise the unique_lock would unlock it
    // on return.
    lock.release();
    return ready;
  }

  void run() {
    // Signals belong to the thread that runs the program.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    pthread_setname_np(pthread_self(), "pulse-capture");
    mutex.lock();
    // Callbacks run inside the iteration with the lock held. It returns a negative value after
    // on_stop() quits the loop, or on an error.
    while (pa_mainloop_iterate(loop, 1, nullptr) >= 0) {
    }
    mutex.unlock();
  }

  Deliver deliver;
  bool live = true;
  std::mutex mutex;  // held by the thread except while it waits
  // Ends the paced wait only; a thread inside poll() needs pa_mainloop_wakeup().
  std::condition_variable wake;
  bool woken = false;      // stop() wants the thread
  bool read_data = false;  // since the last wait
  std::thread thread;
  pa_mainloop* loop = nullptr;
  pa_mainloop_api* api = nullptr;
  pa_context* context = nullptr;
  bool connected = false;
  pa_time_event* retry_timer = nullptr;
  pa_time_event* silence_timer = nullptr;
  // The deadline silence_timer is armed for; invalid while it is not armed.
  pa_usec_t silence_at = PA_USEC_INVALID;
  std::string default_source, default_sink_monitor;
  std::vector<ServerSource> sources;
  Input mic, aux;
  std::list<AppLookup> lookups;  // in flight; their addresses are the callbacks' data
  common::InputJoiner joiner;
  std::vector<int16_t> wide;
  uint64_t packets = 0;
  std::promise<void> stopped;
};

PulseCapture::PulseCapture(Source mic, Source aux, Deliver deliver)
    : client_(std::make_shared<Client>(std::move(mic), std::move(aux), std::move(deliver))) {}

PulseCapture::~PulseCapture() { stop(); }

bool PulseCapture::start(std::string& error) {
  Client& c = *client_;
  // Already started: a second call changes nothing.
  if (c.loop != nullptr) return true;
  c.loop = pa_mainloop_new();
  if (c.loop == nullptr) {
    error = "libpulse cannot make its main loop";
    return false;
  }
  c.api = pa_mainloop_get_api(c.loop);
  pa_mainloop_set_poll_func(c.loop, &Client::poll_paced, &c);
  timeval now;
  pa_gettimeofday(&now);
  // The first connection at once; silence until the inputs are heard.
  c.retry_timer = c.api->time_new(c.api, &now, &Client::on_retry, &c);
  // Made without a time and so not armed; schedule_silence() below sets its first deadline.
  c.silence_timer = c.api->time_new(c.api, nullptr, &Client::on_silence, &c);
  const pa_usec_t t = pa_rtclock_now();
  // Both inputs begin quiet, so silence is counted from here until their first samples.
  for (Client::Input* in : {&c.mic, &c.aux}) {
    in->quiet_from = t;
    in->last_heard = t;
  }
  c.schedule_silence();
  try {
    // Everything above is set up without the lock, which is only possible because the thread does
    // not exist yet.
    c.thread = std::thread([&c] { c.run(); });
  } catch (const std::system_error&) {
    // Frees the timers along with the loop; the null pointer lets start() be tried again.
    pa_mainloop_free(c.loop);
    c.loop = nullptr;
    error = "cannot start the capture thread";
    return false;
  }
  return true;
}

void PulseCapture::stop() {
  Client& c = *client_;
  // Covers a capture that was never started and a second call, including the one from the
  // destructor.
  if (!c.thread.joinable()) return;
  std::future<void> done;
  {
    std::lock_guard lock(c.mutex);
    c.live = false;
    done = c.stopped.get_future();
    // Queues the teardown for the capture thread, since libpulse objects may not be used from two
    // threads at once. The lock guards the queue, and setting woken under it keeps the wake-up
    // from being missed.
    pa_mainloop_api_once(c.api, &Client::on_stop, &c);
    c.woken = true;
  }
  c.wake.notify_all();
  pa_mainloop_wakeup(c.loop);
  // A thread that comes back later than this finds live false and delivers nothing more.
  if (done.wait_for(stop_deadline) != std::future_status::ready) {
    // The thread does not answer: it keeps what it holds, its loop included.
    new std::shared_ptr<Client>(client_);
    c.thread.detach();
    return;
  }
  c.thread.join();
  // Only after the join, as the thread uses the loop until run() returns.
  pa_mainloop_free(c.loop);
  c.loop = nullptr;
}

PulseCapture::Status PulseCapture::status() const {
  Client& c = *client_;
  Status s;
  // Without a running thread the defaults are returned, and no lock is needed.
  if (!c.thread.joinable()) return s;
  std::lock_guard lock(c.mutex);
  s.connected = c.connected;
  s.streams = static_cast<int>(c.mic.streams.size() + c.aux.streams.size());
  s.mic_heard = !c.mic.quiet;
  // The quiet flag alone would not do, because Aux can be switched off in open_devices() while the
  // Client runs.
  s.aux_heard = !c.aux.quiet && c.aux.present;
  s.packets = c.packets;
  return s;
}

}  // namespace capture
