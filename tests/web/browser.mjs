// Debian's chromium for the browser suites: the one on PATH (or $CHROMIUM), never a
// downloaded one, headless, each launch with a fresh profile so its storage starts empty, or
// a context of one chromium shared by the suite, as empty.
// And the suites' report, in ctest's words, so that the test command counts their tests.
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const kViewport = { width: 1000, height: 700 };

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH ?? '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error("chromium non c'è: lo installa scripts/install-dependencies.sh");
}

// A closed network refuses chromium's own connections, many at a time, without these flags.
// The sandbox stays on but for root, as whom chromium will not start with it.
function chromiumArguments(extra) {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
    `--window-size=${kViewport.width},${kViewport.height}`, ...extra];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return args;
}

// Headless chromium tells every page that the keyboard is set to US, and the page would say
// so: the suites' computer is an Italian school's, whose five keys of the accented letters
// give them. Only these five are told; the rest of the map is chromium's.
function italianKeyboardLayout() {
  if (!navigator.keyboard || typeof navigator.keyboard.getLayoutMap !== 'function') return;
  const italian = { Semicolon: 'ò', Quote: 'à', BracketLeft: 'è', Backslash: 'ù', Equal: 'ì' };
  const layoutMap = navigator.keyboard.getLayoutMap.bind(navigator.keyboard);
  navigator.keyboard.getLayoutMap = async () => new Map([...(await layoutMap()), ...Object.entries(italian)]);
}

// Every tab of the browser, the first and those opened later, on an Italian keyboard
// (italianKeyboard: false leaves chromium's layout as it is).
async function onItalianKeyboard(browser, page) {
  await page.evaluateOnNewDocument(italianKeyboardLayout);
  const newPage = browser.newPage.bind(browser);
  browser.newPage = async (...args) => {
    const opened = await newPage(...args);
    await opened.evaluateOnNewDocument(italianKeyboardLayout);
    return opened;
  };
}

// Resolves to { browser, page, close }: `page` is the browser's first tab; close() also
// removes the profile.
export async function launchChromium({ profilePrefix, extraArguments = [], options = {}, italianKeyboard = true }) {
  const profile = mkdtempSync(path.join(os.tmpdir(), profilePrefix));
  const browser = await puppeteer.launch({
    executablePath: findChromium(), headless: true, userDataDir: profile,
    args: chromiumArguments(extraArguments), defaultViewport: kViewport, ...options,
  });
  const page = (await browser.pages())[0] ?? await browser.newPage();
  if (italianKeyboard) await onItalianKeyboard(browser, page);
  const close = async () => {
    await browser.close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
  };
  return { browser, page, profile, close };
}

// One chromium for each suite's tabs that need no browser process of their own: each opening
// is a context of it, with its own storage, cache, service workers and logins, as empty as a
// fresh profile's. A context costs half what a browser's start does (0.8 against 1.6 s of
// processor time), and the browser's own processes run once for the suite.
let shared = null;

// Resolves to { browser, page, contextId, close }, as launchChromium's, `browser` being the
// context (its newPage() opens another tab of it); close() ends the context.
export async function openContext({ italianKeyboard = true } = {}) {
  shared ??= launchChromium({ profilePrefix: 'quarvento-shared-', italianKeyboard: false });
  const context = await (await shared).browser.createBrowserContext();
  const page = await context.newPage();
  if (italianKeyboard) await onItalianKeyboard(context, page);
  return { browser: context, page, contextId: context.id, close: () => context.close().catch(() => {}) };
}

// Ends the suite's shared chromium, when one was started.
export async function closeSharedChromium() {
  const started = shared;
  shared = null;
  if (started) await (await started.catch(() => null))?.close();
}

// Prints one line a test as ctest does, with the failures' messages indented under them,
// and the closing "... out of N". `groups` are [{ prefix, outcomes: [{ title, passed,
// message, seconds }] }]. Answers whether all passed.
export function reportOutcomes(groups, started) {
  const rows = groups.flatMap(({ prefix, outcomes }) =>
    outcomes.map((outcome) => ({ ...outcome, name: `${prefix}${outcome.title} ` })));
  const total = rows.length;
  const width = Math.max(0, ...rows.map((row) => row.name.length)) + 3;
  let failed = 0;
  rows.forEach((row, index) => {
    const number = index + 1;
    const verdict = row.passed ? 'Passed' : '***Failed';
    console.log(`${String(number).padStart(2)}/${total} Test #${number}: ${row.name.padEnd(width, '.')} ` +
                `${verdict.padStart(9)} ${row.seconds.toFixed(2).padStart(6)} sec`);
    if (!row.passed) {
      ++failed;
      console.log(String(row.message).replace(/^/gmu, '    '));
    }
  });
  const passedShare = total ? Math.floor(100 * (total - failed) / total) : 0;
  console.log(`\n${passedShare}% tests passed, ${failed} tests failed out of ${total}`);
  console.log(`\nTotal Test time (real) = ${((performance.now() - started) / 1000).toFixed(2)} sec`);
  return total > 0 && failed === 0;
}
