// A clip of the page: the program's 640 x 480 picture (a frame each time it
// changes) and the sound the page hands the program (microphone and Aux
// summed at full level, before the program's sliders) into WebM with
// MediaRecorder, offered as a download when it stops.
"use strict";

const RECORD_TYPES = ["video/webm;codecs=vp8,opus", "video/webm;codecs=vp9,opus", "video/webm"];

// -- WebM: MediaRecorder writes no duration; players then show none and
// cannot seek. withDuration adds it to the Segment's Info, where the file is
// laid out as a recorder writes it (Segment of unknown size, Info before any
// SeekHead or Cluster); any other layout is returned unchanged.

function ebmlId(bytes, at) {
  const b = bytes[at];
  const length = b >= 0x80 ? 1 : b >= 0x40 ? 2 : b >= 0x20 ? 3 : b >= 0x10 ? 4 : 0;
  if (length === 0 || at + length > bytes.length) return null;
  let id = 0;
  for (let i = 0; i < length; i++) id = id * 256 + bytes[at + i];
  return { id, end: at + length };
}

function ebmlSize(bytes, at) {
  const b = bytes[at];
  let length = 1;
  while (length <= 8 && !(b & (0x100 >> length))) length++;
  if (length > 8 || at + length > bytes.length) return null;
  let value = b & (0xff >> length);
  let unknown = value === 0xff >> length;
  for (let i = 1; i < length; i++) {
    value = value * 256 + bytes[at + i];
    unknown = unknown && bytes[at + i] === 0xff;
  }
  return { value: unknown ? -1 : value, end: at + length };
}

function ebmlElement(bytes, at) {
  const id = ebmlId(bytes, at);
  if (!id) return null;
  const size = ebmlSize(bytes, id.end);
  if (!size) return null;
  return { id: id.id, start: at, data: size.end, end: size.value < 0 ? -1 : size.end + size.value };
}

function withDuration(bytes, durationMs) {
  const header = ebmlElement(bytes, 0);
  if (!header || header.id !== 0x1a45dfa3 || header.end < 0) return bytes;
  const segment = ebmlElement(bytes, header.end);
  if (!segment || segment.id !== 0x18538067 || segment.end !== -1) return bytes;
  for (let at = segment.data; at < bytes.length; ) {
    const e = ebmlElement(bytes, at);
    if (!e || e.end < 0 || e.end > bytes.length) return bytes;
    if (e.id === 0x114d9b74 || e.id === 0x1f43b675) return bytes; // SeekHead, Cluster
    if (e.id !== 0x1549a966) {
      at = e.end;
      continue;
    }
    let scale = 1e6; // ns a tick
    for (let c = e.data; c < e.end; ) {
      const child = ebmlElement(bytes, c);
      if (!child || child.end < 0 || child.end > e.end) return bytes;
      if (child.id === 0x4489) return bytes; // has one
      if (child.id === 0x2ad7b1) {
        scale = 0;
        for (let i = child.data; i < child.end; i++) scale = scale * 256 + bytes[i];
      }
      c = child.end;
    }
    const duration = new Uint8Array(11);
    duration.set([0x44, 0x89, 0x88]);
    new DataView(duration.buffer).setFloat64(3, (durationMs * 1e6) / (scale || 1e6));
    const infoSize = e.end - e.data + duration.length;
    const sizeField = new Uint8Array(8);
    sizeField[0] = 0x01;
    for (let i = 7, v = infoSize; i > 0; i--, v = Math.floor(v / 256)) sizeField[i] = v % 256;
    const out = new Uint8Array(bytes.length + duration.length + sizeField.length - (e.data - e.start - 4));
    let o = 0;
    const put = (part) => {
      out.set(part, o);
      o += part.length;
    };
    put(bytes.subarray(0, e.start + 4)); // up to the Info's id
    put(sizeField);
    put(bytes.subarray(e.data, e.end));
    put(duration);
    put(bytes.subarray(e.end));
    return out;
  }
  return bytes;
}

class TormeldRecorder {
  constructor(ui) {
    this.ui = ui; // { button, link, note }
    this.recorder = null;
    this.getSources = () => null; // { canvas, audio: MediaStream } while the program runs
    ui.button.addEventListener("click", () => {
      ui.button.blur(); // keys go on to the program
      if (this.recorder) this.stop();
      else this.start();
    });
    this.offered = typeof MediaRecorder !== "undefined" && RECORD_TYPES.some((t) => MediaRecorder.isTypeSupported(t));
    if (!this.offered) ui.button.title = "This browser records no WebM";
    this.available(false);
  }

  // Whether there is a run to record.
  available(on) {
    this.ui.button.disabled = !(on && this.offered) && !this.recorder;
  }

  start() {
    const sources = this.getSources();
    if (!sources || this.recorder) return;
    const type = RECORD_TYPES.find((t) => MediaRecorder.isTypeSupported(t));
    const video = sources.canvas.captureStream();
    const stream = new MediaStream([...video.getVideoTracks(), ...sources.audio.getAudioTracks()]);
    const recorder = (this.recorder = new MediaRecorder(stream, { mimeType: type }));
    const chunks = [];
    recorder.ondataavailable = (e) => {
      if (e.data.size > 0) chunks.push(e.data);
    };
    recorder.onstop = async () => {
      for (const track of video.getTracks()) track.stop();
      const elapsed = performance.now() - this.startedAt;
      const bytes = withDuration(new Uint8Array(await new Blob(chunks).arrayBuffer()), elapsed);
      this.offer(new Blob([bytes], { type: "video/webm" }), elapsed);
    };
    recorder.onerror = (e) => this.ui.note.textContent = `Recording failed: ${e.error ? e.error.message : e}`;
    this.startedAt = performance.now();
    recorder.start(1000);
    this.timer = setInterval(() => this.show(), 250);
    window.tormeld.recording = { state: "recording", type };
    if (this.ui.link.href) URL.revokeObjectURL(this.ui.link.href);
    this.ui.link.hidden = true;
    this.show();
  }

  stop() {
    if (!this.recorder) return;
    clearInterval(this.timer);
    if (this.recorder.state !== "inactive") this.recorder.stop();
    this.recorder = null;
    window.tormeld.recording.state = "stopping";
    this.show();
  }

  offer(blob, elapsed) {
    const stamp = new Date().toISOString().slice(0, 19).replace(/[-:]/g, "").replace("T", "-");
    const link = this.ui.link;
    link.href = URL.createObjectURL(blob);
    link.download = `tormeld-${stamp}.webm`;
    link.textContent = `Download the clip (${clockText(elapsed / 1000)}, ${Math.ceil(blob.size / 1024)} kB)`;
    link.hidden = false;
    Object.assign(window.tormeld.recording, { state: "ready", ms: elapsed, bytes: blob.size, name: link.download });
  }

  show() {
    this.ui.button.textContent = this.recorder
      ? `Stop recording (${clockText((performance.now() - this.startedAt) / 1000)})`
      : "Record";
  }
}
