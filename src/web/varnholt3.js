// The flight in the page: loads the WebAssembly module, the archive and the
// courses, hands the keys, the mouse and a game controller to the module,
// calls it once per animation frame, and shows its picture, plays its
// sound, keeps its settings and best runs in the browser's storage and
// offers its screenshots, records and routes as downloads. Nothing the
// player opens leaves the machine.

import { Wasi } from './wasi.js';

const ARCHIVE = 'RESOURCE.RES';
const SETTINGS_KEY = 'varnholt3-mvp/settings.ini';
// The courses served beside the page: the route files its list names.
const COURSES = 'routes';
const COURSE_LIST = `${COURSES}/index.txt`;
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
  replay: $('record-file'), newRoute: $('new-route'), editRoute: $('edit-route-file'),
  record: $('record'), recordDownload: $('record-download'),
  settingsBox: $('settings-box'), settings: $('settings'), settingsApply: $('settings-apply'),
};
const context = page.canvas.getContext('2d', { alpha: false });

// What scripts that drive the page (its tests) read.
const state = { frames: 0, samples: 0, ended: false, error: '', downloads: [], flight: () => null };
window.varnholt = state;

const files = new Map();
const wasi = new Wasi(files);
let vh = null;  // the module's exports
let running = false;
let routeName = null;
// What runs, and how it is started again: a flight; the replay of a
// record; the route editor on a route file or on a new route.
let session = { kind: 'flight' };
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

// The page's storage as the module reaches it: best runs are read and kept
// in the middle of a frame, and localStorage answers at once.
const storage = (() => {
  let sized = null;
  const text = (at, length) => new TextDecoder().decode(new Uint8Array(vh.memory.buffer, at, length));
  return {
    // -1: none; -2: the storage cannot be used; else the text's size in bytes.
    storage_size: (keyAt, keyLength) => {
      let value;
      try {
        value = localStorage.getItem(text(keyAt, keyLength));
      } catch {
        return -2;
      }
      if (value === null) return -1;
      sized = new TextEncoder().encode(value);
      return sized.length;
    },
    storage_read: (at) => {
      new Uint8Array(vh.memory.buffer, at, sized.length).set(sized);
      sized = null;
    },
    // 0: kept; 1: the storage is full; 2: it cannot be used.
    storage_write: (keyAt, keyLength, valueAt, valueLength) => {
      try {
        localStorage.setItem(text(keyAt, keyLength), text(valueAt, valueLength));
        return 0;
      } catch (e) {
        return e.name === 'QuotaExceededError' ? 1 : 2;
      }
    },
  };
})();

// Options from the address: ?demo, ?cockpit, ?1080p or ?4k, ?record, and
// ?training=<address of a route file>.
const query = new URLSearchParams(location.search);
const size = query.has('4k') ? [3840, 2160] : query.has('1080p') ? [1920, 1080] : [1280, 720];
const flags = (query.has('demo') ? 1 : 0) | (query.has('cockpit') ? 2 : 0);

// Starts `next` (a flight when none is given) from the files held now; what
// ran before goes on when it cannot start. True when it started. A file
// that the module reads only as it starts (a record, a route to edit)
// comes with it, held for the start only.
function start(next = { kind: 'flight' }) {
  input(settingsText());
  vh.vh_use_settings();
  input(routeName ?? '');
  vh.vh_use_route();
  vh.vh_use_recording(page.record.checked ? 1 : 0);
  const starter = { flight: vh.vh_start, replay: vh.vh_start_replay, editor: vh.vh_start_editor }[next.kind];
  input(next.name ?? '');
  const kept = files.get(next.name);
  if (next.bytes) files.set(next.name, next.bytes);
  const started = starter(size[0], size[1], flags, -new Date().getTimezoneOffset(), performance.now());
  if (next.bytes && kept) files.set(next.name, kept);
  else if (next.bytes) files.delete(next.name);
  // What ended is offered for download: the record of the flight before.
  takeOutputs();
  if (!started) {
    say(output(vh.vh_output_size()));
    return false;
  }
  session = next;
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

// The picture as large as the stage allows at its own shape, centred (the
// margins rounded, so that they differ by a pixel at most on a stage of
// fractional size).
function fit() {
  const w = page.stage.clientWidth, h = page.stage.clientHeight;
  const scale = Math.min(w / page.canvas.width, h / page.canvas.height);
  const cw = Math.floor(page.canvas.width * scale), ch = Math.floor(page.canvas.height * scale);
  Object.assign(page.canvas.style, {
    width: `${cw}px`, height: `${ch}px`, left: `${Math.round((w - cw) / 2)}px`, top: `${Math.round((h - ch) / 2)}px`,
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
    const [type, name] = output(vh.vh_output_size()).split('\n');
    const bytes = new Uint8Array(vh.memory.buffer, vh.vh_download_bytes(), size).slice();
    vh.vh_download_taken();
    offerDownload(name, bytes, type);
    state.downloads.push(name);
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
    page.ended.textContent = session.kind === 'editor'
      ? 'Editor encerrado. Pressione Enter ou clique para voar.'
      : 'Voo encerrado. Pressione Enter ou clique para voar de novo.';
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
    start();
    event.preventDefault();
    return;
  }
  if (!vh) return;
  vh.vh_key(code, down ? 1 : 0);
  // The page does not scroll, move the focus, reload (F5) or open the
  // browser's help for the program's keys; the browser's own shortcuts
  // with Ctrl stay, but for the editor's Ctrl+S, which saves the route.
  const editorSave = event.code === 'KeyS' && event.ctrlKey && session.kind === 'editor' && !state.ended;
  if (!BROWSER_KEYS.has(event.code) && (!event.ctrlKey || editorSave) && !event.metaKey) event.preventDefault();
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
    start();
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
  if (!start() && before) files.set(ARCHIVE, before);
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
  if (start()) {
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
  start();
});

// A file the module reads once as it starts: it cannot take the archive's name.
function startWithFile(kind, file) {
  if (file.name === ARCHIVE) {
    say(`O arquivo não pode se chamar ${file.name}: abra-o com outro nome.`);
    return;
  }
  start({ kind, name: file.name, bytes: file.bytes });
}

// A record (the desktop's --replay) watched again, over the route file
// opened or the course it was flown on.
page.replay.addEventListener('change', async () => {
  const file = await readFile(page.replay);
  if (file && vh) startWithFile('replay', file);
});

// The route editor: on a new route, or on a route file opened here; its
// saves are offered as downloads.
page.newRoute.addEventListener('click', () => vh && start({ kind: 'editor' }));
page.editRoute.addEventListener('change', async () => {
  const file = await readFile(page.editRoute);
  if (file && vh) startWithFile('editor', file);
});

// Recording starts the flight (or the replay) again, from its briefing, as
// --record starts the program; it ends by offering the record. The
// editor's flights are not recorded: it goes on as it is.
page.record.addEventListener('change', () => {
  if (vh && session.kind !== 'editor' && !state.ended) start(session);
});
page.recordDownload.addEventListener('click', () => {
  if (!vh) return;
  if (!page.record.checked) say('Marque "Gravar o voo" para gravar os voos.');
  else if (!vh.vh_offer_record()) say('Nada gravado ainda: a gravação começa com o voo.');
  else takeOutputs();
});

for (const button of [page.builtinRoute, page.newRoute, page.record, page.recordDownload, page.settingsApply]) {
  button.addEventListener('click', () => button.blur());
}

page.settingsApply.addEventListener('click', () => {
  keepSettings(page.settings.value);
  page.settingsBox.open = false;
  if (vh) start();
});

async function fetchBytes(address) {
  const response = await fetch(address);
  if (!response.ok) throw new Error(`${address}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

// The courses served beside the page, offered on the briefing: the list
// and each route file it names, fetched once at the start. A page served
// without them offers none; a file that cannot be fetched is left out.
async function loadCourses() {
  let names;
  try {
    names = new TextDecoder().decode(await fetchBytes(COURSE_LIST)).split('\n').map((n) => n.trim())
      .filter((n) => n.endsWith('.route') && !n.includes('/'));
  } catch {
    return;
  }
  const fetched = await Promise.all(names.map(async (name) => {
    try {
      files.set(`${COURSES}/${name}`, await fetchBytes(`${COURSES}/${encodeURIComponent(name)}`));
      return name;
    } catch (e) {
      console.warn(`${name}: ${e.message}`);
      return null;
    }
  }));
  input(fetched.filter((name) => name).join('\n'));
  vh.vh_use_courses();
}

async function main() {
  page.settings.value = settingsText();
  page.record.checked = query.has('record');
  let module;
  try {
    module = await WebAssembly.compile(await fetchBytes('varnholt3-mvp.wasm'));
  } catch (e) {
    say(`O programa não pôde ser carregado: ${e.message}`);
    return;
  }
  const imports = wasi.imports(module);
  imports.varnholt3 = storage;
  const instance = await WebAssembly.instantiate(module, imports);
  wasi.initialize(instance);
  vh = instance.exports;
  state.flight = () => JSON.parse(output(vh.vh_flight_status()));

  try {
    files.set(ARCHIVE, await fetchBytes(ARCHIVE));
  } catch (e) {
    say(`${ARCHIVE} não veio com a página (${e.message}): abra o seu.`);
    return;
  }
  await loadCourses();
  // A course handed out as an address: the page's own address with
  // ?training= and the route file's address.
  const training = query.get('training');
  if (!training) {
    start();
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
