// The keyboard: keydown events become the program's keys, queued until the program takes
// them (web_device.cpp), each stamped with when it was pressed on the program's clock
// (notices.js). The program waits on wait(), a promise that settles at the next event or at
// its deadline: no polling. The keys are typed into a text field over the screen (#keys): a
// screen reader puts a text field in its forms mode by itself and passes the letters on, and
// its own key echo says each key. The field never holds text. Also the check that the
// keyboard is set to Italian.
"use strict";
window.Quarvento = window.Quarvento || {};

(() => {
  // Kinds as web_device.cpp reads them.
  const NONE = 0, CHARACTER = 1, SCAN = 2, RESIZED = 3;
  // Keys that are not characters: a control character or a PC scan code (console/key.h).
  const CONTROL = { Enter: 13, Backspace: 8, Escape: 27 };
  const TAB = 9;
  const SCAN_CODES = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
    PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
    F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
    F11: 133, F12: 134,
  };
  // Never taken from the browser, so a pupil can always reload or close the tab.
  const BROWSER_KEYS = new Set(["F5"]);

  const field = document.getElementById("keys");
  const queue = [];
  let wake = null;  // settles the promise the program awaits
  // The characters the program took since the screen last asked (its echo is not news).
  let typedSinceAsked = [];
  // Tab is the keyboard's way to the controls below the screen and back, so it is the
  // browser's, but while the program takes it (it says when); Shift+Tab always is, so
  // nobody is held in the screen.
  let tabTaken = false;

  // Where the Italian keyboard has ò à è ù ì (by KeyboardEvent.code), and what each of those
  // keys gives there, without and with Shift. Another character from one of them (";" "'"
  // "[" "\\" "=" on a keyboard set to US) means the computer's layout is not Italian.
  const ITALIAN_PLACES = { Semicolon: "òç", Quote: "à°", BracketLeft: "èé", Backslash: "ù§", Equal: "ì^" };
  let layoutTold = false;

  // The letter whose key gave another character, with that character; or null.
  function notItalian(event) {
    const italian = ITALIAN_PLACES[event.code];
    if (!italian || event.ctrlKey || event.altKey || event.metaKey || event.getModifierState("AltGraph")) return null;
    if (Array.from(event.key).length !== 1 || italian.includes(event.key)) return null;
    return { letter: italian[0], typed: event.key };
  }

  // Said once a page; the key that showed it is no error of the pupil's and reaches nothing.
  function tellLayout({ letter, typed }) {
    if (layoutTold) return;
    layoutTold = true;
    Quarvento.notices.show("layout",
      "La tastiera di questo computer non è impostata in italiano: il tasto della " + letter +
      " scrive «" + typed + "». Chiedi all'insegnante di scegliere la tastiera italiana " +
      "(in Windows: Impostazioni, Ora e lingua, Lingua; il tasto Windows con la barra " +
      "spaziatrice passa da una tastiera all'altra). Quel tasto non conta come errore. " +
      "Premi un tasto per continuare.");
  }

  // Where the browser tells the keyboard's layout (Chromium), it is checked before any key.
  if (navigator.keyboard && typeof navigator.keyboard.getLayoutMap === "function") {
    navigator.keyboard.getLayoutMap().then((layout) => {
      for (const [code, italian] of Object.entries(ITALIAN_PLACES)) {
        const given = layout.get(code);
        if (given && !italian.includes(given)) return tellLayout({ letter: italian[0], typed: given });
      }
    }).catch(() => {});
  }

  function push(kind, value, seconds) {
    queue.push({ kind, value, seconds });
    if (wake) wake();
  }

  // The key the program takes for a keydown, or null.
  function keyOf(event) {
    if (event.isComposing || event.key === "Dead") return null;
    // With Ctrl, Alt or the Command key these are the browser's (Alt+Left goes back,
    // Ctrl+PageDown to the next tab).
    const browserCombination = event.ctrlKey || event.altKey || event.metaKey;
    if (event.key === "Tab")
      return tabTaken && !event.shiftKey && !browserCombination ? { kind: CHARACTER, value: TAB } : null;
    if (event.key in CONTROL || event.key in SCAN_CODES) {
      if (browserCombination || BROWSER_KEYS.has(event.key)) return null;
      if (event.key in CONTROL) return { kind: CHARACTER, value: CONTROL[event.key] };
      return { kind: SCAN, value: SCAN_CODES[event.key] };
    }
    // One character: letters, digits, ò à ù è ì é, Shift and AltGr characters. Ctrl or
    // the Command key with a letter is the browser's (reload, close, copy); AltGr comes as
    // Ctrl+Alt on some systems and gives its character.
    const characters = Array.from(event.key);
    if (characters.length !== 1) return null;
    if ((event.ctrlKey && !event.altKey) || event.metaKey) return null;
    return { kind: CHARACTER, value: characters[0].codePointAt(0) };
  }

  // Keys typed into the page's own controls (the teacher's, the messages' buttons) are theirs.
  function forAControl(event) {
    return event.target instanceof Element && event.target.closest("#teacher, #ending, #notice") !== null;
  }

  // In the standard page the field is read-only: without a caret, whose blinking (unseen as
  // it is) would wake the page twice a second at rest. The speech page keeps it editable,
  // which is what puts a screen reader in its forms mode.
  if (field && document.body.classList.contains("standard")) field.readOnly = true;

  // Text that reaches the field all the same (a paste, an input method) is no key.
  if (field) field.addEventListener("input", () => { field.value = ""; });

  document.addEventListener("keydown", (event) => {
    const key = forAControl(event) ? null : keyOf(event);
    if (!key) return;
    event.preventDefault();
    Quarvento.sound.unlock();
    // A message over the screen goes at the first key, which does nothing more.
    if (Quarvento.notices.shown) return Quarvento.notices.dismiss();
    const wrongLayout = notItalian(event);
    if (wrongLayout) return tellLayout(wrongLayout);
    // Keys typed while the screen cannot be seen are dropped, as in a terminal.
    if (Quarvento.page.state !== "running" || Quarvento.sight.unseen) return;
    push(key.kind, key.value, Quarvento.sight.programMs(event.timeStamp) / 1000);
  });

  Quarvento.keys = {
    // The event last taken: its value and when it came (performance.now() seconds).
    taken: { kind: NONE, value: 0, seconds: 0 },

    // The next event's kind, NONE when there is none.
    take() {
      this.taken = queue.length ? queue.shift() : { kind: NONE, value: 0, seconds: 0 };
      if (this.taken.kind === CHARACTER) typedSinceAsked.push(String.fromCodePoint(this.taken.value));
      return this.taken.kind;
    },

    // The characters taken since the last call, in order.
    typedSinceAsked() {
      const typed = typedSinceAsked;
      typedSinceAsked = [];
      return typed;
    },

    // From the program: whether Tab typed in the screen is its key.
    takeTab(taken) {
      tabTaken = taken;
    },

    // The screen's field takes the focus, so that the next keys reach the program.
    focusScreen() {
      if (field) field.focus();
    },

    // Settles at the next event, or after timeoutMs (negative: only at an event).
    wait(timeoutMs) {
      if (queue.length) return Promise.resolve();
      return new Promise((resolve) => {
        let timer = null;
        wake = () => {
          wake = null;
          if (timer !== null) clearTimeout(timer);
          resolve();
        };
        if (timeoutMs >= 0) timer = setTimeout(wake, timeoutMs);
      });
    },

    // The screen was laid out anew (screen.js has drawn it); one report is enough.
    resized() {
      if (!queue.some((event) => event.kind === RESIZED)) push(RESIZED, 0, Quarvento.sight.programMs() / 1000);
    },

    // The screen can be seen again: the program's wait looks at its clock anew.
    wakeUp() {
      if (wake) wake();
    },
  };
})();
