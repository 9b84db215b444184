// The microphone through Web Audio: getUserMedia with the browser's own
// processing off, an AudioWorklet that hands over 16-bit blocks, and a queue
// that the program takes them from.
"use strict";

const MIC_QUEUE_SECONDS = 1; // newer blocks are dropped beyond it

class TormeldMicrophone {
  constructor(context) {
    this.context = context;
    this.chunks = [];
    this.offset = 0; // samples of chunks[0] already taken
    this.queued = 0;
    this.dropped = 0;
    this.lost = false; // the microphone went away after it opened
    this.onAudio = () => {};
    this.onLost = () => {};
  }

  get sampleRate() {
    return this.context ? this.context.sampleRate : 0;
  }

  // "" when capture runs, else the reason.
  async open() {
    if (!this.context) return "no Web Audio in this browser";
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia)
      return "no microphone access here (a page needs https or 127.0.0.1)";
    try {
      this.stream = await navigator.mediaDevices.getUserMedia({
        audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: 1 },
      });
      await this.context.audioWorklet.addModule("capture-worklet.js");
      try {
        this.source = this.context.createMediaStreamSource(this.stream);
      } catch (e) {
        // Some browsers take a microphone only at the device's own rate: capture
        // at that rate, and the program's machine converts to 22050 Hz.
        if (e.name !== "NotSupportedError") throw e;
        await this.context.close();
        this.context = new (window.AudioContext || window.webkitAudioContext)();
        await this.context.audioWorklet.addModule("capture-worklet.js");
        this.source = this.context.createMediaStreamSource(this.stream);
      }
      this.node = new AudioWorkletNode(this.context, "tormeld-capture", {
        numberOfInputs: 1,
        numberOfOutputs: 1,
        outputChannelCount: [1],
        channelCount: 1,
        channelCountMode: "explicit",
      });
      this.node.port.onmessage = (e) => this.push(e.data);
      for (const track of this.stream.getAudioTracks())
        track.addEventListener("ended", () => {
          this.lost = true;
          this.onLost();
        });
      this.source.connect(this.node);
      this.node.connect(this.context.destination);
      if (this.context.state !== "running") await this.context.resume();
    } catch (e) {
      this.close();
      return `${e.name || "Error"}: ${e.message || e}`;
    }
    return "";
  }

  close() {
    if (this.node) {
      this.node.port.onmessage = null;
      this.node.disconnect();
    }
    if (this.source) this.source.disconnect();
    if (this.stream) for (const track of this.stream.getTracks()) track.stop();
    this.node = this.source = this.stream = null;
    this.lost = false;
    this.chunks = [];
    this.offset = this.queued = 0;
  }

  push(block) {
    if (this.queued + block.length > MIC_QUEUE_SECONDS * this.sampleRate) {
      this.dropped += block.length;
      return;
    }
    this.chunks.push(block);
    this.queued += block.length;
    this.onAudio();
  }

  // Moves queued samples into out (an Int16Array view); returns how many.
  take(out) {
    let n = 0;
    while (n < out.length && this.chunks.length > 0) {
      const chunk = this.chunks[0];
      const count = Math.min(out.length - n, chunk.length - this.offset);
      out.set(chunk.subarray(this.offset, this.offset + count), n);
      n += count;
      this.offset += count;
      if (this.offset === chunk.length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    this.queued -= n;
    return n;
  }
}
