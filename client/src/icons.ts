// The button pictures, by glyph name: small line drawings on a 16-pixel grid that take the
// button's text colour. Arrows are mirrored in right-to-left forms by the style sheet.

const paths: Record<string, string> = {
  add: '<path d="M8 3v10M3 8h10"/>',
  ok: '<path d="M3 8.5l3.2 3L13 4.5"/>',
  select: '<path d="M2.5 8.5l3 3L13.5 3.5"/><path d="M2.5 13.5h11" opacity=".5"/>',
  delete: '<path d="M3 4.5h10M6.5 4.5V3h3v1.5M4.5 4.5l.7 8.5h5.6l.7-8.5M7 7v4M9 7v4"/>',
  cancel: '<circle cx="8" cy="8" r="5.5"/><path d="M4.2 11.8l7.6-7.6"/>',
  clear: '<path d="M4 4l8 8M12 4l-8 8"/>',
  save: '<path d="M3 3h8.5L13 4.5V13H3z"/><path d="M5.5 3v3h4.5V3M5 13V9.5h6V13"/>',
  exit: '<path d="M9.5 3H3.5v10h6"/><path d="M7 8h6.5M11 5.5L13.5 8 11 10.5"/>',
  edit: '<path d="M10.5 3l2.5 2.5L6 12.5 3 13l.5-3z"/><path d="M9 4.5l2.5 2.5"/>',
  search: '<circle cx="7" cy="7" r="4"/><path d="M10 10l3.5 3.5"/>',
  print: '<path d="M4.5 6V2.5h7V6"/><path d="M4.5 11h-2V6h11v5h-2"/><path d="M4.5 9h7v4.5h-7z"/>',
  refresh: '<path d="M12.5 8a4.5 4.5 0 1 1-1.3-3.2"/><path d="M12.5 2.5v3h-3"/>',
  calendar: '<path d="M2.5 4h11v9.5h-11zM2.5 7h11M5.5 2.5v3M10.5 2.5v3"/>',
  first: '<path d="M4 3.5v9M12 3.5L7 8l5 4.5"/>',
  prior: '<path d="M10.5 3.5L6 8l4.5 4.5"/>',
  next: '<path d="M5.5 3.5L10 8l-4.5 4.5"/>',
  last: '<path d="M12 3.5v9M4 3.5L9 8l-5 4.5"/>',
  adjust: '<path d="M3 4.5h10M3 8h10M3 11.5h10"/><circle cx="6" cy="4.5" r="1.3"/><circle cx="10.5" cy="8" r="1.3"/><circle cx="5" cy="11.5" r="1.3"/>',
  pay: '<path d="M2 4.5h12v7H2z"/><circle cx="8" cy="8" r="1.8"/><path d="M4 6.5v3M12 6.5v3"/>',
  pay2: '<path d="M2 5.5h10v7H2z"/><path d="M4 3.5h10v7"/><circle cx="7" cy="9" r="1.6"/>',
  outlay: '<path d="M2.5 6h11v7h-11z"/><path d="M8 2v6.5M5.5 4.5L8 2l2.5 2.5"/>',
  menu: '<path d="M4 6.5L8 10l4-3.5"/>',
  info: '<circle cx="8" cy="8" r="6"/><path d="M8 7.2v4M8 4.6v.4"/>',
  warning: '<path d="M8 2.2L14.2 13H1.8z"/><path d="M8 6.3v3.4M8 11.2v.4"/>',
  error: '<circle cx="8" cy="8" r="6"/><path d="M5.6 5.6l4.8 4.8M10.4 5.6l-4.8 4.8"/>',
  question: '<circle cx="8" cy="8" r="6"/><path d="M6.2 6.3a1.9 1.9 0 1 1 2.6 1.8c-.6.3-.8.7-.8 1.3v.4M8 11.4v.4"/>',
  close: '<path d="M4.5 4.5l7 7M11.5 4.5l-7 7"/>',
  folder: '<path d="M2 4h4l1.5 1.5H14V12.5H2z"/>',
  file: '<path d="M4 2h5.5L12 4.5V14H4z"/><path d="M9.5 2v2.5H12"/>',
  expand: '<path d="M6 4l4 4-4 4"/>',
};

// Arrows that point along the reading direction.
export const mirroredGlyphs = new Set(['first', 'prior', 'next', 'last', 'exit', 'expand']);

export function icon(name: string, extraClass = ''): SVGSVGElement | null {
  const body = paths[name.toLowerCase()];
  if (!body) return null;
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('viewBox', '0 0 16 16');
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('class', 'k-icon' + (mirroredGlyphs.has(name.toLowerCase()) ? ' k-mirror' : '') +
    (extraClass ? ' ' + extraClass : ''));
  svg.innerHTML = body;
  return svg;
}

export const glyphNames = Object.keys(paths);
