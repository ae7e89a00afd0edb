// Labels, edits, memos, check boxes, radio buttons, combos, dates and buttons.
import type { Props } from '../protocol';
import { icon } from '../icons';
import { keyArgs, opensDropDown, wantsKey } from '../keys';
import { captionText, Control } from './base';
import { sequence } from '../sequence';

// Text alignment arrives as the screens name it: left, right or center. Forms are drawn in
// either reading direction, and a screen's "left" means the edge where reading starts, so
// left and right become the start and end of the form's direction (the same form's left
// label sits at the right edge in Arabic and at the left in English).
export function logicalAlign(a: string | undefined): string {
  if (a === 'left') return 'start';
  if (a === 'right') return 'end';
  return a ?? '';
}

// Screen left and right as the page's edges in a form of the given direction.
export function physicalAlign(a: string | undefined, rtl: boolean): string {
  if (a === 'center') return 'center';
  const end = a === 'right';
  return end !== rtl ? 'right' : 'left';
}

// A label reads in the direction of its own text (an Arabic firm name in an English page is
// laid out right to left, so a name too long for its place loses its end, not its start),
// while it keeps its place and alignment in the form's direction.
export class Label extends Control {
  protected create(): HTMLElement {
    const el = document.createElement('span');
    el.dir = 'auto';
    el.addEventListener('click', () => this.props.enabled !== false && this.send('click'));
    return el;
  }
  protected update(p: Props): void {
    if ('caption' in p) this.el.textContent = captionText(p.caption);
    // Without an alignment of its own a label starts at the form's reading edge (styles.css).
    if ('alignment' in p) this.el.style.textAlign = p.alignment ? physicalAlign(p.alignment, this.host.rtl()) : '';
    if ('wrap' in p) this.el.classList.toggle('k-wrap', !!p.wrap);
  }
}

// The characters a key filter takes. A filter never stops a key: what was typed stays in the
// box, which shows at once that it holds something it does not take (typedFits), and the
// server refuses the whole value with a message when the box is left.
export function filterAccepts(filter: string | undefined, ch: string): boolean {
  // Digits include the Arabic-Indic ones an Arabic keyboard types; the server reads them as 0-9.
  if (filter === 'digits') return /^[0-9\u0660-\u0669\u06F0-\u06F9]$/.test(ch);
  if (filter === 'number') return /^[0-9\u0660-\u0669\u06F0-\u06F9.\u066B\u066C\-]$/.test(ch);
  if (filter === 'numlist') return /^[0-9\u0660-\u0669\u06F0-\u06F9,\-]$/.test(ch);
  if (filter === 'phone') return /^[0-9\u0660-\u0669\u06F0-\u06F9\-]$/.test(ch);
  if (filter === 'code') return /^[0-9\u0660-\u0669\u06F0-\u06F9A-Za-z_\-()\/:\u0621-\u064A]$/.test(ch);
  if (filter === 'ident') return /^[0-9A-Za-z_\-]$/.test(ch);
  return true;
}

// Whether a typed text is one the box takes: every character one its filter takes, and no
// more characters than it holds (0: no limit).
export function typedFits(filter: string | undefined, maxLength: number | undefined, text: string): boolean {
  const chars = [...text];
  if (maxLength && maxLength > 0 && chars.length > maxLength) return false;
  return !filter || chars.every((ch) => filterAccepts(filter, ch));
}

// A box of numbers or codes, or a question's value: its whole text is selected when it
// takes the focus, by Tab or by a click, so that what is typed replaces the value shown
// ("0" becomes "15", not "015").
export function selectOnFocus(i: HTMLInputElement, numeric: () => boolean): void {
  let fresh = false;
  i.addEventListener('focus', () => {
    if (!numeric() || i.readOnly) return;
    i.select();
    fresh = true;
  });
  // The click that brought the focus would put the caret where it landed.
  i.addEventListener('mouseup', (e) => {
    if (!fresh) return;
    fresh = false;
    if (i.selectionStart === i.selectionEnd) {
      e.preventDefault();
      i.select();
    }
  });
  i.addEventListener('blur', () => (fresh = false));
}

// Edits and memos: text typed here reaches the server on every keystroke when it asks for
// that, and otherwise when the user leaves (or before any other event: see pending()).
abstract class TextControl extends Control {
  protected input!: HTMLInputElement | HTMLTextAreaElement;
  private sent = '';
  // The last event sent before the user's latest keystroke here: a reply to it or to an
  // earlier event was worked out without that keystroke.
  private typedAfter = 0;

  protected wire(): void {
    const i = this.input;
    // Leaving reports the text only when it was typed here since the server last set it or
    // was last told: a box left while a reply that sets its text is still on its way must
    // not send back the older text as if the user had typed it.
    this.trackFocus(i, () => {
      if (!this.dirty()) return undefined;
      this.sent = i.value;
      return i.value;
    });
    i.addEventListener('input', () => {
      this.typedAfter = sequence.lastSent;
      if (this.props.upper) {
        const pos = i.selectionStart;
        i.value = i.value.toUpperCase();
        if (pos !== null) i.setSelectionRange(pos, pos);
      }
      if (this.props.changeEvents) {
        this.sent = i.value;
        this.send('change', { value: i.value });
      }
    });
    i.addEventListener('input', () => this.markFit());
    if (i instanceof HTMLInputElement) selectOnFocus(i, () => !!this.props.numeric || !!this.props.selectAll);
    i.addEventListener('keydown', (e) => {
      const ke = e as KeyboardEvent;
      // Escape in a box that still shows a typing it refused gives that typing up: the box
      // shows its value again, and the record can be saved or left as before.
      if (ke.key === 'Escape' && !ke.ctrlKey && !ke.altKey && !ke.metaKey && !ke.shiftKey && this.props.refused && !this.props.readOnly) {
        ke.preventDefault();
        ke.stopPropagation();
        (ke as any).kestrumHandled = true;
        this.send('revert');
        return;
      }
      if (wantsKey(this.props.keys, ke)) {
        this.flush();
        this.send('keydown', keyArgs(ke));
        if (ke.key.startsWith('F') || ke.key === 'Enter' || ke.key === 'Escape') ke.preventDefault();
        if (ke.key === ' ' && this.spaceIsCommand()) ke.preventDefault();
        (ke as any).kestrumHandled = true;
      }
    });
    // A key the server previews (Space opening a picker) goes alone: the text typed so far
    // is reported when the box is left, as always, so a code typed key by key ("V100") is
    // never judged half typed ("V1").
    i.addEventListener('keypress', (e) => {
      const ke = e as KeyboardEvent;
      if (this.props.keyPress && ke.key.length === 1) {
        this.send('keypress', { key: ke.key });
        if (ke.key === ' ' && this.spaceIsCommand()) ke.preventDefault();
      }
    });
  }

  // Space that opens a picker from a box of numbers or codes is a command, not a character
  // of the value (a box of free text keeps its spaces).
  private spaceIsCommand(): boolean {
    return !!this.props.numeric || !filterAccepts(this.props.filter, ' ');
  }

  // Sends text typed but not yet reported, so that an event that follows sees it.
  flush(): void {
    if (this.input.value !== this.sent && !this.props.readOnly) {
      this.sent = this.input.value;
      this.send('change', { value: this.input.value });
    }
  }

  dirty(): boolean {
    return this.input.value !== this.sent && !this.props.readOnly;
  }

  // A box holding what it does not take says so while it is typed in.
  private markFit(): void {
    const fits = typedFits(this.props.filter, this.props.maxLength, this.input.value);
    this.input.classList.toggle('k-invalid', !fits);
    if (fits) this.input.removeAttribute('aria-invalid');
    else this.input.setAttribute('aria-invalid', 'true');
  }

  protected update(p: Props, _first: boolean): void {
    const i = this.input;
    // A reply to an event sent before the user typed here keeps what was typed: the server's
    // text answers the older state (a click on Add, say, that clears this edit), and the
    // typing is reported in its turn.
    const stale = sequence.answering > 0 && sequence.answering <= this.typedAfter;
    if ('text' in p && !stale) {
      const v = p.text ?? '';
      if (i.value !== v) {
        const focused = document.activeElement === i;
        i.value = v;
        if (focused) i.setSelectionRange(v.length, v.length);
      }
      this.sent = v;
    }
    if ('readOnly' in p) {
      // A box that only shows a value is no stop for Tab.
      i.readOnly = !!p.readOnly;
      i.tabIndex = p.readOnly ? -1 : 0;
    }
    // The box's length (maxLength) is judged, not enforced: a longer text stays, marked,
    // and the server refuses it whole with a message.
    if ('text' in p || 'maxLength' in p || 'filter' in p) this.markFit();
    if ('upper' in p) i.classList.toggle('k-upper', !!p.upper);
    if ('placeholder' in p) i.placeholder = p.placeholder ?? '';
    if ('filter' in p && i instanceof HTMLInputElement)
      i.inputMode =
        p.filter === 'digits' || p.filter === 'numlist' ? 'numeric' : p.filter === 'number' ? 'decimal' : p.filter === 'phone' ? 'tel' : 'text';
  }

  focusTarget(): HTMLElement {
    return this.input;
  }
}

export class Edit extends TextControl {
  private side: HTMLButtonElement | null = null;

  protected create(): HTMLElement {
    const el = document.createElement('div');
    this.input = document.createElement('input');
    this.input.type = 'text';
    this.input.autocomplete = 'off';
    this.input.spellcheck = false;
    el.appendChild(this.input);
    this.wire();
    this.input.addEventListener('keydown', (e) => {
      const picker = (this.side && !this.side.hidden) || !!this.props.dateBox;
      if (!picker || !opensDropDown(e as KeyboardEvent)) return;
      e.preventDefault();
      (e as any).kestrumHandled = true;
      this.pressSide();
    });
    return el;
  }

  // The side button's picker (a date box's calendar), by click or by its key.
  private pressSide(): void {
    if (!this.enabled()) return;
    this.flush();
    this.send('button');
  }

  protected update(p: Props, first: boolean): void {
    super.update(p, first);
    const i = this.input as HTMLInputElement;
    if ('password' in p) i.type = p.password ? 'password' : 'text';
    if ('sideButton' in p) {
      if (p.sideButton && !this.side) {
        this.side = document.createElement('button');
        this.side.type = 'button';
        this.side.className = 'k-side';
        this.side.textContent = '…';
        this.side.tabIndex = -1;
        this.side.addEventListener('click', () => this.pressSide());
        this.el.appendChild(this.side);
      } else if (this.side) {
        this.side.hidden = !p.sideButton;
      }
    }
  }

  protected setEnabled(on: boolean): void {
    super.setEnabled(on);
    this.input.disabled = !on;
    if (this.side) this.side.disabled = !on;
  }
}

export class Memo extends TextControl {
  protected create(): HTMLElement {
    const el = document.createElement('textarea');
    this.input = el;
    el.spellcheck = false;
    this.wire();
    return el;
  }
  protected update(p: Props, first: boolean): void {
    super.update(p, first);
    if ('wrap' in p) (this.input as HTMLTextAreaElement).wrap = p.wrap === false ? 'off' : 'soft';
  }
}

export class CheckBox extends Control {
  private box!: HTMLInputElement;
  private text!: HTMLSpanElement;
  protected create(): HTMLElement {
    const el = document.createElement('label');
    this.box = document.createElement('input');
    this.box.type = this.type === 'radio' ? 'radio' : 'checkbox';
    this.text = document.createElement('span');
    el.append(this.box, this.text);
    this.trackFocus(this.box);
    this.box.addEventListener('click', (e) => {
      if (this.props.readOnly) {
        e.preventDefault();
        return;
      }
      this.props.checked = this.box.checked;
      this.send('change', { value: this.box.checked });
    });
    return el;
  }
  protected update(p: Props): void {
    if ('caption' in p) this.text.textContent = captionText(p.caption);
    if ('checked' in p) this.box.checked = !!p.checked;
    if ('group' in p) this.box.name = `${this.host.formId}:${p.group ?? ''}`;
  }
}

export class RadioGroup extends Control {
  private legend!: HTMLLegendElement;
  private list!: HTMLDivElement;
  protected create(): HTMLElement {
    const el = document.createElement('fieldset');
    el.setAttribute('role', 'radiogroup');
    this.legend = document.createElement('legend');
    this.list = document.createElement('div');
    this.list.className = 'k-radio-list';
    el.append(this.legend, this.list);
    return el;
  }
  protected update(p: Props): void {
    if ('caption' in p) {
      this.legend.textContent = captionText(p.caption);
      this.legend.hidden = !p.caption;
    }
    if ('columns' in p) this.list.style.gridTemplateColumns = `repeat(${Math.max(1, p.columns || 1)}, auto)`;
    if ('items' in p) {
      this.list.replaceChildren();
      (p.items as string[]).forEach((text, i) => {
        const l = document.createElement('label');
        const r = document.createElement('input');
        r.type = 'radio';
        r.name = `${this.host.formId}:${this.name}`;
        r.addEventListener('change', () => {
          if (!r.checked) return;
          this.props.index = i;
          this.send('change', { value: i });
        });
        const s = document.createElement('span');
        s.textContent = text;
        l.append(r, s);
        this.list.appendChild(l);
      });
    }
    if ('index' in p || 'items' in p) {
      this.list.querySelectorAll('input').forEach((r, i) => ((r as HTMLInputElement).checked = i === this.props.index));
    }
    if ('enabled' in p || 'items' in p)
      this.list.querySelectorAll('input').forEach((r) => ((r as HTMLInputElement).disabled = this.props.enabled === false));
  }
}

export class Combo extends Control {
  private select!: HTMLSelectElement;
  private input!: HTMLInputElement;
  private list!: HTMLDataListElement;
  protected create(): HTMLElement {
    const el = document.createElement('div');
    this.select = document.createElement('select');
    this.input = document.createElement('input');
    this.list = document.createElement('datalist');
    this.list.id = `k-dl-${this.host.formId}-${this.name}`;
    this.input.setAttribute('list', this.list.id);
    this.input.hidden = true;
    el.append(this.select, this.input, this.list);
    this.trackFocus(this.select);
    this.select.addEventListener('change', () => {
      this.props.index = this.select.selectedIndex;
      this.send('change', { value: this.select.selectedIndex });
    });
    this.input.addEventListener('change', () => {
      const i = ((this.props.items ?? []) as string[]).indexOf(this.input.value);
      this.send('change', { value: i, text: this.input.value });
    });
    return el;
  }
  protected update(p: Props): void {
    if ('editable' in p) {
      this.select.hidden = !!p.editable;
      this.input.hidden = !p.editable;
    }
    if ('items' in p) {
      this.select.replaceChildren();
      this.list.replaceChildren();
      for (const t of p.items as string[]) {
        const o = document.createElement('option');
        o.textContent = t;
        this.select.appendChild(o);
        const d = document.createElement('option');
        d.value = t;
        this.list.appendChild(d);
      }
    }
    if ('index' in p || 'items' in p) this.select.selectedIndex = this.props.index ?? -1;
    if ('text' in p) this.input.value = p.text ?? '';
  }
  protected setEnabled(on: boolean): void {
    super.setEnabled(on);
    this.select.disabled = this.input.disabled = !on;
  }
  focusTarget(): HTMLElement {
    return this.props.editable ? this.input : this.select;
  }
}

// Dates travel as yyyymmdd integers (0 = none).
export function toIsoDate(v: number): string {
  if (!v) return '';
  const s = String(v).padStart(8, '0');
  return `${s.slice(0, 4)}-${s.slice(4, 6)}-${s.slice(6, 8)}`;
}
export function fromIsoDate(s: string): number {
  return s ? Number(s.replace(/-/g, '')) : 0;
}

export class DateEdit extends Control {
  private input!: HTMLInputElement;
  protected create(): HTMLElement {
    const el = document.createElement('div');
    this.input = document.createElement('input');
    this.input.type = 'date';
    el.appendChild(this.input);
    this.trackFocus(this.input, () => fromIsoDate(this.input.value));
    this.input.addEventListener('change', () => this.send('change', { value: fromIsoDate(this.input.value) }));
    return el;
  }
  protected update(p: Props): void {
    if ('value' in p) this.input.value = toIsoDate(p.value);
    if ('readOnly' in p) {
      this.input.readOnly = !!p.readOnly;
      this.input.tabIndex = p.readOnly ? -1 : 0;
    }
  }
  focusTarget(): HTMLElement {
    return this.input;
  }
}

export class Button extends Control {
  private glyph: SVGSVGElement | null = null;
  private text!: HTMLSpanElement;
  protected create(): HTMLElement {
    const el = document.createElement('button');
    el.type = 'button';
    this.text = document.createElement('span');
    el.appendChild(this.text);
    this.trackFocus(el);
    el.addEventListener('click', () => this.press());
    el.addEventListener('mousedown', (e) => {
      if (this.props.flat) e.preventDefault();
    });
    return el;
  }
  press(): void {
    if (!this.enabled() || this.props.visible === false) return;
    this.host.post(this.name, 'click', {});
  }
  protected update(p: Props): void {
    if ('caption' in p) {
      this.text.textContent = captionText(p.caption);
      this.text.hidden = !p.caption;
      // A caption in lines (a shop tile's name over its price) shows them.
      this.el.classList.toggle('k-lines', String(p.caption ?? '').includes('\n'));
    }
    if ('glyph' in p) {
      this.glyph?.remove();
      this.glyph = p.glyph ? icon(p.glyph) : null;
      if (this.glyph) this.el.prepend(this.glyph);
    }
    if ('flat' in p) {
      // A tool bar's flat button is a Tab stop like any button (reached with Tab and Shift+Tab,
      // pressed with Enter or Space), but a click on it leaves the keyboard where the user
      // works, so an Enter meant for a list or a box never presses it (a cell being typed is
      // sent before its click).
      this.el.classList.toggle('k-flat', !!p.flat);
    }
    if ('default' in p) this.el.classList.toggle('k-default', !!p.default);
    if (this.type === 'menubutton' && !this.el.querySelector('.k-caret')) {
      const caret = icon('menu', 'k-caret');
      if (caret) this.el.appendChild(caret);
    }
  }
}
