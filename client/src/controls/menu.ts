// Popup menus: not drawn until the server asks; then shown under a component, aligned to
// its left edge (left-to-right forms) or its right edge (right-to-left forms).
import type { Props } from '../protocol';
import { captionText, Control } from './base';

interface Item {
  id: number | string;
  caption: string;
  enabled?: boolean;
  visible?: boolean;
  group?: number;
  sep?: boolean;
  items?: Item[];
}

let openMenu: MenuView | null = null;

export function closeMenus(): void {
  openMenu?.close();
}

class MenuView {
  readonly el = document.createElement('div');
  private child: MenuView | null = null;
  private active = -1;
  private entries: { item: Item; el: HTMLElement }[] = [];

  constructor(items: Item[], private rtl: boolean, private pick: (id: Item['id']) => void, private parent: MenuView | null) {
    this.el.className = 'k-menu';
    this.el.setAttribute('role', 'menu');
    this.el.dir = rtl ? 'rtl' : 'ltr';
    this.el.tabIndex = -1;
    for (const it of items) {
      if (it.visible === false) continue;
      if (it.sep || it.caption === '-') {
        const s = document.createElement('div');
        s.className = 'k-menu-sep';
        this.el.appendChild(s);
        continue;
      }
      const row = document.createElement('div');
      row.className = 'k-menu-item';
      row.setAttribute('role', 'menuitem');
      row.textContent = captionText(it.caption);
      if (it.enabled === false) row.classList.add('k-disabled');
      if (it.items?.length) row.classList.add('k-has-sub');
      const index = this.entries.length;
      row.addEventListener('mouseenter', () => this.setActive(index, true));
      row.addEventListener('click', () => this.activate(index));
      this.entries.push({ item: it, el: row });
      this.el.appendChild(row);
    }
    this.el.addEventListener('keydown', (e) => this.key(e));
    this.el.addEventListener('mousedown', (e) => e.preventDefault());
  }

  // Places the menu with its start edge at x (its right edge at x when right to left).
  place(x: number, y: number): void {
    document.body.appendChild(this.el);
    const w = this.el.offsetWidth, h = this.el.offsetHeight;
    const vw = document.documentElement.clientWidth, vh = document.documentElement.clientHeight;
    let left = this.rtl ? x - w : x;
    left = Math.max(0, Math.min(left, vw - w));
    const top = y + h > vh ? Math.max(0, vh - h) : y;
    this.el.style.left = `${left}px`;
    this.el.style.top = `${top}px`;
  }

  private setActive(i: number, openSub: boolean): void {
    this.active = i;
    this.entries.forEach((e, n) => e.el.classList.toggle('k-active', n === i));
    this.child?.close();
    this.child = null;
    const it = this.entries[i]?.item;
    if (openSub && it?.items?.length && it.enabled !== false) {
      const r = this.entries[i].el.getBoundingClientRect();
      this.child = new MenuView(it.items, this.rtl, this.pick, this);
      this.child.place(this.rtl ? r.left : r.right, r.top);
    }
  }

  private activate(i: number): void {
    const it = this.entries[i]?.item;
    if (!it || it.enabled === false) return;
    if (it.items?.length) {
      this.setActive(i, true);
      this.child?.focusFirst();
      return;
    }
    this.root().close();
    this.pick(it.id);
  }

  focusFirst(): void {
    this.el.focus();
    this.setActive(0, false);
  }

  private root(): MenuView {
    let m: MenuView = this;
    while (m.parent) m = m.parent;
    return m;
  }

  private key(e: KeyboardEvent): void {
    const into = this.rtl ? 'ArrowLeft' : 'ArrowRight';
    const back = this.rtl ? 'ArrowRight' : 'ArrowLeft';
    e.stopPropagation();
    if (e.key === 'ArrowDown') this.setActive((this.active + 1) % this.entries.length, false);
    else if (e.key === 'ArrowUp') this.setActive((this.active - 1 + this.entries.length) % this.entries.length, false);
    else if (e.key === 'Enter' || e.key === ' ') this.activate(this.active);
    else if (e.key === into) this.activate(this.active);
    else if (e.key === back && this.parent) {
      this.parent.el.focus();
      this.close();
    } else if (e.key === 'Escape') this.root().close();
    else return;
    e.preventDefault();
  }

  close(): void {
    this.child?.close();
    this.el.remove();
    if (openMenu === this) openMenu = null;
  }

  static show(items: Item[], at: HTMLElement, edge: string, rtl: boolean, pick: (id: Item['id']) => void): void {
    closeMenus();
    const m = new MenuView(items, rtl, pick, null);
    openMenu = m;
    const r = at.getBoundingClientRect();
    m.place(edge === 'right' ? r.right : r.left, r.bottom + 1);
    m.focusFirst();
  }
}

document.addEventListener('mousedown', (e) => {
  if (openMenu && !(e.target as HTMLElement).closest('.k-menu')) closeMenus();
});

export class PopupMenu extends Control {
  protected create(): HTMLElement {
    const el = document.createElement('span');
    el.classList.add('k-nolayout');
    el.hidden = true;
    return el;
  }
  protected update(_p: Props): void {}
  protected setEnabled(): void {}

  popup(at: HTMLElement, edge: string): void {
    const back = document.activeElement as HTMLElement | null;
    MenuView.show((this.props.items ?? []) as Item[], at, edge, this.host.rtl(), (id) => {
      back?.focus();
      this.send('click', { item: id });
    });
  }
}
