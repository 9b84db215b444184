// The page around TORMELD: "Click to start", the end page, fullscreen, the
// overlay mode, the Aux source and the recording, and what the program asks
// of the page (waits, the picture, the capture, the settings storage and its
// notice).
// window.tormeld holds the latest frame report (the trace's field names) for
// tests and embedding.
"use strict";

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
  microphone: "not asked",
});

const canvas = document.getElementById("canvas");
const storageNotice = document.getElementById("storage");
const storageReason = document.getElementById("storage-reason");
const storageReset = document.getElementById("storage-reset");
const startCover = document.getElementById("start");
const endCover = document.getElementById("ended");
const query = new URLSearchParams(location.search);

// Run settings from the address, as the command line's: ?mode=1..7,
// ?range=1..5, ?sensitivity=1..21 or auto, ?menu=hidden (or shown), ?auto.
// 0 where not given; a bad value is left out with one line on the console.
function urlSettings() {
  const settings = { mode: 0, range: 0, sensitivity: 0, menu: 0, auto: query.has("auto") };
  const number = (name, low, high) => {
    if (!query.has(name)) return 0;
    const text = query.get(name);
    const n = /^[0-9]+$/.test(text) ? Number(text) : NaN;
    if (n >= low && n <= high) return n;
    console.warn(`?${name}=${text}: not a number from ${low} to ${high}; ignored`);
    return 0;
  };
  settings.mode = number("mode", 1, 7);
  settings.range = number("range", 1, 5);
  if (query.get("sensitivity") === "auto") settings.auto = true;
  else settings.sensitivity = number("sensitivity", 1, 21);
  if (query.has("menu")) {
    const menu = { hidden: 1, shown: 2 }[query.get("menu")];
    if (menu) settings.menu = menu;
    else console.warn(`?menu=${query.get("menu")}: not hidden or shown; ignored`);
  }
  return settings;
}
tormeld.url_settings = urlSettings();

// Overlay (a streaming program's browser source): no margins or controls,
// colour 0 transparent or the ?key=RRGGBB colour, ?crop=graph without the
// menu bar's rows.
const overlay = query.has("overlay") || typeof window.obsstudio !== "undefined";
const keyColour = /^[0-9a-fA-F]{6}$/.test(query.get("key") || "") ? parseInt(query.get("key"), 16) : -1;
tormeld.overlay = overlay;
if (overlay) document.documentElement.classList.add("overlay");
// A keyed page is the key colour around the picture too.
if (overlay && keyColour >= 0) document.documentElement.style.background = `#${query.get("key")}`;
const display = (window.tormeldDisplay = new TormeldDisplay(canvas, document.getElementById("stage"), {
  transparent: overlay && keyColour < 0,
  cropTop: overlay && query.get("crop") === "graph" ? 80 : 0,
}));

// The page's own key: Z (F, the usual one, sets the bar colour in the program).
const FULLSCREEN_KEY = "z";
function toggleFullscreen() {
  display.toggleFullscreen().catch((e) => console.warn("fullscreen:", e.message || e));
}
window.addEventListener(
  "keydown",
  (e) => {
    if (e.key.toLowerCase() !== FULLSCREEN_KEY || e.ctrlKey || e.altKey || e.metaKey) return;
    e.preventDefault();
    e.stopImmediatePropagation(); // not the program's
    toggleFullscreen();
  },
  true,
);
document.getElementById("fullscreen").addEventListener("click", toggleFullscreen);
// The right button belongs to the program (the menu bar).
canvas.addEventListener("contextmenu", (e) => e.preventDefault());

// The Aux source and the recorder last for the page; a run attaches to them.
const micNote = document.getElementById("mic-note");
const aux = (window.tormeldAux = new TormeldAux({
  play: document.getElementById("aux-play"),
  position: document.getElementById("aux-position"),
  time: document.getElementById("aux-time"),
  name: document.getElementById("aux-name"),
  share: document.getElementById("aux-share"),
  note: document.getElementById("aux-note"),
}));
const recorder = new TormeldRecorder({
  button: document.getElementById("record"),
  link: document.getElementById("record-link"),
  note: document.getElementById("aux-note"),
});
const fileInput = document.getElementById("aux-file");
document.getElementById("aux-open").addEventListener("click", (e) => {
  e.currentTarget.blur();
  fileInput.click();
});
fileInput.addEventListener("change", () => {
  if (fileInput.files.length > 0) aux.setFile(fileInput.files[0]);
  fileInput.value = "";
});
// A file dropped anywhere on the page.
window.addEventListener("dragover", (e) => e.preventDefault());
window.addEventListener("drop", (e) => {
  e.preventDefault();
  const file = e.dataTransfer && e.dataTransfer.files[0];
  if (file) aux.setFile(file);
});
// An Aux source chosen before the start starts the program without the microphone.
aux.onChosen = () => {
  if (tormeld.state === "idle" || tormeld.state === "ended") startTormeld(undefined, false);
};

function showMicrophone(state) {
  tormeld.microphone = state;
  micNote.textContent =
    state === "open" ? "Mic: your microphone." :
    state === "asking" ? "Mic: asking for the microphone." :
    state === "not asked" ? "Mic: off (not asked for; Start again asks)." :
    state === "ended" ? "Mic: the microphone has gone; Mic is silent." :
    `Mic: silent (${state}).`;
}

class TormeldPage {
  constructor(context, askMicrophone) {
    this.askMicrophone = askMicrophone;
    this.capture = new TormeldCapture(context, aux);
    this.capture.onAudio = () => this.audioArrived();
    this.capture.onLost = () => this.wake();
    this.capture.onMicrophone = showMicrophone;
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
    if (samplesWanted > 0 && this.capture.queued >= samplesWanted) return Promise.resolve();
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
    if (w && w.samplesWanted > 0 && this.capture.queued >= w.samplesWanted) this.endWait();
  }

  async openCapture() {
    showMicrophone(this.askMicrophone ? "asking" : "not asked");
    const reason = await this.capture.open(this.askMicrophone);
    tormeld.sample_rate = this.capture.sampleRate;
    if (reason === "") {
      const capture = this.capture;
      recorder.getSources = () => (capture.record ? { canvas: display.screen, audio: capture.record.stream } : null);
      recorder.available(true);
    }
    return reason;
  }

  closeCapture() {
    recorder.stop();
    recorder.available(false);
    this.capture.close();
  }

  takeSamples(mic, auxFrames) {
    return this.capture.take(mic, auxFrames);
  }

  // rows: RGBA bytes of canvas rows top .. bottom - 1.
  draw(rows, top, bottom) {
    const begin = performance.now();
    display.draw(rows, top, bottom);
    tormeld.draw_ms += performance.now() - begin;
    tormeld.presents++;
    if (tormeld.first_present_ms === null) tormeld.first_present_ms = performance.now();
  }

  canvasBox() {
    return display.screenBox();
  }

  // How colour 0 is shown: -1 as it is, -2 transparent, else as 0xRRGGBB.
  colourZero() {
    if (!overlay) return -1;
    return keyColour >= 0 ? keyColour : -2;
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
    this.closeCapture();
    if (this.capture.context) this.capture.context.close();
    tormeld.exit_status = status;
    tormeld.state = "ended";
    endCover.hidden = false;
  }
}

// 22050 Hz, the program's rate; ?rate=N asks for another (the conversion's test).
function newAudioContext() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return null;
  const asked = Number(query.get("rate")) || 22050;
  try {
    return new Context({ sampleRate: asked });
  } catch (e) {
    return new Context(); // converted to 22050 Hz by the program's machine
  }
}

// context: an audio context already running, else made here (from a click).
// askMicrophone: false starts with Mic silent, the microphone not asked for.
async function startTormeld(context, askMicrophone = true) {
  if (tormeld.state === "starting" || tormeld.state === "running") return;
  startCover.hidden = true;
  endCover.hidden = true;
  Object.assign(tormeld, { state: "starting", frame: 0, presents: 0, exit_status: null,
    first_present_ms: null, first_frame_ms: null });
  tormeld.start_ms = performance.now();
  // Audio may start only from a user's gesture: this click.
  const audio = context instanceof BaseAudioContext ? context : newAudioContext();
  // Without a gesture the browser may keep audio from starting: then the click starts it.
  if (audio && audio.state !== "running") {
    await Promise.race([audio.resume(), new Promise((resolve) => setTimeout(resolve, 1000))]);
    if (audio.state !== "running") {
      audio.close();
      tormeld.state = "idle";
      startCover.hidden = false;
      return;
    }
  }
  const page = new TormeldPage(audio, askMicrophone);
  const line = (text) => {
    tormeld.console.push(text);
    console.log(text);
    // Nobody can answer a message's key wait in a browser source: the page does.
    if (overlay && tormeld.frame === 0)
      setTimeout(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: "x" })), 100);
  };
  try {
    await createTormeld({ tormeldPage: page, canvas, print: line, printErr: line });
    tormeld.state = tormeld.state === "ended" ? "ended" : "running";
  } catch (e) {
    line(`TORMELD could not start: ${e}`);
    page.ended(1);
  }
}

startCover.addEventListener("click", () => startTormeld());
document.getElementById("again").addEventListener("click", () => startTormeld());

// An overlay starts by itself where the browser lets audio start without a
// gesture (a browser source does); elsewhere it waits for the click as usual.
async function startWithoutClick() {
  const context = newAudioContext();
  if (!context) return;
  const timeout = new Promise((resolve) => setTimeout(resolve, 500));
  await Promise.race([context.resume(), timeout]);
  if (context.state === "running" && tormeld.state === "idle") startTormeld(context);
  else context.close();
}
if (overlay) window.addEventListener("load", startWithoutClick);
