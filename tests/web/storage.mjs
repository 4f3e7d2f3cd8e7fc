// The browser storage in headless chromium: the program's WebStorage with web/site/storage.js,
// driven through the probe page, and the whole program of build-web/site (scripts/web.sh);
// run through tests/web/storage.sh, which builds the probe page first.
// Checks what the files hold afterwards, in IndexedDB and in a real folder (the origin's
// private file system stands in for the class folder a teacher would choose).
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { launchChromium, reportOutcomes } from "./browser.mjs";
import { ItalianKeyboard } from "./italian_keys.mjs";
import { serveSite } from "./serve.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const probeSite = resolve(here, "../../build-web/storage-probe");
const programSite = resolve(here, "../../build-web/site");
const cp437 = (text) => Array.from(text, (c) => c.charCodeAt(0));  // test names are written as codes
const bytes = (...parts) => parts.flatMap((part) => (typeof part === "string" ? cp437(part) : part));
const allCodes = Array.from({ length: 256 }, (_, code) => code);

function same(actual, expected, what) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${what}: got ${a.slice(0, 300)}, expected ${e.slice(0, 300)}`);
}

// ---- The browser, its pages, and the probe's commands.
const { server, origin } = await serveSite(probeSite);
// An origin of its own: a store of its own.
const { server: programServer, origin: programOrigin } = await serveSite(programSite);
const chromium = await launchChromium({ profilePrefix: "quarvento-storage-", options: { protocolTimeout: 60000 } });
const { browser } = chromium;
const userData = chromium.profile;
const downloads = join(userData, "downloads");

async function openProbe(at = origin, beforeLoad = async () => {}) {
  const page = await browser.newPage();
  page.on("pageerror", (problem) => console.error("page error:", problem.message));
  await beforeLoad(page);
  await page.goto(at + "/");
  await page.waitForFunction(() => window.storageProbe?.started === true, { timeout: 30000 });
  return page;
}

async function reload(page) {
  await page.reload();
  await page.waitForFunction(() => window.storageProbe?.started === true, { timeout: 30000 });
}

// Runs a storage call in the program: { error, bytes } (the error number, 0 for none).
function run(page, command, ...values) {
  return page.evaluate((c, v) => window.storageProbe.run(c, ...v), command, values);
}
const text = (answer) => String.fromCharCode(...answer.bytes);

async function useFolder(page, name) {
  await page.evaluate(async (folderName) => {
    const root = await navigator.storage.getDirectory();
    await Quarvento.storage.useFolder(folderName ? await root.getDirectoryHandle(folderName, { create: true }) : null);
  }, name);
}

// The bytes of a file of the private folder, read without the program; null when missing.
function folderFile(page, folder, name) {
  return page.evaluate(async (folderName, fileName) => {
    try {
      const root = await navigator.storage.getDirectory();
      const file = await (await (await root.getDirectoryHandle(folderName)).getFileHandle(fileName)).getFile();
      return Array.from(new Uint8Array(await file.arrayBuffer()));
    } catch {
      return null;
    }
  }, folder, name);
}

// The names (UTF-8 keys) and bytes of the site's IndexedDB store of files, read without the program.
function databaseFiles(page) {
  return page.evaluate(() => new Promise((done, failed) => {
    const request = indexedDB.open("quarvento");
    request.onerror = () => failed(request.error);
    request.onsuccess = () => {
      const store = request.result.transaction("files").objectStore("files");
      const found = {};
      const cursor = store.openCursor();
      cursor.onsuccess = () => {
        if (!cursor.result) return done(found);
        found[cursor.result.key] = Array.from(cursor.result.value);
        cursor.result.continue();
      };
    };
  }));
}

// ---- The checks.
const checks = [];
const check = (name, body) => checks.push({ name, body });

const giulia = "Giulia\x95.rec";  // ò in code page 437
const everyByte = bytes(allCodes, "\r\n", "fine\r\n");

check("a replaced file comes back byte for byte after a reload, under the terminal programs' name", async () => {
  const page = await openProbe();
  same(await run(page, "replace", cp437(giulia), everyByte), { error: 0, bytes: [] }, "replace");
  await reload(page);
  same(await run(page, "read", cp437(giulia)), { error: 0, bytes: everyByte }, "read after reload");
  same((await databaseFiles(page))["Giuliaò.rec"], everyByte, "stored under its UTF-8 name");
  same(text(await run(page, "exists", cp437(giulia))), "1", "exists");
  same((await run(page, "read", cp437("Nessuno.rec"))).error, 53, "a missing file");
  same(text(await run(page, "exists", cp437("Nessuno.rec"))), "0", "a missing file exists");
  await page.close();
});

// The old content (null: no file), what is appended, the file and size after.
const appendCases = [
  [null, "a\r\n", "a\r\n"],
  ["", "a\r\n", "a\r\n"],
  ["riga\r\n", "b\r\n", "riga\r\nb\r\n"],
  ["riga tronca", "b\r\n", "riga tronca\r\nb\r\n"],
  ["riga\r", "b\r\n", "riga\r\r\nb\r\n"],
];

async function checkAppends(page, readBack) {
  for (const [old, added, after] of appendCases) {
    const name = cp437("Storia.sto");
    if (old === null) await readBack.remove(page, "Storia.sto");
    else same((await run(page, "replace", name, old)).error, 0, "replace before append");
    const answer = await run(page, "append", name, added, cp437(giulia));
    same({ error: answer.error, size: text(answer) }, { error: 0, size: String(after.length) }, `append to ${JSON.stringify(old)}`);
    same(await readBack.bytes(page, "Storia.sto"), cp437(after), `file after appending to ${JSON.stringify(old)}`);
  }
}

check("append puts a line end after a cut-short last line, in the browser's store", async () => {
  const page = await openProbe();
  await checkAppends(page, {
    remove: (p, name) => p.evaluate((n) => new Promise((done) => {
      const request = indexedDB.open("quarvento");
      request.onsuccess = () => {
        const transaction = request.result.transaction("files", "readwrite");
        transaction.objectStore("files").delete(n);
        transaction.oncomplete = done;
      };
    }), name),
    bytes: async (p, name) => (await databaseFiles(p))[name],
  });
  await page.close();
});

// The storage contract's table (tests/support/storage_contract.cpp), as the terminal
// programs' storages run it in ctest: in the browser's store, then in a folder. The store has
// no folders and nothing read-only: those cases, and only those, are skipped there.
for (const [place, folder, skipped] of [
  ["the browser's store", null, ["a folder in a file's place is 75", "a read-only folder takes no new file, with 70"]],
  ["a folder", "contratto", []],
]) {
  check(`the storage contract, in ${place}`, async () => {
    const page = await openProbe();
    await useFolder(page, folder);
    const lines = text(await run(page, "contract")).split("\n").filter(Boolean).map((line) => line.split("\t"));
    await useFolder(page, null);
    await page.close();
    for (const [result, name, message] of lines) console.log(`  contract in ${place}: ${result} - ${name}${message ? ": " + message : ""}`);
    const failed = lines.filter(([result]) => result === "failed");
    if (failed.length) throw new Error(failed.map(([, name, message]) => `${name}: ${message}`).join("\n"));
    same(lines.filter(([result]) => result === "skipped").map(([, name]) => name), skipped, "cases skipped");
    if (!lines.length || lines.some((line) => line.length !== 3)) throw new Error(`no report of the cases: ${JSON.stringify(lines)}`);
  });
}

check("names that leave the folder are refused with error 64", async () => {
  const page = await openProbe();
  for (const name of ["../fuori.rec", "a/b.rec", "a\\b.rec", "..", ".", "", "a\x01.rec"]) {
    same((await run(page, "replace", cp437(name), "x")).error, 64, `replace ${JSON.stringify(name)}`);
    same((await run(page, "read", cp437(name))).error, 64, `read ${JSON.stringify(name)}`);
    same((await run(page, "append", cp437("ok.sto"), "x", cp437(name))).error, 64, `append like ${JSON.stringify(name)}`);
    same((await run(page, "lock", cp437(name))).error, 64, `lock ${JSON.stringify(name)}`);
    same(text(await run(page, "canReplace", cp437(name))), "0", `canReplace ${JSON.stringify(name)}`);
  }
  same(Object.keys(await databaseFiles(page)).filter((k) => k.includes("fuori") || k.includes("b.rec")), [], "nothing written");
  await page.close();
});

// Over plain http a school's server is no secure context, and the browser has no Web Locks.
for (const [how, withoutWebLocks] of [["with Web Locks", false], ["without Web Locks", true]]) {
  check(`two tabs share one lock, as two programs on one folder (${how})`, async () => {
    const prepare = async (blank) => {
      if (withoutWebLocks) await blank.evaluateOnNewDocument(() => {
        Object.defineProperty(Navigator.prototype, "locks", { get: () => undefined });
      });
    };
    const first = await openProbe(origin, prepare);
    const second = await openProbe(origin, prepare);
    same(await first.evaluate(() => navigator.locks === undefined), withoutWebLocks, "Web Locks there or not");
    const lock = cp437("Giulia.rec");
    const taken = text(await run(first, "lock", lock));
    if (!(Number(taken) > 0)) throw new Error(`first tab got no lock: ${taken}`);
    same(text(await run(second, "lock", lock)), "0", "second tab while the first holds it");
    same(text(await run(first, "lock", lock)), "0", "the same tab asking twice");
    same(Number(text(await run(second, "lock", cp437("Marco.rec")))) > 0, true, "another archive's lock");
    const again = text(await run(first, "relock", lock, taken));
    same(Number(again) > 0, true, "taken again at once by the tab that gave it back");
    same(text(await run(second, "lock", lock)), "0", "second tab while the first holds it again");
    // Two tabs asking at the same moment: one of them gets it.
    const both = await Promise.all([run(first, "lock", cp437("Anna.rec")), run(second, "lock", cp437("ANNA.rec"))]);
    same(both.map(text).filter((id) => id !== "0").length, 1, "one of two asking at once");
    await first.close();
    let after = "0";
    for (let tries = 0; tries < 50 && after === "0"; ++tries) {
      await new Promise((done) => setTimeout(done, 100));
      after = text(await run(second, "lock", lock));
    }
    same(Number(after) > 0, true, "free once the first tab is closed");
    await second.close();
  });
}

check("a full quota is error 61 and leaves the old file as it was, in the store and in a folder", async () => {
  // An origin of its own, whose quota is set before anything is written (the browser keeps
  // what it learnt of the quota once a database has been written).
  const small = origin.replace("127.0.0.1", "localhost");
  let session;
  const page = await openProbe(small, async (blank) => {
    session = await blank.createCDPSession();
    await session.send("Storage.overrideQuotaForOrigin", { origin: small, quotaSize: 1024 * 1024 });
  });
  const name = cp437("Pieno.rec");
  try {
    for (const folder of [null, "piena"]) {
      await useFolder(page, folder);
      same((await run(page, "replace", name, "vecchio\r\n")).error, 0, `small file in ${folder}`);
      const big = { random: 1536 * 1024 };
      same((await run(page, "replace", name, big)).error, 61, `replace beyond the quota in ${folder}`);
      same((await run(page, "append", name, big, name)).error, 61, `append beyond the quota in ${folder}`);
      same(await run(page, "read", name), { error: 0, bytes: cp437("vecchio\r\n") }, `old file in ${folder}`);
    }
    await useFolder(page, null);
  } finally {
    await session.send("Storage.overrideQuotaForOrigin", { origin: small });
  }
  await page.close();
});

check("in a folder: real files with the terminal programs' names, kept after a reload", async () => {
  const page = await openProbe();
  await useFolder(page, "classe");
  same(await page.evaluate(() => Quarvento.storage.place()), "cartella classe", "place");
  same((await run(page, "replace", cp437(giulia), everyByte)).error, 0, "replace");
  same(await folderFile(page, "classe", "Giuliaò.rec"), everyByte, "the real file");
  same((await run(page, "replace", cp437(giulia), "corto\r\n")).error, 0, "shorter replace");
  same(await folderFile(page, "classe", "Giuliaò.rec"), cp437("corto\r\n"), "the real file, shorter");
  same((await run(page, "replace", cp437("LIV01.FRA"), "frase\r\n")).error, 0, "lesson file");
  same(await folderFile(page, "classe", "LIV01.FRA"), cp437("frase\r\n"), "the lesson file");
  same((await databaseFiles(page))["LIV01.FRA"], undefined, "nothing in the browser's store");
  await reload(page);
  same(await page.evaluate(() => Quarvento.storage.ready.then(() => Quarvento.storage.place())), "cartella classe", "place after reload");
  same(await run(page, "read", cp437(giulia)), { error: 0, bytes: cp437("corto\r\n") }, "read after reload");
  await checkAppends(page, {
    remove: (p, name) => p.evaluate(async (n) => {
      const root = await navigator.storage.getDirectory();
      await (await root.getDirectoryHandle("classe")).removeEntry(n).catch(() => {});
    }, name),
    bytes: (p, name) => folderFile(p, "classe", name),
  });
  await useFolder(page, null);
  await page.close();
});

check("in a folder: a folder in a file's place is 75, a refused write 70, a vanished folder 76", async () => {
  const page = await openProbe();
  await useFolder(page, "prove");
  await page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    await (await root.getDirectoryHandle("prove")).getDirectoryHandle("Cartella.rec", { create: true });
  });
  const folderName = cp437("Cartella.rec");
  same((await run(page, "replace", folderName, "x")).error, 75, "replace a folder");
  same((await run(page, "read", folderName)).error, 75, "read a folder");
  same(text(await run(page, "exists", folderName)), "1", "a folder exists");
  same(text(await run(page, "canReplace", folderName)), "0", "a folder cannot be replaced");

  const name = cp437("Marco.rec");
  same((await run(page, "replace", name, "prima\r\n")).error, 0, "first write");
  await page.evaluate(() => {
    window.realCreateWritable = FileSystemFileHandle.prototype.createWritable;
    FileSystemFileHandle.prototype.createWritable = () => Promise.reject(new DOMException("no", "NotAllowedError"));
  });
  same((await run(page, "replace", name, "dopo\r\n")).error, 70, "replace refused by the browser");
  same((await run(page, "append", name, "dopo\r\n", name)).error, 70, "append refused by the browser");
  await page.evaluate(() => { FileSystemFileHandle.prototype.createWritable = window.realCreateWritable; });
  same(await folderFile(page, "prove", "Marco.rec"), cp437("prima\r\n"), "the file after refusals");

  await page.evaluate(async () => (await navigator.storage.getDirectory()).removeEntry("prove", { recursive: true }));
  same((await run(page, "replace", name, "x")).error, 76, "replace in a vanished folder");
  same((await run(page, "append", name, "x", name)).error, 76, "append in a vanished folder");
  same((await run(page, "read", name)).error, 53, "read in a vanished folder");
  await useFolder(page, null);
  await page.close();
});

check("in a folder: a name the browser refuses is 64, a fault of the page itself 57 and told on the console", async () => {
  const page = await openProbe();
  const told = [];
  page.on("console", (message) => { if (message.type() === "error") told.push(message.text()); });
  await useFolder(page, "guasti");
  const name = cp437("Marco.rec");
  same((await run(page, "replace", name, "prima\r\n")).error, 0, "first write");
  await page.evaluate(() => {
    window.realGetFileHandle = FileSystemDirectoryHandle.prototype.getFileHandle;
    FileSystemDirectoryHandle.prototype.getFileHandle = () => Promise.reject(new TypeError("Name is not allowed."));
  });
  for (const command of ["read", "replace"]) {
    const answer = await run(page, command, name, "x");
    same(answer.error, 64, `${command} of a name the browser refuses`);
  }
  // A handle without the calls the page expects: a fault of storage.js, not of the name.
  await page.evaluate(() => { FileSystemDirectoryHandle.prototype.getFileHandle = async () => ({}); });
  for (const command of ["read", "replace"]) {
    const answer = await run(page, command, name, "x");
    same(answer.error, 57, `${command} when the page itself fails`);
    if (!text(answer).includes("errore interno della pagina")) throw new Error(`${command}: ${text(answer)}`);
  }
  if (!told.some((line) => line.includes("storage.js"))) throw new Error(`nothing on the console: ${told}`);
  await page.evaluate(() => { FileSystemDirectoryHandle.prototype.getFileHandle = window.realGetFileHandle; });
  same(await folderFile(page, "guasti", "Marco.rec"), cp437("prima\r\n"), "the file after the failures");
  await useFolder(page, null);
  await page.close();
});

// A zip file as Python's own zipfile module reads it: { name: bytes }; or made by it.
function zipByPython(command, file, files = {}, method = "ZIP_STORED") {
  const script = command === "read"
    ? "import json,sys,zipfile\nz=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None\n" +
      "print(json.dumps({i.filename: list(z.read(i)) for i in z.infolist()}))"
    : "import json,sys,zipfile\nfiles=json.loads(sys.argv[2]); method=getattr(zipfile, sys.argv[3])\n" +
      "with zipfile.ZipFile(sys.argv[1], 'w', method) as z:\n  [z.writestr(n, bytes(b)) for n, b in files.items()]";
  const made = spawnSync("python3", ["-c", script, file, JSON.stringify(files), method], { encoding: "utf8" });
  if (made.status !== 0) throw new Error(`zipfile: ${made.stderr}`);
  return command === "read" ? JSON.parse(made.stdout) : null;
}

check("export: one zip file with the archive and its history, told once the browser has answered; the import takes it back", async () => {
  const page = await openProbe();
  const archive = bytes("Marco\r\n", [0x85, 0x8a, 0x95, 0x97], "\r\n");
  const history = bytes("storia\r\n");
  await run(page, "replace", cp437("Marco.rec"), archive);
  await run(page, "replace", cp437("Marco.sto"), history);
  await page.focus("#files-archives");
  await page.waitForFunction(() => [...document.querySelectorAll("#files-archives option")].some((o) => o.value === "Marco.rec"));
  await page.select("#files-archives", "Marco.rec");
  const message = () => page.$eval("#files-message", (m) => m.textContent);
  // The export's answer: the message, once it changes.
  const exported = async () => {
    const changed = page.evaluate(() => new Promise((done) => {
      new MutationObserver((_, observer) => { observer.disconnect(); done(); })
        .observe(document.getElementById("files-message"), { childList: true, characterData: true, subtree: true });
    }));
    await page.click("#files-export");
    await changed;
    return message();
  };

  // Where the browser asks where to save, the teacher's answer: a file of the origin's
  // private folder, or no.
  await page.evaluate(() => {
    window.saveAnswer = "save";
    window.showSaveFilePicker = async ({ suggestedName }) => {
      if (window.saveAnswer === "no") throw new DOMException("no", "AbortError");
      window.savedName = suggestedName;
      return (await navigator.storage.getDirectory()).getFileHandle("esportato " + suggestedName, { create: true });
    };
  });
  same(await exported(), "Esportato in esportato Marco.zip l'archivio Marco.rec e la sua storia Marco.sto.", "export message");
  const saved = await page.evaluate(async () => Array.from(new Uint8Array(await (await (await
    (await navigator.storage.getDirectory()).getFileHandle("esportato Marco.zip")).getFile()).arrayBuffer())));
  same(await page.evaluate(() => window.savedName), "Marco.zip", "the name offered");
  const zipFile = join(userData, "Marco.zip");
  writeFileSync(zipFile, Buffer.from(saved));
  same(zipByPython("read", zipFile), { "Marco.rec": archive, "Marco.sto": history }, "the zip file's content");
  await page.evaluate(() => { window.saveAnswer = "no"; });
  same(await exported(), "Esportazione annullata: non ho salvato nulla.", "export refused by the teacher");

  // Where the browser cannot be asked, it downloads the file.
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await page.evaluate(() => { delete window.showSaveFilePicker; });
  same(await exported(), "Il browser scarica Marco.zip, con l'archivio Marco.rec e la sua storia Marco.sto: lo trovi tra i suoi download.",
    "export message of a download");
  const downloaded = join(downloads, "Marco.zip");
  for (let tries = 0; tries < 100 && !existsSync(downloaded); ++tries) await new Promise((done) => setTimeout(done, 100));
  same(zipByPython("read", downloaded), { "Marco.rec": archive, "Marco.sto": history }, "the downloaded zip file's content");
  rmSync(downloaded);
  await page.evaluate(() => new Promise((done, failed) => {
    const opened = indexedDB.open("quarvento");
    opened.onsuccess = () => {
      const transaction = opened.result.transaction("files", "readwrite");
      transaction.objectStore("files").delete("Marco.sto");
      transaction.oncomplete = () => { opened.result.close(); done(); };
      transaction.onerror = () => failed(transaction.error);
    };
    opened.onerror = () => failed(opened.error);
  }));
  same(await exported(), "Il browser scarica Marco.zip, con l'archivio Marco.rec (non ha ancora una storia): lo trovi tra i suoi download.",
    "export of an archive without a history");
  await run(page, "replace", cp437("Marco.sto"), history);

  const chosen = join(userData, "chosen");
  rmSync(chosen, { recursive: true, force: true });
  const choose = async (files) => {
    const paths = [];
    for (const [name, content] of Object.entries(files)) {
      const path = join(chosen, String(paths.length), name);
      rmSync(dirname(path), { recursive: true, force: true });
      mkdirSync(dirname(path), { recursive: true });
      writeFileSync(path, Buffer.from(content));
      paths.push(path);
    }
    const input = await page.$("#files-import-file");
    const changed = page.evaluate(() => new Promise((done) => {
      const message = document.getElementById("files-message");
      new MutationObserver((_, observer) => { observer.disconnect(); done(); }).observe(message, { childList: true, characterData: true, subtree: true });
    }));
    await input.uploadFile(...paths);
    await changed;
    return page.$eval("#files-message", (m) => m.textContent);
  };
  let answerDialog = "dismiss";
  page.on("dialog", (dialog) => (answerDialog === "accept" ? dialog.accept() : dialog.dismiss()));

  const newer = bytes("Marco nuovo\r\n");
  same(await choose({ "Marco.rec": newer }), "Non ho importato Marco.rec: l'archivio che c'era è rimasto com'era.", "import declined");
  same(text(await run(page, "read", cp437("Marco.rec"))), "Marco\r\n\x85\x8a\x95\x97\r\n", "archive after the declined import");
  answerDialog = "accept";
  same(await choose({ "Marco.rec": newer, "Marco.sto": bytes("nuova\r\n") }), "Importati Marco.rec e la sua storia Marco.sto.", "import accepted");
  same(await run(page, "read", cp437("Marco.rec")), { error: 0, bytes: newer }, "imported archive");
  same(text(await run(page, "read", cp437("Marco.sto"))), "nuova\r\n", "imported history");
  same(await choose({ "Lucìa.rec": bytes("Lucia\r\n") }), "Importato Lucìa.rec.", "a name with an accented letter");
  same((await run(page, "read", cp437("Luc\x8da.rec"))).error, 0, "found under its code page name");

  // The lock a session of MARCO holds is the one of Marco.rec.
  const held = text(await run(page, "lock", cp437("MARCO.rec")));
  same(await choose({ "Marco.rec": bytes("altro\r\n") }),
    "Non importo Marco.rec: è aperto in una sessione. Chiudi la sessione, poi importalo di nuovo.", "import of an open archive");
  same(await run(page, "read", cp437("Marco.rec")), { error: 0, bytes: newer }, "open archive untouched");
  await run(page, "unlock", held);

  same(await choose({ "Euro€.rec": "x" }), "Non importo «Euro€.rec»: contiene caratteri che il programma non usa nei nomi.", "a name outside the code page");
  same(await choose({ "Ma☺rco.rec": "x" }), "Non importo «Ma☺rco.rec»: non è il nome di un file della cartella.", "code 1 in a name");
  same(await choose({ "a\\b.rec": "x" }), "Non importo «a\\b.rec»: non è il nome di un file della cartella.", "a backslash in a name");
  same(await choose({ "Solo.sto": "x" }), "Non importo «Solo.sto»: scegli un archivio .rec, con la sua storia .sto se c'è.", "a history alone");
  same((await run(page, "exists", cp437("Solo.sto"))).bytes, cp437("0"), "lone history not stored");

  // The exported zip file comes back whole; so does one made elsewhere with its files
  // stored as they are; a compressed or damaged one is refused.
  answerDialog = "accept";
  same(await choose({ "Marco.zip": saved }), "Importati Marco.rec e la sua storia Marco.sto.", "the exported zip file imported");
  same(await run(page, "read", cp437("Marco.rec")), { error: 0, bytes: archive }, "archive from the zip file");
  same(await run(page, "read", cp437("Marco.sto")), { error: 0, bytes: history }, "history from the zip file");
  const elsewhere = join(userData, "altrove.zip");
  zipByPython("write", elsewhere, { "Piera.rec": bytes("Piera\r\n"), "Piera.sto": bytes("sua\r\n") }, "ZIP_STORED");
  same(await choose({ "altrove.zip": readFileSync(elsewhere) }), "Importati Piera.rec e la sua storia Piera.sto.", "a stored zip file made elsewhere");
  zipByPython("write", elsewhere, { "Piera.rec": bytes("Piera\r\n".repeat(20)) }, "ZIP_DEFLATED");
  same(await choose({ "compresso.zip": readFileSync(elsewhere) }),
    "Non importo «compresso.zip»: non è un file esportato da Quarvento, o è danneggiato.", "a compressed zip file");
  const damaged = saved.slice();
  damaged[40] ^= 0xff;  // inside the archive's bytes: the check sum tells
  same(await choose({ "rotto.zip": damaged }),
    "Non importo «rotto.zip»: non è un file esportato da Quarvento, o è danneggiato.", "a damaged zip file");
  same(await run(page, "read", cp437("Marco.rec")), { error: 0, bytes: archive }, "archive after the damaged zip file");
  await page.close();
});

check("the chosen folder: picked once, kept across reloads, and asked for again with a button when the browser wants it", async () => {
  // The picker and the browser's question stand in for the teacher's clicks; the folder is a
  // real one of the origin's private file system.
  const page = await openProbe(origin, (blank) => blank.evaluateOnNewDocument(() => {
    window.showDirectoryPicker = async () => (await navigator.storage.getDirectory()).getDirectoryHandle("scelta", { create: true });
    if (sessionStorage.getItem("ask")) {
      FileSystemHandle.prototype.queryPermission = async () => "prompt";
      FileSystemHandle.prototype.requestPermission = async () => sessionStorage.getItem("ask");
    }
  }));
  await page.evaluate(() => Quarvento.storage.ready);
  same(await page.$eval("#files-place", (p) => p.textContent), "I file degli alunni sono salvati in questo browser.", "place at first");
  let restart = "dismiss";
  page.on("dialog", (dialog) => dialog[restart]());
  await page.click("#files-choose");
  await page.waitForFunction(() => document.getElementById("files-message").textContent === "La cartella non è cambiata.");
  same(await page.evaluate(() => Quarvento.storage.place()), "browser", "place after a restart declined");
  restart = "accept";
  await Promise.all([page.waitForNavigation(), page.click("#files-choose")]);
  await page.waitForFunction(() => window.storageProbe?.started === true);
  same(await page.$eval("#files-place", (p) => p.textContent), "I file degli alunni sono nella cartella «scelta».", "place after choosing");
  same((await run(page, "replace", cp437("Anna.rec"), "anna\r\n")).error, 0, "a file in the chosen folder");
  same(await folderFile(page, "scelta", "Anna.rec"), cp437("anna\r\n"), "the real file");

  // After a reload the browser asks again: the teacher's first answer is no, then yes.
  await page.evaluate(() => sessionStorage.setItem("ask", "denied"));
  await reload(page);
  const asked = await page.$eval("#files-ask", (box) => box.textContent);
  if (!asked.includes("il browser chiede di nuovo il permesso")) throw new Error(`no question: ${asked}`);
  const waiting = run(page, "read", cp437("Anna.rec"));
  const early = await Promise.race([waiting, new Promise((done) => setTimeout(() => done("waiting"), 500))]);
  same(early, "waiting", "a read before the answer");
  await page.click("#files-ask button");
  await page.waitForFunction(() => document.querySelector("#files-ask p").textContent.includes("non è stato dato"));
  await page.evaluate(() => sessionStorage.setItem("ask", "granted"));
  await page.click("#files-ask button");
  same(await waiting, { error: 0, bytes: cp437("anna\r\n") }, "the read once allowed");
  same(await page.$("#files-ask"), null, "question gone");

  // Or the browser's own store instead: the folder is forgotten.
  await reload(page);
  await page.click("#files-ask button:nth-of-type(2)");
  same((await run(page, "read", cp437("Anna.rec"))).error, 53, "not in the browser's store");
  await page.evaluate(() => sessionStorage.removeItem("ask"));
  await reload(page);
  same(await page.evaluate(() => Quarvento.storage.ready.then(() => Quarvento.storage.place())), "browser", "place after forgetting");
  await page.close();
});

// ---- The whole program, as a pupil meets it.
async function openProgram() {
  const page = await browser.newPage();
  page.on("pageerror", (problem) => console.error("page error:", problem.message));
  await page.goto(programOrigin + "/index.html");
  await waitForScreen(page, "Come ti chiami?");
  return page;
}

async function waitForScreen(page, wanted) {
  try {
    await page.waitForFunction((w) => [...document.querySelectorAll("[data-row]")].some((row) => row.textContent.includes(w)),
      { timeout: 20000, polling: 100 }, wanted);
  } catch {
    const rows = await page.$$eval("[data-row]", (all) => all.map((row) => row.textContent.trimEnd()).join("\n"));
    throw new Error(`"${wanted}" never shown; the screen:\n${rows}`);
  }
}

async function typeName(page, name) {
  await page.keyboard.type(name);
  await waitForScreen(page, `Come ti chiami? ${name}`);
  await page.keyboard.press("Enter");
}

check("the program: an archive made in one tab is found after a reload, and another tab is told it is open", async () => {
  const first = await openProgram();
  await typeName(first, "Giulia");
  await waitForScreen(first, "Vuoi aprirne uno nuovo? (s/n)");
  await first.keyboard.type("s");
  await waitForScreen(first, "E-Fine lavoro");
  same(Object.keys(await databaseFiles(first)).includes("Giulia.rec"), true, "the archive in the store");

  const second = await openProgram();
  await typeName(second, "Giulia");
  await waitForScreen(second, "aperto in un'altra");
  await second.keyboard.press("Enter");
  await waitForScreen(second, "Come ti chiami?");

  // A pupil types in the tab in front: a hidden tab's program stands still.
  await first.bringToFront();
  await first.reload();
  await waitForScreen(first, "Come ti chiami?");
  await typeName(first, "Giulia");
  await waitForScreen(first, "E-Fine lavoro");
  const rows = await first.$$eval("[data-row]", (all) => all.map((row) => row.textContent).join("\n"));
  same(rows.includes("Non esiste un archivio"), false, "no new-archive question after the reload");
  await first.close();
  await second.close();
});

check("the program in a folder: the archive of Nicolò is the real file Nicolò.rec", async () => {
  const page = await openProgram();
  await page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    await Quarvento.storage.useFolder(await root.getDirectoryHandle("classe-vera", { create: true }));
  });
  await page.reload();
  await waitForScreen(page, "Come ti chiami?");
  const keyboard = new ItalianKeyboard(await page.createCDPSession());
  await keyboard.type("Nicolò");
  await waitForScreen(page, "Come ti chiami? Nicolò");
  await keyboard.press("Enter");
  await waitForScreen(page, "Vuoi aprirne uno nuovo? (s/n)");
  await keyboard.type("s");
  await waitForScreen(page, "E-Fine lavoro");
  const archive = await folderFile(page, "classe-vera", "Nicolò.rec");
  if (!archive) throw new Error("no Nicolò.rec in the folder");
  same(String.fromCharCode(...archive).split("\r\n")[0], '0,"        ",0,0', "the new archive's first line");
  same(Object.keys(await databaseFiles(page)).includes("Nicolò.rec"), false, "not in the browser's store");
  await page.close();
});

check("the program: an error of the page after start-up is shown on the page, with a way to start again", async () => {
  const page = await browser.newPage();
  await page.goto(programOrigin + "/index.html");
  await waitForScreen(page, "Come ti chiami?");
  // From a script of the page itself, as its own code would fail.
  await page.addScriptTag({ content: "setTimeout(() => { throw new Error(\"guasto di prova\"); });" });
  await page.waitForFunction(() => Quarvento.page.state === "failed", { timeout: 10000 });
  same(await page.$eval("#ending", (box) => box.hidden), false, "the ending shown");
  const report = await page.$eval("#ending-report", (box) => box.textContent);
  if (!report.includes("guasto di prova")) throw new Error(`the report: ${report}`);
  await page.close();
});

// ---- Run them all, as ctest would report them.
const suiteStarted = performance.now();
const outcomes = [];
const selected = process.argv[2] ? checks.filter((c) => c.name.includes(process.argv[2])) : checks;
for (const { name, body } of selected) {
  const started = performance.now();
  try {
    await body();
    outcomes.push({ title: name, passed: true, seconds: (performance.now() - started) / 1000 });
  } catch (problem) {
    outcomes.push({ title: name, passed: false, seconds: (performance.now() - started) / 1000,
                    message: problem.stack || problem });
  }
}
await chromium.close();
server.close();
programServer.close();
const passed = reportOutcomes([{ prefix: "web storage: ", outcomes }], suiteStarted);
process.exit(passed ? 0 : 1);
