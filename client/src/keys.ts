// Key names as the server knows them: DOM key names, with "ctrl+", "shift+", "alt+" in front
// for combinations ("ctrl+z", "ctrl+Delete").
import type { KeyArgs } from './protocol';

export function keyArgs(e: KeyboardEvent): KeyArgs {
  return { key: e.key, shift: e.shiftKey, ctrl: e.ctrlKey || e.metaKey, alt: e.altKey };
}

// Whether a key event is one of the wanted keys ("*" wants all).
export function wantsKey(wanted: string[] | undefined, e: KeyboardEvent): boolean {
  if (!wanted || wanted.length === 0) return false;
  for (const combo of wanted) {
    if (combo === '*') return true;
    const parts = combo.split('+');
    let key = parts.pop() as string;
    if (key === '' && combo.endsWith('+')) key = '+';
    const mods = new Set(parts.map((p) => p.toLowerCase()));
    if (mods.has('ctrl') !== (e.ctrlKey || e.metaKey)) continue;
    if (mods.has('alt') !== e.altKey) continue;
    if (mods.has('shift') && !e.shiftKey) continue;
    if (key.length === 1 ? e.key.toLowerCase() === key.toLowerCase() : e.key === key) return true;
  }
  return false;
}

// The key that opens a box's drop-down: a list's rows, or the picker (the calendar of a
// date box) behind an edit's side button.
export function opensDropDown(e: KeyboardEvent): boolean {
  return e.key === 'ArrowDown' && e.altKey && !e.ctrlKey && !e.metaKey;
}

// Keys that are commands rather than text: always worth a form's key preview.
export function isCommandKey(e: KeyboardEvent): boolean {
  if (/^F([1-9]|1[0-2])$/.test(e.key)) return true;
  if (e.key === 'Enter' || e.key === 'Escape') return true;
  if ((e.ctrlKey || e.metaKey || e.altKey) && !['Control', 'Alt', 'Shift', 'Meta'].includes(e.key)) return true;
  return ['Insert', 'Delete', 'PageUp', 'PageDown'].includes(e.key) && (e.ctrlKey || e.altKey);
}

export function isFunctionKey(e: KeyboardEvent): boolean {
  return /^F([1-9]|1[0-2])$/.test(e.key);
}
