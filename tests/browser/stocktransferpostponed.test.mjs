// The postponed transfer voucher in headless Chromium on the real program: a storekeeper
// plans goods for the branch store by scanning a batch label and changing the line to 2
// boxes of 12; the plan is kept, and no stock moves.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, firstAdminLogin, sqlite, expectBooksBalance, stockInByHand, patient } from './harness.mjs';

let program, browser, page;
let form, comp, input, cellShows, gridCell;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, cellShows, cell: gridCell } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const sql = (text) => sqlite(program, text);
const cell = (row, field) => gridCell('StockTransferPostponed', row, field);
const cellText = (row, field, text) => cellShows('StockTransferPostponed', row, field, text);

// Waits until the box shows the value.
async function valueOf(name, value) {
  for (let i = 0; i < patient(100) && (await input('StockTransferPostponed', name).inputValue()) !== value; i++) await page.waitForTimeout(100);
  assert.equal(await input('StockTransferPostponed', name).inputValue(), value);
}

test('a planned transfer of 2 boxes is kept without moving stock', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  sql("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store'), " +
    "(2, 'الفرع', 'Branch');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece'), (2, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 1);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3), ('A1', 2, 12, 20, 30);");
  stockInByHand(program, [{ item: 'A1', qty: 100, batch: 7, exp: 20271231 }]);

  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  await comp('MainForm', 'btnItemsPanel').click();
  await comp('MainForm', 'btnPostponedTransfer').click();
  await form('StockTransferPostponed').waitFor();
  await comp('StockTransferPostponed', 'btnAdd_db1').click();
  await input('StockTransferPostponed', 'edtTStore_id').fill('2');
  await comp('StockTransferPostponed', 'btnSave_db1').click();
  await valueOf('edtTrans_id', '1');

  // The batch label scanned into a new line, then 2 boxes of 12.
  await comp('StockTransferPostponed', 'btnAdd_db2').click();
  await cell(0, 'Item_id').waitFor();
  await cell(0, 'Item_id').click();
  await page.keyboard.type('A1$7$271231');
  await page.keyboard.press('Enter');
  await cell(0, 'Item_id').click();
  await page.keyboard.press(' ');
  await page.waitForFunction(() => document.querySelector(
    '[data-form-name="StockTransferPostponed"] [data-name="G"] .k-tr[data-row="1"]') !== null);
  await comp('StockTransferPostponed', 'btnCancel_db2').click();
  await cell(0, 'Unit_id').click();
  await page.keyboard.type('2');
  await page.keyboard.press('Enter');
  await cell(0, 'Qty').click();
  await page.keyboard.type('2');
  await page.keyboard.press('Enter');
  // Enter past the last column typed in saves the line and starts the next one.
  await page.waitForFunction(() => document.querySelector(
    '[data-form-name="StockTransferPostponed"] [data-name="G"] .k-tr[data-row="1"]') !== null);
  await cellText(0, 'Qty', '2');

  assert.equal(sql("SELECT Store_id || ':' || TStore_id FROM Trans_a WHERE Trans_type = 12;"), '1:2');
  assert.equal(sql("SELECT Item_id || ':' || Batch_id || ':' || Unit_qty || ':' || Qty FROM Trans_b WHERE Trans_type = 12;"),
    'A1:7:12.0:2.0');
  // A plan moves nothing: the batch still holds 100, and the branch has no stock row.
  assert.equal(sql("SELECT Store_id || ':' || (Qty_in - Qty_out) FROM Items_stock ORDER BY Store_id;"), '1:100.0');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
