// The one WebSocket of this tab: connects, says hello, and reconnects when the line drops.
import type { ServerMessage } from './protocol';
import { sequence } from './sequence';

export type ConnState = 'connecting' | 'open' | 'lost' | 'elsewhere' | 'ended';

const TAKEN_OVER = 4000;

// The start page the address asks for: "/?shop" opens the web shop instead of the main form.
function startEntry(): { entry?: string } {
  return new URLSearchParams(location.search).has('shop') ? { entry: 'shop' } : {};
}

export class Connection {
  private ws: WebSocket | null = null;
  private seq = 0;
  private attempts = 0;
  private timer = 0;
  private stopped = false;
  state: ConnState = 'connecting';

  constructor(
    private onMessage: (m: ServerMessage) => void,
    private onState: (s: ConnState) => void,
  ) {}

  connect(): void {
    this.stopped = false;
    window.clearTimeout(this.timer);
    const url = (location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws';
    const ws = new WebSocket(url);
    this.ws = ws;
    this.setState(this.attempts === 0 ? 'connecting' : 'lost');
    ws.onopen = () => {
      this.attempts = 0;
      this.seq = 0;
      sequence.lastSent = 0;
      this.setState('open');
      this.sendRaw({ t: 'hello', w: window.innerWidth, h: window.innerHeight, ...startEntry() });
    };
    ws.onmessage = (e) => {
      let m: ServerMessage;
      try {
        m = JSON.parse(e.data as string);
      } catch {
        console.warn('kestrum: unreadable message from the server');
        return;
      }
      this.onMessage(m);
    };
    ws.onclose = (e) => {
      if (this.ws !== ws) return;
      this.ws = null;
      if (this.stopped) return;
      if (e.code === TAKEN_OVER) {
        this.setState('elsewhere');
        return;
      }
      this.setState('lost');
      // Quick at first, then every few seconds: a restarted server is found at once, a
      // long outage does not flood it.
      const delay = Math.min(250 * 2 ** this.attempts, 3000);
      this.attempts++;
      this.timer = window.setTimeout(() => this.connect(), delay);
    };
  }

  // Ends the connection for good (the session ended); connect() starts again.
  stop(state: ConnState): void {
    this.stopped = true;
    window.clearTimeout(this.timer);
    const ws = this.ws;
    this.ws = null;
    if (ws) ws.close();
    this.setState(state);
  }

  // Drops the current connection and opens a new one at once (a new session after a restart).
  restart(): void {
    const ws = this.ws;
    this.ws = null;
    if (ws) ws.close();
    this.attempts = 0;
    this.connect();
  }

  isOpen(): boolean {
    return !!this.ws && this.ws.readyState === WebSocket.OPEN;
  }

  // Sends a message that expects a reply; returns its seq, or 0 when offline.
  send(msg: Record<string, unknown>): number {
    if (!this.isOpen()) return 0;
    const seq = ++this.seq;
    sequence.lastSent = seq;
    this.sendRaw({ ...msg, seq });
    return seq;
  }

  private sendRaw(msg: Record<string, unknown>): void {
    this.ws?.send(JSON.stringify(msg));
  }

  private setState(s: ConnState): void {
    this.state = s;
    this.onState(s);
  }
}
