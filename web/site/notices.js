// What stands between the pupil and the screen: a message over it (a device without a
// keyboard, a keyboard not set to Italian, the page back after being hidden), and the
// program's clock, which stands still while the screen cannot be seen (the tab hidden or
// too small, a message over it), so that a phrase's time leaves that time out.
"use strict";
window.Quarvento = window.Quarvento || {};

(() => {
  const box = document.getElementById("notice");
  const text = document.getElementById("notice-text");
  const close = document.getElementById("notice-close");

  // Hidden at least this long, the pupil is told on coming back that the time was left out.
  const TOLD_AFTER_HIDDEN_MS = 1000;

  let shown = null;        // the kind of the message over the screen, or null
  let unseenMs = 0;        // time the screen could not be seen, before unseenSince
  let unseenSince = null;  // performance.now() since when it cannot be seen, or null
  let hiddenSince = document.hidden ? performance.now() : null;

  function screenUnseen() {
    return document.hidden || shown !== null || !!(Quarvento.screen && Quarvento.screen.tooSmall);
  }

  // To be called whenever one of the things screenUnseen() reads may have changed.
  function sightChanged() {
    const now = performance.now();
    const unseen = screenUnseen();
    if (unseen && unseenSince === null) unseenSince = now;
    if (!unseen && unseenSince !== null) {
      unseenMs += now - unseenSince;
      unseenSince = null;
      if (Quarvento.keys) Quarvento.keys.wakeUp();
    }
  }

  Quarvento.sight = {
    // The program's clock in milliseconds: performance.now() (or an event's timeStamp)
    // without the time the screen could not be seen.
    programMs(at = performance.now()) {
      const stillUnseen = unseenSince !== null && at > unseenSince ? at - unseenSince : 0;
      return at - unseenMs - stillUnseen;
    },
    get unseen() { return screenUnseen(); },
    changed: sightChanged,
  };

  function dismiss() {
    if (shown === null) return;
    shown = null;
    box.hidden = true;
    sightChanged();
    if (document.activeElement === close && Quarvento.keys) Quarvento.keys.focusScreen();
  }

  Quarvento.notices = {
    // The kind of message over the screen ("keyboard", "layout", "hidden"), or null.
    get shown() { return shown; },

    // Covers the screen with the message until a key or the button takes it away.
    show(kind, message) {
      shown = kind;
      text.textContent = message;
      box.hidden = false;
      sightChanged();
    },

    dismiss,
  };

  close.addEventListener("click", dismiss);

  // A phone or a tablet without a keyboard: nothing could type here. A keyboard plugged in
  // later takes the message away with its first key.
  const touchOnly = matchMedia("(any-pointer: coarse)").matches && !matchMedia("(any-pointer: fine)").matches;
  if (touchOnly) {
    Quarvento.notices.show("keyboard",
      "Quarvento si usa con la tastiera, e questo dispositivo non ne ha una. " +
      "Usa un computer con la tastiera, oppure collega una tastiera a questo dispositivo " +
      "e premi un suo tasto.");
  }

  document.addEventListener("visibilitychange", () => {
    const now = performance.now();
    if (document.hidden) {
      hiddenSince = now;
    } else if (hiddenSince !== null) {
      const hiddenMs = now - hiddenSince;
      hiddenSince = null;
      const running = Quarvento.page && Quarvento.page.state === "running";
      if (running && hiddenMs >= TOLD_AFTER_HIDDEN_MS && shown === null) {
        Quarvento.notices.show("hidden",
          "Mentre la pagina era nascosta Quarvento si è fermato ad aspettarti: " +
          "quel tempo non conta nella velocità dell'esercizio. Premi un tasto per continuare.");
      }
    }
    sightChanged();
  });
})();
