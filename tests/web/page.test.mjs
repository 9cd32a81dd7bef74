// nameconv.html end to end in the system's Chromium: real key and pointer events, the
// screen as drawn, real roster files from examples/ as drive C:, the converted bytes
// against the Linux program's own --convert.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative } from "node:path";
import {
  cellCentre, folderFile, giveFolder, highlighted, hostProgram, launchChromium, pagePath, screenText,
  serve, source, systemChromium, waitForHighlight, waitForScreen,
} from "./harness.mjs";

const examples = join(source, "examples");
const missing = !existsSync(pagePath) ? `${pagePath} is not built (tools/build-web)` :
  !systemChromium() ? "no chromium on PATH (tools/install-deps installs it)" : "";

function filesOf(dir, base = dir, out = []) {
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) filesOf(path, base, out);
    else out.push({ path: relative(base, path), bytes: readFileSync(path) });
  }
  return out;
}

// What the Linux program makes of a file: its --convert run on a copy.
function hostConversion(path) {
  const dir = mkdtempSync(join(tmpdir(), "nameconv-web-"));
  try {
    cpSync(path, join(dir, "ROSTER.DAT"));
    execFileSync(hostProgram, ["--convert", "ROSTER.DAT"], { cwd: dir, stdio: "ignore" });
    return readFileSync(join(dir, "ROSTER.DAT"));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

let browser, server, url;
before(async () => {
  if (missing) return;
  ({ server, url } = await serve());
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  server?.close();
});

// A fresh page (its own storage) with examples/ as drive C:, after the year is typed.
async function pickerFor(t, { year = "94", readOnly = false, meddle = null, options = {} } = {}) {
  if (missing) {
    t.skip(missing);
    return null;
  }
  const context = await browser.newContext({ viewport: { width: 1000, height: 560 }, acceptDownloads: true, ...options });
  t.after(() => context.close());
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  t.after(() => assert.deepEqual(errors, [], "the page threw"));
  await page.goto(url);
  await waitForScreen(page, "Type the two digit year");
  if (year === "94") {
    // The cursor waits on the year's field: the fourth row's first cell, as an underline.
    const [cursor, field] = await Promise.all([page.locator("#cursor").boundingBox(),
      page.locator("#screen .row:nth-child(4) span:first-child").boundingBox()]);
    assert.ok(cursor && Math.abs(cursor.x - field.x) < 1 && cursor.y > field.y + field.height / 2 &&
      cursor.y + cursor.height <= field.y + field.height + 1, JSON.stringify({ cursor, field }));
  }
  await giveFolder(page, filesOf(examples), { readOnly, meddle });
  await page.keyboard.type(year);
  await waitForScreen(page, `C:\\${year}*.dat`);
  return page;
}

async function outcome(page) {
  return waitForScreen(page, /msg: .*\n/);
}

test("the title lines, the year and the picker's two listings, folders and Esc", async (t) => {
  const page = await pickerFor(t);
  if (!page) return;
  let screen = await screenText(page);
  for (const line of ["Valdorik", "Player Name Converter for Newer .DAT Files",
    "Type the two digit year for the files to be converted", "94."])
    assert.ok(screen.includes(line), `missing ${line}`);
  // The full listing: a folder, files with sizes; a long name as its shared 8.3 alias.
  assert.match(screen, /ARCHIVE\s+<DIR>/);
  const size = (name) => statSync(join(examples, name)).size;
  assert.match(screen, new RegExp(`94EAST\\.DAT\\s+${size("94EAST.DAT")}\\b`));
  assert.match(screen, new RegExp(`94NORT~1\\.DAT\\s+${size("94 North Division.dat")}\\b`));
  assert.ok(!screen.includes("95NORTH"), "the mask shows only the year's files");
  assert.equal(await highlighted(page), "ARCHIVE        <DIR>    Jan 01,1980     0:00a");

  await page.keyboard.press("Space");  // the brief listing: names across
  screen = await waitForScreen(page, /ARCHIVE\s+94EAST\.DAT\s+94LOCKED\.DAT\s+94NORT~1\.DAT\s+94WEST\.DAT/);
  assert.ok(!screen.includes("<DIR>"));

  await page.keyboard.press("Enter");  // into the folder, which has ".."
  screen = await waitForScreen(page, "C:\\ARCHIVE\\94*.dat");
  assert.match(screen, /\.\.\s+EARLY\s+94SPRING\.DAT/);
  await page.keyboard.press("Enter");  // ".." is highlighted first: back up
  await waitForScreen(page, "C:\\94*.dat");

  await page.keyboard.press("Escape");
  screen = await outcome(page);
  assert.ok(screen.includes("msg: File Problem - File has NOT been converted"));
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.nameconv.ended);
  assert.equal(await page.evaluate(() => window.nameconv.exitCode), 0);
});

test("Ctrl-C ends the program with 255, writing nothing", async (t) => {
  const page = await pickerFor(t);
  if (!page) return;
  await page.keyboard.press("ArrowDown");
  await waitForHighlight(page, /^94EAST\.DAT/);
  await page.keyboard.press("Control+c");
  await page.waitForFunction(() => window.nameconv.ended);
  assert.equal(await page.evaluate(() => window.nameconv.exitCode), 255);
  assert.match(await screenText(page), /\^C/);
  for (const { path, bytes } of filesOf(examples)) assert.deepEqual(await folderFile(page, path), bytes);
});

test("paging through a folder of more rosters than the window shows", async (t) => {
  const page = await pickerFor(t, { year: "96" });
  if (!page) return;
  const last = readdirSync(examples).filter((n) => /^96.*\.DAT$/.test(n)).sort().pop();
  const pattern = (name) => new RegExp("^" + name.replace(".", "\\."));
  let screen = await screenText(page);
  assert.ok(screen.includes("96CLUB01.DAT") && !screen.includes(last), "more than one page");
  await page.keyboard.press("PageDown");
  await page.waitForFunction(() => !document.getElementById("screen").textContent.includes("96CLUB01.DAT"));
  await waitForHighlight(page, /^96CLUB\d\d\.DAT/);
  await page.keyboard.press("PageUp");
  await waitForScreen(page, "96CLUB01.DAT");
  await page.keyboard.press("Control+End");
  await waitForHighlight(page, pattern(last));
  await page.keyboard.press("Control+Home");
  await waitForHighlight(page, /^ARCHIVE\s+<DIR>/);
});

test("a roster written back in place is the Linux program's conversion, byte for byte", async (t) => {
  const page = await pickerFor(t);
  if (!page) return;
  await page.keyboard.press("ArrowDown");
  await waitForHighlight(page, /^94EAST\.DAT/);
  await page.keyboard.press("Enter");
  const screen = await outcome(page);
  assert.ok(screen.includes("msg: File - C:\\94EAST.DAT - has been converted"), screen);
  const expected = hostConversion(join(examples, "94EAST.DAT"));
  assert.notDeepEqual(expected, readFileSync(join(examples, "94EAST.DAT")), "the fixture has names to convert");
  assert.deepEqual(await folderFile(page, "94EAST.DAT"), expected);
  for (const { path, bytes } of filesOf(examples))
    if (path !== "94EAST.DAT") assert.deepEqual(await folderFile(page, path), bytes, `${path} changed`);
});

test("the pointer moves the highlight; the left button chooses, the right one leaves", async (t) => {
  const page = await pickerFor(t);
  if (!page) return;
  // The driver's pointer starts one row above the centre that movement is measured
  // from: three rows down make one step down.
  const start = await cellCentre(page, 40, 12), below = await cellCentre(page, 40, 15);
  await page.mouse.move(start.x, start.y);
  await page.mouse.move(below.x, below.y, { steps: 3 });
  const moved = await waitForHighlight(page, /^94EAST\.DAT/);
  await page.mouse.click(below.x, below.y);
  let screen = await outcome(page);
  assert.ok(screen.includes(`msg: File - C:\\${moved.split(/\s+/)[0]} - has been converted`), screen);

  const second = await pickerFor(t);
  await second.mouse.click(start.x, start.y, { button: "right" });
  screen = await outcome(second);
  assert.ok(screen.includes("msg: File Problem - File has NOT been converted"));
  for (const { path, bytes } of filesOf(examples)) assert.deepEqual(await folderFile(second, path), bytes);
});

test("a paste in the picker does nothing", async (t) => {
  const page = await pickerFor(t);
  if (!page) return;
  const before = await screenText(page);
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData("text/plain", "\r\u001b94");
    document.getElementById("screen").dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true }));
  });
  await page.waitForTimeout(300);
  assert.equal(await screenText(page), before);
});

test("refused: a folder the page may not write, a file changed after it was listed or while converted", async (t) => {
  const page = await pickerFor(t, { readOnly: true });
  if (!page) return;
  let screen = await screenText(page);
  assert.match(screen, /94EAST\.DAT\s+\d+\s.*\bR/, "listed read-only");
  await page.keyboard.press("ArrowDown");
  await waitForHighlight(page, /^94EAST\.DAT/);
  await page.keyboard.press("Enter");
  screen = await outcome(page);
  assert.ok(screen.includes("msg: File Problem - File has NOT been converted"), screen);
  assert.deepEqual(await folderFile(page, "94EAST.DAT"), readFileSync(join(examples, "94EAST.DAT")));

  const changed = await pickerFor(t);
  // Another program saves the file while the picker shows it.
  // A roster of their own, which a conversion would change: the file must keep it as it is.
  const theirs = readFileSync(join(examples, "94WEST.DAT"));
  assert.notDeepEqual(hostConversion(join(examples, "94WEST.DAT")), theirs);
  await changed.evaluate(async (text) => {
    const c = await (await navigator.storage.getDirectory()).getDirectoryHandle("c");
    const w = await (await c.getFileHandle("94EAST.DAT")).createWritable();
    await w.write(new TextEncoder().encode(text));
    await w.close();
  }, theirs.toString());
  await changed.keyboard.press("ArrowDown");
  await waitForHighlight(changed, /^94EAST\.DAT/);
  await changed.keyboard.press("Enter");
  screen = await outcome(changed);
  assert.ok(screen.includes("msg: File Problem - File has NOT been converted"), screen);
  assert.deepEqual(await folderFile(changed, "94EAST.DAT"), theirs);

  // Another program saves it after the page has read it, before the new text is written.
  const meddled = await pickerFor(t, { meddle: { path: "94EAST.DAT", text: theirs.toString() } });
  await meddled.keyboard.press("ArrowDown");
  await waitForHighlight(meddled, /^94EAST\.DAT/);
  await meddled.evaluate(() => (window.meddleArmed = true));
  await meddled.keyboard.press("Enter");
  screen = await outcome(meddled);
  assert.ok(screen.includes("msg: File Problem - File has NOT been converted"), screen);
  assert.deepEqual(await folderFile(meddled, "94EAST.DAT"), theirs);
  assert.equal(await meddled.evaluate(() => window.meddleArmed), false, "the other program wrote");
});

test("where the page cannot write a folder, the converted roster is a download of its own name", async (t) => {
  if (missing) return t.skip(missing);
  // Real files on disk, picked through the page's folder input as such a browser offers it.
  const disk = mkdtempSync(join(tmpdir(), "nameconv-web-folder-"));
  t.after(() => rmSync(disk, { recursive: true, force: true }));
  cpSync(examples, join(disk, "league"), { recursive: true });
  const context = await browser.newContext({ viewport: { width: 1000, height: 560 }, acceptDownloads: true });
  t.after(() => context.close());
  await context.addInitScript(() => delete window.showDirectoryPicker);
  const page = await context.newPage();
  await page.goto(url);
  await waitForScreen(page, "Type the two digit year");
  await page.keyboard.type("94");
  await page.waitForFunction(() => document.body.classList.contains("asking"));
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.click("#folder")]);
  await chooser.setFiles(join(disk, "league"));
  await waitForScreen(page, "94EAST.DAT");
  await page.keyboard.press("ArrowDown");
  await waitForHighlight(page, /^94EAST\.DAT/);
  const [download] = await Promise.all([page.waitForEvent("download"), page.keyboard.press("Enter")]);
  assert.equal(download.suggestedFilename(), "94EAST.DAT");
  const saved = join(disk, "download.dat");
  await download.saveAs(saved);
  assert.deepEqual(readFileSync(saved), hostConversion(join(examples, "94EAST.DAT")));
  rmSync(saved);
  const screen = await outcome(page);
  assert.ok(screen.includes("msg: File - C:\\94EAST.DAT - has been converted"), screen);
  for (const { path, bytes } of filesOf(examples))
    assert.deepEqual(readFileSync(join(disk, "league", path)), bytes, `${path} changed on disk`);
});

test("colours, and monochrome by the user's contrast setting or the switch", async (t) => {
  if (missing) return t.skip(missing);
  const looks = async (options, query = "") => {
    const context = await browser.newContext({ viewport: { width: 1000, height: 560 }, ...options });
    t.after(() => context.close());
    const page = await context.newPage();
    await page.goto(url + query);
    await waitForScreen(page, "Type the two digit year");
    return page;
  };
  const colour = await looks({});
  assert.equal(await colour.$eval("#screen .row span", (c) => c.className), "f7 b0");
  assert.equal(await colour.isChecked("#mono"), false);
  for (const [options, query] of [[{ contrast: "more" }, ""], [{}, "?mono=1"]]) {
    const mono = await looks(options, query);
    assert.equal(await mono.$eval("#screen .row span", (c) => c.className), "mn", JSON.stringify(options) + query);
    assert.equal(await mono.isChecked("#mono"), true);
  }
  // The switch is kept and starts the page again in the other mode.
  await Promise.all([colour.waitForEvent("load"), colour.check("#mono")]);
  await waitForScreen(colour, "Type the two digit year");
  assert.equal(await colour.$eval("#screen .row span", (c) => c.className), "mn");
});

test("one page of at most 200 KiB; its size and first frame printed", async (t) => {
  if (!existsSync(pagePath)) return t.skip(`${pagePath} is not built (tools/build-web)`);
  const size = statSync(pagePath).size;
  assert.ok(size <= 200 * 1024, `nameconv.html is ${size} bytes`);
  const html = readFileSync(pagePath, "utf8");
  assert.ok(!/<(script|link|img)[^>]+(src|href)=/i.test(html), "the page loads nothing from elsewhere");
  if (missing) return t.skip(missing);
  const context = await browser.newContext({ viewport: { width: 1000, height: 560 } });
  t.after(() => context.close());
  const page = await context.newPage();
  const figures = [];
  for (let i = 0; i < 5; i++) {
    await page.goto(url);
    await waitForScreen(page, "Type the two digit year");
    figures.push(await page.evaluate(() => {
      const navigation = performance.getEntriesByType("navigation")[0];
      return { fromStart: window.nameconv.firstFrameMs, fromLoad: window.nameconv.firstFrameMs - navigation.loadEventStart };
    }));
  }
  // Opened from the disk with the network off: it starts, and may write a picked folder.
  const offline = await browser.newContext({ viewport: { width: 1000, height: 900 }, offline: true });
  t.after(() => offline.close());
  const fromDisk = await offline.newPage();
  await fromDisk.goto("file://" + pagePath);
  await waitForScreen(fromDisk, "Type the two digit year");
  assert.equal(await fromDisk.evaluate(() => typeof window.showDirectoryPicker), "function");
  // A window taller than 25 rows of the width's font gets more rows.
  assert.ok((await fromDisk.$$eval("#screen .row", (rows) => rows.length)) > 25);

  const median = (key) => figures.map((f) => f[key]).sort((a, b) => a - b)[2].toFixed(1);
  t.diagnostic(`nameconv.html: ${size} bytes; first frame ${median("fromStart")} ms after the navigation began, ` +
    `${median("fromLoad")} ms after the load event (median of 5 loads from localhost)`);
});

test("Firefox ESR", (t) => {
  // playwright-core drives Firefox only through its own patched build (the Juggler
  // protocol), which the project does not download; the system's firefox-esr lacks it.
  t.skip("playwright-core cannot drive the system's firefox-esr (it needs playwright's own patched Firefox build)");
});
