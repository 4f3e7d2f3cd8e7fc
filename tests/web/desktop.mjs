// A desktop of its own for a screen reader and a browser: an X display (Xvfb, the first free
// number), a D-Bus session with the accessibility bus it starts, Orca as installed (its
// default settings, in a new home folder) and speech-dispatcher with an output module that
// logs each utterance and takes as long as espeak-ng would take to say it. Everything lives
// in one temporary folder; stop() ends every process started for it (each carries the
// folder's name in its environment, so that also those started on the way, by D-Bus or by
// Orca, are found) and removes the folder.
import { spawn, spawnSync } from 'node:child_process';
import { closeSync, mkdirSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

const kHere = path.dirname(fileURLToPath(import.meta.url));
const kMarker = 'QUARVENTO_DESKTOP';

const kOwnProcesses = ['--pid', '--fork', '--kill-child', '--mount-proc'];

// Whether this machine lets a process have a process namespace of its own.
export function ownProcessesAllowed() {
  return spawnSync('unshare', [...kOwnProcesses, 'true']).status === 0;
}

// What a desktop needs, as the Debian packages give it.
export function missingPrograms() {
  const needed = ['Xvfb', 'dbus-daemon', 'orca', 'speech-dispatcher', 'xdotool', 'setxkbmap', 'espeak-ng'];
  return needed.filter((program) => spawnSync('sh', ['-c', `command -v ${program}`]).status !== 0);
}

// The speech-dispatcher configuration of the desktop: only the logging module, which says
// every language in UTF-8 and never cuts an utterance into pieces.
function speechConfiguration(folder, log) {
  const configuration = path.join(folder, 'home', '.config', 'speech-dispatcher');
  mkdirSync(path.join(configuration, 'modules'), { recursive: true });
  writeFileSync(path.join(configuration, 'speechd.conf'), [
    'LogLevel 2',
    `LogDir "${folder}"`,
    // The module plays nothing itself; the audio output it opens is libao's null driver.
    'AudioOutputMethod "libao"',
    'AddModule "registro" "sd_generic" "registro.conf"',
    'DefaultModule registro',
    'SymbolsPreproc "char"',
    'SymbolsPreprocFile "symbols.dic"',
    'SymbolsPreprocFile "orca.dic"',
    'SymbolsPreprocFile "orca-chars.dic"',
    '',
  ].join('\n'));
  const languages = ['en', 'en-us', 'en-US', 'it', 'it-IT'];
  writeFileSync(path.join(configuration, 'modules', 'registro.conf'), [
    `GenericExecuteSynth "QUARVENTO_SPEECH_LOG=${log} ${path.join(kHere, 'orca_utterance.sh')} \\'$DATA\\'"`,
    ...languages.map((language) => `GenericLanguage "${language}" "${language}" "utf-8"`),
    // An utterance is cut at a delimiter followed by a blank: DEL is never one.
    'GenericMaxChunkLength 100000',
    'GenericDelimiters "\x7f"',
    ...(process.env.QUARVENTO_ORCA_DEBUG ? ['Debug 1'] : []),
    'AddVoice "en" "MALE1" "en"',
    'DefaultVoice "en"',
    '',
  ].join('\n'));
  writeFileSync(path.join(folder, 'home', '.libao'), 'default_driver=null\n');
}

// The utterances logged so far: { at (seconds), text, finished } in the order spoken.
export function readUtterances(log) {
  let lines;
  try {
    lines = readFileSync(log, 'utf8').split('\n');
  } catch {
    return [];
  }
  const utterances = [];
  for (const line of lines) {
    const [kind, at, ...text] = line.split('\t');
    if (kind === 'S') utterances.push({ at: Number(at), text: text.join('\t'), finished: false });
    else if (kind === 'E' && utterances.length) utterances[utterances.length - 1].finished = true;
  }
  return utterances;
}

export class Desktop {
  constructor(name) {
    this.name = name;
    this.folder = mkdtempSync(path.join(os.tmpdir(), `quarvento-${name}-`));
    this.home = path.join(this.folder, 'home');
    this.speechLog = path.join(this.folder, 'speech.log');
    const runtime = path.join(this.folder, 'run');
    mkdirSync(runtime, { mode: 0o700, recursive: true });
    mkdirSync(this.home, { recursive: true });
    speechConfiguration(this.folder, this.speechLog);
    this.environment = {
      PATH: process.env.PATH, LANG: 'C.UTF-8', HOME: this.home, XDG_RUNTIME_DIR: runtime,
      XDG_CONFIG_HOME: path.join(this.home, '.config'), XDG_DATA_HOME: path.join(this.home, '.local', 'share'),
      XDG_CACHE_HOME: path.join(this.home, '.cache'), [kMarker]: this.folder,
    };
  }

  // Starts a program of the desktop; its output goes to a log file in the folder. With
  // `tells`, it writes one line on descriptor 3 when ready (Xvfb its display, dbus-daemon
  // its address): awaited, within 20 s.
  async run(command, args, { log = path.basename(command), environment = {}, tells = false } = {}) {
    const output = openSync(path.join(this.folder, `${log}.log`), 'a');
    const child = spawn(command, args, {
      env: { ...this.environment, ...environment },
      stdio: ['ignore', output, output, ...(tells ? ['pipe'] : [])],
      detached: true,
    });
    closeSync(output);
    if (!tells) return child;
    let told = '';
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`${command} non risponde in 20 s`)), 20000);
      child.stdio[3].on('data', (data) => {
        told += data;
        if (!told.includes('\n')) return;
        clearTimeout(timer);
        resolve(told.split('\n')[0].trim());
      });
      child.on('exit', (code) => reject(new Error(`${command} è terminato (${code}): vedi ${log}.log`)));
    });
  }

  async start() {
    // Xvfb takes the first free display and tells its number once it listens.
    const display = await this.run('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp',
      '-noreset'], { tells: true });
    this.environment.DISPLAY = `:${display}`;
    this.environment.DBUS_SESSION_BUS_ADDRESS =
      await this.run('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=3'], { tells: true });
    this.command('setxkbmap', ['it']);
    const debug = process.env.QUARVENTO_ORCA_DEBUG ? ['--debug-file', path.join(this.folder, 'orca-debug.out')] : [];
    // Orca will not start while any other Orca of the same user runs, on whatever display:
    // in a process namespace of its own it sees none but itself (and when it ends, all it
    // started there ends with it).
    this.orca = await this.run('unshare', [...kOwnProcesses, 'orca', ...debug], { log: 'orca' });
    await this.waitForSpeech(/^Screen reader on\.$/u, 30000);
  }

  // A command of the desktop run to its end (xdotool, setxkbmap); fails when it fails.
  command(program, args) {
    const result = spawnSync(program, args, { env: this.environment, encoding: 'utf8', timeout: 20000 });
    if (result.status !== 0) throw new Error(`${program} ${args.join(' ')}: ${result.stderr || result.error}`);
    return result.stdout;
  }

  utterances() {
    return readUtterances(this.speechLog);
  }

  // Waits until an utterance from `from` on matches; answers its index.
  async waitForSpeech(pattern, ms = 20000, from = 0) {
    const end = Date.now() + ms;
    for (;;) {
      const found = this.utterances().findIndex((utterance, index) => index >= from && pattern.test(utterance.text));
      if (found >= 0) return found;
      if (Date.now() > end) {
        const heard = this.utterances().slice(from).map((utterance) => `  «${utterance.text}»`).join('\n');
        throw new Error(`Orca non ha detto ${pattern} in ${ms / 1000} s; ha detto:\n${heard}`);
      }
      await sleep(50);
    }
  }

  // Waits until nothing has been said for `quietMs`, at most `ms` in all.
  async waitForSilence(quietMs = 1500, ms = 60000) {
    const end = Date.now() + ms;
    let count = -1;
    let since = Date.now();
    for (;;) {
      const utterances = this.utterances();
      const speaking = utterances.length && !utterances[utterances.length - 1].finished;
      if (utterances.length !== count || speaking) {
        count = utterances.length;
        since = Date.now();
      }
      if (Date.now() - since >= quietMs) return;
      if (Date.now() > end) throw new Error(`Orca non tace per ${quietMs / 1000} s in ${ms / 1000} s`);
      await sleep(50);
    }
  }

  // Every process whose environment names this desktop's folder, and their descendants:
  // Chromium's helpers write their titles over the memory /proc shows as their environment.
  ownProcesses() {
    const marked = new Set();
    const parents = new Map();
    for (const entry of readdirSync('/proc')) {
      if (!/^\d+$/u.test(entry) || Number(entry) === process.pid) continue;
      try {
        const stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
        parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
        const environment = readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0');
        if (environment.includes(`${kMarker}=${this.folder}`)) marked.add(Number(entry));
      } catch {
        // gone already, or not ours to read
      }
    }
    const ours = (pid) => {
      for (let at = pid, steps = 0; at > 1 && steps < 64; at = parents.get(at) ?? 0, ++steps)
        if (marked.has(at)) return true;
      return false;
    };
    return [...parents.keys()].filter(ours);
  }

  async stop() {
    for (const signal of ['SIGTERM', 'SIGKILL']) {
      const processes = this.ownProcesses();
      for (const pid of processes) {
        try {
          process.kill(pid, signal);
        } catch {
          // ended meanwhile
        }
      }
      const end = Date.now() + 3000;
      while (this.ownProcesses().length && Date.now() < end) await sleep(100);
    }
    // QUARVENTO_DESKTOP_KEEP keeps the folder, with every log, to look into.
    if (process.env.QUARVENTO_DESKTOP_KEEP) console.log(`desktop ${this.name}: ${this.folder}`);
    else {
      // A browser's last writes to its profile can land while the folder is being removed;
      // a folder left behind must not end the suite while the other desktop still runs.
      try {
        rmSync(this.folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      } catch (error) {
        console.error(`desktop ${this.name}: la cartella ${this.folder} non si cancella: ${error.message}`);
      }
    }
  }
}
