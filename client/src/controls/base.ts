// The base of every control: an element, the common properties, and its place in the
// parent's layout.
import type { CompDesc, Props } from '../protocol';

// What a control needs from the form it lives on.
export interface Host {
  readonly formId: string;
  rtl(): boolean;
  post(comp: string, ev: string, args?: Record<string, unknown>): void;
  build(desc: CompDesc): Control;
  find(name: string): Control | undefined;
}

export abstract class Control {
  el!: HTMLElement;
  props: Props = {};
  children: Control[] = [];
  parent: Control | null = null;

  constructor(
    readonly host: Host,
    readonly name: string,
    readonly type: string,
  ) {}

  protected abstract create(): HTMLElement;

  init(desc: CompDesc): void {
    this.el = this.create();
    this.el.classList.add('k-c', 'k-' + this.type);
    this.el.dataset.name = this.name;
    for (const d of desc.children ?? []) {
      const c = this.host.build(d);
      c.parent = this;
      this.children.push(c);
    }
    this.apply(desc.props ?? {}, true);
    if (this.children.length) layoutChildren(this);
  }

  // Changed properties from the server.
  apply(p: Props, first = false): void {
    const before = { ...this.props };
    Object.assign(this.props, p);
    if ('hint' in p) {
      if (p.hint) this.el.title = p.hint;
      else this.el.removeAttribute('title');
    }
    if ('visible' in p) this.el.classList.toggle('k-hidden', p.visible === false);
    if ('enabled' in p) this.setEnabled(p.enabled !== false);
    if ('color' in p) this.el.style.backgroundColor = p.color || '';
    if ('font' in p) applyFont(this.el, p.font);
    const relayout = ['align', 'w', 'h', 'flex'].some((k) => k in p && p[k] !== before[k]) ||
      // A control shown or hidden in a grid moves the cells after it.
      ('visible' in p && p.visible !== before.visible && this.parent?.props.layout === 'grid');
    if (!first && relayout && this.parent)
      layoutChildren(this.parent);
    else if (!first) placeSelf(this);
    this.update(p, first);
  }

  // The control's own properties.
  protected update(_p: Props, _first: boolean): void {}

  protected setEnabled(on: boolean): void {
    this.el.classList.toggle('k-disabled', !on);
    for (const i of this.el.querySelectorAll<HTMLInputElement>(':scope > input, :scope > button, :scope > select, :scope > textarea'))
      i.disabled = !on;
    if (this.el instanceof HTMLButtonElement || this.el instanceof HTMLInputElement) this.el.disabled = !on;
  }

  enabled(): boolean {
    return this.props.enabled !== false && (!this.parent || this.parent.enabled());
  }

  // Where child elements go.
  container(): HTMLElement {
    return this.el;
  }

  // The element that takes the keyboard focus.
  focusTarget(): HTMLElement | null {
    return this.el.matches('input, textarea, select, button, [tabindex]')
      ? this.el
      : this.el.querySelector<HTMLElement>('input, textarea, select, button, [tabindex]');
  }

  focus(): void {
    this.focusTarget()?.focus();
  }

  send(ev: string, args: Record<string, unknown> = {}): void {
    this.host.post(this.name, ev, args);
  }

  // Called after the form's element is in the page (sizes are known).
  attached(): void {
    for (const c of this.children) c.attached();
  }

  // The form is going away.
  dispose(): void {
    for (const c of this.children) c.dispose();
  }

  // Reports focus arriving and leaving; the edit kinds add their value to "exit" (none when
  // `value` answers undefined: nothing new to report).
  protected trackFocus(target: HTMLElement, value?: () => unknown): void {
    target.addEventListener('focus', () => this.send('enter'));
    target.addEventListener('blur', () => {
      const v = value ? value() : undefined;
      if (v !== undefined) this.send('exit', { value: v });
      else this.send('exit');
    });
  }
}

// The text a caption shows: captions double an ampersand to show one ("Groups && Users"),
// as desktop captions do, where a single one marks the access key.
export function captionText(caption: string | undefined | null): string {
  return (caption ?? '').replace(/&&/g, '&');
}

export function applyFont(el: HTMLElement, f: Props | undefined): void {
  const s = el.style;
  s.fontFamily = f?.name ? `"${f.name}", var(--k-font)` : '';
  s.fontSize = f?.size ? `${Math.round((f.size * 4) / 3)}px` : '';
  s.fontWeight = f?.bold ? '600' : '';
  s.fontStyle = f?.italic ? 'italic' : '';
  s.color = f?.color || '';
}

// Sizes inside the parent's layout.
function placeSelf(c: Control): void {
  const p = c.props;
  const s = c.el.style;
  const parentLayout = c.parent?.props.layout ?? 'dock';
  // A caption takes the room its text needs in the session's language: the designed width
  // is its least, never a limit that cuts a longer translation.
  const grows = c.type === 'label' || c.type === 'checkbox' || c.type === 'button' || c.type === 'menubutton';
  s.width = p.w > 0 && !grows ? `${p.w}px` : '';
  s.minWidth = p.w > 0 && grows ? `${p.w}px` : '';
  s.height = p.h > 0 ? `${p.h}px` : '';
  if (parentLayout === 'row' || parentLayout === 'column') {
    s.flex = p.flex > 0 ? `${p.flex} 1 0` : '0 0 auto';
  } else {
    s.flex = '';
  }
}

// Lays the children of a container out. "dock" follows desktop docking: every top child
// spans the whole width first, then the bottom ones, then left and right, and the client
// child fills what is left; in a right-to-left form the row direction flips, so left and
// right trade places by themselves. "row", "column" and "grid" are plain CSS layouts.
export function layoutChildren(parent: Control): void {
  const box = parent.container();
  const kids = parent.children;
  const layout = parent.props.layout ?? 'dock';
  box.querySelectorAll(':scope > .k-dock-mid, :scope > .k-flow').forEach((n) => n.remove());
  box.classList.remove('k-lay-dock', 'k-lay-row', 'k-lay-column', 'k-lay-grid');
  box.style.gap = parent.props.gap ? `${parent.props.gap}px` : '';
  box.style.padding = parent.props.pad ? `${parent.props.pad}px` : '';
  box.style.gridTemplateColumns = '';
  for (const k of kids) placeSelf(k);

  nameBoxes(kids);
  if (layout === 'row' || layout === 'column' || layout === 'grid') {
    box.classList.add('k-lay-' + layout);
    for (const k of kids) if (!k.el.classList.contains('k-nolayout')) box.appendChild(k.el);
    if (layout === 'grid') {
      const cols = Math.max(1, parent.props.cols || 1);
      box.style.gridTemplateColumns = `repeat(${cols}, auto)`;
      placeInCells(kids.filter((k) => !k.el.classList.contains('k-nolayout')), cols);
    }
    return;
  }

  box.classList.add('k-lay-dock');
  const by = (a: string) => kids.filter((k) => (k.props.align ?? 'none') === a && !k.el.classList.contains('k-nolayout'));
  const tops = by('top'), bottoms = by('bottom'), lefts = by('left'), rights = by('right');
  const clients = by('client'), nones = by('none');
  const mid = document.createElement('div');
  mid.className = 'k-dock-mid';
  const center = document.createElement('div');
  center.className = 'k-dock-center';
  for (const t of tops) box.appendChild(t.el);
  box.appendChild(mid);
  for (const b of bottoms.slice().reverse()) box.appendChild(b.el);
  for (const l of lefts) mid.appendChild(l.el);
  mid.appendChild(center);
  for (const r of rights.slice().reverse()) mid.appendChild(r.el);
  if (nones.length) {
    const flow = document.createElement('div');
    flow.className = 'k-flow';
    for (const n of nones) flow.appendChild(n.el);
    center.appendChild(flow);
  }
  for (const c of clients) center.appendChild(c.el);
  // Empty middles take no room: a form of top-docked panels ends where they end.
  if (!lefts.length && !rights.length && !clients.length && !nones.length) mid.classList.add('k-empty');
}

// The kinds of control a caption label names: the one that follows it is its box.
const boxKinds = new Set(['edit', 'lookup', 'combo', 'date', 'memo']);
const shown = (k: Control) => k.props.visible !== false;

// A caption label and what it names: a label followed by a box, or a label followed by a
// value label that no box of its own follows ("Total" and the total's text).
function pairs(kids: Control[]): Set<Control> {
  const seen = kids.filter(shown);
  const firsts = new Set<Control>();
  for (let i = 0; i + 1 < seen.length; i++) {
    const a = seen[i], b = seen[i + 1];
    if (a.type !== 'label' || firsts.has(seen[i - 1])) continue;
    const bIsCaption = b.type === 'label' && i + 2 < seen.length && boxKinds.has(seen[i + 2].type);
    if (boxKinds.has(b.type) || (b.type === 'label' && !bIsCaption)) firsts.add(a);
  }
  return firsts;
}

let labelIds = 0;

// Each box is named by the caption just before it, for assistive technology: a caption
// label, or a check box that switches the boxes after it on. A box that follows another
// without a caption of its own (the name shown beside a typed code, a second phone) shares
// that one's caption, and neither a blank label nor a picker's button between them takes it
// away. The boxes of a row panel that follows a caption (a code, its name and the picker)
// are named by it too.
function nameBoxes(kids: Control[]): void {
  let caption: HTMLElement | null = null;
  const name = (target: HTMLElement | null) => {
    if (!caption || !target) return;
    if (!caption.id) caption.id = `k-l${++labelIds}`;
    target.setAttribute('aria-labelledby', caption.id);
  };
  for (const k of kids) {
    if (k.type === 'label' || k.type === 'checkbox') {
      const blank = !k.el.textContent?.trim();
      if (!blank || !caption) caption = k.el;
      continue;
    }
    if (boxKinds.has(k.type)) {
      name(k.focusTarget());
      continue;
    }
    // The picker button between a code and the name it finds ("..."): the name after it
    // still belongs to the code's caption.
    if (k.type === 'button' && boxKinds.has(kids[kids.indexOf(k) - 1]?.type)) continue;
    if (k.type === 'panel' && caption)
      for (const box of k.children.filter((c) => boxKinds.has(c.type)))
        if (!box.focusTarget()?.hasAttribute('aria-labelledby')) name(box.focusTarget());
    caption = null;
  }
}

// Cells of a grid layout, in component order, with each caption and its box kept on one
// row beside each other: a pair never starts in the last column, and in a grid of pairs
// (an even number of columns) every pair starts in a caption column, so that a lone value
// before it does not push every later caption onto the row's end and its box onto the next.
function placeInCells(kids: Control[], cols: number): void {
  const firsts = pairs(kids);
  let row = 1, col = 1;
  let i = 0;
  const items = kids.filter(shown);
  for (const k of kids) {
    if (!shown(k)) k.el.style.gridArea = '';
    k.el.classList.remove('k-value', 'k-found');
  }
  while (i < items.length) {
    const k = items[i];
    const pair = firsts.has(k) && cols > 1;
    if (pair && (col === cols || (cols % 2 === 0 && col % 2 === 0))) {
      col = col === cols ? 1 : col + 1;
      if (col === 1) row++;
    }
    const span = pair ? [k, items[i + 1]] : [k];
    // A value shown beside its caption (an item's name, its stock) or beside the box it
    // belongs to (the name a typed code finds) changes while the user works: it takes the
    // width its column has and never sets it, so that nothing in the grid moves sideways
    // when it fills.
    if (span[1]?.type === 'label') span[1].el.classList.add('k-value');
    else if (!pair && k.type === 'label' && i > 0 && items[i - 1].type !== 'label') k.el.classList.add('k-value', 'k-found');
    for (const c of span) {
      c.el.style.gridArea = `${row} / ${col}`;
      if (++col > cols) { col = 1; row++; }
    }
    i += span.length;
  }
}
