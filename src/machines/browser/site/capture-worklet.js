// Audio thread: the microphone (input 0) and the Aux source (input 1) as
// 16-bit blocks for the page, in step. A message holds what one block of the
// program (512 samples at 22050 Hz) takes at the capture rate: the
// microphone's samples, then the Aux source's left, right pairs. An input
// with nothing connected gives silence, so blocks keep coming in real time.
const BLOCK = Math.max(128, Math.round((512 * sampleRate) / 22050));

function sample(v) {
  const s = Math.round(v * 32768);
  return s > 32767 ? 32767 : s < -32768 ? -32768 : s;
}

class TormeldCapture extends AudioWorkletProcessor {
  constructor() {
    super();
    this.block = new Int16Array(3 * BLOCK);
    this.filled = 0;
  }

  process(inputs, outputs) {
    const mic = inputs[0] && inputs[0][0];
    const aux = inputs[1] || [];
    const left = aux[0];
    const right = aux[1] || aux[0];
    const frames = (outputs[0] && outputs[0][0] && outputs[0][0].length) || 128;
    for (let i = 0; i < frames; i++) {
      const at = this.filled;
      this.block[at] = mic ? sample(mic[i]) : 0;
      this.block[BLOCK + 2 * at] = left ? sample(left[i]) : 0;
      this.block[BLOCK + 2 * at + 1] = right ? sample(right[i]) : 0;
      if (++this.filled === BLOCK) {
        this.port.postMessage(this.block, [this.block.buffer]);
        this.block = new Int16Array(3 * BLOCK);
        this.filled = 0;
      }
    }
    if (outputs[0] && outputs[0][0]) outputs[0][0].fill(0);
    return true;
  }
}

registerProcessor("tormeld-capture", TormeldCapture);
