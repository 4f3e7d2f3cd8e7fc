// The page around the program: its state for whoever watches (tests, benchmarks), the
// end or failure of the program with a way to start again, and the emscripten module.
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
    // Keys go to the document whatever has the focus, but a screen reader passes them on
    // only to an application that has it.
    if (!document.activeElement || document.activeElement === document.body)
      document.getElementById("screen").focus();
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

// The emscripten module (quarvento.js reads this global). A failure of the runtime itself
// (the wasm missing, out of memory) ends on the page like the program's own failures.
var Module = {
  print(text) { console.log(text); },
  printErr(text) { console.warn(text); },
  onAbort(what) {
    Quarvento.page.programEnded("failed",
      "Quarvento non può continuare in questo browser (" + String(what) + ").");
  },
};
