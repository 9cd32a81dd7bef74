// The page's side of nameconv: runs the module, draws its text screen, feeds it keys and
// the pointer, and answers its folder and file calls from the folder the user picked.
"use strict";
(() => {
  const page = { firstFrameMs: -1, output: "", ended: false, exitCode: -1, downloads: [] };
  window.nameconv = page;

  // ---- The module and its waits (Asyncify) --------------------------------------------
  let exp, bytesOf, suspension = 0, suspensionSize = 0;
  let pendingWait = null, resumeValue = 0;
  const UNWINDING = 1, REWINDING = 2;

  // An import that may wait: the first call starts the promise and unwinds the module's
  // stack; the call made again on rewinding gets the answer.
  const waiting = (fn) => (...args) => {
    if (exp.asyncify_get_state() === REWINDING) {
      exp.asyncify_stop_rewind();
      return resumeValue;
    }
    pendingWait = fn(...args);
    const view = new Int32Array(exp.memory.buffer, suspension, 2);
    view[0] = suspension + 8;
    view[1] = suspension + suspensionSize;
    exp.asyncify_start_unwind(suspension);
    return 0;
  };

  async function runProgram(rows, mono) {
    try {
      exp.start(rows, mono);
      while (exp.asyncify_get_state() === UNWINDING) {
        exp.asyncify_stop_unwind();
        resumeValue = (await pendingWait) | 0;
        exp.asyncify_start_rewind(suspension);
        exp.start(rows, mono);
      }
    } catch (e) {
      if (!page.ended) {
        page.output += String(e);
        showNote("The program stopped: " + e);
      }
    }
    draw();
    page.ended = true;
    document.body.classList.add("ended");
  }

  const text = (ptr, len) => new TextDecoder().decode(bytesOf(ptr, len));

  // ---- Input ---------------------------------------------------------------------------
  let wake = null;
  const wakeUp = () => {
    if (wake) {
      const w = wake;
      wake = null;
      w();
    }
  };
  const idle = (ms) =>
    new Promise((resolve) => {
      const timer = setTimeout(() => {
        wake = null;
        resolve(0);
      }, ms);
      wake = () => {
        clearTimeout(timer);
        resolve(0);
      };
    });
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // KeyboardEvent.key of the keys that type nothing, in the order of bios::NamedKey.
  const NAMED = ["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End", "PageUp", "PageDown",
    "Insert", "Delete", "Clear", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"];
  const CONTROL = { Backspace: 8, Tab: 9, Enter: 13, Escape: 27 };

  function keyDown(e) {
    if (page.ended || e.metaKey || e.isComposing || e.key === "F12") return;
    if (e.target instanceof HTMLInputElement) return;  // the page's own switch
    let named = NAMED.indexOf(e.key) + 1;
    if (e.key === "Pause" || e.key === "Cancel") named = 0xff;
    const control = CONTROL[e.key] || 0;
    let physical = 0;
    const m = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(e.code);
    if (m) physical = (m[1] || m[2]).charCodeAt(0);
    const chars = [...e.key];
    const character = chars.length === 1 ? chars[0].codePointAt(0) : 0;
    const modifiers = (e.shiftKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.ctrlKey ? 4 : 0);
    const taken = exp.key_down(named, control, physical, character, modifiers);
    if (taken || named || control) e.preventDefault();
    if (taken) wakeUp();
  }

  // ---- The screen ----------------------------------------------------------------------
  const screen = document.getElementById("screen");
  const cursor = document.createElement("div");
  cursor.id = "cursor";
  let rows = 25, mono = false, cells = [], shown = null, glyphs = [];
  let cellWidth = 8, cellHeight = 16;

  function buildScreen() {
    const fragment = document.createDocumentFragment();
    for (let r = 0; r < rows; r++) {
      const row = document.createElement("div");
      row.className = "row";
      for (let c = 0; c < 80; c++) {
        const cell = document.createElement("span");
        cell.textContent = " ";
        row.appendChild(cell);
        cells.push(cell);
      }
      fragment.appendChild(row);
    }
    screen.appendChild(fragment);
    screen.appendChild(cursor);
    shown = new Int32Array(rows * 80).fill(-1);
  }

  // The look of an attribute: sixteen colours and blink, or in monochrome the adapter's
  // renditions (nothing shows for 00h, 08h, 80h, 88h; 70h reverse; 01h underline).
  function look(attribute) {
    const blink = attribute & 0x80 ? " k" : "";
    if (!mono) return "f" + (attribute & 15) + " b" + ((attribute >> 4) & 7) + blink;
    if ((attribute & 0x77) === 0) return "mx";
    if ((attribute & 0x77) === 0x70) return "mr" + blink;
    return "mn" + (attribute & 8 ? " mb" : "") + ((attribute & 7) === 1 ? " mu" : "") + blink;
  }

  // Only the cells that changed since the last frame are touched.
  function draw() {
    if (!exp || !exp.screen_changed()) return;
    const memory = bytesOf(exp.screen_cells(), rows * 160);
    for (let i = 0; i < rows * 80; i++) {
      const value = memory[2 * i] | (memory[2 * i + 1] << 8);
      if (shown[i] === value) continue;
      shown[i] = value;
      cells[i].textContent = glyphs[value & 0xff];
      cells[i].className = look(value >> 8);
    }
    const c = exp.screen_cursor();
    const row = c & 0xff, column = (c >> 8) & 0xff, start = (c >> 16) & 0xff, end = c >>> 24;
    const lines = mono ? 14 : 8;
    const first = start & 0x1f, last = Math.min(end & 0x1f, lines - 1);
    if (start & 0x20 || first > last || row >= rows || column >= 80) {
      cursor.hidden = true;
    } else {
      cursor.hidden = false;
      cursor.style.left = column * cellWidth + "px";
      cursor.style.top = row * cellHeight + (first * cellHeight) / lines + "px";
      cursor.style.width = cellWidth + "px";
      cursor.style.height = Math.max(1, ((last - first + 1) * cellHeight) / lines) + "px";
    }
    if (page.firstFrameMs < 0) page.firstFrameMs = performance.now();
  }
  const frame = () => {
    draw();
    requestAnimationFrame(frame);
  };

  // 80 columns across the window and 25 to 60 rows: more when the window is tall.
  function fitScreen() {
    const bar = document.getElementById("bar").getBoundingClientRect().height;
    const width = window.innerWidth - 16, height = window.innerHeight - bar - 16;
    const probe = document.createElement("span");
    probe.textContent = "\u2588".repeat(10);
    probe.style.cssText = "position:absolute;visibility:hidden;font-size:100px;line-height:normal";
    screen.appendChild(probe);
    const box = probe.getBoundingClientRect();
    screen.removeChild(probe);
    const perWidth = box.width / 10 / 100, perHeight = box.height / 100;
    const size = Math.max(8, Math.floor(Math.min(width / (80 * perWidth), height / (25 * perHeight))));
    screen.style.fontSize = size + "px";
    cellWidth = perWidth * size;
    cellHeight = perHeight * size;
    screen.style.setProperty("--cell-height", cellHeight + "px");
    return Math.min(60, Math.max(25, Math.floor(height / cellHeight)));  // as start() takes it
  }

  // The pointer over the cells: the cell under it, and the left and right buttons. A
  // button goes with its cell, so that a press away from the last movement moves first.
  const BUTTON = { 0: 0, 1: 2, 2: 1 };  // the page's left, middle, right to the driver's
  function pointer(e) {
    if (page.ended) return;
    const box = screen.getBoundingClientRect();
    const column = Math.min(79, Math.max(0, Math.floor((e.clientX - box.left) / cellWidth)));
    const row = Math.min(rows - 1, Math.max(0, Math.floor((e.clientY - box.top) / cellHeight)));
    const button = e.type === "pointerdown" || e.type === "pointerup";
    if (button && e.button in BUTTON) exp.pointer_button(column, row, BUTTON[e.button], e.type === "pointerdown" ? 1 : 0);
    else exp.pointer_cell(column, row);
    if (button) {
      if (e.type === "pointerdown") screen.focus();
      e.preventDefault();
    }
    wakeUp();
  }

  // ---- Drive C: ------------------------------------------------------------------------
  // Either a directory handle (the File System Access API: files are written in place),
  // or the files of a picked folder (written nowhere: the converted file is a download).
  let root = null, tree = null, folderReady, giveFolder;
  folderReady = new Promise((resolve) => (giveFolder = resolve));
  const listed = new Map();  // host path -> {size, modified} as the last reading found it
  const files = new Map();
  let nextFile = 1;

  const ACCESS_DENIED = 5, PATH_NOT_FOUND = 3, FILE_NOT_FOUND = 2, WRITE_FAULT = 29,
    GENERAL_FAILURE = 31, DISK_FULL = 39;

  const join = (folder, name) => (folder === "" ? name : folder + "/" + name);
  const names = (path) => (path === "" ? [] : path.split("/"));

  function useFolder(handle) {
    if (root || tree) return;
    root = handle;
    folderChosen(handle.name);
  }
  function useFiles(fileList) {
    if (root || tree) return;
    tree = { folders: new Map(), files: new Map() };
    let top = "";
    for (const file of fileList) {
      const parts = (file.webkitRelativePath || file.name).split("/");
      if (parts.length > 1) {
        top = parts[0];
        parts.shift();  // the picked folder itself is drive C:'s root
      }
      let node = tree;
      for (const folder of parts.slice(0, -1)) {
        if (!node.folders.has(folder)) node.folders.set(folder, { folders: new Map(), files: new Map() });
        node = node.folders.get(folder);
      }
      node.files.set(parts[parts.length - 1], file);
    }
    folderChosen(top || "the chosen files");
  }
  page.useFolder = useFolder;
  page.useFiles = useFiles;

  function folderChosen(name) {
    const button = document.getElementById("folder");
    button.textContent = "Drive C: " + name;
    button.disabled = true;
    document.body.classList.remove("asking");
    document.getElementById("files").disabled = true;
    screen.focus();
    showNote(root ? "Converted files are written back in place." :
      "This browser cannot write to a folder: a converted file is offered as a download, the folder stays as it is.");
    giveFolder();
  }

  async function chooseFolder() {
    if (window.showDirectoryPicker) {
      try {
        useFolder(await window.showDirectoryPicker({ id: "nameconv", mode: "readwrite" }));
      } catch (e) {
        if (e.name !== "AbortError") showNote("The folder could not be opened: " + e.message);
      }
    } else {
      document.getElementById("files").click();
    }
  }

  async function folderHandle(path) {
    let dir = root;
    for (const name of names(path)) dir = await dir.getDirectoryHandle(name);
    return dir;
  }
  function treeNode(path) {
    let node = tree;
    for (const name of names(path)) {
      node = node.folders.get(name);
      if (!node) throw new DOMException("gone", "NotFoundError");
    }
    return node;
  }
  async function fileOf(path) {
    const parts = names(path), name = parts.pop(), folder = parts.join("/");
    if (tree) {
      const file = treeNode(folder).files.get(name);
      if (!file) throw new DOMException("gone", "NotFoundError");
      return { file, handle: null };
    }
    const handle = await (await folderHandle(folder)).getFileHandle(name);
    return { file: await handle.getFile(), handle };
  }

  async function writable() {
    if (!root) return true;  // a download: nothing is written in the folder
    const options = { mode: "readwrite" };
    if (!root.queryPermission) return true;
    if ((await root.queryPermission(options)) === "granted") return true;
    try {
      return (await root.requestPermission(options)) === "granted";
    } catch (e) {
      return false;
    }
  }

  const errorOf = (e) =>
    e && e.name === "NotFoundError" ? FILE_NOT_FOUND :
    e && (e.name === "NotAllowedError" || e.name === "NoModificationAllowedError" ||
      e.name === "InvalidModificationError" || e.name === "SecurityError") ? ACCESS_DENIED :
    e && e.name === "QuotaExceededError" ? DISK_FULL : GENERAL_FAILURE;

  let folderBytes = new Uint8Array(0);

  // One entry: kind (1 file, 2 folder), flags (bit 0 read-only), size, year, month, day,
  // hour, minute, second, the name's length and its UTF-8 bytes (see folder_listing.cpp).
  function encodeEntries(entries) {
    const encoder = new TextEncoder();
    const parts = [];
    let total = 0;
    for (const entry of entries) {
      const name = encoder.encode(entry.name);
      if (name.length === 0 || name.length > 255) continue;
      const b = new Uint8Array(14 + name.length);
      const v = new DataView(b.buffer);
      const t = new Date(entry.modified || 0);
      b[0] = entry.folder ? 2 : 1;
      b[1] = entry.readOnly ? 1 : 0;
      v.setUint32(2, Math.min(entry.size || 0, 0xffffffff), true);
      v.setUint16(6, entry.folder ? 1980 : t.getFullYear(), true);
      b.set(entry.folder ? [1, 1, 0, 0, 0] :
        [t.getMonth() + 1, t.getDate(), t.getHours(), t.getMinutes(), t.getSeconds()], 8);
      b[13] = name.length;
      b.set(name, 14);
      parts.push(b);
      total += b.length;
    }
    const all = new Uint8Array(total);
    let at = 0;
    for (const p of parts) {
      all.set(p, at);
      at += p.length;
    }
    return all;
  }

  async function readFolder(path) {
    if (!root && !tree) {
      document.body.classList.add("asking");
      showNote("Choose the folder that holds your roster files: it becomes drive C:.");
    }
    await folderReady;
    try {
      const entries = [];
      if (tree) {
        const node = treeNode(path);
        for (const name of node.folders.keys()) entries.push({ name, folder: true });
        for (const [name, file] of node.files) {
          entries.push({ name, size: file.size, modified: file.lastModified });
          listed.set(join(path, name), { size: file.size, modified: file.lastModified });
        }
      } else {
        // Refused writing shows as read-only; a permission still to be asked is asked for
        // when a file is to be written.
        const readOnly = root.queryPermission ? (await root.queryPermission({ mode: "readwrite" })) === "denied" : false;
        const dir = await folderHandle(path);
        for await (const [name, handle] of dir.entries()) {
          if (handle.kind === "directory") {
            entries.push({ name, folder: true });
            continue;
          }
          let file;
          try {
            file = await handle.getFile();
          } catch (e) {
            continue;  // gone since, or not readable: not listed
          }
          entries.push({ name, size: file.size, modified: file.lastModified, readOnly });
          listed.set(join(path, name), { size: file.size, modified: file.lastModified });
        }
      }
      folderBytes = encodeEntries(entries);
      return folderBytes.length;
    } catch (e) {
      return -(e && e.name === "NotFoundError" ? PATH_NOT_FOUND : errorOf(e));
    }
  }

  async function openFile(path) {
    try {
      const { file, handle } = await fileOf(path);
      const was = listed.get(path);
      // Changed by another program since it was listed: not the file the user chose.
      if (was && (was.size !== file.size || was.modified !== file.lastModified)) {
        showNote(path + " was changed by another program after it was listed: it was not converted.");
        return -ACCESS_DENIED;
      }
      const bytes = new Uint8Array(await file.arrayBuffer());
      const id = nextFile++;
      files.set(id, { path, handle, bytes, at: 0, read: { size: file.size, modified: file.lastModified, bytes } });
      return id;
    } catch (e) {
      return -errorOf(e);
    }
  }

  // The bytes the file had when the program last read it.
  const lastRead = new Map();

  async function createFile(path) {
    try {
      if (!(await writable())) {
        showNote(path + " is read-only here: the browser was not allowed to write the folder.");
        return -ACCESS_DENIED;
      }
      const { handle } = await fileOf(path);
      const id = nextFile++;
      files.set(id, { path, handle, chunks: [], written: 0, read: lastRead.get(path) });
      return id;
    } catch (e) {
      return -errorOf(e);
    }
  }

  function readBytes(id, ptr, count) {
    const f = files.get(id);
    if (!f || !f.bytes) return 0;
    const n = Math.min(count, f.bytes.length - f.at);
    bytesOf(ptr, n).set(f.bytes.subarray(f.at, f.at + n));
    f.at += n;
    return n;
  }

  function writeBytes(id, ptr, count) {
    const f = files.get(id);
    if (!f || !f.chunks) return 0;
    f.chunks.push(bytesOf(ptr, count).slice());
    f.written += count;
    return count;
  }

  function dropFile(id) {
    const f = files.get(id);
    if (f && f.read && f.bytes) lastRead.set(f.path, f.read);
    files.delete(id);
  }

  const sameBytes = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

  async function closeFile(id) {
    const f = files.get(id);
    files.delete(id);
    if (!f) return 6;
    if (!f.chunks) {
      if (f.bytes) lastRead.set(f.path, f.read);
      return 0;
    }
    const bytes = new Uint8Array(f.written);
    let at = 0;
    for (const c of f.chunks) {
      bytes.set(c, at);
      at += c.length;
    }
    const name = names(f.path).pop();
    if (!root) {
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      page.downloads.push(name);
      showNote(name + " was converted and offered as a download with its own name; the folder is unchanged.");
      return 0;
    }
    let writer = null;
    try {
      // Another program's bytes written since the file was read must never be lost.
      const now = await f.handle.getFile();
      const was = f.read;
      if (!was || now.size !== was.size || now.lastModified !== was.modified ||
          !sameBytes(new Uint8Array(await now.arrayBuffer()), was.bytes)) {
        showNote(f.path + " was changed by another program while it was converted: it stays as that program left it.");
        return ACCESS_DENIED;
      }
      // The new text goes to a copy that replaces the file only on close: old or new.
      writer = await f.handle.createWritable({ keepExistingData: false });
      await writer.write(bytes);
      await writer.close();
      writer = null;
      return 0;
    } catch (e) {
      if (writer) await writer.abort().catch(() => {});
      showNote(f.path + " could not be written: " + e.message);
      const error = errorOf(e);
      return error === GENERAL_FAILURE ? WRITE_FAULT : error;
    }
  }

  function showNote(message) {
    document.getElementById("note").textContent = message;
  }

  // ---- Sound ---------------------------------------------------------------------------
  let audio = null, oscillator = null;
  function tone(hz) {
    try {
      if (oscillator) {
        oscillator.stop();
        oscillator = null;
      }
      if (hz === 0 || hz < 20) return;
      audio = audio || new AudioContext();
      oscillator = audio.createOscillator();
      const gain = audio.createGain();
      gain.gain.value = 0.05;
      oscillator.frequency.value = hz;
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start();
    } catch (e) {
      oscillator = null;  // no sound here
    }
  }

  // ---- Start-up ------------------------------------------------------------------------
  const imports = {
    web: {
      idle: waiting((ms) => idle(ms)),
      sleep: waiting((ms) => sleep(ms)),
      now: () => Math.floor(performance.now()) >>> 0,
      read_folder: waiting((ptr, len) => readFolder(text(ptr, len))),
      take_folder: (ptr) => bytesOf(ptr, folderBytes.length).set(folderBytes),
      open_file: waiting((ptr, len) => openFile(text(ptr, len))),
      create_file: waiting((ptr, len) => createFile(text(ptr, len))),
      read_bytes: readBytes,
      write_bytes: writeBytes,
      close_file: waiting((id) => closeFile(id)),
      drop_file: dropFile,
      standard_output: (ptr, len) => {
        page.output += text(ptr, len);
        showNote(page.output.trim());
      },
      program_end: (code) => {
        page.ended = true;
        page.exitCode = code;
      },
      tone,
    },
  };

  async function start() {
    const wanted = new URLSearchParams(location.search).get("mono");
    const stored = (() => {
      try {
        return localStorage.getItem("nameconv-mono");
      } catch (e) {
        return null;
      }
    })();
    mono = wanted !== null ? wanted !== "0" : stored !== null ? stored === "1" :
      matchMedia("(prefers-contrast: more)").matches || matchMedia("(forced-colors: active)").matches;
    const switcher = document.getElementById("mono");
    switcher.checked = mono;
    switcher.addEventListener("change", () => {
      try {
        localStorage.setItem("nameconv-mono", switcher.checked ? "1" : "0");
      } catch (e) {}
      const url = new URL(location.href);
      url.searchParams.delete("mono");
      location.replace(url);
    });
    document.body.classList.toggle("mono", mono);

    const source = document.getElementById("module").textContent;
    const binary = Uint8Array.from(atob(source), (c) => c.charCodeAt(0));
    const { instance } = await WebAssembly.instantiate(binary, imports);
    exp = instance.exports;
    bytesOf = (ptr, len) => new Uint8Array(exp.memory.buffer, ptr, len);
    suspension = exp.suspension_buffer();
    suspensionSize = exp.suspension_buffer_size();
    for (let b = 0; b < 256; b++) glyphs.push(String.fromCodePoint(exp.glyph(b) || 0x20));

    rows = fitScreen();
    buildScreen();
    document.getElementById("folder").addEventListener("click", chooseFolder);
    document.getElementById("files").addEventListener("change", (e) => useFiles(e.target.files));
    document.addEventListener("keydown", keyDown);
    document.addEventListener("paste", (e) => e.preventDefault());  // a paste types nothing
    for (const type of ["pointermove", "pointerdown", "pointerup"]) screen.addEventListener(type, pointer);
    screen.addEventListener("contextmenu", (e) => e.preventDefault());
    screen.focus();
    runProgram(rows, mono ? 1 : 0);
    requestAnimationFrame(frame);
  }

  start();
})();
