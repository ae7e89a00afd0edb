// How the client lays out a grid of captions and boxes, on a window it is sent without a
// server: each caption in the row of its box on the reading side, whatever lone values
// come before it; every box named by its caption; a window taller or wider than the
// viewport kept inside it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { root, startBrowser } from './harness.mjs';

let browser, page;
const dist = join(root, 'client', 'dist');

const label = (name, caption) => ({ name, type: 'label', props: { caption }, children: [] });
const edit = (name) => ({ name, type: 'edit', props: { text: '' }, children: [] });

// A header as the invoices lay theirs out: pairs, a lone value after the customer's code,
// a caption with its value label, and a hidden box in the middle.
const header = [
  label('lblBook', 'Book no.'), edit('edtBook'),
  label('lblStore', 'Store'), edit('edtStore'),
  label('lblCust', 'Customer code'), edit('edtCust'),
  label('lblCustName', 'A customer with a long name'),
  label('lblPay', 'Pay method'), edit('edtPay'),
  label('lblMain', 'Main customer'), edit('edtMain'),
  { ...edit('edtHidden'), props: { visible: false } },
  label('lblTotalCaption', 'Total'), label('lblTotal', '12.50'),
  label('lblDisc', 'Discount %'), edit('edtDisc'),
  label('lblNet', 'Net'), edit('edtNet'),
];

const headerPanel = { name: 'pnl', type: 'panel', props: { align: 'top', layout: 'grid', cols: 6, gap: 4 }, children: header };

async function open(rtl, w, h, panel = headerPanel) {
  const desc = {
    id: 'f1', name: 'Header', cls: 'THeader',
    props: { caption: 'Header', rtl, w, h, position: 'center', border: 'sizeable' },
    children: [panel],
  };
  await page.routeWebSocket(/\/ws$/, (ws) => {
    ws.onMessage((m) => {
      if (JSON.parse(m).t === 'hello') ws.send(JSON.stringify({ t: 'state', rtl, title: 'x', ops: [{ op: 'form.open', form: desc }] }));
    });
  });
  await page.goto('http://kestrum.test/');
  await page.locator('.k-form[data-form-name="Header"]').waitFor();
}

before(async () => {
  browser = await startBrowser();
  page = await browser.context.newPage();
  await page.route(/^http:\/\/kestrum\.test\//, (route) => {
    const file = new URL(route.request().url()).pathname.slice(1) || 'index.html';
    const type = file.endsWith('.js') ? 'text/javascript' : file.endsWith('.css') ? 'text/css' : 'text/html';
    route.fulfill({ body: readFileSync(join(dist, file)), contentType: type });
  });
});

after(async () => {
  await browser?.close();
});

for (const rtl of [false, true]) {
  test(`every caption sits in the row of its box on the reading side and names it (${rtl ? 'right to left' : 'left to right'})`, async () => {
    await page.setViewportSize({ width: 1024, height: 768 });
    await open(rtl, 700, 300);
    const faults = await page.evaluate((rtl) => {
      const out = [];
      for (const input of document.querySelectorAll('.k-form input')) {
        const box = input.closest('.k-c');
        if (box.offsetParent === null) continue;
        const cap = document.getElementById(input.getAttribute('aria-labelledby') ?? '');
        if (!cap) {
          out.push(`${box.dataset.name} unnamed`);
          continue;
        }
        const l = cap.getBoundingClientRect(), b = box.getBoundingClientRect();
        if (Math.abs(l.top + l.height / 2 - (b.top + b.height / 2)) > 6) out.push(`${cap.textContent} not in the row of ${box.dataset.name}`);
        if (rtl ? l.left < b.right - 1 : l.right > b.left + 1) out.push(`${cap.textContent} not before ${box.dataset.name}`);
      }
      const cap = document.querySelector('[data-name="lblTotalCaption"]').getBoundingClientRect();
      const value = document.querySelector('[data-name="lblTotal"]').getBoundingClientRect();
      if (Math.abs(cap.top - value.top) > 2) out.push('the total not in the row of its caption');
      return out;
    }, rtl);
    assert.deepEqual(faults, []);
    // The window is named by its caption.
    const named = await page.locator('.k-form[role="dialog"]').evaluate((f) => document.getElementById(f.getAttribute('aria-labelledby'))?.textContent);
    assert.equal(named, 'Header');
  });
}

test('a window designed larger than the viewport is kept inside it, and again when the viewport shrinks', async () => {
  await page.setViewportSize({ width: 1024, height: 768 });
  await open(false, 1200, 900);
  const fits = () => page.locator('.k-form').evaluate((f) => {
    const r = f.getBoundingClientRect();
    return r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
  });
  assert.ok(await fits(), 'inside 1024x768');
  await page.setViewportSize({ width: 768, height: 600 });
  await page.waitForTimeout(100);
  assert.ok(await fits(), 'inside 768x600');
});

// A record's boxes as its editors lay them out: a second phone under a blank caption, a
// check box that switches on the boxes after it, a caption before a row of a code, its
// name and a picker, and more boxes than a short window holds.
test('a box after a blank caption, a check box or in a row after a caption is named by it; a tall panel scrolls', async () => {
  await page.setViewportSize({ width: 1024, height: 768 });
  const check = (name, caption) => ({ name, type: 'checkbox', props: { caption }, children: [] });
  const row = { name: 'pnlZone', type: 'panel', props: { layout: 'row', gap: 4 }, children: [edit('edtZone'), edit('edtZoneName')] };
  const more = Array.from({ length: 12 }, (_, i) => [label(`lblMore${i}`, `More ${i}`), edit(`edtMore${i}`)]).flat();
  await open(false, 500, 300, {
    name: 'pnlFields', type: 'panel', props: { align: 'client', layout: 'grid', cols: 2, gap: 6 },
    children: [label('lblPhones', 'Phones'), edit('edtPhone1'), label('lblBlank', ''), edit('edtPhone2'),
      check('chkStore', 'Default store'), edit('edtStoreNo'), edit('edtStoreName'),
      label('lblZone', 'City/zone'), row, ...more],
  });
  const names = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('.k-form .k-edit')].map((b) =>
    [b.dataset.name, document.getElementById(b.querySelector('input').getAttribute('aria-labelledby') ?? '')?.textContent.trim() ?? null])));
  assert.deepEqual(
    ['edtPhone1', 'edtPhone2', 'edtStoreNo', 'edtStoreName', 'edtZone', 'edtZoneName', 'edtMore11'].map((n) => names[n]),
    ['Phones', 'Phones', 'Default store', 'Default store', 'City/zone', 'City/zone', 'More 11']);
  // The last box is reached by scrolling the panel, inside the window.
  const reached = await page.evaluate(() => {
    const panel = document.querySelector('[data-name="pnlFields"]');
    const last = document.querySelector('[data-name="edtMore11"]');
    panel.scrollTop = panel.scrollHeight;
    const f = document.querySelector('.k-form').getBoundingClientRect(), r = last.getBoundingClientRect();
    return getComputedStyle(panel).overflowY === 'auto' && r.bottom <= f.bottom && r.top >= f.top;
  });
  assert.ok(reached, 'the last box is out of reach');
});

// An invoice's lines grid squeezed into a narrow window, in both languages: every column title
// shows whole (on more lines when it must), so the four discounts and their percentages read
// apart, and a row of report options wraps rather than cut the last option's caption.
for (const rtl of [false, true]) {
  test(`narrow column titles and a row of options show their whole text (${rtl ? 'right to left' : 'left to right'})`, async () => {
    await page.setViewportSize({ width: 1024, height: 768 });
    const titles = rtl
      ? ['رقم الصنف', 'الكمية', 'السعر', 'خصم 1', 'خصم 1 %', 'خصم 2', 'خصم 2 %', 'الضريبة', 'الإجمالي']
      : ['Item no.', 'Qty', 'Price', 'Disc 1', 'Disc 1 %', 'Disc 2', 'Disc 2 %', 'VAT', 'Total'];
    const grid = {
      name: 'G', type: 'grid', props: {
        align: 'client', total: 0,
        columns: titles.map((title, i) => ({ field: `F${i}`, title, w: 70 })),
      }, children: [],
    };
    const check = (name, caption) => ({ name, type: 'checkbox', props: { caption }, children: [] });
    const options = {
      name: 'pnlOptions', type: 'panel', props: { align: 'top', layout: 'row', gap: 8 },
      children: rtl
        ? [check('C5', 'عرض التقرير حسب المجموعات'), check('C6', 'عرض الاصناف التي رصيدها صفر'),
          check('C7', 'ترتيب الاصناف حسب الاسم'), check('C8', 'الاصناف الواجب طلبها')]
        : [check('C5', 'View report by groups'), check('C6', 'Show zero stock items'),
          check('C7', 'Arrange items by name'), check('C8', 'Items to be requested')],
    };
    await open(rtl, 420, 400, { name: 'pnl', type: 'panel', props: { align: 'client' }, children: [options, grid] });
    // A title is never squeezed into a broken word: where the columns cannot all fit, the grid
    // scrolls sideways, and each title shows whole at one end of the scroll or the other.
    const look = (end) => page.evaluate((toEnd) => {
      const scroller = document.querySelector('.k-form .k-grid-scroll');
      scroller.scrollLeft = toEnd ? (document.documentElement.dir === 'rtl' ? -1 : 1) * scroller.scrollWidth : 0;
      const whole = (el) => {
        const range = document.createRange();
        range.selectNodeContents(el);
        const t = range.getBoundingClientRect();
        let left = -Infinity, right = Infinity;
        for (let p = el; p && !p.matches('.k-desktop, body'); p = p.parentElement) {
          if (getComputedStyle(p).overflowX === 'visible') continue;
          const r = p.getBoundingClientRect();
          left = Math.max(left, r.left);
          right = Math.min(right, r.right);
        }
        return t.left >= left - 1 && t.right <= right + 1;
      };
      return {
        titles: [...document.querySelectorAll('.k-form .k-th')].map((th) => [th.textContent, whole(th)]),
        options: [...document.querySelectorAll('.k-form .k-checkbox')].map((c) => [c.textContent, whole(c)]),
      };
    }, end);
    const [start, far] = [await look(false), await look(true)];
    const shown = { ...start, titles: start.titles.map(([t, w], i) => [t, w || far.titles[i][1]]) };
    assert.deepEqual(shown.titles, titles.map((t) => [t, true]));
    assert.ok(shown.options.every(([, w]) => w), JSON.stringify(shown.options));
    assert.equal(shown.options.length, 4);
  });
}
