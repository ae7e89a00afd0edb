// Every screen the main form's panels open, the shop's pages and the criteria screens of the
// reports browser, in English and Arabic, at 1280×800 and 1024×768, as the browser lays it out: no visible control outside its window or the
// viewport, no two texts drawn over each other, each caption in the row of its box on the
// reading side, no button, caption or grid column title whose text is cut, and every input
// named for assistive technology. At those sizes and 768 wide too, no window over the main
// form's top bar and button row, no grid title with a word broken over two lines, and no date
// or figure in a grid cut short. A screenshot of each screen and language is kept under build/layout/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { root, startBrowser, startProgramPage, formsOn, firstAdminLogin, logInAgain, sqlite, patient } from './harness.mjs';

let program, browser, page;
// A second browser, with sessions of its own, looks at the shop and the reports meanwhile.
let other, otherPage;
let form, comp;
const shots = join(root, process.env.KESTRUM_BUILD_DIR ?? 'build', 'layout');
// KESTRUM_LAYOUT_ONLY=btnA,btnB looks at those screens of the main form alone (while mending
// one); "shop" and "reports" in the list take those in.
const only = process.env.KESTRUM_LAYOUT_ONLY?.split(',');
const sizes = [{ width: 1280, height: 800 }, { width: 1024, height: 768 }];
// A tablet held upright: the grids and the main form's band are looked at there too.
const narrow = { width: 768, height: 1024 };

// One document of each kind, with long names, so that each screen's header is seen filled.
const line = (table, type, id, qtyField) =>
  `INSERT INTO ${table} (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, ` +
  `Unit_qty, Qty, ${qtyField}, Cost, Price) VALUES (1, ${type}, ${id}, 1, 'A1', 0, 20261201, 20271231, 1, 1, 2, 2, 20, 30);`;
const documents =
  "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (2, 'مستودع الفرع الشمالي', 'North branch store');" +
  "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES " +
  "(1, '201', 'صيدلية الأمل للأدوية والمستلزمات الطبية', 'Al Amal Pharmacy and Medical Supplies');" +
  "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) VALUES " +
  "(1, '101', 'شركة الدواء المتحدة للصناعات الدوائية', 'United Medicine Company for Pharmaceutical Industries');" +
  // A sales invoice, a purchase invoice, a booking and a transfer.
  'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, User_id, Items_cost, Net_cost, Amount, Deleted, Postponed, Pay_Method_no) ' +
  'VALUES (1, 7, 1, 20261201, 1, 2, 60, 60, 0, 0, 0, 0), (1, 9, 1, 20261201, 1, 2, 60, 60, 0, 0, 0, 0);' +
  line('Trans_b', 7, 1, 'Qty_out') + line('Trans_b', 9, 1, 'Qty_out') +
  'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, User_id, Items_cost, Net_cost, Vendor_Inv_ID, Deleted, Postponed, Pay_Method_no) ' +
  'VALUES (1, 5, 1, 20261201, 1, 2, 40, 40, 9001, 0, 0, 0);' + line('Trans_b', 5, 1, 'Qty_in') +
  'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, TStore_id, User_id, Deleted) VALUES (1, 4, 1, 20261201, 2, 2, 0);' +
  line('Trans_b', 4, 1, 'Qty_out') +
  // An offer, a stocktaking, a till invoice.
  'INSERT INTO Offers_a (Store_id, Trans_id, Trans_date, Valid_end, Cust_id, Items_cost, Disc_a, Net_cost, User_id, Deleted, Posted) ' +
  'VALUES (1, 1, 20261201, 20261231, 1, 60, 0, 60, 2, 0, 0);' +
  "INSERT INTO Offers_b (Store_id, Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, Price, Disc_a) VALUES (1, 1, 1, 'A1', 2, 1, 1, 30, 0);" +
  "INSERT INTO Stock_a (Store_id, Trans_id, Trans_date, Posted, Remarks) VALUES (1, 1, 20261201, 0, 'Year end count');" +
  "INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Qty, Unit_id, Unit_qty, Qty_Stock) VALUES (1, 1, 'A1', 0, 0, 1248, 1, 1, 1250);" +
  'INSERT INTO Trans_pos_a (Cashier_id, Store_id, Trans_type, Trans_id, Trans_date, Items_cost, Disc_a, Disc_b, Extra_cost, ' +
  'Net_cost, Amount_Cash, Amount_Credit, AmountRejected, User_id, Deleted, Posted) VALUES (1, 1, 7, 1, 20261201, 60, 0, 0, 0, 60, 60, 0, 0, 2, 0, 0);' +
  'INSERT INTO Trans_pos_b (Store_id, Trans_type, Trans_id, Cashier_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, ' +
  "Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Cost, Price, Disc_a, Disc_b, Profit) VALUES (1, 7, 1, 1, 1, 'A1', 0, 20261201, 0, 1, 1, 2, 0, 2, 20, 30, 0, 0, 20);" +
  // A vendor's payment and receipt, a customer's receipt.
  'INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Vendor_id, Debits, Credits, User_id, Pay_mode, Remarks, Deleted) VALUES ' +
  "(6, 1, 20261201, 1, 40, 0, 2, 0, 'Paid on the invoice', 0), (5, 2, 20261201, 1, 0, 10, 2, 0, 'Refund', 0);" +
  'INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Debits, Credits, User_id, Pay_mode, Remarks, Deleted) VALUES ' +
  "(0, 3, 20261201, 1, 0, 60, 2, 0, 'Settled in cash', 0);";

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp } = formsOn(page));
  mkdirSync(shots, { recursive: true });
  await page.setViewportSize(sizes[0]);
  await page.goto(program.url);
  await form('MainForm').waitFor();
  // A store, and a terminal this user works the till on.
  sqlite(program, "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    "INSERT INTO POS (POS_id, POS_name, Is_active) VALUES (1, 'Till 1', 1);" +
    "INSERT OR REPLACE INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES " +
    "(249, 'UsePOS', '1', 0, 2), (250, 'POSNo', '1', 0, 2);" +
    // An item in stock, with a long name.
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Use_date, Visible_inWebPage, WebSitePrice) VALUES " +
    "('A1', 'أسبرين أقراص مغلفة ١٠٠ ملغ للأطفال', 'Aspirin coated tablets 100 mg for children', 1, 0, 1, 1, 30);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 20, 30);" +
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (1, 'A1', 0, 20271231, 1250, 0);" +
    documents);
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await takeStore();
  other = await startBrowser();
  otherPage = other.context.pages()[0] ?? (await other.context.newPage());
  otherPage.setDefaultTimeout(patient(15000));
});

after(async () => {
  await other?.close();
  await browser?.close();
  await program?.stop();
});

async function takeStore() {
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
}

// What is wrong with the layout of the top window, as texts (none when it reads well); only
// the band and the grids when `gridsOnly`.
function layoutFaults(gridsOnly = false) {
  const forms = [...document.querySelectorAll('.k-form')];
  const f = forms[forms.length - 1];
  const faults = [];
  const vw = document.documentElement.clientWidth, vh = document.documentElement.clientHeight;
  const fr = f.getBoundingClientRect();
  const name = (el) => el.closest('[data-name]')?.dataset.name ?? el.className;
  const visible = (el) => {
    if (el.offsetParent === null) return false;
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0;
  };
  const overlap = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 1 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 1;
  // The main form's top bar and button row stay in reach: no window lies over them.
  for (const band of document.querySelectorAll('.k-form[data-form-name="MainForm"] :is([data-name="pnlTop"], [data-name="PF1"])'))
    if (f.dataset.formName !== 'MainForm' && visible(band) && overlap(band.getBoundingClientRect(), fr))
      faults.push(`the window over the main form's ${band.dataset.name}`);
  // A grid's titles break only between words, and its dates and figures show whole.
  for (const grid of f.querySelectorAll('.k-form-body .k-grid')) {
    if (!visible(grid)) continue;
    const sr = grid.querySelector('.k-grid-scroll').getBoundingClientRect();
    const inSight = (r) => r.left >= sr.left - 1 && r.right <= sr.right + 1;
    for (const th of grid.querySelectorAll('.k-th')) {
      const text = th.firstChild;
      if (!text || text.nodeType !== Node.TEXT_NODE || !inSight(th.getBoundingClientRect())) continue;
      // (A line may break between words, or after a slash that joins two.)
      for (const m of text.data.matchAll(/[^\s/]+\/?/g)) {
        const range = document.createRange();
        range.setStart(text, m.index);
        range.setEnd(text, m.index + m[0].length);
        const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
        if (lines.size > 1) faults.push(`the word ${m[0]} of the column title ${th.textContent.trim()} of ${name(grid)} is broken`);
      }
    }
    for (const td of grid.querySelectorAll('.k-tr .k-td')) {
      const t = td.textContent.trim();
      // A date or a figure: digits (Arabic-Indic too) with their separators.
      if (!/^[-+]?[0-9٠-٩][0-9٠-٩.,٫٬/ -]*$/.test(t) || !inSight(td.getBoundingClientRect())) continue;
      if (td.scrollWidth > td.clientWidth + 1) faults.push(`${t} in the column ${td.dataset.field} of ${name(grid)} is cut`);
    }
  }
  if (gridsOnly) return faults;
  // Inside a part that scrolls (a list, a tab sheet), a control may lie out of sight.
  const scrolled = (el) => {
    for (let p = el.parentElement; p && p !== f; p = p.parentElement) {
      const o = getComputedStyle(p);
      if (/(auto|scroll)/.test(o.overflowX + o.overflowY) &&
        (p.scrollHeight > p.clientHeight + 1 || p.scrollWidth > p.clientWidth + 1)) return true;
    }
    return false;
  };
  const inside = (r, b) => r.left >= b.left - 1 && r.right <= b.right + 1 && r.top >= b.top - 1 && r.bottom <= b.bottom + 1;
  if (!inside(fr, { left: 0, top: 0, right: vw, bottom: vh })) faults.push(`the window ${JSON.stringify(fr)} outside the viewport ${vw}x${vh}`);

  const controls = [...f.querySelectorAll('.k-form-body .k-button, .k-form-body .k-menubutton, .k-form-body .k-edit, .k-form-body .k-lookup, .k-form-body .k-combo, .k-form-body .k-date, .k-form-body .k-checkbox, .k-form-body .k-label')]
    .filter((el) => visible(el) && !el.closest('.k-grid'));
  for (const el of controls) {
    if (!scrolled(el) && !inside(el.getBoundingClientRect(), fr)) faults.push(`${name(el)} outside its window`);
  }
  // Buttons whose caption does not fit.
  for (const el of controls.filter((x) => x.matches('.k-button, .k-menubutton')))
    if (el.scrollWidth > el.clientWidth + 1) faults.push(`the text of ${name(el)} is cut`);
  // Captions that do not show their whole text (a value beside its caption may end in an
  // ellipsis; a caption may not): the text as laid out reaches past what the caption's own box,
  // or a box around it that hides what overflows, lets through.
  const cut = (el) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    const t = range.getBoundingClientRect();
    if (t.width === 0) return false;
    let left = -Infinity, right = Infinity;
    for (let p = el; p && p !== f.parentElement; p = p.parentElement) {
      if (getComputedStyle(p).overflowX === 'visible') continue;
      const r = p.getBoundingClientRect();
      left = Math.max(left, r.left);
      right = Math.min(right, r.right);
    }
    return t.left < left - 1 || t.right > right + 1;
  };
  for (const el of controls.filter((x) => x.matches('.k-label:not(.k-value), .k-checkbox') && x.textContent.trim())) {
    if (!scrolled(el) && cut(el)) faults.push(`the caption ${el.textContent.trim()} is cut`);
  }
  // A grid's column titles: each shows its whole title, so that columns of like names (five
  // discounts) can be told apart on a narrow screen; a tooltip does not count.
  for (const grid of f.querySelectorAll('.k-form-body .k-grid')) {
    if (!visible(grid)) continue;
    const sr = grid.querySelector('.k-grid-scroll').getBoundingClientRect();
    for (const th of grid.querySelectorAll('.k-th')) {
      const r = th.getBoundingClientRect();
      // A column scrolled out of the grid's sight is not cut.
      if (!th.textContent.trim() || r.left < sr.left - 1 || r.right > sr.right + 1) continue;
      if (cut(th)) faults.push(`the column title ${th.textContent.trim()} of ${name(grid)} is cut`);
    }
  }
  // Texts drawn over each other.
  // What shows of a text: its box cut by every part around it that scrolls or hides what
  // overflows (a caption scrolled out of a panel's sight is drawn over nothing).
  const shown = (el) => {
    const r = el.getBoundingClientRect();
    let { left, right, top, bottom } = r;
    for (let p = el.parentElement; p && p !== f.parentElement; p = p.parentElement) {
      const o = getComputedStyle(p);
      if (o.overflowX === 'visible' && o.overflowY === 'visible') continue;
      const c = p.getBoundingClientRect();
      left = Math.max(left, c.left); right = Math.min(right, c.right);
      top = Math.max(top, c.top); bottom = Math.min(bottom, c.bottom);
    }
    return { left, right, top, bottom };
  };
  const texts = controls.filter((el) => el.matches('.k-label, .k-button, .k-menubutton, .k-checkbox') && el.textContent.trim());
  for (let i = 0; i < texts.length; i++)
    for (let j = i + 1; j < texts.length; j++) {
      const a = shown(texts[i]), b = shown(texts[j]);
      const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
      const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
      if (w > 2 && h > 2) faults.push(`${name(texts[i])} over ${name(texts[j])}`);
    }
  // Every input named; a caption in a row or grid of boxes beside its box on the reading side.
  const rtl = f.dir === 'rtl';
  for (const input of f.querySelectorAll('.k-form-body input:not([type=hidden]):not([type=file]), .k-form-body select, .k-form-body textarea')) {
    if (!visible(input) || input.closest('.k-grid')) continue;
    const by = input.getAttribute('aria-labelledby');
    const label = by && document.getElementById(by);
    const named = (label && label.textContent.trim()) || input.getAttribute('aria-label') || input.labels?.length || input.title;
    if (!named) {
      faults.push(`${name(input)} has no accessible name`);
      continue;
    }
    const box = input.closest('.k-c');
    if (!label || !visible(label) || !label.parentElement.matches('.k-lay-grid, .k-lay-row, .k-flow') || box.previousElementSibling !== label) continue;
    const l = label.getBoundingClientRect(), b = box.getBoundingClientRect();
    const sameRow = Math.abs((l.top + l.bottom) / 2 - (b.top + b.bottom) / 2) < 8;
    const side = rtl ? l.left >= b.right - 2 : l.right <= b.left + 2;
    if (!sameRow || !side) faults.push(`${label.textContent.trim()} not beside ${name(input)}`);
  }
  return faults;
}

// Closes windows above the first `count`, answering whatever they ask.
async function closeAbove(count, pg = page) {
  for (let n = 0; n < 8 && (await pg.locator('.k-form').count()) > count; n++) {
    if (await pg.locator('.k-dialog').count()) {
      await pg.locator('.k-dialog button').last().click();
      continue;
    }
    // A window without a title bar (one that fills the desktop) closes from its own button.
    // The window is held by its name: another may come on top meanwhile (a busy machine
    // answers late), and the next round sees to that one.
    const name = await pg.locator('.k-form').last().getAttribute('data-form-name');
    const top = pg.locator(`.k-form[data-form-name="${name}"]`).last();
    const close = (await top.locator('.k-titlebar .k-close').isVisible())
      ? top.locator('.k-titlebar .k-close')
      : top.locator('[data-name="btnClose"], [data-name="btnExit"], [data-name="btnCancel"]').first();
    await close.click({ timeout: patient(3000) }).catch(() => {});
    await pg.waitForTimeout(150);
    if (await pg.locator('.k-dialog').count()) await pg.locator('.k-dialog button').last().click();
  }
}

// The faults of the window on top at both sizes, and its screenshot.
async function lookAt(pg, lang, faults) {
  const formName = await pg.locator('.k-form').last().getAttribute('data-form-name');
  if (process.env.KESTRUM_LAYOUT_TRACE) console.error(lang, formName, Date.now());
  for (const size of sizes) {
    await pg.setViewportSize(size);
    // The window is laid out again after the resize; on a busy machine that takes a moment
    // (one that never fits is reported below).
    await pg.waitForFunction(([w, h]) => {
      const r = [...document.querySelectorAll('.k-form')].pop()?.getBoundingClientRect();
      return !r || (r.right <= w + 1 && r.bottom <= h + 1 && r.left >= -1 && r.top >= -1);
    }, [size.width, size.height], { timeout: patient(2000) }).catch(() => {});
    await pg.waitForTimeout(100);
    for (const f of await pg.evaluate(layoutFaults)) faults.push(`${lang} ${size.width}x${size.height} ${formName}: ${f}`);
  }
  await pg.setViewportSize(narrow);
  await pg.waitForTimeout(150);
  for (const f of await pg.evaluate(layoutFaults, true)) faults.push(`${lang} ${narrow.width}x${narrow.height} ${formName}: ${f}`);
  await pg.setViewportSize(sizes[0]);
  await pg.screenshot({ path: join(shots, `${formName}-${lang}.png`) });
  return formName;
}

// A document screen that opens on a new document goes to the last stored one instead, so
// that its header is seen with data.
async function showStored(pg) {
  const name = await pg.locator('.k-form').last().getAttribute('data-form-name');
  const top = pg.locator(`.k-form[data-form-name="${name}"]`);
  const usable = (button) => pg.evaluate(([n, b]) => {
    const el = document.querySelector(`.k-form[data-form-name="${n}"] [data-name="${b}"]`);
    return !!el && el.offsetParent !== null && !el.disabled;
  }, [name, button]);
  const answer = async () => {
    await pg.waitForTimeout(200);
    if (await pg.locator('.k-dialog').count()) await pg.locator('.k-dialog button').first().click();
  };
  // A screen that starts a new document at once lets it go first.
  if (!(await usable('btnLast_db1')) && (await usable('btnCancel_db1'))) {
    await top.locator('[data-name="btnCancel_db1"]').click();
    await answer();
  }
  if (!(await usable('btnLast_db1'))) return;
  await top.locator('[data-name="btnLast_db1"]').click();
  await answer();
}

// Waits for a new window above the first `base`, or a message saying why none opens (which
// is answered); true when a window opened.
async function opened(pg, base) {
  await pg.waitForFunction((n) => document.querySelectorAll('.k-form').length > n || document.querySelector('.k-dialog'), base,
    { timeout: patient(4000) }).catch(() => {});
  await pg.waitForTimeout(200);
  if (await pg.locator('.k-dialog').count()) await pg.locator('.k-dialog button').last().click();
  return (await pg.locator('.k-form').count()) > base;
}

// The action buttons of the main form's panels, panel by panel.
async function screens() {
  const out = [];
  const shows = await comp('MainForm', 'PF1').locator(':scope .k-button').evaluateAll((bs) => bs.map((b) => b.dataset.name));
  for (const showName of shows) {
    if (showName === 'btnReports') continue;
    await comp('MainForm', showName).click();
    await page.waitForTimeout(100);
    const names = await form('MainForm').locator('.k-panel.k-lay-grid:visible').first()
      .locator(':scope > .k-button:not(.k-hidden):not(:disabled)').evaluateAll((bs) => bs.map((b) => b.dataset.name));
    for (const name of names)
      if (only && !only.includes(name)) continue;
      else if (!['btnChangeUser', 'btnToolsLanguage', 'btnRecalc'].includes(name)) out.push([showName, name]);
  }
  return out;
}

async function visitAll(lang) {
  const faults = [];
  for (const [show, name] of await screens()) {
    await page.setViewportSize(sizes[0]);
    const base = await page.locator('.k-form').count();
    await comp('MainForm', show).click();
    // On a busy machine the panel may come late: it is asked for once more.
    await comp('MainForm', name).waitFor({ state: 'visible', timeout: patient(5000) }).catch(async () => {
      await closeAbove(base);
      await comp('MainForm', show).click();
    });
    await comp('MainForm', name).click();
    if (await opened(page, base)) {
      await showStored(page);
      await lookAt(page, lang, faults);
    }
    await closeAbove(base);
  }
  return faults;
}

// The shop as a customer meets it, in a session of its own: the start page, registration
// with its map, login, an item, the cart, the payment page, the order list and the profile.
// In English the customer registers, is let in and logs in; in Arabic logs in again.
async function visitShop(lang) {
  const pg = otherPage;
  const { form: f, comp: c, input } = formsOn(pg);
  const faults = [];
  const look = async (name) => {
    await f(name).waitFor();
    await pg.waitForTimeout(150);
    await lookAt(pg, lang, faults);
  };
  await other.context.clearCookies();
  await pg.setViewportSize(sizes[0]);
  await pg.goto(program.url + '?shop');
  await look('ShopStart');
  await c('ShopStart', 'btnRegister').click();
  await look('CustREgEdit');
  const registration = { Cust_nameE: 'Nour Pharmacy', EMail: 'nour@example.test', Mobile: '0500-1', edUserName: 'nour',
    edPassword: 'Shop-Pass-1', edConfirm: 'Shop-Pass-1' };
  if (lang === 'en') for (const [box, value] of Object.entries(registration)) await input('CustREgEdit', box).fill(value);
  await c('CustREgEdit', 'UniSpeedButton1').click();
  await look('UniMiscellaneousGoogleMaps');
  await c('UniMiscellaneousGoogleMaps', 'gridCities').locator('.k-tr[data-row="4"]').click();
  await c('UniMiscellaneousGoogleMaps', 'btnOk').click();
  await f('UniMiscellaneousGoogleMaps').waitFor({ state: 'detached' });
  if (lang === 'en') {
    await c('CustREgEdit', 'btnSave').click();
    await pg.locator('.k-dialog button').first().click();
    sqlite(program, "UPDATE Customers SET Is_active = 1, Approved = 1, EnableLogin = 1, Favourite_Store_id = 1 WHERE Cust_nameE = 'Nour Pharmacy'");
  } else {
    await c('CustREgEdit', 'btnCancel').click();
  }
  await f('CustREgEdit').waitFor({ state: 'detached' });
  await c('ShopStart', 'btnLogin').click();
  await look('ShopLogin');
  await input('ShopLogin', 'XUserName').fill('nour');
  await input('ShopLogin', 'XPassword').fill('Shop-Pass-1');
  await c('ShopLogin', 'btnOk').click();
  await f('ShopLogin').waitFor({ state: 'detached' });
  await c('ShopStart', 'btnCart').waitFor({ state: 'visible' });
  await look('ShopStart');
  await c('ShopStart', 'item_0').click();
  await look('ItemWebEdit');
  await c('ItemWebEdit', 'btnCart').click();
  await pg.waitForFunction(() => /\(1\)/.test(document.querySelector('.k-form[data-form-name="ShopStart"] [data-name="btnCart"]')?.textContent));
  await c('ItemWebEdit', 'btnClose').click();
  await f('ItemWebEdit').waitFor({ state: 'detached' });
  await c('ShopStart', 'btnCart').click();
  await look('CartForm');
  await c('CartForm', 'btnCart').click();
  await look('CartPayment');
  if (lang === 'en') {
    // An order, for the order list to show.
    await c('CartPayment', 'btnCart').click();
    await pg.locator('.k-dialog button').first().click();
    await pg.waitForFunction(() => document.querySelector('.k-form[data-form-name="CartPayment"] [data-name="edInvoiceNo"] input')?.value);
  }
  await closeAbove(1, pg);
  for (const [button, screen] of [['btnOrders', 'OrderListsEdit'], ['btnProfile', 'CustREgEdit']]) {
    await c('ShopStart', button).click();
    await look(screen);
    await closeAbove(1, pg);
  }
  return faults;
}

// Each entry of the reports browser that asks for criteria, in an administrator's session
// of its own; the entries that print at once are left as they are.
async function visitReports(lang) {
  const pg = otherPage;
  const { form: f, comp: c } = formsOn(pg);
  const faults = [];
  await other.context.clearCookies();
  await pg.setViewportSize(sizes[0]);
  await pg.goto(program.url);
  // A second login while the first session works: the slow password check may take longer.
  await logInAgain(pg, undefined, { timeout: patient(60000) });
  await c('MainForm', 'btnReports').click();
  await f('RepGenric').waitFor();
  await lookAt(pg, lang, faults);
  const leaves = await c('RepGenric', 'tv1').locator('.k-node').evaluateAll((ns) =>
    ns.map((n, i) => (n.querySelector('.k-twisty').textContent ? -1 : i)).filter((i) => i >= 0));
  for (const i of leaves) {
    const base = await pg.locator('.k-form').count();
    await c('RepGenric', 'tv1').locator('.k-node').nth(i).dblclick();
    if (await opened(pg, base) && (await pg.locator('.k-form').last().getAttribute('data-form-name')) !== 'FormUrlView')
      await lookAt(pg, lang, faults);
    await closeAbove(base, pg);
  }
  await closeAbove(1, pg);
  return faults;
}

// The till's window and its lines grid at a screen's size: Print and Close inside the window,
// and every column of the lines in sight without scrolling the grid sideways.
function tillFaults() {
  const f = document.querySelector('.k-form[data-form-name="PosInvoice"]');
  const fr = f.getBoundingClientRect();
  const out = [];
  const within = (r, b) => r.width > 0 && r.left >= b.left - 1 && r.right <= b.right + 1 && r.top >= b.top - 1 && r.bottom <= b.bottom + 1;
  for (const n of ['btnPrint', 'btnClose']) {
    const b = f.querySelector(`[data-name="${n}"]`);
    if (!b || b.offsetParent === null || !within(b.getBoundingClientRect(), fr)) out.push(`${n} outside the window`);
  }
  const scroll = f.querySelector('[data-name="G"] .k-grid-scroll');
  const sr = scroll.getBoundingClientRect();
  for (const th of f.querySelectorAll('[data-name="G"] .k-th'))
    if (!within(th.getBoundingClientRect(), sr)) out.push(`the column ${th.textContent} out of sight`);
  return out;
}

const tillSizes = [...sizes, { width: 768, height: 1024 }];

// The till at each size, a tablet held upright too.
async function visitTill(lang) {
  const faults = [];
  const base = await page.locator('.k-form').count();
  await comp('MainForm', 'btnPOS').click();
  await comp('MainForm', 'btnPOSInvoice').click();
  await form('PosInvoice').waitFor();
  for (const size of tillSizes) {
    await page.setViewportSize(size);
    await page.waitForTimeout(150);
    for (const f of await page.evaluate(tillFaults)) faults.push(`${lang} ${size.width}x${size.height} PosInvoice: ${f}`);
  }
  await page.screenshot({ path: join(shots, `PosInvoice-768-${lang}.png`) });
  await page.setViewportSize(sizes[0]);
  // Nothing in the header moves when a line's item, and its stock with it, comes up.
  const places = () => page.evaluate(() => Object.fromEntries(
    [...document.querySelectorAll('.k-form[data-form-name="PosInvoice"] [data-name="pnlHeader"] > [data-name]')]
      .filter((el) => el.offsetParent !== null)
      .map((el) => { const r = el.getBoundingClientRect(); return [el.dataset.name, [Math.round(r.left), Math.round(r.top), Math.round(r.width)]]; })));
  await page.waitForTimeout(150);
  const before = await places();
  await comp('PosInvoice', 'G').locator('.k-tr[data-row="0"] .k-td[data-field="Item_id"]').click();
  await page.keyboard.type('A1');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('.k-form[data-form-name="PosInvoice"] [data-name="lblCurItemLedger"]')?.textContent);
  const after = await places();
  for (const [name, at] of Object.entries(before))
    if (String(after[name]) !== String(at)) faults.push(`${lang} PosInvoice: ${name} moves from ${at} to ${after[name]} when the stock shows`);
  await closeAbove(base);
  return faults;
}

test('every screen of the main form, the shop and the reports fits its window and the viewport and names its boxes, in both languages', async () => {
  const faults = [];
  const both = async (lang) => {
    const [main, shopAndReports] = await Promise.all([
      (async () => [...(await visitAll(lang)), ...(await visitTill(lang))])(),
      (async () => [
        ...(only && !only.includes('shop') ? [] : await visitShop(lang)),
        ...(only && !only.includes('reports') ? [] : await visitReports(lang)),
      ])(),
    ]);
    faults.push(...main, ...shopAndReports);
  };
  await both('en');
  // The session starts again in Arabic; the administrator logs in once more. Sessions
  // started from now on open in Arabic as well.
  await comp('MainForm', 'btnTools').click();
  await comp('MainForm', 'btnToolsLanguage').click();
  await page.locator('.k-dialog button').first().click();
  await page.waitForFunction(() => document.documentElement.dir === 'rtl');
  await logInAgain(page);
  await both('ar');
  assert.deepEqual(faults, []);
});
