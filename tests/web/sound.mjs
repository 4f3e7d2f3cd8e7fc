// The browser edition's sound, heard in Debian's headless chromium: the frames the page's
// audio pulls are recorded (Quarvento.sound.startRecording) and read for pitch, length,
// gaps and when they start after their key; without audio (still locked before the first
// key, or a browser without Web Audio) the time the sounds take must pass all the same,
// since the program's foreground waits hang on it.
//
// Usage: node tests/web/sound.mjs [site folder] [artifacts folder]
//   (defaults build-web/site and build-web/artifacts)
// Figures (key-to-sound delays, pulls a second playing and at rest, the page's processor
// time) go to sound-figures.txt in the artifacts folder; the closing line counts the tests
// as ctest does.

import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { findChromium, launchChromium, reportOutcomes } from './browser.mjs';
import { ItalianKeyboard } from './italian_keys.mjs';
import { kScreenRecheckMs, nextScreen, readScreen } from './screen.mjs';
import { serveSite } from './serve.mjs';
import { expectedLayout, frequencyOf, joinPulls, leavesPageAt, soundings } from './sound_analysis.mjs';

const kPage = 'index.html';
const kSampleRate = 44100;
const kVoice = { music: 0, keyTone: 1, beep: 2 };
// A loaded machine holds up the page's thread and its audio now and then (pulls 80 ms
// apart on two busy cores): one sound may come late, most may not. The sound's own figures
// are far below these (about 15 ms). A key's sound queued behind another sound would leave
// half a second late (the wrong key's tone lasts 500 ms), later than even the one late sound.
const kKeySoundWithinMs = 150;
const kOneKeySoundLateWithinMs = 300;
const kKeySoundMedianWithinMs = 45;
const kClockToleranceSeconds = 0.03;
// The browser's audio service starts with the first key; on a busy machine that took over
// 10 s. What the tests time starts once it runs.
const kAudioStartsWithinMs = 30000;
const kAudioLateBySeconds = 0.15;
// sound/sound_time_keeper.h: kStartingGraceSeconds.
const kAudioStartingGraceMs = 250;

// The sounds of the phrase exercise: the wrong key's tone (O1L4C), the beep of every right
// key, and the score signals after the result (each string waited for in turn).
const kErrorTone = { hz: 130.81, soundMs: 437.5, silenceMs: 62.5 };
const kBeep = { hz: 800, soundMs: 50, silenceMs: 0 };
const kHundred = [{ hz: 220, soundMs: 1750, silenceMs: 250 }, { hz: 0, soundMs: 0, silenceMs: 1000 }];
const kTen = [{ hz: 783.99, soundMs: 656.25, silenceMs: 93.75 }, { hz: 0, soundMs: 0, silenceMs: 1000 }];
const kUnit = [{ hz: 1760, soundMs: 218.75, silenceMs: 31.25 }, { hz: 1396.91, soundMs: 218.75, silenceMs: 31.25 },
  { hz: 0, soundMs: 0, silenceMs: 1000 }];
const kRest = (ms) => [{ hz: 0, soundMs: 0, silenceMs: ms }];
// A key every this often: about 200 a minute, so that the signals stay short.
const kKeyPaceMs = 300;

class Failure extends Error {}

function expect(condition, message) {
  if (!condition) throw new Failure(message);
}

function near(value, expected, tolerance) {
  return Math.abs(value - expected) <= tolerance;
}

// What the page finds for audio: Web Audio as the browser has it, none at all, a context
// that never starts (as a device that hangs), or one that takes another rate than asked.
const kAudio = { working: 'working', missing: 'missing', hanging: 'hanging', at48000: 'at48000' };

// One page of the program in a browser of its own: pages playing at once in one browser share
// its audio service, and beside the other suites their queues ran out early.
class SoundPage {
  constructor(origin, { audio }) {
    this.url = `${origin}/${kPage}`;
    this.audio = audio;
    this.pageErrors = [];
  }

  async open() {
    this.chromium = await launchChromium({ profilePrefix: 'quarvento-sound-' });
    this.page = this.chromium.page;
    this.page.on('pageerror', (error) => this.pageErrors.push(String(error?.message ?? error)));
    // The time of every key as the page gets it, on the clock the pulls are timed with
    // (modifiers alone leave out: they type nothing).
    await this.page.evaluateOnNewDocument((audio) => {
      window.soundTestKeys = [];
      document.addEventListener('keydown', (event) => {
        if (!['Shift', 'AltGraph', 'Control', 'Alt'].includes(event.key))
          window.soundTestKeys.push({ at: event.timeStamp, handledAt: performance.now() });
      }, true);
      const Browsers = window.AudioContext;
      if (audio === 'missing') {
        delete window.AudioContext;
        delete window.webkitAudioContext;
      } else if (audio === 'hanging') {
        window.AudioContext = class extends Browsers {
          constructor(options) {
            super(options);
            super.suspend();
          }
          resume() {
            return new Promise(() => {});
          }
        };
      } else if (audio === 'at48000') {
        window.AudioContext = class extends Browsers {
          constructor(options) {
            super({ ...options, sampleRate: 48000 });
          }
        };
      }
    }, this.audio);
    this.cdp = await this.page.createCDPSession();
    this.keyboard = new ItalianKeyboard(this.cdp);
    await this.page.goto(this.url, { waitUntil: 'load' });
    await this.until('il programma avviato', () => this.page.evaluate(() => !!window.Quarvento?.sound?.program));
  }

  async close() {
    await this.chromium?.close();
  }

  async until(what, condition, timeout = 10000) {
    const end = Date.now() + timeout;
    for (;;) {
      expect(!this.pageErrors.length, `errore nella pagina: ${this.pageErrors.join('; ')}`);
      const value = await condition();
      if (value) return value;
      if (Date.now() >= end) throw new Failure(`non si vede ${what} dopo ${timeout / 1000} s:\n${await this.screen()}`);
      await sleep(20);
    }
  }

  soundState() {
    return this.page.evaluate(() => Quarvento.sound.state);
  }

  // Queues a music string on a voice as the console does; gives when, on the page's clock.
  play(music, voice = kVoice.music) {
    return this.page.evaluate((text, on) => {
      const at = performance.now();
      const fault = Quarvento.sound.program.play(text, on);
      return { at, fault, queued: Quarvento.sound.program.queuedSeconds(on), queuedAt: performance.now() };
    }, music, voice);
  }

  queued(voice = kVoice.music) {
    return this.page.evaluate((on) => ({ at: performance.now(), seconds: Quarvento.sound.program.queuedSeconds(on) }), voice);
  }

  // Reads the queue until it is empty: the last reading that still held sound (`heldAt`,
  // null when the first held none) and the first that held none (`emptyAt`), on the page's
  // clock. The queue ran out between the two; how far apart they are is the machine's (a
  // reading held up on a busy machine), not the program's.
  async queueRunOut(timeout, voice = kVoice.music) {
    let heldAt = null;
    return this.until('la coda vuota', async () => {
      const { at, seconds } = await this.queued(voice);
      if (seconds === 0) return { heldAt, emptyAt: at };
      heldAt = at;
      return null;
    }, timeout);
  }

  startRecording() {
    return this.page.evaluate(() => Quarvento.sound.startRecording());
  }

  async stopRecording() {
    this.lastRecording = await this.page.evaluate(() => Quarvento.sound.stopRecording());
    return this.lastRecording;
  }

  // What a failed test leaves to look at: when each pull came, what sounded, the keys.
  async describeLastRecording() {
    const pulls = this.lastRecording ?? [];
    const samples = joinPulls(pulls);
    return {
      pulledAt: pulls.map((pull) => pull.pulledAt),
      soundings: soundings(samples).map((sounding) => ({
        ...sounding, leavesAt: leavesPageAt(pulls, sounding.begin, kSampleRate), hz: frequencyOf(samples, sounding, kSampleRate),
      })),
      keys: await this.keysSeen().catch(() => []),
    };
  }

  // Every key the page got: when it came (its event's time) and when the page handled it.
  keysSeen() {
    return this.page.evaluate(() => window.soundTestKeys.slice());
  }

  async screen() {
    return readScreen(this.page);
  }

  // Reads the screen as it changes until `accept` answers something.
  async untilScreen(what, accept, timeout) {
    const end = Date.now() + timeout;
    let screen;
    for (;;) {
      expect(!this.pageErrors.length, `errore nella pagina: ${this.pageErrors.join('; ')}`);
      screen = await nextScreen(this.page, screen, Math.min(kScreenRecheckMs, end - Date.now()));
      const value = accept(screen);
      if (value) return value;
      if (Date.now() >= end) throw new Failure(`non si vede ${what} dopo ${timeout / 1000} s:\n${screen}`);
    }
  }

  waitForText(text, timeout = 15000) {
    return this.untilScreen(JSON.stringify(text), (screen) => screen.includes(text) && screen, timeout);
  }

  // The page's processor time (script, layout, tasks) over `seconds`, as a share of one core.
  async processorShare(seconds) {
    await this.cdp.send('Performance.enable');
    const taskSeconds = async () => {
      const { metrics } = await this.cdp.send('Performance.getMetrics');
      return metrics.find((metric) => metric.name === 'TaskDuration').value;
    };
    const before = await taskSeconds();
    await sleep(seconds * 1000);
    return (await taskSeconds() - before) / seconds;
  }
}

// The queue of a 3-second string runs down with the page's clock, whoever keeps the time.
// Audio held up by a busy machine plays late, and the queue says so: `lateBy` leaves room.
async function checkTimeRunsDown(page, { lateBy = kClockToleranceSeconds } = {}) {
  const start = await page.play('O1 L1 a  p2'); // (220 Hz, 1750 ms, 250 ms); rest 1000 ms
  expect(start.fault === 0, `la stringa è sbagliata al carattere ${start.fault}`);
  expect(justQueued(start, 3), `appena messa in coda: ${start.queued} s invece di 3`);
  for (const waitMs of [400, 1300]) {
    await sleep(waitMs);
    const { at, seconds } = await page.queued();
    const expected = 3 - (at - start.at) / 1000;
    expect(seconds >= expected - kClockToleranceSeconds && seconds <= expected + lateBy,
      `dopo ${((at - start.at) / 1000).toFixed(3)} s restano ${seconds.toFixed(3)} s invece di ${expected.toFixed(3)}`);
  }
  const ranOut = await page.queueRunOut(5000);
  page.soundRanOut = ranOut;
  expectRanOut(ranOut, start.at, 3, Math.max(lateBy, 0.1), 'la coda');
}

// A string of `seconds` just queued: less only by the time that passed since it was played
// (on a busy machine the page's thread can be held between the two calls).
function justQueued({ at, queued, queuedAt }, seconds) {
  return queued <= seconds + kClockToleranceSeconds && queued >= seconds - (queuedAt - at) / 1000 - kClockToleranceSeconds;
}

// The queue ran out `seconds` after `from`, neither sooner (`kClockToleranceSeconds`) nor
// later (`late`): it was not empty before the one and held nothing after the other.
function expectRanOut({ heldAt, emptyAt }, from, seconds, late, what) {
  const held = heldAt === null ? null : (heldAt - from) / 1000;
  const empty = (emptyAt - from) / 1000;
  expect(empty >= seconds - kClockToleranceSeconds && (held === null || held <= seconds + late),
    `${what} si è vuotata tra ${held === null ? 'l\'inizio' : held.toFixed(3)} e ${empty.toFixed(3)} s invece che dopo ${seconds}`);
}

// ---- the tests ----

async function lockedPageKeepsTime(page) {
  expect(await page.soundState() === 'locked', `prima di un tasto l'audio è "${await page.soundState()}"`);
  await checkTimeRunsDown(page);
  expect(await page.soundState() === 'locked', 'l\'audio è partito senza un tasto');
}

// Two strings of the tests' vectors, one queued behind the other, as the speakers get them.
async function notesSoundAsWritten(page, figures) {
  await page.keyboard.typeCharacter('x'); // browsers let a page sound after a key
  await page.until('l\'audio avviato', async () => await page.soundState() === 'running', kAudioStartsWithinMs);
  await page.startRecording();
  const first = await page.play('O4 L8 Af P2');
  await page.play('O3 L4 G. P2');
  const { notes, totalFrames } = expectedLayout([
    { hz: 1760, soundMs: 218.75, silenceMs: 31.25 }, { hz: 1396.91, soundMs: 218.75, silenceMs: 31.25 },
    { hz: 0, soundMs: 0, silenceMs: 1000 }, { hz: 783.99, soundMs: 656.25, silenceMs: 93.75 },
    { hz: 0, soundMs: 0, silenceMs: 1000 }], kSampleRate);
  expect(justQueued(first, 1.5), `la prima stringa dura ${first.queued} s invece di 1,5`);
  figures.push(['page processor time while playing, share of a core', await page.processorShare(1), '']);
  const ranOut = await page.queueRunOut(8000);
  await sleep(100);
  const pulls = await page.stopRecording();
  expectRanOut(ranOut, first.at, totalFrames / kSampleRate, kAudioLateBySeconds, 'la coda delle due stringhe');

  const samples = joinPulls(pulls);
  const sounds = soundings(samples);
  const tones = notes.filter((note) => note.hz > 0);
  expect(sounds.length === tones.length, `${sounds.length} suoni invece di ${tones.length}`);
  tones.forEach((note, i) => {
    const sounding = sounds[i];
    const hz = frequencyOf(samples, sounding, kSampleRate);
    expect(near(hz, note.hz, 0.5), `suono ${i + 1}: ${hz.toFixed(2)} Hz invece di ${note.hz}`);
    // The first and last frame of a tone are the zeros of its ramps.
    const length = sounding.end - sounding.begin;
    expect(near(length, note.soundFrames - 2, 2), `suono ${i + 1}: ${length} campioni invece di ${note.soundFrames - 2}`);
    const start = sounding.begin - sounds[0].begin;
    expect(near(start, note.startFrame, 2), `suono ${i + 1} comincia al campione ${start} invece di ${note.startFrame}`);
  });
  const startedAfterMs = leavesPageAt(pulls, sounds[0].begin, kSampleRate) - first.at;
  figures.push(['a string queued to its first note leaving the page, audio running', startedAfterMs, 'ms']);
  expect(startedAfterMs < kKeySoundWithinMs, `il primo suono è uscito ${startedAfterMs.toFixed(1)} ms dopo la coda`);
  page.soundRanOut = ranOut;
  figures.push(['audio pulls a second while playing', pulls.length / ((pulls.at(-1).pulledAt - pulls[0].pulledAt) / 1000), '']);
}

async function runningAudioKeepsTime(page) {
  expect(await page.soundState() === 'running', `l'audio è "${await page.soundState()}"`);
  await checkTimeRunsDown(page, { lateBy: kAudioLateBySeconds });
}

async function audioRestsAndWakes(page, figures) {
  // Both ends are readings, each after the last that did not see it yet: the rest lasted
  // at least from the queue seen empty to the audio last seen running, at most from the
  // queue last seen holding sound to the audio seen suspended.
  const { heldAt, emptyAt } = page.soundRanOut;
  let runningAt = emptyAt;
  const suspendedAt = await page.until('l\'audio sospeso', async () => {
    const { state, at } = await page.page.evaluate(() => ({ state: Quarvento.sound.state, at: performance.now() }));
    if (state === 'suspended') return at;
    runningAt = at;
    return null;
  }, 5000);
  figures.push(['audio suspended after the queue ran empty', suspendedAt - emptyAt, 'ms']);
  const [least, most] = [(runningAt - emptyAt) / 1000, (suspendedAt - (heldAt ?? emptyAt)) / 1000];
  expect(most >= 0.9 && least < 2.5, `l'audio si è sospeso tra ${least.toFixed(2)} e ${most.toFixed(2)} s dopo l'ultimo suono`);
  await page.startRecording();
  figures.push(['page processor time at rest, share of a core', await page.processorShare(1.5), '']);
  const atRest = await page.stopRecording();
  expect(atRest.length === 0, `a riposo l'audio ha chiamato ${atRest.length} volte`);
  figures.push(['audio pulls a second at rest', atRest.length / 1.5, '']);

  await page.startRecording();
  const tone = await page.play('L64 C', kVoice.keyTone); // 31 ms, as a key's tone
  await page.until('l\'audio di nuovo avviato', async () => await page.soundState() === 'running', 3000);
  await sleep(150);
  const pulls = await page.stopRecording();
  const samples = joinPulls(pulls);
  const sounds = soundings(samples);
  expect(sounds.length === 1, `${sounds.length} suoni invece di uno dopo il riposo`);
  expect(near(frequencyOf(samples, sounds[0], kSampleRate), 1046.5, 1), 'il suono dopo il riposo non è il Do');
  const wokeAfterMs = leavesPageAt(pulls, sounds[0].begin, kSampleRate) - tone.at;
  figures.push(['a tone queued at rest to its sound leaving the page (audio resumed)', wokeAfterMs, 'ms']);
  expect(wokeAfterMs < 300, `dopo il riposo il suono è partito dopo ${wokeAfterMs.toFixed(1)} ms`);
}

async function hangingAudioTimeRunsDown(page) {
  await page.keyboard.typeCharacter('x');
  await page.until('l\'audio fermo', async () => await page.soundState() === 'suspended', 3000);
  // Audio asked for has a quarter of a second to start, during which notes wait for it
  // (kStartingGraceSeconds); the page tells the program it stopped by an event, which a busy
  // machine delivers late. Once that time is over the queue runs on the clock either way.
  await sleep(kAudioStartingGraceMs);
  await checkTimeRunsDown(page);
}

// Audio at another rate than the desktop's gets the same notes, rendered at its rate.
async function notesAtTheContextsRate(page) {
  await page.keyboard.typeCharacter('x');
  await page.until('l\'audio avviato', async () => await page.soundState() === 'running', kAudioStartsWithinMs);
  const rate = await page.page.evaluate(() => Quarvento.sound.sampleRate);
  expect(rate === 48000, `l'audio va a ${rate} Hz`);
  await page.startRecording();
  const start = await page.play('O4 L8 Af');
  const ranOut = await page.queueRunOut(3000);
  await sleep(50);
  const samples = joinPulls(await page.stopRecording());
  expectRanOut(ranOut, start.at, 0.5, kAudioLateBySeconds, 'la coda della stringa');
  const sounds = soundings(samples);
  expect(sounds.length === 2, `${sounds.length} suoni invece di 2`);
  checkTone(samples, sounds[0], { hz: 1760, soundMs: 218.75 }, 'il La', rate);
  checkTone(samples, sounds[1], { hz: 1396.91, soundMs: 218.75 }, 'il Fa', rate);
  const apart = sounds[1].begin - sounds[0].begin;
  expect(near(apart, 0.25 * rate, 2), `il Fa comincia ${apart} campioni dopo il La invece di ${0.25 * rate}`);
}

async function withoutWebAudioTimeRunsDown(page) {
  await page.keyboard.typeCharacter('x');
  await page.until('l\'audio dichiarato assente', async () => await page.soundState() === 'unavailable', 3000);
  await checkTimeRunsDown(page);
}

// The strings the program plays after a result of `speed`, one foreground string each.
function scoreSignals(speed) {
  const hundreds = Math.floor(speed / 100);
  const tens = Math.floor((speed % 100) / 10);
  const units = Math.floor(speed % 10);
  return [kRest(4000), ...Array(hundreds).fill(kHundred), kRest(1000), ...Array(tens).fill(kTen),
    kRest(1000), ...Array(units).fill(kUnit)];
}

const stringSeconds = (notes) => notes.reduce((sum, note) => sum + note.soundMs + note.silenceMs, 0) / 1000;

// A new pupil, the beep after every key and the score signals switched on in the settings.
async function newPupilWithEverySound(page) {
  await page.waitForText('Come ti chiami? ');
  await page.keyboard.type('Suono\r');
  await page.waitForText('(s/n)');
  await page.keyboard.type('s');
  await page.waitForText('E-Fine lavoro');
  await sleep(200);
  await page.keyboard.type('R');
  await page.waitForText('<INVIO> continua <ESC> o Z esci');
  const settings = [['Monitor a colori', null], ['Schermo intero', null],
    ['Regola il segnale acustico', 'ora suona sempre'], ['musichetta', null],
    ['far sentire i punteggi', 'ora si sentono'], ['lampeggio dei tasti', null], ['Modalità DSA', null]];
  for (const [heading, wanted] of settings) {
    await page.keyboard.press('Enter');
    await page.waitForText(heading);
    for (let presses = 0; wanted && !(await page.screen()).includes(wanted); ++presses) {
      expect(presses < 3, `${heading}: "${wanted}" non si trova`);
      await page.keyboard.type(' ');
      await sleep(100);
    }
  }
  await page.keyboard.press('Enter');
  await page.waitForText('E-Fine lavoro');
  await sleep(200);
}

// The phrase of the exercise, typed at an even pace with one wrong key after the first; the
// wrong key's tone is left to sound out before the next key.
async function typePhraseWithOneWrongKey(page) {
  await page.keyboard.typeCharacter('F');
  const screen = await page.untilScreen('la frase da copiare', (shown) =>
    shown.line(2).length > 1 && shown.line(21) === '' && shown.text(7, 4, 1) === '╔' && shown, 15000);
  const phrase = [...screen.line(2).slice(1)];
  const wrong = phrase[1] === 'x' ? 'z' : 'x';
  const keysBefore = (await page.keysSeen()).length;
  let next = Date.now();
  for (let i = 0; i < phrase.length; ++i) {
    await sleep(Math.max(0, next - Date.now()));
    await page.keyboard.typeCharacter(phrase[i]);
    // A key held up never comes right behind the next: each beep sounds out on its own.
    next = Math.max(next + kKeyPaceMs, Date.now() + kKeyPaceMs / 2);
    if (i === 0) {
      await sleep(150);
      await page.keyboard.typeCharacter(wrong);
      next = Date.now() + 600;
    }
  }
  const keys = (await page.keysSeen()).slice(keysBefore);
  return { phrase, wrongKey: keys[1], rightKeys: [keys[0], ...keys.slice(2)] };
}

// From the result's speed shown to the prompt after the signals, on the page's clock.
async function resultAndSignals(page) {
  const shown = await page.untilScreen('la velocità', (screen) => {
    const speed = screen.line(21).match(/^ velocità: +(\d+) +battute al minuto$/);
    return speed && { speed: Number(speed[1]), at: screen.at };
  }, 15000);
  const prompt = await page.untilScreen('l\'invito a continuare',
    (screen) => screen.includes('<INVIO>=Continua') && screen.at, 60000);
  const signals = scoreSignals(shown.speed);
  const expected = signals.reduce((sum, notes) => sum + stringSeconds(notes), 0);
  const lasted = (prompt - shown.at) / 1000;
  // The results are saved before the signals: some time for that on a loaded machine.
  expect(lasted >= expected - 0.05 && lasted <= expected + 0.6,
    `velocità ${shown.speed}: i segnali sono durati ${lasted.toFixed(3)} s invece di ${expected.toFixed(3)}`);
  return { speed: shown.speed, signals };
}

// The program takes audio that has not pulled for this long (web_sound.cpp) as stopped.
const kAudioStalledAfterMs = 100;

// Whether the audio stalled while a sound queued at `at` and lasting `soundMs` was due.
function audioStalledWhileDue(pulls, at, soundMs) {
  return pulls.some((pull, i) => i > 0 && pull.pulledAt - pulls[i - 1].pulledAt > kAudioStalledAfterMs &&
    pulls[i - 1].pulledAt < at + soundMs && pull.pulledAt > at);
}

function checkTone(samples, sounding, note, what, rate = kSampleRate) {
  const hz = frequencyOf(samples, sounding, rate);
  const length = sounding.end - sounding.begin;
  expect(near(hz, note.hz, 0.5), `${what}: ${hz.toFixed(2)} Hz invece di ${note.hz} (${length} campioni)`);
  const expected = Math.round((note.soundMs * rate) / 1000) - 2;
  expect(near(length, expected, 2), `${what}: ${length} campioni invece di ${expected}`);
}

async function exerciseWithSound(page, figures) {
  await newPupilWithEverySound(page);
  expect(await page.soundState() !== 'locked', 'i tasti non hanno sbloccato l\'audio');
  await page.startRecording();
  const typed = await typePhraseWithOneWrongKey(page);
  const { speed, signals } = await resultAndSignals(page);
  const pulls = await page.stopRecording();
  const samples = joinPulls(pulls);
  const sounds = soundings(samples);

  // Every key's sound, in the order typed: a beep, the wrong key's tone, then beeps. Where
  // the audio stalled while one was due, the program's silent clock took that time and the
  // sound is cut short or not heard: the machine's doing, told apart by the pulls' times.
  const delays = [];
  const disturbed = [];
  const keys = [typed.rightKeys[0], typed.wrongKey, ...typed.rightKeys.slice(1)];
  const fromHandled = [];
  let next = 0;
  keys.forEach(({ at: keyAt, handledAt }, i) => {
    const what = i === 1 ? 'il tono del tasto sbagliato' : `il segnale del tasto ${i < 1 ? 1 : i}`;
    const tone = i === 1 ? kErrorTone : kBeep;
    const sounding = sounds[next];
    const heard = sounding && near(frequencyOf(samples, sounding, kSampleRate), tone.hz, 0.5) &&
      leavesPageAt(pulls, sounding.begin, kSampleRate) - keyAt < kOneKeySoundLateWithinMs;
    if (audioStalledWhileDue(pulls, keyAt, tone.soundMs) &&
        (!heard || sounding.end - sounding.begin < Math.round((tone.soundMs * kSampleRate) / 1000) - 4)) {
      disturbed.push(what);
      if (heard) ++next;
      return;
    }
    expect(sounding, `${what}: nessun suono`);
    checkTone(samples, sounding, tone, what);
    ++next;
    const leavesAt = leavesPageAt(pulls, sounding.begin, kSampleRate);
    const delay = leavesAt - keyAt;
    delays.push(delay);
    fromHandled.push(leavesAt - handledAt);
    expect(delay >= 0 && delay < kOneKeySoundLateWithinMs, `${what} è uscito ${delay.toFixed(1)} ms dopo il tasto`);
  });
  expect(disturbed.length <= keys.length / 4,
    `${disturbed.length} suoni dei tasti su ${keys.length} persi con l'audio fermo: ${disturbed.join(', ')}`);
  if (disturbed.length) figures.push(['key sounds lost or cut short by a stall of the audio', disturbed.length, '']);
  const late = delays.filter((delay) => delay >= kKeySoundWithinMs);
  expect(late.length <= 1, `${late.length} suoni dei tasti sono usciti oltre ${kKeySoundWithinMs} ms dopo il tasto: ` +
    late.map((delay) => `${delay.toFixed(1)} ms`).join(', '));
  const sorted = [...delays].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  figures.push([`key to its sound leaving the page, median of ${delays.length}`, median, 'ms']);
  figures.push([`key to its sound leaving the page, slowest of ${delays.length}`, sorted.at(-1), 'ms']);
  // What the program adds is timed from when the page got the key: before that the page's
  // thread was held up by the machine.
  const programMedian = [...fromHandled].sort((a, b) => a - b)[Math.floor(fromHandled.length / 2)];
  figures.push([`key handled by the page to its sound leaving, median of ${fromHandled.length}`, programMedian, 'ms']);
  expect(programMedian < kKeySoundMedianWithinMs,
    `i suoni dei tasti escono ${programMedian.toFixed(1)} ms dopo che la pagina ha avuto il tasto (mediana; ` +
    `${median.toFixed(1)} ms dopo il tasto)`);

  // The signals, string after string: each tone as written, each string after the one before.
  const signalParts = sounds.slice(next);
  const tones = [];
  let startMs = 0;
  for (const notes of signals) {
    for (const note of notes) {
      if (note.hz > 0) tones.push({ ...note, startMs });
      startMs += note.soundMs + note.silenceMs;
    }
  }
  expect(signalParts.length === tones.length, `velocità ${speed}: ${signalParts.length} segnali invece di ${tones.length}`);
  tones.forEach((tone, i) => {
    checkTone(samples, signalParts[i], tone, `segnale ${i + 1}`);
    if (i === 0) return;
    const apartMs = ((signalParts[i].begin - signalParts[i - 1].begin) * 1000) / kSampleRate;
    const expectedMs = tone.startMs - tones[i - 1].startMs;
    expect(apartMs >= expectedMs - 0.1 && apartMs <= expectedMs + 100,
      `segnale ${i + 1}: ${apartMs.toFixed(2)} ms dopo il precedente invece di ${expectedMs}`);
  });
}

async function exerciseWithoutWebAudio(page) {
  await newPupilWithEverySound(page);
  expect(await page.soundState() === 'unavailable', `l'audio è "${await page.soundState()}"`);
  await typePhraseWithOneWrongKey(page);
  await resultAndSignals(page);
}

// The page calls the program while it is suspended in a wait: a call may neither wait
// itself (a queue without room says so at once) nor let an exception out into the page.
async function pageCallsNeitherWaitNorThrow(page) {
  const told = [];
  page.page.on('console', (message) => { if (message.type() === 'error') told.push(message.text()); });
  const tooMany = await page.play(`L64 ${'C'.repeat(1100)}`);
  expect(tooMany.fault === -2, `una stringa più lunga della coda dà ${tooMany.fault} invece di -2`);
  expect(await page.page.evaluate(() => Quarvento.page.state) === 'running', 'il programma non va più dopo la coda piena');
  const beep = await page.play('O6 L16 C', kVoice.beep);
  expect(beep.fault === 0 && beep.queued > 0, `dopo la coda piena un bip dà ${JSON.stringify(beep)}`);
  const buffers = await page.page.evaluate(() => [_quarvento_web_audio_buffer(2 ** 30), _quarvento_web_audio_buffer(256)]);
  expect(buffers[0] === 0 && buffers[1] !== 0, `buffer impossibile e poi normale: ${buffers}`);
  await page.until('l\'errore detto sulla console', async () => told.some((text) => text.includes('audio_buffer')));
  expect(await page.page.evaluate(() => Quarvento.page.state) === 'running', 'il programma non va più dopo l\'eccezione');
}

// Each in a browser of its own; `seconds`, about what it takes, starts the longest first.
const kSequences = [
  {
    name: 'con il suono',
    seconds: 13,
    audio: kAudio.working,
    tests: [
      ['prima del primo tasto: nessun audio, la coda scorre col tempo', lockedPageKeepsTime],
      ['due stringhe: altezze, durate e pause come scritte', notesSoundAsWritten],
      ['con l\'audio avviato la coda scorre col tempo', runningAudioKeepsTime],
      ['a riposo l\'audio si sospende e non chiama; una nota lo risveglia', audioRestsAndWakes],
    ],
  },
  {
    name: 'senza Web Audio',
    seconds: 4,
    audio: kAudio.missing,
    tests: [
      ['la coda scorre col tempo', withoutWebAudioTimeRunsDown],
      ['le chiamate della pagina non aspettano e non lasciano uscire eccezioni', pageCallsNeitherWaitNorThrow],
    ],
  },
  {
    name: 'audio che non parte',
    seconds: 4,
    audio: kAudio.hanging,
    tests: [['la coda scorre col tempo', hangingAudioTimeRunsDown]],
  },
  {
    name: 'audio a 48000 Hz',
    seconds: 2,
    audio: kAudio.at48000,
    tests: [['le note come scritte, alla frequenza dell\'audio', notesAtTheContextsRate]],
  },
  {
    name: 'esercizio',
    seconds: 40,
    audio: kAudio.working,
    tests: [
      ['ogni tasto suona subito, i segnali del punteggio come scritti e quanto durano', exerciseWithSound],
    ],
  },
  {
    name: 'esercizio senza Web Audio',
    seconds: 35,
    audio: kAudio.missing,
    tests: [
      ['i segnali del punteggio tengono il programma quanto col suono', exerciseWithoutWebAudio],
    ],
  },
];

// The tests of one browser in order; after a failure the rest cannot run.
async function runSequence(sequence, origin, artifacts) {
  const page = new SoundPage(origin, { audio: sequence.audio });
  const figures = [];
  const outcomes = [];
  let failure = null;
  try {
    await page.open();
  } catch (error) {
    failure = `la pagina non parte: ${error.message}`;
  }
  for (const [title, test] of sequence.tests) {
    const started = performance.now();
    if (failure) {
      outcomes.push({ title, passed: false, seconds: 0, message: failure });
      continue;
    }
    try {
      await test(page, figures);
      outcomes.push({ title, passed: true, seconds: (performance.now() - started) / 1000 });
    } catch (error) {
      failure = error instanceof Failure ? error.message : error.stack;
      outcomes.push({ title, passed: false, seconds: (performance.now() - started) / 1000, message: failure });
      const kept = path.join(artifacts, `sound-failure-${sequence.name.replaceAll(' ', '-')}.json`);
      writeFileSync(kept, JSON.stringify(await page.describeLastRecording()));
      failure = `non eseguito: è fallito un test prima (${failure.split('\n')[0]})`;
    }
  }
  await page.close();
  return { sequence, outcomes, figures };
}

// Browsers at once: on a machine of two cores more would hold up the audio they time.
function browsersAtOnce() {
  const cores = os.availableParallelism?.() ?? os.cpus().length;
  return Math.max(2, Math.min(3, cores - 1));
}

// Each item through `run`, at most `limit` at a time, the longest first; results in order.
async function runAtMost(limit, items, run) {
  const order = items.map((item, index) => index).sort((a, b) => items[b].seconds - items[a].seconds);
  const results = new Array(items.length);
  const worker = async () => {
    while (order.length) {
      const index = order.shift();
      results[index] = await run(items[index]);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, worker));
  return results;
}

function writeFigures(artifacts, runs) {
  const lines = [];
  for (const { sequence, figures } of runs) {
    for (const [what, value, unit] of figures) {
      lines.push(`sound (${sequence.name}) ${what.padEnd(64)} ${value.toFixed(value < 10 ? 3 : 1).padStart(9)} ${unit}`);
    }
  }
  writeFileSync(path.join(artifacts, 'sound-figures.txt'), lines.join('\n') + '\n');
  return lines;
}

async function main() {
  const [site = 'build-web/site', artifacts = 'build-web/artifacts'] = process.argv.slice(2);
  if (!existsSync(path.join(site, kPage))) {
    console.error(`manca ${path.join(site, kPage)}: prima scripts/web.sh`);
    return false;
  }
  mkdirSync(artifacts, { recursive: true });
  findChromium();  // before any server starts: a clear message when there is none
  const { server, origin } = await serveSite(site);
  const started = performance.now();
  try {
    const runs = await runAtMost(browsersAtOnce(), kSequences,
      (sequence) => runSequence(sequence, origin, artifacts));
    for (const line of writeFigures(artifacts, runs)) console.log(line);
    return reportOutcomes(runs.map(({ sequence, outcomes }) => ({ prefix: `web sound, ${sequence.name}: `, outcomes })),
      started);
  } finally {
    server.closeAllConnections();
    server.close();
  }
}

process.exitCode = (await main()) ? 0 : 1;
