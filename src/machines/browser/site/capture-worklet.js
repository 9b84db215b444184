// Audio thread: the microphone's samples as 16-bit blocks for the page.
// A message holds what one block of the program (512 samples at 22050 Hz)
// takes at the capture rate, so messages come at the program's frame rate.
const BLOCK = Math.max(128, Math.round((512 * sampleRate) / 22050));

class TormeldCapture extends AudioWorkletProcessor {
  constructor() {
    super();
    this.block = new Int16Array(BLOCK);
    this.filled = 0;
  }

  process(inputs, outputs) {
    const samples = inputs[0] && inputs[0][0];
    if (samples) {
      for (let i = 0; i < samples.length; i++) {
        const v = Math.round(samples[i] * 32768);
        this.block[this.filled++] = v > 32767 ? 32767 : v < -32768 ? -32768 : v;
        if (this.filled === BLOCK) {
          this.port.postMessage(this.block, [this.block.buffer]);
          this.block = new Int16Array(BLOCK);
          this.filled = 0;
        }
      }
    }
    if (outputs[0] && outputs[0][0]) outputs[0][0].fill(0);
    return true;
  }
}

registerProcessor("tormeld-capture", TormeldCapture);
