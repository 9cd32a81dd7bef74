// docs/screens/web.png: nameconv.html in the system's Chromium with examples/ as drive C:,
// the picker's full listing open on the year 94.
//   node tests/web/screenshot.mjs [OUTPUT]
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { giveFolder, launchChromium, serve, source, waitForHighlight, waitForScreen } from "./harness.mjs";

const output = process.argv[2] || join(source, "docs/screens/web.png");
const files = [];
(function walk(dir) {
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) walk(path);
    else files.push({ path: relative(join(source, "examples"), path), bytes: readFileSync(path) });
  }
})(join(source, "examples"));

const { server, url } = await serve();
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 760, height: 470 } });
  await page.goto(url);
  await waitForScreen(page, "Type the two digit year");
  await giveFolder(page, files);
  await page.keyboard.type("94");
  await waitForScreen(page, "94EAST.DAT");
  await page.keyboard.press("ArrowDown");
  await waitForHighlight(page, /^94EAST\.DAT/);
  await page.screenshot({ path: output });
  console.log(`screenshot: ${output}`);
} finally {
  await browser.close();
  server.close();
}
