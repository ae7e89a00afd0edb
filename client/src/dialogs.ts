// Message boxes, confirmations and prompts. None blocks: each answer goes to the server as
// a "dlg" message, and several may be open at once (the newest on top).
import type { Op } from './protocol';
import { mrCancel, mrNo, mrOk } from './protocol';
import { icon } from './icons';

export interface DialogAnswer {
  id: number;
  result: number;
  value?: string;
}

// The Arabic-Indic digits an Arabic keyboard types, as 0-9.
function westernDigits(text: string): string {
  return text.replace(/[\u0660-\u0669]/g, (d) => String(d.charCodeAt(0) - 0x0660))
    .replace(/[\u06F0-\u06F9]/g, (d) => String(d.charCodeAt(0) - 0x06F0));
}

// Whether an element can hold the keyboard now.
function takesFocus(el: Element | null): el is HTMLElement {
  return el instanceof HTMLElement && el.isConnected && el !== document.body && !(el as HTMLInputElement).disabled && el.offsetParent !== null;
}

const kindIcon: Record<string, string> = { error: 'error', info: 'info', warning: 'warning', confirm: 'question', prompt: 'question' };

export class Dialogs {
  private open = new Map<number, { el: HTMLElement; back: Element | null }>();

  constructor(
    private layer: HTMLElement,
    private answer: (a: DialogAnswer) => void,
    private rtl: () => boolean,
    private lostFocus: (back: Element | null) => void = () => {},
  ) {}

  count(): number {
    return this.open.size;
  }

  // The box on top, which holds the keyboard while it is open.
  top(): HTMLElement | null {
    const d = [...this.open.values()].pop();
    return d ? d.el.querySelector<HTMLElement>('.k-dialog') : null;
  }

  // Where the focus goes when the boxes are answered: a control the server or the user moved
  // the focus to while a box was open waits behind it.
  keepBehind(el: Element): void {
    const d = [...this.open.values()].pop();
    if (d) d.back = el;
  }

  // Takes the focus back into the box on top; false when none is open.
  refocus(): boolean {
    const box = this.top();
    if (!box) return false;
    (box.querySelector<HTMLElement>('input') ?? box.querySelector<HTMLElement>('button.k-default') ?? box.querySelector<HTMLElement>('button'))?.focus();
    return true;
  }

  show(op: Op): void {
    this.close(op.id);
    const back = document.activeElement;
    const shade = document.createElement('div');
    shade.className = 'k-shade';
    const box = document.createElement('div');
    box.className = `k-dialog k-dialog-${op.kind}`;
    box.setAttribute('role', op.kind === 'confirm' || op.kind === 'prompt' ? 'alertdialog' : 'dialog');
    box.setAttribute('aria-modal', 'true');
    box.dataset.dialog = String(op.id);
    box.dir = this.rtl() ? 'rtl' : 'ltr';
    const title = document.createElement('div');
    title.className = 'k-titlebar';
    const cap = document.createElement('span');
    cap.className = 'k-caption';
    cap.textContent = op.caption ?? '';
    title.appendChild(cap);
    const body = document.createElement('div');
    body.className = 'k-dialog-body';
    const ic = icon(kindIcon[op.kind] ?? 'info', 'k-dialog-icon');
    if (ic) body.appendChild(ic);
    const text = document.createElement('div');
    text.className = 'k-dialog-text';
    // The message scrolls inside the box, which never grows past the window: a list of six
    // hundred lines keeps its buttons in sight.
    const message = document.createElement('div');
    message.className = 'k-dialog-message';
    message.textContent = op.text ?? '';
    text.appendChild(message);
    body.appendChild(text);

    let input: HTMLInputElement | null = null;
    // Why the typed value is refused, under the box; the typing itself is never changed.
    let why: HTMLDivElement | null = null;
    if (op.input) {
      input = document.createElement('input');
      input.className = 'k-dialog-input';
      input.value = String(op.input.value ?? '');
      if (op.input.type === 'int') {
        input.inputMode = 'numeric';
        why = document.createElement('div');
        why.className = 'k-dialog-why';
        why.setAttribute('role', 'alert');
        why.hidden = true;
      }
      text.appendChild(input);
      if (why) text.appendChild(why);
    }
    // A whole number within the prompt's range, typed with 0-9 or the Arabic-Indic digits;
    // anything else keeps the box open with its text and says what it takes.
    const valid = (): boolean => {
      if (!input || !why || op.input?.type !== 'int') return true;
      const v = westernDigits(input.value.trim());
      const n = Number(v);
      const min = op.input.min ?? -Infinity;
      const max = op.input.max ?? Infinity;
      const ok = /^-?[0-9]+$/.test(v) && n >= min && n <= max;
      input.classList.toggle('k-invalid', !ok);
      why.hidden = ok;
      if (!ok) {
        const range = Number.isFinite(min) && Number.isFinite(max);
        why.textContent = this.rtl()
          ? 'اكتب عدداً صحيحاً' + (range ? ` من ${min} إلى ${max}` : '') + '.'
          : 'Type a whole number' + (range ? ` from ${min} to ${max}` : '') + '.';
      }
      return ok;
    };
    const answer = (result: number) => {
      const positive = result !== mrCancel && result !== mrNo;
      if (input && positive && !valid()) {
        input.focus();
        return;
      }
      this.close(op.id);
      this.answer({ id: op.id, result, value: input ? input.value : undefined });
    };

    const bar = document.createElement('div');
    bar.className = 'k-dialog-buttons';
    const buttons: { result: number; caption: string }[] = op.buttons?.length ? op.buttons : [{ result: mrOk, caption: 'OK' }];
    let defaultButton: HTMLButtonElement | null = null;
    for (const b of buttons) {
      const btn = document.createElement('button');
      btn.type = 'button';
      btn.textContent = b.caption;
      btn.dataset.result = String(b.result);
      btn.addEventListener('click', () => answer(b.result));
      if (b.result === op.default) {
        btn.classList.add('k-default');
        defaultButton = btn;
      }
      bar.appendChild(btn);
    }
    // Escape answers as closing the box would: Cancel, else No, else the only button.
    const escapeResult = buttons.some((b) => b.result === mrCancel)
      ? mrCancel
      : buttons.some((b) => b.result === mrNo)
        ? mrNo
        : buttons[0].result;
    box.addEventListener('keydown', (e) => {
      e.stopPropagation();
      if (e.key === 'Escape') answer(escapeResult);
      else if (e.key === 'Enter' && (e.target === input || !(e.target instanceof HTMLButtonElement)))
        answer(op.default || buttons[0].result);
      else if ((e.key === 'PageDown' || e.key === 'PageUp') && !e.altKey) {
        // The keys page through a long message while the buttons keep the focus.
        const page = Math.max(message.clientHeight - 20, 20);
        message.scrollBy({ top: e.key === 'PageDown' ? page : -page });
      } else if (e.key === 'Tab') {
        const f = [...box.querySelectorAll<HTMLElement>('input, button')];
        const i = f.indexOf(document.activeElement as HTMLElement);
        const n = (i + (e.shiftKey ? -1 : 1) + f.length) % f.length;
        f[n]?.focus();
      } else return;
      e.preventDefault();
    });
    box.append(title, body, bar);
    shade.appendChild(box);
    this.layer.appendChild(shade);
    this.open.set(op.id, { el: shade, back });
    (input ?? defaultButton ?? bar.querySelector('button'))?.focus();
    if (input) input.select();
  }

  close(id: number): void {
    const d = this.open.get(id);
    if (!d) return;
    this.open.delete(id);
    d.el.remove();
    const top = [...this.open.values()].pop();
    if (top) {
      // The box under it now holds the keyboard and comes back to where this one was.
      if (!top.back || !(top.back as HTMLElement).isConnected) top.back = d.back;
      this.refocus();
    } else {
      // Back to where the keys were; a control disabled or hidden meanwhile (Save, once it
      // saved) gives them to its window instead, never to the page.
      const back = d.back;
      if (takesFocus(back)) back.focus();
      if (!takesFocus(back) || document.activeElement !== back) this.lostFocus(back);
    }
  }

  clear(): void {
    for (const id of [...this.open.keys()]) this.close(id);
  }
}

// The progress windows of long operations.
export class ProgressBoxes {
  private boxes = new Map<string, { el: HTMLElement; bar: HTMLProgressElement; text: HTMLElement }>();
  constructor(private layer: HTMLElement) {}

  apply(op: Op): void {
    const id = String(op.id);
    let b = this.boxes.get(id);
    if (op.done) {
      b?.el.remove();
      this.boxes.delete(id);
      return;
    }
    if (!b) {
      const el = document.createElement('div');
      el.className = 'k-progress-box';
      el.setAttribute('role', 'status');
      const cap = document.createElement('div');
      cap.className = 'k-caption';
      const bar = document.createElement('progress');
      const text = document.createElement('div');
      el.append(cap, bar, text);
      this.layer.appendChild(el);
      b = { el, bar, text };
      this.boxes.set(id, b);
    }
    if (op.caption !== undefined) (b.el.firstChild as HTMLElement).textContent = op.caption;
    // No count (a read the database is still doing): a bar that only says work goes on.
    if ((op.max ?? 100) <= 0) b.bar.removeAttribute('value');
    else {
      b.bar.max = op.max ?? 100;
      b.bar.value = op.pos ?? 0;
    }
    b.text.textContent = op.text ?? '';
  }

  clear(): void {
    for (const b of this.boxes.values()) b.el.remove();
    this.boxes.clear();
  }
}
