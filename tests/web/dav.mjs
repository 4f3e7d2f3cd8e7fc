// The class folder on a WebDAV server, walked in Debian's headless chromium with fresh
// profiles, on two different servers at once (Debian's apache2 with mod_dav, configured from
// packaging/apache/quarvento.conf, and rclone serve webdav): a pupil's result on the server's
// disk, another browser finding it, the archive's lock (refused while held, free again once
// a killed browser's lock has expired), the terminal program in the server's folder, a write
// that meets another program's, the server stopped in the middle of a phrase, the register;
// then, on Apache, what the pupil is told for each refusal of the server, and the register
// over the browser's own store and a chosen folder.
//
// Usage: node tests/web/dav.mjs [site folder] [artifacts folder] [quarvento program]
//   (defaults build-web/site, build-web/artifacts, build/programs/quarvento)
// The figures (requests and time per phrase, last key to result) land in dav-figures.txt.

import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { closeSharedChromium, launchChromium, openContext, reportOutcomes } from './browser.mjs';
import { readServerFile, startApache, startRclone, writeServerFile } from './dav_servers.mjs';
import { ItalianKeyboard } from './italian_keys.mjs';
import { kScreenRecheckMs, nextScreen, readScreen, ScreenText } from './screen.mjs';

const kTimeout = 20000;
// A killed tab's lock lasts its 120 s; the third browser must be in within 150 s.
const kExpiryLimitMs = 150000;
const kResultText = '<INVIO>=Continua      F=Fine';

class StepFailure extends Error {}
const fail = (message, screen) => { throw new StepFailure(screen ? `${message}\n${screen}` : message); };
const expect = (condition, message, screen) => { if (!condition) fail(message, screen); };

function todayText() {
  const now = new Date();
  return `${String(now.getDate()).padStart(2, '0')}/${String(now.getMonth() + 1).padStart(2, '0')}/${now.getFullYear()}`;
}

async function poll(what, probe, timeout = kTimeout) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) fail(`non si vede ${what} dopo ${timeout / 1000} s`);
    await sleep(25);
  }
}

// The program's screen read the same way from a browser and from the terminal.
class ScreenDriver {
  // The menu's way out, as it names the place the program runs in.
  menuText = 'Esci al DOS';

  // `width`: the console's, 40 or 80 (the terminal shows a 40-column screen centred).
  async waitFor(what, condition, { timeout = kTimeout, forbidden, width = 40 } = {}) {
    const end = Date.now() + timeout;
    let screen;
    for (;;) {
      await this.checkHealth?.();
      screen = await this.nextScreen(screen, Math.min(kScreenRecheckMs, end - Date.now()), width);
      if (forbidden && forbidden(screen)) fail(`invece di ${what}:`, screen);
      if (condition(screen)) return screen;
      if (Date.now() > end) fail(`non si vede ${what} dopo ${timeout / 1000} s:`, screen);
    }
  }

  waitForText(text, options) {
    return this.waitFor(JSON.stringify(text), (screen) => screen.includes(text), options);
  }

  async waitForQuiet(quiet = 150) {
    let screen = await this.screen();
    let since = Date.now();
    while (Date.now() - since < quiet) {
      const now = await this.nextScreen(screen, quiet - (Date.now() - since));
      if (String(now) !== String(screen)) [screen, since] = [now, Date.now()];
    }
  }

  async awaitPhrase() {
    const screen = await this.waitFor('la frase da copiare', (shown) =>
      shown.line(2).length > 1 && shown.line(21) === '' && shown.text(7, 4, 1) === '╔');
    return screen.line(2).slice(1);
  }

  // Key by key after each echo, at a pace a person types (a pasted phrase is no result).
  // `beforeLast` runs before the last key; answers the time from the last key to the result.
  async typePhrase(phrase, { wrongKey = false, beforeLast } = {}) {
    const characters = [...phrase];
    for (let i = 0; i < characters.length - 1; ++i) {
      await this.key(characters[i]);
      if (i === 0 && wrongKey) await this.key('x');
      await this.waitFor(`l'eco di ${JSON.stringify(characters[i])}`,
        (screen) => screen.text(3, 1, i + 2) === ' ' + characters.slice(0, i + 1).join(''));
      await sleep(60);
    }
    if (beforeLast) await beforeLast();
    const lastKeyAt = performance.now();
    await this.key(characters.at(-1));
    const result = await this.waitForText(kResultText, { timeout: 60000 });
    const speedRow = result.line(21).match(/^ velocità: +(\d+) +battute al minuto$/);
    expect(speedRow, `la velocità non si legge: ${JSON.stringify(result.line(21))}`, result);
    return { speed: Number(speedRow[1]), toResultMs: performance.now() - lastKeyAt, screen: result };
  }

  async phrase(options) {
    await this.key('F');
    const phrase = await this.awaitPhrase();
    const result = await this.typePhrase(phrase, options);
    await this.key('F');
    await this.waitForText(this.menuText);
    await this.waitForQuiet();
    return result;
  }

  // The rows of the best-score table that hold a result of today: their speeds.
  async bestSpeeds() {
    await this.key('t');
    const table = await this.waitForText('PREMI UN TASTO PER CONTINUARE', { width: 80 });
    const speeds = [];
    for (let row = 4; row <= 13; ++row)
      if (table.line(row).includes(todayText())) speeds.push(Number(table.text(row, 43, 5).trim()));
    await this.key(' ');
    await this.waitForText(this.menuText);
    await this.waitForQuiet();
    return { speeds, table };
  }
}

// One browser on one of the site's pages, as empty as a fresh profile: a context of the
// suite's chromium, or with `ownBrowser` a chromium of its own (one that is to be killed).
class Browser extends ScreenDriver {
  // beforeLoad: a function run in the page before its own scripts.
  constructor(server, page = 'index.html', { login = server.login, folder = server.classPath, dsa = false, beforeLoad = null,
    ownBrowser = false } = {}) {
    super();
    this.beforeLoad = beforeLoad;
    this.ownBrowser = ownBrowser;
    const query = [...(folder === null ? [] : [`cartella=${folder}`]), ...(dsa ? ['dsa=1'] : [])];
    this.url = `${server.origin}${server.sitePath}${page}` + (query.length ? `?${query.join('&')}` : '');
    this.login = login;
    this.errors = [];
    this.menuText = 'E-Fine lavoro';
  }

  async open() {
    this.chromium = this.ownBrowser ? await launchChromium({ profilePrefix: 'quarvento-dav-' }) : await openContext();
    this.page = this.chromium.page;
    this.page.on('pageerror', (error) => this.errors.push(String(error?.message ?? error)));
    if (this.login) await this.page.authenticate(this.login);
    if (this.beforeLoad) await this.page.evaluateOnNewDocument(this.beforeLoad);
    this.keyboard = new ItalianKeyboard(await this.page.createCDPSession());
    await this.page.goto(this.url, { waitUntil: 'load' });
    return this;
  }

  checkHealth() {
    if (this.errors.length) fail(`errore nella pagina: ${this.errors.join('; ')}`);
  }

  screen() { return readScreen(this.page); }
  nextScreen(previous, ms) { return nextScreen(this.page, previous, ms); }
  key(character) { return this.keyboard.typeCharacter(character); }
  pageState() { return this.page.evaluate(() => window.Quarvento?.page?.state); }
  message() { return this.page.evaluate(() => document.getElementById('dav-message')?.textContent ?? ''); }
  counts() { return this.page.evaluate(() => ({ ...window.Quarvento.dav.counts })); }

  // The name typed at the title: "dialog" (a new archive), "menu" or "refused" (held elsewhere).
  async enterName(name) {
    await this.waitForText('Come ti chiami? ');
    await this.waitForQuiet();
    await this.keyboard.type(`${name}\r`);
    const screen = await this.waitFor('la risposta al nome', (shown) =>
      shown.includes('Non esiste un archivio') || shown.includes(this.menuText) || shown.includes("aperto in un'altra"));
    if (screen.includes('Non esiste un archivio')) return 'dialog';
    if (screen.includes("aperto in un'altra")) return 'refused';
    await this.waitForQuiet();
    return 'menu';
  }

  async newPupil(name) {
    await this.newPupilAsked(name);
    await this.waitForText(this.menuText);
    await this.waitForQuiet();
  }

  // The name and the "s" to the new-archive question, nothing more.
  async newPupilAsked(name) {
    const answer = await this.enterName(name);
    expect(answer === 'dialog', `il nome ${name} non porta alla domanda di un archivio nuovo (${answer})`, await this.screen());
    await this.keyboard.type('s');
  }

  async knownPupil(name) {
    const answer = await this.enterName(name);
    expect(answer === 'menu', `il nome ${name} non porta al menu (${answer})`, await this.screen());
  }

  async exit() {
    await this.key('E');
    await this.waitForText('Fine lavoro - confermi?(S/N)');
    await this.key('s');
    await poll('la fine del programma', async () => (await this.pageState()) === 'ended');
  }

  // As a crashed browser: no page is told, nothing is given back (an own browser only).
  kill() {
    this.chromium.browser.process()?.kill('SIGKILL');
  }

  async close() {
    await this.chromium?.close();
  }
}

// The terminal program in the server's folder, in a tmux of its own, 80 columns by 25 rows.
class Terminal extends ScreenDriver {
  constructor(folder, program) {
    super();
    this.folder = folder;
    this.program = program;
    this.home = mkdtempSync(path.join(os.tmpdir(), 'quarvento-tmux-'));
    this.socket = path.join(this.home, 'socket');
  }

  tmux(...args) {
    return execFileSync('tmux', ['-S', this.socket, ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  }

  async open() {
    const configuration = path.join(this.home, 'tmux.conf');
    writeFileSync(configuration, 'set -g status off\n');
    this.tmux('-f', configuration, 'new-session', '-d', '-x', '80', '-y', '25', '-c', this.folder,
      `env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color ${this.program}`);
    return this;
  }

  async screen(width = 40) {
    const margin = (80 - width) / 2;
    const rows = this.tmux('capture-pane', '-p', '-t', '0').split('\n').slice(0, 25)
      .map((row) => [...row.padEnd(80)].slice(margin, margin + width).join(''));
    return new ScreenText(rows);
  }

  // tmux tells no change: its pane is read again after a moment (each read is two
  // processes started, so not every few milliseconds).
  async nextScreen(previous, ms, width) {
    if (previous && ms > 0) await sleep(Math.min(50, ms));
    return this.screen(width);
  }

  async key(character) {
    this.tmux('send-keys', '-t', '0', '-l', character);
  }

  async enterName(name) {
    await this.waitForText('Come ti chiami? ');
    await this.waitForQuiet();
    this.tmux('send-keys', '-t', '0', '-l', name);
    this.tmux('send-keys', '-t', '0', 'Enter');
    await this.waitForText(this.menuText, { forbidden: (screen) => screen.includes('Non esiste un archivio') });
    await this.waitForQuiet();
  }

  async exit() {
    await this.key('E');
    await this.waitForText('confermi');
    await this.key('s');
    await poll('la fine del terminale', async () => {
      try {
        this.tmux('has-session');
        return false;
      } catch {
        return true;
      }
    });
  }

  async close() {
    try {
      this.tmux('kill-server');
    } catch {
      // already ended with its program
    }
    rmSync(this.home, { recursive: true, force: true });
  }
}

// ---- What the server's disk holds.

function archiveLines(server, name) {
  const bytes = readServerFile(server, `${name}.rec`).toString('latin1');
  expect(bytes.endsWith('\r\n') && !/[^\r]\n/.test(bytes), `${name}.rec non ha righe finite da CR LF: ${JSON.stringify(bytes)}`);
  return bytes.slice(0, -2).split('\r\n');
}

function historyLines(server, name) {
  const file = path.join(server.classFolder, `${name}.sto`);
  if (!existsSync(file)) return [];
  const bytes = readFileSync(file).toString('latin1');
  expect(bytes.endsWith('\r\n'), `${name}.sto non finisce con CR LF`);
  return bytes.slice(0, -2).split('\r\n');
}

const speedsOf = (lines) => lines.slice(0, 10).map((line) => Number(line.split(',')[0])).filter((speed) => speed > 0);

// ---- One server's walk.

class ServerWalk {
  constructor(server, program, figures) {
    this.server = server;
    this.program = program;
    this.figures = figures;
    this.opened = [];
  }

  async browser(page, options) {
    const browser = new Browser(this.server, page, options);
    this.opened.push(browser);
    return browser.open();
  }

  async closeAll() {
    await Promise.all(this.opened.map((browser) => browser.close()));
    await this.terminal?.close();
  }

  // A new pupil's phrase: Nicolò.rec on the server's disk, 17 lines, and its history line.
  async firstResult() {
    const first = await this.browser(undefined, { ownBrowser: true });
    this.first = first;
    await first.newPupil('Nicolò');
    const before = await first.counts();
    let lastKeyAt;
    const result = await first.phrase({
      wrongKey: true,
      beforeLast: async () => { lastKeyAt = await first.page.evaluate(() => performance.now()); },
    });
    const after = await first.counts();
    this.nicoloSpeed = result.speed;
    const methods = Object.entries(after.byMethod).map(([method, count]) => [method, count - (before.byMethod[method] ?? 0)])
      .filter(([, count]) => count > 0).map(([method, count]) => `${count} ${method}`).join(', ');
    this.figures.push([this.server.name, 'requests per phrase (F to menu)', after.requests - before.requests, methods]);
    this.figures.push([this.server.name, 'request time per phrase', after.milliseconds - before.milliseconds, 'ms']);
    this.figures.push([this.server.name, 'last key to last answer of the server', after.lastAnswerAt - lastKeyAt, 'ms']);
    this.figures.push([this.server.name, 'last key to result shown', result.toResultMs, 'ms']);
    expect(readdirSync(this.server.classFolder).includes('Nicolò.rec'),
      `Nicolò.rec non è nella cartella del server: ${readdirSync(this.server.classFolder).join(', ')}`);
    const lines = archiveLines(this.server, 'Nicolò');
    expect(lines.length === 17, `Nicolò.rec ha ${lines.length} righe invece di 17`);
    expect(speedsOf(lines)[0] === result.speed, `la prima riga di Nicolò.rec è ${lines[0]}, non ${result.speed}`);
    const history = historyLines(this.server, 'Nicolò');
    expect(history.length === 1 && history[0].includes(';Nicol\x95;'),
      `la storia di Nicolò non ha la sua riga: ${JSON.stringify(history)}`);
  }

  async secondRefused() {
    const second = await this.browser();
    const answer = await second.enterName('Nicolò');
    expect(answer === 'refused', `un secondo browser apre Nicolò mentre il primo lo tiene (${answer})`, await second.screen());
    await second.close();
  }

  // The first browser dies holding Nicolò; a third, fresh, tries until it is in.
  async thirdAfterExpiry() {
    this.first.kill();
    const killedAt = Date.now();
    const third = await this.browser();
    for (;;) {
      const answer = await third.enterName('Nicolò');
      if (answer === 'menu') break;
      expect(answer === 'refused', `Nicolò porta a "${answer}" invece che al menu`, await third.screen());
      expect(Date.now() - killedAt < kExpiryLimitMs, `Nicolò è ancora bloccato dopo ${kExpiryLimitMs / 1000} s`);
      await third.key(' ');
      await sleep(2000);
    }
    const waited = Date.now() - killedAt;
    expect(waited < kExpiryLimitMs, `Nicolò si è aperto dopo ${waited / 1000} s`);
    this.figures.push([this.server.name, 'killed browser to archive open again', waited / 1000, 's']);
    const { speeds, table } = await third.bestSpeeds();
    expect(speeds[0] === this.nicoloSpeed, `i migliori di Nicolò non hanno ${this.nicoloSpeed}`, table);
    await third.exit();
  }

  // Giulia in the browser, then the terminal in the server's folder, then the browser again.
  async terminalAndSite() {
    const giulia = await this.browser();
    this.giulia = giulia;
    await giulia.newPupil('Giulia');
    const { speed } = await giulia.phrase();
    this.giuliaSpeeds = [speed];
    await giulia.exit();
    const terminal = new Terminal(this.server.classFolder, this.program);
    this.terminal = terminal;
    await terminal.open();
    await terminal.enterName('Giulia');
    const shown = await terminal.bestSpeeds();
    expect(shown.speeds[0] === speed, `il terminale non mostra il risultato del browser (${speed})`, shown.table);
    const typed = await terminal.phrase();
    this.giuliaSpeeds.push(typed.speed);
    await terminal.exit();
    await giulia.page.goto(giulia.url, { waitUntil: 'load' });
    await giulia.knownPupil('Giulia');
    const seen = await giulia.bestSpeeds();
    const expected = [...this.giuliaSpeeds].sort((a, b) => b - a);
    expect(JSON.stringify(seen.speeds) === JSON.stringify(expected),
      `il browser mostra ${seen.speeds} invece di ${expected} (il risultato del terminale)`, seen.table);
  }

  // While the browser holds Giulia, a program that takes no WebDAV lock adds a result to the
  // file on the disk: the browser's next result is laid over it, and both stay.
  async writeMeetsAnother() {
    const file = path.join(this.server.classFolder, 'Giulia.rec');
    const lines = readFileSync(file).toString('latin1').slice(0, -2).split('\r\n');
    lines.splice(9, 1);
    lines.unshift(`777,"${todayText()}",0,1`);
    await sleep(1100);  // another second on the file's clock, so that its version changes
    writeFileSync(file, lines.join('\r\n') + '\r\n');
    const { speed } = await this.giulia.phrase();
    this.giuliaSpeeds.push(speed);
    const after = speedsOf(archiveLines(this.server, 'Giulia'));
    const expected = [777, ...this.giuliaSpeeds].sort((a, b) => b - a);
    expect(JSON.stringify(after) === JSON.stringify(expected),
      `Giulia.rec tiene ${after} invece di ${expected}`);
  }

  // ?dsa=1 writes the mode beside the archive in the class folder, and another browser opens
  // the pupil in it without asking; when another program changed the file meanwhile, the
  // pupil's own choice in R is what stays, with nothing refused.
  async dsaModeInFolder() {
    const first = await this.browser('index.html', { dsa: true });
    await first.newPupil('Dario');
    await first.exit();
    const held = () => readServerFile(this.server, 'Dario.dsa').toString('latin1');
    expect(held() === 'DSA;1\r\n', `Dario.dsa sul server: ${JSON.stringify(held())}`);
    const second = await this.browser();
    await second.knownPupil('Dario');
    await sleep(1100);  // another second on the file's clock, so that its version changes
    writeServerFile(this.server, 'Dario.dsa', 'DSA;0\r\n');
    await second.key('R');
    await second.waitForText('Riconfigurazione del programma in');
    for (let screen = 0; screen < 7; ++screen) {
      await second.keyboard.press('Enter');
      await sleep(60);
    }
    await second.waitForText('attivata, sfondo crema');
    await second.key(' ');
    await second.waitForText('attivata, sfondo azzurro');
    await second.keyboard.press('Enter');
    await second.waitForText(second.menuText, { forbidden: (screen) => screen.includes('un altro programma') });
    expect(held() === 'DSA;1\r\nSFONDO;azzurro\r\n', `Dario.dsa dopo R: ${JSON.stringify(held())}`);
    await second.waitForQuiet();
    await second.key('F');
    await poll('le righe della frase su sfondo azzurro', () => second.page.evaluate(() => {
      const box = document.getElementById('reading');
      return !box.hidden && box.dataset.background === 'azzurro';
    }));
  }

  // The server stops before the last key and starts again: the page says so, waits, and
  // the result is saved once it answers.
  async serverStopped() {
    const giulia = this.giulia;
    await giulia.key('F');
    const phrase = await giulia.awaitPhrase();
    const result = await giulia.typePhrase(phrase, {
      beforeLast: async () => {
        await this.server.stop();
        setTimeout(async () => {
          try {
            await poll('il messaggio sul server', async () => (await giulia.message()).includes('non risponde'), 15000);
            this.messageSeen = await giulia.message();
            this.stateWhileAway = await giulia.pageState();
          } finally {
            await this.server.start();
          }
        }, 0);
      },
    });
    this.giuliaSpeeds.push(result.speed);
    expect(this.messageSeen?.startsWith('Il server della scuola non risponde'), `nessun messaggio sul server: ${this.messageSeen}`);
    expect(this.stateWhileAway === 'running', `la pagina è "${this.stateWhileAway}" mentre il server è fermo`);
    await poll('il messaggio del ritorno', async () => (await giulia.message()).includes('risponde di nuovo'));
    await giulia.key('F');
    await giulia.waitForText(giulia.menuText);
    const history = historyLines(this.server, 'Giulia');
    expect(history.length === this.giuliaSpeeds.length,
      `la storia di Giulia ha ${history.length} righe per ${this.giuliaSpeeds.length} risultati`);
    for (const speed of this.giuliaSpeeds)
      expect(history.some((line) => line.split(';')[6] === String(speed)), `la storia di Giulia non ha ${speed}`);
    await giulia.waitForQuiet();
    await giulia.exit();
  }

  async register() {
    const teacher = await this.browser('registro.html');
    await poll('il registro', () => teacher.page.evaluate(() => window.Quarvento.registro.state !== 'loading'));
    const text = await teacher.page.evaluate(() => window.Quarvento.registro.text());
    expect(text.includes('Nicolò') && text.includes('Giulia'), `il registro non elenca Nicolò e Giulia:\n${text}`);
    // The page is the frame's document, which the browser loads after the register's text.
    const listed = () => teacher.page.evaluate(() => {
      const page = document.getElementById('registro-tabella').contentDocument?.body?.textContent ?? '';
      return page.includes('Nicolò') && page.includes('Giulia');
    });
    await poll('la pagina del registro con la classe', listed).catch(() => fail('la pagina del registro non elenca la classe'));
    const downloads = mkdtempSync(path.join(os.tmpdir(), 'quarvento-downloads-'));
    try {
      const cdp = await teacher.page.createCDPSession();
      await cdp.send('Browser.setDownloadBehavior',
        { behavior: 'allow', downloadPath: downloads, browserContextId: teacher.chromium.contextId });
      await teacher.page.click('#registro-csv');
      // The browser may show the file under its name before it has written it.
      const downloaded = (ending) => readdirSync(downloads)
        .find((name) => name.endsWith(ending) && statSync(path.join(downloads, name)).size > 0);
      const sheetName = await poll('il foglio scaricato', () => downloaded('.csv'));
      const sheet = readFileSync(path.join(downloads, sheetName), 'utf8');
      expect(sheet.startsWith('\ufeff') && sheet.includes('Giulia') && sheet.includes(';'), `il foglio: ${sheet.slice(0, 200)}`);
      await teacher.page.click('#registro-pagina');
      const pageName = await poll('la pagina scaricata', () => downloaded('.html'));
      expect(readFileSync(path.join(downloads, pageName), 'utf8').includes('Nicolò'), 'la pagina scaricata non elenca Nicolò');
    } finally {
      rmSync(downloads, { recursive: true, force: true });
    }
  }
}

async function step(outcomes, title, work) {
  const started = performance.now();
  try {
    await work();
    outcomes.push({ title, passed: true, seconds: (performance.now() - started) / 1000 });
    return true;
  } catch (error) {
    const message = error instanceof StepFailure ? error.message : error.stack;
    outcomes.push({ title, passed: false, seconds: (performance.now() - started) / 1000, message });
    return false;
  }
}

function skipped(outcomes, titles) {
  for (const title of titles) outcomes.push({ title, passed: false, seconds: 0, message: 'non eseguito: è fallito un passo prima' });
}

// The lock's expiry takes two minutes: the rest of the walk runs meanwhile, on other pupils.
async function walkServer(server, program, figures) {
  const walk = new ServerWalk(server, program, figures);
  const outcomes = [];
  const expiry = [];
  const rest = [];
  const later = [
    ['il terminale nella cartella del server e il sito vedono i risultati l\'uno dell\'altro', 'terminalAndSite'],
    ['un altro programma scrive l\'archivio: restano i risultati di tutti e due', 'writeMeetsAnother'],
    ['la modalità DSA nella cartella: Dario.dsa accanto all\'archivio, vale in un altro browser, la scelta in R resta', 'dsaModeInFolder'],
  ];
  // Last: a server started again forgets its locks (rclone keeps them in memory).
  const stopped = 'il server fermato a metà frase: messaggio, nessun guasto, ogni risultato nella storia';
  try {
    if (!await step(outcomes, 'il risultato di Nicolò sul disco del server: 17 righe CR LF e la storia', () => walk.firstResult()) ||
        !await step(outcomes, 'un secondo browser non apre Nicolò mentre il primo lo tiene', () => walk.secondRefused())) {
      skipped(outcomes, ['ucciso il primo browser, un terzo apre Nicolò senza domande, con il risultato',
        ...later.map(([title]) => title), stopped, 'il registro elenca la classe']);
      return outcomes;
    }
    let going = true;
    await Promise.all([
      step(expiry, 'ucciso il primo browser, un terzo apre Nicolò senza domande, con il risultato', () => walk.thirdAfterExpiry()),
      (async () => {
        for (const [title, method] of later) {
          if (!going) skipped(rest, [title]);
          else going = await step(rest, title, () => walk[method]());
        }
      })(),
    ]);
    outcomes.push(...expiry, ...rest);
    if (going) await step(outcomes, stopped, () => walk.serverStopped());
    else skipped(outcomes, [stopped]);
    await step(outcomes, 'il registro elenca la classe', () => walk.register());
    return outcomes;
  } finally {
    await walk.closeAll();
  }
}

// ---- What the pupil is told for each refusal of the server (Apache), and the register
// over the browser's own files and a chosen folder.

async function refusals(server) {
  const outcomes = [];
  const cases = [
    ['nessun accesso con una password sbagliata (401)', { login: { username: 'classe3b', password: 'sbagliata' } },
      "chiedi all'insegnante"],
    ['la cartella di tutte le classi è chiusa (403)', { folder: 'classi/' }, "chiedi all'insegnante"],
    // The program's failure path, as the terminal's: its two lines, then what they mean.
    ['una cartella che non c\'è (404)', { folder: 'classi/3b/nessuna/' }, "non c'è sul server della scuola",
      /^ errore n\. 76 \nalla riga n\. 900 \nLa cartella non esiste\.\nla cartella della classe «[^»\n]+» non c'è sul server della scuola \(404\)\n$/u],
    ['una cartella che non è WebDAV (405)', { folder: '/quarvento/' }, 'non è una cartella WebDAV'],
    // A fault of dav.js itself, not the server's answer nor a wrong address.
    ['un guasto della pagina stessa è detto come tale', {
      beforeLoad: () => { Response.prototype.text = () => { throw new TypeError('guasto di prova'); }; },
    }, 'errore interno della pagina'],
  ];
  for (const [title, options, expected, opening] of cases) {
    await step(outcomes, title, async () => {
      const browser = await new Browser(server, 'index.html', options).open();
      try {
        await poll('la fine del programma', async () => (await browser.pageState()) === 'failed');
        const report = await browser.page.evaluate(() => document.getElementById('ending-report').textContent);
        expect(report.includes(expected), `il messaggio non dice "${expected}":\n${report}`);
        expect(!opening || opening.test(report), `il messaggio non è come ${opening}:\n${report}`);
      } finally {
        await browser.close();
      }
    });
  }
  // Left out, and said so, where the system lets nobody mount the full disk.
  if (!server.fullClassPath) console.log('webdav apache: il disco pieno (507) non provato: qui non si può montare un tmpfs');
  else await step(outcomes, 'il disco del server è pieno (507)', async () => {
    const browser = await new Browser(server, 'index.html', { folder: server.fullClassPath }).open();
    try {
      await browser.newPupilAsked('Nicolò');
      await poll('la fine del programma', async () => (await browser.pageState()) === 'failed');
      const report = await browser.page.evaluate(() => document.getElementById('ending-report').textContent);
      expect(report.includes('il disco del server della scuola è pieno'), `il messaggio non dice del disco pieno:\n${report}`);
    } finally {
      await browser.close();
    }
  });
  await step(outcomes, 'un archivio scritto con le lettere scomposte (Mac) è ritrovato, non raddoppiato', async () => {
    const decomposed = 'Matti\u0300a.rec';
    const rows = [`321,"${todayText()}",2,1`, ...Array(9).fill('0,"        ",0,0'), '2', '0', '1', '0', '1', '1', '1'];
    writeServerFile(server, decomposed, rows.join('\r\n') + '\r\n');
    const browser = await new Browser(server).open();
    try {
      await browser.knownPupil('Mattìa');
      const { speeds, table } = await browser.bestSpeeds();
      expect(speeds[0] === 321, 'i migliori di Mattìa non hanno il 321 del file', table);
      const { speed } = await browser.phrase();
      const names = readdirSync(server.classFolder).filter((name) => name.normalize('NFC') === 'Mattìa.rec');
      expect(names.length === 1 && names[0] === decomposed, `Mattìa ha questi archivi: ${JSON.stringify(names)}`);
      const kept = speedsOf(readFileSync(path.join(server.classFolder, decomposed)).toString('latin1').split('\r\n'));
      expect(kept.includes(321) && kept.includes(speed), `l'archivio scomposto tiene ${kept}, non 321 e ${speed}`);
    } finally {
      await browser.close();
    }
  });
  await step(outcomes, 'quarventos.html usa la cartella della classe', async () => {
    const browser = await new Browser(server, 'quarventos.html').open();
    try {
      await browser.waitForText('programma Quarvento', { timeout: 40000 });
      const place = await browser.page.evaluate(() => document.getElementById('dav-place')?.textContent ?? '');
      expect(place.includes(`«/quarvento/${server.classPath}»`), `la pagina non dice la cartella: ${place}`);
      const { requests } = await browser.counts();
      expect(requests > 0, 'la pagina non ha chiesto nulla al server');
    } finally {
      await browser.close();
    }
  });
  await step(outcomes, 'il registro sui file del browser e su una cartella scelta', async () => {
    const browser = await new Browser(server, 'registro.html', { folder: null }).open();
    try {
      await poll('il registro vuoto', () => browser.page.evaluate(() => window.Quarvento.registro.state === 'shown'));
      const archive = Buffer.from(`${'0,"        ",0,0\r\n'.repeat(10)}2\r\n0\r\n1\r\n0\r\n1\r\n1\r\n1\r\n`, 'latin1');
      const inBrowser = await browser.page.evaluate(async (bytes) => {
        await window.Quarvento.storage.sources.browser.replace('Marta.rec', new Uint8Array(bytes));
        // Marta works in the DSA mode: the register shows no speed of hers.
        await window.Quarvento.storage.sources.browser.replace('Marta.dsa', new TextEncoder().encode('DSA;1\r\n'));
        document.getElementById('registro-aggiorna').click();
        while (window.Quarvento.registro.state === 'loading' || !window.Quarvento.registro.text().includes('Marta'))
          await new Promise((done) => setTimeout(done, 50));
        return window.Quarvento.registro.text();
      }, [...archive]);
      expect(inBrowser.includes('Marta'), `il registro del browser non elenca Marta:\n${inBrowser}`);
      expect(/^Marta +1 +DSA /m.test(inBrowser), `il registro del browser non segna Marta nella modalità DSA:\n${inBrowser}`);
      // Made today, by the program's own clock, as the terminal's register says it.
      const made = await browser.page.evaluate(() => document.getElementById('registro-tabella').srcdoc);
      expect(made.includes(`fatto il ${todayText()}`), `la pagina del registro non dice fatto il ${todayText()}`);
      const inFolder = await browser.page.evaluate(async (bytes) => {
        const folder = await navigator.storage.getDirectory();
        const writable = await (await folder.getFileHandle('Sofia.rec', { create: true })).createWritable();
        await writable.write(new Uint8Array(bytes));
        await writable.close();
        await window.Quarvento.registro.useFolder(folder);
        return window.Quarvento.registro.text();
      }, [...archive]);
      expect(inFolder.includes('Sofia') && !inFolder.includes('Marta'), `il registro della cartella non elenca solo Sofia:\n${inFolder}`);
    } finally {
      await browser.close();
    }
  });
  return outcomes;
}

function writeFigures(artifacts, figures) {
  const lines = figures.map(([server, what, value, unit]) =>
    `${server.padEnd(8)} ${what.padEnd(40)} ${Number(value).toFixed(1).padStart(8)} ${unit}`);
  writeFileSync(path.join(artifacts, 'dav-figures.txt'), lines.join('\n') + '\n');
  console.log(lines.join('\n'));
}

async function main() {
  const [site = 'build-web/site', artifacts = 'build-web/artifacts', program = 'build/programs/quarvento'] = process.argv.slice(2);
  for (const needed of [path.join(site, 'registro.html'), program]) {
    if (!existsSync(needed)) {
      console.error(`manca ${needed}: prima scripts/build.sh e scripts/web.sh`);
      return false;
    }
  }
  mkdirSync(artifacts, { recursive: true });
  const started = performance.now();
  const figures = [];
  const servers = [];
  try {
    servers.push(await startApache(site, '.'), await startRclone(site));
    const [apache, rclone] = servers;
    const [onApache, onRclone, told] = await Promise.all([walkServer(apache, path.resolve(program), figures),
      walkServer(rclone, path.resolve(program), figures), refusals(apache)]);
    writeFigures(artifacts, figures);
    return reportOutcomes([
      { prefix: 'webdav apache: ', outcomes: onApache },
      { prefix: 'webdav rclone: ', outcomes: onRclone },
      { prefix: 'webdav apache: ', outcomes: told },
    ], started);
  } finally {
    await closeSharedChromium();
    for (const server of servers) {
      await server.close().catch(() => {});
    }
  }
}

process.exitCode = (await main()) ? 0 : 1;
