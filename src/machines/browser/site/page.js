// The page around TORMELD: the canvas at a whole-number scale, "Click to
// start", the end page, and what the program asks of the page (waits, the
// picture, the microphone, the settings storage and its notice).
// window.tormeld holds the latest frame report (the trace's field names) for
// tests and embedding.
"use strict";

const SCREEN_W = 640;
const SCREEN_H = 480;

const tormeld = (window.tormeld = {
  state: "idle", // idle, starting, running, ended
  frame: 0,
  presents: 0,
  program_ms: 0, // main-thread time in the program between its waits
  draw_ms: 0, // of which putting pictures on the canvas
  console: [],
  exit_status: null,
  sample_rate: 0,
  start_ms: null, // the click
  first_present_ms: null, // the first picture shown
  first_frame_ms: null, // the first processed frame
});

const canvas = document.getElementById("canvas");
const storageNotice = document.getElementById("storage");
const storageReason = document.getElementById("storage-reason");
const storageReset = document.getElementById("storage-reset");
const startCover = document.getElementById("start");
const endCover = document.getElementById("ended");

function fitCanvas() {
  const stage = document.getElementById("stage");
  const w = stage.clientWidth;
  const h = stage.clientHeight;
  const whole = Math.floor(Math.min(w / SCREEN_W, h / SCREEN_H));
  const scale = whole >= 1 ? whole : Math.min(w / SCREEN_W, h / SCREEN_H);
  canvas.style.width = `${SCREEN_W * scale}px`;
  canvas.style.height = `${SCREEN_H * scale}px`;
  tormeld.scale = scale;
}
window.addEventListener("resize", fitCanvas);
fitCanvas();
// The right button belongs to the program (the menu bar).
canvas.addEventListener("contextmenu", (e) => e.preventDefault());

class TormeldPage {
  constructor(context) {
    this.context2d = canvas.getContext("2d", { alpha: false, desynchronized: true });
    this.image = new ImageData(SCREEN_W, SCREEN_H);
    this.microphone = new TormeldMicrophone(context);
    this.microphone.onAudio = () => this.audioArrived();
    this.microphone.onLost = () => this.wake();
    this.waiting = null;
    this.wakePending = false;
    this.storing = Promise.resolve();
  }

  async mountSettings(FS, IDBFS, folder) {
    this.FS = FS;
    this.folder = folder;
    FS.mkdir(folder);
    FS.mount(IDBFS, {}, folder);
    this.settingsStore = new TormeldSettingsStore(FS, IDBFS, folder);
    storageReset.onclick = () => this.resetStorage();
    this.showStorage(await this.settingsStore.load());
    // The program replaces its settings file by renaming a new one over it.
    const rename = FS.rename;
    FS.rename = (from, to) => {
      rename(from, to);
      if (to.startsWith(folder + "/")) this.storeSettings();
    };
  }

  storeSettings() {
    this.storing = this.storing.then(async () => this.showStorage(await this.settingsStore.store()));
    return this.storing;
  }

  resetStorage() {
    storageReset.disabled = true;
    this.storing = this.storing.then(async () => {
      this.showStorage(await this.settingsStore.reset());
      storageReset.disabled = false;
    });
    return this.storing;
  }

  // reason: "" while the settings storage works; else the page says why.
  showStorage(reason) {
    tormeld.storage = reason === "" ? "ok" : reason;
    if (reason !== "") console.warn("settings storage:", reason);
    storageReason.textContent = reason;
    storageNotice.hidden = reason === "";
  }

  wait(timeoutMs, samplesWanted) {
    const now = performance.now();
    if (this.resumedAt !== undefined) tormeld.program_ms += now - this.resumedAt;
    this.resumedAt = now;
    if (this.wakePending) {
      this.wakePending = false;
      return Promise.resolve();
    }
    if (samplesWanted > 0 && this.microphone.queued >= samplesWanted) return Promise.resolve();
    this.resumedAt = undefined;
    return new Promise((resolve) => {
      const timer = timeoutMs >= 0 ? setTimeout(() => this.endWait(), timeoutMs) : null;
      this.waiting = { resolve, timer, samplesWanted };
    });
  }

  endWait() {
    const w = this.waiting;
    if (!w) return;
    this.waiting = null;
    if (w.timer !== null) clearTimeout(w.timer);
    w.resolve();
    this.resumedAt = performance.now();
  }

  wake() {
    if (this.waiting) this.endWait();
    else this.wakePending = true;
  }

  audioArrived() {
    const w = this.waiting;
    if (w && w.samplesWanted > 0 && this.microphone.queued >= w.samplesWanted) this.endWait();
  }

  async openMicrophone() {
    const reason = await this.microphone.open();
    tormeld.sample_rate = this.microphone.sampleRate;
    tormeld.microphone = reason === "" ? "open" : reason;
    return reason;
  }

  closeMicrophone() {
    this.microphone.close();
  }

  takeSamples(view) {
    return this.microphone.take(view);
  }

  // rows: RGBA bytes of canvas rows top .. bottom - 1.
  draw(rows, top, bottom) {
    const begin = performance.now();
    if (bottom > top) {
      this.image.data.set(rows, top * 640 * 4);
      this.context2d.putImageData(this.image, 0, 0, 0, top, 640, bottom - top);
    }
    tormeld.draw_ms += performance.now() - begin;
    tormeld.presents++;
    if (tormeld.first_present_ms === null) tormeld.first_present_ms = performance.now();
  }

  canvasBox() {
    const r = canvas.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  }

  // colours: the 16 colours shown, 6-bit red, green, blue each.
  report(frame, colours) {
    const widen = (c) => Math.floor((c * 255 + 31) / 63);
    frame.palette = [];
    for (let i = 0; i < 16; i++)
      frame.palette.push([widen(colours[3 * i]), widen(colours[3 * i + 1]), widen(colours[3 * i + 2])]);
    Object.assign(tormeld, frame);
    if (tormeld.first_frame_ms === null) tormeld.first_frame_ms = performance.now();
  }

  ended(status) {
    this.microphone.close();
    if (this.microphone.context) this.microphone.context.close();
    tormeld.exit_status = status;
    tormeld.state = "ended";
    endCover.hidden = false;
  }
}

// 22050 Hz, the program's rate; ?rate=N asks for another (the conversion's test).
function newAudioContext() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return null;
  const asked = Number(new URLSearchParams(location.search).get("rate")) || 22050;
  try {
    return new Context({ sampleRate: asked });
  } catch (e) {
    return new Context(); // converted to 22050 Hz by the program's machine
  }
}

async function startTormeld() {
  if (tormeld.state === "starting" || tormeld.state === "running") return;
  startCover.hidden = true;
  endCover.hidden = true;
  Object.assign(tormeld, { state: "starting", frame: 0, presents: 0, exit_status: null,
    first_present_ms: null, first_frame_ms: null });
  tormeld.start_ms = performance.now();
  // Audio may start only from a user's gesture: this click.
  const page = new TormeldPage(newAudioContext());
  const line = (text) => {
    tormeld.console.push(text);
    console.log(text);
  };
  try {
    await createTormeld({ tormeldPage: page, canvas, print: line, printErr: line });
    tormeld.state = tormeld.state === "ended" ? "ended" : "running";
  } catch (e) {
    line(`TORMELD could not start: ${e}`);
    page.ended(1);
  }
}

startCover.addEventListener("click", startTormeld);
document.getElementById("again").addEventListener("click", startTormeld);
