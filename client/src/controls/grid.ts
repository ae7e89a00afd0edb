// The data grid. Rows live on the server; this draws the rows in view from windows it asks
// for (gridfetch), edits cells in place and reports every move, edit, post and cancel.
import type { Props } from '../protocol';
import { keyArgs, opensDropDown, wantsKey } from '../keys';
import { applyFont, Control } from './base';
import { logicalAlign, typedFits } from './inputs';
import { DropList, Item } from './lookup';
import { sequence } from '../sequence';

interface Column {
  field: string;
  title: string;
  w: number;
  visible: boolean;
  readOnly: boolean;
  kind: 'text' | 'check' | 'lookup' | 'number' | 'date';
  items?: Item[];
  search?: boolean; // the server fills the drop-down as the text is typed
  filter?: string;
  align?: string;
  whole?: boolean; // a code or name read to know the right one was chosen: never cut
  scanned?: boolean; // a scanned code: the keys after its Enter wait for the server's answer
}

interface Row {
  c: string[];
  bg?: string;
  chk?: boolean[];
}

interface Editor {
  input: HTMLInputElement;
  row: number;
  field: string;
  list?: DropList;
  found?: Item[]; // a search column's rows for the text typed
}

const ROW_H = 24;
// How long keys typed after a scanned code wait at most for the server's answer.
const HOLD_LIMIT_MS = 10000;

// A logical alignment ("start", "end", "center") as the side of a list of the given direction,
// so that a cell reading in a direction of its own still lines up with its column.
function cellAlign(align: string, rtl: boolean): string {
  if (align === 'start' || align === 'left') return rtl ? 'right' : 'left';
  if (align === 'end' || align === 'right') return rtl ? 'left' : 'right';
  return align;
}
const WINDOW = 100;
// The narrowest a column of names becomes when the grid shrinks its columns to fit.
const MIN_COL_W = 44;
// A cell's and a title's padding and border, and a pixel or two the text's measure misses.
const CELL_EXTRA = 16;
// The widest mark a row being edited or inserted shows before its first cell (styles.css).
const EDIT_MARK = '✱ ';

// A date or a figure shown as text (an expiry formatted by the query): digits, Arabic-Indic
// too, with their separators.
const looksLikeFigure = /^[-+]?[0-9٠-٩][0-9٠-٩.,٫٬/ -]*$/;

// The width of a text in an element's font.
const measurer = document.createElement('canvas').getContext('2d');
function textWidth(text: string, font: string): number {
  if (!measurer || !text) return 0;
  measurer.font = font;
  return Math.ceil(measurer.measureText(text).width);
}
function fontOf(el: Element): string {
  const c = getComputedStyle(el);
  return `${c.fontStyle} ${c.fontWeight} ${c.fontSize} ${c.fontFamily}`;
}

export class Grid extends Control {
  private head = document.createElement('div');
  private scroller = document.createElement('div');
  private body = document.createElement('div');
  private rows = new Map<number, Row>();
  private rowEls = new Map<number, HTMLElement>();
  private asked = new Set<number>(); // window starts asked for and not yet answered
  private cols: { col: Column; index: number }[] = [];
  private template = '';
  // What each shown column needs so that nothing a person must read is cut: its title's
  // longest word, and in a column of dates or numbers the widest value drawn so far.
  private needs: number[] = [];
  private cellFont = '';
  private fitObserver: ResizeObserver | null = null;
  private editor: Editor | null = null;
  private renderQueued = false;
  private stale = false;

  protected create(): HTMLElement {
    const el = document.createElement('div');
    el.tabIndex = 0;
    el.setAttribute('role', 'grid');
    this.head.className = 'k-grid-head';
    this.scroller.className = 'k-grid-scroll';
    this.body.className = 'k-grid-body';
    this.scroller.append(this.head, this.body);
    el.appendChild(this.scroller);
    this.scroller.addEventListener('scroll', () => this.queueRender());
    // The columns follow the grid's width: see fitColumns.
    this.fitObserver = new ResizeObserver(() => this.fitColumns());
    this.fitObserver.observe(this.scroller);
    el.addEventListener('keydown', (e) => this.key(e));
    el.addEventListener('focus', () => this.send('enter'));
    this.body.addEventListener('mousedown', (e) => this.mouse(e));
    this.body.addEventListener('dblclick', (e) => {
      // A double click the presses already reported (see mouse) is not sent twice.
      if (performance.now() - this.pairSentAt < 600) return;
      const hit = this.hit(e);
      if (hit) this.send('dblclick', { row: hit.row, field: hit.field });
    });
    return el;
  }

  private get total(): number {
    return this.props.total ?? 0;
  }
  private get cur(): number {
    return this.props.row ?? -1;
  }
  private get field(): string {
    return this.props.col || this.cols[0]?.col.field || '';
  }
  private editing(): boolean {
    return this.props.state === 'edit' || this.props.state === 'insert';
  }
  private readOnly(): boolean {
    return !!this.props.readOnly || !this.enabled();
  }

  // The event that carried the user's last move of the current cell (a row or column
  // chosen, or the next column taken with an edit). A reply to an event sent before it
  // answers an older place: its row and column would take the cell back from under the
  // user's typing, so they are left out; the reply to the move itself says where it went.
  private movedAt = 0;
  // Where the server last said the current cell is. A move shows at once, before the server
  // has heard of it; once the server has answered the move, the grid shows the server's
  // place again (see replied): a move it refused (the row left cannot be saved) leaves the
  // current cell on the row that is still being typed, where the next typing goes.
  private serverRow = -1;
  private serverCol = '';

  apply(p: Props, first = false): void {
    if ('row' in p) this.serverRow = p.row ?? -1;
    if ('col' in p) this.serverCol = p.col ?? '';
    // (A move numbered past the last event sent was counted before the connection began
    // its numbers again: it holds nothing back.)
    const stale = sequence.answering > 0 && sequence.answering < this.movedAt && this.movedAt <= sequence.lastSent;
    if (!first && stale && ('row' in p || 'col' in p)) {
      p = { ...p };
      delete p.row;
      delete p.col;
    }
    super.apply(p, first);
  }

  // The reply to event seq has been applied. When it answers the user's last move, the
  // current cell is where the server has it, whether the move was taken or refused.
  replied(seq: number): void {
    this.movedTo(seq);
    this.answered = Math.max(this.answered, seq);
    if (this.held && seq >= this.heldFor) this.release();
  }

  private movedTo(seq: number): void {
    if (this.movedAt === 0 || seq < this.movedAt) return;
    const current = this.movedAt <= sequence.lastSent;
    this.movedAt = 0;
    if (!current) return;
    if (this.props.row === this.serverRow && (this.props.col ?? '') === this.serverCol) return;
    this.props.row = this.serverRow;
    this.props.col = this.serverCol;
    this.scrollToRow(this.cur);
    this.queueRender();
  }

  protected update(p: Props, first: boolean): void {
    if ('columns' in p) {
      this.cols = ((p.columns ?? []) as Column[])
        .map((col, index) => ({ col, index }))
        .filter(({ col }) => col.visible !== false);
      this.head.replaceChildren(
        ...this.cols.map(({ col }) => {
          const h = document.createElement('div');
          h.className = 'k-th';
          h.setAttribute('role', 'columnheader');
          h.textContent = col.title;
          if (col.align) h.style.textAlign = logicalAlign(col.align);
          return h;
        }),
      );
      this.rowEls.forEach((r) => r.remove());
      this.rowEls.clear();
      this.needs = [];
      this.fitColumns();
    }
    if ('titleColor' in p) this.head.style.backgroundColor = p.titleColor || '';
    if ('titleFont' in p) {
      applyFont(this.head, p.titleFont);
      this.fitColumns();
    }
    // New rows on the server: what is held is stale. The server usually sends the window
    // around the current row in the same reply (with reset); otherwise the rows in view are
    // asked for again when drawing.
    if ('version' in p && !first) this.stale = true;
    if ('rowSelect' in p) this.el.classList.toggle('k-rowselect', !!p.rowSelect);
    if ('state' in p) this.el.dataset.state = p.state;
    if ('total' in p) this.body.style.height = `${this.total * ROW_H}px`;
    if ('row' in p) this.scrollToRow(this.cur);
    this.queueRender();
  }

  // A window of rows from the server.
  rowsArrived(op: Props): void {
    if (op.reset) {
      this.stale = false;
      this.rows.clear();
      this.asked.clear();
    }
    this.props.total = op.total;
    this.body.style.height = `${this.total * ROW_H}px`;
    this.asked.delete(op.from);
    (op.rows as Row[]).forEach((r, i) => this.rows.set(op.from + i, r));
    for (const k of [...this.rows.keys()]) if (k >= this.total) this.rows.delete(k);
    this.queueRender();
  }

  attached(): void {
    super.attached();
    this.queueRender();
  }

  private queueRender(): void {
    if (this.renderQueued) return;
    this.renderQueued = true;
    requestAnimationFrame(() => {
      this.renderQueued = false;
      this.render();
    });
  }

  // The titles' needs, measured once the grid is in the page (their font is known then).
  private titleNeeds(): number[] {
    const ths = [...this.head.children] as HTMLElement[];
    if (!ths.length || !this.head.isConnected) return [];
    const font = fontOf(ths[0]);
    return this.cols.map(({ col }, i) => {
      // A line may break between words, or after a slash that joins two ("Invoice/Return").
      const words = (ths[i]?.textContent ?? col.title).split(/\s+|(?<=\/)/);
      return Math.max(0, ...words.map((w) => textWidth(w, font))) + CELL_EXTRA;
    });
  }

  // A date or number drawn in a cell, or a value of a column read whole (an item's code and
  // name): its column widens when the value would not fit.
  private measureCell(i: number, text: string, row: HTMLElement): void {
    if (!text) return;
    // The cell is not in the page yet: its row, whose font it takes, is.
    if (!this.cellFont && row.isConnected) this.cellFont = fontOf(row);
    if (!this.cellFont) return;
    // The first column's cell of a row being edited shows the row's mark before its text.
    const need = textWidth(i === 0 ? `${EDIT_MARK}${text}` : text, this.cellFont) + CELL_EXTRA;
    if (need > (this.needs[i] ?? 0)) {
      this.needs[i] = need;
      this.widen = true;
    }
  }
  private widen = false;

  // Columns keep their designed widths while they fit. In a grid narrower than their sum
  // (a small screen, a tablet) the columns of names give up the same share of their width,
  // down to a least that still shows a few characters, so that the last columns (a line's
  // total) stay in sight; a column never becomes narrower than its title's longest word, nor
  // a column of dates or money than its widest value: those are never cut. Only when even
  // that does not fit does the grid scroll sideways.
  private fitColumns(): void {
    const titles = this.titleNeeds();
    const need = this.cols.map((_, i) => Math.max(titles[i] ?? 0, this.needs[i] ?? 0));
    const designed = this.cols.map(({ col }, i) => Math.max(col.w > 0 ? col.w : 100, need[i]));
    const least = designed.map((w, i) => Math.max(Math.min(w, MIN_COL_W), need[i]));
    const room = this.scroller.clientWidth;
    let widths = designed;
    if (room > 0 && designed.reduce((a, b) => a + b, 0) > room) {
      // The columns held at their least take it; the others share what is left.
      const held = new Set<number>();
      let scale = 1;
      for (let round = 0; round <= designed.length; round++) {
        const fixed = [...held].reduce((a, i) => a + least[i], 0);
        const free = designed.reduce((a, w, i) => (held.has(i) ? a : a + w), 0);
        scale = free > 0 ? Math.max(0, room - fixed) / free : 0;
        const more = designed.findIndex((w, i) => !held.has(i) && Math.floor(w * scale) < least[i]);
        if (more < 0) break;
        for (let i = 0; i < designed.length; i++) if (!held.has(i) && Math.floor(designed[i] * scale) < least[i]) held.add(i);
      }
      widths = designed.map((w, i) => (held.has(i) ? least[i] : Math.max(least[i], Math.floor(w * scale))));
    }
    const template = widths.map((w) => `${w}px`).join(' ') + ' 1fr';
    if (template === this.template) return;
    this.template = template;
    this.head.style.gridTemplateColumns = template;
    for (const el of this.rowEls.values()) el.style.gridTemplateColumns = template;
  }

  private visibleRange(): [number, number] {
    const headH = this.head.offsetHeight;
    const top = Math.max(0, this.scroller.scrollTop);
    const h = Math.max(ROW_H, this.scroller.clientHeight - headH);
    const first = Math.floor(top / ROW_H);
    return [first, Math.min(this.total, first + Math.ceil(h / ROW_H) + 1)];
  }

  private render(): void {
    if (this.stale) {
      this.stale = false;
      this.rows.clear();
      this.asked.clear();
    }
    const [first, last] = this.visibleRange();
    const from = Math.max(0, first - 10), to = Math.min(this.total, last + 10);
    // Rows out of view leave the page; missing rows are asked for by window.
    for (const [i, el] of this.rowEls) if (i < from || i >= to) {
      el.remove();
      this.rowEls.delete(i);
    }
    let missing = -1;
    for (let i = from; i < to; i++) {
      const data = this.rows.get(i);
      if (!data && missing < 0) missing = i;
      let el = this.rowEls.get(i);
      if (!el) {
        el = document.createElement('div');
        el.className = 'k-tr';
        el.setAttribute('role', 'row');
        el.style.top = `${i * ROW_H}px`;
        el.style.gridTemplateColumns = this.template;
        el.dataset.row = String(i);
        this.body.appendChild(el);
        this.rowEls.set(i, el);
      }
      this.fillRow(el, i, data);
    }
    if (missing >= 0) this.fetch(Math.max(0, missing - 20));
    if (this.widen) {
      this.widen = false;
      this.fitColumns();
    }
    if (this.editor && !this.rowEls.has(this.editor.row)) this.closeEditor(false);
    this.revealCell();
  }

  // The active cell is always in view: a column past the grid's edge scrolls in sideways.
  private revealCell(): void {
    const td = this.rowEls.get(this.cur)?.querySelector<HTMLElement>('.k-cell, .k-editing');
    if (!td) return;
    const box = this.scroller.getBoundingClientRect(), cell = td.getBoundingClientRect();
    if (cell.left < box.left) this.scroller.scrollLeft -= box.left - cell.left;
    else if (cell.right > box.right) this.scroller.scrollLeft += Math.min(cell.right - box.right, cell.left - box.left);
  }

  private fetch(from: number): void {
    for (const a of this.asked) if (from >= a && from < a + WINDOW) return;
    this.asked.add(from);
    this.send('gridfetch', { from, count: WINDOW });
  }

  private fillRow(el: HTMLElement, i: number, data: Row | undefined): void {
    // The row being edited keeps its cells: taking the editor out of the page would end the
    // edit (it loses the focus).
    if (this.editor && this.editor.row === i && this.editor.input.isConnected && el.contains(this.editor.input)) {
      el.classList.toggle('k-current', i === this.cur);
      return;
    }
    el.classList.toggle('k-loading', !data);
    el.classList.toggle('k-current', i === this.cur);
    const rtl = this.host.rtl();
    el.style.backgroundColor = data?.bg ?? '';
    const cells: HTMLElement[] = [];
    for (const { col, index } of this.cols) {
      const td = document.createElement('div');
      td.className = 'k-td';
      td.setAttribute('role', 'gridcell');
      td.dataset.field = col.field;
      if (col.kind !== 'check') {
        // Each cell reads in the direction of its own text (an English name in an Arabic list
        // starts at its left and, when too long, ends in an ellipsis instead of losing its
        // beginning), while the column keeps the alignment of the list's direction.
        td.dir = 'auto';
        td.style.textAlign = cellAlign(col.align ? logicalAlign(col.align) : col.kind === 'number' || col.kind === 'date' ? 'end' : 'start', rtl);
      }
      if (col.kind === 'check') {
        const box = document.createElement('span');
        box.className = 'k-check' + (data?.chk?.[index] ? ' k-on' : '');
        box.setAttribute('aria-checked', String(!!data?.chk?.[index]));
        td.appendChild(box);
        td.classList.add('k-td-check');
      } else {
        td.textContent = data?.c[index] ?? '';
        if (col.kind === 'number' || col.kind === 'date' || col.whole || looksLikeFigure.test(td.textContent))
          this.measureCell(cells.length, td.textContent, el);
      }
      if (i === this.cur && col.field === this.field) td.classList.add('k-cell');
      cells.push(td);
    }
    el.replaceChildren(...cells);
    if (this.editor && this.editor.row === i) {
      const td = cells[this.cols.findIndex(({ col }) => col.field === this.editor!.field)];
      if (td) {
        td.replaceChildren(this.editor.input);
        td.classList.add('k-editing');
      }
    }
  }

  private scrollToRow(r: number): void {
    if (r < 0) return;
    const headH = this.head.offsetHeight;
    const top = r * ROW_H, view = this.scroller.clientHeight - headH;
    if (top < this.scroller.scrollTop) this.scroller.scrollTop = top;
    else if (top + ROW_H > this.scroller.scrollTop + view) this.scroller.scrollTop = top + ROW_H - view;
  }

  private hit(e: MouseEvent): { row: number; field: string; td: HTMLElement } | null {
    const td = (e.target as HTMLElement).closest<HTMLElement>('.k-td');
    const tr = td?.closest<HTMLElement>('.k-tr');
    if (!td || !tr) return null;
    return { row: Number(tr.dataset.row), field: td.dataset.field ?? '', td };
  }

  private lastPress: { row: number; field: string; at: number } | null = null;
  private pairSentAt = -Infinity;

  private mouse(e: MouseEvent): void {
    const hit = this.hit(e);
    if (!hit || (e.target as HTMLElement).closest('input')) return;
    e.preventDefault();
    this.el.focus({ preventScroll: true });
    if (!this.enabled()) return;
    // Two presses on one cell close together are a double click. The browser's own count
    // starts again when the cell under the pointer was drawn anew between the presses (a
    // server answer arriving in between), so the grid counts them itself.
    const now = performance.now();
    const last = this.lastPress;
    const pair = !!last && last.row === hit.row && last.field === hit.field && now - last.at < 500;
    this.lastPress = pair ? null : { row: hit.row, field: hit.field, at: now };
    this.moveTo(hit.row, hit.field);
    this.send('click', { row: hit.row, field: hit.field });
    const col = this.column(hit.field);
    if (col?.kind === 'check' && (e.target as HTMLElement).closest('.k-check') && this.canEdit(col))
      this.send('gridcheck', { row: hit.row, field: hit.field });
    if (pair) {
      this.pairSentAt = now;
      this.send('dblclick', { row: hit.row, field: hit.field });
    }
  }

  private column(field: string): Column | undefined {
    return this.cols.find(({ col }) => col.field === field)?.col;
  }

  private canEdit(col: Column | undefined): boolean {
    return !!col && !col.readOnly && !this.readOnly();
  }

  // Moves the current cell, posting an edited row before leaving it.
  private moveTo(row: number, field?: string): void {
    row = Math.max(0, Math.min(this.total - 1, row));
    if (row !== this.cur && row >= 0) {
      if (this.editor) this.closeEditor(true);
      if (this.editing()) this.send('gridpost');
      this.props.row = row;
      this.send('gridrow', { row });
      this.movedAt = sequence.lastSent;
      this.scrollToRow(row);
    }
    if (field && field !== this.props.col) {
      this.props.col = field;
      this.send('gridcol', { field });
      this.movedAt = sequence.lastSent;
    }
    this.queueRender();
  }

  private moveCol(step: number): boolean {
    const i = this.cols.findIndex(({ col }) => col.field === this.field);
    const n = i + step;
    if (n < 0 || n >= this.cols.length) return false;
    this.moveTo(this.cur, this.cols[n].col.field);
    return true;
  }

  private openEditor(initial?: string): void {
    const col = this.column(this.field);
    if (!col || !this.canEdit(col) || col.kind === 'check' || this.cur < 0) return;
    const row = this.rows.get(this.cur);
    const index = this.cols.find(({ col: c }) => c.field === col.field)!.index;
    const input = document.createElement('input');
    input.className = 'k-cell-editor';
    input.spellcheck = false;
    input.value = initial ?? row?.c[index] ?? '';
    const ed: Editor = { input, row: this.cur, field: col.field };
    // A lookup narrows its own rows; a search column asks the server at every keystroke.
    const typed = (): void => {
      if (col.search) this.send('gridsearch', { field: col.field, text: input.value });
      else ed.list!.show(input, col.items ?? [], input.value, true);
    };
    if (col.kind === 'lookup') {
      ed.list = new DropList(([key, text]) => {
        input.value = text;
        input.dataset.key = key;
        this.closeEditor(true);
      });
      input.addEventListener('input', typed);
    }
    // Nothing typed is stopped: a cell holding what its column does not take shows it, and
    // the server refuses the value with a message, the typing kept in the cell.
    if (col.filter)
      input.addEventListener('input', () => input.classList.toggle('k-invalid', !typedFits(col.filter, 0, input.value)));
    input.addEventListener('keydown', (e) => this.editorKey(e));
    input.addEventListener('blur', () => {
      if (this.editor?.input === input) this.closeEditor(true);
    });
    this.editor = ed;
    this.render();
    input.focus();
    if (initial === undefined) input.select();
    else if (col.kind === 'lookup') typed();
  }

  // A search column's rows, shown when the editor still holds the text they answer.
  searchArrived(op: Props): void {
    const ed = this.editor;
    if (!ed?.list || ed.field !== op.field || ed.input.value !== op.text) return;
    ed.found = op.items as Item[];
    ed.list.show(ed.input, ed.found, '', true);
  }

  // Ends the cell's edit; `next` (an Enter or Tab) asks the server to move on to the next
  // column with the edit, unless what was typed moves the focus itself (a scanned item going
  // to its batch). True when the edit was sent.
  private closeEditor(commit: boolean, next = 0): boolean {
    const ed = this.editor;
    if (!ed) return false;
    let sent = false;
    this.editor = null;
    ed.list?.dispose();
    const col = this.column(ed.field);
    if (commit && col) {
      let value: string | undefined = ed.input.value;
      if (col.kind === 'lookup') {
        // The key of the chosen row, or of the row whose text was typed in full.
        const items = col.search ? ed.found ?? [] : col.items ?? [];
        value = ed.input.dataset.key ?? items.find(([, t]) => t === ed.input.value)?.[0];
        if (ed.input.value === '') value = '';
      }
      const index = this.cols.find(({ col: c }) => c.field === ed.field)!.index;
      const old = this.rows.get(ed.row)?.c[index];
      if (value !== undefined && (ed.input.value !== old || ed.input.dataset.key !== undefined)) {
        this.send('gridedit', next ? { row: ed.row, field: ed.field, value, next } : { row: ed.row, field: ed.field, value });
        sent = true;
      }
    }
    if (document.activeElement === ed.input || !document.activeElement || document.activeElement === document.body)
      this.el.focus({ preventScroll: true });
    this.render();
    return sent;
  }

  // A grid a scanner types into (a till's lines) takes no key while the server has not
  // answered what was sent: a scanned code's Enter, F12 saving the line. The answer says
  // where the next code goes (a new line once the line is saved, the same cell once the
  // code is refused), so the keys typed meanwhile wait for it and are then typed there, in
  // order: a fast scanner's next code never lands in the line just sold or in the name
  // search the grid moved to on its own.
  private held: KeyboardEvent[] | null = null;
  private heldFor = 0;
  private heldTimer = 0;
  // The last event answered (events sent before the grid was made count as answered).
  private answered = sequence.lastSent;

  private waitsForAnswer(): boolean {
    return !this.editor && sequence.lastSent > this.answered && this.cols.some(({ col }) => col.scanned);
  }

  private hold(): void {
    this.held = [];
    this.heldFor = sequence.lastSent;
    window.clearTimeout(this.heldTimer);
    // An answer that never comes (the connection lost) keeps nothing from the user for long.
    this.heldTimer = window.setTimeout(() => this.release(), HOLD_LIMIT_MS);
  }

  // True when the key is kept for later.
  private holdKey(e: KeyboardEvent): boolean {
    if ((e as any).kestrumReplayed) return false;
    if (!this.held) {
      if (!this.waitsForAnswer()) return false;
      this.hold();
    }
    if (!['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'AltGraph'].includes(e.key))
      this.held!.push(
        new KeyboardEvent('keydown', {
          key: e.key,
          code: e.code,
          shiftKey: e.shiftKey,
          ctrlKey: e.ctrlKey,
          altKey: e.altKey,
          metaKey: e.metaKey,
          bubbles: true,
          cancelable: true,
        }),
      );
    e.preventDefault();
    e.stopPropagation();
    (e as any).kestrumHandled = true;
    return true;
  }

  private release(): void {
    const keys = this.held;
    this.held = null;
    window.clearTimeout(this.heldTimer);
    // A box the answer opened has the keyboard now: keys typed for the grid are not its.
    if (!keys?.length || !this.el.contains(document.activeElement)) return;
    for (let i = 0; i < keys.length; i++) {
      // A replayed key that sent something (a further code's Enter, F12) waits for its own
      // answer, with the keys after it.
      if (this.waitsForAnswer()) {
        this.hold();
        this.held!.push(...keys.slice(i));
        return;
      }
      this.replay(keys[i]);
    }
  }

  private replay(k: KeyboardEvent): void {
    const ed = this.editor;
    if (ed && k.key.length === 1 && !k.ctrlKey && !k.altKey && !k.metaKey) {
      // The cell opened by the first key replayed holds what came before: this one follows.
      ed.input.value += k.key;
      ed.input.dispatchEvent(new Event('input'));
      return;
    }
    (k as any).kestrumReplayed = true;
    (ed ? ed.input : this.el).dispatchEvent(k);
  }

  private editorKey(e: KeyboardEvent): void {
    if (this.held && this.holdKey(e)) return;
    // A function key the grid does not take ends the typing and goes on to the form (F12
    // saves a line whose quantity was just typed).
    if (/^F([1-9]|1[0-2])$/.test(e.key) && !wantsKey(this.props.keys, e)) {
      this.closeEditor(true);
      return;
    }
    e.stopPropagation();
    (e as any).kestrumHandled = true;
    if (this.editor?.list?.key(e)) {
      e.preventDefault();
      return;
    }
    if (e.key === 'Enter' || e.key === 'Tab') {
      e.preventDefault();
      const step = e.shiftKey ? -1 : 1;
      // With an edit the server moves on (its rules may send the user elsewhere); the next
      // cell is taken here at once as well, so that typing goes on without waiting.
      if (this.closeEditor(true, step)) this.advance(step, false);
      else this.advance(step);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      this.closeEditor(false);
    } else if (opensDropDown(e) && this.column(this.field)?.kind === 'date') {
      // The calendar of a date cell: what was typed goes first, then the picker opens.
      e.preventDefault();
      const field = this.field;
      this.closeEditor(true);
      this.send('gridpick', { row: this.cur, field });
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      this.closeEditor(true);
      this.moveTo(this.cur + (e.key === 'ArrowDown' ? 1 : -1));
    } else if (wantsKey(this.props.keys, e) && (e.key.startsWith('F') || e.ctrlKey)) {
      e.preventDefault();
      this.closeEditor(true);
      this.send('keydown', { ...keyArgs(e), row: this.cur, field: this.field });
    }
  }

  // Enter moves to the next column typed in, in the order they show; past the last one the
  // row is posted.
  // tell: false when the server moves on by itself (an edit sent with `next`).
  private advance(step: number, tell = true): void {
    const i = this.cols.findIndex(({ col }) => col.field === this.field);
    let n = i + step;
    while (n >= 0 && n < this.cols.length && !this.canEdit(this.cols[n].col)) n += step;
    if (n >= 0 && n < this.cols.length) {
      if (tell) this.moveTo(this.cur, this.cols[n].col.field);
      else {
        // Taken with the edit just sent, whose reply says where the server went.
        this.props.col = this.cols[n].col.field;
        this.movedAt = sequence.lastSent;
        this.queueRender();
      }
    } else if (step > 0 && this.editing() && tell) this.send('gridpost', { next: 1 });
  }

  // Enter on a list that is not typed in: its row is chosen as a double click chooses it.
  // False when the grid is typed in (Enter there is no choice).
  choose(): boolean {
    if (!this.props.readOnly && !this.props.rowSelect) return false;
    if (this.cur >= 0) this.send('dblclick', { row: this.cur, field: this.field });
    return true;
  }

  private key(e: KeyboardEvent): void {
    if ((e as any).kestrumHandled || this.holdKey(e)) return;
    const nav = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home', 'End', 'Tab'];
    if (!nav.includes(e.key) && wantsKey(this.props.keys, e)) {
      this.send('keydown', { ...keyArgs(e), row: this.cur, field: this.field });
      e.preventDefault();
      (e as any).kestrumHandled = true;
      return;
    }
    const page = Math.max(1, Math.floor((this.scroller.clientHeight - this.head.offsetHeight) / ROW_H) - 1);
    const forward = this.host.rtl() ? 'ArrowLeft' : 'ArrowRight';
    const backward = this.host.rtl() ? 'ArrowRight' : 'ArrowLeft';
    const col = this.column(this.field);
    if (opensDropDown(e) && col?.kind === 'date') {
      // Alt+Down on a date cell opens the calendar, as in a date box.
      if (this.canEdit(col) && this.cur >= 0) this.send('gridpick', { row: this.cur, field: col.field });
      e.preventDefault();
      (e as any).kestrumHandled = true;
      return;
    }
    switch (e.key) {
      case 'ArrowDown':
        if (this.cur >= this.total - 1 && !this.readOnly()) this.send('gridinsert', { append: true });
        else this.moveTo(this.cur + 1);
        break;
      case 'ArrowUp':
        this.moveTo(this.cur - 1);
        break;
      case 'PageDown':
        this.moveTo(this.cur + page);
        break;
      case 'PageUp':
        this.moveTo(this.cur - page);
        break;
      case 'Home':
        if (e.ctrlKey) this.moveTo(0);
        else this.moveTo(this.cur, this.cols[0]?.col.field);
        break;
      case 'End':
        if (e.ctrlKey) this.moveTo(this.total - 1);
        else this.moveTo(this.cur, this.cols[this.cols.length - 1]?.col.field);
        break;
      case 'Tab':
        // Past its last column, or at once when it has no row, Tab leaves the grid.
        if (this.total === 0 || this.cur < 0 || !this.moveCol(e.shiftKey ? -1 : 1)) return;
        break;
      case 'Enter':
        if (this.editing()) this.advance(1);
        else if (this.canEdit(col) && col?.kind !== 'check') this.openEditor();
        else return; // the form's default button, or the row chosen (Form.formKey)
        break;
      case 'F2':
        this.openEditor();
        break;
      case 'Escape':
        if (this.editing()) this.send('gridcancel');
        else return;
        break;
      case 'Insert':
        if (!this.readOnly()) this.send('gridinsert');
        break;
      case ' ':
        if (col?.kind === 'check' && this.canEdit(col) && this.cur >= 0)
          this.send('gridcheck', { row: this.cur, field: col.field });
        else if (this.canEdit(col)) this.openEditor(' ');
        break;
      default:
        if (e.key === forward) this.moveCol(1);
        else if (e.key === backward) this.moveCol(-1);
        else if (e.key.length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey && this.canEdit(col)) this.openEditor(e.key);
        else return;
    }
    e.preventDefault();
    (e as any).kestrumHandled = true;
  }

  // A cell being typed in is sent before any other event of the form (a tool bar button
  // clicked while the cell editor still has the keyboard).
  dirty(): boolean {
    return !!this.editor;
  }
  flush(): void {
    this.closeEditor(true);
  }

  focusTarget(): HTMLElement {
    return this.el;
  }

  dispose(): void {
    this.fitObserver?.disconnect();
    this.editor?.list?.dispose();
    super.dispose();
  }
}
