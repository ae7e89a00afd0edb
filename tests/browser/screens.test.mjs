// The real program's screens in headless Chromium, as the browser lays them out: caption
// panels, the dialog keys of a form with key preview, tab sheets and group boxes that
// keep the layout their screen gives them, and labels that start at the reading edge of
// either language. One database for the whole file; the tests run
// in order (the first one logs the administrator in).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { root, startProgramPage, formsOn, firstAdminLogin, patient } from './harness.mjs';

let program, browser, page;
let form, comp, input;
const pageErrors = [];

const mainComp = (name) => comp('MainForm', name);

async function openToolsButton(name) {
  await mainComp('btnTools').click();
  await mainComp(name).waitFor({ state: 'visible' });
  await mainComp(name).click();
}

// The box of a component of a form.
async function box(formName, name) {
  await comp(formName, name).waitFor({ state: 'visible' });
  return comp(formName, name).boundingBox();
}

// Today as the program writes dates into the date edits: the options' format of a new
// database, dd/mm/yyyy with "-" between the parts.
function today() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${two(d.getDate())}-${two(d.getMonth() + 1)}-${d.getFullYear()}`;
}

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input } = formsOn(page));
  await page.setViewportSize({ width: 1024, height: 700 });
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

test('the caption panel of the login dialog shows its caption in the colour the screen gives it', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  execFileSync('sqlite3', [join(program.dir, 'files', 'Kestrum.db'),
    "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);']);
  await mainComp('btnLogin').click();
  await form('SecLogin').waitFor();
  const caption = comp('SecLogin', 'FormCap').locator('.k-panel-caption');
  assert.equal(await caption.textContent(), 'User login');
  const colours = await caption.evaluate((el) => ({
    text: getComputedStyle(el).color,
    back: getComputedStyle(el.closest('.k-panel')).backgroundColor,
  }));
  // Navy on the light house panel colour, not white on it.
  assert.deepEqual(colours, { text: 'rgb(0, 0, 128)', back: 'rgb(220, 225, 220)' });

  await firstAdminLogin(page);
  const row = comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]');
  await row.dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
});

test('Enter and Escape in the calendar press its Ok and Cancel buttons; Enter on a focused button clicks that one', async () => {
  await openToolsButton('btnUsers');
  await form('GroupsUsersSec').waitFor();
  await comp('GroupsUsersSec', 'Tree').locator('.k-node', { hasText: 'Admin' }).last().click();
  await comp('GroupsUsersSec', 'btnLog').click();
  await form('UserLog').waitFor();
  const calendar = form('TUniFormCalendar');
  const cases = [
    // [date edit, what is done in the calendar, the date the edit shows after]
    ['xDateFrom', async () => page.keyboard.press('Enter'), today()],
    ['xDateTo', async () => page.keyboard.press('Escape'), ''],
    ['xDateTo', async () => {
      await comp('TUniFormCalendar', 'btnCancel').focus();
      await page.keyboard.press('Enter');
    }, ''],
  ];
  for (const [edit, act, want] of cases) {
    await comp('UserLog', edit).locator('.k-side').click();
    await calendar.waitFor();
    await act();
    await calendar.waitFor({ state: 'detached', timeout: patient(5000) });
    assert.equal(await input('UserLog', edit).inputValue(), want, edit);
  }
  await comp('UserLog', 'btnOk').click();
  await form('UserLog').waitFor({ state: 'detached' });
  await comp('GroupsUsersSec', 'btnClose').click();
  await form('GroupsUsersSec').waitFor({ state: 'detached' });
});

test('the captions of the user log and of the calendar keep a margin from the window edge', async () => {
  await openToolsButton('btnUsers');
  await form('GroupsUsersSec').waitFor();
  await comp('GroupsUsersSec', 'Tree').locator('.k-node', { hasText: 'Admin' }).last().click();
  await comp('GroupsUsersSec', 'btnLog').click();
  await form('UserLog').waitFor();
  await comp('UserLog', 'xDateFrom').locator('.k-side').click();
  await form('TUniFormCalendar').waitFor();
  for (const [formName, name] of [['UserLog', 'lblUserNameCap'], ['TUniFormCalendar', 'LD1'], ['TUniFormCalendar', 'LD7']]) {
    const c = await box(formName, name);
    const f = await form(formName).boundingBox();
    assert.ok(c.x - f.x >= 4, `${formName} ${name} ${JSON.stringify(c)} keeps off the edge of ${JSON.stringify(f)}`);
  }
  await comp('TUniFormCalendar', 'btnCancel').click();
  await form('TUniFormCalendar').waitFor({ state: 'detached' });
  await comp('UserLog', 'btnOk').click();
  await form('UserLog').waitFor({ state: 'detached' });
  await comp('GroupsUsersSec', 'btnClose').click();
  await form('GroupsUsersSec').waitFor({ state: 'detached' });
});

test('a printed user log is written into its session folder below the temporary folder, not beside the database', async () => {
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  await openToolsButton('btnUsers');
  await form('GroupsUsersSec').waitFor();
  await comp('GroupsUsersSec', 'Tree').locator('.k-node', { hasText: 'Admin' }).last().click();
  await comp('GroupsUsersSec', 'btnLog').click();
  await form('UserLog').waitFor();
  await comp('UserLog', 'btnPrint').click();
  await form('FormUrlView').waitFor();
  const sessions = join(program.dir, 'temp', 'sessions');
  const pdfs = readdirSync(sessions).flatMap((id) => readdirSync(join(sessions, id)).filter((f) => f.endsWith('.pdf')));
  assert.equal(pdfs.length, 1, `one PDF below ${sessions}`);
  // Nothing of a session lands beside the database in the files folder.
  const known = new Set(['Kestrum.db', 'Kestrum.db-wal', 'Kestrum.db-shm', 'Database.ini', 'Reports', 'Temp']);
  const stray = readdirSync(join(program.dir, 'files')).filter((n) => !known.has(n) && !n.endsWith('.LOG'));
  assert.deepEqual(stray, []);
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });
  await comp('UserLog', 'btnOk').click();
  await form('UserLog').waitFor({ state: 'detached' });
  await comp('GroupsUsersSec', 'btnClose').click();
  await form('GroupsUsersSec').waitFor({ state: 'detached' });
});

test('tab sheets and group boxes keep the grid layout of their screen, and a long tab sheet scrolls', async () => {
  await openToolsButton('btnOptions');
  await form('GeneralOptions').waitFor();
  await form('GeneralOptions').locator('.k-tab-btn', { hasText: 'Firm setup' }).click();
  // Two columns: each caption beside its edit, in reading order.
  const label = await box('GeneralOptions', 'lblFirmName');
  const edit = await box('GeneralOptions', 'FirmName');
  assert.ok(Math.abs(label.y + label.height / 2 - (edit.y + edit.height / 2)) < 6, 'caption and edit on one row');
  assert.ok(edit.x >= label.x + label.width, 'the edit after its caption');
  const address = await box('GeneralOptions', 'lblAddress');
  assert.ok(address.y > label.y + label.height / 2, 'the next caption on the next row');

  // Made shorter than the General sheet, the window scrolls the sheet to its last control.
  await form('GeneralOptions').locator('.k-tab-btn', { hasText: 'General' }).click();
  const sheet = comp('GeneralOptions', 'Page_6');
  await sheet.waitFor({ state: 'visible' });
  // Every caption of the sheet beside its field, and no two rows drawn over each other.
  const rows = [];
  for (const [caption, field] of [['lblValid_days', 'Valid_days'], ['lblDateFormate', 'cmbDateFormate'],
    ['lblDateSep', 'cmbDateSep'], ['lblReceiptPrinter', 'cbReceiptPrinter'], ['lbltxtSalesTax', 'txtSalesTax'],
    ['lblServerStock', 'cbServerStock_ID'], ['lblClientStock', 'cbClientStock_ID'], ['lblExpiryStock', 'cbExpiryStock_ID']]) {
    const c = await box('GeneralOptions', caption);
    const f = await box('GeneralOptions', field);
    assert.ok(Math.abs(c.y + c.height / 2 - (f.y + f.height / 2)) < 6, `${caption} on the row of ${field}`);
    rows.push({ name: field, top: Math.min(c.y, f.y), bottom: Math.max(c.y + c.height, f.y + f.height), left: Math.min(c.x, f.x), right: Math.max(c.x + c.width, f.x + f.width) });
  }
  for (const a of rows)
    for (const b of rows)
      if (a !== b && a.left < b.right && b.left < a.right)
        assert.ok(a.bottom <= b.top + 1 || b.bottom <= a.top + 1, `${a.name} and ${b.name} overlap`);

  await form('GeneralOptions').evaluate((el) => { el.style.height = '420px'; });
  const sizes = await sheet.evaluate((el) => ({ scroll: el.scrollHeight, client: el.clientHeight }));
  assert.ok(sizes.scroll > sizes.client, 'the sheet is taller than its window: ' + JSON.stringify(sizes));
  const last = sheet.locator(':scope > .k-c:not(.k-hidden)').last();
  await last.scrollIntoViewIfNeeded();
  const lastBox = await last.boundingBox();
  const sheetBox = await sheet.boundingBox();
  assert.ok(lastBox.y + lastBox.height <= sheetBox.y + sheetBox.height + 1, 'the last control can be reached');
  await comp('GeneralOptions', 'btnCancel').click();
  await form('GeneralOptions').waitFor({ state: 'detached' });

  // The administration rights sit in three columns.
  await openToolsButton('btnUsers');
  await form('GroupsUsersSec').waitFor();
  await comp('GroupsUsersSec', 'btnAddUser').click();
  await form('UserDetails').waitFor();
  const rights = [];
  for (const name of ['GGAdd', 'GGDelete', 'GAddUser', 'GDeleteUser']) rights.push(await box('UserDetails', name));
  assert.equal(new Set(rights.slice(0, 3).map((r) => Math.round(r.y))).size, 1, 'the first three on one row');
  assert.ok(rights[0].x < rights[1].x && rights[1].x < rights[2].x, 'left to right');
  assert.ok(rights[3].y > rights[0].y + rights[0].height / 2, 'the fourth on the next row');
  await comp('UserDetails', 'btnCancel').click();
  await form('UserDetails').waitFor({ state: 'detached' });
  await comp('GroupsUsersSec', 'btnClose').click();
  assert.deepEqual(pageErrors, []);
});

test('a caption shows a doubled ampersand as one', async () => {
  await mainComp('btnPurchases').click();
  await mainComp('btnOfferCompare').waitFor({ state: 'visible' });
  assert.equal((await mainComp('btnOfferCompare').textContent()).trim(), 'Offers collect & compare');
  assert.equal((await mainComp('btnCollectLacking').textContent()).trim(), 'Import & Collect Lacking');
  await openToolsButton('btnUsers');
  await form('GroupsUsersSec').waitFor();
  assert.equal(await form('GroupsUsersSec').locator('.k-titlebar .k-caption').textContent(), 'Groups & Users');
  await comp('GroupsUsersSec', 'btnClose').click();
  await form('GroupsUsersSec').waitFor({ state: 'detached' });
});

test('lists side by side in a row take the whole height of their row', async () => {
  await mainComp('btnSetupData').click();
  await mainComp('btnStoresAllowed').click();
  await form('StoresAllowed').waitFor();
  const row = await box('StoresAllowed', 'pnlLists');
  for (const name of ['grdStores', 'grdAllowed']) {
    const g = await box('StoresAllowed', name);
    assert.ok(Math.abs(g.y - row.y) < 2 && Math.abs(g.y + g.height - (row.y + row.height)) < 2,
      `${name} ${JSON.stringify(g)} fills its row ${JSON.stringify(row)}`);
  }
  await comp('StoresAllowed', 'btnClose').click();
  await form('StoresAllowed').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});

test('a label in a row that runs out of room ends before its neighbour instead of drawing over it', async () => {
  // A long store name on the top bar leaves the firm name less room than it needs at 1024 pixels.
  const longName = 'Second branch store for medicines and medical supplies';
  execFileSync('sqlite3', [join(program.dir, 'files', 'Kestrum.db'),
    `UPDATE Stores SET Store_nameE = '${longName}' WHERE Store_id = 1`]);
  await mainComp('btnCurrStore').click();
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
  await page.waitForFunction((name) =>
    document.querySelector('.k-form[data-form-name="MainForm"] [data-name="btnCurrStore"]')?.textContent.includes(name), longName);
  const firm = await box('MainForm', 'xFirmName');
  const bar = await box('MainForm', 'pnlTop');
  assert.ok(firm.x + firm.width <= bar.x + bar.width + 1, `the firm name ${JSON.stringify(firm)} ends inside the bar ${JSON.stringify(bar)}`);
  const drawn = await comp('MainForm', 'xFirmName').evaluate((el) => getComputedStyle(el).overflowX);
  assert.equal(drawn, 'hidden', 'what does not fit is not drawn');
});

// Where the text of a label sits in its box: its alignment and direction as the browser
// computes them, and the room left on each side of the text.
async function textPlace(formName, name) {
  await comp(formName, name).waitFor({ state: 'visible' });
  return comp(formName, name).evaluate((el) => {
    const box = el.getBoundingClientRect();
    const range = document.createRange();
    range.selectNodeContents(el);
    const text = range.getBoundingClientRect();
    const style = getComputedStyle(el);
    return { align: style.textAlign, dir: style.direction, before: text.left - box.left, after: box.right - text.right };
  });
}

test('a left-aligned label starts at the reading edge: the left in English, the right in Arabic', async () => {
  for (const dir of ['ltr', 'rtl']) {
    if (dir === 'rtl') {
      // The language button starts the session again in Arabic: log in once more.
      await mainComp('UniSpeedButton1').click();
      await page.waitForFunction(() => document.documentElement.dir === 'rtl');
      await form('MainForm').waitFor();
      await mainComp('btnLogin').click();
      await form('SecLogin').waitFor();
      await input('SecLogin', 'XUserName').fill('Admin');
      await input('SecLogin', 'XPassword').fill('First-Pass-1');
      await input('SecLogin', 'XPassword').press('Enter');
      await form('SecLogin').waitFor({ state: 'detached' });
      await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
      await form('UniFormSelectStore').waitFor({ state: 'detached' });
    }
    await openToolsButton('btnAbout');
    await form('AppAbout').waitFor();
    for (const name of ['lblNotice1', 'Info1']) {
      const p = await textPlace('AppAbout', name);
      // Labels read in their text's own direction and are aligned to the form's reading edge.
      assert.equal(p.align, dir === 'ltr' ? 'left' : 'right', name);
      assert.equal(p.dir, dir, name);
      // The box is wider than its text, so the text hugs one edge and leaves room at the other.
      const [atStart, atEnd] = dir === 'ltr' ? [p.before, p.after] : [p.after, p.before];
      assert.ok(atStart < 2 && atEnd > 20, `${name} at the ${dir === 'ltr' ? 'left' : 'right'} edge: ${JSON.stringify(p)}`);
    }
    await comp('AppAbout', 'btnOk').click();
    await form('AppAbout').waitFor({ state: 'detached' });
  }
  assert.deepEqual(pageErrors, []);
});

// Where the text of a grid cell is drawn in its cell: the first character's box, the whole
// text's box, and the cell's box.
async function cellText(cell) {
  return cell.evaluate((el) => {
    const text = el.firstChild;
    const first = document.createRange();
    first.setStart(text, 0);
    first.setEnd(text, 1);
    const all = document.createRange();
    all.selectNodeContents(el);
    const r = (x) => { const b = x.getBoundingClientRect(); return { left: b.left, right: b.right }; };
    return { first: r(first), text: r(all), cell: r(el) };
  });
}

test('an English text in an Arabic list keeps its beginning in view and the column its alignment', async () => {
  // The session is Arabic since the test before.
  execFileSync('sqlite3', [join(program.dir, 'files', 'Kestrum.db'),
    "INSERT INTO secLog (Log_date, Log_time, User_id, OP_Remarks) VALUES (20260301, 930, 2, 'Deleted item Panadol Extra 500 mg tablets from the lacking items list of the main store');" +
    "INSERT INTO secLog (Log_date, Log_time, User_id, OP_Remarks) VALUES (20260302, 1015, 2, 'Saved');"]);
  await openToolsButton('btnUsers');
  await form('GroupsUsersSec').waitFor();
  await comp('GroupsUsersSec', 'Tree').locator('.k-node', { hasText: 'Admin' }).last().click();
  await comp('GroupsUsersSec', 'btnLog').click();
  await form('UserLog').waitFor();
  const cell = (row, field) => comp('UserLog', 'grdLog').locator(`.k-tr[data-row="${row}"] .k-td[data-field="${field}"]`);
  await cell(1, 'OP_Remarks').waitFor();
  const long = await cellText(cell(0, 'OP_Remarks'));
  assert.ok(long.first.left >= long.cell.left - 1 && long.first.right <= long.cell.right + 1,
    `the first letter is inside its cell: ${JSON.stringify(long)}`);
  // A short English text and an Arabic one start at the right, as the column does; a date
  // ends at the far edge (the left).
  const short = await cellText(cell(1, 'OP_Remarks'));
  assert.ok(short.cell.right - short.text.right < 8, `"Saved" at the right: ${JSON.stringify(short)}`);
  const date = await cellText(cell(1, 'Log_date'));
  assert.ok(date.text.left - date.cell.left < 8, `the date at the left: ${JSON.stringify(date)}`);
  await comp('UserLog', 'btnOk').click();
  await form('UserLog').waitFor({ state: 'detached' });
  await comp('GroupsUsersSec', 'btnClose').click();
  await form('GroupsUsersSec').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});
