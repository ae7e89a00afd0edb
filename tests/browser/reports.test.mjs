// The reports in headless Chromium, as a pharmacist uses them: the Reports button, the
// reports browser, a criteria screen with its pickers and calendar, and the PDF it shows.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { root, startProgramPage, formsOn, firstAdminLogin } from './harness.mjs';

let program, browser, page;
let form, comp, input, takeMessage;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

// The text of the PDF a report page shows.
async function reportText() {
  await form('FormUrlView').waitFor();
  const src = await comp('FormUrlView', 'URLFrame').locator('iframe').getAttribute('src');
  const reply = await page.request.get(new URL(src, program.url).href);
  assert.equal(reply.status(), 200);
  const dir = mkdtempSync(join(tmpdir(), 'kestrum-report-'));
  try {
    const pdf = join(dir, 'report.pdf');
    writeFileSync(pdf, await reply.body());
    return execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The month names the calendar shows in English.
const gregorianMonths = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October',
  'November', 'December'];
const hijriMonths = ['Muharram', 'Safar', 'Rabei 1st', 'Rabei 2nd', 'Jumada 1st', 'Jumada 2nd', 'Rajab', "Sha'ban", 'Ramadan',
  'Shawwal', 'Dul-Quida', 'Dul-Hija'];

// Picks a day in the calendar a date button opens, in the Gregorian or the Hijri calendar.
async function pickDate(button, { hijri, day, month, year }, screen = 'Rep402') {
  await comp(screen, button).click();
  const calendar = 'TUniFormCalendar';
  await form(calendar).waitFor();
  if (hijri) {
    await comp(calendar, 'G').locator('label', { hasText: 'Hijri' }).click();
    await page.waitForFunction(() =>
      document.querySelector('.k-form[data-form-name="TUniFormCalendar"] [data-name="edtYear"] input')?.value.startsWith('14'));
  }
  // The server answers the typed month by showing the whole date again; the day is typed
  // only once that answer is shown, so that it cannot write over the day.
  const names = hijri ? hijriMonths : gregorianMonths;
  await input(calendar, 'edtYear').fill(String(year));
  await input(calendar, 'edtMonth').fill(String(month).padStart(2, '0'));
  await page.waitForFunction((name) =>
    document.querySelector('.k-form[data-form-name="TUniFormCalendar"] [data-name="lblMonthName"]')?.textContent?.includes(name),
    names[month - 1]);
  await input(calendar, 'edtDay').fill(String(day).padStart(2, '0'));
  await comp(calendar, 'btnOk').click();
  await form(calendar).waitFor({ state: 'detached' });
}

test('a pharmacist prints the purchases and rejections of a store for a period picked in both calendars, then the areas and the commissaries', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  const db = join(program.dir, 'files', 'Kestrum.db');
  execFileSync('sqlite3', [db], { input: readFileSync(join(root, 'tests', 'reports', 'kit', 'fixture.sql')) });
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });

  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr', { hasText: 'North branch' }).dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  await comp('MainForm', 'btnReports').click();
  await form('RepGenric').waitFor();
  await comp('RepGenric', 'tv1').locator('.k-node', { hasText: 'Purchases & rejections' }).dblclick();
  await form('Rep402').waitFor();
  // The screen starts on the store the user works in; the picker changes it.
  assert.equal(await input('Rep402', 'F1').inputValue(), '4');
  await comp('Rep402', 'B1').click();
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr', { hasText: 'Main branch' }).dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
  assert.equal(await input('Rep402', 'F1').inputValue(), '1');
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="Rep402"] [data-name="StoreName"] input')?.value === 'Main branch');

  await comp('Rep402', 'C3').locator('input').check();
  // 10 Jumada al-Thani 1445 is late December 2023: before the first document.
  await pickDate('btnPickDate_a', { hijri: true, day: 10, month: 6, year: 1445 });
  await pickDate('btnPickDate_b', { hijri: false, day: 29, month: 2, year: 2024 });
  assert.equal(await input('Rep402', 'DateRange_a').inputValue(), '10-06-1445');
  assert.equal(await input('Rep402', 'DateRange_b').inputValue(), '29-02-2024');

  await comp('Rep402', 'btnOk').click();
  const text = await reportText();
  for (const expected of ['Purchases & rejections', 'Main branch', 'United Medicine Co.', "O'Neil Pharma", '9001', '9002', '9003'])
    assert.ok(text.includes(expected), `${expected} in\n${text}`);
  // Purchases 1,500.50 + 820.25; the deleted 9003 is listed but not counted; the return of
  // 120.00 comes off the grand total.
  assert.match(text, /9003\s+Deleted\s+300\.00/);
  assert.match(text, /Total Purchase \(\d+\)\s+2,320\.75\n/);
  assert.match(text, /Total Rejected \(\d+\)\s+120\.00\n/);
  assert.match(text, /Report total\s+2,200\.75\n/);
  assert.ok(!text.includes('9004'), 'the postponed invoice is left out');
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });

  // An end left empty is refused and nothing is shown.
  await input('Rep402', 'DateRange_b').fill('');
  await comp('Rep402', 'btnOk').click();
  assert.equal(await takeMessage(), 'Please enter date or date range.');
  assert.equal(await form('FormUrlView').count(), 0);
  await comp('Rep402', 'btnCancel').click();
  await form('Rep402').waitFor({ state: 'detached' });

  // The master lists print straight from the browser, without criteria.
  for (const [entry, expected] of [['Areas', ['Zones & Cities', 'Cairo', 'Giza', 'Maadi']],
                                   ['Commissary list', ['Commissary list', 'Hassan Ali', 'Revenue', 'Mona Fathy']]]) {
    await comp('RepGenric', 'tv1').locator('.k-node', { hasText: entry }).first().dblclick();
    const list = await reportText();
    for (const t of expected) assert.ok(list.includes(t), `${t} in\n${list}`);
    await comp('FormUrlView', 'btnClose').click();
    await form('FormUrlView').waitFor({ state: 'detached' });
  }
  await comp('RepGenric', 'btnClose').click();
  await form('RepGenric').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});

test('a pharmacist prints the postponed sales bills of the store still owed, then two customers picked by name', async () => {
  // Logged in on North branch by the test before.
  await comp('MainForm', 'btnReports').click();
  await form('RepGenric').waitFor();
  await comp('RepGenric', 'tv1').locator('.k-node', { hasText: 'Postponed sales invoices' }).dblclick();
  await form('Rep455').waitFor();
  assert.equal(await input('Rep455', 'F1').inputValue(), '4');
  await comp('Rep455', 'btnOk').click();
  const text = await reportText();
  for (const expected of ['Postponed Sales Bills', 'North branch', 'Al Amal Pharmacy', "D'Souza Clinic", '101', '102', '50.00',
                          '280.00', 'Bills : 2'])
    assert.ok(text.includes(expected), `${expected} in\n${text}`);
  for (const closed of ['103', '104', '105', '106', '107']) assert.ok(!text.includes(closed), `${closed} is not open`);
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });
  await comp('Rep455', 'btnCancel').click();
  await form('Rep455').waitFor({ state: 'detached' });

  // Two customers picked one after the other, sorted by name.
  await comp('RepGenric', 'tv1').locator('.k-node', { hasText: "Customers' list" }).dblclick();
  await form('Rep428').waitFor();
  await comp('Rep428', 'C1').locator('input').check();
  for (const name of ['Pharma Point', "Amir's"]) {
    await comp('Rep428', 'btnPickCustomer').click();
    await form('UniFormSelectCust').waitFor();
    await comp('UniFormSelectCust', 'G').locator('.k-tr', { hasText: name }).dblclick();
    await form('UniFormSelectCust').waitFor({ state: 'detached' });
  }
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="Rep428"] [data-name="CustCode"] input')?.value === '205,207');
  await comp('Rep428', 'F9').locator('select').selectOption('By customer name');
  await comp('Rep428', 'btnOk').click();
  const list = await reportText();
  assert.ok(list.indexOf("Amir's") >= 0 && list.indexOf("Amir's") < list.indexOf('Pharma Point'), `sorted by name in\n${list}`);
  assert.ok(list.includes('Count : 2'), list);
  assert.ok(!list.includes("D'Souza Clinic"), 'only the customers picked');
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });
  await comp('Rep428', 'btnCancel').click();
  await form('Rep428').waitFor({ state: 'detached' });
  await comp('RepGenric', 'btnClose').click();
  await form('RepGenric').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});

test("a pharmacist prints a customer's statement for a month: the balance brought forward, each line's balance, the closing balance", async () => {
  // Logged in on North branch by the first test.
  await comp('MainForm', 'btnReports').click();
  await form('RepGenric').waitFor();
  await comp('RepGenric', 'tv1').locator('.k-node', { hasText: 'Customer transactions' }).dblclick();
  await form('Rep430').waitFor();
  await comp('Rep430', 'btnPickCust').click();
  await form('UniFormSelectCust').waitFor();
  await comp('UniFormSelectCust', 'G').locator('.k-tr', { hasText: 'صيدلية الأمل' }).dblclick();
  await form('UniFormSelectCust').waitFor({ state: 'detached' });
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="Rep430"] [data-name="CustName"] input')?.value === 'Al Amal Pharmacy');
  await input('Rep430', 'DateRange_a').fill('01-02-2024');
  await input('Rep430', 'DateRange_b').fill('29-02-2024');
  await comp('Rep430', 'btnOk').click();
  const text = await reportText();
  // January's sale of 300 is brought forward; February's sales, returns and receipts follow
  // in date order; the deleted sales are not lines.
  assert.match(text, /Opening balance\s*:\s*Debit\s+300\.00/);
  for (const line of [/101\s.*500\.00/, /103\s.*560\.00/, /107\s.*535\.00/, /Collecting slip\s.*385\.00/, /23\s.*223\.00/])
    assert.match(text, line);
  assert.ok(!/\b104\b/.test(text) && !/\b24\b.*45\.00/.test(text), `no deleted sale in\n${text}`);
  // The closing balance is what the customer owes at the end of February.
  assert.match(text, /Closing balance\s+223\.00\s+0\.00/);
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });

  // Without a customer nothing is printed.
  await input('Rep430', 'CustCode').fill('');
  await comp('Rep430', 'btnOk').click();
  assert.equal(await takeMessage(), 'Incorrect customer number.');
  assert.equal(await form('FormUrlView').count(), 0);
  await comp('Rep430', 'btnCancel').click();
  await form('Rep430').waitFor({ state: 'detached' });
  await comp('RepGenric', 'btnClose').click();
  await form('RepGenric').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});

test("a pharmacist prints an item's stock in its box of 12, then the items made in a country picked from the list", async () => {
  // Logged in on North branch by the first test. An item kept in pieces and sold in boxes of 12.
  const db = join(program.dir, 'files', 'Kestrum.db');
  execFileSync('sqlite3', [db], { input: `
    INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (3, 'قطعة', 'Piece'), (4, 'علبة ١٢', 'Box of 12');
    INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Vendor_id, Unit_id, Use_date, Country_Of_Origin_id)
      VALUES ('IT1', 'صنف أول', 'First item', 1, 1, 3, 1, 962);
    INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('IT1', 3, 1, 2, 3), ('IT1', 4, 12, 24, 36);
    INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out)
      VALUES (4, 'IT1', 1, 20270101, 20, 0), (4, 'IT1', 2, 20270601, 10, 0);` });
  await comp('MainForm', 'btnReports').click();
  await form('RepGenric').waitFor();
  const stockNode = comp('RepGenric', 'tv1').locator('.k-node', { hasText: "Items' stock" });
  await stockNode.evaluate((el) => { el.dataset.probe = 'kept'; });
  await stockNode.dblclick();
  await form('Rep406').waitFor();
  // The clicks and the server's answers to them mark the selected row in place: the row the
  // user double-clicked is still the one on the page (rows rebuilt between the two clicks
  // lose the double click).
  assert.equal(await page.locator('.k-node.k-selected[data-probe="kept"]').count(), 1);
  await comp('Rep406', 'C2').locator('input').check();
  await input('Rep406', 'F2').fill('IT1');
  await input('Rep406', 'F2').press('Tab');
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="Rep406"] [data-name="ItemName"] input')?.value === 'First item');
  await input('Rep406', 'xUnit').press(' ');
  await form('FormSelectItemUnit').waitFor();
  await comp('FormSelectItemUnit', 'x60DBGrid1').locator('.k-tr', { hasText: 'علبة ١٢' }).click();
  await comp('FormSelectItemUnit', 'btnOk').click();
  await form('FormSelectItemUnit').waitFor({ state: 'detached' });
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="Rep406"] [data-name="xUnit"] input')?.value === 'Box of 12');
  await comp('Rep406', 'btnOk').click();
  const stock = await reportText();
  // 30 pieces: 2 boxes and 6 pieces, worth 2 x 24 + 6 x 2.
  assert.match(stock, /Box of 12/);
  assert.match(stock, /IT1\s+First item\s+Piece(\s+[\d.,]+){4}\s+2\.00\s+6\.00\s+60\.00\s+90\.00/);
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });
  await comp('Rep406', 'btnCancel').click();
  await form('Rep406').waitFor({ state: 'detached' });

  await comp('RepGenric', 'tv1').locator('.k-node', { hasText: 'Items list' }).dblclick();
  await form('Rep403').waitFor();
  await comp('Rep403', 'C7').locator('input').check();
  await comp('Rep403', 'B4').click();
  await form('FormSelectCountry').waitFor();
  // Find moves to the first country whose Arabic name begins with the text typed.
  await comp('FormSelectCountry', 'btnFind').click();
  const box = page.locator('.k-dialog');
  await box.waitFor();
  await box.locator('input.k-dialog-input').fill('الأرد');
  await box.locator('input.k-dialog-input').press('Enter');
  await box.waitFor({ state: 'detached' });
  await comp('FormSelectCountry', 'btnOk').click();
  await form('FormSelectCountry').waitFor({ state: 'detached' });
  assert.equal(await input('Rep403', 'F4').inputValue(), '962');
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="Rep403"] [data-name="CountryName"] input')?.value === 'Jordan');
  await comp('Rep403', 'btnOk').click();
  const items = await reportText();
  assert.match(items, /IT1\s+First item/);
  assert.match(items, /Jordan/);
  assert.ok(!items.includes('Panadol'), `only the items of Jordan in\n${items}`);
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });
  await comp('Rep403', 'btnCancel').click();
  await form('Rep403').waitFor({ state: 'detached' });
  await comp('RepGenric', 'btnClose').click();
  await form('RepGenric').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});

test('a pharmacist prints the cash book of February with both dates picked in the calendar', async () => {
  // Logged in on North branch by the first test.
  await comp('MainForm', 'btnReports').click();
  await form('RepGenric').waitFor();
  await comp('RepGenric', 'tv1').locator('.k-node', { hasText: /^\s*Cash book\s*$/ }).dblclick();
  await form('Rep435').waitFor();
  await comp('Rep435', 'cDateRange').locator('input').check();
  await pickDate('btnPickDate_a', { hijri: false, day: 1, month: 2, year: 2024 }, 'Rep435');
  await pickDate('btnPickDate_b', { hijri: false, day: 29, month: 2, year: 2024 }, 'Rep435');
  assert.equal(await input('Rep435', 'DateRange_a').inputValue(), '01-02-2024');
  await comp('Rep435', 'btnOk').click();
  const text = await reportText();
  // The cash receipt of 150 and the deposit of 700; the receipts by cheque and by card are
  // not cash, the deleted draw is not listed.
  for (const expected of ['Cash book', 'Customer Collecting slip', 'Deposit', '150.00', '700.00'])
    assert.ok(text.includes(expected), `${expected} in\n${text}`);
  for (const absent of ['80.00', 'Draw']) assert.ok(!text.includes(absent), `${absent} in\n${text}`);
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });
  await comp('Rep435', 'btnCancel').click();
  await form('Rep435').waitFor({ state: 'detached' });
  await comp('RepGenric', 'btnClose').click();
  await form('RepGenric').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});

test("a cashier whose session has its terminal prints today's cash book of that terminal from the reports browser", async () => {
  const now = new Date();
  const today = now.getFullYear() * 10000 + (now.getMonth() + 1) * 100 + now.getDate();
  // Terminal 1 today: cash in 120, a card of 45 still in the box, a deleted receipt of 999;
  // terminal 2 today: 77. Salma works at terminal 1 (read at her login); purchases no longer
  // go through the main box (for the next test).
  execFileSync('sqlite3', [join(program.dir, 'files', 'Kestrum.db'),
    "INSERT INTO POS (POS_id, POS_name, Is_active) VALUES (1, 'Till 1', 1), (2, 'Till 2', 1);" +
    'INSERT INTO POS_Vouchers (POS_id, Trans_type, Trans_id, Store_id, Trans_date, Debits, Credits, User_id, Pay_mode, ' +
    `Deleted, Out_Of_Box) VALUES (1, 0, 7061, 1, ${today}, 0, 120, 3, 0, 0, 0), (1, 0, 7062, 1, ${today}, 0, 45, 3, 2, 0, 0), ` +
    `(1, 0, 7063, 1, ${today}, 0, 999, 3, 0, 1, 0), (2, 0, 7064, 1, ${today}, 0, 77, 2, 0, 0, 0);` +
    'INSERT OR REPLACE INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES ' +
    "(249, 'UsePOS', '1', 0, 3), (250, 'POSNo', '1', 0, 3), (186, 'PurchaseAffectCashBox', '0', 0, -1);" +
    // Salma's password is the administrator's.
    "UPDATE secUsers SET User_pass = (SELECT User_pass FROM secUsers WHERE User_name = 'Admin') WHERE User_id = 3;"]);

  await comp('MainForm', 'btnTools').click();
  await comp('MainForm', 'btnChangeUser').click();
  await form('SecLogin').waitFor();
  await input('SecLogin', 'XUserName').fill('Salma');
  await input('SecLogin', 'XPassword').fill('First-Pass-1');
  await input('SecLogin', 'XPassword').press('Enter');
  await form('SecLogin').waitFor({ state: 'detached' });
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr', { hasText: 'Main branch' }).dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  await comp('MainForm', 'btnReports').click();
  await form('RepGenric').waitFor();
  await comp('RepGenric', 'tv1').locator('.k-node', { hasText: /^\s*P\.O\.S Cash book\s*$/ }).dblclick();
  const text = await reportText();
  for (const expected of ['Till 1', '7061', '7062', '120.00', '45.00', 'Box total : 165.00'])
    assert.ok(text.includes(expected), `${expected} in\n${text}`);
  for (const absent of ['7063', '999', 'Till 2', '7064', '77.00']) assert.ok(!text.includes(absent), `${absent} in\n${text}`);
  // The book printed without its screen leaves none behind.
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });
  assert.equal(await form('Rep470').count(), 0);
  await comp('RepGenric', 'btnClose').click();
  await form('RepGenric').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});

test('without purchases through the box, the financial transactions screen is shorter, with no vendor row', async () => {
  // Salma, logged in by the test before, with purchases outside the box.
  await comp('MainForm', 'btnReports').click();
  await form('RepGenric').waitFor();
  // The items' transactions come first in the tree; the financial ones are under Accounting.
  await comp('RepGenric', 'tv1').locator('.k-node', { hasText: /^\s*Transactions\s*$/ }).last().dblclick();
  await form('Rep436').waitFor();
  const screen = await form('Rep436').boundingBox();
  assert.equal(Math.round(screen.height), 329);
  assert.equal(await comp('Rep436', 'cVendor_id').isVisible(), false);
  // Nothing the user needs is cut off by the shorter screen.
  for (const name of ['cCust_id', 'cDateRange', 'Status', 'PayMode', 'btnOk', 'btnCancel']) {
    const box = await comp('Rep436', name).boundingBox();
    assert.ok(box && box.y >= screen.y && box.y + box.height <= screen.y + screen.height, `${name} inside the screen`);
  }
  await comp('Rep436', 'btnOk').click();
  const text = await reportText();
  assert.ok(text.includes('Financial transaction'), text);
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });
  await comp('Rep436', 'btnCancel').click();
  await form('Rep436').waitFor({ state: 'detached' });
  await comp('RepGenric', 'btnClose').click();
  await form('RepGenric').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});

test("a pharmacist prints the items' monthly ledger of the store for two months typed in, month by month", async () => {
  // Salma, on Main branch (store 1) since the test before last. Gauze rolls' ledger over the
  // turn of 2025: a month on each side of the period, and another store's row inside it.
  const db = join(program.dir, 'files', 'Kestrum.db');
  execFileSync('sqlite3', [db], { input: `
    INSERT INTO Items (Item_id, Name_a, Name_e, Group_id, Vendor_id, Unit_id, Use_date) VALUES ('LG1', 'شاش طبي', 'Gauze roll', 1, 1, 3, 0);
    INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('LG1', 3, 1, 2, 3);
    INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) VALUES
      (1, 'LG1', 2025, 10, 0, 4, 0, 4), (1, 'LG1', 2025, 11, 4, 12, 1.5, 14.5), (1, 'LG1', 2025, 12, 14.5, 0, 5, 9.5),
      (1, 'LG1', 2026, 1, 9.5, 3, 0, 12.5), (4, 'LG1', 2025, 11, 0, 7, 0, 7);` });
  await comp('MainForm', 'btnReports').click();
  await form('RepGenric').waitFor();
  await comp('RepGenric', 'tv1').locator('.k-node', { hasText: "Items' monthly ledger" }).dblclick();
  await form('Rep407_').waitFor();
  assert.equal(await input('Rep407_', 'F1').inputValue(), '1');
  // The months are picked from their lists, the years typed over the year shown.
  await comp('Rep407_', 'F6').locator('select').selectOption('11: November');
  const typeYear = async (name) => {
    await input('Rep407_', name).click();
    await input('Rep407_', name).press('Control+A');
    await input('Rep407_', name).pressSequentially('2025');
  };
  await typeYear('F7');
  await comp('Rep407_', 'F8').locator('select').selectOption('12: December');
  await typeYear('F9');
  await comp('Rep407_', 'btnOk').click();
  const text = await reportText();
  const rows = text.split('\n').map((line) => line.replace(/\s+/g, ' ').trim()).filter((line) => /^\d{1,2}\/\d{4} /.test(line));
  assert.deepEqual(rows, [
    '11/2025 1 LG1 Gauze roll Piece 4.00 12.00 1.50 14.50',
    '12/2025 1 LG1 Gauze roll Piece 14.50 0.00 5.00 9.50',
  ], text);
  assert.match(text, /Period\s*:\s*November 2025 - December 2025/);
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });
  await comp('Rep407_', 'btnCancel').click();
  await form('Rep407_').waitFor({ state: 'detached' });
  await comp('RepGenric', 'btnClose').click();
  await form('RepGenric').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});
