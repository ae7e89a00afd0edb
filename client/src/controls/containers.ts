// Panels, group boxes, tool bars, page controls and splitters.
import type { Props } from '../protocol';
import { captionText, Control, layoutChildren } from './base';

export class Panel extends Control {
  private cap: HTMLElement | null = null;
  private body!: HTMLElement;

  protected create(): HTMLElement {
    const el = document.createElement('div');
    this.body = el;
    return el;
  }

  container(): HTMLElement {
    return this.body;
  }

  protected update(p: Props): void {
    if ('border' in p) this.el.classList.toggle('k-border', !!p.border);
    if ('captionPanel' in p) this.el.classList.toggle('k-caption-panel', !!p.captionPanel);
    if ('caption' in p) {
      // A panel shows its caption only when it has no children to show (desktop panels
      // draw the caption behind their children).
      if (p.caption && this.children.length === 0) {
        if (!this.cap) {
          this.cap = document.createElement('span');
          this.cap.className = 'k-panel-caption';
          this.el.appendChild(this.cap);
        }
        this.cap.textContent = captionText(p.caption);
      } else if (this.cap) {
        this.cap.textContent = captionText(p.caption);
      }
    }
  }
}

export class GroupBox extends Control {
  private legend!: HTMLLegendElement;
  private body!: HTMLElement;

  protected create(): HTMLElement {
    const el = document.createElement('fieldset');
    this.legend = document.createElement('legend');
    this.body = document.createElement('div');
    this.body.className = 'k-group-body';
    el.append(this.legend, this.body);
    return el;
  }

  container(): HTMLElement {
    return this.body;
  }

  protected update(p: Props): void {
    if ('caption' in p) {
      this.legend.textContent = captionText(p.caption);
      this.legend.hidden = !p.caption;
    }
  }
}

export class Toolbar extends Control {
  protected create(): HTMLElement {
    const el = document.createElement('div');
    el.setAttribute('role', 'toolbar');
    return el;
  }
}

export class Tab extends Control {
  protected create(): HTMLElement {
    const el = document.createElement('div');
    el.setAttribute('role', 'tabpanel');
    return el;
  }
}

export class Pages extends Control {
  private strip!: HTMLElement;
  private body!: HTMLElement;

  protected create(): HTMLElement {
    const el = document.createElement('div');
    this.strip = document.createElement('div');
    this.strip.className = 'k-tabs';
    this.strip.setAttribute('role', 'tablist');
    this.body = document.createElement('div');
    this.body.className = 'k-pages-body';
    el.append(this.strip, this.body);
    this.strip.addEventListener('keydown', (e) => {
      if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
      const tabs = (this.props.tabs ?? []) as Props[];
      const forward = (e.key === 'ArrowRight') !== this.host.rtl();
      let i = this.props.index ?? 0;
      for (let n = 0; n < tabs.length; n++) {
        i = (i + (forward ? 1 : -1) + tabs.length) % tabs.length;
        if (tabs[i].visible !== false) break;
      }
      this.choose(i);
      e.preventDefault();
    });
    return el;
  }

  container(): HTMLElement {
    return this.body;
  }

  private choose(i: number): void {
    if (i === this.props.index || !this.enabled()) return;
    this.showIndex(i);
    this.send('change', { value: i });
  }

  private showIndex(i: number): void {
    this.props.index = i;
    this.children.forEach((c, n) => c.el.classList.toggle('k-page-hidden', n !== i));
    this.strip.querySelectorAll<HTMLElement>('.k-tab-btn').forEach((t, n) => {
      t.classList.toggle('k-active', n === i);
      t.setAttribute('aria-selected', String(n === i));
      t.tabIndex = n === i ? 0 : -1;
    });
  }

  protected update(p: Props, first: boolean): void {
    if (first) {
      // Pages stack in the body; only the active one shows.
      this.props.layout = 'column';
      layoutChildren(this);
      for (const c of this.children) c.el.style.flex = '1 1 0';
    }
    if ('tabs' in p) {
      this.strip.replaceChildren();
      (p.tabs as Props[]).forEach((t, i) => {
        const b = document.createElement('button');
        b.type = 'button';
        b.className = 'k-tab-btn';
        b.setAttribute('role', 'tab');
        b.textContent = captionText(t.caption);
        b.hidden = t.visible === false;
        b.addEventListener('click', () => this.choose(i));
        this.strip.appendChild(b);
      });
    }
    if ('tabVisible' in p) this.strip.hidden = p.tabVisible === false;
    if ('index' in p || 'tabs' in p) this.showIndex(this.props.index ?? 0);
  }
}

// Drags the size of the docked sibling before it (in docking order).
export class Splitter extends Control {
  protected create(): HTMLElement {
    const el = document.createElement('div');
    el.setAttribute('role', 'separator');
    el.addEventListener('pointerdown', (e) => this.drag(e));
    return el;
  }

  private drag(e: PointerEvent): void {
    const align = this.props.align ?? 'left';
    const siblings = this.parent?.children ?? [];
    const idx = siblings.indexOf(this);
    const target = siblings.slice(0, idx).reverse().find((s) => (s.props.align ?? 'none') === align);
    if (!target) return;
    const horizontal = align === 'left' || align === 'right';
    const start = horizontal ? e.clientX : e.clientY;
    const rect = target.el.getBoundingClientRect();
    const size0 = horizontal ? rect.width : rect.height;
    let sign = align === 'right' || align === 'bottom' ? -1 : 1;
    if (horizontal && this.host.rtl()) sign = -sign;
    this.el.setPointerCapture(e.pointerId);
    const move = (m: PointerEvent) => {
      const d = ((horizontal ? m.clientX : m.clientY) - start) * sign;
      const size = Math.max(20, size0 + d);
      if (horizontal) target.el.style.width = `${size}px`;
      else target.el.style.height = `${size}px`;
    };
    const up = () => {
      this.el.removeEventListener('pointermove', move);
      this.el.removeEventListener('pointerup', up);
    };
    this.el.addEventListener('pointermove', move);
    this.el.addEventListener('pointerup', up);
    e.preventDefault();
  }

  protected update(p: Props): void {
    if ('align' in p) {
      const a = p.align ?? 'left';
      this.el.classList.toggle('k-split-v', a === 'left' || a === 'right');
      this.el.classList.toggle('k-split-h', a === 'top' || a === 'bottom');
    }
  }
}
