// The document frame in headless Chromium, on a test program whose sales invoice button
// opens a small test document: a pharmacist starts a document, adds a line, picks its
// batch with Space, goes to the document by number and cancels it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { startProgramPage, formsOn, expectBooksBalance, stockInByHand } from './harness.mjs';

let program, browser, page;
let form, comp, input, takeMessage, gridCell;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage({ binary: 'kestrum_docs_program' }));
  ({ form, comp, input, takeMessage, cell: gridCell } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const doc = (name) => comp('TestDocument', name);
const cell = (row, field) => gridCell('TestDocument', row, field);

test('a document with a line whose batch is picked with Space, found by number and cancelled', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  execFileSync('sqlite3', [join(program.dir, 'files', 'Kestrum.db'),
    "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('A1', 'أسبرين', 'Aspirin', 1);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3);" +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 7, 1, 20240105);' +
    'DELETE FROM Settings WHERE Setting_id = 178;' +
    "INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) " +
    "VALUES (178, 'ShowDeletedDocument', 'True', 0, -1);"]);
  stockInByHand(program, [{ item: 'A1', qty: 5, batch: 11, exp: 20270131 }, { item: 'A1', qty: 8, batch: 12, exp: 20270630 }]);

  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await input('SecLogin', 'XUserName').fill('Admin');
  await input('SecLogin', 'XPassword').fill('First-Pass-1');
  await input('SecLogin', 'XPassword').press('Enter');
  await takeMessage();
  await input('SecLogin', 'XConfirm').fill('First-Pass-1');
  await input('SecLogin', 'XConfirm').press('Enter');
  await form('SecLogin').waitFor({ state: 'detached' });
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  // The sales button opens the test document with a new document started.
  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesInvoice').click();
  await form('TestDocument').waitFor();

  // A new line: the item typed, Space in the batch column, the second batch chosen.
  await doc('G').click();
  await page.keyboard.press('Insert');
  await cell(0, 'Item_id').waitFor();
  await cell(0, 'Item_id').click();
  await page.keyboard.type('A1');
  await page.keyboard.press('Enter');
  await cell(0, 'Batch_id').click();
  await page.keyboard.press(' ');
  const picker = form('UniFormSelectItemStock');
  await picker.waitFor();
  await comp('UniFormSelectItemStock', 'G').locator('.k-tr[data-row="1"]').click();
  await comp('UniFormSelectItemStock', 'btnOk').click();
  await picker.waitFor({ state: 'detached' });
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="TestDocument"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="Batch_id"]')?.textContent === '12');

  // The quantity and price typed; Enter past the last column saves the line.
  await cell(0, 'Qty').click();
  await page.keyboard.type('2');
  await page.keyboard.press('Enter');
  await page.keyboard.type('4');
  await page.keyboard.press('Enter');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="TestDocument"] [data-name="edtNet_cost"] input')?.value === '8.00');
  assert.equal(await input('TestDocument', 'edtTrans_id').inputValue(), '2');
  const stock = execFileSync('sqlite3', [join(program.dir, 'files', 'Kestrum.db'),
    "SELECT Batch_id || ':' || Qty_out FROM Items_stock WHERE Item_id = 'A1' ORDER BY Batch_id;"]).toString().trim();
  assert.equal(stock, '11:0.0\n12:2.0');

  // Away to the first document and back by number.
  await doc('btnFirst_db1').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="TestDocument"] [data-name="edtTrans_id"] input')?.value === '1');
  await doc('btnGoto').click();
  await page.locator('.k-menu').waitFor();
  await page.locator('.k-menu').getByText('By number').click();
  await form('UniFormAskFor').waitFor();
  await input('UniFormAskFor', 'F1').fill('2');
  await comp('UniFormAskFor', 'btnOk').click();
  await form('UniFormAskFor').waitFor({ state: 'detached' });
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="TestDocument"] [data-name="edtTrans_id"] input')?.value === '2');
  assert.equal(await cell(0, 'Batch_id').textContent(), '12');

  // Cancelled: the stock comes back and the band says so.
  await doc('btnDel_db1').click();
  const box = page.locator('.k-dialog');
  await box.waitFor();
  assert.equal(await box.locator('.k-dialog-text').textContent(), 'Attempt to delete transaction number (2).');
  await box.getByRole('button', { name: 'Yes' }).click();
  await box.waitFor({ state: 'detached' });
  await doc('Status').waitFor({ state: 'visible' });
  assert.match(await doc('Status').textContent(), /Deleted transaction/);
  const after = execFileSync('sqlite3', [join(program.dir, 'files', 'Kestrum.db'),
    "SELECT Qty_out FROM Items_stock WHERE Item_id = 'A1' AND Batch_id = 12;"]).toString().trim();
  assert.equal(Number(after), 0);
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
