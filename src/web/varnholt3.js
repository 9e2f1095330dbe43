// The flight in the page: loads the WebAssembly module and the archive,
// hands the keys, the mouse and a game controller to the module, calls it
// once per animation frame, and shows its picture, plays its sound, keeps
// its settings and offers its screenshots as downloads. Nothing the
// player opens leaves the machine.

import { Wasi } from './wasi.js';

const ARCHIVE = 'RESOURCE.RES';
const SETTINGS_KEY = 'varnholt3-mvp/settings.ini';
const AUDIO_RATE = 48000;

// KeyboardEvent.code, the key's place on the keyboard, as its USB HID
// usage code: what the settings name and the desktop reads.
const KEY_CODES = (() => {
  const codes = {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46, BracketLeft: 47,
    BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53, Comma: 54, Period: 55, Slash: 56,
    CapsLock: 57, PrintScreen: 70, ScrollLock: 71, Pause: 72, Insert: 73, Home: 74, PageUp: 75, Delete: 76,
    End: 77, PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82, NumLock: 83,
    NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88, Numpad0: 98,
    NumpadDecimal: 99, ControlLeft: 224, ShiftLeft: 225, AltLeft: 226, MetaLeft: 227, ControlRight: 228,
    ShiftRight: 229, AltRight: 230, MetaRight: 231,
  };
  for (let i = 0; i < 26; ++i) codes['Key' + String.fromCharCode(65 + i)] = 4 + i;
  for (let i = 1; i <= 9; ++i) codes['Digit' + i] = 29 + i;
  codes.Digit0 = 39;
  for (let i = 1; i <= 12; ++i) codes['F' + i] = 57 + i;
  for (let i = 1; i <= 9; ++i) codes['Numpad' + i] = 88 + i;
  return codes;
})();
// Left to the browser: its own fullscreen.
const BROWSER_KEYS = new Set(['F11']);

const $ = (id) => document.getElementById(id);
const page = {
  stage: $('stage'), canvas: $('screen'), ended: $('ended'), status: $('status'), sound: $('sound'),
  archive: $('archive-file'), route: $('route-file'), builtinRoute: $('builtin-route'),
  settingsBox: $('settings-box'), settings: $('settings'), settingsApply: $('settings-apply'),
};
const context = page.canvas.getContext('2d', { alpha: false });

// What scripts that drive the page (its tests) read.
const state = { frames: 0, samples: 0, ended: false, error: '', flight: () => null };
window.varnholt = state;

const files = new Map();
const wasi = new Wasi(files);
let vh = null;  // the module's exports
let running = false;
let routeName = null;
let audio = null;
let nextSoundTime = 0;
let image = null;

function say(text) {
  page.status.textContent = text;
}

// Text in and out of the module.
function input(text) {
  const bytes = new TextEncoder().encode(text);
  const at = vh.vh_input(bytes.length);
  new Uint8Array(vh.memory.buffer, at, bytes.length).set(bytes);
}
function output(size) {
  return new TextDecoder().decode(new Uint8Array(vh.memory.buffer, vh.vh_output(), size));
}

function settingsText() {
  try {
    return localStorage.getItem(SETTINGS_KEY) ?? '';
  } catch {
    return '';
  }
}

function keepSettings(text) {
  try {
    localStorage.setItem(SETTINGS_KEY, text);
  } catch (e) {
    say(`A configuração não pôde ser guardada neste navegador: ${e.message}`);
  }
}

// Options from the address: ?demo, ?cockpit, ?1080p or ?4k, and
// ?training=<address of a route file>.
const query = new URLSearchParams(location.search);
const size = query.has('4k') ? [3840, 2160] : query.has('1080p') ? [1920, 1080] : [1280, 720];
const flags = (query.has('demo') ? 1 : 0) | (query.has('cockpit') ? 2 : 0);

// Starts a flight from the files held now; the flight before goes on when
// this one cannot start. True when it started.
function startFlight() {
  input(settingsText());
  vh.vh_use_settings();
  input(routeName ?? '');
  vh.vh_use_route();
  if (!vh.vh_start(size[0], size[1], flags, -new Date().getTimezoneOffset(), performance.now())) {
    say(output(vh.vh_output_size()));
    return false;
  }
  say('');
  const warnings = output(vh.vh_warnings()).split('\n').filter((line) => line);
  for (const warning of warnings) console.warn(warning);
  page.canvas.width = size[0];
  page.canvas.height = size[1];
  image = null;
  fit();
  state.ended = false;
  page.ended.style.display = 'none';
  if (!running) {
    running = true;
    requestAnimationFrame(frame);
  }
  return true;
}

// The picture as large as the stage allows at its own shape, centred.
function fit() {
  const w = page.stage.clientWidth, h = page.stage.clientHeight;
  const scale = Math.min(w / page.canvas.width, h / page.canvas.height);
  const cw = Math.floor(page.canvas.width * scale), ch = Math.floor(page.canvas.height * scale);
  Object.assign(page.canvas.style, {
    width: `${cw}px`, height: `${ch}px`, left: `${Math.floor((w - cw) / 2)}px`, top: `${Math.floor((h - ch) / 2)}px`,
  });
}
new ResizeObserver(fit).observe(page.stage);

// Sound starts with the first key or click: browsers play nothing before
// (and Escape does not count).
function startSound() {
  try {
    if (!audio) audio = new AudioContext({ sampleRate: AUDIO_RATE });
    if (audio.state === 'suspended') audio.resume();
    page.sound.textContent = '';
  } catch (e) {
    page.sound.textContent = `Sem som: ${e.message}`;
  }
}

// The samples made during the frame, queued right behind those before.
function playSound() {
  const count = vh.vh_audio_count();
  if (count === 0 || !audio || audio.state !== 'running') return;
  const buffer = audio.createBuffer(1, count, AUDIO_RATE);
  buffer.copyToChannel(new Float32Array(vh.memory.buffer, vh.vh_audio(), count), 0);
  const source = audio.createBufferSource();
  source.buffer = buffer;
  source.connect(audio.destination);
  const at = Math.max(nextSoundTime, audio.currentTime + 0.01);
  source.start(at);
  nextSoundTime = at + count / AUDIO_RATE;
  state.samples += count;
}

// Samples waiting to be played. Until the sound runs, a full second: the
// module makes none.
function queuedSound() {
  if (!audio || audio.state !== 'running') return AUDIO_RATE;
  return Math.max(0, Math.round((nextSoundTime - audio.currentTime) * AUDIO_RATE));
}

function readGamepad() {
  const pads = navigator.getGamepads ? navigator.getGamepads() : [];
  for (const pad of pads) {
    if (!pad || !pad.connected) continue;
    // The standard layout: sticks on axes 0-3, triggers as buttons 6 and
    // 7, A 0, Y 3, Back 8, Start 9.
    const axis = (i) => pad.axes[i] ?? 0;
    const button = (i) => pad.buttons[i] ?? { pressed: false, value: 0 };
    const buttons = (button(0).pressed ? 1 : 0) | (button(3).pressed ? 2 : 0) | (button(8).pressed ? 4 : 0)
      | (button(9).pressed ? 8 : 0);
    vh.vh_gamepad(1, axis(0), axis(1), axis(2), axis(3), button(6).value, button(7).value, buttons);
    return;
  }
  vh.vh_gamepad(0, 0, 0, 0, 0, 0, 0, 0);
}

function showPicture() {
  const w = vh.vh_width(), h = vh.vh_height();
  if (w === 0 || h === 0) return;
  if (!image || image.width !== w || image.height !== h) image = context.createImageData(w, h);
  image.data.set(new Uint8ClampedArray(vh.memory.buffer, vh.vh_pixels(), w * h * 4));
  context.putImageData(image, 0, 0);
}

function offerDownload(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

function takeOutputs() {
  const settings = vh.vh_settings();
  if (settings >= 0) {
    const text = output(settings);
    keepSettings(text);
    page.settings.value = text;
  }
  for (let size = vh.vh_download(); size >= 0; size = vh.vh_download()) {
    const name = output(vh.vh_output_size());
    const bytes = new Uint8Array(vh.memory.buffer, vh.vh_download_bytes(), size).slice();
    vh.vh_download_taken();
    offerDownload(name, bytes, 'image/png');
  }
}

function frame(now) {
  if (!running) return;
  let result;
  try {
    readGamepad();
    vh.vh_audio_queued(queuedSound());
    result = vh.vh_frame(now);
    showPicture();
    playSound();
    takeOutputs();
  } catch (e) {
    running = false;
    state.error = `Erro interno: ${e.message}`;
    say(state.error);
    console.error(e);
    return;
  }
  state.frames += 1;
  if (result > 0) {
    requestAnimationFrame(frame);
    return;
  }
  running = false;
  if (result === 0) {
    // Escape: the flight is over, as the desktop program ends.
    state.ended = true;
    page.ended.style.display = 'flex';
  } else {
    state.error = output(vh.vh_output_size());
    say(state.error);
  }
}

// Keys go to the module unless the player is typing in the settings.
function typing(event) {
  const t = event.target;
  return t instanceof HTMLTextAreaElement || (t instanceof HTMLInputElement && t.type !== 'file');
}

function onKey(event, down) {
  if (typing(event)) return;
  const code = KEY_CODES[event.code];
  if (code === undefined) return;
  if (down && event.code !== 'Escape') startSound();
  if (state.ended && down && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
    startFlight();
    event.preventDefault();
    return;
  }
  if (!vh) return;
  vh.vh_key(code, down ? 1 : 0);
  // The page does not scroll, move the focus or open the browser's help
  // for the program's keys; the browser's own shortcuts with Ctrl stay.
  if (!BROWSER_KEYS.has(event.code) && !event.ctrlKey && !event.metaKey) event.preventDefault();
}
window.addEventListener('keydown', (e) => onKey(e, true));
window.addEventListener('keyup', (e) => onKey(e, false));
window.addEventListener('blur', () => vh && vh.vh_blur());
document.addEventListener('visibilitychange', () => document.hidden && vh && vh.vh_blur());

// The pointer in the stage's pixels, and in the picture's own pixels
// when it lies on the picture.
function pointer(event) {
  if (!vh) return;
  const stage = page.stage.getBoundingClientRect();
  const shown = page.canvas.getBoundingClientRect();
  const x = event.clientX - stage.left, y = event.clientY - stage.top;
  const px = (event.clientX - shown.left) * page.canvas.width / shown.width;
  const py = (event.clientY - shown.top) * page.canvas.height / shown.height;
  const onPicture = px >= 0 && py >= 0 && px < page.canvas.width && py < page.canvas.height;
  vh.vh_pointer(1, x, y, onPicture ? 1 : 0, px, py);
}
page.stage.addEventListener('mousemove', pointer);
page.stage.addEventListener('mouseleave', () => vh && vh.vh_pointer(0, 0, 0, 0, 0, 0));
page.stage.addEventListener('mousedown', (e) => {
  startSound();
  document.activeElement?.blur();
  page.settingsBox.open = false;
  if (state.ended) {
    startFlight();
    return;
  }
  pointer(e);
  if (vh) vh.vh_button(e.button, 1);
});
window.addEventListener('mouseup', (e) => vh && vh.vh_button(e.button, 0));
page.stage.addEventListener('contextmenu', (e) => e.preventDefault());
let wheelPixels = 0;
page.stage.addEventListener('wheel', (e) => {
  e.preventDefault();
  if (!vh) return;
  // A notch of a wheel is about a hundred pixels, or three lines.
  const step = e.deltaMode === 0 ? 100 : e.deltaMode === 1 ? 3 : 1;
  wheelPixels -= e.deltaY;
  const steps = Math.trunc(wheelPixels / step);
  wheelPixels -= steps * step;
  if (steps !== 0) vh.vh_wheel(steps);
}, { passive: false });

async function readFile(input) {
  const file = input.files[0];
  input.value = '';
  return file ? { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) } : null;
}

// Another archive in place of the one served; the flight before goes on
// when it cannot be flown.
page.archive.addEventListener('change', async () => {
  const file = await readFile(page.archive);
  if (!file || !vh) return;
  const before = files.get(ARCHIVE);
  files.set(ARCHIVE, file.bytes);
  if (!startFlight() && before) files.set(ARCHIVE, before);
});

// A route file (the desktop's --training) in place of the route flown;
// the flight before goes on when it cannot be flown. True when it started.
function useRoute(name, bytes) {
  const before = routeName;
  if (name === ARCHIVE) {
    say(`Uma rota não pode se chamar ${ARCHIVE}.`);
    return false;
  }
  const kept = files.get(name);
  files.set(name, bytes);
  routeName = name;
  if (startFlight()) {
    if (before && before !== name) files.delete(before);
    return true;
  }
  if (kept) files.set(name, kept);
  else files.delete(name);
  routeName = before;
  return false;
}

page.route.addEventListener('change', async () => {
  const file = await readFile(page.route);
  if (file && vh) useRoute(file.name, file.bytes);
});
page.builtinRoute.addEventListener('click', () => {
  if (!vh) return;
  if (routeName) files.delete(routeName);
  routeName = null;
  startFlight();
});
for (const button of [page.builtinRoute, page.settingsApply]) button.addEventListener('click', () => button.blur());

page.settingsApply.addEventListener('click', () => {
  keepSettings(page.settings.value);
  page.settingsBox.open = false;
  if (vh) startFlight();
});

async function fetchBytes(address) {
  const response = await fetch(address);
  if (!response.ok) throw new Error(`${address}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

async function main() {
  page.settings.value = settingsText();
  let module;
  try {
    module = await WebAssembly.compile(await fetchBytes('varnholt3-mvp.wasm'));
  } catch (e) {
    say(`O programa não pôde ser carregado: ${e.message}`);
    return;
  }
  const instance = await WebAssembly.instantiate(module, wasi.imports(module));
  wasi.initialize(instance);
  vh = instance.exports;
  state.flight = () => JSON.parse(output(vh.vh_flight_status()));

  try {
    files.set(ARCHIVE, await fetchBytes(ARCHIVE));
  } catch (e) {
    say(`${ARCHIVE} não veio com a página (${e.message}): abra o seu.`);
    return;
  }
  // A course handed out as an address: the page's own address with
  // ?training= and the route file's address.
  const training = query.get('training');
  if (!training) {
    startFlight();
    return;
  }
  try {
    const name = decodeURIComponent(new URL(training, location.href).pathname.split('/').pop()) || 'training.route';
    useRoute(name, await fetchBytes(training));
  } catch (e) {
    say(`A rota não pôde ser lida: ${e.message}`);
  }
}

main();
