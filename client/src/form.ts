// One form (window) of the session: title bar, body laid out from its components, moving,
// modality and its keyboard (default and cancel buttons, key preview).
import type { CompDesc, FormDesc, Props } from './protocol';
import { icon } from './icons';
import { isCommandKey, isFunctionKey, keyArgs } from './keys';
import { captionText, Control, Host, layoutChildren } from './controls/base';
import { Button, CheckBox, Combo, DateEdit, Edit, Label, Memo, RadioGroup } from './controls/inputs';
import { GroupBox, Pages, Panel, Splitter, Tab, Toolbar } from './controls/containers';
import { HtmlFrame, Image, Progress, Timer, UrlFrame } from './controls/media';
import { Tree } from './controls/tree';
import { Lookup } from './controls/lookup';
import { Upload } from './controls/upload';
import { PopupMenu } from './controls/menu';
import { Grid } from './controls/grid';

type Ctor = new (host: Host, name: string, type: string) => Control;
const kinds: Record<string, Ctor> = {
  panel: Panel, groupbox: GroupBox, toolbar: Toolbar, tab: Tab, pages: Pages, splitter: Splitter,
  label: Label, edit: Edit, memo: Memo, checkbox: CheckBox, radio: CheckBox, radiogroup: RadioGroup,
  combo: Combo, lookup: Lookup, date: DateEdit, button: Button, menubutton: Button,
  popupmenu: PopupMenu, tree: Tree, image: Image, progress: Progress, urlframe: UrlFrame,
  htmlframe: HtmlFrame, upload: Upload, timer: Timer, grid: Grid,
};

// A component type this client does not know is drawn as an empty box, so that a newer
// server never breaks an older page.
class Unknown extends Control {
  protected create(): HTMLElement {
    return document.createElement('div');
  }
}

export interface FormOwner {
  send(form: string, comp: string, ev: string, args: Record<string, unknown>): void;
  rtl(): boolean;
  raise(f: FormView, target: EventTarget | null): void;
  // The top of the part of the page windows are laid out in: below the page's band (its top
  // bar and button row), which stays in reach.
  areaTop(f: FormView): number;
}

// The part of the viewport a window may take.
interface Area {
  top: number;
  width: number;
  height: number;
}

export class FormView extends Control implements Host {
  readonly formId: string;
  readonly formName: string;
  private byName = new Map<string, Control>();
  private title!: HTMLElement;
  private caption!: HTMLElement;
  private bodyEl!: HTMLElement;
  backdrop: HTMLElement | null = null;
  // Set once the server closed the form: nothing more is sent for it.
  closed = false;
  // The control the user was in last: the focus comes back to it when a box or picker this
  // form opened closes.
  private lastFocus: HTMLElement | null = null;

  constructor(private owner: FormOwner, desc: FormDesc) {
    super(null as unknown as Host, '', 'form');
    (this as { host: Host }).host = this;
    this.formId = desc.id;
    this.formName = desc.name;
    this.init({ name: '', type: 'form', props: desc.props, children: desc.children });
    this.el.dataset.form = desc.id;
    this.el.dataset.formName = desc.name;
  }

  // Host.
  rtl(): boolean {
    return this.props.rtl ?? this.owner.rtl();
  }
  post(comp: string, ev: string, args: Record<string, unknown> = {}): void {
    if (this.closed) return;
    this.owner.send(this.formId, comp, ev, args);
  }
  build(desc: CompDesc): Control {
    const K = kinds[desc.type] ?? Unknown;
    const c = new K(this, desc.name, desc.type);
    this.byName.set(desc.name, c);
    c.init(desc);
    return c;
  }
  find(name: string): Control | undefined {
    return this.byName.get(name);
  }
  all(): Control[] {
    return [...this.byName.values()];
  }

  protected create(): HTMLElement {
    const el = document.createElement('div');
    el.className = 'k-form';
    el.setAttribute('role', 'dialog');
    // A window with nothing to type in or press still takes the keyboard when it comes on
    // top (a print's view), so that its keys act on it and not on the window under it.
    el.tabIndex = -1;
    this.title = document.createElement('div');
    this.title.className = 'k-titlebar';
    this.caption = document.createElement('span');
    this.caption.className = 'k-caption';
    // The window is named by its caption.
    this.caption.id = `k-cap-${this.formIdForName()}`;
    el.setAttribute('aria-labelledby', this.caption.id);
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'k-close';
    close.tabIndex = -1;
    close.setAttribute('aria-label', 'Close');
    const x = icon('close');
    if (x) close.appendChild(x);
    close.addEventListener('click', () => this.post('', 'close'));
    this.title.append(this.caption, close);
    this.bodyEl = document.createElement('div');
    this.bodyEl.className = 'k-form-body';
    el.append(this.title, this.bodyEl);
    this.title.addEventListener('pointerdown', (e) => this.drag(e));
    el.addEventListener('pointerdown', (e) => this.owner.raise(this, e.target), true);
    el.addEventListener('keydown', (e) => this.formKey(e));
    el.addEventListener('focusin', (e) => {
      if (e.target instanceof HTMLElement && e.target !== el) this.lastFocus = e.target;
    });
    return el;
  }

  container(): HTMLElement {
    return this.bodyEl;
  }

  private static captions = 0;
  private formIdForName(): number {
    return ++FormView.captions;
  }

  protected update(p: Props, first: boolean): void {
    if ('caption' in p) this.caption.textContent = captionText(p.caption);
    if ('rtl' in p) this.el.dir = p.rtl ? 'rtl' : 'ltr';
    if ('modal' in p) {
      if (p.modal) this.el.setAttribute('aria-modal', 'true');
      else this.el.removeAttribute('aria-modal');
    }
    if ('border' in p) {
      this.el.dataset.border = p.border;
      this.title.hidden = p.border === 'none';
    }
    if ('minW' in p) this.el.style.minWidth = p.minW ? `${p.minW}px` : '';
    if ('minH' in p) this.el.style.minHeight = p.minH ? `${p.minH}px` : '';
    if (first || 'w' in p || 'h' in p || 'position' in p) this.size();
    if (!first && ('left' in p || 'top' in p) && this.props.position === 'design') this.place();
  }

  // A page that carries the other windows (the main form): see the band.
  isDesk(): boolean {
    return Array.isArray(this.props.band) && this.props.band.length > 0;
  }

  // Where this window may be: the viewport below the band of the page under it.
  area(): Area {
    const width = document.documentElement.clientWidth, vh = document.documentElement.clientHeight;
    const top = this.isDesk() ? 0 : Math.min(this.owner.areaTop(this), Math.max(0, vh - 120));
    return { top, width, height: vh - top };
  }

  private size(): void {
    const p = this.props;
    const s = this.el.style;
    const a = this.area();
    this.el.classList.toggle('k-fill', p.position === 'fill');
    // A window never outgrows its part of the viewport; its body scrolls or shrinks instead.
    s.maxHeight = `${a.height}px`;
    if (p.position === 'fill') {
      s.width = s.height = '';
      s.top = `${a.top}px`;
      return;
    }
    s.width = p.w > 0 ? `${Math.min(p.w, a.width)}px` : '';
    s.height = p.h > 0 ? `${Math.min(p.h, a.height)}px` : '';
  }

  // The browser's window (or the band above the windows) changed size: the window is sized
  // and placed in its part of the viewport again.
  fit(): void {
    this.size();
    if (this.props.position === 'fill') return;
    const a = this.area();
    const r = this.el.getBoundingClientRect();
    if (r.right > a.width) this.el.style.left = `${Math.max(0, a.width - r.width)}px`;
    if (r.bottom > a.top + a.height) this.el.style.top = `${Math.max(a.top, a.top + a.height - r.height)}px`;
    else if (r.top < a.top) this.el.style.top = `${a.top}px`;
  }

  // Placed once it is in the page (centred forms need their size).
  place(): void {
    const p = this.props;
    if (p.position === 'fill') return;
    const a = this.area();
    const w = this.el.offsetWidth, h = this.el.offsetHeight;
    let left: number, top: number;
    if (p.position === 'design') {
      left = p.left ?? 0;
      top = p.top ?? 0;
      if (this.rtl()) left = a.width - w - left;
    } else {
      left = (a.width - w) / 2;
      top = a.top + Math.max(0, (a.height - h) / 3);
    }
    this.el.style.left = `${Math.max(0, Math.min(left, a.width - 40))}px`;
    this.el.style.top = `${Math.max(a.top, Math.min(top, a.top + a.height - 30))}px`;
  }

  private drag(e: PointerEvent): void {
    if (this.props.position === 'fill' || (e.target as HTMLElement).closest('button')) return;
    const x0 = e.clientX - this.el.offsetLeft, y0 = e.clientY - this.el.offsetTop;
    this.title.setPointerCapture(e.pointerId);
    // A window is not dragged over the band that stays in reach.
    const top = this.area().top;
    const move = (m: PointerEvent) => {
      this.el.style.left = `${Math.max(-this.el.offsetWidth + 60, m.clientX - x0)}px`;
      this.el.style.top = `${Math.max(top, m.clientY - y0)}px`;
    };
    const up = () => {
      this.title.removeEventListener('pointermove', move);
      this.title.removeEventListener('pointerup', up);
    };
    this.title.addEventListener('pointermove', move);
    this.title.addEventListener('pointerup', up);
  }

  // The reply to event seq has been applied: the grids show the current cell where the
  // server has it once their last move is answered.
  replied(seq: number): void {
    for (const c of this.byName.values()) if (c instanceof Grid) c.replied(seq);
  }

  // Text typed but not yet reported, before any other event of this form.
  flushEdits(except?: Control): void {
    for (const c of this.byName.values())
      if (c !== except && 'flush' in c && typeof (c as any).flush === 'function' && (c as any).dirty?.()) (c as any).flush();
  }

  private button(which: 'default' | 'cancel'): Button | undefined {
    return this.all().find(
      (c): c is Button => c instanceof Button && !!c.props[which] && c.props.visible !== false && c.enabled(),
    );
  }

  // Keys no component took. Enter and Escape go to the default and cancel buttons first,
  // as dialog keys do on the desktop (a form's key preview never sees a key a default or
  // cancel button takes); Enter on a focused button clicks that button, and Enter on a list
  // that is not typed in chooses its row (the default button, else as a double click does).
  // Then the form's key preview, then a function key written on a button's caption or hint
  // ("Save [F12]") presses that button, then Escape (or Alt+X, the documents' closing key)
  // closes the window. Tab stays inside a window: past its last stop it comes round to the
  // first. The page that carries the windows keeps the browser's own Tab and Escape.
  private formKey(e: KeyboardEvent): void {
    if ((e as any).kestrumHandled || e.defaultPrevented) return;
    const target = e.target as HTMLElement;
    const plain = !e.ctrlKey && !e.metaKey && !e.altKey && !e.shiftKey;
    if (e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey && !this.isDesk()) {
      if (this.cycleTab(target, e.shiftKey)) e.preventDefault();
      return;
    }
    if (e.key === 'Enter' && plain && target.closest('button')) return;
    if (e.key === 'Enter' && plain && !target.closest('textarea, .k-tree')) {
      const b = this.button('default');
      if (b) {
        e.preventDefault();
        this.flushEdits();
        b.press();
        return;
      }
      const grid = this.all().find((c): c is Grid => c instanceof Grid && c.el.contains(target));
      if (grid?.choose()) {
        e.preventDefault();
        return;
      }
    }
    if (e.key === 'Escape' && plain) {
      const b = this.button('cancel');
      if (b) {
        e.preventDefault();
        b.press();
        return;
      }
    }
    // The editing keys of a text box are the box's own (Ctrl+A selects its text).
    const textBox = target instanceof HTMLTextAreaElement || (target instanceof HTMLInputElement && target.type !== 'checkbox' && target.type !== 'radio');
    if (textBox && (e.ctrlKey || e.metaKey) && !e.altKey && ['a', 'c', 'v', 'x'].includes(e.key.toLowerCase())) return;
    if (this.props.keyPreview && isCommandKey(e)) {
      this.flushEdits();
      this.post('', 'keydown', keyArgs(e));
      e.preventDefault();
      return;
    }
    if (isFunctionKey(e) && plain) {
      const b = this.buttonOfKey(e.key);
      if (b) {
        e.preventDefault();
        this.flushEdits();
        b.press();
        return;
      }
    }
    // Escape closes the window it was pressed in, as its close button does (a box or a cell
    // being typed in has given up its typing first and kept the key). A page that fills the
    // browser (a shop's page, the till) is no window to close.
    const altX = e.altKey && !e.ctrlKey && !e.metaKey && e.key.toLowerCase() === 'x';
    const closable = !this.isDesk() && this.props.position !== 'fill';
    if (((e.key === 'Escape' && (this.props.border === 'dialog' || this.props.modal || (plain && closable))) || (altX && closable))) {
      e.preventDefault();
      this.flushEdits();
      this.post('', 'close');
      return;
    }
    if (isFunctionKey(e)) e.preventDefault();
  }

  // The visible, enabled button whose caption or hint names the key ("[F11]", "OK [F12]").
  private buttonOfKey(key: string): Button | undefined {
    const mark = `[${key.toLowerCase()}]`;
    const names = (text: unknown) => captionText(text as string).toLowerCase().replace(/\s+/g, '').includes(mark);
    return this.all().find(
      (c): c is Button =>
        c instanceof Button && c.enabled() && c.el.offsetParent !== null && (names(c.props.caption) || names(c.props.hint)),
    );
  }

  // The controls a Tab stops at, in page order.
  private tabStops(): HTMLElement[] {
    return [...this.el.querySelectorAll<HTMLElement>('.k-form-body input, .k-form-body textarea, .k-form-body select, .k-form-body button, .k-form-body [tabindex]')]
      .filter((x) => x.tabIndex >= 0 && !(x as HTMLInputElement).disabled && x.offsetParent !== null);
  }

  // Tab past the last stop comes round to the first (Shift+Tab the other way). True when it
  // moved the focus itself.
  private cycleTab(from: HTMLElement, back: boolean): boolean {
    const stops = this.tabStops();
    if (!stops.length) return true;
    const i = stops.findIndex((x) => x === from || x.contains(from));
    if (i < 0) stops[back ? stops.length - 1 : 0].focus();
    else if (!back && i === stops.length - 1) stops[0].focus();
    else if (back && i === 0) stops[stops.length - 1].focus();
    else return false;
    return true;
  }

  attached(): void {
    layoutChildren(this);
    super.attached();
    this.place();
  }

  // The first place to type in: an editable box, else a list, else the default button,
  // else any button. Read-only boxes and hidden controls are passed over.
  focusFirst(): void {
    const usable = (x: HTMLElement) => !(x as HTMLInputElement).disabled && x.tabIndex >= 0 && x.offsetParent !== null;
    const pick = (sel: string) => [...this.el.querySelectorAll<HTMLElement>(sel)].find(usable);
    const c =
      pick('.k-form-body input:not([readonly]), .k-form-body textarea:not([readonly]), .k-form-body select') ??
      pick('.k-form-body .k-grid') ??
      this.button('default')?.focusTarget() ??
      pick('.k-form-body button');
    (c ?? this.el).focus({ preventScroll: true });
  }

  // Where the focus goes back to once the form is on top again.
  remember(el: HTMLElement): void {
    if (this.el.contains(el)) this.lastFocus = el;
  }

  // Back to the control the user was in, when it can still take the keyboard.
  restoreFocus(): void {
    const last = this.lastFocus;
    if (last && last.isConnected && this.el.contains(last) && !(last as HTMLInputElement).disabled && last.offsetParent !== null)
      last.focus({ preventScroll: true });
    else this.focusFirst();
  }
}
