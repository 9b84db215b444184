// The Aux input the page plays: a sound file (picked or dropped, decoded by
// the browser through an <audio> element), or a tab's or the system's sound
// shared with getDisplayMedia. A file plays through the speakers; either goes
// to the capture's second input and to the recording's sum. The choice lasts
// across runs: each run's audio context gets a new element at the same place.
"use strict";

function clockText(seconds) {
  if (!isFinite(seconds)) return "-:--";
  const s = Math.floor(seconds);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

// Where a browser shares a tab's or the system's sound (Chromium's, not
// Firefox's or Safari's; a headless one has no picker to choose with).
function displaySoundOffered() {
  if (/HeadlessChrome/.test(navigator.userAgent)) return false;
  const md = navigator.mediaDevices;
  if (!md || !md.getDisplayMedia) return false;
  const supported = md.getSupportedConstraints ? md.getSupportedConstraints() : {};
  return "suppressLocalAudioPlayback" in supported;
}

class TormeldAux {
  constructor(ui) {
    this.ui = ui; // { play, position, time, name, share, note }
    this.kind = "none"; // none, file, shared
    this.url = null;
    this.name = "";
    this.position = 0;
    this.playing = false;
    this.element = null;
    this.source = null;
    this.stream = null;
    this.context = null;
    this.onChosen = () => {}; // a source was chosen (the page starts the program if it is idle)
    ui.play.addEventListener("click", () => this.togglePlay());
    ui.position.addEventListener("input", () => this.seek(Number(ui.position.value) / 1000));
    ui.share.addEventListener("click", () => this.share());
    this.shareOffered = displaySoundOffered();
    if (!this.shareOffered) {
      ui.share.disabled = true;
      ui.share.textContent = "Tab sound: not in this browser";
      ui.share.title = "This browser does not share a tab's or the system's sound (Chrome, Edge and Chromium do)";
    }
    this.show();
  }

  status() {
    const s = { kind: this.kind, name: this.name, playing: this.playing, position: this.position,
      share: this.shareOffered };
    if (this.element) Object.assign(s, { position: this.element.currentTime, duration: this.element.duration });
    return s;
  }

  setFile(file) {
    this.stop();
    this.kind = "file";
    this.url = URL.createObjectURL(file);
    this.name = file.name;
    this.position = 0;
    this.playing = true;
    this.note("");
    if (this.context) this.attachFile();
    this.show();
    this.onChosen();
  }

  async share() {
    this.ui.share.blur();
    this.note("Choose a tab, window or screen, and tick \"Share audio\"");
    let stream;
    try {
      stream = await navigator.mediaDevices.getDisplayMedia({
        video: true,
        audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
        systemAudio: "include",
      });
    } catch (e) {
      this.note(`No shared sound: ${e.name || "Error"}: ${e.message || e}`);
      return;
    }
    for (const track of stream.getVideoTracks()) track.stop();
    if (stream.getAudioTracks().length === 0) {
      this.note("No sound was shared (tick \"Share audio\" when choosing a tab or screen)");
      return;
    }
    this.stop();
    this.kind = "shared";
    this.stream = stream;
    this.name = stream.getAudioTracks()[0].label || "shared sound";
    this.note("");
    stream.getAudioTracks()[0].addEventListener("ended", () => {
      if (this.stream !== stream) return;
      this.stop();
      this.note("The sharing ended");
    });
    if (this.context) this.attachShared();
    this.show();
    this.onChosen();
  }

  // The run's audio context: its capture node (input 1 is Aux) and the recording's sum.
  attach(context, node, recordMix) {
    this.context = context;
    this.node = node;
    this.recordMix = recordMix;
    if (this.kind === "file") this.attachFile();
    else if (this.kind === "shared") this.attachShared();
  }

  detach() {
    this.disconnect();
    this.context = this.node = this.recordMix = null;
    this.show();
  }

  disconnect() {
    if (this.element) {
      this.position = this.element.currentTime || this.position;
      this.element.pause();
      this.element.removeAttribute("src");
      this.element.load();
      this.element = null;
    }
    if (this.source) this.source.disconnect();
    this.source = null;
  }

  connect(source, toSpeakers) {
    this.source = source;
    source.connect(this.node, 0, 1);
    source.connect(this.recordMix);
    if (toSpeakers) source.connect(this.context.destination);
  }

  attachFile() {
    this.disconnect();
    const element = (this.element = new Audio());
    element.preload = "auto";
    element.src = this.url;
    element.addEventListener("loadedmetadata", () => {
      if (this.position > 0 && this.position < element.duration) element.currentTime = this.position;
      this.show();
    });
    element.addEventListener("timeupdate", () => this.show());
    element.addEventListener("ended", () => {
      this.playing = false;
      this.position = 0;
      this.show();
    });
    element.addEventListener("error", () => {
      if (this.element === element) this.playFailed({ name: "NotSupportedError" });
    });
    this.connect(this.context.createMediaElementSource(element), true);
    if (this.playing) element.play().catch((e) => this.playFailed(e));
  }

  // A shared tab or system sound plays already: it goes only to the analyser.
  attachShared() {
    this.disconnect();
    this.connect(this.context.createMediaStreamSource(this.stream), false);
  }

  playFailed(e) {
    if (e.name === "AbortError") return; // a newer choice or a pause came first
    this.note(e.name === "NotSupportedError" ? `${this.name}: this browser cannot play it` : `${this.name}: ${e.message || e}`);
    this.playing = false;
    this.show();
  }

  stop() {
    this.disconnect();
    if (this.stream) for (const track of this.stream.getTracks()) track.stop();
    this.stream = null;
    if (this.url) URL.revokeObjectURL(this.url);
    this.url = null;
    this.kind = "none";
    this.name = "";
    this.playing = false;
    this.position = 0;
    this.show();
  }

  togglePlay() {
    this.ui.play.blur(); // keys go on to the program
    if (this.kind !== "file") return;
    this.playing = !this.playing;
    if (!this.element) return this.show();
    if (this.playing) {
      if (this.element.ended) this.element.currentTime = 0;
      this.element.play().catch((e) => this.playFailed(e));
    } else this.element.pause();
    this.show();
  }

  seek(fraction) {
    if (this.element && isFinite(this.element.duration)) this.element.currentTime = fraction * this.element.duration;
    this.ui.position.blur();
  }

  note(text) {
    this.ui.note.textContent = text;
    this.ui.note.hidden = text === "";
  }

  show() {
    const ui = this.ui;
    const file = this.kind === "file";
    ui.play.disabled = !file;
    ui.play.textContent = file && this.playing ? "Pause" : "Play";
    ui.position.disabled = !(file && this.element);
    const at = this.element ? this.element.currentTime : this.position;
    const duration = this.element ? this.element.duration : NaN;
    if (file && isFinite(duration) && duration > 0) ui.position.value = String(Math.round((1000 * at) / duration));
    else if (!file) ui.position.value = "0";
    ui.time.textContent = file ? `${clockText(at)} / ${clockText(duration)}` : "";
    ui.name.textContent = this.kind === "none" ? "Aux: none" : `Aux: ${this.name}`;
    ui.name.title = this.kind === "shared" ? "a shared tab's or the system's sound" : this.name;
    if (window.tormeld) window.tormeld.aux = this.status();
  }
}
