// The lookup combo: a text box with a drop-down list of (key, text) rows; typing narrows the
// list (from the start of the text, or anywhere in it); the chosen key goes to the server.
import type { Props } from '../protocol';
import { icon } from '../icons';
import { Control } from './base';
import { opensDropDown } from '../keys';

export type Item = [string, string];

// A drop-down list under an element, shared by lookup combos and grid lookup cells.
export class DropList {
  readonly el: HTMLDivElement;
  private items: Item[] = [];
  private shown: Item[] = [];
  private active = -1;

  constructor(private onPick: (item: Item) => void) {
    this.el = document.createElement('div');
    this.el.className = 'k-droplist';
    this.el.setAttribute('role', 'listbox');
    this.el.hidden = true;
    this.el.addEventListener('mousedown', (e) => e.preventDefault());
  }

  get open(): boolean {
    return !this.el.hidden;
  }

  show(anchor: HTMLElement, items: Item[], filter: string, anywhere: boolean, current?: string): void {
    this.items = items;
    const f = filter.toLocaleLowerCase();
    this.shown = f
      ? items.filter(([, t]) => {
          const x = t.toLocaleLowerCase();
          return anywhere ? x.includes(f) : x.startsWith(f);
        })
      : items;
    this.el.replaceChildren();
    this.shown.forEach((it, i) => {
      const o = document.createElement('div');
      o.className = 'k-option';
      o.setAttribute('role', 'option');
      o.textContent = it[1];
      o.addEventListener('click', () => this.pick(i));
      this.el.appendChild(o);
    });
    const cur = this.shown.findIndex(([k]) => k === current);
    this.setActive(cur >= 0 ? cur : this.shown.length ? 0 : -1);
    if (!this.el.isConnected) document.body.appendChild(this.el);
    const r = anchor.getBoundingClientRect();
    this.el.style.minWidth = `${r.width}px`;
    this.el.style.top = `${r.bottom + 1}px`;
    const rtl = getComputedStyle(anchor).direction === 'rtl';
    this.el.dir = rtl ? 'rtl' : 'ltr';
    if (rtl) {
      this.el.style.left = '';
      this.el.style.right = `${document.documentElement.clientWidth - r.right}px`;
    } else {
      this.el.style.right = '';
      this.el.style.left = `${r.left}px`;
    }
    this.el.hidden = false;
  }

  hide(): void {
    this.el.hidden = true;
  }

  // Arrow keys, Enter and Escape while the list is open; true when the key was used.
  key(e: KeyboardEvent): boolean {
    if (!this.open) return false;
    if (e.key === 'ArrowDown') this.setActive(Math.min(this.shown.length - 1, this.active + 1));
    else if (e.key === 'ArrowUp') this.setActive(Math.max(0, this.active - 1));
    else if (e.key === 'Enter' || e.key === 'Tab') {
      if (this.active >= 0) this.pick(this.active);
      else this.hide();
      return e.key === 'Enter';
    } else if (e.key === 'Escape') this.hide();
    else return false;
    return true;
  }

  private setActive(i: number): void {
    this.active = i;
    [...this.el.children].forEach((c, n) => c.classList.toggle('k-active', n === i));
    (this.el.children[i] as HTMLElement | undefined)?.scrollIntoView({ block: 'nearest' });
  }

  private pick(i: number): void {
    const it = this.shown[i];
    this.hide();
    if (it) this.onPick(it);
  }

  itemCount(): number {
    return this.items.length;
  }

  dispose(): void {
    this.el.remove();
  }
}

export class Lookup extends Control {
  private input!: HTMLInputElement;
  private list!: DropList;
  private clear: HTMLButtonElement | null = null;

  protected create(): HTMLElement {
    const el = document.createElement('div');
    this.input = document.createElement('input');
    this.input.autocomplete = 'off';
    this.input.spellcheck = false;
    this.input.setAttribute('role', 'combobox');
    const arrow = document.createElement('button');
    arrow.type = 'button';
    arrow.className = 'k-side';
    arrow.tabIndex = -1;
    const caret = icon('menu');
    if (caret) arrow.appendChild(caret);
    el.append(this.input, arrow);
    this.list = new DropList(([key, text]) => this.choose(key, text));
    this.trackFocus(this.input);
    arrow.addEventListener('click', () => {
      if (!this.enabled() || this.props.readOnly) return;
      if (this.list.open) this.list.hide();
      else this.showList('');
      this.input.focus();
    });
    this.input.addEventListener('input', () => this.showList(this.input.value));
    this.input.addEventListener('keydown', (e) => {
      if (this.list.key(e)) {
        e.preventDefault();
        (e as any).kestrumHandled = true;
        return;
      }
      if (opensDropDown(e)) {
        this.showList('');
        e.preventDefault();
      }
    });
    this.input.addEventListener('blur', () => {
      this.list.hide();
      // Text that names no row is dropped: the key stays what it was.
      this.input.value = this.props.text ?? '';
    });
    return el;
  }

  private items(): Item[] {
    return (this.props.items ?? []) as Item[];
  }

  private showList(filter: string): void {
    if (this.props.readOnly) return;
    this.list.show(this.el, this.items(), filter, !!this.props.anywhere, this.props.value);
  }

  private choose(key: string, text: string): void {
    this.input.value = text;
    if (key === this.props.value) return;
    this.props.value = key;
    this.props.text = text;
    this.send('change', { value: key });
  }

  protected update(p: Props): void {
    if ('text' in p) this.input.value = p.text ?? '';
    if ('readOnly' in p) this.input.readOnly = !!p.readOnly;
    if ('clearButton' in p && p.clearButton && !this.clear) {
      this.clear = document.createElement('button');
      this.clear.type = 'button';
      this.clear.className = 'k-side k-clear';
      this.clear.tabIndex = -1;
      const x = icon('clear');
      if (x) this.clear.appendChild(x);
      this.clear.addEventListener('click', () => {
        if (!this.enabled() || this.props.readOnly) return;
        this.choose('', '');
      });
      this.el.insertBefore(this.clear, this.input.nextSibling);
    }
    if (this.clear && 'clearButton' in p) this.clear.hidden = !p.clearButton;
  }

  protected setEnabled(on: boolean): void {
    super.setEnabled(on);
    this.input.disabled = !on;
  }

  focusTarget(): HTMLElement {
    return this.input;
  }

  dispose(): void {
    this.list.dispose();
    super.dispose();
  }
}
