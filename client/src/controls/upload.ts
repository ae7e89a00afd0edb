// The file upload box: choose a file, send it with progress and a way to cancel; the server
// stores it and runs the control's completion event.
import type { Props } from '../protocol';
import { icon } from '../icons';
import { Control } from './base';

export class Upload extends Control {
  private file: HTMLInputElement = document.createElement('input');
  private browse: HTMLButtonElement = document.createElement('button');
  private nameBox: HTMLSpanElement = document.createElement('span');
  private go: HTMLButtonElement = document.createElement('button');
  private cancel: HTMLButtonElement = document.createElement('button');
  private bar: HTMLProgressElement = document.createElement('progress');
  private status: HTMLSpanElement = document.createElement('span');
  private xhr: XMLHttpRequest | null = null;

  protected create(): HTMLElement {
    const el = document.createElement('div');
    this.file.type = 'file';
    this.file.hidden = true;
    for (const b of [this.browse, this.go, this.cancel]) b.type = 'button';
    this.nameBox.className = 'k-upload-name';
    this.status.className = 'k-upload-status';
    this.status.setAttribute('role', 'status');
    this.bar.max = 100;
    this.bar.hidden = true;
    this.cancel.hidden = true;
    const up = icon('outlay');
    if (up) this.go.appendChild(up);
    this.go.appendChild(document.createElement('span'));
    const row = document.createElement('div');
    row.className = 'k-upload-row';
    row.append(this.browse, this.nameBox, this.go, this.cancel);
    el.append(this.file, row, this.bar, this.status);
    this.browse.addEventListener('click', () => this.file.click());
    this.file.addEventListener('change', () => {
      const f = this.file.files?.[0];
      this.nameBox.textContent = f ? f.name : '';
      this.status.textContent = '';
      this.el.classList.remove('k-error');
    });
    this.go.addEventListener('click', () => this.start());
    this.cancel.addEventListener('click', () => this.xhr?.abort());
    return el;
  }

  private text(k: string): string {
    return (this.props.texts ?? {})[k] ?? '';
  }

  private fail(message: string): void {
    this.el.classList.add('k-error');
    this.status.textContent = message;
    this.finish();
  }

  private finish(): void {
    this.xhr = null;
    this.bar.hidden = true;
    this.cancel.hidden = true;
    this.go.disabled = this.browse.disabled = !this.enabled();
  }

  private start(): void {
    const f = this.file.files?.[0];
    this.el.classList.remove('k-error');
    if (!f) {
      this.status.textContent = this.text('select');
      return;
    }
    const limit = this.props.limit ?? 0;
    if (limit > 0 && f.size > limit) {
      this.fail(`${this.text('error')}: ${f.name} > ${Math.round(limit / 1024)} KB`);
      return;
    }
    const form = new FormData();
    form.append('file', f, f.name);
    const xhr = new XMLHttpRequest();
    this.xhr = xhr;
    xhr.open('POST', this.props.url);
    this.go.disabled = this.browse.disabled = true;
    this.cancel.hidden = false;
    this.bar.hidden = false;
    this.bar.value = 0;
    this.status.textContent = `${this.text('uploading')} ${this.text('wait')}`;
    xhr.upload.onprogress = (e) => {
      if (!e.lengthComputable) return;
      this.bar.value = Math.round((e.loaded * 100) / e.total);
      if (e.loaded >= e.total) this.status.textContent = this.text('processing');
    };
    xhr.onload = () => {
      if (xhr.status >= 200 && xhr.status < 300) {
        this.status.textContent = '';
        this.nameBox.textContent = '';
        this.file.value = '';
        this.finish();
      } else {
        this.fail(`${this.text('error')}: ${xhr.responseText || xhr.status}`);
      }
    };
    xhr.onerror = () => this.fail(this.text('error'));
    xhr.onabort = () => {
      this.status.textContent = '';
      this.finish();
    };
    xhr.send(form);
  }

  protected update(p: Props): void {
    if ('accept' in p) this.file.accept = p.accept ?? '';
    if ('texts' in p) {
      this.browse.textContent = this.text('browse');
      (this.go.lastChild as HTMLElement).textContent = this.text('upload');
      this.cancel.textContent = this.text('cancel');
      if (!this.nameBox.textContent) this.nameBox.dataset.empty = this.text('select');
    }
  }

  protected setEnabled(on: boolean): void {
    super.setEnabled(on);
    this.go.disabled = this.browse.disabled = !on || !!this.xhr;
  }
}
