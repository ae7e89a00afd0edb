// Pictures, progress bars, frames and timers.
import type { Props } from '../protocol';
import { Control } from './base';

export class Image extends Control {
  private img!: HTMLImageElement;
  protected create(): HTMLElement {
    const el = document.createElement('div');
    this.img = document.createElement('img');
    this.img.alt = '';
    el.appendChild(this.img);
    el.addEventListener('click', () => this.enabled() && this.send('click'));
    el.addEventListener('dblclick', () => this.enabled() && this.send('dblclick'));
    return el;
  }
  protected update(p: Props): void {
    if ('src' in p) {
      if (p.src) this.img.src = p.src;
      else this.img.removeAttribute('src');
      this.img.hidden = !p.src;
    }
    if ('stretch' in p || 'proportional' in p)
      this.img.style.objectFit = this.props.proportional ? 'contain' : this.props.stretch ? 'fill' : 'none';
  }
}

export class Progress extends Control {
  private bar!: HTMLProgressElement;
  protected create(): HTMLElement {
    const el = document.createElement('div');
    this.bar = document.createElement('progress');
    el.appendChild(this.bar);
    return el;
  }
  protected update(p: Props): void {
    if ('max' in p) this.bar.max = Math.max(1, p.max || 100);
    if ('pos' in p) this.bar.value = p.pos || 0;
  }
}

export class UrlFrame extends Control {
  private frame!: HTMLIFrameElement;
  protected create(): HTMLElement {
    const el = document.createElement('div');
    this.frame = document.createElement('iframe');
    el.appendChild(this.frame);
    return el;
  }
  protected update(p: Props): void {
    if ('url' in p) this.frame.src = p.url || 'about:blank';
  }
}

export class HtmlFrame extends Control {
  private frame!: HTMLIFrameElement;
  protected create(): HTMLElement {
    const el = document.createElement('div');
    this.frame = document.createElement('iframe');
    // Server-made HTML may quote user data: it runs no script and reaches nothing.
    this.frame.setAttribute('sandbox', '');
    el.appendChild(this.frame);
    return el;
  }
  protected update(p: Props): void {
    if ('html' in p) this.frame.srcdoc = p.html ?? '';
  }
}

// Not drawn: ticks call the server while enabled, never more than one tick waiting.
export class Timer extends Control {
  private handle = 0;
  static busy: (form: string, comp: string) => boolean = () => false;
  protected create(): HTMLElement {
    const el = document.createElement('span');
    el.classList.add('k-nolayout');
    el.hidden = true;
    return el;
  }
  protected update(): void {
    window.clearInterval(this.handle);
    this.handle = 0;
    const ms = this.props.interval ?? 0;
    if (this.props.enabled !== false && ms > 0) {
      this.handle = window.setInterval(() => {
        if (!Timer.busy(this.host.formId, this.name)) this.send('timer');
      }, Math.max(50, ms));
    }
  }
  protected setEnabled(): void {}
  dispose(): void {
    window.clearInterval(this.handle);
    super.dispose();
  }
}
