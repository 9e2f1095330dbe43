// The little of WASI (preview 1) that the flight module asks for: files
// held in memory under their names, read-only, in one folder; the clocks;
// standard output and error to the console. The program's own file
// readers then run as they are: the archive the page fetched or the player
// opened is read through open, seek and read, never uploaded anywhere.

const ERRNO = { SUCCESS: 0, BADF: 8, INVAL: 28, ISDIR: 31, NOENT: 44, NOSYS: 52, NOTDIR: 54, ROFS: 69, SPIPE: 70 };
const FILETYPE = { CHARACTER_DEVICE: 2, DIRECTORY: 3, REGULAR_FILE: 4 };
const OFLAGS = { CREAT: 1, DIRECTORY: 2, EXCL: 4, TRUNC: 8 };
const WHENCE = { SET: 0, CUR: 1, END: 2 };
// The one folder, handed to the module as its only preopened one.
const FOLDER_FD = 3;
const ALL_RIGHTS = 0xFFFFFFFFFFFFFFFFn;

// The module ended itself (proc_exit), or an invariant stopped it.
export class WasiExit extends Error {
  constructor(code) {
    super(`the program ended with status ${code}`);
    this.code = code;
  }
}

export class Wasi {
  // `files`: a Map from name to Uint8Array.
  constructor(files) {
    this.files = files;
    this.memory = null;
    this.open = new Map();
    this.nextFd = FOLDER_FD + 1;
    this.pending = { 1: '', 2: '' };
  }

  // The import object for `module`: every WASI function it imports; those
  // not written here answer "not supported".
  imports(module) {
    const calls = this.calls();
    for (const wanted of WebAssembly.Module.imports(module)) {
      if (wanted.module === 'wasi_snapshot_preview1' && !(wanted.name in calls)) calls[wanted.name] = () => ERRNO.NOSYS;
    }
    return { wasi_snapshot_preview1: calls };
  }

  // Starts a reactor module: its memory, then its constructors.
  initialize(instance) {
    this.memory = instance.exports.memory;
    instance.exports._initialize();
  }

  view() { return new DataView(this.memory.buffer); }
  bytes(at, length) { return new Uint8Array(this.memory.buffer, at, length); }

  // The name as the module gives it, without "./" or "/" in front.
  static plainName(name) {
    let plain = name;
    for (;;) {
      if (plain.startsWith('./')) plain = plain.slice(2);
      else if (plain.startsWith('/')) plain = plain.slice(1);
      else return plain;
    }
  }

  writeLines(fd, text) {
    this.pending[fd] += text;
    const lines = this.pending[fd].split('\n');
    this.pending[fd] = lines.pop();
    for (const line of lines) (fd === 2 ? console.error : console.log)(line);
  }

  calls() {
    const none = (at) => { this.view().setUint32(at, 0, true); return ERRNO.SUCCESS; };
    return {
      args_sizes_get: (argc, size) => { none(argc); return none(size); },
      args_get: () => ERRNO.SUCCESS,
      environ_sizes_get: (count, size) => { none(count); return none(size); },
      environ_get: () => ERRNO.SUCCESS,

      clock_res_get: (id, at) => { this.view().setBigUint64(at, 1000n, true); return ERRNO.SUCCESS; },
      clock_time_get: (id, precision, at) => {
        // 0: the wall clock; the others count from the page's start.
        const ns = id === 0 ? BigInt(Date.now()) * 1000000n : BigInt(Math.round(performance.now() * 1e6));
        this.view().setBigUint64(at, ns, true);
        return ERRNO.SUCCESS;
      },

      fd_prestat_get: (fd, at) => {
        if (fd !== FOLDER_FD) return ERRNO.BADF;
        const v = this.view();
        v.setUint8(at, 0);  // a folder
        v.setUint32(at + 4, 1, true);  // its name: "/"
        return ERRNO.SUCCESS;
      },
      fd_prestat_dir_name: (fd, at, length) => {
        if (fd !== FOLDER_FD) return ERRNO.BADF;
        if (length >= 1) this.bytes(at, 1)[0] = 0x2F;
        return ERRNO.SUCCESS;
      },

      fd_fdstat_get: (fd, at) => {
        let type;
        if (fd <= 2) type = FILETYPE.CHARACTER_DEVICE;
        else if (fd === FOLDER_FD) type = FILETYPE.DIRECTORY;
        else if (this.open.has(fd)) type = FILETYPE.REGULAR_FILE;
        else return ERRNO.BADF;
        const v = this.view();
        v.setUint8(at, type);
        v.setUint16(at + 2, 0, true);
        v.setBigUint64(at + 8, ALL_RIGHTS, true);
        v.setBigUint64(at + 16, ALL_RIGHTS, true);
        return ERRNO.SUCCESS;
      },
      fd_fdstat_set_flags: (fd) => (fd <= FOLDER_FD || this.open.has(fd) ? ERRNO.SUCCESS : ERRNO.BADF),

      fd_filestat_get: (fd, at) => {
        const file = this.open.get(fd);
        if (!file && fd !== FOLDER_FD) return ERRNO.BADF;
        const v = this.view();
        for (let i = 0; i < 64; i += 8) v.setBigUint64(at + i, 0n, true);
        v.setBigUint64(at + 8, BigInt(fd), true);  // inode
        v.setUint8(at + 16, file ? FILETYPE.REGULAR_FILE : FILETYPE.DIRECTORY);
        v.setBigUint64(at + 24, 1n, true);  // links
        v.setBigUint64(at + 32, BigInt(file ? file.data.length : 0), true);
        return ERRNO.SUCCESS;
      },

      path_open: (dirFd, dirFlags, pathAt, pathLength, oflags, rightsBase, rightsInheriting, fdFlags, fdAt) => {
        if (dirFd !== FOLDER_FD) return ERRNO.BADF;
        const name = Wasi.plainName(new TextDecoder().decode(this.bytes(pathAt, pathLength)));
        if (name === '' || name === '.') return oflags & OFLAGS.DIRECTORY ? ERRNO.NOSYS : ERRNO.ISDIR;
        const data = this.files.get(name);
        if (oflags & (OFLAGS.CREAT | OFLAGS.TRUNC | OFLAGS.EXCL)) return ERRNO.ROFS;
        if (!data) return ERRNO.NOENT;
        if (oflags & OFLAGS.DIRECTORY) return ERRNO.NOTDIR;
        const fd = this.nextFd++;
        this.open.set(fd, { data, position: 0 });
        this.view().setUint32(fdAt, fd, true);
        return ERRNO.SUCCESS;
      },
      fd_close: (fd) => {
        if (fd <= FOLDER_FD) return ERRNO.SUCCESS;
        return this.open.delete(fd) ? ERRNO.SUCCESS : ERRNO.BADF;
      },

      fd_read: (fd, iovs, count, readAt) => {
        const file = this.open.get(fd);
        if (!file && fd !== 0) return ERRNO.BADF;
        const v = this.view();
        let total = 0;
        for (let i = 0; file && i < count; ++i) {
          const at = v.getUint32(iovs + 8 * i, true);
          const length = v.getUint32(iovs + 8 * i + 4, true);
          const piece = file.data.subarray(file.position, Math.min(file.data.length, file.position + length));
          this.bytes(at, piece.length).set(piece);
          file.position += piece.length;
          total += piece.length;
          if (piece.length < length) break;
        }
        v.setUint32(readAt, total, true);
        return ERRNO.SUCCESS;
      },
      fd_seek: (fd, offset, whence, positionAt) => {
        const file = this.open.get(fd);
        if (!file) return fd <= 2 ? ERRNO.SPIPE : ERRNO.BADF;
        const base = whence === WHENCE.SET ? 0n : whence === WHENCE.CUR ? BigInt(file.position)
          : whence === WHENCE.END ? BigInt(file.data.length) : -1n;
        const position = base + BigInt(offset);
        if (base < 0n || position < 0n || position > BigInt(Number.MAX_SAFE_INTEGER)) return ERRNO.INVAL;
        file.position = Number(position);
        this.view().setBigUint64(positionAt, position, true);
        return ERRNO.SUCCESS;
      },
      fd_tell: (fd, positionAt) => {
        const file = this.open.get(fd);
        if (!file) return ERRNO.BADF;
        this.view().setBigUint64(positionAt, BigInt(file.position), true);
        return ERRNO.SUCCESS;
      },

      fd_write: (fd, iovs, count, writtenAt) => {
        if (fd !== 1 && fd !== 2) return ERRNO.BADF;
        const v = this.view();
        let text = '';
        let total = 0;
        for (let i = 0; i < count; ++i) {
          const at = v.getUint32(iovs + 8 * i, true);
          const length = v.getUint32(iovs + 8 * i + 4, true);
          text += new TextDecoder().decode(this.bytes(at, length));
          total += length;
        }
        this.writeLines(fd, text);
        v.setUint32(writtenAt, total, true);
        return ERRNO.SUCCESS;
      },

      random_get: (at, length) => {
        for (let done = 0; done < length; done += 65536) {
          crypto.getRandomValues(this.bytes(at + done, Math.min(65536, length - done)));
        }
        return ERRNO.SUCCESS;
      },
      sched_yield: () => ERRNO.SUCCESS,
      proc_exit: (code) => { throw new WasiExit(code); },
    };
  }
}
