// What a person types is what the program keeps, in headless Chromium on the real program,
// typed key by key: a quantity of 1.5 boxes (also "١٫٥" on an Arabic keyboard) is sold as
// 15 strips, while 1.5 strips is refused naming the unit and the typing stays; a number box
// takes a new value over the one it shows and refuses one out of its range; Ctrl+A selects
// a text box's text; dates typed in Arabic-Indic digits land on their day in both calendars;
// a refused box gets the keyboard back with its typing; and Enter past the last column of a
// purchase line saves it and starts the next. One database for the file; the tests run in
// order (the first logs the administrator in).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, logInAsNewAdministrator, logInAgainInArabic, logInAgain, sqlite, stockInByHand,
  expectBooksBalance, untilStored } from './harness.mjs';

let program, browser, page;
let form, comp, input, cell, takeMessage;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, cell, takeMessage } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const sql = (text) => sqlite(program, text);
const valueIs = (formName, name, want) =>
  page.waitForFunction(
    ([f, n, w]) => document.querySelector(`.k-form[data-form-name="${f}"] [data-name="${n}"] input`)?.value === w,
    [formName, name, want]);
const cellIs = (formName, row, field, want) =>
  page.waitForFunction(
    ([f, r, c, w]) => document.querySelector(
      `.k-form[data-form-name="${f}"] [data-name="G"] .k-tr[data-row="${r}"] .k-td[data-field="${c}"]`)?.textContent === w,
    [formName, row, field, want]);
// The element that has the keyboard: its form and component names, and its text.
const focused = () => page.evaluate(() => {
  const el = document.activeElement;
  return {
    form: el?.closest('.k-form')?.dataset.formName ?? '',
    comp: el?.closest('[data-name]')?.dataset.name ?? '',
    value: el instanceof HTMLInputElement ? el.value : '',
    selected: el instanceof HTMLInputElement ? el.value.slice(el.selectionStart ?? 0, el.selectionEnd ?? 0) : '',
  };
});
const arabicDigits = (s) => s.replace(/[0-9]/g, (d) => '٠١٢٣٤٥٦٧٨٩'[Number(d)]);
const now = new Date();
const today = now.getFullYear() * 10000 + (now.getMonth() + 1) * 100 + now.getDate();

// A cell clicked, the text typed key by key (each key pressed, as an Arabic keyboard sends
// its digits), Enter.
async function typeCell(formName, row, field, text) {
  await cell(formName, row, field).click();
  for (const ch of text) await pressKey(ch);
  await page.keyboard.press('Enter');
}
// One key as a keyboard sends it: a key outside the US layout (an Arabic-Indic digit) goes
// as the key event an Arabic keyboard makes, its character with it.
let cdp;
async function pressKey(ch) {
  if (/^[\x20-\x7e]$/.test(ch)) return page.keyboard.press(ch);
  cdp ??= await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
}

// A sales line: F4, the barcode typed in the item cell, then the unit when given.
async function startSalesLine(row, unit) {
  await comp('SalesInvoice', 'G').click();
  await page.keyboard.press('F4');
  await cell('SalesInvoice', row, 'Item_id').waitFor();
  await typeCell('SalesInvoice', row, 'Item_id', '6221001');
  await cellIs('SalesInvoice', row, 'Item_id', 'S1');
  if (unit) {
    await typeCell('SalesInvoice', row, 'Unit_id', unit);
    await cellIs('SalesInvoice', row, 'Unit_id', unit);
  }
}

async function openSalesInvoice() {
  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesInvoice').click();
  await form('SalesInvoice').waitFor();
  // The box may show the customer of the last invoice: Ctrl+A, and the code typed over it.
  await input('SalesInvoice', 'xCust_Code').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('C100');
}

const salesLines = () => sql("SELECT Unit_id || ':' || Unit_qty || ':' || Qty || ':' || Qty_out FROM Trans_b " +
  'WHERE Trans_type = 7 ORDER BY Trans_id, Row_id;');

test('1.5 boxes of ten strips are sold as 15 strips; 1.5 strips is refused naming the unit', async () => {
  await logInAsNewAdministrator(page, program);
  sql("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'شريط', 'Strip'), (2, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Use_date) VALUES ('S1', 'سيتامول', 'Setamol', 1, 0, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('S1', 1, 1, 1, 1.45), ('S1', 2, 10, 10, 14.5);" +
    "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('S1', '6221001');" +
    "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (1, 'C100', 'صيدلية النور', 'Nour pharmacy');" +
    "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES " +
    "(1, 'V100', 'شركة الدواء', 'Drug company', 1);");
  stockInByHand(program, [{ item: 'S1', qty: 100 }]);
  await openSalesInvoice();

  // 1.5 boxes at 14.50: 21.75, and 15 strips leave the stock.
  await startSalesLine(0, '2');
  await typeCell('SalesInvoice', 0, 'Qty', '1.5');
  await page.keyboard.press('F12');
  await valueIs('SalesInvoice', 'edtNet_cost', '21.75');
  assert.equal(salesLines(), '2:10.0:1.5:15.0');
  assert.equal(sql("SELECT Qty_out FROM Items_stock WHERE Item_id = 'S1';"), '15.0');

  // 1.5 strips cannot be counted: refused naming the strip, the typing kept in its cell.
  await startSalesLine(1);
  await typeCell('SalesInvoice', 1, 'Qty', '1.5');
  await page.keyboard.press('F12');
  const refusal = await takeMessage();
  assert.match(refusal, /Strip cannot be split/);
  assert.match(refusal, /1\.5/);
  await cellIs('SalesInvoice', 1, 'Qty', '1.5');
  assert.equal(salesLines(), '2:10.0:1.5:15.0', 'nothing of the refused line is stored');
  // Mended to 2 strips, it is sold.
  await typeCell('SalesInvoice', 1, 'Qty', '2');
  await page.keyboard.press('F12');
  await valueIs('SalesInvoice', 'edtNet_cost', '24.65');
  assert.equal(salesLines(), '2:10.0:1.5:15.0\n1:1.0:2.0:2.0');
  expectBooksBalance(program);
});

test('in Arabic the quantity "١٫٥" sells one and a half boxes, and "١٫٥" strips is refused in Arabic', async () => {
  await comp('SalesInvoice', 'btnClose').click();
  await form('SalesInvoice').waitFor({ state: 'detached' });
  await logInAgainInArabic(page);
  await openSalesInvoice();
  await startSalesLine(0, '2');
  await typeCell('SalesInvoice', 0, 'Qty', '١٫٥');
  await page.keyboard.press('F12');
  await valueIs('SalesInvoice', 'edtNet_cost', '21.75');
  assert.equal(sql("SELECT Qty || ':' || Qty_out FROM Trans_b WHERE Trans_type = 7 ORDER BY Trans_id DESC, Row_id LIMIT 1;"),
    '1.5:15.0');

  await startSalesLine(1);
  await typeCell('SalesInvoice', 1, 'Qty', '١٫٥');
  await page.keyboard.press('F12');
  const refusal = await takeMessage();
  assert.match(refusal, /لا تتجزأ الوحدة «شريط»/);
  await page.keyboard.press('Control+z');
  expectBooksBalance(program);
});

test('a number box takes a new value over the one it shows, refuses one out of range, and Ctrl+A selects a text', async () => {
  await comp('SalesInvoice', 'btnClose').click();
  await form('SalesInvoice').waitFor({ state: 'detached' });
  // Back to English: the language button starts the session again.
  await comp('MainForm', 'UniSpeedButton1').click();
  await page.waitForFunction(() => document.documentElement.dir === 'ltr');
  await logInAgain(page);
  await comp('MainForm', 'btnTools').click();
  await comp('MainForm', 'btnOptions').waitFor({ state: 'visible' });
  await comp('MainForm', 'btnOptions').click();
  await form('GeneralOptions').waitFor();
  const tax = input('GeneralOptions', 'txtSalesTax');
  await valueIs('GeneralOptions', 'txtSalesTax', '0');

  // A click in the box selects what it shows; 15 typed is 15, not "015" cut to "01".
  await tax.click();
  assert.deepEqual(await focused(), { form: 'GeneralOptions', comp: 'txtSalesTax', value: '0', selected: '0' });
  await page.keyboard.type('120');
  await page.keyboard.press('Tab');
  const refusal = await takeMessage();
  assert.match(refusal, /0 to 100/);
  const back = await focused();
  assert.equal(back.comp, 'txtSalesTax', 'the keyboard is back in the refused box');
  assert.equal(back.value, '120', 'with the typing kept');
  await page.keyboard.press('Control+a');
  await page.keyboard.type('15.5');
  // Tab on to the next box and back with Shift+Tab: the whole value is selected again.
  await page.keyboard.press('Tab');
  await page.keyboard.press('Shift+Tab');
  assert.deepEqual(await focused(), { form: 'GeneralOptions', comp: 'txtSalesTax', value: '15.5', selected: '15.5' });
  await comp('GeneralOptions', 'btnOk').click();
  await form('GeneralOptions').waitFor({ state: 'detached' });
  assert.equal(Number(sql('SELECT Setting_value FROM Settings WHERE Setting_id = 252;')), 15.5);

  // Ctrl+A in a text box of a screen that previews its keys selects the box's text.
  await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnPurchaseInvoice').click();
  await form('PurchaseInvoice').waitFor();
  await comp('PurchaseInvoice', 'btnAdd_db1').click();
  await input('PurchaseInvoice', 'edtRemarks').click();
  await page.keyboard.type('first note');
  await page.keyboard.press('Control+a');
  await page.keyboard.type('second');
  await valueIs('PurchaseInvoice', 'edtRemarks', 'second');
});

test('a vendor invoice number with letters is refused and the keyboard goes back to it with the typing', async () => {
  await input('PurchaseInvoice', 'xVendor_Code').click();
  await page.keyboard.type('V100');
  await page.keyboard.press('Tab');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseInvoice"] [data-name="lblVendor_name"]')?.textContent === 'Drug company');
  await input('PurchaseInvoice', 'edtVendor_Inv_ID').click();
  await page.keyboard.type('INV-7781');
  await page.keyboard.press('Tab');
  const refusal = await takeMessage();
  assert.match(refusal, /Vendor Inv Id/);
  assert.match(refusal, /INV-7781/);
  assert.deepEqual(await focused(), { form: 'PurchaseInvoice', comp: 'edtVendor_Inv_ID', value: 'INV-7781', selected: 'INV-7781' });
  // Retyped where it was refused, not in Remarks.
  await page.keyboard.type('7781');
  await page.keyboard.press('Tab');
  await valueIs('PurchaseInvoice', 'edtVendor_Inv_ID', '7781');
  assert.equal(await input('PurchaseInvoice', 'edtRemarks').inputValue(), 'second');
  await comp('PurchaseInvoice', 'btnSave_db1').click();
  await page.waitForFunction(() => document.querySelector('[data-form-name="PurchaseInvoice"] [data-name="edtTrans_id"] input')?.value === '1');
  assert.equal(sql('SELECT Vendor_Inv_ID || ":" || Remarks FROM Trans_a WHERE Trans_type = 5;'), '7781.0:second');
});

test('Enter walks a purchase line and, past its last column, saves it and starts the next', async () => {
  await comp('PurchaseInvoice', 'G').click();
  await page.keyboard.press('F4');
  await cell('PurchaseInvoice', 0, 'Item_id').waitFor();
  await typeCell('PurchaseInvoice', 0, 'Item_id', '6221001');
  await cellIs('PurchaseInvoice', 0, 'Item_id', 'S1');
  // From the quantity on, every value is typed and Enter goes on: quantity, bonus, price,
  // cost and the four discount columns.
  await cell('PurchaseInvoice', 0, 'Qty').click();
  for (const text of ['4', '0', '2', '1', '0', '0', '0', '0']) {
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
  }
  await page.waitForFunction(() => document.querySelectorAll(
    '[data-form-name="PurchaseInvoice"] [data-name="G"] .k-tr[data-row]').length === 2);
  // The saved line's prices differ from the item's: the questions about them are answered No.
  await page.locator('.k-dialog').first().waitFor();
  for (let n = await page.locator('.k-dialog').count(); n > 0; n = await page.locator('.k-dialog').count()) {
    await page.locator('.k-dialog').last().getByRole('button', { name: 'No' }).click();
    await page.waitForFunction((was) => document.querySelectorAll('.k-dialog').length < was, n);
  }
  assert.equal(sql("SELECT Item_id || ':' || Qty || ':' || Qty_in FROM Trans_b WHERE Trans_type = 5;"), 'S1:4.0:4.0');
  // The new line waits in its first column: typing goes there.
  await page.keyboard.type('6221001');
  await page.keyboard.press('Enter');
  await cellIs('PurchaseInvoice', 1, 'Item_id', 'S1');
  await page.keyboard.press('Control+z');
  expectBooksBalance(program);
});

test('the till\'s cash box showing 0.00 takes 20 typed over it', async () => {
  await comp('PurchaseInvoice', 'btnClose').click();
  await form('PurchaseInvoice').waitFor({ state: 'detached' });
  sql("INSERT INTO POS (POS_id, POS_name, Is_active) VALUES (1, 'Till 1', 1);" +
    "INSERT OR REPLACE INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES " +
    "(249, 'UsePOS', '1', 0, 2), (250, 'POSNo', '1', 0, 2);");
  await logInAgain(page);
  await comp('MainForm', 'btnPOS').click();
  await comp('MainForm', 'btnPOSInvoice').click();
  await form('PosInvoice').waitFor();
  await comp('PosInvoice', 'G').click();
  await page.keyboard.press('F4');
  await cell('PosInvoice', 0, 'Item_id').waitFor();
  await typeCell('PosInvoice', 0, 'Item_id', '6221001');
  await cellIs('PosInvoice', 0, 'Item_id', 'S1');
  await page.keyboard.press('F12');
  await page.waitForFunction(() =>
    Number(document.querySelector('[data-form-name="PosInvoice"] [data-name="xNet_cost"] input')?.value) === 1.45);
  const cash = input('PosInvoice', 'xAmount_Cash');
  await cash.click();
  const shown = await focused();
  assert.equal(shown.comp, 'xAmount_Cash');
  assert.equal(shown.selected, shown.value, 'the whole amount shown is selected');
  await page.keyboard.type('20');
  await page.keyboard.press('Tab');
  assert.equal(Number(await cash.inputValue()), 20);
  await comp('PosInvoice', 'btnSave_db1').click();
  // 20 tendered for 1.45 due: the invoice keeps 1.45 in cash.
  await untilStored(page, program, 'SELECT Amount_Cash FROM Trans_pos_a WHERE Trans_id = 1;', '1.45');
  await comp('PosInvoice', 'btnClose').click();
  await form('PosInvoice').waitFor({ state: 'detached' });
  expectBooksBalance(program);
});

test('dates typed in Arabic-Indic digits land on their day, Gregorian and Hijri, in a box and in a cell', async () => {
  await logInAgainInArabic(page);
  const two = (n) => String(n).padStart(2, '0');
  const gregorian = `${two(now.getDate())}/${two(now.getMonth() + 1)}/${now.getFullYear()}`;

  // The sales invoice's date box in Gregorian, typed in Arabic-Indic digits.
  await openSalesInvoice();
  const date = input('SalesInvoice', 'edtTrans_date');
  await date.click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type(arabicDigits(gregorian));
  await page.keyboard.press('Tab');
  await valueIs('SalesInvoice', 'edtTrans_date', gregorian.replaceAll('/', '-'));
  await startSalesLine(0, '2');
  await page.keyboard.press('F12');
  await valueIs('SalesInvoice', 'edtNet_cost', '14.50');
  assert.equal(sql('SELECT Trans_date FROM Trans_a WHERE Trans_type = 7 ORDER BY Trans_ID DESC LIMIT 1;'), String(today));

  // The purchase line's expiry cell, in Arabic-Indic digits.
  await comp('SalesInvoice', 'btnClose').click();
  await form('SalesInvoice').waitFor({ state: 'detached' });
  sql("UPDATE Items SET Use_date = 1 WHERE Item_id = 'S1';");
  await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnPurchaseInvoice').click();
  await form('PurchaseInvoice').waitFor();
  await comp('PurchaseInvoice', 'btnAdd_db1').click();
  await input('PurchaseInvoice', 'xVendor_Code').click();
  await page.keyboard.type('V100');
  await page.keyboard.press('Tab');
  await comp('PurchaseInvoice', 'G').click();
  await page.keyboard.press('F4');
  await cell('PurchaseInvoice', 0, 'Item_id').waitFor();
  await typeCell('PurchaseInvoice', 0, 'Item_id', '6221001');
  await cellIs('PurchaseInvoice', 0, 'Item_id', 'S1');
  await typeCell('PurchaseInvoice', 0, 'Batch_id', '٧');
  await typeCell('PurchaseInvoice', 0, 'Exp_date', '٣١/١٢/٢٠٣٠');
  await cellIs('PurchaseInvoice', 0, 'Exp_date', '31-12-2030');
  await typeCell('PurchaseInvoice', 0, 'Qty', '٣');
  await page.keyboard.press('F12');
  await page.waitForFunction(() => Number(document.querySelector(
    '[data-form-name="PurchaseInvoice"] [data-name="edtNet_cost"] input')?.value) === 3);
  assert.equal(sql("SELECT Batch_id || ':' || Exp_date || ':' || Qty_in FROM Trans_b WHERE Trans_type = 5 AND Batch_id = 7;"),
    '7:20301231:3.0');
  await comp('PurchaseInvoice', 'btnClose').click();
  await form('PurchaseInvoice').waitFor({ state: 'detached' });

  // In the Hijri calendar: the date box shows today's Hijri date; typed back in
  // Arabic-Indic digits it is today.
  sql("INSERT OR REPLACE INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES " +
    "(146, 'UseHijri', 'True', 0, 0);" +
    "UPDATE Items SET Use_date = 0 WHERE Item_id = 'S1';");
  await logInAgain(page);
  await openSalesInvoice();
  await page.waitForFunction(() =>
    /^\d\d-\d\d-14\d\d$/.test(document.querySelector('[data-form-name="SalesInvoice"] [data-name="edtTrans_date"] input')?.value ?? ''));
  const hijri = await date.inputValue();
  await date.click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type(arabicDigits(hijri.replaceAll('-', '/')));
  await page.keyboard.press('Tab');
  await valueIs('SalesInvoice', 'edtTrans_date', hijri);
  await startSalesLine(0, '2');
  await page.keyboard.press('F12');
  await valueIs('SalesInvoice', 'edtNet_cost', '14.50');
  assert.equal(sql('SELECT Trans_date FROM Trans_a WHERE Trans_type = 7 ORDER BY Trans_ID DESC LIMIT 1;'), String(today));
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});
