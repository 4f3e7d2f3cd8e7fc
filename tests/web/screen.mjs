// The program's screen as the page gives it in text: the 25 `data-row` elements, read the way
// a pupil sees them (rows and columns counted from 1, as the console counts them).

export class ScreenText {
  // `at`: since when the page's rows have been as read, on the page's clock
  // (performance.now()); when they changed before the suite first looked, when read.
  constructor(rows, at = null) {
    this.rows = rows;
    this.at = at;
  }

  // `cells` characters of a row from `column` (the rest of the row when 0).
  text(row, column = 1, cells = 0) {
    const characters = [...(this.rows[row - 1] ?? '')];
    const end = cells ? column - 1 + cells : characters.length;
    return characters.slice(column - 1, end).join('').padEnd(cells, ' ');
  }

  // The whole row without its trailing blanks.
  line(row) {
    return (this.rows[row - 1] ?? '').replace(/\s+$/u, '');
  }

  includes(text) {
    return this.rows.some((row) => row.includes(text));
  }

  toString() {
    return this.rows.map((row, index) => `${String(index + 1).padStart(2)}|${row.replace(/\s+$/u, '')}`).join('\n');
  }
}

// In the page: the rows' texts, at once when `before` is null, else once they differ from
// `before` or after `waitMs`.
function rowsOfThePage(before, waitMs) {
  const box = document.getElementById('rows');
  // When the rows last changed: a reading held up on a busy machine still tells when the
  // screen became what it reads.
  if (box && !window.screenRowsChanged) {
    const changes = (window.screenRowsChanged = { at: null });
    new MutationObserver(() => { changes.at = performance.now(); })
      .observe(box, { childList: true, characterData: true, subtree: true });
  }
  const read = () => {
    const rows = [];
    for (let row = 1; row <= 25; ++row) {
      rows.push(document.querySelector(`#rows [data-row="${row}"]`)?.textContent ?? '');
    }
    return { rows, at: window.screenRowsChanged?.at ?? performance.now() };
  };
  const changed = ({ rows }) => rows.some((row, index) => row !== before[index]);
  const now = read();
  if (!before || !box || changed(now)) return now;
  return new Promise((done) => {
    const finish = (screen = read()) => {
      observer.disconnect();
      clearTimeout(timer);
      done(screen);
    };
    const observer = new MutationObserver(() => {
      const screen = read();
      if (changed(screen)) finish(screen);
    });
    observer.observe(box, { childList: true, characterData: true, subtree: true });
    const timer = setTimeout(() => finish(), waitMs);
  });
}

export async function readScreen(page) {
  const { rows, at } = await page.evaluate(rowsOfThePage, null, 0);
  return new ScreenText(rows, at);
}

// How long a wait on the screen goes without reading it while nothing changes: what else the
// wait checks (the page's errors, its own deadline) is seen at least this often.
export const kScreenRecheckMs = 250;

// The screen once its rows differ from `previous` (a ScreenText; none: at once), or as it is
// after `ms`. Waits on the screen read it when the page changes it, not every few
// milliseconds: a read is a round trip through the browser, and forty a second cost a
// seventh of a core.
export async function nextScreen(page, previous, ms = kScreenRecheckMs) {
  if (!previous || ms <= 0) return readScreen(page);
  const read = await page.evaluate(rowsOfThePage, previous.rows, ms).catch(() => null);
  // A navigation ends the page's wait with its document: the new one is read as it comes.
  return read ? new ScreenText(read.rows, read.at) : readScreen(page);
}

// Whether the screen stays unchanged for `quietMs` within `timeoutMs`.
export async function screenQuiet(page, quietMs, timeoutMs) {
  const end = Date.now() + timeoutMs;
  let screen = await readScreen(page);
  let since = Date.now();
  for (;;) {
    const left = quietMs - (Date.now() - since);
    if (left <= 0) return true;
    if (Date.now() > end) return false;
    const now = await nextScreen(page, screen, left);
    if (now.rows.some((row, index) => row !== screen.rows[index])) {
      screen = now;
      since = Date.now();
    }
  }
}
