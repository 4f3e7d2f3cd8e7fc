// One page with everything in it, the program included, for a USB stick: opened as a file
// it needs no server, since nothing is fetched (the wasm travels as base64 and is handed to
// the emscripten module as wasmBinary). Its files stay in the browser, as the site's do.
// Usage: node scripts/web_single_page.mjs <site folder> <page> <output page>
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const [site, pageName, outputName] = process.argv.slice(2);
const read = (name) => readFileSync(path.join(site, name), 'utf8');
// Inside an inline script "</script" would end it early.
const inlineScript = (text) => `<script>\n${text.replace(/<\/(script)/giu, '<\\/$1')}\n</script>`;

let page = read(pageName);
// The style's fonts travel inside it too.
const withFonts = (css) => css.replace(/url\("([^"]+\.woff)"\)/gu, (_, name) =>
  `url("data:font/woff;base64,${readFileSync(path.join(site, name)).toString('base64')}")`);
page = page.replace(/<link rel="stylesheet" href="([^"]+)">/gu,
  (_, name) => `<style>\n${withFonts(read(name))}\n</style>`);
page = page.replace(/window\.QuarventoPage = \{ (variant: "[a-z]+") \};/u,
  'window.QuarventoPage = { $1, selfContained: true };');
const wasm = readFileSync(path.join(site, 'quarvento.wasm')).toString('base64');
page = page.replace(/<script src="([^"]+)"><\/script>/gu, (_, name) => {
  const script = inlineScript(read(name));
  if (name !== 'quarvento.js') return script;
  return inlineScript(`Module.wasmBinary = Uint8Array.from(atob("${wasm}"), (c) => c.charCodeAt(0));`) + '\n' + script;
});
if (/<script src=|<link rel="stylesheet"/u.test(page)) throw new Error(`${pageName}: resta un file esterno`);
if (!page.includes('selfContained: true')) throw new Error(`${pageName}: manca window.QuarventoPage`);
writeFileSync(path.join(site, outputName), page);
