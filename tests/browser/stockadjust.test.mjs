// The adjustment voucher in headless Chromium on the real program: a storekeeper takes 2
// units out of a batch chosen in the batch picker and sees the current stock fall, then
// finds that the voucher a stocktaking made takes no new line.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, firstAdminLogin, sqlite, expectBooksBalance, stockInByHand } from './harness.mjs';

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
const adj = (name) => comp('StockAdjust', name);
const cell = (row, field) => gridCell('StockAdjust', row, field);
const stockShown = (text) =>
  page.waitForFunction(
    (t) => document.querySelector('[data-form-name="StockAdjust"] [data-name="lblCurItemLedger"]')?.textContent === t, text);

test('2 units taken out of a batch picked in the batch picker; the stocktaking voucher refuses a new line', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  sql("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 1);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3);" +
    // The voucher a stocktaking made, with its line.
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) VALUES (1, 3, 5, 20240101, 0);' +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, Unit_id, ' +
    "Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES (1, 3, 5, 1, 'A1', 11, 20270131, 20240101, 1, 1, 1, 1, 0, 0);" +
    'INSERT INTO Stock_a (Store_id, Trans_id, Trans_date, Posted, V_Store_id, V_Trans_type, V_Serial_id) ' +
    'VALUES (1, 70, 20240101, 1, 1, 3, 5);');
  // The stock it counted, brought in on a stock-in voucher; its 1 more on batch 11.
  stockInByHand(program, [{ item: 'A1', qty: 4, batch: 11, exp: 20270131 }, { item: 'A1', qty: 10, batch: 12, exp: 20270630 }]);
  sql('UPDATE Items_stock SET Qty_in = Qty_in + 1 WHERE Batch_id = 11;' +
    'UPDATE Items_ledger SET Qty_in = Qty_in + 1, Qty_end = Qty_end + 1;');

  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  await comp('MainForm', 'btnItemsPanel').click();
  await comp('MainForm', 'btnStockAdjust').click();
  await form('StockAdjust').waitFor();

  // A new line: the item typed, Space in the batch column, the second batch chosen.
  await adj('btnAdd_db2').click();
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
  await stockShown('10.00');

  // OUT 2, saved: the batch falls by 2.
  await cell(0, 'Qty_out').click();
  await page.keyboard.type('2');
  await page.keyboard.press('Enter');
  await adj('btnSave_db2').click();
  await stockShown('8.00');
  assert.equal(sql("SELECT Qty_out FROM Items_stock WHERE Batch_id = 12;"), '2.0');
  assert.equal(sql('SELECT Qty_out FROM Items_ledger WHERE Year_id * 100 + Month_id > 202401;'), '2.0');

  // The stocktaking's voucher comes first in the list: no new line.
  await adj('btnFirst_db1').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="StockAdjust"] [data-name="edtTrans_id"] input')?.value === '5');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="StockAdjust"] [data-name="lblSerial_id"]')?.textContent === '70');
  await adj('btnAdd_db2').click();
  const box = page.locator('.k-dialog');
  await box.waitFor();
  assert.equal(await box.locator('.k-dialog-text').textContent(),
    "Can't Delete or Edit this adjustment because it is related to Stocktaking.");
  await box.locator('button').first().click();
  await box.waitFor({ state: 'detached' });
  assert.equal(sql('SELECT COUNT(*) FROM Trans_b WHERE Trans_id = 5 AND Trans_type = 3;'), '1');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
