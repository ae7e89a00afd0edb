// The page: the connection, the open forms in z-order, dialogs, and the ops of the server.
import type { FormDesc, Op, ServerMessage } from './protocol';
import { Connection, ConnState } from './conn';
import { Dialogs, ProgressBoxes } from './dialogs';
import { FormView } from './form';
import { Grid } from './controls/grid';
import { closeMenus, PopupMenu } from './controls/menu';
import { Timer } from './controls/media';
import { isFunctionKey } from './keys';
import { sequence } from './sequence';

const texts = {
  connecting: ['جارٍ الاتصال…', 'Connecting…'],
  lost: ['انقطع الاتصال، جارٍ إعادة الاتصال…', 'Connection lost, reconnecting…'],
  elsewhere: ['هذه الجلسة مفتوحة في نافذة أخرى.', 'This session is open in another tab.'],
  useHere: ['استخدمها هنا', 'Use it here'],
  ended: ['انتهت الجلسة.', 'The session has ended.'],
  again: ['ابدأ من جديد', 'Start again'],
} as const;

export class App {
  private forms: FormView[] = [];
  private rtlPage = false;
  private conn: Connection;
  private dialogs: Dialogs;
  private progress: ProgressBoxes;
  private status: HTMLElement;
  private toast: HTMLElement;
  private pendingTimers = new Set<string>();
  private inFlight = new Map<number, { timer: string; busy: boolean }>();
  private busyTimer = 0;
  private waiting = 0;
  // Where the band of the page that carries the windows ends (see measureBand).
  private bandBottom = 0;

  constructor(private desktop: HTMLElement) {
    const layer = document.createElement('div');
    layer.id = 'k-layer';
    document.body.appendChild(layer);
    this.dialogs = new Dialogs(
      layer,
      (a) => this.sendDialog(a.id, a.result, a.value),
      () => this.rtl(),
      // The keys go back to the window the box came from, else to the window on top.
      (back) => {
        const from = this.forms.find((f) => !f.closed && back instanceof Node && f.el.contains(back));
        (from ?? this.forms[this.forms.length - 1])?.restoreFocus();
      },
    );
    this.progress = new ProgressBoxes(layer);
    this.status = document.createElement('div');
    this.status.id = 'k-conn';
    this.status.setAttribute('role', 'alert');
    this.status.hidden = true;
    document.body.appendChild(this.status);
    this.toast = document.createElement('div');
    this.toast.id = 'k-toast';
    this.toast.hidden = true;
    document.body.appendChild(this.toast);
    Timer.busy = (form, comp) => this.pendingTimers.has(`${form}/${comp}`);
    this.conn = new Connection((m) => this.receive(m), (s) => this.connState(s));
    document.addEventListener('keydown', (e) => this.pageKey(e));
    document.addEventListener('focusin', (e) => this.keepFocus(e));
    window.addEventListener('resize', () => {
      this.bandBottom = this.measureBand();
      this.forms.forEach((f) => (f.props.position === 'fill' && f.isDesk() ? f.attached() : f.fit()));
    });
  }

  start(): void {
    this.conn.connect();
  }

  rtl(): boolean {
    return this.rtlPage;
  }

  // --- sending ---------------------------------------------------------------------------
  send(form: string, comp: string, ev: string, args: Record<string, unknown>): void {
    if (!this.conn.isOpen()) return;
    const f = this.forms.find((x) => x.formId === form);
    // A form already gone (its last focus leaving as it closes) has nothing more to say.
    if (!f || f.closed) return;
    if (ev !== 'change' && ev !== 'exit' && ev !== 'gridfetch' && ev !== 'timer') f.flushEdits(f.find(comp));
    // A command that follows another event of the same act goes as part of it: the server
    // drops it when an earlier event of the act was refused, so one key gives one message.
    const follows = this.sameAct();
    const chain = follows && !['change', 'exit', 'enter', 'gridedit', 'gridsearch', 'gridfetch', 'timer'].includes(ev);
    const seq = this.conn.send(chain ? { t: 'ev', form, comp, ev, args, chain: true } : { t: 'ev', form, comp, ev, args });
    const timer = ev === 'timer' ? `${form}/${comp}` : '';
    if (timer) this.pendingTimers.add(timer);
    const busy = !['gridfetch', 'timer', 'enter', 'exit'].includes(ev);
    this.inFlight.set(seq, { timer, busy });
    if (busy) this.busy(+1);
  }

  // One act of the user: the events sent while one DOM event is dispatched (a key the cell
  // editor and then the form take), or by one run of script (a click that moves the grid's
  // row and reports the click). True when an event of the act was sent already.
  private actEvent: Event | undefined;
  private actOpen = false;
  private sameAct(): boolean {
    const current = window.event;
    const same = this.actOpen || (current !== undefined && current === this.actEvent);
    this.actEvent = current;
    if (!this.actOpen) {
      this.actOpen = true;
      queueMicrotask(() => (this.actOpen = false));
    }
    return same;
  }

  private sendDialog(id: number, result: number, value?: string): void {
    const seq = this.conn.send({ t: 'dlg', id, result, value: value ?? '' });
    this.inFlight.set(seq, { timer: '', busy: true });
    this.busy(+1);
  }

  // The wait cursor shows only when the server takes a moment.
  private busy(step: number): void {
    this.waiting = Math.max(0, this.waiting + step);
    window.clearTimeout(this.busyTimer);
    if (this.waiting > 0) this.busyTimer = window.setTimeout(() => document.body.classList.add('k-busy'), 300);
    else document.body.classList.remove('k-busy');
  }

  // --- receiving -------------------------------------------------------------------------
  private receive(m: ServerMessage): void {
    switch (m.t) {
      case 'state':
        this.reset(m.rtl, m.title);
        this.applyOps(m.ops);
        break;
      case 'reply': {
        const sent = this.inFlight.get(m.seq);
        if (sent) {
          this.inFlight.delete(m.seq);
          if (sent.timer) this.pendingTimers.delete(sent.timer);
          if (sent.busy) this.busy(-1);
        }
        sequence.answering = m.seq;
        try {
          this.applyOps(m.ops ?? []);
        } finally {
          sequence.answering = 0;
        }
        for (const f of this.forms) f.replied(m.seq);
        if (m.refused) this.notice(m.refused);
        break;
      }
      case 'push':
        this.applyOps(m.ops ?? []);
        break;
      case 'refused':
        this.notice(m.text);
        break;
    }
  }

  private reset(rtl: boolean, title?: string): void {
    closeMenus();
    for (const f of [...this.forms]) this.dropForm(f);
    this.dialogs.clear();
    this.progress.clear();
    this.pendingTimers.clear();
    this.inFlight.clear();
    this.waiting = 0;
    this.busy(0);
    this.rtlPage = rtl;
    document.documentElement.dir = rtl ? 'rtl' : 'ltr';
    document.documentElement.lang = rtl ? 'ar' : 'en';
    if (title) document.title = title;
    this.connState(this.conn.state);
  }

  private notice(text: string): void {
    console.warn('kestrum: refused:', text);
    this.toast.textContent = text;
    this.toast.hidden = false;
    window.setTimeout(() => (this.toast.hidden = true), 4000);
  }

  private form(id: string): FormView | undefined {
    return this.forms.find((f) => f.formId === id);
  }

  applyOps(ops: Op[]): void {
    // Forms this batch closes say nothing more from here on: opening a form earlier in the
    // batch moves the focus, and the focus leaving a closing form must not be reported.
    for (const op of ops) {
      if (op.op === 'form.close') {
        const f = this.form(op.form);
        if (f) f.closed = true;
      }
    }
    const before = document.activeElement;
    const owner = this.forms.find((f) => before instanceof Node && f.el.contains(before));
    for (const op of ops) {
      try {
        this.applyOp(op);
      } catch (e) {
        console.error('kestrum: could not apply', op, e);
      }
    }
    this.followBand();
    // The control that had the keyboard was disabled, hidden or taken away (Add disables
    // itself as the new record starts): the focus goes to the first field to type in.
    const now = document.activeElement;
    // (An element taken out of the page, such as a grid's cell editor, is left to its control.)
    if (owner && !owner.closed && !this.dialogs.count() && (!now || now === document.body || now === before) &&
        before instanceof HTMLElement && before.isConnected && ((before as HTMLInputElement).disabled || before.offsetParent === null))
      owner.restoreFocus();
  }

  private applyOp(op: Op): void {
    switch (op.op) {
      case 'form.open':
        this.openForm(op.form as FormDesc);
        break;
      case 'form.close': {
        const f = this.form(op.form);
        if (f) {
          this.dropForm(f);
          this.restack();
          // Back where the user was on the form under it (the cell that opened a picker).
          if (!this.dialogs.refocus()) this.forms[this.forms.length - 1]?.restoreFocus();
        }
        break;
      }
      case 'form.front': {
        const f = this.form(op.form);
        if (f) this.raise(f);
        break;
      }
      case 'form.set':
        this.form(op.form)?.apply(op.props ?? {});
        break;
      case 'set': {
        const f = this.form(op.form);
        const c = f?.find(op.comp);
        c?.apply(op.props ?? {});
        // A panel of the page's band shown: it drops down over the windows.
        if (f && c && op.props?.visible === true && this.dropsOf(f).includes(op.comp)) this.drop(f, [c.el]);
        break;
      }
      case 'grid.rows': {
        const g = this.form(op.form)?.find(op.comp);
        if (g instanceof Grid) g.rowsArrived(op);
        break;
      }
      case 'grid.search': {
        const g = this.form(op.form)?.find(op.comp);
        if (g instanceof Grid) g.searchArrived(op);
        break;
      }
      case 'dialog':
        this.dialogs.show(op);
        break;
      case 'dialog.close':
        this.dialogs.close(op.id);
        break;
      case 'focus': {
        const f = this.form(op.form);
        const c = op.comp ? f?.find(op.comp) : f;
        if (!f || !c) break;
        // Behind an open box the control waits until the box is answered; under a modal
        // form only the modal form itself takes it.
        const t = c.focusTarget() ?? c.el;
        if (this.dialogs.count()) this.dialogs.keepBehind(t);
        else if (this.blockedByModal(f)) f.remember(t);
        else c.focus();
        break;
      }
      case 'popup': {
        const f = this.form(op.form);
        const menu = f?.find(op.menu);
        const at = f?.find(op.at);
        if (menu instanceof PopupMenu) menu.popup((at ?? f!).el, op.edge ?? (this.rtl() ? 'right' : 'left'));
        break;
      }
      case 'download': {
        const a = document.createElement('a');
        a.href = op.url;
        a.download = op.name ?? '';
        document.body.appendChild(a);
        a.click();
        a.remove();
        break;
      }
      case 'navigate':
        if (op.target === '_self') location.assign(op.url);
        else window.open(op.url, op.target || '_blank', 'noopener');
        break;
      case 'progress':
        this.progress.apply(op);
        break;
      case 'session.restart':
        // The old session has ended; a new connection makes a new one (no page reload).
        this.reset(this.rtlPage);
        this.conn.restart();
        break;
      case 'session.end':
        this.reset(this.rtlPage);
        this.conn.stop('ended');
        if (op.text) this.status.querySelector('.k-conn-text')!.textContent = op.text;
        break;
      default:
        console.warn('kestrum: unknown op', op.op);
    }
  }

  private openForm(desc: FormDesc): void {
    const old = this.form(desc.id);
    if (old) this.dropForm(old);
    const f = new FormView({
      send: (fm, c, e, a) => this.send(fm, c, e, a),
      rtl: () => this.rtl(),
      raise: (x, t) => this.raise(x, t),
      areaTop: (x) => this.areaTop(x),
    }, desc);
    if (f.props.modal) {
      f.backdrop = document.createElement('div');
      f.backdrop.className = 'k-modal-shade';
      this.desktop.appendChild(f.backdrop);
    }
    // The page that carries the windows lies under them all.
    if (f.isDesk()) {
      this.desktop.prepend(f.el);
      this.forms.unshift(f);
    } else {
      this.drop(null, []);
      this.desktop.appendChild(f.el);
      this.forms.push(f);
    }
    f.attached();
    if (f.isDesk()) this.followBand();
    if (f.props.visible === false) f.el.classList.add('k-hidden');
    this.restack();
    if (!this.dialogs.refocus()) f.focusFirst();
  }

  // Whether a modal form lies above this one.
  private blockedByModal(f: FormView): boolean {
    return this.forms.slice(this.forms.indexOf(f) + 1).some((x) => x.props.modal && x.props.visible !== false && !x.closed);
  }

  // The keyboard stays inside the box on top, else inside the modal form on top: focus that
  // lands behind them (a click, a Tab past the end, a control the server focused) is taken
  // back, and a box remembers it as where to return.
  private keepFocus(e: FocusEvent): void {
    const t = e.target;
    if (!(t instanceof HTMLElement)) return;
    const box = this.dialogs.top();
    if (box) {
      if (box.contains(t)) return;
      this.dialogs.keepBehind(t);
      this.dialogs.refocus();
      return;
    }
    if (t.closest('.k-droplist, .k-menu, #k-layer, #k-conn')) return;
    const owner = this.forms.find((f) => f.el.contains(t));
    if (!owner || !this.blockedByModal(owner)) return;
    const modal = [...this.forms].reverse().find((x) => x.props.modal && x.props.visible !== false);
    modal?.restoreFocus();
  }

  // Forgets the form first, then takes it out of the page: removing the focused control
  // makes the browser report its focus leaving, and that report must find no form to
  // send it for (the server has closed it already).
  private dropForm(f: FormView): void {
    this.forms = this.forms.filter((x) => x !== f);
    f.closed = true;
    f.dispose();
    f.el.remove();
    f.backdrop?.remove();
  }

  raise(f: FormView, target: EventTarget | null = null): void {
    // The page under the windows never comes over them: a press on a button of its band
    // drops down the band's open panel (over the windows), a press elsewhere on the page puts
    // the panel back under them.
    if (f.isDesk()) {
      if (!(target instanceof Element)) return;
      const drops = this.dropsOf(f).map((n) => f.find(n)?.el).filter((el): el is HTMLElement => !!el);
      if (drops.some((el) => el.contains(target))) return;
      const button = target.closest('button, .k-button');
      const inBand = !!button && this.bandOf(f).some((el) => el.contains(button));
      this.drop(f, inBand ? drops.filter((el) => !el.classList.contains('k-hidden')) : []);
      return;
    }
    this.drop(null, []);
    const top = this.forms[this.forms.length - 1];
    if (top === f) return;
    // A modal form keeps the forms under it from coming to the front.
    if (this.forms.slice(this.forms.indexOf(f) + 1).some((x) => x.props.modal)) return;
    this.forms = this.forms.filter((x) => x !== f);
    this.forms.push(f);
    this.restack();
    f.post('', 'activate');
  }

  // Forms that stay on top (a transfer's box) are stacked above the others, in their order;
  // the page that carries the windows lies under them all. It makes no stacking level of its
  // own, so that a panel dropped down from its band can lie over the windows.
  private restack(): void {
    const active = [...this.forms].reverse().find((f) => !f.isDesk()) ?? this.forms[this.forms.length - 1];
    const desks = this.forms.filter((f) => f.isDesk());
    const others = this.forms.filter((f) => !f.isDesk());
    const stacked = [...others.filter((f) => !f.props.onTop), ...others.filter((f) => f.props.onTop)];
    for (const f of desks) {
      f.el.style.zIndex = '';
      f.el.classList.toggle('k-active-form', f === active);
    }
    stacked.forEach((f, i) => {
      f.el.style.zIndex = String(10 + i * 2);
      if (f.backdrop) f.backdrop.style.zIndex = String(9 + i * 2);
      f.el.classList.toggle('k-active-form', f === active);
    });
  }

  private desk(): FormView | undefined {
    return this.forms.find((f) => f.isDesk() && !f.closed);
  }

  private bandOf(f: FormView): HTMLElement[] {
    return ((f.props.band ?? []) as string[]).map((n) => f.find(n)?.el).filter((el): el is HTMLElement => !!el);
  }

  private dropsOf(f: FormView): string[] {
    return (f.props.drops ?? []) as string[];
  }

  // The panels of the band drawn over the windows (none: every panel back in the page).
  private drop(f: FormView | null, panels: HTMLElement[]): void {
    this.desktop.querySelectorAll('.k-dropped').forEach((el) => {
      if (!panels.includes(el as HTMLElement)) el.classList.remove('k-dropped');
    });
    if (f) for (const el of panels) el.classList.add('k-dropped');
  }

  // The lowest edge of the band's visible parts, in the viewport.
  private measureBand(): number {
    const f = this.desk();
    if (!f) return 0;
    let bottom = 0;
    for (const el of this.bandOf(f)) {
      if (el.offsetParent === null) continue;
      bottom = Math.max(bottom, Math.ceil(el.getBoundingClientRect().bottom));
    }
    return bottom;
  }

  private areaTop(f: FormView): number {
    const d = this.desk();
    return d && d !== f ? this.measureBand() : 0;
  }

  // The band grew or shrank (the button row shown at a login, a narrower window wrapping
  // it): every window is placed below it again.
  private followBand(): void {
    const bottom = this.measureBand();
    if (bottom === this.bandBottom) return;
    this.bandBottom = bottom;
    for (const f of this.forms) if (!f.isDesk()) f.fit();
  }

  // --- the page ------------------------------------------------------------------------
  private pageKey(e: KeyboardEvent): void {
    // Function keys belong to the application (F5 must not reload the page).
    if (isFunctionKey(e)) e.preventDefault();
    if ((e.ctrlKey || e.metaKey) && ['r', 'p', 's'].includes(e.key.toLowerCase())) e.preventDefault();
    if (e.key === 'Escape') closeMenus();
  }

  private connState(s: ConnState): void {
    const r = this.rtl() ? 0 : 1;
    const show = s !== 'open';
    this.status.hidden = !show;
    this.status.dataset.state = s;
    document.body.classList.toggle('k-offline', show);
    if (!show) return;
    const key = s === 'connecting' ? 'connecting' : s;
    this.status.replaceChildren();
    const t = document.createElement('span');
    t.className = 'k-conn-text';
    t.textContent = texts[key][r];
    this.status.appendChild(t);
    if (s === 'elsewhere' || s === 'ended') {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = (s === 'elsewhere' ? texts.useHere : texts.again)[r];
      b.addEventListener('click', () => this.conn.connect());
      this.status.appendChild(b);
    } else {
      const spin = document.createElement('span');
      spin.className = 'k-spinner';
      this.status.prepend(spin);
    }
  }
}
