// Runs a WebAssembly command module built for wasm32-wasi under Node.js's
// own WASI (the engine of the browsers' V8), as a test or a benchmark:
//
//   node tools/wasi-run.mjs [--dir HOST=GUEST]... MODULE [ARGUMENT]...
//
// Each --dir lends the module a folder of this machine under another
// name; the module sees no other file. Its exit code is the runner's.
import { readFile } from 'node:fs/promises';
import { basename } from 'node:path';
import process from 'node:process';
import { WASI } from 'node:wasi';

const args = process.argv.slice(2);
const preopens = {};
while (args[0] === '--dir') {
  const [host, guest] = args[1].split('=');
  preopens[guest] = host;
  args.splice(0, 2);
}
const [modulePath, ...moduleArgs] = args;
if (!modulePath) {
  process.stderr.write('usage: node wasi-run.mjs [--dir HOST=GUEST]... MODULE [ARGUMENT]...\n');
  process.exit(2);
}

let bytes;
try {
  bytes = await readFile(modulePath);
} catch (error) {
  process.stderr.write(`${modulePath}: ${error.message}\n`);
  process.exit(1);
}
const wasi = new WASI({ version: 'preview1', args: [basename(modulePath), ...moduleArgs], env: {}, preopens,
                        returnOnExit: true });
const module = await WebAssembly.compile(bytes);
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
process.exitCode = wasi.start(instance);
