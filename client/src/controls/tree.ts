// A tree of nodes with text; selection, Enter and double click reach the server.
import type { Props } from '../protocol';
import { keyArgs, wantsKey } from '../keys';
import { Control } from './base';

interface Node {
  id: number;
  text: string;
  items?: Node[];
}

// A node's text: the numbers the server puts in front ("5:" or "5:1: ") read in the tree's
// direction, and the name after them isolated in its own, so that an Arabic name in an
// English tree (or an English one in an Arabic tree) neither swaps places with the numbers
// nor takes them into its own reading order.
export function nodeText(text: string): HTMLElement {
  const t = document.createElement('span');
  const m = /^((?:\d+:)+ ?)([\s\S]*)$/.exec(text);
  const name = document.createElement('bdi');
  name.textContent = m ? m[2] : text;
  if (m) t.append(m[1]);
  t.append(name);
  return t;
}

export class Tree extends Control {
  private open = new Set<number>();
  private rows: { node: Node; depth: number; el: HTMLElement }[] = [];

  protected create(): HTMLElement {
    const el = document.createElement('div');
    el.tabIndex = 0;
    el.setAttribute('role', 'tree');
    el.addEventListener('keydown', (e) => this.key(e));
    this.trackFocus(el);
    return el;
  }

  protected update(p: Props): void {
    // A fully expanded tree stays so when its nodes are replaced: a reload gives every node
    // a new id, and only the changed nodes arrive.
    if (('expanded' in p || 'nodes' in p) && this.props.expanded) this.expandAll((this.props.nodes ?? []) as Node[]);
    if ('nodes' in p || 'expanded' in p) this.render();
    else if ('selected' in p) this.showSelected();
  }

  // A new selection marks its row in place: rows rebuilt between the two clicks of a double
  // click (the server's answer to the first arriving meanwhile) would lose the double click.
  private showSelected(): void {
    for (const r of this.rows) r.el.classList.toggle('k-selected', r.node.id === this.props.selected);
    this.el.querySelector('.k-selected')?.scrollIntoView({ block: 'nearest' });
  }

  private expandAll(nodes: Node[]): void {
    for (const n of nodes) {
      if (n.items?.length) {
        this.open.add(n.id);
        this.expandAll(n.items);
      }
    }
  }

  private render(): void {
    this.el.replaceChildren();
    this.rows = [];
    const walk = (nodes: Node[], depth: number) => {
      for (const n of nodes) {
        const row = document.createElement('div');
        row.className = 'k-node';
        row.setAttribute('role', 'treeitem');
        row.style.paddingInlineStart = `${4 + depth * 16}px`;
        const tw = document.createElement('span');
        tw.className = 'k-twisty';
        const has = !!n.items?.length;
        tw.textContent = has ? (this.open.has(n.id) ? '▾' : this.host.rtl() ? '◂' : '▸') : '';
        tw.addEventListener('click', (e) => {
          e.stopPropagation();
          this.toggle(n);
        });
        const t = nodeText(n.text);
        row.append(tw, t);
        if (n.id === this.props.selected) row.classList.add('k-selected');
        row.addEventListener('click', () => this.select(n));
        row.addEventListener('dblclick', () => {
          if (has) this.toggle(n);
          this.send('dblclick', { node: n.id });
        });
        this.el.appendChild(row);
        this.rows.push({ node: n, depth, el: row });
        if (has && this.open.has(n.id)) walk(n.items!, depth + 1);
      }
    };
    walk((this.props.nodes ?? []) as Node[], 0);
    this.el.querySelector('.k-selected')?.scrollIntoView({ block: 'nearest' });
  }

  private toggle(n: Node): void {
    if (this.open.has(n.id)) this.open.delete(n.id);
    else this.open.add(n.id);
    this.render();
  }

  private select(n: Node): void {
    if (!this.enabled() || n.id === this.props.selected) return;
    this.props.selected = n.id;
    this.showSelected();
    this.send('select', { node: n.id });
  }

  private key(e: KeyboardEvent): void {
    const i = this.rows.findIndex((r) => r.node.id === this.props.selected);
    const cur = this.rows[i]?.node;
    const inward = this.host.rtl() ? 'ArrowLeft' : 'ArrowRight';
    const outward = this.host.rtl() ? 'ArrowRight' : 'ArrowLeft';
    if (wantsKey(this.props.keys, e) || e.key === 'Enter') {
      this.send('keydown', keyArgs(e));
      e.preventDefault();
      return;
    }
    if (e.key === 'ArrowDown' && i + 1 < this.rows.length) this.select(this.rows[i + 1].node);
    else if (e.key === 'ArrowUp' && i > 0) this.select(this.rows[i - 1].node);
    else if (e.key === 'Home' && this.rows.length) this.select(this.rows[0].node);
    else if (e.key === 'End' && this.rows.length) this.select(this.rows[this.rows.length - 1].node);
    else if (e.key === inward && cur?.items?.length && !this.open.has(cur.id)) this.toggle(cur);
    else if (e.key === outward && cur && this.open.has(cur.id)) this.toggle(cur);
    else return;
    e.preventDefault();
  }
}
