// The program's 640 x 480 picture on the page: kept in an offscreen canvas and
// shown at the largest 4:3 size the stage holds, in device pixels. A whole
// multiple is drawn with whole pixels; any other size is sharp-bilinear: the
// picture is first scaled up with nearest-neighbour to the next whole multiple,
// then smoothed down to the shown size, so edges blur by at most one pixel.
// Only the rows that changed are redrawn.
"use strict";

const SCREEN_W = 640;
const SCREEN_H = 480;

class TormeldDisplay {
  // options.transparent: the picture's own alpha shows (overlay); options.cropTop:
  // the screen rows above it are not shown.
  constructor(canvas, stage, options) {
    this.canvas = canvas;
    this.stage = stage;
    this.transparent = options.transparent;
    this.cropTop = options.cropTop;
    this.rows = SCREEN_H - this.cropTop;
    const attributes = { alpha: this.transparent, desynchronized: !this.transparent };
    this.screen = document.createElement("canvas");
    this.screen.width = SCREEN_W;
    this.screen.height = SCREEN_H;
    this.screen2d = this.screen.getContext("2d", { alpha: this.transparent });
    this.image = new ImageData(SCREEN_W, SCREEN_H);
    this.large = document.createElement("canvas");
    this.large2d = null;
    this.shown2d = canvas.getContext("2d", attributes);
    this.fit();
    window.addEventListener("resize", () => this.fit());
    // The bar under the stage changes height with what it says.
    if (window.ResizeObserver) new ResizeObserver(() => this.fit()).observe(stage);
  }

  // The shown size in device pixels, its whole multiple above, and the place.
  fit() {
    const dpr = window.devicePixelRatio || 1;
    const availW = Math.floor(this.stage.clientWidth * dpr);
    const availH = Math.floor(this.stage.clientHeight * dpr);
    const k = Math.max(Math.min(availW / SCREEN_W, availH / this.rows), 0.05);
    const w = Math.max(1, Math.floor(SCREEN_W * k + 1e-6));
    const h = Math.max(1, Math.floor(this.rows * k + 1e-6));
    this.whole = Math.max(1, Math.ceil(Math.max(w / SCREEN_W, h / this.rows) - 1e-6));
    this.exact = w === SCREEN_W * this.whole && h === this.rows * this.whole;
    this.w = w;
    this.h = h;
    this.canvas.width = w;
    this.canvas.height = h;
    const style = this.canvas.style;
    style.width = `${w / dpr}px`;
    style.height = `${h / dpr}px`;
    // Device-pixel aligned, so that the compositor does not resample.
    style.left = `${Math.floor((availW - w) / 2) / dpr}px`;
    style.top = `${Math.floor((availH - h) / 2) / dpr}px`;
    if (!this.exact) {
      this.large.width = SCREEN_W * this.whole;
      this.large.height = this.rows * this.whole;
      this.large2d = this.large.getContext("2d", { alpha: this.transparent });
      this.large2d.imageSmoothingEnabled = false;
    }
    this.shown2d.imageSmoothingEnabled = !this.exact;
    this.shown2d.imageSmoothingQuality = "low"; // bilinear
    const t = window.tormeld;
    if (t) {
      t.scale = w / dpr / SCREEN_W;
      t.rendering = this.exact ? `whole ${this.whole}x` : `sharp-bilinear from ${this.whole}x`;
    }
    this.refresh(this.cropTop, SCREEN_H);
  }

  // rows: RGBA bytes of screen rows top .. bottom - 1.
  draw(rows, top, bottom) {
    if (bottom <= top) return;
    this.image.data.set(rows, top * SCREEN_W * 4);
    this.screen2d.putImageData(this.image, 0, 0, 0, top, SCREEN_W, bottom - top);
    this.refresh(Math.max(top, this.cropTop), bottom);
  }

  // Redraws screen rows top .. bottom - 1 (shown rows only) from the offscreen picture.
  refresh(top, bottom) {
    if (bottom <= top) return;
    const n = this.whole;
    const y0 = top - this.cropTop;
    const count = bottom - top;
    if (this.exact) {
      if (this.transparent) this.shown2d.clearRect(0, y0 * n, this.w, count * n);
      this.shown2d.drawImage(this.screen, 0, top, SCREEN_W, count, 0, y0 * n, this.w, count * n);
      return;
    }
    if (this.transparent) this.large2d.clearRect(0, y0 * n, SCREEN_W * n, count * n);
    this.large2d.drawImage(this.screen, 0, top, SCREEN_W, count, 0, y0 * n, SCREEN_W * n, count * n);
    // The shown rows that the changed ones reach, one more each side for the filter.
    const ratio = this.h / this.rows;
    const d0 = Math.max(0, Math.floor(y0 * ratio) - 1);
    const d1 = Math.min(this.h, Math.ceil((y0 + count) * ratio) + 1);
    const back = (this.rows * n) / this.h;
    if (this.transparent) this.shown2d.clearRect(0, d0, this.w, d1 - d0);
    this.shown2d.drawImage(this.large, 0, d0 * back, SCREEN_W * n, (d1 - d0) * back, 0, d0, this.w, d1 - d0);
  }

  // The whole screen's place in client coordinates (rows left out by a crop
  // lie above the canvas), for mapping the mouse.
  screenBox() {
    const r = this.canvas.getBoundingClientRect();
    const perRow = r.height / this.rows;
    return { left: r.left, top: r.top - this.cropTop * perRow, width: r.width, height: perRow * SCREEN_H };
  }

  toggleFullscreen() {
    if (document.fullscreenElement) return document.exitFullscreen();
    const root = document.documentElement;
    return root.requestFullscreen ? root.requestFullscreen() : Promise.reject(new Error("no fullscreen here"));
  }
}
