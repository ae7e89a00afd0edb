// The sales return in headless Chromium on the real program: a pharmacist opens "Returned
// sales", types the sales invoice's number, adds a line, takes the sold line from the line
// picker, returns part of it sees the stock rise and the customer's balance fall and prints it; the
// return cancelled, both come back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync } from 'node:fs';
import { join } from 'node:path';
import { startProgramPage, formsOn, logInAsNewAdministrator, printedText, root, sqlite, expectBooksBalance, patient } from './harness.mjs';

let program, browser, page;
let form, comp, input, gridCell, pickRow;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, cell: gridCell, pickRow } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const rej = (name) => comp('SalesReject', name);
const cell = (row, field) => gridCell('SalesReject', row, field);
const stock = () => sqlite(program, "SELECT Qty_in - Qty_out FROM Items_stock WHERE Item_id = 'A1';");
const balance = () => Number(sqlite(program, 'SELECT Debits - Credits FROM Customers WHERE Cust_id = 1;'));

test('boxes a customer brought back go into stock and off his balance', async () => {
  await logInAsNewAdministrator(page, program);
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  const today = "CAST(strftime('%Y%m%d', 'now', 'localtime') AS INTEGER)";
  sqlite(program, "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece'), (2, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3), ('A1', 2, 12, 20, 36);" +
    "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Debits, Credits) VALUES " +
    "(1, 'C100', 'صيدلية النور', 'Nour pharmacy', 360, 0);" +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Items_cost, Net_cost, Amount, ' +
    `Postponed, Deleted, Posted) VALUES (1, 7, 1, ${today}, 1, 360, 360, 0, 0, 0, 0);` +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, ' +
    'Trans_date, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Disc_a, Cost, Deleted) VALUES ' +
    `(1, 7, 1, 1, 'A1', 0, 0, 2, 12, ${today}, 10, 0, 0, 120, 36, 0, 36, 0);` +
    // The stock the invoice sold from came in by a stock-in voucher.
    `INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 3, 1, ${today});` +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, ' +
    `Unit_qty, Qty, Qty_in) VALUES (1, 3, 1, 1, 'A1', 0, ${today}, 0, 1, 1, 200, 200);` +
    'INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES ' +
    "(1, 'A1', 0, 0, 200, 120);" +
    'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) VALUES ' +
    `(1, 'A1', ${today} / 10000, ${today} / 100 % 100, 0, 200, 120, 80);` +
    // The invoice's debit to the customer this month.
    'INSERT INTO Cust_ledger (Cust_id, Year_id, Month_id, Start_debits, Start_credits, Trans_debits, ' +
    "Trans_credits, End_debits, End_credits) VALUES (1, CAST(strftime('%Y', 'now', 'localtime') AS INTEGER), " +
    "CAST(strftime('%m', 'now', 'localtime') AS INTEGER), 0, 0, 360, 0, 360, 0);");

  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesReject').click();
  await form('SalesReject').waitFor();

  // The invoice's number typed: its customer and store come with it.
  await input('SalesReject', 'xSerial_id').fill('1');
  await input('SalesReject', 'xSerial_id').press('Tab');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="SalesReject"] [data-name="lblCust"]')?.textContent
      .includes('Nour pharmacy'));
  await rej('btnSave_db1').click();

  // A line: the sold line from the line picker, 4 of its 10 boxes brought back.
  await rej('G').click();
  await page.keyboard.press('F4');
  await pickRow('SalesSelectItem', 0);
  await page.waitForFunction(
    () => document.querySelector(
      '[data-form-name="SalesReject"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="Item_id"]')
      ?.textContent === 'A1');
  await cell(0, 'Qty').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('4');
  await page.keyboard.press('Enter');
  await page.keyboard.press('F12');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="SalesReject"] [data-name="edtNet_cost"] input')?.value === '144.00');

  assert.equal(stock(), '128.0');
  assert.equal(sqlite(program, 'SELECT Qty_in FROM Trans_b WHERE Trans_type = 7;'), '48.0');
  assert.equal(balance(), 216);
  assert.equal(Number(sqlite(program, 'SELECT Amount FROM Trans_a WHERE Trans_type = 7;')), 144);

  // The return's print: its customer, item and amount.
  await rej('btnPrint').click();
  const text = await printedText(page, program);
  assert.match(text, /Nour pharmacy/);
  assert.match(text, /Aspirin/);
  assert.match(text, /144\.00/);
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });

  // The return cancelled: the boxes leave stock again and the balance comes back.
  await rej('btnDel_db1').click();
  const box = page.locator('.k-dialog');
  await box.waitFor();
  assert.match(await box.locator('.k-dialog-text').textContent(), /Attempt to delete transaction number \(1\)/);
  await box.getByRole('button', { name: 'Yes' }).click();
  await box.waitFor({ state: 'detached' });
  for (let i = 0; i < patient(50) && stock() !== '80.0'; i++) await page.waitForTimeout(100);
  assert.equal(stock(), '80.0');
  assert.equal(balance(), 360);
  assert.equal(sqlite(program, 'SELECT Qty_in FROM Trans_b WHERE Trans_type = 7;'), '0.0');
  assert.equal(sqlite(program, 'SELECT Deleted FROM Trans_a WHERE Trans_type = 8;'), '1');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
