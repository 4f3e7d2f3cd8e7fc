// The console's screen in the page: 25 rows of 40 or 80 cells drawn on the canvas, scaled
// to the tab with the shape of a PC text screen kept, and the same rows as text in
// [data-row] elements for screen readers and tests. The program sends only the cells that
// changed (web_device.cpp); glyphs arrive as Unicode, mapped from code page 437 there.
"use strict";
window.Quarvento = window.Quarvento || {};

(() => {
  const ROWS = 25, MAX_COLUMNS = 80;
  // The PC text screen: 640 × 400 at 80 columns; at 40 the cells are twice as wide.
  const SCREEN_WIDTH = 640, SCREEN_HEIGHT = 400;
  // Below this a cell is too small to read (CSS pixels): 480 × 300 for the whole screen.
  const MIN_CELL_HEIGHT = 12, MIN_SCREEN_WIDTH = 480;
  // The console's 16 colours as a PC shows them (0 black, 1 blue, ... 15 bright white).
  const PALETTE = [
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
  ];

  const stage = document.getElementById("stage");
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d", { alpha: false });
  const cursorBox = document.getElementById("cursor");
  const tooSmallBox = document.getElementById("too-small");
  const rowsBox = document.getElementById("rows");

  // What the program last sent, cell by cell.
  const glyphs = new Uint32Array(ROWS * MAX_COLUMNS).fill(32);
  const foregrounds = new Uint8Array(ROWS * MAX_COLUMNS).fill(7);
  const backgrounds = new Uint8Array(ROWS * MAX_COLUMNS);
  let width = 80, border = 0;
  let cursor = { row: 1, column: 1, visible: false };
  let haveScreen = false;
  // Device pixels of one cell as laid out now.
  let cellWidth = 8, cellHeight = 16;

  const rowElements = [];
  for (let row = 1; row <= ROWS; ++row) {
    const element = document.createElement("div");
    element.dataset.row = String(row);
    rowsBox.appendChild(element);
    rowElements.push(element);
  }

  const FONT = '"DejaVu Sans Mono", Consolas, "Liberation Mono", "Courier New", monospace';

  // One glyph in its cell, the font squeezed or stretched to the cell's shape.
  function drawGlyph(glyph, x, y) {
    const size = cellHeight * 0.85;
    context.save();
    context.font = size + "px " + FONT;
    context.textAlign = "center";
    context.textBaseline = "middle";
    context.translate(x + cellWidth / 2, y + cellHeight / 2);
    context.scale(cellWidth / (size * 0.6), 1);
    context.fillText(String.fromCodePoint(glyph), 0, 0);
    context.restore();
  }

  function drawCell(index) {
    const row = Math.floor(index / MAX_COLUMNS), column = index % MAX_COLUMNS;
    const x = column * cellWidth, y = row * cellHeight;
    context.fillStyle = PALETTE[backgrounds[index]];
    context.fillRect(x, y, cellWidth, cellHeight);
    const glyph = glyphs[index];
    if (glyph === 32 || glyph === 0xa0) return;
    context.fillStyle = PALETTE[foregrounds[index]];
    drawGlyph(glyph, x, y);
  }

  function rowText(row) {
    let text = "";
    for (let column = 0; column < width; ++column)
      text += String.fromCodePoint(glyphs[row * MAX_COLUMNS + column]);
    return text;
  }

  function placeCursor() {
    if (!haveScreen || !cursor.visible || Quarvento.screen.tooSmall) {
      cursorBox.style.display = "none";
      cursorBox.classList.remove("on");
      return;
    }
    const ratio = window.devicePixelRatio || 1;
    const index = (cursor.row - 1) * MAX_COLUMNS + (cursor.column - 1);
    // The PC cursor: the two bottom lines of the cell, in the cell's own colour.
    const line = Math.max(1, Math.round(cellHeight / 8));
    cursorBox.style.left = (canvas.offsetLeft + (cursor.column - 1) * cellWidth / ratio) + "px";
    cursorBox.style.top = (canvas.offsetTop + (cursor.row * cellHeight - line) / ratio) + "px";
    cursorBox.style.width = (cellWidth / ratio) + "px";
    cursorBox.style.height = (line / ratio) + "px";
    cursorBox.style.background = PALETTE[foregrounds[index]];
    cursorBox.style.display = "block";
    // Restarted at every move, so the cursor shows at once where it went.
    cursorBox.classList.remove("on");
    void cursorBox.offsetWidth;
    cursorBox.classList.add("on");
  }

  function tooSmallMessage(columnsNow, rowsNow) {
    return "La finestra è troppo piccola per Quarvento: servono almeno " + width +
      " colonne e " + ROWS + " righe, ora ne ha " + columnsNow + " e " + rowsNow +
      ". Allarga la finestra e il programma riprende da dove era.";
  }

  // Lays the screen out for the tab as it is now; true when the layout changed.
  function layOut() {
    const ratio = window.devicePixelRatio || 1;
    const available = { width: stage.clientWidth, height: stage.clientHeight };
    const minCellWidth = MIN_SCREEN_WIDTH / width;
    const tooSmall = available.width < MIN_SCREEN_WIDTH || available.height < MIN_CELL_HEIGHT * ROWS;
    stage.style.background = PALETTE[border];
    const changed = tooSmall !== Quarvento.screen.tooSmall;
    Quarvento.screen.tooSmall = tooSmall;
    if (tooSmall) {
      tooSmallBox.textContent = tooSmallMessage(Math.floor(available.width / minCellWidth),
                                                Math.floor(available.height / MIN_CELL_HEIGHT));
      tooSmallBox.hidden = false;
      canvas.style.visibility = "hidden";
      placeCursor();
      return true;
    }
    tooSmallBox.hidden = true;
    canvas.style.visibility = "visible";
    // Whole device pixels per cell keep the glyphs sharp; the shape stays within a pixel.
    const scale = Math.min(available.width / SCREEN_WIDTH, available.height / SCREEN_HEIGHT);
    const newCellWidth = Math.max(1, Math.floor(SCREEN_WIDTH * scale * ratio / width));
    const newCellHeight = Math.max(1, Math.floor(SCREEN_HEIGHT * scale * ratio / ROWS));
    const cssWidth = newCellWidth * width / ratio, cssHeight = newCellHeight * ROWS / ratio;
    canvas.style.left = Math.floor((available.width - cssWidth) / 2) + "px";
    canvas.style.top = Math.floor((available.height - cssHeight) / 2) + "px";
    canvas.style.width = cssWidth + "px";
    canvas.style.height = cssHeight + "px";
    if (!changed && newCellWidth === cellWidth && newCellHeight === cellHeight &&
        canvas.width === newCellWidth * width) {
      placeCursor();
      return false;
    }
    cellWidth = newCellWidth;
    cellHeight = newCellHeight;
    canvas.width = cellWidth * width;
    canvas.height = cellHeight * ROWS;
    redrawAll();
    return true;
  }

  function redrawAll() {
    for (let row = 0; row < ROWS; ++row)
      for (let column = 0; column < width; ++column) drawCell(row * MAX_COLUMNS + column);
    placeCursor();
  }

  Quarvento.screen = {
    tooSmall: false,

    // From the program: the changed cells as groups of four (index, glyph, foreground,
    // background), then the screen's width, border colour and cursor.
    update(cells, newWidth, newBorder, cursorRow, cursorColumn, cursorVisible) {
      const relayout = !haveScreen || newWidth !== width || newBorder !== border;
      width = newWidth;
      border = newBorder;
      cursor = { row: cursorRow, column: cursorColumn, visible: cursorVisible };
      const changedRows = new Set();
      for (let i = 0; i < cells.length; i += 4) {
        const index = cells[i];
        glyphs[index] = cells[i + 1];
        foregrounds[index] = cells[i + 2];
        backgrounds[index] = cells[i + 3];
        changedRows.add(Math.floor(index / MAX_COLUMNS));
        if (!relayout) drawCell(index);
      }
      haveScreen = true;
      if (relayout) {
        layOut();
        redrawAll();
        for (let row = 0; row < ROWS; ++row) changedRows.add(row);
      } else {
        placeCursor();
      }
      for (const row of changedRows) rowElements[row].textContent = rowText(row);
      Quarvento.page.screenShown();
    },
  };

  window.addEventListener("resize", () => {
    if (!haveScreen) return;
    if (layOut()) Quarvento.keys.resized();
  });
})();
