// The live picture: each WebSocket message holds the picture number, the rows
// it carries, the 16 colours, when it was presented (µs since 1970) and those
// rows at two pixels a byte (the left one in the low four bits). A text
// message "control" says the server takes this page's keys and mouse. The overlay draws colour 0 transparent (or ?key=RRGGBB),
// ?crop=graph leaves out rows 0-79, ?scale=N fixes the scale.
"use strict";
const SCREEN_W = 640;
const SCREEN_H = 480;
const HEADER = 64;
const LATENCIES_KEPT = 1000;
const params = new URLSearchParams(location.search);
const overlay = location.pathname === "/overlay";
const cropTop = overlay && params.get("crop") === "graph" ? 80 : 0;
const key = overlay && /^[0-9a-fA-F]{6}$/.test(params.get("key") || "") ? parseInt(params.get("key"), 16) : null;
const fixedScale = overlay && /^[1-9][0-9]?$/.test(params.get("scale") || "") ? Number(params.get("scale")) : 0;
const height = SCREEN_H - cropTop;

const canvas = document.getElementById("canvas");
canvas.height = height;
if (overlay) document.body.classList.add("overlay");
const context2d = canvas.getContext("2d", { alpha: overlay });
const image = new ImageData(SCREEN_W, height);
const pixels = new Uint32Array(image.data.buffer);
const indices = new Uint8Array(SCREEN_W * SCREEN_H);
const colours = new Uint32Array(16);

// latencies: the newest LATENCIES_KEPT times from present to canvas, in ms.
const tormeld = (window.tormeld = { pictures: 0, number: 0, last_draw_ms: null, scale: 1, control: false,
                                    latencies: [] });

// Whole-number scale filling the page (as the browser build's page), or ?scale=N.
function fitCanvas() {
  const w = window.innerWidth;
  const h = window.innerHeight;
  const whole = Math.floor(Math.min(w / SCREEN_W, h / height));
  const scale = fixedScale || (whole >= 1 ? whole : Math.min(w / SCREEN_W, h / height));
  canvas.style.width = `${SCREEN_W * scale}px`;
  canvas.style.height = `${height * scale}px`;
  tormeld.scale = scale;
}
window.addEventListener("resize", fitCanvas);
fitCanvas();

function setColours(bytes) {
  let changed = false;
  for (let i = 0; i < 16; ++i) {
    let r = bytes[8 + 3 * i], g = bytes[9 + 3 * i], b = bytes[10 + 3 * i];
    let a = 255;
    if (overlay && i === 0) {
      if (key === null) a = r = g = b = 0;
      else [r, g, b] = [key >> 16, (key >> 8) & 255, key & 255];
    }
    const c = ((a << 24) | (b << 16) | (g << 8) | r) >>> 0; // little-endian RGBA
    if (colours[i] !== c) changed = true;
    colours[i] = c;
  }
  return changed;
}

function paint(from, to) {
  for (let y = Math.max(from, cropTop); y < to; ++y) {
    const src = y * SCREEN_W;
    const dst = (y - cropTop) * SCREEN_W;
    for (let x = 0; x < SCREEN_W; ++x) pixels[dst + x] = colours[indices[src + x]];
  }
}

function show(buffer) {
  const bytes = new Uint8Array(buffer);
  const view = new DataView(buffer);
  const number = view.getUint32(0, true);
  const first = view.getUint16(4, true);
  const end = view.getUint16(6, true);
  const presentedMs = Number(view.getBigUint64(56, true)) / 1000;
  for (let y = first, at = HEADER; y < end; ++y) {
    const row = y * SCREEN_W;
    for (let x = 0; x < SCREEN_W; x += 2, ++at) {
      indices[row + x] = bytes[at] & 15;
      indices[row + x + 1] = bytes[at] >> 4;
    }
  }
  if (setColours(bytes)) paint(0, SCREEN_H);
  else paint(first, end);
  context2d.putImageData(image, 0, 0);
  tormeld.pictures += 1;
  tormeld.number = number;
  tormeld.last_draw_ms = performance.timeOrigin + performance.now();
  tormeld.latencies.push(tormeld.last_draw_ms - presentedMs);
  if (tormeld.latencies.length > LATENCIES_KEPT) tormeld.latencies.shift();
}

// --serve-control: keys as KeyboardEvent.key with their modifiers, the pointer
// in screen pixels (the canvas's CSS size gives the scale).
let socket = null;
function send(text) {
  if (tormeld.control && socket && socket.readyState === WebSocket.OPEN) socket.send(text);
}
const BUTTONS = [0, 2, 1]; // the browser's left, middle, right as ours
let lastMove = "";
function at(e) {
  const r = canvas.getBoundingClientRect();
  const x = Math.min(SCREEN_W - 1, Math.max(0, Math.floor(((e.clientX - r.left) * SCREEN_W) / r.width)));
  const y = Math.min(height - 1, Math.max(0, Math.floor(((e.clientY - r.top) * height) / r.height))) + cropTop;
  return `${x} ${y}`;
}
if (!overlay) {
  window.addEventListener("keydown", (e) => {
    if (!tormeld.control) return;
    const flags = (e.ctrlKey ? "c" : "") + (e.altKey ? "a" : "") + (e.metaKey ? "m" : "") || "-";
    if (e.key.length > 1 || !(e.ctrlKey || e.altKey || e.metaKey)) e.preventDefault();
    send(`key ${flags} ${e.key}`);
  });
  canvas.addEventListener("mousemove", (e) => {
    const p = at(e);
    if (p !== lastMove) send(`move ${(lastMove = p)}`);
  });
  for (const [type, word] of [["mousedown", "down"], ["mouseup", "up"]])
    canvas.addEventListener(type, (e) => {
      if (e.button > 2) return;
      e.preventDefault();
      send(`${word} ${at(e)} ${BUTTONS[e.button]}`);
    });
  canvas.addEventListener("contextmenu", (e) => tormeld.control && e.preventDefault());
}

function connect() {
  socket = new WebSocket(`ws://${location.host}/live`);
  socket.binaryType = "arraybuffer";
  socket.onmessage = (e) => {
    if (typeof e.data === "string") tormeld.control = e.data === "control" && !overlay;
    else show(e.data);
  };
  socket.onclose = () => {
    tormeld.control = false;
    setTimeout(connect, 1000);
  };
}
connect();
