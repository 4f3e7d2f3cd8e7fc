"use strict";
// The teacher's register in the browser: the archives (.rec), histories (.sto), DSA modes (.dsa), class list
// and goal (elenco.txt, obiettivo.txt) of the class folder on the school's server
// (registro.html?cartella=...), of this browser, or of a folder chosen here, read by the
// register's own code (quarvento_registro.wasm) into the same table as quarvento --registro.
// It only reads: nothing is written to the class's files.
(() => {
  const Quarvento = (window.Quarvento = window.Quarvento || {});
  const byId = (id) => document.getElementById(id);
  const say = (text) => { byId("registro-messaggio").textContent = text; };

  const dav = Quarvento.dav;
  const storage = Quarvento.storage;
  const sources = {
    server: dav.active ? {
      shownName: dav.folderName,
      place: "sul server della scuola, nella cartella «" + dav.folderName + "»",
      names: () => dav.names(),
      read: (name) => dav.bytes(name),
    } : null,
    browser: {
      shownName: "questo browser",
      place: "in questo browser",
      names: () => storage.sources.browser.names(),
      read: (name) => storage.sources.browser.read(name),
    },
  };
  let source = sources.server || sources.browser;

  function folderSource(handle) {
    const files = storage.sources.folder(handle);
    return { shownName: handle.name, place: "nella cartella «" + handle.name + "»", names: () => files.names(), read: (name) => files.read(name) };
  }

  // The register's own words for what went wrong, by what the server answered.
  function explained(problem) {
    switch (problem && problem.status) {
      case 401:
      case 403: return "il server della scuola non permette di leggere la cartella: chiedi il nome utente e la password della classe";
      case 404: return "la cartella della classe non c'è sul server della scuola";
      case 405:
      case 501: return "la cartella non è una cartella WebDAV del server della scuola: chiedi al tecnico";
      default: return problem && problem.status ? "il server della scuola ha risposto con l'errore " + problem.status
        : "i file non si possono leggere (" + String(problem && problem.message || problem) + ")";
    }
  }

  // What the register reads of a folder: archives, histories, the DSA mode's files (a pupil
  // of the mode is shown by accuracy, with no speed), the class list and its goal.
  const kRead = /(\.(rec|sto|dsa)|^elenco\.txt|^obiettivo\.txt)$/i;

  let runtimeReady;
  const ready = new Promise((resolve) => { runtimeReady = resolve; });
  let built = { text: "", sheet: "", page: "" };
  let building = 0;
  let resolveBuild;

  const register = {
    state: "loading",
    // The figures the tests read: the table as text, and how many pupils it holds.
    text: () => built.text,
    built(text, sheet, page) {
      built = { text, sheet, page };
      resolveBuild(true);
    },
    // For a folder handle got otherwise (the tests use the origin's private folder).
    useFolder(handle) {
      source = folderSource(handle);
      return build();
    },
    failed(reason) {
      say("Il registro non si può fare: " + reason + ".");
      resolveBuild(false);
    },
  };
  Quarvento.registro = register;

  async function build() {
    const run = ++building;
    register.state = "loading";
    byId("registro-fonte").textContent = "Gli archivi degli alunni " + source.place + ".";
    say("Leggo gli archivi degli alunni…");
    let names;
    const files = [];
    try {
      names = (await source.names()).filter((name) => kRead.test(name)).sort();
      for (const name of names) files.push([name, await source.read(name)]);
    } catch (problem) {
      if (run !== building) return;
      register.state = "failed";
      return say("Non riesco a leggere gli archivi: " + explained(problem) + ".");
    }
    await ready;
    if (run !== building) return;
    const folder = "/classe-" + run;
    Module.FS.mkdir(folder);
    for (const [name, bytes] of files) Module.FS.writeFile(folder + "/" + name, bytes);
    const done = new Promise((resolve) => { resolveBuild = resolve; });
    Module.ccall("quarvento_build_register", null, ["string", "string"], [folder, source.shownName]);
    const succeeded = await done;
    for (const [name] of files) Module.FS.unlink(folder + "/" + name);
    Module.FS.rmdir(folder);
    register.state = succeeded ? "shown" : "failed";
    if (!succeeded) return;
    byId("registro-tabella").srcdoc = built.page;
    const pupils = files.filter(([name]) => /\.rec$/i.test(name)).length;
    say(pupils ? "Archivi letti: " + pupils + "." : "In questa cartella non c'è ancora nessun archivio.");
    byId("registro-csv").disabled = byId("registro-pagina").disabled = false;
  }

  function fileStem() {
    return "registro-" + (source.shownName.replace(/[\\/:*?"<>|\s]+/g, "-").replace(/^-+|-+$/g, "") || "classe");
  }

  function download(name, text, type) {
    const url = URL.createObjectURL(new Blob([text], { type }));
    const link = Object.assign(document.createElement("a"), { href: url, download: name });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  byId("registro-aggiorna").addEventListener("click", build);
  byId("registro-csv").addEventListener("click", () => download(fileStem() + ".csv", built.sheet, "text/csv;charset=utf-8"));
  byId("registro-pagina").addEventListener("click", () => download(fileStem() + ".html", built.page, "text/html;charset=utf-8"));
  if (!dav.active) {
    const browserButton = byId("registro-browser");
    browserButton.hidden = false;
    browserButton.addEventListener("click", () => { source = sources.browser; build(); });
    if (typeof window.showDirectoryPicker === "function") {
      const folderButton = byId("registro-cartella");
      folderButton.hidden = false;
      folderButton.addEventListener("click", async () => {
        let handle;
        try {
          handle = await window.showDirectoryPicker({ id: "quarvento", mode: "read" });
        } catch (problem) {
          if (problem.name !== "AbortError") say("Non posso usare quella cartella: " + problem.message);
          return;
        }
        source = folderSource(handle);
        build();
      });
    }
  }

  // The module of the register (quarvento_registro.js reads this global).
  window.Module = {
    onRuntimeInitialized: runtimeReady,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => say("Il registro non può funzionare in questo browser (" + String(what) + ")."),
  };
  build();
})();
