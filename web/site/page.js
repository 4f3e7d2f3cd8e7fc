// The page around the program: its state for whoever watches (tests, benchmarks), the
// end or failure of the program with a way to start again, the emscripten module, and the
// site kept by the browser for the visits without a network (sw.js).
"use strict";
window.Quarvento = window.Quarvento || {};

Quarvento.page = {
  // "loading" until the first screen, then "running", then "ended" or "failed".
  state: "loading",
  // performance.now() when the first screen was shown: the time to the title.
  firstScreenAt: null,

  screenShown() {
    if (this.state !== "loading") return;
    this.state = "running";
    this.firstScreenAt = performance.now();
    document.getElementById("loading").hidden = true;
    // Keys go to the program from anywhere but the controls, but a screen reader passes
    // them on only to the field that has the focus.
    if (!document.activeElement || document.activeElement === document.body) Quarvento.keys.focusScreen();
  },

  // The program has returned ("ended") or stopped on an error ("failed", with its report).
  programEnded(state, report) {
    if (this.state === "ended" || this.state === "failed") return;
    this.state = state;
    document.getElementById("loading").hidden = true;
    document.getElementById("ending-message").textContent = state === "ended"
      ? "Quarvento è terminato. Arrivederci!"
      : "Quarvento si è fermato per un errore.";
    const shownReport = document.getElementById("ending-report");
    shownReport.textContent = report || "";
    shownReport.hidden = !report;
    document.getElementById("ending").hidden = false;
    document.getElementById("restart").focus();
  },
};

document.getElementById("restart").addEventListener("click", () => location.reload());

// The page for a USB stick (quarvento-chiavetta.html) holds the program itself, and runs
// from the file; the site's other pages need a web server.
const selfContained = !!(window.QuarventoPage && window.QuarventoPage.selfContained);
const openedAsFile = location.protocol === "file:" && !selfContained;

// Until the first screen, any error means the program could not start: said on the page
// rather than a page that stays at "loading" for ever. Starting again would only fail the
// same way, and the teacher's files have no program to work with.
function failedToStart(what) {
  if (Quarvento.page.state !== "loading") return;
  Quarvento.page.programEnded("failed", openedAsFile
    ? "Questa pagina non parte aperta come file: il browser non le lascia caricare il programma. " +
      "Per usare Quarvento da una chiavetta USB, senza server, apri invece il file " +
      (window.QuarventoPage && window.QuarventoPage.variant === "speech" ? "quarventos-chiavetta.html" : "quarvento-chiavetta.html") +
      ", che contiene tutto il programma: l'insegnante lo scarica dal pannello della pagina " +
      "quando la apre dal sito."
    : "Quarvento non è riuscito a partire in questo browser (" + what + ").");
  document.getElementById("restart").hidden = openedAsFile;
  const teacher = document.getElementById("teacher");
  if (teacher) teacher.hidden = true;
}
// Later, an error the page did not handle leaves the program in a state nobody knows: the
// pupil is told so and offered to start again, rather than a screen that no longer answers.
function failed(what) {
  if (Quarvento.page.state === "loading") return failedToStart(what);
  Quarvento.page.programEnded("failed", "Quarvento si è fermato per un errore della pagina (" + what + ").");
}
window.addEventListener("error", (event) => {
  // Said by the browser of a resize it handles itself: nothing has failed.
  if (String(event.message).includes("ResizeObserver loop")) return;
  failed(event.message);
});
window.addEventListener("unhandledrejection", (event) => failed(String(event.reason)));
// A page opened as a file cannot fetch the wasm in most browsers, and they do not always
// say so: it is said at once, and the program is not started under the message.
if (openedAsFile) failedToStart("file");

// The links to the site's other pages lead nowhere from a USB stick.
if (selfContained) {
  for (const id of ["pages", "other-page"]) document.getElementById(id)?.remove();
  // The font's licence is a file of the site: its name stays, as the style's comment has it.
  const licence = document.querySelector("#credits a");
  if (licence) licence.replaceWith(licence.textContent);
}

// After a first visit the browser keeps the site, and the page opens without the network.
if ("serviceWorker" in navigator && !selfContained && location.protocol !== "file:") {
  window.addEventListener("load", () => {
    navigator.serviceWorker.register("sw.js").catch((problem) => console.warn("sw.js: " + problem));
  });
}

// The emscripten module (quarvento.js reads this global). A failure of the runtime itself
// (the wasm missing, out of memory) ends on the page like the program's own failures.
var Module = {
  noInitialRun: openedAsFile,
  print(text) { console.log(text); },
  printErr(text) { console.warn(text); },
  onAbort(what) {
    if (Quarvento.page.state === "loading") failedToStart(String(what));
    else Quarvento.page.programEnded("failed",
      "Quarvento non può continuare in questo browser (" + String(what) + ").");
  },
};
