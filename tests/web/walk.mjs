// Both pages of the browser edition walked in Debian's headless chromium, as a new pupil
// walks them: the title (and the message of a tab too small for it), the name (with an ò
// typed as a real key), the new-archive dialog, the menu, one phrase typed with one wrong
// key, the result, then a reload that finds the archive again with the result in it, and
// the end of the program.
//
// Usage: node tests/web/walk.mjs [site folder] [artifacts folder]
//   (defaults build-web/site and build-web/artifacts)
//   node tests/web/walk.mjs --title-starts N [site] [artifacts]: only the time to the title
//   screen, N loads of each page, for the benchmarks.
// Chromium is $CHROMIUM or the one on PATH; nothing is downloaded. Screenshots of the title,
// the menu and the result, the pages' console and the figures (time to title) land in the
// artifacts folder. The closing line counts the steps as ctest counts its tests.

import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { closeSharedChromium, findChromium, launchChromium, openContext, reportOutcomes } from './browser.mjs';
import { ItalianKeyboard } from './italian_keys.mjs';
import { kScreenRecheckMs, nextScreen, readScreen, screenQuiet } from './screen.mjs';
import { serveSite } from './serve.mjs';

const kPupil = 'Nicolò';
const kMonths = ['gennaio', 'febbraio', 'marzo', 'aprile', 'maggio', 'giugno', 'luglio',
  'agosto', 'settembre', 'ottobre', 'novembre', 'dicembre'];

// What differs between the two programs on the screens the walk crosses.
const kPrograms = [
  {
    name: 'quarvento', page: 'index.html', speech: false, timeout: 15000,
    firstText: 'Come ti chiami? ', titleText: 'Come ti chiami? ', dialogQuestion: '(s/n)', fine: '<INVIO>=Continua      F=Fine',
    lessonLine: 'lezione numero: 1', exitQuestion: 'Fine lavoro - confermi?(S/N)', menuText: 'E-Fine lavoro',
  },
  {
    // The speech variant pauses for the synthesiser (its title 2 s before the name's prompt),
    // so its waits are longer.
    name: 'quarventos', page: 'quarventos.html', speech: true, timeout: 40000,
    firstText: 'programma Quarvento', titleText: 'Come ti chiami? ', dialogQuestion: '(si / no)', fine: 'INVIO Continua..      F Fine',
    lessonLine: 'lezione numero  1', exitQuestion: 'Fine lavoro. Confermi? (Si/No)', menuText: 'E. Fine lavoro',
  },
];

class StepFailure extends Error {}

function todayParts() {
  const now = new Date();
  return { day: now.getDate(), month: now.getMonth() + 1, year: now.getFullYear() };
}

function todayText() {
  const { day, month, year } = todayParts();
  return `${String(day).padStart(2, '0')}/${String(month).padStart(2, '0')}/${year}`;
}

function todayInWords() {
  const { day, month, year } = todayParts();
  return `${day} ${kMonths[month - 1]} ${year}`;
}

// One program's page in a context of the suite's browser (or with `ownBrowser`, a browser of
// its own), as empty as a fresh profile: its storage starts empty.
class Walk {
  constructor(program, origin, artifacts) {
    this.program = program;
    this.url = `${origin}/${program.page}`;
    this.artifacts = artifacts;
    this.pageErrors = [];
    this.consoleLines = [];
    this.figures = {};
  }

  async open({ ownBrowser = false } = {}) {
    this.chromium = ownBrowser ? await launchChromium({ profilePrefix: 'quarvento-walk-' }) : await openContext();
    this.page = this.chromium.page;
    this.page.on('pageerror', (error) => this.pageErrors.push(String(error?.message ?? error)));
    this.page.on('console', (message) => {
      this.consoleLines.push(`${message.type()}: ${message.text()}`);
      if (message.type() === 'error') this.pageErrors.push(`console: ${message.text()}`);
    });
    // Everything the site needs is in its folder: a file missing is a fault of the site.
    this.page.on('response', (response) => {
      if (response.status() >= 400) this.pageErrors.push(`${response.url()}: HTTP ${response.status()}`);
    });
    // A reload cuts short what was still coming (net::ERR_ABORTED): that is no fault.
    this.page.on('requestfailed', (request) => {
      const reason = request.failure()?.errorText;
      if (reason !== 'net::ERR_ABORTED') this.pageErrors.push(`${request.url()}: ${reason}`);
    });
    // When the page got each key: what the program times a phrase by. On a busy machine keys
    // reach the page later than the walk sends them, and not all equally late.
    await this.page.evaluateOnNewDocument(() => {
      window.walkKeys = [];
      document.addEventListener('keydown', (event) => {
        if (!['Shift', 'AltGraph', 'Control', 'Alt'].includes(event.key)) window.walkKeys.push(performance.now());
      }, true);
    });
    this.keyboard = new ItalianKeyboard(await this.page.createCDPSession());
  }

  async close() {
    writeFileSync(path.join(this.artifacts, `${this.program.name}-console.log`),
      this.consoleLines.concat(this.pageErrors.map((error) => `guasto: ${error}`)).join('\n') + '\n');
    await this.chromium?.close();
  }

  fail(message, screen) {
    throw new StepFailure(screen ? `${message}\n${screen}` : message);
  }

  async screen() {
    return readScreen(this.page);
  }

  // Polls the screen until `condition` holds; `forbidden`, when it holds first, fails at once.
  async waitFor(what, condition, { timeout = this.program.timeout, forbidden } = {}) {
    const end = Date.now() + timeout;
    let screen;
    for (;;) {
      this.checkHealth();
      screen = await nextScreen(this.page, screen, Math.min(kScreenRecheckMs, end - Date.now()));
      if (forbidden && forbidden(screen)) this.fail(`invece di ${what}:`, screen);
      if (condition(screen)) return screen;
      if (Date.now() > end) this.fail(`non si vede ${what} dopo ${timeout / 1000} s:`, screen);
    }
  }

  waitForText(text, options) {
    return this.waitFor(JSON.stringify(text), (screen) => screen.includes(text), options);
  }

  // The screen unchanged for `quiet` milliseconds.
  async waitForQuiet(quiet = 150) {
    if (!await screenQuiet(this.page, quiet, this.program.timeout)) this.fail('lo schermo non si ferma');
  }

  checkHealth() {
    if (this.pageErrors.length) this.fail(`errore nella pagina: ${this.pageErrors.join('; ')}`);
  }

  async pageState() {
    return this.page.evaluate(() => ({
      state: window.Quarvento?.page?.state,
      firstScreenAt: window.Quarvento?.page?.firstScreenAt,
    }));
  }

  // Blinking cells of the standard page show and hide in turn, four times a second, on the
  // canvas only (the rows keep their text): of three pictures an eighth of a second apart the
  // one with the most detail, the largest, is kept, so that they show in it.
  async screenshot(name) {
    let kept = await this.page.screenshot();
    for (let more = this.program.speech ? 0 : 2; more > 0; --more) {
      await sleep(125);
      const picture = await this.page.screenshot();
      if (picture.length > kept.length) kept = picture;
    }
    writeFileSync(path.join(this.artifacts, `${this.program.name}-${name}.png`), kept);
  }

  expect(condition, message, screen) {
    if (!condition) this.fail(message, screen);
  }

  expectText(screen, row, column, expected) {
    const shown = screen.text(row, column, [...expected].length);
    this.expect(shown === expected, `riga ${row}, colonna ${column}: ${JSON.stringify(shown)} invece di ${JSON.stringify(expected)}`, screen);
  }

  expectLine(screen, row, expected) {
    const shown = screen.line(row);
    this.expect(shown === expected, `riga ${row}: ${JSON.stringify(shown)} invece di ${JSON.stringify(expected)}`, screen);
  }

  // From the navigation to the first screen, by the page's clock; and to the title's text
  // as the walk reads it in the page.
  async loadToTitle(load) {
    const started = Date.now();
    await load();
    await this.waitForText(this.program.firstText);
    const shownAfter = Date.now() - started;
    const { firstScreenAt } = await this.pageState();
    this.expect(typeof firstScreenAt === 'number' && firstScreenAt > 0,
      `Quarvento.page.firstScreenAt non è un tempo: ${firstScreenAt}`);
    return { firstScreenAt, shownAfter };
  }

  // Whether the text is in the page's accessibility tree, which screen readers read.
  async screenReaderHears(text) {
    const holds = (node) => (node.name ?? '').includes(text) || (node.children ?? []).some(holds);
    const tree = await this.page.accessibility.snapshot({ interestingOnly: false });
    return !!tree && holds(tree);
  }

  // ---- the steps, in order ----

  async titleScreen() {
    const { program } = this;
    this.figures.firstLoad = await this.loadToTitle(() => this.page.goto(this.url, { waitUntil: 'load' }));
    const screen = await this.waitForText(program.titleText);
    const dom = await this.page.evaluate(() => {
      const speech = document.getElementById('speech');
      return {
        rowElements: document.querySelectorAll('#rows [data-row]').length,
        rowsLive: !!document.querySelector('#rows[aria-live], #rows [aria-live]'),
        live: speech?.getAttribute('aria-live'),
        role: speech?.getAttribute('role'),
        focused: document.activeElement?.id,
        focusedIsTextField: document.activeElement?.matches('input[type=text]') ?? false,
        canvas: !!document.querySelector('canvas#screen'),
        state: window.Quarvento?.page?.state,
      };
    });
    this.expect(dom.rowElements === 25, `${dom.rowElements} righe data-row invece di 25`);
    this.expect(dom.canvas, 'manca <canvas id="screen">');
    this.expect(dom.focused === 'keys' && dom.focusedIsTextField,
      `il fuoco è su "${dom.focused}", non sul campo dei tasti dello schermo`);
    this.expect(dom.state === 'running', `Quarvento.page.state è "${dom.state}"`);
    this.expect(!dom.rowsLive, 'le righe dello schermo sono una regione aria-live: un lettore le rileggerebbe');
    if (program.speech) {
      this.expect(dom.live === 'polite' && dom.role === 'log',
        `i messaggi non sono una regione aria-live (aria-live=${dom.live}, role=${dom.role})`);
      this.expect(await this.screenReaderHears(program.titleText.trim()),
        `"${program.titleText.trim()}" non è nell'albero di accessibilità, che un lettore di schermo legge`);
      this.expectText(screen, 2, 3, 'Marvisco');
      this.expectText(screen, 24, 3, 'Versione per sintesi vocale');
      this.expectText(screen, 12, 6, 'Come ti chiami? ');
    } else {
      this.expectText(screen, 2, 4, "esercizi sull'uso della tastiera");
      this.expectText(screen, 5, 12, '   Quarvento    ');
      this.expectText(screen, 7, 4, '╔' + '═'.repeat(30) + '╗');
      this.expectText(screen, 23, 3, 'Marvisco');
      this.expectText(screen, 9, 6, 'Come ti chiami? ');
      // The other page, named as a page: there is no command to type in a browser.
      this.expectLine(screen, 25, '  Sintesi vocale: quarventos.html');
    }
    await this.waitForQuiet();
    await this.screenshot('titolo');
  }

  // A tab too small for the screen says so in place of it; made large again, the screen is
  // back as it was.
  async tooSmallWindow() {
    const message = () => this.page.evaluate(() => {
      const box = document.getElementById('too-small');
      return box && !box.hidden && box.checkVisibility() ? box.textContent : '';
    });
    const awaitMessage = async (wanted) => {
      const end = Date.now() + this.program.timeout;
      let shown;
      while (wanted !== ((shown = await message()) !== '')) {
        this.expect(Date.now() < end, wanted ? 'nessun messaggio di finestra troppo piccola' : `il messaggio resta: ${shown}`);
        await sleep(25);
      }
      return shown;
    };
    await this.page.setViewport({ width: 360, height: 240 });
    const shown = await awaitMessage(true);
    this.expect(shown.includes('troppo piccola'), `il messaggio dice: ${shown}`);
    await this.page.setViewport({ width: 1000, height: 700 });
    await awaitMessage(false);
    await this.waitForText(this.program.titleText);
  }

  async nameAndDialog() {
    const { program } = this;
    await this.keyboard.type(kPupil);
    await this.waitForText(`Come ti chiami? ${kPupil}`);
    await this.keyboard.press('Enter');
    const screen = await this.waitForText(program.dialogQuestion);
    if (program.speech) {
      this.expect(screen.includes(`Non esiste un archivio col nome ${kPupil}`),
        'la domanda non dice il nome', screen);
    } else {
      this.expectText(screen, 11, 6, 'Non esiste un archivio');
      this.expectText(screen, 12, 6, `intestato a ${kPupil}`);
      this.expectText(screen, 14, 6, 'Vuoi aprirne uno nuovo? (s/n)');
    }
    // A key that answers nothing is ignored; "s" opens the new archive. In the speech variant
    // the "x" after it cuts the greeting's pauses short, as a pupil's key does.
    await this.keyboard.type(program.speech ? 'sx' : 'xs');
  }

  async menu() {
    const { program } = this;
    await this.waitForText(this.program.menuText);
    await this.waitForQuiet();
    const screen = await this.screen();
    this.expectText(screen, 1, 12, '   Quarvento    ');
    this.expectLine(screen, 2, "           MENU' PRINCIPALE");
    this.expectLine(screen, 3, program.lessonLine);
    this.expect(!screen.includes('DOS'), 'il menu nomina il DOS', screen);
    await this.screenshot('menu');
  }

  // The phrase to copy: row 2 from column 2, or row 1 in the speech variant once it has been
  // said and repeated.
  async awaitPhrase() {
    if (this.program.speech) {
      await this.waitForText('Ripeto');
      const screen = await this.waitFor('la frase da copiare', (shown) =>
        shown.line(1) !== '' && shown.line(1) !== 'Ripeto' && shown.line(3) === '');
      return screen.line(1);
    }
    const screen = await this.waitFor('la frase da copiare', (shown) =>
      shown.line(2).length > 1 && shown.line(21) === '' && shown.text(7, 4, 1) === '╔');
    return screen.line(2).slice(1);
  }

  // Where the program's cursor is (the speech variant shows it after the copy).
  cursorPlace() {
    return this.page.evaluate(() => {
      const { row, column, visible } = Quarvento.screen.cursor;
      return `${row},${column},${visible}`;
    });
  }

  // A blank's echo is no text: in the speech variant the cursor moving past it tells it was
  // taken; the standard page takes keys typed ahead, so a moment is enough there.
  async typeBlank(cursorBefore) {
    await this.keyboard.typeCharacter(' ');
    if (!this.program.speech) return sleep(100);
    const end = Date.now() + this.program.timeout;
    while ((await this.cursorPlace()) === cursorBefore) {
      this.expect(Date.now() < end, 'il cursore non si sposta dopo lo spazio', await this.screen());
      await sleep(25);
    }
  }

  // Key by key, each after the echo of the one before (the speech variant drops a key typed
  // ahead of the synthesiser); one wrong key after the first.
  async typeWithOneWrongKey(phrase) {
    const characters = [...phrase];
    const wrong = characters[1] === 'x' ? 'z' : 'x';
    const keysBefore = await this.page.evaluate(() => window.walkKeys.length);
    for (let i = 0; i < characters.length; ++i) {
      const last = i === characters.length - 1;
      if (characters[i] === ' ' && !last) {
        await this.typeBlank(await this.cursorPlace());
      } else {
        await this.keyboard.typeCharacter(characters[i]);
        if (last) break;
        await this.waitFor(`l'eco di ${JSON.stringify(characters[i])}`,
          (screen) => screen.line(3) === ' ' + characters.slice(0, i + 1).join(''));
      }
      if (i === 0) {
        await this.keyboard.typeCharacter(wrong);
        if (this.program.speech) await this.waitForText('ci vuole ');
        else await sleep(100);
      }
      await sleep(60);
    }
    // The phrase's keys and the wrong one.
    const keys = keysBefore + characters.length + 1;
    const end = Date.now() + this.program.timeout;
    let got;
    while ((got = await this.page.evaluate(() => window.walkKeys.slice())).length < keys) {
      this.expect(Date.now() < end, `la pagina ha avuto ${got.length - keysBefore} tasti dei ${keys - keysBefore} della frase`);
      await sleep(25);
    }
    return { seconds: (got[keys - 1] - got[keysBefore]) / 1000, length: characters.length };
  }

  async phrase() {
    await this.keyboard.typeCharacter('F');
    this.phraseTyped = await this.awaitPhrase();
    this.expect(this.phraseTyped.length > 1, `frase troppo corta: ${JSON.stringify(this.phraseTyped)}`);
    // Only the DSA mode lays the phrase rows out anew.
    this.expect(await this.page.evaluate(() => !document.getElementById('reading')?.checkVisibility()),
      'le righe della modalità DSA coprono lo schermo di un alunno senza la modalità');
    this.typing = await this.typeWithOneWrongKey(this.phraseTyped);
  }

  async result() {
    const { program } = this;
    if (program.speech) {
      // The result is said line by line with pauses for the synthesiser; a key cuts them
      // short, and the question after them ignores it.
      await this.waitForText('Frase completa');
      await this.keyboard.typeCharacter('x');
    }
    const screen = await this.waitForText(program.fine);
    this.expectLine(screen, 3, ' ' + this.phraseTyped);
    const speedRow = screen.line(21).match(/^ velocità: +(\d+) +battute al minuto$/);
    this.expect(speedRow, `la velocità non si legge: ${JSON.stringify(screen.line(21))}`, screen);
    this.speed = Number(speedRow[1]);
    this.expectLine(screen, 22, ' errori:    1');
    // The program times from the first key to the last, as the page got them; the speech
    // variant leaves out the settling after the wrong key's message.
    const expected = Math.floor(this.typing.length * 60 / this.typing.seconds);
    this.expect(Math.abs(this.speed - expected) <= Math.max(10, expected * 0.25),
      `velocità ${this.speed}, ma la frase di ${this.typing.length} battute è stata scritta in ` +
      `${this.typing.seconds.toFixed(2)} s (${expected} battute al minuto)`, screen);
    // The first result of a new pupil is a record; in the standard page the message blinks,
    // so it is read in a phase where it shows.
    const record = await this.waitFor('il record',
      (shown) => shown.text(5, 4, 32) === '     NUOVO RECORD ASSOLUTO!!    ');
    if (program.speech) this.expectLine(record, 6, ` Complimenti, ${kPupil}!`);
    await this.screenshot('risultato');
    await this.keyboard.typeCharacter('F');
    await this.waitForText(this.program.menuText);
  }

  // The same name after a reload opens the archive without the creation dialog, and its
  // table of the best holds the result just typed.
  async reloadFindsTheArchive() {
    const { program } = this;
    this.figures.reload = await this.loadToTitle(() => this.page.reload({ waitUntil: 'load' }));
    await this.waitForText(program.titleText);
    await this.keyboard.type(`${kPupil}\r`);
    if (program.speech) await this.keyboard.typeCharacter('x');
    const menu = await this.waitFor('il menu senza la domanda di un archivio nuovo',
      (screen) => screen.includes(program.menuText),
      { forbidden: (screen) => screen.includes('Non esiste un archivio') });
    this.expectLine(menu, 3, program.lessonLine);
    await this.waitForQuiet();
    await this.keyboard.typeCharacter('t');
    const table = await this.waitForText('PREMI UN TASTO PER CONTINUARE');
    this.expectLine(table, 1, `MIGLIORI PUNTEGGI DI ${kPupil}`);
    if (program.speech) {
      this.expectLine(table, 3, `1: ${this.speed} battute al minuto, 1 errore, lezione 1, il ${todayInWords()}`);
    } else {
      this.expectText(table, 4, 15, todayText());
      this.expect(table.text(4, 43, 5).trim() === String(this.speed) && table.text(4, 57, 3).trim() === '1',
        `la prima riga dei migliori non è ${this.speed} battute, 1 errore`, table);
    }
    await this.keyboard.typeCharacter(' ');
    await this.waitForText(this.program.menuText);
  }

  // Leaving through the menu ends the program; the page says so and offers to start again.
  async exitAndStartAgain() {
    const { program } = this;
    await this.waitForQuiet();
    await this.keyboard.typeCharacter('E');
    await this.waitForText(program.exitQuestion);
    await this.keyboard.typeCharacter('s');
    const end = Date.now() + program.timeout;
    let state;
    while ((state = (await this.pageState()).state) !== 'ended') {
      this.expect(state === 'running' && Date.now() < end, `Quarvento.page.state è "${state}", non "ended"`);
      await sleep(25);
    }
    const restart = await this.page.$('#restart');
    this.expect(restart && await restart.isVisible(), 'il pulsante per ricominciare (#restart) non si vede');
    await Promise.all([this.page.waitForNavigation({ waitUntil: 'load' }), restart.click()]);
    await this.waitForText(program.firstText);
  }
}

const kSteps = [
  ['la schermata del titolo', 'titleScreen'],
  ['la finestra troppo piccola, poi grande di nuovo', 'tooSmallWindow'],
  ['il nome con la ò e la domanda di un archivio nuovo', 'nameAndDialog'],
  ['il menu principale', 'menu'],
  ['una frase scritta con un errore', 'phrase'],
  ['il risultato: velocità, errori, record', 'result'],
  ['ricaricata, la pagina ritrova l\'archivio e il risultato', 'reloadFindsTheArchive'],
  ['la fine del programma e il nuovo inizio', 'exitAndStartAgain'],
];

// Every step of one program in order; after a failure the rest cannot run and fail with it.
async function walkProgram(program, origin, artifacts) {
  const walk = new Walk(program, origin, artifacts);
  const outcomes = [];
  let failure = null;
  try {
    await walk.open();
  } catch (error) {
    failure = `chromium non parte: ${error.message}`;
  }
  for (const [title, method] of kSteps) {
    const started = performance.now();
    if (failure) {
      outcomes.push({ title, passed: false, seconds: 0, message: 'non eseguito: è fallito un passo prima' });
      continue;
    }
    try {
      await walk[method]();
      outcomes.push({ title, passed: true, seconds: (performance.now() - started) / 1000 });
    } catch (error) {
      failure = error instanceof StepFailure ? error.message : error.stack;
      outcomes.push({ title, passed: false, seconds: (performance.now() - started) / 1000, message: failure });
    }
  }
  await walk.close();
  return { program, outcomes, figures: walk.figures };
}

function figureLine(program, what, value, unit) {
  return `${program.padEnd(11)} ${what.padEnd(52)} ${value.toFixed(1).padStart(10)} ${unit}`;
}

function writeFigures(artifacts, walks) {
  const lines = [];
  for (const { program, figures } of walks) {
    for (const [load, label] of [['firstLoad', 'first load'], ['reload', 'reload']]) {
      const figure = figures[load];
      if (!figure) continue;
      lines.push(figureLine(program.name, `page to first screen in the walk, ${label}`, figure.firstScreenAt, 'ms'));
      lines.push(figureLine(program.name, `page to title text read in the walk, ${label}`, figure.shownAfter, 'ms'));
    }
  }
  writeFileSync(path.join(artifacts, 'figures.txt'), lines.join('\n') + '\n');
}

async function runWalk(origin, artifacts) {
  const started = performance.now();
  const walks = await Promise.all(kPrograms.map((program) => walkProgram(program, origin, artifacts)));
  writeFigures(artifacts, walks);
  const passed = reportOutcomes(walks.map(({ program, outcomes }) => ({ prefix: `web ${program.name}: `, outcomes })),
    started);
  console.log(`Schermate e console delle pagine in ${artifacts}`);
  return passed;
}

// The time to the title screen over `starts` loads of each page, each with its cache emptied,
// in a browser of its own with a fresh profile.
async function measureTitleStarts(origin, artifacts, starts) {
  const median = (values) => [...values].sort((a, b) => a - b)[Math.ceil(values.length / 2) - 1];
  for (const program of kPrograms) {
    const walk = new Walk(program, origin, artifacts);
    try {
      await walk.open({ ownBrowser: true });
      await walk.page.setCacheEnabled(false);
      const firstScreens = [];
      const prompts = [];
      for (let start = 0; start < starts; ++start) {
        const { firstScreenAt, shownAfter } =
          await walk.loadToTitle(() => walk.page.goto(walk.url, { waitUntil: 'load' }));
        firstScreens.push(firstScreenAt);
        prompts.push(shownAfter);
        await walk.page.goto('about:blank');
      }
      console.log(figureLine(program.name, `page to first screen, median of ${starts}`, median(firstScreens), 'ms'));
      console.log(figureLine(program.name, `page to first screen, slowest of ${starts}`, Math.max(...firstScreens), 'ms'));
      console.log(figureLine(program.name, `page to title text read, median of ${starts}`, median(prompts), 'ms'));
    } finally {
      await walk.close();
    }
  }
}

async function main() {
  const args = process.argv.slice(2);
  let titleStarts = 0;
  const at = args.indexOf('--title-starts');
  if (at >= 0) titleStarts = Number(args.splice(at, 2)[1]);
  const [site = 'build-web/site', artifacts = 'build-web/artifacts'] = args;
  for (const page of kPrograms.map((program) => program.page)) {
    if (!existsSync(path.join(site, page))) {
      console.error(`manca ${path.join(site, page)}: prima scripts/web.sh`);
      return false;
    }
  }
  mkdirSync(artifacts, { recursive: true });
  findChromium();  // before any server starts: a clear message when there is none
  const { server, origin } = await serveSite(site);
  try {
    if (titleStarts > 0) {
      await measureTitleStarts(origin, artifacts, titleStarts);
      return true;
    }
    return await runWalk(origin, path.resolve(artifacts));
  } finally {
    await closeSharedChromium();
    server.closeAllConnections();
    server.close();
  }
}

process.exitCode = (await main()) ? 0 : 1;
