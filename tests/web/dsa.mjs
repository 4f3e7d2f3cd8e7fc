// The DSA mode in the browser edition, in Debian's headless chromium, each pupil in a context as
// empty as a fresh profile: index.html?dsa=1 for a new pupil, the phrase rows in OpenDyslexic
// loaded from the site (no other address asked), larger and spaced, the word being typed
// highlighted and the wrong-key sign; the voice through the browser's speech synthesis (its calls
// recorded in the page before the program starts) for the phrase, each word and Tab; the mode and
// the pale blue background chosen in R kept at a later visit without ?dsa=1; the archive exported
// and imported into another browser with its name.dsa, where, with no Italian voice, the words are
// shown on the page; and the same with no speech synthesis at all, in the USB stick's page opened
// as a file, whose font travels inside it.
//
// Usage: node tests/web/dsa.mjs [site folder] [artifacts folder]
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';

import { closeSharedChromium, openContext, reportOutcomes } from './browser.mjs';
import { ItalianKeyboard } from './italian_keys.mjs';
import { kScreenRecheckMs, nextScreen, readScreen, screenQuiet } from './screen.mjs';
import { serveSite } from './serve.mjs';

const kTimeout = 20000;
const kMenuText = 'E-Fine lavoro';
const kItalianVoice = 'Italiano di prova';
const kLessonPhrase = 'sala la salsa';
// Dark text on cream and on pale blue, as quarvento.css gives them.
const kBackgrounds = { crema: 'rgb(253, 246, 227)', azzurro: 'rgb(220, 239, 255)' };

class StepFailure extends Error {}
const fail = (message, screen) => { throw new StepFailure(screen ? `${message}\n${screen}` : message); };
const expect = (condition, message, screen) => { if (!condition) fail(message, screen); };
const same = (actual, expected, what) =>
  expect(JSON.stringify(actual) === JSON.stringify(expected), `${what}: ${JSON.stringify(actual)} invece di ${JSON.stringify(expected)}`);

// In the page before the program: the speech synthesis's calls recorded, with the voices
// the browser is to have (none: no Italian one); or no speech synthesis at all.
function recordSpeech(voices) {
  window.spoken = [];
  if (voices === null) {
    delete window.speechSynthesis;
    delete window.SpeechSynthesisUtterance;
    Object.defineProperty(window, 'speechSynthesis', { value: undefined, configurable: true });
    return;
  }
  window.SpeechSynthesisUtterance = class {
    constructor(text) { Object.assign(this, { text, lang: '', voice: null }); }
    addEventListener() {}
  };
  speechSynthesis.getVoices = () => voices;
  speechSynthesis.speak = (utterance) =>
    window.spoken.push({ text: utterance.text, lang: utterance.lang, voice: utterance.voice?.name ?? null });
}

class Pupil {
  constructor(origin, name, voices) {
    this.origin = origin;
    this.name = name;
    this.voices = voices;
    this.errors = [];
    this.requests = [];
  }

  async open() {
    this.chromium = await openContext();
    this.page = this.chromium.page;
    this.page.on('pageerror', (error) => this.errors.push(String(error?.message ?? error)));
    this.page.on('request', (request) => this.requests.push(request.url()));
    this.page.on('dialog', (dialog) => dialog.accept());
    await this.page.evaluateOnNewDocument(recordSpeech, this.voices);
    this.keyboard = new ItalianKeyboard(await this.page.createCDPSession());
    return this;
  }

  async visit(query = '', page = `${this.origin}/index.html`) {
    await this.page.goto(`${page}${query}`, { waitUntil: 'load' });
  }

  async close() { await this.chromium?.close(); }

  async screenshot(name) {
    if (this.artifacts) writeFileSync(path.join(this.artifacts, `dsa-${this.name}-${name}.png`), await this.page.screenshot());
  }

  screen() { return readScreen(this.page); }
  key(character) { return this.keyboard.typeCharacter(character); }

  async poll(what, probe, timeout = kTimeout) {
    const end = Date.now() + timeout;
    for (;;) {
      if (this.errors.length) fail(`errore nella pagina: ${this.errors.join('; ')}`);
      const value = await probe();
      if (value) return value;
      if (Date.now() > end) fail(`non si vede ${what} dopo ${timeout / 1000} s`, await this.screen());
      await sleep(25);
    }
  }

  // Polls the screen until `condition` holds.
  async waitForScreen(what, condition, timeout = kTimeout) {
    const end = Date.now() + timeout;
    let screen;
    for (;;) {
      if (this.errors.length) fail(`errore nella pagina: ${this.errors.join('; ')}`);
      screen = await nextScreen(this.page, screen, Math.min(kScreenRecheckMs, end - Date.now()));
      if (condition(screen)) return screen;
      if (Date.now() > end) fail(`non si vede ${what} dopo ${timeout / 1000} s`, screen);
    }
  }

  waitForText(text) {
    return this.waitForScreen(JSON.stringify(text), (screen) => screen.includes(text));
  }

  async waitForQuiet(quiet = 150) {
    await screenQuiet(this.page, quiet, Infinity);
  }

  // To the menu: "new" answers the new-archive question, "known" expects none. Lesson 1's
  // phrases are the file's, of three words: some of the lesson's own have one.
  async enter(kind) {
    await this.waitForText('Come ti chiami? ');
    await this.waitForQuiet();
    const written = await this.putFile('LIV01.FRA', `"${kLessonPhrase}"\r\n`);
    expect(written === 0, `LIV01.FRA non scritto (${written})`);
    await this.keyboard.type(`${this.name}\r`);
    if (kind === 'new') {
      await this.waitForText('(s/n)');
      await this.key('s');
    }
    const menu = await this.waitForText(kMenuText);
    expect(!menu.includes('Non esiste un archivio'), `${this.name} non è un archivio già noto`, menu);
    await this.waitForQuiet();
  }

  // What the phrase rows show, and how: the texts, the highlight, the sign, the style.
  reading() {
    return this.page.evaluate(() => {
      const box = document.getElementById('reading');
      const model = document.getElementById('reading-model');
      const style = getComputedStyle(model);
      const said = document.getElementById('reading-said');
      return {
        shown: !box.hidden && box.checkVisibility(),
        model: model.textContent,
        marked: [...model.querySelectorAll('mark')].map((mark) => mark.textContent),
        copy: document.getElementById('reading-copy').textContent,
        sign: document.querySelector('#reading-copy .reading-sign')?.textContent ?? null,
        said: !said.hidden && said.checkVisibility() ? said.textContent : null,
        background: getComputedStyle(box).backgroundColor,
        fontFamily: style.fontFamily,
        fontSize: parseFloat(style.fontSize),
        letterSpacing: parseFloat(style.letterSpacing) || 0,
        wordSpacing: parseFloat(style.wordSpacing) || 0,
        rowHeight: document.getElementById('screen').offsetHeight / 25,
        spoken: window.spoken,
        focused: document.activeElement?.id,
      };
    });
  }

  // The phrase on the screen's row 2 and in the phrase rows, once both show it.
  async phraseShown() {
    await this.key('F');
    return this.poll('la frase nelle righe della modalità DSA', async () => {
      const screen = await this.screen();
      const phrase = screen.line(2).slice(1);
      const reading = await this.reading();
      return phrase.length > 1 && screen.text(7, 4, 1) === '╔' && reading.shown && reading.model === phrase &&
        { phrase, reading };
    });
  }

  async typeUntil(text, typedBefore) {
    for (const character of [...text]) {
      await this.key(character);
      typedBefore += character;
      const copy = ' ' + typedBefore;
      await this.waitForScreen(`l'eco di ${JSON.stringify(character)}`, (screen) => screen.line(3) === copy.trimEnd());
      await sleep(40);
    }
    return typedBefore;
  }

  // The font the browser drew the model's text with, as chromium tells it.
  async fontsDrawn() {
    const cdp = await this.page.createCDPSession();
    await cdp.send('DOM.enable');
    await cdp.send('CSS.enable');
    const { root } = await cdp.send('DOM.getDocument');
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#reading-model' });
    const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
    await cdp.detach();
    return [...new Set(fonts.map((font) => font.familyName))];
  }

  async file(name) {
    return this.page.evaluate(async (fileName) => {
      const size = await Quarvento.storage.read(fileName);
      return size < 0 ? null : new TextDecoder('latin1').decode(Quarvento.storage.takeRead());
    }, name);
  }

  async putFile(name, text) {
    return this.page.evaluate((fileName, bytes) => Quarvento.storage.replace(fileName, new Uint8Array(bytes)),
      name, [...Buffer.from(text, 'latin1')]);
  }

  // R, Enter past the opening and the six settings, Space times on the DSA page, Enter.
  async chooseInPreferences(spaces) {
    await this.key('R');
    await this.waitForText('Riconfigurazione del programma in');
    for (let screen = 0; screen < 7; ++screen) {
      await this.keyboard.press('Enter');
      await sleep(60);
    }
    await this.waitForText('Modalità DSA: senza cronometro, con la');
    for (let space = 0; space < spaces; ++space) {
      await this.key(' ');
      await sleep(60);
    }
    const page = await this.screen();
    await this.keyboard.press('Enter');
    await this.waitForText(kMenuText);
    await this.waitForQuiet();
    return page;
  }
}

// ---- The steps.

// A new pupil at ?dsa=1 with an Italian voice: the rows, the font, the voice; the phrase to
// its end and the result without speed.
async function firstVisit(pupil) {
  await pupil.visit('?dsa=1');
  await pupil.enter('new');
  const { phrase, reading } = await pupil.phraseShown();
  same(phrase, kLessonPhrase, 'la frase di LIV01.FRA');
  const words = phrase.split(' ').filter(Boolean);
  same(reading.marked, [words[0]], 'la parola segnata all\'inizio');
  expect(reading.fontFamily.startsWith('OpenDyslexic'), `le righe della frase in ${reading.fontFamily}`);
  expect(reading.fontSize >= 1.15 * reading.rowHeight,
    `carattere di ${reading.fontSize} px per righe dello schermo di ${reading.rowHeight.toFixed(1)} px`);
  expect(reading.letterSpacing >= 0.1 * reading.fontSize && reading.wordSpacing >= 0.3 * reading.fontSize,
    `spaziatura di ${reading.letterSpacing} px tra le lettere e ${reading.wordSpacing} px tra le parole`);
  same(reading.background, kBackgrounds.crema, 'lo sfondo delle righe della frase');
  same(await pupil.fontsDrawn(), ['OpenDyslexic'], 'i caratteri con cui è disegnata la frase');
  await pupil.screenshot('frase');
  const font = await pupil.page.evaluate(() =>
    [...document.fonts].filter((face) => face.family.replace(/"/gu, '') === 'OpenDyslexic' && face.status === 'loaded').length);
  expect(font >= 1, 'OpenDyslexic non è tra i caratteri caricati (document.fonts)');
  expect(pupil.requests.includes(`${pupil.origin}/fonts/OpenDyslexic-Regular.woff`), 'il carattere non viene dal sito');
  const elsewhere = pupil.requests.filter((url) => !url.startsWith(pupil.origin + '/') && !/^(data|blob):/u.test(url));
  same(elsewhere, [], 'richieste fuori dal sito');
  await pupil.poll('la frase detta', async () => (await pupil.reading()).spoken.length >= 1);
  same((await pupil.reading()).spoken, [{ text: phrase, lang: 'it-IT', voice: kItalianVoice }], 'la voce alla frase');
  expect(reading.said === null, `con la voce italiana la pagina mostra anche «${reading.said}»`);

  // The first word and its space: the second marked, the first said; a wrong key shows the
  // sign; Tab says the phrase again and leaves the keys' field where it was.
  let typed = await pupil.typeUntil(words[0] + ' ', '');
  const afterWord = await pupil.poll('la seconda parola segnata', async () => {
    const now = await pupil.reading();
    return now.marked[0] === words[1] && now;
  });
  same(afterWord.spoken.map((said) => said.text), [phrase, words[0]], 'la voce alla prima parola');
  await pupil.key(phrase[typed.length] === 'x' ? 'z' : 'x');
  const wrong = await pupil.poll('il segno del tasto sbagliato', async () => {
    const now = await pupil.reading();
    return now.sign && now;
  });
  same([wrong.sign, wrong.copy], ['^', typed + '^'], 'il segno dopo la copia');
  await pupil.keyboard.press('Tab');
  const again = await pupil.poll('la frase detta di nuovo', async () => {
    const now = await pupil.reading();
    return now.spoken.length === 3 && now;
  });
  same([again.spoken[2].text, again.focused], [phrase, 'keys'], 'Tab: la frase di nuovo, il fuoco sullo schermo');

  typed = await pupil.typeUntil(phrase.slice(typed.length, -1), typed);
  await pupil.key(phrase.at(-1));
  const result = await pupil.waitForText('tasti giusti su');
  expect(!result.includes('velocit') && !result.includes('RECORD'), 'il risultato dice la velocità o un record', result);
  await pupil.poll('le righe della frase che se ne vanno', async () => !(await pupil.reading()).shown);
  same(await pupil.file(`${pupil.name}.dsa`), 'DSA;1\r\n', `${pupil.name}.dsa`);
  await pupil.key('F');
  await pupil.waitForText(kMenuText);
}

// Later without ?dsa=1: the mode is still on; R turns the background pale blue, kept in the file.
async function laterVisit(pupil) {
  await pupil.visit();
  await pupil.enter('known');
  const page = await pupil.chooseInPreferences(1);
  expect(page.includes('attivata, sfondo azzurro'), 'la pagina della modalità DSA non offre lo sfondo azzurro', page);
  same(await pupil.file(`${pupil.name}.dsa`), 'DSA;1\r\nSFONDO;azzurro\r\n', `${pupil.name}.dsa dopo R`);
  const { reading } = await pupil.phraseShown();
  same(reading.background, kBackgrounds.azzurro, 'lo sfondo scelto in R');
  await pupil.visit();
}

// The teacher's export of the pupil: the zip file holds name.dsa beside the archive.
async function exported(pupil, folder) {
  const { page } = pupil;
  await page.evaluate(() => { document.getElementById('teacher').open = true; });
  await page.focus('#files-archives');
  await page.waitForFunction((name) =>
    [...document.querySelectorAll('#files-archives option')].some((option) => option.value === name), {}, `${pupil.name}.rec`);
  await page.select('#files-archives', `${pupil.name}.rec`);
  await page.evaluate(() => {
    window.showSaveFilePicker = async ({ suggestedName }) =>
      (await navigator.storage.getDirectory()).getFileHandle(suggestedName, { create: true });
  });
  await page.click('#files-export');
  const message = await pupil.poll('il messaggio dell\'esportazione', () =>
    page.$eval('#files-message', (shown) => shown.textContent));
  same(message, `Esportato in ${pupil.name}.zip l'archivio ${pupil.name}.rec, la sua storia ${pupil.name}.sto ` +
    `e la sua modalità DSA ${pupil.name}.dsa.`, 'il messaggio dell\'esportazione');
  const bytes = await page.evaluate(async (name) => Array.from(new Uint8Array(await (await (await
    (await navigator.storage.getDirectory()).getFileHandle(name)).getFile()).arrayBuffer())), `${pupil.name}.zip`);
  const zip = path.join(folder, `${pupil.name}.zip`);
  writeFileSync(zip, Buffer.from(bytes));
  const listed = spawnSync('python3', ['-c',
    'import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None\n' +
    'print(repr(sorted(z.namelist())), repr(z.read(sys.argv[2]).decode("latin1")))', zip, `${pupil.name}.dsa`],
  { encoding: 'utf8' });
  same(listed.stdout.trim(), `['${pupil.name}.dsa', '${pupil.name}.rec', '${pupil.name}.sto'] 'DSA;1\\r\\nSFONDO;azzurro\\r\\n'`,
    'il file zip esportato');
  return zip;
}

// Imported into a browser of its own: the pupil opens in the mode, pale blue, and with no
// Italian voice the words are shown on the page.
async function importedWithoutVoice(pupil, zip) {
  await pupil.visit();
  await pupil.waitForText('Come ti chiami? ');
  await pupil.page.evaluate(() => { document.getElementById('teacher').open = true; });
  const input = await pupil.page.$('#files-import-file');
  await input.uploadFile(zip);
  const message = await pupil.poll('il messaggio dell\'importazione', () =>
    pupil.page.$eval('#files-message', (shown) => shown.textContent));
  same(message, `Importati ${pupil.name}.rec e la sua storia ${pupil.name}.sto. Importata anche la sua modalità DSA ${pupil.name}.dsa.`,
    'il messaggio dell\'importazione');
  await pupil.page.evaluate(() => { document.getElementById('teacher').open = false; });
  await pupil.enter('known');
  await sayOnScreen(pupil, kBackgrounds.azzurro);
  await pupil.screenshot('senza-voce');
}

// The phrase, then its first word, said on the page, not to a voice.
async function sayOnScreen(pupil, background) {
  const { phrase, reading } = await pupil.phraseShown();
  same(reading.background, background, 'lo sfondo');
  await pupil.poll('la frase mostrata al posto della voce', async () => (await pupil.reading()).said === `Voce: ${phrase}`);
  const first = phrase.split(' ')[0];
  await pupil.typeUntil(first + ' ', '');
  await pupil.poll('la prima parola mostrata al posto della voce', async () => (await pupil.reading()).said === `Voce: ${first}`);
  same((await pupil.reading()).spoken, [], 'chiamate alla sintesi vocale');
}

// The USB stick's page, opened as a file: its font travels inside it.
async function noSynthesisFromTheStick(pupil, stickPage) {
  await pupil.visit('?dsa=1', pathToFileURL(stickPage).href);
  await pupil.enter('new');
  await sayOnScreen(pupil, kBackgrounds.crema);
  same(await pupil.fontsDrawn(), ['OpenDyslexic'], 'i caratteri con cui è disegnata la frase');
  const elsewhere = pupil.requests.filter((url) => !/^(file|data|blob):/u.test(url));
  same(elsewhere, [], 'richieste fuori dalla pagina');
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

async function withPupil(origin, name, voices, work) {
  const pupil = new Pupil(origin, name, voices);
  pupil.artifacts = withPupil.artifacts;
  try {
    await pupil.open();
    return await work(pupil);
  } finally {
    await pupil.close();
  }
}

async function main() {
  const [site = 'build-web/site', artifacts = 'build-web/artifacts'] = process.argv.slice(2);
  mkdirSync(artifacts, { recursive: true });
  const started = performance.now();
  withPupil.artifacts = path.resolve(artifacts);
  const { server, origin } = await serveSite(site);
  const voices = [{ name: 'English', lang: 'en-US', localService: true }, { name: kItalianVoice, lang: 'it-IT', localService: true }];
  const carried = [];
  const alone = [];
  try {
    await Promise.all([
      (async () => {
        let zip = null;
        await withPupil(origin, 'Dora', voices, async (pupil) => {
          if (!await step(carried, '?dsa=1: la frase in OpenDyslexic dal sito, più grande e spaziata, la parola segnata, la voce italiana', () => firstVisit(pupil)) ||
              !await step(carried, 'senza ?dsa=1 la modalità resta, lo sfondo azzurro scelto in R', () => laterVisit(pupil)) ||
              !await step(carried, 'l\'esportazione porta Dora.dsa', async () => { zip = await exported(pupil, path.resolve(artifacts)); })) return;
        });
        const title = 'importato in un altro browser senza voce italiana: la modalità e lo sfondo, le parole sullo schermo';
        if (!zip) carried.push({ title, passed: false, seconds: 0, message: 'non eseguito: è fallito un passo prima' });
        else await withPupil(origin, 'Dora', voices.slice(0, 1), (pupil) => step(carried, title, () => importedWithoutVoice(pupil, zip)));
      })(),
      withPupil(origin, 'Ugo', null, (pupil) =>
        step(alone, 'dalla chiavetta USB senza sintesi vocale: il carattere dentro la pagina, le parole sullo schermo',
          () => noSynthesisFromTheStick(pupil, path.resolve(site, 'quarvento-chiavetta.html')))),
    ]);
  } finally {
    await closeSharedChromium();
    server.closeAllConnections();
    server.close();
  }
  return reportOutcomes([{ prefix: 'web dsa: ', outcomes: [...carried, ...alone] }], started);
}

process.exitCode = (await main()) ? 0 : 1;
