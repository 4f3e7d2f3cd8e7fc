// The program's screen as the page gives it in text: the 25 `data-row` elements, read the way
// a pupil sees them (rows and columns counted from 1, as the console counts them).

export class ScreenText {
  constructor(rows) {
    this.rows = rows;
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

export async function readScreen(page) {
  const rows = await page.evaluate(() => {
    const texts = [];
    for (let row = 1; row <= 25; ++row) {
      texts.push(document.querySelector(`#rows [data-row="${row}"]`)?.textContent ?? '');
    }
    return texts;
  });
  return new ScreenText(rows);
}
