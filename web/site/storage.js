"use strict";
// The pupils' files in the browser: byte strings under their file names, in the site's
// IndexedDB or in the class folder a teacher chose (File System Access). Only the primitive
// operations live here, each awaited to its end; names, error numbers and the rules shared
// with the terminal programs stay in the program (web_storage.cpp).
// Also the controls under the screen: the folder chooser, export and import.
(() => {
  const Quarvento = (window.Quarvento = window.Quarvento || {});

  // What failed, by name; the program hands over the number of each at start-up
  // (web_storage.cpp), told back to it negated.
  const failure = {};

  // The browser tells its failures as DOMExceptions; anything else thrown is a fault of this
  // page, told as such and never taken for a file's problem.
  function failureOf(problem) {
    if (!(problem instanceof DOMException)) return "pageFault";
    switch (problem.name) {
      case "NotFoundError": return "missing";
      case "QuotaExceededError": return "quotaFull";
      case "NotAllowedError":
      case "SecurityError":
      case "NoModificationAllowedError": return "notAllowed";
      case "TypeMismatchError": return "notPlainFile";
      case kNameRefused: return "nameRefused";
      default: return "other";
    }
  }

  const missing = () => new DOMException("file mancante", "NotFoundError");
  // A folder refuses some names with a TypeError, which is kept apart from the page's own.
  const kNameRefused = "NameRefusedError";
  const refusedName = (problem) => {
    throw problem instanceof TypeError ? new DOMException(problem.message, kNameRefused) : problem;
  };

  // What went wrong, in the words the page shows.
  function explained(problem) {
    switch (failureOf(problem)) {
      case "missing": return "il file non c'è (o la cartella non esiste più)";
      case "quotaFull": return "lo spazio del browser per questo sito è esaurito";
      case "notAllowed": return "il browser non permette di usare questo file";
      case "notPlainFile": return "al suo posto c'è una cartella, non un file";
      case "nameRefused": return "il browser non accetta questo nome di file";
      case "pageFault": return "errore interno della pagina (" + problem + ")";
      default: return "il browser non è riuscito a usare il file";
    }
  }

  // ---- The site's own store: one database, one object store of files.
  const kDatabase = "quarvento";
  const kFiles = "files";
  const kSettings = "settings";
  const kFolderSetting = "folder";
  let openDatabase = null;

  function database() {
    if (!openDatabase) {
      openDatabase = new Promise((resolve, reject) => {
        const request = indexedDB.open(kDatabase, 1);
        request.onupgradeneeded = () => {
          request.result.createObjectStore(kFiles);
          request.result.createObjectStore(kSettings);
        };
        request.onsuccess = () => {
          const db = request.result;
          const forget = () => { openDatabase = null; };
          db.onversionchange = () => { db.close(); forget(); };
          db.onclose = forget;
          resolve(db);
        };
        request.onerror = () => reject(request.error);
      });
      openDatabase.catch(() => { openDatabase = null; });
    }
    return openDatabase;
  }

  // Runs `work` in one transaction; resolves with what it answered only once the transaction
  // is complete (on the disk, with strict durability), rejects with why it was not.
  async function transact(storeName, mode, work) {
    const db = await database();
    return new Promise((resolve, reject) => {
      let answer;
      const transaction = db.transaction(storeName, mode, { durability: "strict" });
      transaction.oncomplete = () => resolve(answer);
      transaction.onabort = () => reject(transaction.error || new DOMException("interrotta", "AbortError"));
      try {
        work(transaction.objectStore(storeName), (value) => { answer = value; });
      } catch (problem) {
        transaction.abort();
        reject(problem);
      }
    });
  }

  function afterRequest(request, then) {
    request.onsuccess = () => then(request.result);
  }

  function joined(first, second) {
    const whole = new Uint8Array(first.length + second.length);
    whole.set(first);
    whole.set(second, first.length);
    return whole;
  }

  const browserFiles = {
    place: "browser",
    async read(name) {
      const bytes = await transact(kFiles, "readonly", (store, answer) => afterRequest(store.get(name), answer));
      if (!(bytes instanceof Uint8Array)) throw missing();
      return bytes;
    },
    async replace(name, bytes) {
      await transact(kFiles, "readwrite", (store) => store.put(bytes, name));
    },
    // Adds the bytes at the end while the file is still `expectedSize` long (a missing file
    // is empty); false when another tab changed it since.
    async appendAt(name, expectedSize, bytes) {
      return transact(kFiles, "readwrite", (store, answer) =>
        afterRequest(store.get(name), (found) => {
          const old = found instanceof Uint8Array ? found : new Uint8Array(0);
          if (old.length !== expectedSize) return answer(false);
          store.put(joined(old, bytes), name);
          answer(true);
        }));
    },
    async exists(name) {
      return (await transact(kFiles, "readonly", (store, answer) => afterRequest(store.count(name), answer))) > 0;
    },
    async canReplace() {
      await database();
      return true;
    },
    async names() {
      return transact(kFiles, "readonly", (store, answer) => afterRequest(store.getAllKeys(), answer));
    },
  };

  // ---- A folder of real files: the class folder, or the origin's private one in tests.
  async function mayWrite(folder) {
    if (typeof folder.queryPermission !== "function") return true;
    return (await folder.queryPermission({ mode: "readwrite" })) === "granted";
  }

  function folderFiles(folder) {
    return {
      place: "cartella " + folder.name,
      folder,
      async read(name) {
        const file = await (await folder.getFileHandle(name).catch(refusedName)).getFile();
        return new Uint8Array(await file.arrayBuffer());
      },
      // The new content goes to the browser's swap file and takes the old one's place only
      // when closed: a failure on the way leaves the old file as it was.
      async replace(name, bytes) {
        const writable = await (await folder.getFileHandle(name, { create: true }).catch(refusedName)).createWritable();
        try {
          await writable.write(new Blob([bytes]));
        } catch (problem) {
          await writable.abort().catch(() => {});
          throw problem;
        }
        await writable.close();
      },
      async appendAt(name, expectedSize, bytes) {
        const handle = await folder.getFileHandle(name, { create: true }).catch(refusedName);
        const file = await handle.getFile();
        if (file.size !== expectedSize) return false;
        const writable = await handle.createWritable({ keepExistingData: true });
        try {
          await writable.write({ type: "write", position: file.size, data: new Blob([bytes]) });
        } catch (problem) {
          await writable.abort().catch(() => {});
          throw problem;
        }
        await writable.close();
        return true;
      },
      async exists(name) {
        for (const look of [() => folder.getFileHandle(name).catch(refusedName), () => folder.getDirectoryHandle(name).catch(refusedName)]) {
          try {
            await look();
            return true;
          } catch (problem) {
            if (problem.name !== "TypeMismatchError" && problem.name !== "NotFoundError") throw problem;
          }
        }
        return false;
      },
      async canReplace(name) {
        if (!(await mayWrite(folder))) return false;
        try {
          await folder.getFileHandle(name).catch(refusedName);
        } catch (problem) {
          if (!(problem instanceof DOMException)) throw problem;
          if (problem.name !== "NotFoundError") return false;
        }
        return true;
      },
      async names() {
        const found = [];
        for await (const [name, entry] of folder.entries()) if (entry.kind === "file") found.push(name);
        return found;
      },
    };
  }

  // ---- Where the files are: decided once at start-up, every operation waits for it.
  let files = browserFiles;
  let resolveReady;
  const ready = new Promise((resolve) => { resolveReady = resolve; });

  function use(chosen) {
    files = chosen;
    showPlace();
    resolveReady();
  }

  async function savedFolder() {
    try {
      return await transact(kSettings, "readonly", (store, answer) => afterRequest(store.get(kFolderSetting), answer));
    } catch {
      return undefined;
    }
  }

  async function keepFolder(folder) {
    await transact(kSettings, "readwrite", (store) =>
      folder ? store.put(folder, kFolderSetting) : store.delete(kFolderSetting));
  }

  async function start() {
    const folder = await savedFolder();
    if (!folder) return use(browserFiles);
    if (await mayWrite(folder).catch(() => false)) return use(folderFiles(folder));
    askForFolder(folder);
  }

  // ---- Locks: Web Locks of the site, so two tabs exclude each other like two programs.
  const heldLocks = new Map();
  const releasing = new Map();
  let lastLockId = 0;

  // Without Web Locks (a site served over plain http is not a secure context) the site's tabs
  // ask one another over a channel: a tab that holds the lock, or asked for it first, refuses
  // it to the others. A closed tab holds nothing.
  const kAnswerWaitMs = 300;
  const channelHeld = new Set();
  const channelAsking = new Map();
  let lockChannel;

  function openLockChannel() {
    if (lockChannel !== undefined) return lockChannel;
    lockChannel = typeof BroadcastChannel === "function" ? new BroadcastChannel("quarvento-locks") : null;
    if (lockChannel) {
      lockChannel.onmessage = ({ data }) => {
        const mine = channelAsking.get(data.key);
        if (data.type === "ask") {
          if (channelHeld.has(data.key) || (mine && mine.ticket < data.ticket))
            lockChannel.postMessage({ type: "refuse", key: data.key, ticket: data.ticket });
          else if (mine) mine.refused = true;  // the other tab asked first
        } else if (data.type === "refuse" && mine && mine.ticket === data.ticket) {
          mine.refused = true;
        }
      };
    }
    return lockChannel;
  }

  async function askTabsForLock(key) {
    if (channelHeld.has(key) || channelAsking.has(key)) return 0;
    const asking = { ticket: Date.now() + Math.random(), refused: false };
    channelAsking.set(key, asking);
    const channel = openLockChannel();
    if (channel) {
      channel.postMessage({ type: "ask", key, ticket: asking.ticket });
      await new Promise((done) => setTimeout(done, kAnswerWaitMs));
    }
    channelAsking.delete(key);
    if (asking.refused) return 0;
    channelHeld.add(key);
    heldLocks.set(++lastLockId, { key, release: () => channelHeld.delete(key) });
    return lastLockId;
  }

  function lockKey(name) {
    return "quarvento " + files.place + " " + name;
  }

  async function takeLock(name) {
    const key = lockKey(name);
    // A lock just given back by this tab is free again only once the browser says so.
    await releasing.get(key);
    if (!navigator.locks) return askTabsForLock(key);
    return new Promise((resolve, reject) => {
      let release;
      const held = new Promise((done) => { release = done; });
      const request = navigator.locks.request(key, { ifAvailable: true }, (lock) => {
        if (!lock) return resolve(0);
        heldLocks.set(++lastLockId, { key, release, request });
        resolve(lastLockId);
        return held;
      });
      request.catch(reject);
    });
  }

  function giveBack(id) {
    const lock = heldLocks.get(id);
    if (!lock) return;
    heldLocks.delete(id);
    if (lock.request) {
      const released = lock.request.then(() => {}, () => {});
      releasing.set(lock.key, released);
      released.then(() => { if (releasing.get(lock.key) === released) releasing.delete(lock.key); });
    }
    lock.release();
  }

  // ---- What the program calls (web_storage.cpp): numbers, negative for a failure.
  let lastRead = new Uint8Array(0);

  async function answer(operation) {
    try {
      await ready;
      return await operation();
    } catch (problem) {
      const told = failureOf(problem);
      if (told === "pageFault") console.error("storage.js:", problem);
      return -failure[told];
    }
  }

  // What the program knows of names: set by it at start-up.
  const names = { glyphs: null, unsafe: null, lowerCase: null, lockName: null, historyExtension: ".sto" };

  const storage = {
    failure,
    ready,
    attach(told) {
      const { failure: numbers, ...rest } = told;
      Object.assign(failure, numbers);
      Object.assign(names, rest);
    },
    read: (name) => answer(async () => {
      lastRead = await files.read(name);
      return lastRead.length;
    }),
    takeRead() {
      const bytes = lastRead;
      lastRead = new Uint8Array(0);
      return bytes;
    },
    replace: (name, bytes) => answer(async () => {
      await files.replace(name, bytes);
      // A new pupil's first archive appears in the teacher's list at once.
      if (name.endsWith(archiveExtension)) refreshArchives();
      return 0;
    }),
    appendAt: (name, expectedSize, bytes) => answer(async () => ((await files.appendAt(name, expectedSize, bytes)) ? 1 : 0)),
    exists: (name) => answer(async () => ((await files.exists(name)) ? 1 : 0)),
    canReplace: (name) => answer(async () => ((await files.canReplace(name)) ? 1 : 0)),
    tryLock: (name) => answer(() => takeLock(name)),
    unlock: giveBack,
    // Where the files are now, for the page and the tests.
    place: () => files.place,
    // Keeps the folder for the next visits (none: the browser's own store) and uses it now.
    async useFolder(folder) {
      await keepFolder(folder || null);
      files = folder ? folderFiles(folder) : browserFiles;
      showPlace();
    },
  };
  Quarvento.storage = storage;

  // ---- The names of imported files, checked as the program checks them.
  function codesOf(name) {
    if (!names.glyphs) return null;
    const codes = [];
    for (const character of name) {
      const code = names.glyphs.indexOf(character.codePointAt(0));
      if (code < 0) return null;
      codes.push(code);
    }
    return codes;
  }

  function nameProblem(name) {
    const codes = codesOf(name);
    if (!names.glyphs) return "il programma non è ancora pronto: riprova tra un momento";
    if (!codes) return "contiene caratteri che il programma non usa nei nomi";
    if (name === "." || name === ".." || codes.length === 0 || codes.length > 255 || codes.some((c) => names.unsafe[c]))
      return "non è il nome di un file della cartella";
    return null;
  }

  const archiveExtension = ".rec";
  const historyOf = (archive) => archive.slice(0, -archiveExtension.length) + names.historyExtension;
  // The DSA mode's file beside the archive (pupil/dsa_mode.h), which travels with it.
  const dsaModeOf = (archive) => archive.slice(0, -archiveExtension.length) + ".dsa";
  // As the program names it (lockFileNameFor), from the letters and parts it handed over.
  const lockOf = (archive) => names.lockName.start +
    codesOf(archive).map((code) => String.fromCodePoint(names.glyphs[names.lowerCase[code]])).join("") + names.lockName.end;

  // ---- One file for an archive and its history: a zip archive whose files are stored as
  // they are, which the import takes back and every system opens.
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let bit = 0; bit < 8; ++bit) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });

  function crc32(bytes) {
    let crc = 0xffffffff;
    for (const byte of bytes) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
  }

  const zipSignature = { file: 0x04034b50, directory: 0x02014b50, end: 0x06054b50 };
  const utf8Names = 0x0800;  // the flag that says the names are UTF-8
  const stored = 0;          // the method of a file kept as it is

  // The date and time in the form zip files keep them (MS-DOS, local time).
  function dosTime(date) {
    return {
      time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
      date: ((date.getFullYear() - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
    };
  }

  // files: [{ name, bytes }] → the zip archive's bytes.
  function zipped(files, when = new Date()) {
    const { time, date } = dosTime(when);
    const parts = [], directory = [];
    let offset = 0;
    for (const { name, bytes } of files) {
      const nameBytes = new TextEncoder().encode(name);
      const header = new DataView(new ArrayBuffer(30));
      const crc = crc32(bytes);
      [[0, zipSignature.file, 4], [4, 20, 2], [6, utf8Names, 2], [8, stored, 2], [10, time, 2], [12, date, 2],
       [14, crc, 4], [18, bytes.length, 4], [22, bytes.length, 4], [26, nameBytes.length, 2], [28, 0, 2]]
        .forEach(([at, value, size]) => (size === 4 ? header.setUint32(at, value, true) : header.setUint16(at, value, true)));
      const entry = new DataView(new ArrayBuffer(46));
      [[0, zipSignature.directory, 4], [4, 20, 2], [6, 20, 2], [8, utf8Names, 2], [10, stored, 2], [12, time, 2],
       [14, date, 2], [16, crc, 4], [20, bytes.length, 4], [24, bytes.length, 4], [28, nameBytes.length, 2],
       [42, offset, 4]]
        .forEach(([at, value, size]) => (size === 4 ? entry.setUint32(at, value, true) : entry.setUint16(at, value, true)));
      parts.push(new Uint8Array(header.buffer), nameBytes, bytes);
      directory.push(new Uint8Array(entry.buffer), nameBytes);
      offset += 30 + nameBytes.length + bytes.length;
    }
    const directorySize = directory.reduce((size, part) => size + part.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, zipSignature.end, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, directorySize, true);
    end.setUint32(16, offset, true);
    const whole = new Uint8Array(offset + directorySize + 22);
    let at = 0;
    for (const part of [...parts, ...directory, new Uint8Array(end.buffer)]) {
      whole.set(part, at);
      at += part.length;
    }
    return whole;
  }

  // A zip archive's bytes → its files [{ name, bytes }]; null when it is not one this page
  // can read (damaged, cut short, or with files compressed by another program).
  function unzipped(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    let end = bytes.length - 22;
    while (end >= 0 && view.getUint32(end, true) !== zipSignature.end) --end;
    if (end < 0) return null;
    const count = view.getUint16(end + 10, true);
    let at = view.getUint32(end + 16, true);
    const files = [];
    for (let n = 0; n < count; ++n) {
      if (at + 46 > end || view.getUint32(at, true) !== zipSignature.directory) return null;
      const method = view.getUint16(at + 10, true), crc = view.getUint32(at + 16, true);
      const size = view.getUint32(at + 20, true), nameLength = view.getUint16(at + 28, true);
      const skip = nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
      const local = view.getUint32(at + 42, true);
      const name = new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength));
      at += 46 + skip;
      if (local + 30 > bytes.length || view.getUint32(local, true) !== zipSignature.file) return null;
      const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
      if (name.endsWith("/")) continue;  // a folder
      if (method !== stored || start + size > bytes.length) return null;
      const content = bytes.slice(start, start + size);
      if (crc32(content) !== crc) return null;
      files.push({ name, bytes: content });
    }
    return files;
  }

  // ---- The controls under the screen.
  const panel = {};

  function element(tag, properties, ...children) {
    const made = document.createElement(tag);
    Object.assign(made, properties);
    made.append(...children);
    return made;
  }

  function say(text) {
    if (panel.message) panel.message.textContent = text;
  }

  // Back to the program's screen, so the pupil's next keys reach it.
  function backToScreen() {
    Quarvento.keys.focusScreen();
  }

  function showPlace() {
    if (!panel.place) return;
    const inFolder = files !== browserFiles;
    panel.place.textContent = inFolder
      ? "I file degli alunni sono nella cartella «" + files.folder.name + "»."
      : "I file degli alunni sono salvati in questo browser.";
    panel.useBrowser.hidden = !inFolder;
  }

  async function chooseFolder() {
    let folder;
    try {
      folder = await window.showDirectoryPicker({ id: "quarvento", mode: "readwrite" });
    } catch (problem) {
      if (problem.name !== "AbortError") say("Non posso usare quella cartella: " + explained(problem) + ".");
      return backToScreen();
    }
    if (!restartAllowed()) {
      say("La cartella non è cambiata.");
      return backToScreen();
    }
    await storage.useFolder(folder);
    say("Cartella «" + folder.name + "» scelta: il programma riparte per usarla.");
    location.reload();
  }

  // The program starts again on the other files: what a pupil is typing now is not saved.
  function restartAllowed() {
    return window.confirm("Il programma riparte da capo per usare i nuovi file: " +
      "un esercizio in corso non viene salvato. Continuare?");
  }

  async function forgetFolder() {
    if (!restartAllowed()) return backToScreen();
    await storage.useFolder(null);
    say("Ora i file degli alunni sono salvati in questo browser: il programma riparte.");
    location.reload();
  }

  async function refreshArchives() {
    if (!panel.archives) return;
    let found = [];
    try {
      await ready;
      found = (await files.names()).filter((name) => name.endsWith(archiveExtension)).sort();
    } catch {
      say("Non riesco a leggere l'elenco degli archivi.");
    }
    const current = panel.archives.value;
    const options = found.map((name) => element("option", { value: name, textContent: name }));
    if (!options.length) options.push(element("option", { value: "", textContent: "(nessun archivio)" }));
    panel.archives.replaceChildren(...options);
    if (found.includes(current)) panel.archives.value = current;
  }

  const zipType = { description: "Archivio di Quarvento", accept: { "application/zip": [".zip"] } };

  // Saves the bytes where the teacher says, where the browser lets the page ask (Chrome,
  // Edge): answers the name saved under, or null when the teacher said no. Elsewhere the
  // browser downloads them and tells no more: answers undefined.
  async function save(name, bytes) {
    if (typeof window.showSaveFilePicker !== "function") {
      const url = URL.createObjectURL(new Blob([bytes], { type: "application/zip" }));
      const link = element("a", { href: url, download: name });
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
      return undefined;
    }
    let handle;
    try {
      handle = await window.showSaveFilePicker({ suggestedName: name, id: "quarvento-export", types: [zipType] });
    } catch (problem) {
      if (problem.name === "AbortError") return null;
      throw problem;
    }
    const writable = await handle.createWritable();
    try {
      await writable.write(new Blob([bytes]));
    } catch (problem) {
      await writable.abort().catch(() => {});
      throw problem;
    }
    await writable.close();
    return handle.name;
  }

  // The archive and its history in one zip file, and a message once the browser has
  // answered: the file is saved, or the teacher said no, or why it could not be.
  async function exportArchive() {
    if (!panel.archives.value) await refreshArchives();
    const archive = panel.archives.value;
    if (!archive) return say("Non c'è ancora nessun archivio da esportare.");
    const history = historyOf(archive), dsaMode = dsaModeOf(archive);
    const inside = [];
    for (const name of [archive, history, dsaMode]) {
      try {
        inside.push({ name, bytes: await files.read(name) });
      } catch (problem) {
        if (name === archive || problem.name !== "NotFoundError")
          return say("Non riesco a leggere " + name + ": " + explained(problem) + ". Non ho esportato nulla.");
      }
    }
    const zipName = archive.slice(0, -archiveExtension.length) + ".zip";
    const has = (name) => inside.some((file) => file.name === name);
    let what = has(history) ? "l'archivio " + archive + " e la sua storia " + history
                            : "l'archivio " + archive + " (non ha ancora una storia)";
    if (has(dsaMode)) what = what.replace(" e la sua storia", ", la sua storia") + " e la sua modalità DSA " + dsaMode;
    try {
      const savedAs = await save(zipName, zipped(inside));
      if (savedAs === null) say("Esportazione annullata: non ho salvato nulla.");
      else if (savedAs === undefined) say("Il browser scarica " + zipName + ", con " + what + ": lo trovi tra i suoi download.");
      else say("Esportato in " + savedAs + " " + what + ".");
    } catch (problem) {
      say("Non sono riuscito a salvare " + zipName + ": " + explained(problem) + ".");
    }
    backToScreen();
  }

  // Holds the archive's lock while `work` runs, as a session would; false when a session
  // (here or in another tab) has the archive open.
  async function whileLocked(archive, work) {
    const id = await takeLock(lockOf(archive));
    if (id === 0) return false;
    try {
      await work();
    } finally {
      giveBack(id);
    }
    return true;
  }

  async function importArchive(archiveFile, historyFile, dsaModeFile) {
    const archive = archiveFile.name;
    const problem = nameProblem(archive);
    if (problem) return "Non importo «" + archive + "»: " + problem + ".";
    let result = "";
    const free = await whileLocked(archive, async () => {
      if ((await files.exists(archive)) &&
          !window.confirm("L'archivio " + archive + " c'è già. Vuoi sostituirlo con quello importato?")) {
        result = "Non ho importato " + archive + ": l'archivio che c'era è rimasto com'era.";
        return;
      }
      await files.replace(archive, new Uint8Array(await archiveFile.arrayBuffer()));
      const dsaMode = dsaModeOf(archive);
      let dsaModeTold = "";
      if (dsaModeFile) {
        try {
          await files.replace(dsaMode, new Uint8Array(await dsaModeFile.arrayBuffer()));
          dsaModeTold = " Importata anche la sua modalità DSA " + dsaMode + ".";
        } catch (failed) {
          dsaModeTold = " Non ho importato la sua modalità DSA " + dsaMode + ": " + explained(failed) + ".";
        }
      } else if (await files.exists(dsaMode)) {
        dsaModeTold = " La modalità DSA " + dsaMode + " che c'era è rimasta.";
      }
      result = (await importHistory(archive, historyFile)) + dsaModeTold;
    }).catch((failed) => {
      result = "Non sono riuscito a importare " + archive + ": " + explained(failed) + ".";
      return true;
    });
    if (!free) return "Non importo " + archive + ": è aperto in una sessione. Chiudi la sessione, poi importalo di nuovo.";
    return result;
  }

  // The archive is in: its history too, where one came with it. Answers what to tell.
  async function importHistory(archive, historyFile) {
    const history = historyOf(archive);
    if (!historyFile)
      return "Importato " + archive + ((await files.exists(history)) ? " (la storia " + history + " che c'era è rimasta)." : ".");
    try {
      await files.replace(history, new Uint8Array(await historyFile.arrayBuffer()));
    } catch (failed) {
      return "Importato " + archive + ", ma non la sua storia " + history + ": " + explained(failed) + ".";
    }
    return "Importati " + archive + " e la sua storia " + history + ".";
  }

  // The files chosen, those inside an exported zip file among them; reports the zip files
  // that cannot be read.
  async function openedZips(chosen, reports) {
    const opened = [];
    for (const file of chosen) {
      if (!file.name.toLowerCase().endsWith(".zip")) {
        opened.push(file);
        continue;
      }
      const inside = unzipped(new Uint8Array(await file.arrayBuffer()));
      if (!inside) reports.push("Non importo «" + file.name + "»: non è un file esportato da Quarvento, o è danneggiato.");
      else opened.push(...inside.map(({ name, bytes }) => new File([bytes], name)));
    }
    return opened;
  }

  async function importChosen() {
    const reports = [];
    const picked = Array.from(panel.importInput.files);
    panel.importInput.value = "";
    await ready;
    const chosen = await openedZips(picked, reports);
    const archives = chosen.filter((file) => file.name.endsWith(archiveExtension));
    for (const file of chosen) {
      if (archives.includes(file) ||
          archives.some((archive) => [historyOf(archive.name), dsaModeOf(archive.name)].includes(file.name))) continue;
      reports.push("Non importo «" + file.name + "»: scegli un archivio .rec, con la sua storia " + names.historyExtension + " se c'è.");
    }
    const chosenFile = (name) => chosen.find((file) => file.name === name);
    for (const archive of archives)
      reports.push(await importArchive(archive, chosenFile(historyOf(archive.name)), chosenFile(dsaModeOf(archive.name))));
    say(reports.join(" "));
    await refreshArchives();
    backToScreen();
  }

  // After a reload the browser may want the teacher's click again before the folder is used:
  // everything waits for it, and the browser's own store is one click away.
  function askForFolder(folder) {
    const allow = element("button", { type: "button", textContent: "Consenti l'accesso alla cartella «" + folder.name + "»" });
    const instead = element("button", { type: "button", textContent: "Usa i file del browser" });
    const box = element("div", { id: "files-ask", role: "alert" },
      element("p", { textContent: "I file degli alunni sono nella cartella «" + folder.name +
        "»: il browser chiede di nuovo il permesso di usarla. Premi il pulsante qui sotto." }),
      allow, " ", instead);
    const done = (chosen) => {
      box.remove();
      document.removeEventListener("keydown", askOnKey, true);
      use(chosen);
      backToScreen();
    };
    let asking = false;
    const ask = async () => {
      if (asking) return;
      asking = true;
      let answered = "prompt";
      try {
        answered = await folder.requestPermission({ mode: "readwrite" });
      } catch {
        // a browser that wants a click, not a key: the button stays
      }
      asking = false;
      if (answered === "granted") return done(folderFiles(folder));
      box.firstChild.textContent = "Il permesso per la cartella «" + folder.name +
        "» non è stato dato: premi di nuovo il pulsante, oppure usa i file del browser.";
    };
    // A key is a gesture too: the pupil who starts typing meets the browser's question.
    const askOnKey = () => { ask(); };
    allow.addEventListener("click", ask);
    instead.addEventListener("click", async () => {
      await keepFolder(null).catch(() => {});
      done(browserFiles);
    });
    document.addEventListener("keydown", askOnKey, true);
    whenPanel(() => {
      panel.root.prepend(box);
      // The question must be seen: the teacher's folded panel opens on it.
      const folded = panel.root.closest("details");
      if (folded) folded.open = true;
    });
  }

  let panelWaiters = [];
  function whenPanel(then) {
    if (panel.root) then();
    else panelWaiters.push(then);
  }

  function buildPanel() {
    const root = document.getElementById("files");
    if (!root) return;
    panel.root = root;
    panel.place = element("p", { id: "files-place" });
    panel.useBrowser = element("button", { type: "button", id: "files-browser", textContent: "Usa i file del browser", hidden: true });
    panel.useBrowser.addEventListener("click", forgetFolder);
    const folderRow = element("p", {}, panel.place);
    if (typeof window.showDirectoryPicker === "function") {
      const choose = element("button", { type: "button", id: "files-choose", textContent: "Scegli la cartella della classe…" });
      choose.addEventListener("click", chooseFolder);
      folderRow.append(" ", choose);
    }
    folderRow.append(" ", panel.useBrowser);

    panel.archives = element("select", { id: "files-archives" });
    panel.archives.addEventListener("focus", refreshArchives);
    root.addEventListener("pointerenter", refreshArchives);
    panel.archives.addEventListener("change", backToScreen);
    panel.exportButton = element("button", { type: "button", id: "files-export", textContent: "Esporta l'archivio" });
    panel.exportButton.addEventListener("click", exportArchive);
    panel.importInput = element("input", { type: "file", id: "files-import-file", accept: ".zip,.rec,.sto,.dsa", multiple: true, hidden: true });
    panel.importInput.addEventListener("change", importChosen);
    const importButton = element("button", { type: "button", id: "files-import", textContent: "Importa un archivio" });
    importButton.addEventListener("click", () => panel.importInput.click());
    const archiveRow = element("p", {},
      element("label", {}, "Archivio: ", panel.archives), " ", panel.exportButton, " ", importButton, panel.importInput);

    panel.message = element("p", { id: "files-message", role: "status" });
    root.append(folderRow, archiveRow, panel.message);
    // Keys typed in these controls are theirs, not the program's.
    root.addEventListener("keydown", (event) => event.stopPropagation());
    showPlace();
    refreshArchives();
    for (const then of panelWaiters) then();
    panelWaiters = [];
  }

  // For the register page, which reads either of them.
  storage.sources = { browser: browserFiles, folder: folderFiles };
  // A class folder on the school's server (dav.js) takes the place of these files.
  if (Quarvento.dav && Quarvento.dav.active) return;
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", buildPanel);
  else buildPanel();
  start();
})();
