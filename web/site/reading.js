// The DSA mode's phrase rows (web_device.cpp, setReadingRows): while the pupil types a
// phrase, its model, the copy and the wrong-key sign are laid out anew over the top of the
// screen, larger and spaced, in OpenDyslexic (bundled with the site), on the background the
// pupil chose in the preferences; the word being typed, which the program draws reversed on
// the model, stands out as a highlight. The canvas below keeps its cells. Also the line
// that shows what the voice would say where the browser cannot say it (voice.js).
"use strict";
window.Quarvento = window.Quarvento || {};

(() => {
  const ROWS = 25;
  // The rows the box covers at least: the phrase's, above the keyboard's picture.
  const COVERED_ROWS = 6;
  // The model's colours as the program draws them: blue on white, the word being typed
  // white on blue (console/colours.h).
  const BLUE = 1;
  const SIGN = "^";
  const SAID_AFTER_PHRASE_MS = 2500;

  const box = document.getElementById("reading");
  const canvas = document.getElementById("screen");
  const stage = document.getElementById("stage");
  const modelLine = document.getElementById("reading-model");
  const copyLine = document.getElementById("reading-copy");
  const saidLine = document.getElementById("reading-said");
  let modelRow = 0;

  // The cells of a row from column 2, where the phrase and its copy start, to the last
  // that is not blank.
  function cellsFrom(row) {
    const cells = Quarvento.screen.cellsOf(row).slice(1);
    while (cells.length && /\s/u.test(String.fromCodePoint(cells.at(-1).glyph))) cells.pop();
    return cells;
  }

  const textOf = (cells) => cells.map((cell) => String.fromCodePoint(cell.glyph)).join("");

  // The model in runs: plain text, and the reversed word in a <mark>.
  function showModel() {
    const cells = cellsFrom(modelRow);
    const parts = [];
    let run = [], marked = false;
    const flush = () => {
      if (!run.length) return;
      const text = textOf(run);
      parts.push(marked ? Object.assign(document.createElement("mark"), { textContent: text }) : text);
      run = [];
    };
    for (const cell of cells) {
      const isMarked = cell.background === BLUE;
      if (isMarked !== marked) {
        flush();
        marked = isMarked;
      }
      run.push(cell);
    }
    flush();
    modelLine.replaceChildren(...parts);
  }

  // The copy, with the wrong-key sign where the program shows it under the copy's end.
  function showCopy() {
    const copy = textOf(cellsFrom(modelRow + 1));
    const signAt = textOf(cellsFrom(modelRow + 2)).indexOf(SIGN);
    const parts = [signAt >= 0 ? copy.padEnd(signAt, " ").slice(0, signAt) : copy];
    if (signAt >= 0) {
      const sign = Object.assign(document.createElement("span"), { className: "reading-sign", textContent: SIGN });
      sign.setAttribute("aria-label", "tasto sbagliato");
      parts.push(sign);
    }
    copyLine.replaceChildren(...parts);
  }

  // Over the canvas's top rows, as wide as it; the text a size larger than its rows. The
  // voice's line over the bottom rows, which the phrase leaves blank.
  function place() {
    const rowHeight = canvas.offsetHeight / ROWS;
    const fontSize = Math.max(12, rowHeight * 1.2) + "px";
    const across = { left: canvas.offsetLeft + "px", width: canvas.offsetWidth + "px", fontSize };
    Object.assign(box.style, across, { top: canvas.offsetTop + "px", minHeight: rowHeight * COVERED_ROWS + "px" });
    Object.assign(saidLine.style, across, { bottom: stage.clientHeight - canvas.offsetTop - canvas.offsetHeight + "px" });
  }

  function render() {
    if (!modelRow) return;
    showModel();
    showCopy();
  }

  Quarvento.reading = {
    // From the program: the model's row (0: none now) and the background chosen.
    setRows(row, background) {
      modelRow = row;
      box.hidden = !row;
      if (row) {
        box.dataset.background = saidLine.dataset.background = background;
        showSaid("");
      } else {
        // The last word, said as the phrase ends, stays a while for the pupil to read.
        setTimeout(() => { if (!modelRow) showSaid(""); }, SAID_AFTER_PHRASE_MS);
      }
      place();
      render();
    },

    // From the screen: the rows (0-based) whose cells changed.
    rowsChanged(rows) {
      if (!modelRow) return;
      for (let row = modelRow - 1; row <= modelRow + 1; ++row) {
        if (rows.has(row)) return render();
      }
    },

    place,
    showSaid,
  };

  // What the voice could not say; empty hides the line.
  function showSaid(text) {
    saidLine.textContent = text ? "Voce: " + text : "";
    saidLine.hidden = !text;
    place();
  }
})();
