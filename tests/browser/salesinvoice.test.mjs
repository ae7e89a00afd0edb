// The sales invoice in headless Chromium on the real program: a pharmacist opens the
// invoice, types the customer's code, scans two items by barcode, sees the stock fall and
// the customer's balance rise, enters a paid amount that becomes the receipt voucher, and
// ends at the Print button.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startProgramPage, formsOn, firstAdminLogin, logInAgainInArabic, sqlite, expectBooksBalance, answered,
} from './harness.mjs';

let program, browser, page;
let form, comp, input, gridCell;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, cell: gridCell } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const sql = (text) => sqlite(program, text);
const inv = (name) => comp('SalesInvoice', name);
const cell = (row, field) => gridCell('SalesInvoice', row, field);
const waitValue = (name, value) =>
  page.waitForFunction(
    ([n, v]) => document.querySelector(`[data-form-name="SalesInvoice"] [data-name="${n}"] input`)?.value === v,
    [name, value]);

const now = new Date();
const year = now.getFullYear(), month = now.getMonth() + 1;
const today = year * 10000 + month * 100 + now.getDate();

test('an invoice of two scanned items for a customer, paid in part', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  sql("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 0), " +
    "('B1', 'شاش', 'Bandage', 1, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3), ('B1', 1, 1, 4, 5);" +
    "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('A1', '6220001'), ('B1', '6220002');" +
    // The stock came in by a stock-in voucher, so the books add up to their documents.
    `INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 3, 1, ${today});` +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, ' +
    `Unit_qty, Qty, Qty_in) VALUES (1, 3, 1, 1, 'A1', 0, ${today}, 0, 1, 1, 10, 10), ` +
    `(1, 3, 1, 2, 'B1', 0, ${today}, 0, 1, 1, 10, 10);` +
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES " +
    "(1, 'A1', 0, 0, 10, 0), (1, 'B1', 0, 0, 10, 0);" +
    'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) VALUES ' +
    `(1, 'A1', ${year}, ${month}, 0, 10, 0, 10), (1, 'B1', ${year}, ${month}, 0, 10, 0, 10);` +
    "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (1, 'C100', 'صيدلية النور', 'Nour pharmacy');");

  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesInvoice').click();
  await form('SalesInvoice').waitFor();

  // The customer by code; the name shows once the invoice is saved with its first line.
  await input('SalesInvoice', 'xCust_Code').fill('C100');

  // Two items scanned into the item column: F4 starts a line, F12 saves it.
  for (const [row, barcode] of [[0, '6220001'], [1, '6220002']]) {
    await inv('G').click();
    await page.keyboard.press('F4');
    await cell(row, 'Item_id').waitFor();
    await cell(row, 'Item_id').click();
    await page.keyboard.type(barcode);
    await page.keyboard.press('Enter');
    await page.waitForFunction(
      ([r]) => document.querySelector(
        `[data-form-name="SalesInvoice"] [data-name="G"] .k-tr[data-row="${r}"] .k-td[data-field="Item_id"]`)
        ?.textContent?.endsWith('1'),
      [row]);
    await page.keyboard.press('F12');
    await page.waitForFunction(
      ([n]) => Number(document.querySelector('[data-form-name="SalesInvoice"] [data-name="edtNet_cost"] input')?.value) === n,
      [row === 0 ? 3 : 8]);
  }
  assert.match(await inv('lblCust_name').textContent(), /Nour pharmacy/);
  assert.equal(sql("SELECT Item_id || ':' || Qty_out FROM Items_stock ORDER BY Item_id;"), 'A1:1.0\nB1:1.0');
  assert.equal(Number(sql('SELECT Debits - Credits FROM Customers WHERE Cust_id = 1;')), 8);

  // A paid amount saved with the header becomes the invoice's receipt voucher.
  await input('SalesInvoice', 'edtAmount').fill('5');
  await input('SalesInvoice', 'edtAmount').press('Tab');
  await inv('btnSave_db1').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="SalesInvoice"] [data-name="lblRemainder"]')?.textContent === '3.00');
  assert.equal(sql('SELECT Trans_type || ":" || Credits || ":" || Source_id FROM Vouchers;'), '0:5.0:1');
  assert.equal(Number(sql('SELECT Debits - Credits FROM Customers WHERE Cust_id = 1;')), 3);

  // The Print button hands the invoice to the print registry.
  await inv('btnPrint').waitFor({ state: 'visible' });
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});

// Money typed as a pharmacist types it: decimal amounts keep their point, the discount is
// taken as an amount and as a percent, and in an Arabic session the Arabic-Indic digits
// and decimal separator read as the number they show. The stored invoice holds exactly
// what was typed, and the books still add up.
const typeInto = async (name, text) => {
  await input('SalesInvoice', name).click({ clickCount: 3 });  // the box's text selected, typed over
  await page.keyboard.type(text);
  await page.keyboard.press('Tab');
};
// A line of one scanned bandage: F4, the barcode in the item column, F12.
const scanBandage = async () => {
  await inv('G').click();
  await page.keyboard.press('F4');
  await cell(0, 'Item_id').waitFor();
  await cell(0, 'Item_id').click();
  await page.keyboard.type('6220002');
  await page.keyboard.press('Enter');
  await page.keyboard.press('F12');
  await waitValue('edtNet_cost', '5.00');
};
const stored = (column) => sql(`SELECT ${column} FROM Trans_a WHERE Trans_type = 7 ORDER BY Trans_ID DESC LIMIT 1;`);

test('decimal amounts, a discount as amount and as percent, Arabic digits', async () => {
  // A new invoice of two bandages at 5. The last invoice's two lines stay in sight until
  // New is answered: the new line is started on the new invoice.
  await inv('btnAdd_db1').click();
  await answered(page);
  await input('SalesInvoice', 'xCust_Code').fill('C100');
  await scanBandage();
  await cell(0, 'Qty').click();
  await page.keyboard.type('2');
  await page.keyboard.press('Enter');
  await page.keyboard.press('F12');
  await waitValue('edtNet_cost', '10.00');

  await typeInto('edtDisc_a', '1.5');
  await waitValue('edtDisc_b', '15');
  await typeInto('edtExtra_cost', '2.55');
  await inv('btnSave_db1').click();
  await waitValue('edtNet_cost', '11.05');
  assert.equal(stored("Disc_a || ':' || Extra_cost || ':' || Net_cost"), '1.5:2.55:11.05');

  await typeInto('edtDisc_b', '10');
  await waitValue('edtDisc_a', '1.00');
  await inv('btnSave_db1').click();
  await waitValue('edtNet_cost', '11.55');
  assert.equal(stored("Disc_a || ':' || Disc_b || ':' || Net_cost"), '1.0:10.0:11.55');
  expectBooksBalance(program);
});

test('an Arabic session types the amounts in Arabic-Indic digits', async () => {
  await inv('btnClose').click();
  await form('SalesInvoice').waitFor({ state: 'detached' });
  await logInAgainInArabic(page);
  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesInvoice').click();
  await form('SalesInvoice').waitFor();

  await input('SalesInvoice', 'xCust_Code').fill('C100');
  await scanBandage();
  const shown = await page.evaluate(() => document.querySelector('#k-layer')?.innerText ?? '');
  assert.equal(shown.trim(), '', 'no message is open');

  await typeInto('edtDisc_a', '٠٫٥');
  await typeInto('edtAmount', '٢٫٢٥');
  await inv('btnSave_db1').click();
  await waitValue('edtNet_cost', '4.50');
  assert.equal(stored("Disc_a || ':' || Amount || ':' || Net_cost"), '0.5:2.25:4.5');
  assert.equal(sql("SELECT Credits FROM Vouchers ORDER BY Trans_id DESC LIMIT 1;"), '2.25');
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});
