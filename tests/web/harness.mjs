// The page under test: nameconv.html served from localhost (a secure context, as the
// folder API needs), opened in the system's Chromium through playwright-core.
import { execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { readFileSync } from "node:fs";
import { join } from "node:path";

export const source = new URL("../..", import.meta.url).pathname;
export const pagePath = process.env.NAMECONV_HTML || join(source, "build/web/nameconv.html");
export const hostProgram = process.env.NAMECONV_BIN || join(source, "build/dev/nameconv");

function onPath(name) {
  try {
    return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
  } catch {
    return "";
  }
}

// The system's own browser; never one that playwright would download.
export function systemChromium() {
  return process.env.NAMECONV_CHROMIUM || onPath("chromium") || onPath("chromium-browser");
}

export async function serve() {
  const html = readFileSync(pagePath);
  const server = createServer((request, response) => {
    if (new URL(request.url, "http://localhost").pathname !== "/nameconv.html") {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": "text/html; charset=utf-8" }).end(html);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, url: `http://localhost:${server.address().port}/nameconv.html` };
}

export async function launchChromium() {
  const { chromium } = await import("playwright-core");
  const args = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];
  return chromium.launch({ executablePath: systemChromium(), headless: true, args });
}

// The screen as the page draws it: one string per row.
export async function screenRows(page) {
  return page.$$eval("#screen .row", (rows) => rows.map((r) => r.textContent));
}

export async function screenText(page) {
  return (await screenRows(page)).join("\n");
}

// Waits until the drawn screen holds text (a string or a RegExp).
export async function waitForScreen(page, text, timeout = 5000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const now = await screenText(page);
    if (typeof text === "string" ? now.includes(text) : text.test(now)) return now;
    if (Date.now() > deadline) throw new Error(`screen never showed ${text}; it shows:\n${now}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

// The class (look) of the cells of a row, and the row of the first cell whose look is
// the highlight's.
export async function rowLooks(page, row) {
  return page.$$eval(`#screen .row:nth-child(${row + 1}) span`, (cells) => cells.map((c) => c.className));
}

// A folder of real files from disk handed to the page as drive C:, through the Origin
// Private File System: the files are copied in as they are, and the page gets the
// directory handle as the user's pick would give it. readOnly: the handle answers as a
// folder the user let the page read but not write. meddle: {path, text}, which another
// program writes to that file at the moment the page next asks whether it may write,
// once window.meddleArmed is set.
export async function giveFolder(page, files, { readOnly = false, meddle = null } = {}) {
  const payload = files.map(({ path, bytes }) => ({ path, bytes: Buffer.from(bytes).toString("base64") }));
  await page.evaluate(async ({ payload, readOnly, meddle }) => {
    const opfs = await navigator.storage.getDirectory();
    await opfs.removeEntry("c", { recursive: true }).catch(() => {});
    const c = await opfs.getDirectoryHandle("c", { create: true });
    for (const { path, bytes } of payload) {
      const parts = path.split("/");
      let dir = c;
      for (const name of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(name, { create: true });
      if (parts[parts.length - 1] === "") continue;
      const w = await (await dir.getFileHandle(parts[parts.length - 1], { create: true })).createWritable();
      await w.write(Uint8Array.from(atob(bytes), (ch) => ch.charCodeAt(0)));
      await w.close();
    }
    let handle = c;
    if (readOnly || meddle) {
      const answer = async () => {
        if (meddle && window.meddleArmed) {
          window.meddleArmed = false;
          const w = await (await c.getFileHandle(meddle.path)).createWritable();
          await w.write(new TextEncoder().encode(meddle.text));
          await w.close();
        }
        return readOnly ? "denied" : "granted";
      };
      handle = {
        kind: "directory", name: c.name,
        queryPermission: answer, requestPermission: answer,
        entries: () => c.entries(),
        getDirectoryHandle: (n) => c.getDirectoryHandle(n),
        getFileHandle: (n) => c.getFileHandle(n),
      };
    }
    window.nameconv.useFolder(handle);
  }, { payload, readOnly, meddle });
}

// The bytes of a file of drive C: in the Origin Private File System.
export async function folderFile(page, path) {
  const b64 = await page.evaluate(async (path) => {
    let dir = await (await navigator.storage.getDirectory()).getDirectoryHandle("c");
    const parts = path.split("/");
    for (const name of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(name);
    const bytes = new Uint8Array(await (await (await dir.getFileHandle(parts.pop())).getFile()).arrayBuffer());
    let s = "";
    for (const b of bytes) s += String.fromCharCode(b);
    return btoa(s);
  }, path);
  return Buffer.from(b64, "base64");
}

// The text under the picker's highlight (black on cyan), or "" when none shows.
export async function highlighted(page) {
  return page.$$eval("#screen .row", (rows) => {
    for (const row of rows) {
      const cells = [...row.children].filter((c) => c.className === "f0 b3");
      if (cells.length > 0) return cells.map((c) => c.textContent).join("").trim();
    }
    return "";
  });
}

// The page's pixel position of the centre of cell (column, row).
export async function cellCentre(page, column, row) {
  const box = await page.locator("#screen .row:first-child span:first-child").boundingBox();
  return { x: box.x + (column + 0.5) * box.width, y: box.y + (row + 0.5) * box.height };
}

// Waits until the highlight's text matches; returns it.
export async function waitForHighlight(page, pattern, timeout = 5000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const now = await highlighted(page);
    if (pattern.test(now)) return now;
    if (Date.now() > deadline) throw new Error(`the highlight never matched ${pattern}; it is on "${now}"`);
    await new Promise((r) => setTimeout(r, 25));
  }
}
