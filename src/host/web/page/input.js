// The canvas's mouse and keyboard events, as the web host takes them: pointer places in
// canvas pixels, button changes in the driver's numbering, control keys, typed characters and
// keys without a character.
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

// Sends the canvas's input to `queue`.
export function listenToCanvas(canvas, queue) {
  // The canvas pixel under a mouse event. Mouse events come in whole CSS pixels and the
  // canvas is painted at its box's place rounded to one, so the rounded place is its origin.
  const canvasPoint = (event) => {
    const box = canvas.getBoundingClientRect();
    return [Math.floor(((event.clientX - Math.round(box.left)) * canvas.width) / box.width),
      Math.floor(((event.clientY - Math.round(box.top)) * canvas.height) / box.height)];
  };
  const overCanvas = (event) => {
    const box = canvas.getBoundingClientRect();
    return event.clientX >= box.left && event.clientX < box.right && event.clientY >= box.top && event.clientY < box.bottom;
  };
  canvas.addEventListener('mousedown', (event) => {
    event.preventDefault();
    canvas.focus();
    queue.push([PageEvent.pointer_moved, ...canvasPoint(event)]);
    queue.push([PageEvent.button_changed, driverButton(event), 1]);
  });
  // Moves and releases while a button is held count outside the canvas too, as in a window.
  window.addEventListener('mousemove', (event) => {
    if (overCanvas(event) || event.buttons !== 0) queue.push([PageEvent.pointer_moved, ...canvasPoint(event)]);
  });
  window.addEventListener('mouseup', (event) => {
    queue.push([PageEvent.pointer_moved, ...canvasPoint(event)]);
    queue.push([PageEvent.button_changed, driverButton(event), 0]);
  });
  canvas.addEventListener('mouseleave', () => queue.push([PageEvent.pointer_left, 0, 0]));
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  canvas.addEventListener('blur', () => queue.push([PageEvent.focus_lost, 0, 0]));

  // A printable character goes as typed text, and a control key or a key without a
  // character as a key press, never both; Shift, Ctrl and Alt alone send nothing.
  canvas.addEventListener('keydown', (event) => {
    if (!queue.accepting || event.metaKey) return;
    const extended = extendedKey(event);
    if (extended) {
      queue.push([PageEvent.extended_key, ...extended]);
      event.preventDefault();
      return;
    }
    const chord = keyChord(event);
    if (chord) {
      queue.push([PageEvent.key_chord, ...chord]);
      event.preventDefault();
      return;
    }
    if (event.ctrlKey && !event.getModifierState('AltGraph')) return;
    const control = controlKeys.get(event.key);
    if (control) {
      queue.push([PageEvent.control_key, control, 0]);
    } else if ([...event.key].length === 1) {
      queue.push([PageEvent.text_typed, event.key.codePointAt(0), 0]);
    } else {
      return;
    }
    event.preventDefault();
  });
}
