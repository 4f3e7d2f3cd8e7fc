"use strict";
// The class folder on the school's WebDAV server, named in the address
// (index.html?cartella=/classe/3b/, or a full URL): the same .rec, .sto and LIVnn.FRA files
// as the terminal programs, one request at a time. Only the requests live here; what a
// conflict or a failure means is decided in the program (web_dav_storage.cpp).
//
// What the program calls answers a number: not negative for success, the HTTP status
// negated for a failure (-1 when the address itself is no folder). A server that does not
// answer at all is asked again until it does, and the page says so meanwhile: what the
// pupil has done waits in the page and nothing is lost.
(() => {
  const Quarvento = (window.Quarvento = window.Quarvento || {});

  const given = new URLSearchParams(location.search).get("cartella");
  let folder = null;
  if (given) {
    try {
      folder = new URL(given.endsWith("/") ? given : given + "/", location.href);
      if (folder.protocol !== "http:" && folder.protocol !== "https:") folder = null;
    } catch {
      folder = null;
    }
  }
  // Another server than the site's is named with it: the class's files go where it says.
  const folderName = !folder ? "" : (folder.origin === location.origin ? "" : folder.host) + decodeURIComponent(folder.pathname);

  // The figures the benchmark and the tests read.
  const counts = { requests: 0, milliseconds: 0, byMethod: {}, lastAnswerAt: 0 };

  // ---- What the page says about the server.
  let messageBox = null;
  function say(text) {
    if (!messageBox) {
      messageBox = document.createElement("p");
      messageBox.id = "dav-message";
      messageBox.setAttribute("role", "alert");
      (document.getElementById("files") || document.body).prepend(messageBox);
    }
    messageBox.textContent = text;
    messageBox.hidden = !text;
  }

  const kAwayMessage = "Il server della scuola non risponde. Quello che hai fatto è conservato in " +
    "questa pagina e sarà inviato appena il server risponde: non chiudere la pagina.";
  const kBackMessage = "Il server della scuola risponde di nuovo: il lavoro in attesa è stato inviato.";

  function showPlace() {
    const root = document.getElementById("files");
    if (!root || document.getElementById("dav-place")) return;
    const place = document.createElement("p");
    place.id = "dav-place";
    place.textContent = "I file degli alunni sono sul server della scuola, nella cartella «" + folderName + "».";
    root.append(place);
  }

  const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

  // One request; a server that does not answer is asked again, a little less often each
  // time, up to every 5 s.
  async function request(method, url, { headers = {}, body, keepalive = false } = {}) {
    let wait = 500;
    let away = false;
    for (;;) {
      try {
        counts.requests++;
        counts.byMethod[method] = (counts.byMethod[method] || 0) + 1;
        const started = performance.now();
        const response = await fetch(url, { method, headers, body, cache: "no-store", credentials: "include", keepalive });
        counts.lastAnswerAt = performance.now();
        counts.milliseconds += counts.lastAnswerAt - started;
        if (away) say(kBackMessage);
        return response;
      } catch (problem) {
        if (keepalive) throw problem;
        away = true;
        say(kAwayMessage);
        await sleep(wait);
        wait = Math.min(5000, wait * 2);
      }
    }
  }

  // A name the server holds decomposed (a Mac wrote it) is used as the server spells it.
  const spelledOnServer = new Map();
  const urlOf = (name) => {
    const composed = name.normalize("NFC");
    return new URL(encodeURIComponent(spelledOnServer.get(composed) ?? composed), folder).href;
  };

  // ---- Listing the folder (PROPFIND): its files and folders by name, NFC.
  const kListing = '<?xml version="1.0" encoding="utf-8"?><D:propfind xmlns:D="DAV:"><D:prop>' +
    "<D:resourcetype/><D:getetag/></D:prop></D:propfind>";

  function entriesOf(xml, base) {
    const found = new Map();
    const document = new DOMParser().parseFromString(xml, "application/xml");
    for (const response of document.getElementsByTagNameNS("DAV:", "response")) {
      const href = response.getElementsByTagNameNS("DAV:", "href")[0];
      if (!href) continue;
      let path;
      try {
        path = decodeURIComponent(new URL(href.textContent.trim(), base).pathname);
      } catch {
        continue;
      }
      const collection = response.getElementsByTagNameNS("DAV:", "collection").length > 0;
      const trimmed = path.endsWith("/") ? path.slice(0, -1) : path;
      if (trimmed === decodeURIComponent(base.pathname).replace(/\/$/, "")) continue;
      const spelled = trimmed.slice(trimmed.lastIndexOf("/") + 1);
      const composed = spelled.normalize("NFC");
      if (spelled !== composed) spelledOnServer.set(composed, spelled);
      found.set(composed, { collection });
    }
    return found;
  }

  async function listing(depth = "1") {
    const response = await request("PROPFIND", folder.href, {
      headers: { Depth: depth, "Content-Type": "application/xml; charset=utf-8" },
      body: kListing,
    });
    if (response.status !== 207) return { status: response.status };
    const xml = await response.text();
    if (depth === "0") {
      const only = new DOMParser().parseFromString(xml, "application/xml");
      return { status: 207, collection: only.getElementsByTagNameNS("DAV:", "collection").length > 0 };
    }
    return { status: 207, entries: entriesOf(xml, folder) };
  }

  // ---- Versions: the ETag of each file as last read or written here.
  const versions = new Map();
  // Whether the server refuses a PUT whose If-Match fails (Apache, Nextcloud do; some small
  // servers ignore it, and are then asked with a HEAD just before).
  let putsAreConditional = true;

  const opaque = (tag) => (tag || "").replace(/^W\//, "");

  async function currentTag(url) {
    const response = await request("HEAD", url);
    if (response.status === 404) return { missing: true };
    return { status: response.status, tag: response.headers.get("ETag") };
  }

  // The strong ETag of the version last seen, for If-Match; "changed" when the file is no
  // longer that version. A weak one (Apache's, within a second of a write) is asked again.
  async function matchTag(name, url) {
    const seen = versions.get(name);
    if (!seen) return { tag: null };
    if (!seen.startsWith("W/") && putsAreConditional) return { tag: seen };
    for (let tries = 0; tries < 4; ++tries) {
      const now = await currentTag(url);
      if (now.missing || opaque(now.tag) !== opaque(seen)) return { changed: true };
      if (!now.tag.startsWith("W/")) {
        versions.set(name, now.tag);
        return { tag: now.tag };
      }
      await sleep(400);
    }
    return { changed: true };
  }

  async function learnTag(name, url, response) {
    let tag = response.headers.get("ETag");
    if (!tag) tag = (await currentTag(url)).tag;
    if (tag) versions.set(name, tag);
    else versions.delete(name);
  }

  // A PUT with If-Match on a file that is not there must fail: a server that creates it
  // ignores the condition. The file it made is taken away again.
  async function probeConditions() {
    const url = urlOf(".quarvento-prova-condizioni");
    const response = await request("PUT", url, { headers: { "If-Match": '"quarvento-nessuna"' }, body: new Uint8Array(0) });
    if (response.ok) {
      putsAreConditional = false;
      await request("DELETE", url);
    }
  }

  let lastRead = new Uint8Array(0);

  // ---- Locks: WebDAV LOCKs of 120 s, renewed every 30 s while held, given back at the end.
  const kLockSeconds = 120;
  const kRenewMs = 30000;
  const kLockBody = '<?xml version="1.0" encoding="utf-8"?><D:lockinfo xmlns:D="DAV:">' +
    "<D:lockscope><D:exclusive/></D:lockscope><D:locktype><D:write/></D:locktype>" +
    "<D:owner>Quarvento</D:owner></D:lockinfo>";
  const held = new Map();
  const releasing = new Map();
  let lastLockId = 0;

  async function lockRequest(url, token) {
    const headers = { Timeout: "Second-" + kLockSeconds, Depth: "0" };
    if (token) headers.If = "(<" + token + ">)";
    else headers["Content-Type"] = "application/xml; charset=utf-8";
    return request("LOCK", url, { headers, body: token ? undefined : kLockBody });
  }

  function tokenOf(response) {
    return (response.headers.get("Lock-Token") || "").trim().replace(/^</, "").replace(/>$/, "");
  }

  async function renew(lock) {
    const response = await lockRequest(lock.url, lock.token);
    if (response.ok || !held.has(lock.id)) return;
    // The server forgot the lock (restarted, or it expired while the computer slept): taken
    // again if nobody else has it meanwhile.
    const again = await lockRequest(lock.url, null);
    if (again.ok) {
      lock.token = tokenOf(again);
      return;
    }
    if (again.status === 423)
      say("Attenzione: l'archivio " + lock.name.replace(/^\.|\.lck$/g, "") + " è stato aperto da un altro " +
          "computer mentre questo non rispondeva. Chiudi una delle due finestre.");
  }

  async function takeLock(name) {
    await releasing.get(name);
    const url = urlOf(name);
    const response = await lockRequest(url, null);
    if (response.status === 423) return 0;
    if (!response.ok) return -response.status;
    const lock = { id: ++lastLockId, name, url, token: tokenOf(response) };
    // One renewal at a time: while the server does not answer, the one under way waits.
    lock.timer = setInterval(() => {
      if (lock.renewing) return;
      lock.renewing = renew(lock).catch(() => {}).finally(() => { lock.renewing = null; });
    }, kRenewMs);
    held.set(lock.id, lock);
    return lock.id;
  }

  function unlockRequest(lock, keepalive) {
    return request("UNLOCK", lock.url, { headers: { "Lock-Token": "<" + lock.token + ">" }, keepalive });
  }

  function giveBack(id) {
    const lock = held.get(id);
    if (!lock) return;
    held.delete(id);
    clearInterval(lock.timer);
    const released = unlockRequest(lock, false).then(() => {}, () => {});
    releasing.set(lock.name, released);
    released.then(() => { if (releasing.get(lock.name) === released) releasing.delete(lock.name); });
  }

  // A tab closed or reloaded gives its locks back at once; a crashed one lets them expire.
  window.addEventListener("pagehide", () => {
    for (const lock of held.values()) unlockRequest(lock, true).catch(() => {});
  });

  // What failed beyond the server's own statuses, by name; the program hands over the number
  // of each at start-up (web_dav_storage.cpp), told back to it negated.
  const failure = {};

  // Anything thrown here is a fault of this page: told as such, never as the server's answer.
  async function answered(operation) {
    if (!folder) return -failure.noFolder;
    try {
      return await operation();
    } catch (problem) {
      console.error("dav.js:", problem);
      return -failure.pageFault;
    }
  }

  const dav = {
    active: Boolean(given),
    folderName,
    counts,
    // Before the program starts: the folder must be a WebDAV folder the pupil may use.
    attach: (numbers) => (Object.assign(failure, numbers), answered(async () => {
      showPlace();
      const found = await listing("0");
      if (found.status !== 207) return -found.status;
      if (!found.collection) return -404;
      await probeConditions();
      return 0;
    })),
    read: (name) => answered(async () => {
      let response = await request("GET", urlOf(name));
      // Not there as composed: the listing may know it spelled otherwise.
      if (response.status === 404 && !spelledOnServer.has(name.normalize("NFC"))) {
        await listing("1");
        if (spelledOnServer.has(name.normalize("NFC"))) response = await request("GET", urlOf(name));
      }
      if (!response.ok) {
        if (response.status === 404) versions.delete(name);
        return -response.status;
      }
      lastRead = new Uint8Array(await response.arrayBuffer());
      const tag = response.headers.get("ETag");
      if (tag) versions.set(name, tag);
      return lastRead.length;
    }),
    takeRead() {
      const bytes = lastRead;
      lastRead = new Uint8Array(0);
      return bytes;
    },
    // Replaces the file only if it is still the version last seen here (or, never seen,
    // only if it is not there): failure.changed otherwise.
    replace: (name, bytes) => answered(async () => {
      const url = urlOf(name);
      const match = await matchTag(name, url);
      if (match.changed) return -failure.changed;
      const headers = match.tag ? { "If-Match": match.tag } : { "If-None-Match": "*" };
      if (!match.tag && !putsAreConditional && !(await currentTag(url)).missing) return -failure.changed;
      const response = await request("PUT", url, { headers, body: bytes });
      if (!response.ok) return -response.status;
      await learnTag(name, url, response);
      return 0;
    }),
    // 0 no such name, 1 a file, 2 a folder.
    kind: (name) => answered(async () => {
      const found = await listing("1");
      if (found.status !== 207) return -found.status;
      const entry = found.entries.get(name.normalize("NFC"));
      return entry ? (entry.collection ? 2 : 1) : 0;
    }),
    tryLock: (name) => answered(() => takeLock(name)),
    unlock: giveBack,
    // For the register: the names of the folder's files, and each file's bytes.
    async names() {
      const found = await listing("1");
      if (found.status !== 207) throw Object.assign(new Error("PROPFIND " + found.status), { status: found.status });
      return [...found.entries].filter(([, entry]) => !entry.collection).map(([name]) => name);
    },
    async bytes(name) {
      const response = await request("GET", urlOf(name));
      if (!response.ok) throw Object.assign(new Error("GET " + response.status), { status: response.status });
      return new Uint8Array(await response.arrayBuffer());
    },
  };
  Quarvento.dav = dav;
})();
