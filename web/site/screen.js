// The console's screen in the page: 25 rows of 40 or 80 cells drawn on the canvas, scaled
// to the tab with the shape of a PC text screen kept (the same size at 40 and at 80
// columns), the cursor drawn with the cells, and the same rows as text in [data-row]
// elements (without their trailing blanks), a static list for a screen reader's own reading
// keys and for tests. In the speech page what changes is also told, row by row, in its live
// region (#speech). The program sends only the cells that changed (web_device.cpp); glyphs
// arrive as Unicode, mapped from code page 437 there.
"use strict";
window.Quarvento = window.Quarvento || {};

(() => {
  const ROWS = 25, MAX_COLUMNS = 80;
  // The PC text screen: 640 × 400 at 80 columns; at 40 the cells are twice as wide.
  const SCREEN_WIDTH = 640, SCREEN_HEIGHT = 400;
  // Below this a cell is too small to read, in device pixels at 80 columns (twice as wide
  // at 40): 480 × 300 for the whole screen. Device pixels, not CSS pixels: a pupil who zooms
  // gets the screen as large as the window allows, never a message in place of it.
  const MIN_CELL_WIDTH = 6, MIN_CELL_HEIGHT = 12;
  // A foreground of 16 or more is colour n - 16, blinking.
  const BLINKING = 16;
  // The console's 16 colours as a PC shows them (0 black, 1 blue, ... 15 bright white).
  const PALETTE = [
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
  ];

  const stage = document.getElementById("stage");
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d", { alpha: false });
  // Blinking glyphs have a canvas of their own over the screen's: a blink only hides or shows
  // it, so the screen's canvas is not drawn and sent again four times a second.
  const blinkCanvas = document.createElement("canvas");
  blinkCanvas.id = "blinking";
  blinkCanvas.setAttribute("aria-hidden", "true");
  canvas.after(blinkCanvas);
  const blinkContext = blinkCanvas.getContext("2d");
  const teacher = document.getElementById("teacher");
  const tooSmallBox = document.getElementById("too-small");
  const rowsBox = document.getElementById("rows");
  const speechBox = document.getElementById("speech");  // the speech page's only
  // Messages left in the live region: a few for a reader that looks back, not a growing page.
  const KEPT_MESSAGES = 12;
  // A screen reader starts its work on a page when the page has loaded, and forgets what its
  // live regions said before, however late it comes to that (on a busy machine a second and
  // more): what the screen shows until a while after the load is held, and then told as one
  // message. The reader has that long to say of its own the page and the field that has the
  // focus.
  const LOADED_SETTLE_MS = 3000;
  let heldMessages = [];
  window.addEventListener("load", () => setTimeout(() => {
    const held = heldMessages;
    heldMessages = null;
    if (held.length && speechBox) tell(held);
  }, LOADED_SETTLE_MS));

  // What the program last sent, cell by cell.
  const glyphs = new Uint32Array(ROWS * MAX_COLUMNS).fill(32);
  const foregrounds = new Uint8Array(ROWS * MAX_COLUMNS).fill(7);
  const backgrounds = new Uint8Array(ROWS * MAX_COLUMNS);
  let width = 80, border = 0;
  let cursor = { row: 1, column: 1, visible: false };
  // The phase of the standard screen's blinking in which blinking cells show as blanks.
  let blinkHidden = false;
  let haveScreen = false;
  // Device pixels of one cell as laid out now.
  let cellWidth = 8, cellHeight = 16;
  // The cell the cursor is drawn in (its index), or -1.
  let cursorDrawnAt = -1;

  const rowElements = [];
  for (let row = 1; row <= ROWS; ++row) {
    const element = document.createElement("li");
    element.dataset.row = String(row);
    rowsBox.appendChild(element);
    rowElements.push(element);
  }

  const FONT = '"DejaVu Sans Mono", Consolas, "Liberation Mono", "Courier New", monospace';

  // The box-drawing characters of code page 437 by their arms: up, right, down, left,
  // each 0 (none), 1 (single line) or 2 (double line). Drawn by hand, so that lines meet
  // across cells whatever the font.
  const BOX_ARMS = new Map([
    [0x2500, [0, 1, 0, 1]], [0x2502, [1, 0, 1, 0]], [0x250c, [0, 1, 1, 0]], [0x2510, [0, 0, 1, 1]],
    [0x2514, [1, 1, 0, 0]], [0x2518, [1, 0, 0, 1]], [0x251c, [1, 1, 1, 0]], [0x2524, [1, 0, 1, 1]],
    [0x252c, [0, 1, 1, 1]], [0x2534, [1, 1, 0, 1]], [0x253c, [1, 1, 1, 1]],
    [0x2550, [0, 2, 0, 2]], [0x2551, [2, 0, 2, 0]], [0x2552, [0, 2, 1, 0]], [0x2553, [0, 1, 2, 0]],
    [0x2554, [0, 2, 2, 0]], [0x2555, [0, 0, 1, 2]], [0x2556, [0, 0, 2, 1]], [0x2557, [0, 0, 2, 2]],
    [0x2558, [1, 2, 0, 0]], [0x2559, [2, 1, 0, 0]], [0x255a, [2, 2, 0, 0]], [0x255b, [1, 0, 0, 2]],
    [0x255c, [2, 0, 0, 1]], [0x255d, [2, 0, 0, 2]], [0x255e, [1, 2, 1, 0]], [0x255f, [2, 1, 2, 0]],
    [0x2560, [2, 2, 2, 0]], [0x2561, [1, 0, 1, 2]], [0x2562, [2, 0, 2, 1]], [0x2563, [2, 0, 2, 2]],
    [0x2564, [0, 2, 1, 2]], [0x2565, [0, 1, 2, 1]], [0x2566, [0, 2, 2, 2]], [0x2567, [1, 2, 0, 2]],
    [0x2568, [2, 1, 0, 1]], [0x2569, [2, 2, 0, 2]], [0x256a, [1, 2, 1, 2]], [0x256b, [2, 1, 2, 1]],
    [0x256c, [2, 2, 2, 2]],
  ]);
  const UP = 0, RIGHT = 1, DOWN = 2, LEFT = 3;

  // One arm of a box character: from the centre (or from where the arms across it meet it)
  // to the cell's edge, one line or two.
  function drawArm(pen, arms, direction, x, y) {
    const kind = arms[direction];
    if (!kind) return;
    const horizontal = direction === LEFT || direction === RIGHT;
    // Along the arm: position across the cell; `size` is the cell along the arm's axis.
    const size = horizontal ? cellWidth : cellHeight;
    const across = horizontal ? cellHeight : cellWidth;
    const thickness = Math.max(1, Math.round(horizontal ? cellHeight / 16 : cellWidth / 8));
    const otherGap = Math.max(2, Math.round(horizontal ? cellWidth / 4 : cellHeight / 8));
    const ownGap = Math.max(2, Math.round(horizontal ? cellHeight / 8 : cellWidth / 4));
    const centre = Math.floor(size / 2), middle = Math.floor(across / 2);
    // The arms across this one, on its one side and on its other.
    const sides = horizontal ? [arms[UP], arms[DOWN]] : [arms[LEFT], arms[RIGHT]];
    const toEdge = direction === RIGHT || direction === DOWN;

    // Where a line of the arm starts, measured from the centre towards the arm's edge
    // (negative: it starts beyond the centre, covering the arms across).
    function startFor(side, other) {
      if (side === 2) return otherGap;   // stops at the near line of a double arm across
      if (side === 1) return 0;          // meets a single arm across
      return other === 2 ? -otherGap : 0; // the outer line of a corner reaches round it
    }
    // A single line reaches round a double arm across on one side (╓), stops at one
    // crossing it from side to side unless it goes on beyond (╟, ╫).
    const opposite = arms[(direction + 2) % 4];
    let singleStart = 0;
    if (sides[0] === 2 && sides[1] === 2) singleStart = opposite ? 0 : otherGap;
    else if (sides[0] === 2 || sides[1] === 2) singleStart = -otherGap;
    const lines = kind === 1
      ? [{ offset: 0, start: singleStart }]
      : [{ offset: -ownGap, start: startFor(sides[0], sides[1]) },
         { offset: ownGap, start: startFor(sides[1], sides[0]) }];
    for (const line of lines) {
      // From the start to the edge, a half thickness further back so that lines join.
      const from = toEdge ? centre + line.start - Math.floor(thickness / 2) : 0;
      const to = toEdge ? size : centre - line.start + Math.ceil(thickness / 2);
      const position = middle + line.offset - Math.floor(thickness / 2);
      if (horizontal) pen.fillRect(x + from, y + position, to - from, thickness);
      else pen.fillRect(x + position, y + from, thickness, to - from);
    }
  }

  // Block elements fill their part of the cell; the shades blend the two colours.
  function drawBlock(pen, glyph, x, y) {
    const halfWidth = Math.floor(cellWidth / 2), halfHeight = Math.floor(cellHeight / 2);
    switch (glyph) {
      case 0x2588: pen.fillRect(x, y, cellWidth, cellHeight); return true;
      case 0x2580: pen.fillRect(x, y, cellWidth, halfHeight); return true;
      case 0x2584: pen.fillRect(x, y + halfHeight, cellWidth, cellHeight - halfHeight); return true;
      case 0x258c: pen.fillRect(x, y, halfWidth, cellHeight); return true;
      case 0x2590: pen.fillRect(x + halfWidth, y, cellWidth - halfWidth, cellHeight); return true;
      case 0x2591: case 0x2592: case 0x2593:
        pen.globalAlpha = (glyph - 0x2590) / 4;
        pen.fillRect(x, y, cellWidth, cellHeight);
        pen.globalAlpha = 1;
        return true;
      default: return false;
    }
  }

  // One glyph in its cell, in the colour already set: box and block characters by hand,
  // the rest from the font, squeezed or stretched to the cell's shape (setFont).
  function drawGlyph(pen, glyph, x, y) {
    const arms = BOX_ARMS.get(glyph);
    if (arms) {
      for (let direction = UP; direction <= LEFT; ++direction) drawArm(pen, arms, direction, x, y);
      return;
    }
    if (drawBlock(pen, glyph, x, y)) return;
    pen.setTransform(glyphStretch, 0, 0, 1, x + cellWidth / 2, y + cellHeight / 2);
    pen.fillText(String.fromCodePoint(glyph), 0, 0);
    pen.setTransform(1, 0, 0, 1, 0, 0);
  }

  // How much wider than the font's own the glyphs are drawn, to fill a cell.
  let glyphStretch = 1;

  // The font for cells of the present size; a canvas forgets it whenever it is resized.
  function setFont() {
    for (const pen of [context, blinkContext]) {
      pen.font = Math.round(cellHeight * 0.85) + "px " + FONT;
      pen.textAlign = "center";
      pen.textBaseline = "middle";
    }
    glyphStretch = cellWidth / context.measureText("M").width;
  }

  function blinks(index) { return foregrounds[index] >= BLINKING; }

  // The cell the cursor stands in, or -1 while it is not shown.
  function cursorIndex() {
    if (!haveScreen || !cursor.visible) return -1;
    return (cursor.row - 1) * MAX_COLUMNS + (cursor.column - 1);
  }

  // A cell's background and, unless it blinks, its glyph on the screen's canvas; a blinking
  // glyph on the canvas of blinking glyphs over it, which the blink shows and hides whole.
  function drawCell(index) {
    const row = Math.floor(index / MAX_COLUMNS), column = index % MAX_COLUMNS;
    const x = column * cellWidth, y = row * cellHeight;
    context.fillStyle = PALETTE[backgrounds[index]];
    context.fillRect(x, y, cellWidth, cellHeight);
    blinkContext.clearRect(x, y, cellWidth, cellHeight);
    const glyph = glyphs[index];
    const colour = PALETTE[foregrounds[index] % BLINKING];
    context.fillStyle = colour;
    if (glyph !== 32 && glyph !== 0xa0) {
      const pen = blinks(index) ? blinkContext : context;
      pen.fillStyle = colour;
      drawGlyph(pen, glyph, x, y);
    }
    // The PC cursor: the two bottom lines of the cell, in the cell's own colour. It stays
    // still: a blinking cursor would wake the page four times a second for nothing.
    if (index === cursorIndex()) {
      const line = Math.max(1, Math.round(cellHeight / 8));
      context.fillRect(x, y + cellHeight - line, cellWidth, line);
    }
  }

  function rowText(row) {
    let text = "";
    for (let column = 0; column < width; ++column)
      text += String.fromCodePoint(glyphs[row * MAX_COLUMNS + column]);
    return text.trimEnd();
  }

  // What a row says aloud: its words without the box lines, which are only the picture.
  function spokenText(text) {
    return text.replace(/[\u2500-\u259f]/gu, " ").replace(/\s+/gu, " ").trim();
  }

  // Whether a row's change is news: not when it only blanked cells, nor when all it shows
  // anew is the echo of keys just typed, which the reader's own key echo has said.
  function isNews(before, after, typed) {
    const was = Array.from(before), now = Array.from(after), echoes = typed.slice();
    for (let i = 0; i < Math.max(was.length, now.length); ++i) {
      const shown = now[i] ?? " ";
      if (shown === (was[i] ?? " ") || spokenText(shown) === "") continue;
      const echo = echoes.indexOf(shown);
      if (echo < 0) return true;
      echoes.splice(echo, 1);
    }
    return false;
  }

  // One message a screen shown, its rows one a line: a reader speaks a message whole and
  // in the order of its lines, while it tells the messages' own elements in the order the
  // browser reports them. A reader takes a text the same as the one just told for a double
  // report and drops it, so every other message ends with a no-break space, which it
  // trims: a wrong key typed again is told again.
  let endsWithSpace = false;
  function tell(lines) {
    if (heldMessages) {
      heldMessages.push(...lines);
      return;
    }
    endsWithSpace = !endsWithSpace;
    const message = document.createElement("p");
    message.textContent = lines.join("\n") + (endsWithSpace ? "\u00a0" : "");
    speechBox.appendChild(message);
    while (speechBox.childElementCount > KEPT_MESSAGES) speechBox.firstElementChild.remove();
  }

  // The rows' text brought up to date; in the speech page what is news is told, in screen
  // order.
  function showRowTexts(rows) {
    const typed = Quarvento.keys.typedSinceAsked();
    const news = [];
    for (const row of [...rows].sort((a, b) => a - b)) {
      const before = rowElements[row].textContent, text = rowText(row);
      if (text === before) continue;
      rowElements[row].textContent = text;
      if (isNews(before, text, typed) && spokenText(text) !== "") news.push(spokenText(text));
    }
    if (speechBox && news.length) tell(news);
  }

  // The cursor moved or showed or hid: the cells it leaves and enters are drawn again.
  function placeCursor() {
    const now = cursorIndex();
    if (now === cursorDrawnAt) return;
    const before = cursorDrawnAt;
    cursorDrawnAt = now;
    if (before >= 0) drawCell(before);
    if (now >= 0) drawCell(now);
  }

  // Said to a pupil, who may have zoomed in: what to do, and that nothing is lost.
  const TOO_SMALL_MESSAGE = "La finestra è troppo piccola per lo schermo di Quarvento. " +
    "Allarga la finestra del browser, oppure riduci lo zoom con Ctrl+0 (zero): " +
    "Quarvento riprende da dove eri.";

  // Device pixels of a cell at 80 columns for the screen fitted in an area of CSS pixels.
  function cellsFitting(areaWidth, areaHeight, ratio) {
    const scale = Math.max(0, Math.min(areaWidth / SCREEN_WIDTH, areaHeight / SCREEN_HEIGHT));
    return {
      width: Math.floor(SCREEN_WIDTH * scale * ratio / MAX_COLUMNS),
      height: Math.floor(SCREEN_HEIGHT * scale * ratio / ROWS),
      areaWidth, areaHeight,
    };
  }

  // The teacher's panel folds into a strip along the bottom or the right edge of the tab,
  // whichever leaves the larger screen (the bottom when both are alike); the screen takes
  // the rest. Zoomed in, the strip keeps its place in a margin the screen does not use.
  function placeScreen(ratio) {
    const width = stage.clientWidth, height = stage.clientHeight;
    const summary = teacher && teacher.querySelector("summary");
    const strip = summary ? parseFloat(getComputedStyle(summary).blockSize) || 0 : 0;
    const below = cellsFitting(width, height - strip, ratio);
    const beside = cellsFitting(width - strip, height, ratio);
    const side = beside.height > below.height ||
      (beside.height === below.height && beside.width > below.width);
    if (teacher) teacher.dataset.place = side ? "side" : "bottom";
    return side ? beside : below;
  }

  // Lays the screen out for the tab as it is now; true when the layout changed.
  function layOut() {
    const ratio = window.devicePixelRatio || 1;
    const fitted = placeScreen(ratio);
    const tooSmall = fitted.width < MIN_CELL_WIDTH || fitted.height < MIN_CELL_HEIGHT;
    stage.style.background = PALETTE[border];
    const changed = tooSmall !== Quarvento.screen.tooSmall;
    Quarvento.screen.tooSmall = tooSmall;
    if (changed && Quarvento.sight) Quarvento.sight.changed();
    if (tooSmall) {
      tooSmallBox.textContent = TOO_SMALL_MESSAGE;
      tooSmallBox.hidden = false;
      canvas.style.visibility = "hidden";
      showBlinkPhase();
      return true;
    }
    tooSmallBox.hidden = true;
    canvas.style.visibility = "visible";
    showBlinkPhase();
    // Whole device pixels per cell keep the glyphs sharp; the shape stays within a pixel.
    // At 40 columns a cell is two of 80, so both screens are the same size.
    const newCellWidth = fitted.width * (MAX_COLUMNS / width);
    const newCellHeight = fitted.height;
    const cssWidth = newCellWidth * width / ratio, cssHeight = newCellHeight * ROWS / ratio;
    for (const layer of [canvas, blinkCanvas]) {
      layer.style.left = Math.floor((fitted.areaWidth - cssWidth) / 2) + "px";
      layer.style.top = Math.floor((fitted.areaHeight - cssHeight) / 2) + "px";
      layer.style.width = cssWidth + "px";
      layer.style.height = cssHeight + "px";
    }
    if (Quarvento.reading) Quarvento.reading.place();
    if (!changed && newCellWidth === cellWidth && newCellHeight === cellHeight &&
        canvas.width === newCellWidth * width) {
      return false;
    }
    cellWidth = newCellWidth;
    cellHeight = newCellHeight;
    canvas.width = blinkCanvas.width = cellWidth * width;
    canvas.height = blinkCanvas.height = cellHeight * ROWS;
    setFont();
    redrawAll();
    return true;
  }

  function showBlinkPhase() {
    blinkCanvas.style.opacity = blinkHidden || Quarvento.screen.tooSmall ? "0" : "1";
  }

  function redrawAll() {
    cursorDrawnAt = cursorIndex();
    for (let row = 0; row < ROWS; ++row)
      for (let column = 0; column < width; ++column) drawCell(row * MAX_COLUMNS + column);
  }

  Quarvento.screen = {
    tooSmall: false,

    // Where the program's cursor is (1-based), as the pupil's tools and the tests read it.
    get cursor() {
      return { ...cursor };
    },

    // A row's cells (1-based) as the program last sent them, for the DSA mode's phrase rows.
    cellsOf(row) {
      const cells = [];
      for (let column = 0; column < width; ++column) {
        const index = (row - 1) * MAX_COLUMNS + column;
        cells.push({ glyph: glyphs[index], foreground: foregrounds[index] % BLINKING, background: backgrounds[index] });
      }
      return cells;
    },

    // From the program: the changed cells as groups of four (index, glyph, foreground,
    // background), then the screen's width, border colour, cursor and blink phase.
    update(cells, newWidth, newBorder, cursorRow, cursorColumn, cursorVisible, newBlinkHidden) {
      const relayout = !haveScreen || newWidth !== width || newBorder !== border;
      width = newWidth;
      border = newBorder;
      cursor = { row: cursorRow, column: cursorColumn, visible: cursorVisible };
      if (newBlinkHidden !== blinkHidden) {
        blinkHidden = newBlinkHidden;
        showBlinkPhase();
      }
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
        if (!layOut()) redrawAll();
        for (let row = 0; row < ROWS; ++row) changedRows.add(row);
      } else {
        placeCursor();
      }
      showRowTexts(changedRows);
      if (Quarvento.reading) Quarvento.reading.rowsChanged(changedRows);
      Quarvento.page.screenShown();
    },
  };

  function relayOut() {
    if (haveScreen && layOut()) Quarvento.keys.resized();
  }
  // The stage is the whole tab; the teacher's strip changes with the font, not with it.
  new ResizeObserver(relayOut).observe(stage);
  if (teacher) new ResizeObserver(relayOut).observe(teacher.querySelector("summary"));
  // A window moved to a screen of other pixels (a laptop's and a projector's) may not
  // resize: its pixel ratio is watched too, so that the glyphs stay sharp.
  function watchPixelRatio() {
    matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)")
      .addEventListener("change", () => { relayOut(); watchPixelRatio(); }, { once: true });
  }
  watchPixelRatio();
})();
