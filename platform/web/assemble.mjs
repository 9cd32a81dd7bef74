// One self-contained page: the template with the script and the module (base64) inside.
//   node assemble.mjs page.html nameconv.js nameconv.wasm nameconv.html
import { readFileSync, writeFileSync } from "node:fs";

const [template, script, wasm, output] = process.argv.slice(2);
const page = readFileSync(template, "utf8");
const code = readFileSync(script, "utf8");
if (code.includes("</script")) throw new Error("the script may not hold </script");
const module = readFileSync(wasm).toString("base64");
const parts = page.split("@SCRIPT@");
if (parts.length !== 2 || !parts[0].includes("@MODULE@")) throw new Error("template markers missing");
writeFileSync(output, parts[0].replace("@MODULE@", () => module) + code + parts[1]);
