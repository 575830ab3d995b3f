// The page's input as the web host takes it: pointer places in canvas pixels and button changes
// in the driver's numbering, control keys, typed characters and keys without a character.
//
// One Pointer Events path serves mouse, pen and touch. A mouse or pen gives its buttons as they
// are. A finger gives what a mouse would: its movement is the pointer moving, a tap is a left
// click, and a long press or a two-finger tap is a right click. Text comes from the text field's
// input events, so that input methods, dead keys, compose keys and on-screen keyboards all
// type; keys without a character come from key events. Keys the programs never act on stay the
// browser's, and Tab always leaves: the page has no keyboard trap.
import { ControlKey, ExtendedKey, KeyBlock, KeyShift, PageButton, PageEvent } from './page_tables.js';

const controlKeys = new Map([['Escape', ControlKey.escape], ['Enter', ControlKey.enter],
  ['Backspace', ControlKey.backspace], ['Tab', ControlKey.tab]]);
// Keys without a character (the PC's ExtendedKey), by where they are on the keyboard (the
// event's code), whatever the layout; the keypad's give them while they give no digit.
const extendedKeys = new Map([['Insert', ExtendedKey.insert], ['Delete', ExtendedKey.delete_key],
  ['Home', ExtendedKey.home], ['End', ExtendedKey.end], ['PageUp', ExtendedKey.page_up],
  ['PageDown', ExtendedKey.page_down], ['ArrowUp', ExtendedKey.up], ['ArrowDown', ExtendedKey.down],
  ['ArrowLeft', ExtendedKey.left], ['ArrowRight', ExtendedKey.right],
  ...Array.from({ length: 12 }, (_, i) => [`F${i + 1}`, ExtendedKey[`f${i + 1}`]])]);
const keypadKeys = { Numpad0: 'Insert', NumpadDecimal: 'Delete', Numpad7: 'Home', Numpad1: 'End', Numpad9: 'PageUp',
  Numpad3: 'PageDown', Numpad8: 'ArrowUp', Numpad2: 'ArrowDown', Numpad4: 'ArrowLeft', Numpad6: 'ArrowRight' };
// The browser numbers buttons left 0, middle 1, right 2.
const driverButtons = [PageButton.left, PageButton.middle, PageButton.right];
const driverButton = (event) => driverButtons[event.button] ?? PageButton.other;
const Button = { left: PageButton.left, right: PageButton.right };
// The browser's own: reload, full screen, its tools, back and forward. Tab moves the focus.
const browserKeys = new Set(['Tab', 'F5', 'F11', 'F12']);
const isBrowserKey = (event) => browserKeys.has(event.key) || browserKeys.has(event.code)
  || (event.altKey && ['ArrowLeft', 'ArrowRight'].includes(event.code));
// A finger that moves less than this (CSS pixels) still taps; one held this long still is a
// long press.
const tapSlop = 10;
const longPressMs = 600;

// The key without a character of a key press, as the host takes it: the key, and its block
// and the shift held (Alt before Ctrl before Shift; Shift only counts on the grey keys, as
// on the keypad it is what makes a digit key a navigation key). None for any other key.
function extendedKey(event) {
  const keypad = keypadKeys[event.code];
  if (keypad && [...event.key].length === 1) return null; // a digit or the decimal point
  const key = extendedKeys.get(keypad ?? event.code);
  if (key === undefined) return null;
  const block = keypad ? KeyBlock.keypad : KeyBlock.grey;
  let shift = KeyShift.none;
  if (event.altKey) shift = KeyShift.alt;
  else if (event.ctrlKey) shift = KeyShift.ctrl;
  else if (event.shiftKey && !keypad) shift = KeyShift.shift;
  // Two numbers only: the block and the shift go as one, as web_browser.hpp says.
  return [key, block * Object.keys(KeyShift).length + shift];
}

// A letter, digit or bracket key with Ctrl or Alt (not both, nor AltGr: those type a
// character), as the PC's keyboard takes it: the key's own character (letters by the layout,
// digits and brackets by their place) and the shift. None for any other key.
const chordPlaces = { BracketLeft: '[', Backslash: '\\', BracketRight: ']' };
function keyChord(event) {
  if (event.altKey === event.ctrlKey || event.getModifierState('AltGraph')) return null;
  const letter = event.key.length === 1 ? event.key.toLowerCase() : '';
  let key = null;
  if (letter >= 'a' && letter <= 'z') key = letter;
  else if (/^Digit[0-9]$/.test(event.code)) key = event.code.slice(5);
  else key = chordPlaces[event.code] ?? null;
  return key ? [key.charCodeAt(0), event.altKey ? KeyShift.alt : KeyShift.ctrl] : null;
}

// The canvas pixel under a pointer event. A mouse's events come in whole CSS pixels and the
// canvas is painted at its box's place rounded to one, so the rounded place is its origin.
function canvasPoint(canvas, event) {
  const box = canvas.getBoundingClientRect();
  return [Math.floor(((event.clientX - Math.round(box.left)) * canvas.width) / box.width),
    Math.floor(((event.clientY - Math.round(box.top)) * canvas.height) / box.height)];
}

// A finger on the canvas, turned into what a mouse would give.
class TouchGesture {
  constructor(send) {
    this.send = send;
    this.fingers = new Map(); // pointer id -> { x, y } where it went down, in CSS pixels
    this.moved = false;
    this.most = 0;
    this.done = false;
    this.timer = null;
  }

  down(event, point) {
    this.fingers.set(event.pointerId, { x: event.clientX, y: event.clientY });
    this.most = Math.max(this.most, this.fingers.size);
    if (this.fingers.size === 1) {
      this.point = point;
      this.send([PageEvent.pointer_moved, ...point]);
      this.timer = setTimeout(() => this.longPress(), longPressMs);
    } else {
      clearTimeout(this.timer);
    }
  }

  move(event, point) {
    const start = this.fingers.get(event.pointerId);
    if (!start) return;
    if (Math.hypot(event.clientX - start.x, event.clientY - start.y) > tapSlop) {
      this.moved = true;
      clearTimeout(this.timer);
    }
    // One finger moves the pointer; two are a gesture of their own.
    if (this.most === 1 && !this.done && this.moved) {
      this.point = point;
      this.send([PageEvent.pointer_moved, ...point]);
    }
  }

  // True once the last finger has gone.
  up(event) {
    if (!this.fingers.delete(event.pointerId)) return this.fingers.size === 0;
    if (this.fingers.size > 0) return false;
    clearTimeout(this.timer);
    if (!this.done && !this.moved) this.click(this.most > 1 ? Button.right : Button.left);
    return true;
  }

  cancel() {
    clearTimeout(this.timer);
    this.fingers.clear();
  }

  longPress() {
    if (this.moved || this.most > 1) return;
    this.done = true;
    this.click(Button.right);
  }

  click(button) {
    this.send([PageEvent.button_changed, button, 1]);
    this.send([PageEvent.button_changed, button, 0]);
  }
}

// Sends the page's input to `queue`. `holder` says which element takes the keys for the
// program now (the canvas, or the text field while the screen shows text); `hasKeys` whether
// one of them has the focus.
export function listenToInput({ canvas, typing, keyButtons, queue, holder, hasKeys }) {
  const send = (event) => queue.push(event);
  const giveKeys = () => holder().focus({ preventScroll: true });
  let touch = null;
  // Presses that only gave the canvas the keys back: their releases go nowhere either.
  const swallowed = new Set();

  canvas.addEventListener('pointerdown', (event) => {
    if (!queue.accepting) return;
    event.preventDefault();
    if (event.pointerType === 'touch') {
      giveKeys();
      if (!touch) touch = new TouchGesture(send);
      touch.down(event, canvasPoint(canvas, event));
      return;
    }
    // A click that brings the keys back to the picture is only that: it fixes no corner.
    if (!hasKeys()) {
      giveKeys();
      swallowed.add(event.pointerId);
      return;
    }
    giveKeys();
    // Moves and the release count outside the canvas too, as in a window.
    try {
      canvas.setPointerCapture(event.pointerId);
    } catch {
      // A pointer the browser no longer knows (gone already): nothing to follow.
    }
    send([PageEvent.pointer_moved, ...canvasPoint(canvas, event)]);
    send([PageEvent.button_changed, driverButton(event), 1]);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (event.pointerType === 'touch') {
      touch?.move(event, canvasPoint(canvas, event));
      return;
    }
    if (swallowed.has(event.pointerId)) return;
    send([PageEvent.pointer_moved, ...canvasPoint(canvas, event)]);
    // A second button pressed or released while one is held comes as a move.
    if (event.button >= 0 && driverButtons[event.button] !== undefined) {
      send([PageEvent.button_changed, driverButton(event), (event.buttons >> event.button) & 1 ? 1 : 0]);
    }
  });
  const released = (event) => {
    if (event.pointerType === 'touch') {
      if (touch?.up(event)) touch = null;
      return;
    }
    if (swallowed.delete(event.pointerId)) return;
    send([PageEvent.pointer_moved, ...canvasPoint(canvas, event)]);
    send([PageEvent.button_changed, driverButton(event), 0]);
  };
  canvas.addEventListener('pointerup', released);
  canvas.addEventListener('pointercancel', (event) => {
    if (event.pointerType === 'touch') {
      touch?.cancel();
      touch = null;
      return;
    }
    if (!swallowed.delete(event.pointerId)) send([PageEvent.focus_lost, 0, 0]);
  });
  canvas.addEventListener('pointerleave', (event) => {
    if (event.pointerType !== 'touch') send([PageEvent.pointer_left, 0, 0]);
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  canvas.addEventListener('blur', () => send([PageEvent.focus_lost, 0, 0]));

  // A control key or a key without a character goes as a key press; a printable character
  // typed on the canvas as typed text, never both; Shift, Ctrl and Alt alone send nothing. In
  // the text field the characters come from its input events instead.
  const keyDown = (event, textToo) => {
    if (!queue.accepting || event.metaKey || isBrowserKey(event)) return;
    // An input method's own keys: what it commits arrives as input.
    if (event.isComposing || event.keyCode === 229) return;
    const extended = extendedKey(event);
    if (extended) {
      send([PageEvent.extended_key, ...extended]);
      event.preventDefault();
      return;
    }
    const chord = keyChord(event);
    if (chord) {
      send([PageEvent.key_chord, ...chord]);
      event.preventDefault();
      return;
    }
    if (event.ctrlKey && !event.getModifierState('AltGraph')) return;
    const control = controlKeys.get(event.key);
    if (control) {
      send([PageEvent.control_key, control, 0]);
    } else if (textToo && [...event.key].length === 1) {
      send([PageEvent.text_typed, event.key.codePointAt(0), 0]);
    } else {
      return;
    }
    event.preventDefault();
  };
  canvas.addEventListener('keydown', (event) => keyDown(event, true));
  typing.addEventListener('keydown', (event) => keyDown(event, false));

  // What the field holds, once no composition is under way, is typed: each character once, in
  // order, and the field is empty again.
  const typeField = () => {
    const text = typing.value;
    typing.value = '';
    for (const character of text) send([PageEvent.text_typed, character.codePointAt(0), 0]);
  };
  typing.addEventListener('input', (event) => {
    if (!event.isComposing) typeField();
  });
  typing.addEventListener('compositionend', typeField);
  // An on-screen keyboard's backspace in an empty field sends no key event.
  typing.addEventListener('beforeinput', (event) => {
    if (event.inputType === 'deleteContentBackward' && !event.isComposing && typing.value === '') {
      send([PageEvent.control_key, ControlKey.backspace, 0]);
      event.preventDefault();
    }
  });

  // The page's own keys, for hands with no keyboard. They leave the keys where they were.
  for (const button of keyButtons) {
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => send([PageEvent.control_key, controlKeys.get(button.dataset.key), 0]));
  }
}
