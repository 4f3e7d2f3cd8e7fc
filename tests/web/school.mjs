// The browser edition on the computers a school has, in Debian's headless chromium: zoomed
// in, without a keyboard (a phone), with a keyboard set to US, without the network after a
// first visit, opened from a USB stick without a server, with the tab hidden in the middle of
// a phrase, and at rest, where all of the browser's processes, measured from /proc, must stay
// near what they spend on a static page. The wait of the hidden tab runs beside the rest.
//
// Usage: node tests/web/school.mjs [site folder] [artifacts folder]
// Closes with "... out of N" as ctest does.

import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

import { KnownDevices } from 'puppeteer-core';

import { closeSharedChromium, launchChromium, openContext, reportOutcomes } from './browser.mjs';
import { ItalianKeyboard } from './italian_keys.mjs';
import { kScreenRecheckMs, nextScreen, readScreen } from './screen.mjs';
import { serveSite } from './serve.mjs';

const [site = 'build-web/site', artifacts = 'build-web/artifacts'] = process.argv.slice(2);
const kTimeout = 20000;
const kNamePrompt = 'Come ti chiami? ';
const kMenu = 'E-Fine lavoro';
// How long the tab stays hidden in the middle of a phrase.
const kHiddenSeconds = 130;
// Each CPU measurement at rest, and the settling before it; blinking cells (the menu's
// keys) rest after 30 s without a key.
const kRestSeconds = 10;
const kSettleMs = 3000;
const kBlinkRestMs = 31000;

class Failure extends Error {}

function expect(condition, message) {
  if (!condition) throw new Failure(message);
}

// One tab in a context of the suite's browser, as empty as a fresh profile; with
// `ownBrowser`, of a browser of its own (whose processes are measured).
class Tab {
  static async open({ italianKeyboard = true, beforeLoad, ownBrowser = false } = {}) {
    const tab = new Tab();
    tab.chromium = ownBrowser ? await launchChromium({ profilePrefix: 'quarvento-school-', italianKeyboard })
      : await openContext({ italianKeyboard });
    tab.page = tab.chromium.page;
    tab.errors = [];
    tab.page.on('pageerror', (error) => tab.errors.push(String(error?.message ?? error)));
    if (beforeLoad) await beforeLoad(tab.page);
    tab.keyboard = new ItalianKeyboard(await tab.page.createCDPSession());
    return tab;
  }

  close() {
    return this.chromium.close();
  }

  screen() {
    return readScreen(this.page);
  }

  async waitFor(what, condition, timeout = kTimeout) {
    const end = Date.now() + timeout;
    let screen;
    for (;;) {
      expect(!this.errors.length, `errore nella pagina: ${this.errors.join('; ')}`);
      screen = await nextScreen(this.page, screen, Math.min(kScreenRecheckMs, end - Date.now()));
      if (await condition(screen)) return screen;
      if (Date.now() > end) throw new Failure(`non si vede ${what} dopo ${timeout / 1000} s:\n${screen}`);
    }
  }

  waitForText(text, timeout) {
    return this.waitFor(JSON.stringify(text), (screen) => screen.includes(text), timeout);
  }

  // The message over the screen: { kind, text }, kind null when there is none.
  notice() {
    return this.page.evaluate(() => ({
      kind: Quarvento.notices.shown,
      text: document.getElementById('notice').hidden ? '' : document.getElementById('notice-text').textContent,
    }));
  }

  async waitForNotice(kind) {
    const end = Date.now() + kTimeout;
    let notice;
    while ((notice = await this.notice()).kind !== kind) {
      expect(Date.now() < end, `nessun messaggio "${kind}" sullo schermo (c'è: ${JSON.stringify(notice)})`);
      await sleep(25);
    }
    return notice.text;
  }

  canvasSize() {
    return this.page.evaluate(() => {
      const canvas = document.getElementById('screen');
      return { width: canvas.width, height: canvas.height, tooSmall: Quarvento.screen.tooSmall };
    });
  }

  // A new pupil from the name prompt to the menu.
  async newPupil(name) {
    await this.waitForText(kNamePrompt);
    await this.keyboard.type(`${name}\r`);
    await this.waitForText('(s/n)');
    await this.keyboard.type('s');
    await this.waitForText(kMenu);
    await sleep(300);
  }

  // The phrase on the screen after F: row 2 from column 2.
  async startPhrase() {
    await this.keyboard.typeCharacter('F');
    const screen = await this.waitFor('la frase da copiare', (shown) =>
      shown.line(2).length > 1 && shown.line(21) === '' && shown.text(7, 4, 1) === '╔');
    return [...screen.line(2).slice(1)];
  }

  // Characters of the phrase typed one after the other, each after the echo of the one
  // before on row 3 (the last one ends the phrase: no echo).
  async typeEchoed(characters, typedBefore, phraseLength) {
    for (const character of characters) {
      await this.keyboard.typeCharacter(character);
      typedBefore += character;
      if (typedBefore.length < phraseLength) {
        const echo = (' ' + typedBefore).trimEnd();
        await this.waitFor(`l'eco di ${JSON.stringify(character)}`, (screen) => screen.line(3) === echo);
      }
      await sleep(40);
    }
    return typedBefore;
  }

  // The result's speed and errors as rows 21 and 22 show them.
  async result() {
    const screen = await this.waitForText('<INVIO>=Continua      F=Fine');
    const speed = screen.line(21).match(/^ velocità: +(\d+) +battute al minuto$/);
    const errors = screen.line(22).match(/^ errori: +(\d+)$/);
    expect(speed && errors, `il risultato non si legge:\n${screen}`);
    return { speed: Number(speed[1]), errors: Number(errors[1]), screen };
  }
}

// A key of a keyboard set to US: the physical key, the character it gives there.
async function pressUsKey(tab, code, character, windowsVirtualKeyCode) {
  const cdp = await tab.page.createCDPSession();
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: character, code, text: character, unmodifiedText: character, windowsVirtualKeyCode });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: character, code, windowsVirtualKeyCode });
  await cdp.detach();
}

async function pressEscape(tab) {
  await tab.keyboard.press('Escape');
}

// ---- the checks ----

// Zoomed in, the screen is at least as large in device pixels as at 100 %, and the program
// goes on; a 40- and an 80-column screen are the same size; the new pupil's archive is in
// the teacher's list as soon as it is saved.
async function zoom(origin) {
  const figures = [];
  for (const [width, height] of [[1366, 768], [1024, 768]]) {
    let atHundred = null;
    for (const zoomed of [1, 1.5, 2]) {
      const tab = await Tab.open();
      try {
        await tab.page.setViewport({ width: Math.round(width / zoomed), height: Math.round(height / zoomed), deviceScaleFactor: zoomed });
        await tab.page.goto(`${origin}/index.html`);
        await tab.waitForText(kNamePrompt);
        await tab.keyboard.type('Zoe');
        await tab.waitForText(`${kNamePrompt}Zoe`);
        const size = await tab.canvasSize();
        figures.push(`${width}x${height} al ${zoomed * 100} %: ${size.width}x${size.height}`);
        expect(!size.tooSmall, `${width}x${height} al ${zoomed * 100} %: la finestra è detta troppo piccola`);
        if (zoomed === 1) {
          atHundred = size;
        } else {
          expect(size.width >= atHundred.width && size.height >= atHundred.height,
            `${width}x${height} al ${zoomed * 100} %: lo schermo è ${size.width}x${size.height} pixel, al 100 % ${atHundred.width}x${atHundred.height}`);
        }
        if (zoomed === 2) await tab.page.screenshot({ path: path.join(artifacts, `scuola-zoom-${width}x${height}-200.png`) });
        if (zoomed === 1 && width === 1366) {
          await tab.keyboard.type('\r');
          await tab.waitForText('(s/n)');
          await tab.keyboard.type('s');
          await tab.waitForText(kMenu);
          const listed = await tab.page.$$eval('#files-archives option', (options) => options.map((option) => option.value));
          expect(listed.includes('Zoe.rec'), `l'elenco degli archivi non ha Zoe.rec: ${JSON.stringify(listed)}`);
          await sleep(300);
          await tab.keyboard.typeCharacter('T');
          await tab.waitForText('PREMI UN TASTO PER CONTINUARE');
          const table = await tab.screen();
          expect(table.line(4) === ' 1', `una riga vuota dei migliori non è vuota: ${JSON.stringify(table.line(4))}`);
          const eighty = await tab.canvasSize();
          expect(eighty.width === size.width && eighty.height === size.height,
            `a 80 colonne lo schermo è ${eighty.width}x${eighty.height}, a 40 ${size.width}x${size.height}`);
        }
      } finally {
        await tab.close();
      }
    }
  }
  return figures.join('; ');
}

// A window too small even for the smallest screen says so in a pupil's words.
async function tooSmall(origin) {
  const tab = await Tab.open();
  try {
    await tab.page.goto(`${origin}/index.html`);
    await tab.waitForText(kNamePrompt);
    await tab.page.setViewport({ width: 360, height: 240 });
    await tab.page.waitForFunction(() => !document.getElementById('too-small').hidden, { timeout: kTimeout });
    const message = await tab.page.$eval('#too-small', (box) => box.textContent);
    expect(message.includes('riduci lo zoom con Ctrl+0') && !/colonne|righe|\d\d/u.test(message),
      `il messaggio non parla come a un alunno: ${message}`);
  } finally {
    await tab.close();
  }
}

// A phone: no keyboard, so the pupil is told what is needed; a keyboard plugged in goes on.
async function phone(origin) {
  const tab = await Tab.open({ beforeLoad: (page) => page.emulate(KnownDevices['iPhone 13']) });
  try {
    await tab.page.goto(`${origin}/index.html`);
    const text = await tab.waitForNotice('keyboard');
    expect(text.includes('collega una tastiera'), `il messaggio dice: ${text}`);
    expect(await tab.page.$eval('#too-small', (box) => box.hidden), 'invece: la finestra è troppo piccola');
    await tab.page.screenshot({ path: path.join(artifacts, 'scuola-telefono.png') });
    await pressEscape(tab);
    await tab.waitForNotice(null);
    await tab.keyboard.type('Ada');
    await tab.waitForText(`${kNamePrompt}Ada`);
  } finally {
    await tab.close();
  }
}

// A keyboard set to US: the map of chromium's layout says so before any key; without a map
// (as in Firefox), the ò key giving ";" in a phrase says so, and counts no error.
async function keyboardLayout(origin) {
  const mapped = await Tab.open({ italianKeyboard: false });
  try {
    await mapped.page.goto(`${origin}/index.html`);
    const text = await mapped.waitForNotice('layout');
    expect(text.includes('non è impostata in italiano'), `il messaggio dice: ${text}`);
  } finally {
    await mapped.close();
  }

  const tab = await Tab.open({
    beforeLoad: (page) => page.evaluateOnNewDocument(() => { delete Navigator.prototype.keyboard; }),
  });
  try {
    await tab.page.goto(`${origin}/index.html`);
    await tab.newPupil('Ugo');
    expect((await tab.notice()).kind === null, 'un messaggio senza che il tasto sia stato premuto');
    const phrase = await tab.startPhrase();
    const half = Math.max(1, Math.floor(phrase.length / 2));
    let typed = await tab.typeEchoed(phrase.slice(0, half), '', phrase.length);
    await pressUsKey(tab, 'Semicolon', ';', 186);
    const text = await tab.waitForNotice('layout');
    expect(text.startsWith('La tastiera di questo computer non è impostata in italiano: il tasto della ò scrive «;».'),
      `il messaggio dice: ${text}`);
    await tab.page.screenshot({ path: path.join(artifacts, 'scuola-tastiera.png') });
    await pressEscape(tab);
    await tab.waitForNotice(null);
    // Once a page: the same key again is only left out.
    await pressUsKey(tab, 'Semicolon', ';', 186);
    await sleep(200);
    expect((await tab.notice()).kind === null, 'il messaggio torna a ogni tasto');
    typed = await tab.typeEchoed(phrase.slice(half), typed, phrase.length);
    const { errors, screen } = await tab.result();
    expect(errors === 0, `il tasto della ò su una tastiera americana conta ${errors} errori:\n${screen}`);
  } finally {
    await tab.close();
  }
}

// The site kept by the service worker: with the server gone, a reload reaches the name.
async function offline() {
  const { server, origin } = await serveSite(site);
  const tab = await Tab.open();
  let serving = true;
  try {
    for (const page of ['index.html', 'quarventos.html']) {
      await tab.page.goto(`${origin}/${page}`);
      await tab.waitForText(page === 'index.html' ? kNamePrompt : 'programma Quarvento');
    }
    // Installed and in charge: every file of the site in its cache.
    await tab.page.waitForFunction(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      if (!registration?.active || !navigator.serviceWorker.controller) return false;
      const kept = await Promise.all((await caches.keys()).map(async (name) => (await caches.open(name)).keys()));
      return kept.flat().length >= 10;
    }, { timeout: kTimeout, polling: 100 });
    server.closeAllConnections();
    await new Promise((done) => server.close(done));
    serving = false;
    for (const [page, text] of [['index.html', kNamePrompt], ['quarventos.html', kNamePrompt]]) {
      await tab.page.goto(`${origin}/${page}`);
      await tab.waitForText(text, 40000);
    }
  } finally {
    await tab.close();
    if (serving) {
      server.closeAllConnections();
      server.close();
    }
  }
}

// The page for a USB stick, alone in a folder, opened as a file: it runs, and its files stay
// in the browser from one opening to the next. The site's own page opened so says which
// file to open, and offers neither a restart nor the teacher's files.
async function fromFile() {
  const stick = mkdtempSync(path.join(os.tmpdir(), 'quarvento-chiavetta-'));
  const tab = await Tab.open();
  try {
    copyFileSync(path.join(site, 'quarvento-chiavetta.html'), path.join(stick, 'quarvento-chiavetta.html'));
    const url = pathToFileURL(path.join(stick, 'quarvento-chiavetta.html')).href;
    await tab.page.goto(url);
    await tab.newPupil('Lia');
    await tab.page.goto(url);
    await tab.waitForText(kNamePrompt);
    await tab.keyboard.type('Lia\r');
    await tab.waitFor('il menu senza la domanda di un archivio nuovo', (screen) => {
      expect(!screen.includes('Non esiste un archivio'), `l'archivio non è rimasto:\n${screen}`);
      return screen.includes(kMenu);
    });

    copyFileSync(path.join(site, 'index.html'), path.join(stick, 'index.html'));
    for (const file of readdirSync(site).filter((name) => /\.(js|css)$/u.test(name)))
      copyFileSync(path.join(site, file), path.join(stick, file));
    await tab.page.goto(pathToFileURL(path.join(stick, 'index.html')).href);
    await tab.page.waitForFunction(() => window.Quarvento?.page?.state === 'failed', { timeout: kTimeout });
    const shown = await tab.page.evaluate(() => ({
      report: document.getElementById('ending-report').textContent,
      restart: !document.getElementById('restart').hidden,
      teacher: !document.getElementById('teacher').hidden,
    }));
    expect(shown.report.includes('quarvento-chiavetta.html') && !shown.report.includes('python'),
      `la pagina aperta come file dice: ${shown.report}`);
    expect(!shown.restart && !shown.teacher, `offre ancora ${shown.restart ? '"Ricomincia"' : 'i file degli alunni'}`);
  } finally {
    await tab.close();
    rmSync(stick, { recursive: true, force: true });
  }
}

// A tab hidden for two minutes in the middle of a phrase: the time is left out of the
// phrase's, and the pupil is told so on coming back.
async function hiddenTab(origin) {
  const tab = await Tab.open();
  try {
    await tab.page.goto(`${origin}/index.html`);
    await tab.newPupil('Eva');
    const phrase = await tab.startPhrase();
    const half = Math.max(1, Math.floor(phrase.length / 2));
    let started = performance.now();
    let typed = await tab.typeEchoed(phrase.slice(0, half), '', phrase.length);
    let typingMs = performance.now() - started;
    const other = await tab.chromium.browser.newPage();
    await other.bringToFront();
    expect(await tab.page.evaluate(() => document.visibilityState) === 'hidden', 'la scheda non è nascosta');
    await sleep(kHiddenSeconds * 1000);
    await tab.page.bringToFront();
    const told = await tab.waitForNotice('hidden');
    expect(told.includes('quel tempo non conta'), `al ritorno la pagina dice: ${told}`);
    await pressEscape(tab);
    await tab.waitForNotice(null);
    started = performance.now();
    typed = await tab.typeEchoed(phrase.slice(half), typed, phrase.length);
    typingMs += performance.now() - started;
    const { speed, screen } = await tab.result();
    const expected = phrase.length * 60000 / typingMs;
    const slow = phrase.length * 60 / kHiddenSeconds;
    expect(speed > 3 * slow && Math.abs(speed - expected) <= Math.max(15, expected * 0.3),
      `velocità ${speed}: la frase di ${phrase.length} battute è stata scritta in ${(typingMs / 1000).toFixed(1)} s ` +
      `(${Math.round(expected)} battute al minuto) più ${kHiddenSeconds} s nascosta:\n${screen}`);
    return `${speed} battute al minuto, attese ${Math.round(expected)}`;
  } finally {
    await tab.close();
  }
}

// ---- the browser's processes at rest, measured from outside ----

const kClockTicks = 100;  // USER_HZ on Linux

// The browser's process and all its descendants.
function processTree(rootPid) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/u.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const tree = new Set([rootPid]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, parent] of parents)
      if (tree.has(parent) && !tree.has(pid)) {
        tree.add(pid);
        grown = true;
      }
  }
  return [...tree];
}

// CPU ticks and context switches (the wake-ups) of the processes so far.
function usage(pids) {
  let ticks = 0, switches = 0;
  for (const pid of pids) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        const status = readFileSync(`/proc/${pid}/task/${task}/status`, 'utf8');
        for (const key of ['voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches'])
          switches += Number(status.match(new RegExp(`^${key}:\\s+(\\d+)`, 'mu'))?.[1] ?? 0);
      }
    } catch {
      // gone meanwhile
    }
  }
  return { ticks, switches };
}

// The share of one core and the wake-ups a second of each browser, measured side by side.
async function measureAtRest(tabs) {
  const trees = tabs.map((tab) => processTree(tab.chromium.browser.process().pid));
  const before = trees.map(usage);
  const started = performance.now();
  await sleep(kRestSeconds * 1000);
  const seconds = (performance.now() - started) / 1000;
  return trees.map((tree, index) => {
    const after = usage(tree);
    return {
      core: (after.ticks - before[index].ticks) / kClockTicks / seconds,
      wakeups: (after.switches - before[index].switches) / seconds,
    };
  });
}

const percent = (share) => `${(share * 100).toFixed(1)} %`;

// At the name prompt within twice a static page of 25 rows and 1 % of a core; at the menu,
// once its blinking keys rest, within three times and 1 % (while they blink, only told).
async function atRest(origin) {
  const staticFolder = mkdtempSync(path.join(os.tmpdir(), 'quarvento-static-'));
  const rows = Array.from({ length: 25 }, (_, row) => `<div>riga ${row + 1} ${'testo '.repeat(5)}</div>`).join('\n');
  writeFileSync(path.join(staticFolder, 'index.html'), `<!DOCTYPE html><html lang="it"><meta charset="utf-8"><title>25 righe</title><body style="font-family: monospace">${rows}</body></html>`);
  const { server, origin: staticOrigin } = await serveSite(staticFolder);
  const quarvento = await Tab.open({ ownBrowser: true });
  const still = await Tab.open({ ownBrowser: true });
  const figures = [];
  // Other suites share the machine, so a figure can only be too high: the best of three counts.
  const measure = async (where, times) => {
    let program, page;
    for (let attempt = 0; attempt < (times ? 3 : 1); ++attempt) {
      [program, page] = await measureAtRest([quarvento, still]);
      figures.push(`${where}: ${percent(program.core)} di un core, ${Math.round(program.wakeups)} risvegli al secondo ` +
                   `(pagina statica ${percent(page.core)}, ${Math.round(page.wakeups)})`);
      if (!times || program.core <= times * page.core + 0.01) break;
    }
    if (times) {
      expect(program.core <= times * page.core + 0.01,
        `${where} il browser usa ${percent(program.core)} di un core, oltre ${times} volte la pagina statica ` +
        `(${percent(page.core)}) più l'1 % (${figures.join('; ')})`);
    }
  };
  try {
    await still.page.goto(`${staticOrigin}/index.html`);
    await quarvento.page.goto(`${origin}/index.html`);
    await quarvento.waitForText(kNamePrompt);
    await sleep(kSettleMs);
    await measure('al nome', 2);
    await quarvento.newPupil('Rita');
    const atMenu = Date.now();
    await sleep(kSettleMs);
    await measure('al menu, i tasti lampeggiano', 0);
    await sleep(Math.max(0, atMenu + kBlinkRestMs + kSettleMs - Date.now()));
    await measure('al menu a riposo', 3);
  } finally {
    await quarvento.close();
    await still.close();
    server.closeAllConnections();
    server.close();
    rmSync(staticFolder, { recursive: true, force: true });
  }
  return figures.join('; ');
}

// ---- the site's files ----

// Each compressed copy holds the same bytes as its file.
function precompressed() {
  const files = readdirSync(site).filter((name) => /\.(html|js|css|wasm)$/u.test(name));
  expect(files.includes('quarvento.wasm') && files.includes('sw.js'), `mancano file del sito: ${files}`);
  for (const file of files) {
    const bytes = readFileSync(path.join(site, file));
    for (const [suffix, unpack] of [['.gz', gunzipSync], ['.br', brotliDecompressSync]]) {
      const copy = path.join(site, file + suffix);
      expect(existsSync(copy), `manca ${file}${suffix}`);
      expect(unpack(readFileSync(copy)).equals(bytes), `${file}${suffix} non è ${file}`);
    }
  }
}

// Texts the pupil must no longer meet anywhere in the pages and the program.
function oldTextsGone() {
  for (const file of readdirSync(site).filter((name) => /\.(html|js|wasm)$/u.test(name))) {
    const text = readFileSync(path.join(site, file)).toString('latin1');
    for (const old of ['durantre', 'Esci al DOS', 'python3 -m http.server', 'Allarga la finestra e il programma'])
      if (file !== 'quarvento.wasm' || old !== 'Esci al DOS')
        expect(!text.includes(old), `${file} contiene ancora "${old}"`);
  }
}

async function main() {
  mkdirSync(artifacts, { recursive: true });
  for (const page of ['index.html', 'quarvento-chiavetta.html', 'sw.js']) {
    if (!existsSync(path.join(site, page))) {
      console.error(`manca ${path.join(site, page)}: prima scripts/web.sh`);
      return false;
    }
  }
  const started = performance.now();
  const { server, origin } = await serveSite(site);
  const outcomes = [];
  const run = async (title, check) => {
    const began = performance.now();
    try {
      const figure = await check();
      if (figure) console.log(`${title}: ${figure}`);
      outcomes.push({ title, passed: true, seconds: (performance.now() - began) / 1000 });
    } catch (error) {
      outcomes.push({ title, passed: false, seconds: (performance.now() - began) / 1000,
                      message: error instanceof Failure ? error.message : error.stack });
    }
  };
  try {
    // The hidden tab waits two minutes: everything else runs meanwhile.
    const waiting = run('la scheda nascosta a metà frase non dà una velocità lenta', () => hiddenTab(origin));
    await run('zoom al 150 e al 200 %: lo schermo non rimpicciolisce', () => zoom(origin));
    await run('la finestra troppo piccola lo dice con parole da alunno', () => tooSmall(origin));
    await run('un telefono senza tastiera riceve il messaggio della tastiera', () => phone(origin));
    await run('una tastiera impostata in inglese: il messaggio, nessun errore', () => keyboardLayout(origin));
    await run('senza rete, dopo una prima visita, si arriva al nome', () => offline());
    await run('la pagina della chiavetta parte da file://', () => fromFile());
    await run('a riposo il browser consuma quasi quanto una pagina statica', () => atRest(origin));
    await run('i file del sito precompressi con gzip e brotli', async () => precompressed());
    await run('i testi vecchi non ci sono più', async () => oldTextsGone());
    await waiting;
  } finally {
    await closeSharedChromium();
    server.closeAllConnections();
    server.close();
  }
  return reportOutcomes([{ prefix: 'web scuola: ', outcomes }], started);
}

process.exitCode = (await main()) ? 0 : 1;
