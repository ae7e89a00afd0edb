// The messages between this client and the server (see src/platform/ui/PROTOCOL.md).

export type Props = Record<string, any>;

export interface CompDesc {
  name: string;
  type: string;
  props: Props;
  children: CompDesc[];
}

export interface FormDesc {
  id: string;
  name: string;
  cls: string;
  props: Props;
  children: CompDesc[];
}

export interface Op {
  op: string;
  [k: string]: any;
}

export type ServerMessage =
  | { t: 'reply'; seq: number; ops: Op[]; refused?: string }
  | { t: 'push'; ops: Op[] }
  | { t: 'state'; rtl: boolean; title?: string; ops: Op[] }
  | { t: 'refused'; text: string };

export interface KeyArgs {
  key: string;
  shift: boolean;
  ctrl: boolean;
  alt: boolean;
  [k: string]: any;
}

export const mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7;
