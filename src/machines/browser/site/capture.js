// The page's capture through Web Audio: an AudioWorklet with two inputs, the
// microphone (getUserMedia with the browser's own processing off; silent
// where it is refused or not asked for) and the Aux source the page plays
// (aux.js), handing over 16-bit blocks of both in step, and a queue that the
// program takes them from. What the inputs hear is also summed into a stream
// for recording.
"use strict";

const CAPTURE_QUEUE_SECONDS = 1; // newer blocks are dropped beyond it

class TormeldCapture {
  constructor(context, aux) {
    this.context = context;
    this.aux = aux;
    this.blocks = [];
    this.offset = 0; // samples of blocks[0] already taken
    this.queued = 0;
    this.dropped = 0;
    this.lost = false; // the audio stopped coming after capture opened
    this.microphone = "not asked"; // "open", or why there is none
    this.onAudio = () => {};
    this.onLost = () => {};
    this.onMicrophone = () => {};
  }

  get sampleRate() {
    return this.context ? this.context.sampleRate : 0;
  }

  // "" when capture runs, else the reason. askMicrophone: false starts
  // without asking for the microphone (Mic silent).
  async open(askMicrophone) {
    if (!this.context) return "no Web Audio in this browser";
    if (!this.context.audioWorklet) return "no AudioWorklet in this browser";
    try {
      if (askMicrophone) await this.openMicrophone();
      await this.context.audioWorklet.addModule("capture-worklet.js");
      this.node = new AudioWorkletNode(this.context, "tormeld-capture", {
        numberOfInputs: 2,
        numberOfOutputs: 1,
        outputChannelCount: [1],
        channelCount: 2,
        channelCountMode: "explicit",
        channelInterpretation: "speakers",
      });
      this.node.port.onmessage = (e) => this.push(e.data);
      this.recordMix = this.context.createGain();
      this.record = this.context.createMediaStreamDestination();
      this.recordMix.connect(this.record);
      if (this.source) this.connectMicrophone();
      this.node.connect(this.context.destination);
      this.context.onstatechange = () => {
        if (this.node && this.context.state !== "running" && this.started) {
          this.lost = true;
          this.onLost();
        }
      };
      if (this.context.state !== "running") await this.context.resume();
      this.started = true;
      this.aux.attach(this.context, this.node, this.recordMix);
    } catch (e) {
      this.close();
      return `${e.name || "Error"}: ${e.message || e}`;
    }
    return "";
  }

  // The microphone, where the browser grants it; else Mic stays silent and
  // the reason is kept.
  async openMicrophone() {
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
      this.setMicrophone("no microphone access here (a page needs https or 127.0.0.1)");
      return;
    }
    try {
      this.stream = await navigator.mediaDevices.getUserMedia({
        audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: 1 },
      });
    } catch (e) {
      this.setMicrophone(`${e.name || "Error"}: ${e.message || e}`);
      return;
    }
    try {
      this.source = this.context.createMediaStreamSource(this.stream);
    } catch (e) {
      // Some browsers take a microphone only at the device's own rate: capture
      // at that rate, and the program's machine converts to 22050 Hz.
      if (e.name !== "NotSupportedError") throw e;
      await this.context.close();
      this.context = new (window.AudioContext || window.webkitAudioContext)();
      this.source = this.context.createMediaStreamSource(this.stream);
    }
    for (const track of this.stream.getAudioTracks())
      track.addEventListener("ended", () => this.microphoneEnded());
    this.setMicrophone("open");
  }

  connectMicrophone() {
    this.source.connect(this.node, 0, 0);
    this.source.connect(this.recordMix);
  }

  // Unplugged, or its track ended: Mic is silent from then, the Aux source goes on.
  microphoneEnded() {
    if (this.source) this.source.disconnect();
    this.source = null;
    this.setMicrophone("ended");
  }

  setMicrophone(state) {
    this.microphone = state;
    this.onMicrophone(state);
  }

  close() {
    this.aux.detach();
    if (this.node) {
      this.node.port.onmessage = null;
      this.node.disconnect();
    }
    if (this.context) this.context.onstatechange = null;
    if (this.source) this.source.disconnect();
    if (this.stream) for (const track of this.stream.getTracks()) track.stop();
    this.node = this.source = this.stream = this.record = this.recordMix = null;
    this.started = false;
    this.lost = false;
    this.blocks = [];
    this.offset = this.queued = 0;
  }

  // block: the microphone's samples, then as many Aux frames.
  push(block) {
    const n = block.length / 3;
    if (this.queued + n > CAPTURE_QUEUE_SECONDS * this.sampleRate) {
      this.dropped += n;
      return;
    }
    this.blocks.push(block);
    this.queued += n;
    this.onAudio();
  }

  // Moves queued samples into mic and their Aux frames into aux (Int16Array
  // views, aux twice as long); returns how many.
  take(mic, aux) {
    let n = 0;
    while (n < mic.length && this.blocks.length > 0) {
      const block = this.blocks[0];
      const size = block.length / 3;
      const count = Math.min(mic.length - n, size - this.offset);
      mic.set(block.subarray(this.offset, this.offset + count), n);
      aux.set(block.subarray(size + 2 * this.offset, size + 2 * (this.offset + count)), 2 * n);
      n += count;
      this.offset += count;
      if (this.offset === size) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    this.queued -= n;
    return n;
  }
}
