// The speech page under Orca, the desktop screen reader, as a blind pupil meets it: Orca as
// installed (default settings), in Chromium and in Firefox ESR, each on a desktop of its own
// (desktop.mjs), the keys sent as key presses of the Italian layout with xdotool, and every
// check made on what Orca said, from the log of the speech output module. The two browsers
// walk side by side.
//
// Usage: node tests/web/orca.mjs [site folder] [artifacts folder] [--transcript FILE]
//   (defaults build-web/site and build-web/artifacts). Each browser's utterances, with the
//   steps among them, land in the artifacts folder as orca-<browser>.log, and the transcript
//   of the Chromium walk, in Italian, as orca-trascrizione.md (or FILE).
// QUARVENTO_ORCA_BROWSERS=chromium (or firefox) walks one browser only.

import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { reportOutcomes } from './browser.mjs';
import { Desktop, missingPrograms, ownProcessesAllowed } from './desktop.mjs';
import { serveSite } from './serve.mjs';

const kPupil = 'Nicolò';
const kWrongKey = 'k';  // in no phrase of lesson 1
// The menu's rows, top to bottom, as the speech variant writes them.
const kMenuInOrder = ['Quarvento', "MENU' PRINCIPALE", 'lezione numero 1', 'si introducono i tasti', 'P Preliminare',
  'T Tabella record', 'F Frasi', 'M Modifica frasi', 'C Cambio lezione', 'R Riconfigura', 'E. Fine lavoro',
  'D. Ripasso mirato'];

// How Orca names a control it lands on.
const kControl = /push button|combo box|toggle button/u;

class StepFailure extends Error {}

// The preferences of a new profile: no first-run pages, no offer to translate the Italian
// page, nothing fetched from outside.
const kFirefoxPreferences = {
  'browser.shell.checkDefaultBrowser': false, 'browser.aboutwelcome.enabled': false,
  'datareporting.policy.dataSubmissionEnabled': false, 'datareporting.healthreport.uploadEnabled': false,
  'toolkit.telemetry.reportingpolicy.firstRun': false, 'browser.startup.homepage_override.mstone': 'ignore',
  'browser.translations.enable': false, 'app.update.auto': false, 'app.normandy.enabled': false,
  'extensions.update.enabled': false, 'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false, 'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false, 'browser.newtabpage.enabled': false, 'browser.startup.page': 0,
  'browser.sessionstore.resume_from_crash': false,
};

const kBrowsers = {
  chromium: {
    title: 'Chromium',
    command: 'chromium',
    prepare(profile) {
      mkdirSync(path.join(profile, 'Default'), { recursive: true });
      writeFileSync(path.join(profile, 'Default', 'Preferences'), JSON.stringify({ translate: { enabled: false } }));
    },
    // Under Xvfb Chromium's dialog for where to save does not open: it answers as if the
    // teacher had said no, which the page then tells.
    exportAnswer: /^(Esportato in .*Nicolò|Esportazione annullata)/u,
    arguments: (profile, url) => [
      `--user-data-dir=${profile}`, '--no-first-run', '--no-default-browser-check', '--disable-gpu',
      '--disable-quic', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-features=Translate', '--password-store=basic', '--window-position=0,0', '--window-size=1000,700',
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), url],
  },
  firefox: {
    title: 'Firefox ESR',
    command: 'firefox-esr',
    prepare(profile) {
      mkdirSync(profile, { recursive: true });
      writeFileSync(path.join(profile, 'user.js'), Object.entries(kFirefoxPreferences)
        .map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});`).join('\n') + '\n');
    },
    // The page's message, or the browser's own word of the download when the page's panel
    // has folded it away (see the closing note of this walk's issue).
    exportAnswer: /^Il browser scarica Nicolò.zip|Nicolò dot zip Completed/u,
    // Firefox then opens its downloads panel, which takes the focus: Escape closes it and
    // gives the focus back to the screen. The file is in its downloads folder.
    async afterExport(walk) {
      const from = walk.moment('il pannello dei download di Firefox: Esc lo chiude');
      await walk.desktop.waitForSpeech(/List with \d+ item|Nicolò dot zip/u, 15000, Math.min(from, walk.exportFrom))
        .catch((error) => walk.fail(`il pannello dei download non si apre: ${error.message}`));
      walk.key('Escape');
      await walk.quiet();
      const saved = path.join(walk.desktop.home, 'Downloads', `${kPupil}.zip`);
      walk.expect(existsSync(saved), `il file esportato non c'è: ${saved}`);
    },
    arguments: (profile, url) => ['--no-remote', '--profile', profile, '--width', '1000', '--height', '700', url],
  },
};

// What Orca's key echo says for a key of lesson 1's phrases.
function echoOf(character) {
  return character === ' ' ? 'space' : character;
}

// The words of an utterance, blanks collapsed (Orca's and the log's blanks vary).
function words(text) {
  return text.replace(/\s+/gu, ' ').trim();
}

class OrcaWalk {
  constructor(browserName, url, artifacts) {
    this.browser = kBrowsers[browserName];
    this.browserName = browserName;
    this.url = url;
    this.artifacts = artifacts;
    this.desktop = new Desktop(browserName);
    // The transcript: what the pupil does and sees, and from which utterance on it is heard.
    this.moments = [];
  }

  fail(message) {
    throw new StepFailure(message);
  }

  expect(condition, message) {
    if (!condition) this.fail(message);
  }

  heard(from = 0, to = undefined) {
    return this.desktop.utterances().slice(from, to);
  }

  heardText(from = 0, to = undefined) {
    return this.heard(from, to).map((utterance) => `«${words(utterance.text)}»`).join('\n');
  }

  // A moment of the transcript: the screen and what the pupil does; heard from now on.
  moment(screen) {
    this.moments.push({ screen, from: this.desktop.utterances().length });
    return this.desktop.utterances().length;
  }

  // The first utterance from `from` on that matches, heard to its end; answers its index.
  async hear(pattern, { from = 0, ms = 30000 } = {}) {
    const index = await this.desktop.waitForSpeech(pattern, ms, from).catch((error) => this.fail(error.message));
    const end = Date.now() + ms;
    while (!this.heard()[index].finished && Date.now() < end) await sleep(50);
    return index;
  }

  async quiet(ms = 800) {
    await this.desktop.waitForSilence(ms, 60000).catch((error) => this.fail(error.message));
  }

  key(name) {
    this.desktop.command('xdotool', ['key', '--clearmodifiers', name]);
  }

  type(text) {
    this.desktop.command('xdotool', ['type', '--delay', '120', text]);
  }

  async open() {
    await this.desktop.start();
    const profile = path.join(this.desktop.folder, 'profile');
    this.browser.prepare(profile);
    this.moment(`si apre la pagina \`quarventos.html\` in ${this.browser.title}: il titolo (la cornice della tastiera, «programma Quarvento», «Versione per sintesi vocale»), poi «Come ti chiami?»`);
    await this.desktop.run(this.browser.command, this.browser.arguments(profile, this.url), { log: this.browserName });
  }

  async close() {
    this.moment('la prova finisce qui: il browser si chiude');
    this.utterancesHeard = this.heard();
    const lines = [];
    let next = 0;
    this.utterancesHeard.forEach((utterance, index) => {
      while (next < this.moments.length && this.moments[next].from <= index) lines.push(`## ${this.moments[next++].screen}`);
      lines.push(`${utterance.finished ? '' : '(interrotta) '}${words(utterance.text)}`);
    });
    while (next < this.moments.length) lines.push(`## ${this.moments[next++].screen}`);
    try {
      writeFileSync(path.join(this.artifacts, `orca-${this.browserName}.log`), lines.join('\n') + '\n');
    } finally {
      await this.desktop.stop();
    }
  }

  // ---- the steps, in order ----

  // The page is announced; the title screen is told in the order of its rows. The wait
  // includes the browser's first start on a new profile, which beside the builds of a
  // two-core machine took Firefox over a minute.
  async title() {
    const asked = await this.hear(/^Come ti chiami\?$/u, { ms: 150000 });
    const before = this.heard(0, asked).map((utterance) => words(utterance.text)).join(' \n');
    const rows = ['Marvisco', 'programma Quarvento', 'Versione per sintesi vocale'];
    const places = rows.map((row) => before.indexOf(row));
    this.expect(places.every((place, i) => place >= 0 && (i === 0 || place > places[i - 1])),
      `il titolo non si sente nell'ordine dello schermo (${rows.join(', ')}):\n${this.heardText(0, asked + 1)}`);
    await this.quiet();
  }

  async nameAndQuestion() {
    const from = this.moment(`l'alunno scrive ${kPupil} (l'eco sullo schermo dopo «Come ti chiami?») e preme INVIO: «Non esiste un archivio col nome ${kPupil}», «Vuoi aprirne uno nuovo? (si / no)»`);
    this.type(kPupil);
    await this.quiet(600);
    // Typed at this pace Orca cuts its echo of a key short at the next key, and may drop
    // one not yet begun: what it never says is the name or the question again.
    this.expect(!this.heard(from).some((utterance) => /chiami|Nicol/u.test(utterance.text)),
      `mentre scrive il nome si rilegge la riga:\n${this.heardText(from)}`);
    this.key('Return');
    const missing = await this.hear(new RegExp(`^Non esiste un archivio col nome ${kPupil}$`, 'u'), { from });
    await this.hear(/^Vuoi aprirne uno nuovo\?/u, { from: missing });
    await this.quiet();
  }

  async menu() {
    const from = this.moment("l'alunno risponde s: «L'archivio nuovo è stato creato», il saluto, poi il menu (titolo, lezione, tasti della lezione, la tastiera disegnata, le scelte su due colonne)");
    this.type('s');
    const last = await this.hear(/D\. Ripasso mirato/u, { from, ms: 40000 });
    await this.quiet();
    const menu = this.heard(from, last + 1).map((utterance) => words(utterance.text)).join(' \n');
    let at = menu.indexOf("L'archivio nuovo è stato creato");
    this.expect(at >= 0, `non si sente che l'archivio nuovo è stato creato:\n${this.heardText(from)}`);
    for (const row of kMenuInOrder) {
      const found = menu.indexOf(row, at);
      this.expect(found >= 0, `nel menu non si sente «${row}» dopo quel che lo precede sullo schermo:\n${this.heardText(from)}`);
      this.expect(menu.indexOf(row, found + row.length) < 0 || row === 'Quarvento',
        `nel menu «${row}» si sente due volte:\n${this.heardText(from)}`);
      at = found + row.length;
    }
  }

  async phraseTold() {
    const from = this.moment("l'alunno preme f: in riga 1 «Questa è la frase da riscrivere.», la frase, «Ripeto», di nuovo la frase, che resta");
    this.type('f');
    const told = await this.hear(/^Questa è la frase da riscrivere\.$/u, { from });
    const again = await this.hear(/^Ripeto$/u, { from: told });
    const phrase = await this.hear(/./u, { from: again + 1 });
    this.phrase = words(this.heard()[phrase].text);
    this.expect(/^[asdfl ]+$/u.test(this.phrase), `la frase ripetuta non è una frase della lezione 1: «${this.phrase}»`);
    this.expect(words(this.heard()[told + 1].text) === this.phrase,
      `la frase non si sente prima di «Ripeto»:\n${this.heardText(from)}`);
    await this.quiet();
  }

  // One key and what is heard until the speech stops: the utterances, their text.
  async press(character) {
    const from = this.desktop.utterances().length;
    this.type(character);
    await this.desktop.waitForSpeech(/./u, 10000, from).catch(() => {});
    await this.quiet(300);
    return this.heard(from).map((utterance) => words(utterance.text));
  }

  // Each right key is heard once, as Orca's own echo, and nothing else; the wrong key
  // three times after the first key is told three times.
  async typing() {
    const characters = [...this.phrase];
    this.moment(`l'alunno copia la frase (la copia in riga 3): il primo tasto giusto, poi tre volte il tasto sbagliato ${kWrongKey} (ogni volta «ci vuole la …, non la k» su una riga dei messaggi, cancellato dopo un poco), poi il resto`);
    for (let i = 0; i < characters.length; ++i) {
      const last = i === characters.length - 1;
      if (last) this.moment("l'ultimo tasto, poi il risultato: «Frase completa», velocità, errori, record, «INVIO Continua.. F Fine»");
      const heard = await this.press(characters[i]);
      // After the last key the result follows it at once.
      const echo = last ? heard.slice(0, 1) : heard;
      this.expect(echo.length === 1 && echo[0] === echoOf(characters[i]),
        `al tasto ${i + 1} («${characters[i]}») Orca doveva dire solo «${echoOf(characters[i])}», ha detto:\n` +
        heard.map((text) => `«${text}»`).join('\n'));
      if (i !== 0) continue;
      this.wrongMessages = [];
      for (let time = 1; time <= 3; ++time) {
        const wrong = await this.press(kWrongKey);
        this.expect(wrong[0] === kWrongKey && wrong.slice(1).some((text) => /ci vuole la \S+, non la k/u.test(text)),
          `il tasto sbagliato (volta ${time}) non è detto come errore: ${wrong.map((text) => `«${text}»`).join(', ')}`);
        this.wrongMessages.push(...wrong.slice(1));
      }
    }
  }

  async result() {
    const from = this.moments.at(-1).from;
    const speed = await this.hear(/velocità: \d+ battute al minuto/u, { from, ms: 30000 });
    await this.hear(/errori: 3$/u, { from: speed });
    await this.hear(/INVIO Continua/u, { from: speed });
  }

  // Out of the screen with Tab to the first control under it, back with Shift+Tab: the
  // screen is named, and the next letter (F, back to the menu) reaches the program.
  async tabAndBack() {
    let from = this.moment('Tab: il primo controllo sotto lo schermo, nella regione «Archivi degli alunni»');
    this.key('Tab');
    const control = await this.hear(kControl, { from });
    const out = this.heard(from, control + 1).map((utterance) => words(utterance.text)).join(' \n');
    this.expect(/Archivi degli alunni/u.test(out) && !/Schermo di Quarvento/u.test(out),
      `Tab non porta ai controlli sotto lo schermo; Orca dice:\n${this.heardText(from)}`);
    from = this.moment('Maiuscolo+Tab: di nuovo sullo schermo');
    this.key('shift+Tab');
    await this.hear(/Schermo di Quarvento/u, { from });
    await this.hear(/I tasti che premi qui vanno a Quarvento/u, { from });
    from = this.moment("l'alunno preme F (Fine): il menu");
    this.type('F');
    await this.hear(/MENU' PRINCIPALE/u, { from, ms: 20000 });
    // Its choices: Tab then cuts their speech short, as a pupil's key does.
    await this.desktop.waitForSpeech(/H tutte le scelte|Esci al DOS|Fine lavoro/u, 20000, from).catch((error) => this.fail(error.message));
  }

  // Export from the controls under the screen: Tab up to its button, then space. Its
  // message comes once the browser has answered; then the keys reach the program again.
  async exportAndBack() {
    let from = this.moment("Tab fino a «Esporta l'archivio», poi spazio");
    for (let tabs = 0; ; ++tabs) {
      this.expect(tabs < 8, `«Esporta l'archivio» non si raggiunge con Tab:\n${this.heardText(from)}`);
      const before = this.desktop.utterances().length;
      this.key('Tab');
      const control = await this.desktop.waitForSpeech(kControl, 15000, before).catch((error) => this.fail(error.message));
      const named = this.heard()[control].text;
      if (/Esporta l'archivio push button/u.test(named)) break;
      // The teacher's controls, folded away: space opens them.
      if (/\bcollapsed\b/u.test(named)) {
        const folded = this.desktop.utterances().length;
        this.key('space');
        await this.desktop.waitForSpeech(/expanded/u, 15000, folded).catch((error) => this.fail(error.message));
      }
    }
    from = this.desktop.utterances().length;
    this.exportFrom = from;
    this.key('space');
    await this.hear(this.browser.exportAnswer, { from });
    await this.browser.afterExport?.(this);
    from = this.moment("l'alunno preme t: la tabella dei migliori");
    this.type('t');
    await this.hear(new RegExp(`MIGLIORI PUNTEGGI DI ${kPupil}`, 'u'), { from });
  }
}

const kSteps = [
  ['la pagina e il titolo nell\'ordine dello schermo', 'title'],
  ['il nome arriva al programma e si sente la domanda dell\'archivio nuovo', 'nameAndQuestion'],
  ['il menu si sente nell\'ordine dello schermo', 'menu'],
  ['la frase detta e ripetuta', 'phraseTold'],
  ['ogni tasto giusto si sente una volta, tre tasti sbagliati tre volte', 'typing'],
  ['si sentono velocità ed errori', 'result'],
  ['Tab al primo pulsante e ritorno: lo schermo è nominato e la lettera arriva al programma', 'tabAndBack'],
  ['l\'esportazione detta quando il browser ha risposto, poi i tasti arrivano al programma', 'exportAndBack'],
];

async function walkBrowser(browserName, origin, artifacts) {
  const walk = new OrcaWalk(browserName, `${origin}/quarventos.html`, artifacts);
  const outcomes = [];
  let failure = null;
  let opening = null;
  try {
    await walk.open();
  } catch (error) {
    opening = `il desktop di prova non parte: ${error.message}`;
  }
  for (const [title, method] of kSteps) {
    const started = performance.now();
    if (opening) {
      outcomes.push({ title, passed: false, seconds: 0, message: opening });
      failure = opening;
      opening = null;
      continue;
    }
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
  return { browserName, outcomes, walk };
}

async function main() {
  const args = process.argv.slice(2);
  let transcript = null;
  const at = args.indexOf('--transcript');
  if (at >= 0) transcript = args.splice(at, 2)[1];
  const [site = 'build-web/site', artifacts = 'build-web/artifacts'] = args;
  const missing = missingPrograms();
  if (missing.length) {
    console.error(`mancano ${missing.join(', ')}: li installa scripts/install-dependencies.sh`);
    return false;
  }
  // Without it Orca meets any other Orca of the machine's user and refuses to start.
  if (!ownProcessesAllowed()) {
    console.log('orca: saltato, questa macchina non permette uno spazio di processi proprio (unshare --pid)');
    console.log('\n0 passed, 0 failed, 1 skipped');
    return true;
  }
  mkdirSync(artifacts, { recursive: true });
  const browsers = (process.env.QUARVENTO_ORCA_BROWSERS ?? 'chromium,firefox').split(',');
  const started = performance.now();
  const { server, origin } = await serveSite(site);
  let walks;
  try {
    walks = await Promise.all(browsers.map((browser) => walkBrowser(browser, origin, artifacts)));
  } finally {
    server.closeAllConnections();
    server.close();
  }
  const chromium = walks.find((walk) => walk.browserName === 'chromium');
  if (chromium) {
    const { writeTranscript } = await import('./orca_transcript.mjs');
    writeTranscript(chromium.walk, transcript ?? path.join(artifacts, 'orca-trascrizione.md'));
  }
  return reportOutcomes(walks.map(({ browserName, outcomes }) => ({ prefix: `orca ${browserName}: `, outcomes })), started);
}

process.exitCode = (await main()) ? 0 : 1;
