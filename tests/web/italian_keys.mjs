// Keys as an Italian keyboard sends them, typed through the DevTools protocol: each one a
// real keydown and keyup with its key, code and text, so the page gets what a pupil's
// keyboard gives (ò is key "ò" on code "Semicolon", Shift held for capitals and é).

// What each character is on the Italian layout: the physical key (its code) and the
// modifier it needs. Letters, digits and the space follow below.
const kLayout = new Map([
  ['\\', ['Backquote']], ['|', ['Backquote', 'shift']],
  ['!', ['Digit1', 'shift']], ['"', ['Digit2', 'shift']], ['£', ['Digit3', 'shift']],
  ['$', ['Digit4', 'shift']], ['%', ['Digit5', 'shift']], ['&', ['Digit6', 'shift']],
  ['/', ['Digit7', 'shift']], ['(', ['Digit8', 'shift']], [')', ['Digit9', 'shift']],
  ['=', ['Digit0', 'shift']],
  ["'", ['Minus']], ['?', ['Minus', 'shift']], ['ì', ['Equal']], ['^', ['Equal', 'shift']],
  ['è', ['BracketLeft']], ['é', ['BracketLeft', 'shift']], ['[', ['BracketLeft', 'altGr']],
  ['+', ['BracketRight']], ['*', ['BracketRight', 'shift']], [']', ['BracketRight', 'altGr']],
  ['ò', ['Semicolon']], ['ç', ['Semicolon', 'shift']], ['@', ['Semicolon', 'altGr']],
  ['à', ['Quote']], ['°', ['Quote', 'shift']], ['#', ['Quote', 'altGr']],
  ['ù', ['Backslash']], ['§', ['Backslash', 'shift']],
  ['<', ['IntlBackslash']], ['>', ['IntlBackslash', 'shift']],
  [',', ['Comma']], [';', ['Comma', 'shift']], ['.', ['Period']], [':', ['Period', 'shift']],
  ['-', ['Slash']], ['_', ['Slash', 'shift']], ['€', ['KeyE', 'altGr']],
  [' ', ['Space']],
]);

// Windows virtual key codes of the keys above, which Chromium puts in keyCode.
const kVirtualKeys = {
  Backquote: 220, Minus: 219, Equal: 221, BracketLeft: 186, BracketRight: 187,
  Semicolon: 192, Quote: 222, Backslash: 191, IntlBackslash: 226, Comma: 188, Period: 190,
  Slash: 189, Space: 32,
};

const kShiftModifier = 8;

// Keys that type no character, by the names the page's KeyboardEvent.key gives them.
const kNamedKeys = {
  Enter: { code: 'Enter', keyCode: 13, text: '\r' },
  Backspace: { code: 'Backspace', keyCode: 8 },
  Tab: { code: 'Tab', keyCode: 9 },
  Escape: { code: 'Escape', keyCode: 27 },
  ArrowUp: { code: 'ArrowUp', keyCode: 38 },
  ArrowDown: { code: 'ArrowDown', keyCode: 40 },
  ArrowLeft: { code: 'ArrowLeft', keyCode: 37 },
  ArrowRight: { code: 'ArrowRight', keyCode: 39 },
  F1: { code: 'F1', keyCode: 112 },
};

function placeOf(character) {
  if (/^[a-z]$/.test(character)) return { code: 'Key' + character.toUpperCase(), modifier: null };
  if (/^[A-Z]$/.test(character)) return { code: 'Key' + character, modifier: 'shift' };
  if (/^[0-9]$/.test(character)) return { code: 'Digit' + character, modifier: null };
  const place = kLayout.get(character);
  if (!place) throw new Error(`il carattere ${JSON.stringify(character)} non è sulla tastiera italiana`);
  return { code: place[0], modifier: place[1] ?? null };
}

function virtualKeyOf(code) {
  if (code.startsWith('Key')) return code.charCodeAt(3);
  if (code.startsWith('Digit')) return code.charCodeAt(5);
  return kVirtualKeys[code];
}

export class ItalianKeyboard {
  constructor(cdp) {
    this.cdp = cdp;
  }

  async #modifier(type, modifier) {
    const shift = modifier === 'shift';
    await this.cdp.send('Input.dispatchKeyEvent', {
      type: type === 'down' ? 'rawKeyDown' : 'keyUp',
      key: shift ? 'Shift' : 'AltGraph',
      code: shift ? 'ShiftLeft' : 'AltRight',
      windowsVirtualKeyCode: shift ? 16 : 225,
      modifiers: shift && type === 'down' ? kShiftModifier : 0,
    });
  }

  // One character, pressed and released as on the keyboard.
  async typeCharacter(character) {
    const { code, modifier } = placeOf(character);
    const modifiers = modifier === 'shift' ? kShiftModifier : 0;
    const windowsVirtualKeyCode = virtualKeyOf(code);
    if (modifier) await this.#modifier('down', modifier);
    await this.cdp.send('Input.dispatchKeyEvent', {
      type: 'keyDown', key: character, code, text: character, unmodifiedText: character,
      windowsVirtualKeyCode, modifiers,
    });
    await this.cdp.send('Input.dispatchKeyEvent', {
      type: 'keyUp', key: character, code, windowsVirtualKeyCode, modifiers,
    });
    if (modifier) await this.#modifier('up', modifier);
  }

  // A key without a character of its own: "Enter", "Backspace", "F1"...
  async press(name) {
    const key = kNamedKeys[name];
    if (!key) throw new Error(`tasto sconosciuto: ${name}`);
    const common = { key: name, code: key.code, windowsVirtualKeyCode: key.keyCode };
    await this.cdp.send('Input.dispatchKeyEvent', key.text
      ? { type: 'keyDown', text: key.text, unmodifiedText: key.text, ...common }
      : { type: 'rawKeyDown', ...common });
    await this.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
  }

  // Text as typed, a character at a time, "\r" as Enter.
  async type(text) {
    for (const character of text) {
      if (character === '\r') await this.press('Enter');
      else await this.typeCharacter(character);
    }
  }
}
