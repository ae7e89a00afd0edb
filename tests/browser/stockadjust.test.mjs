// The adjustment voucher in headless Chromium on the real program: a storekeeper takes 2
// units out of a batch chosen in the batch picker and sees the current stock fall, then
// finds that the voucher a stocktaking made takes no new line; after two kits of gauze are
// sold, Fill Grid raises the one real batch below zero and leaves the kits alone; capsules of
// a batch bought in boxes of 28 are taken out and shown at what their boxes cost, to the cent.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, firstAdminLogin, sqlite, expectBooksBalance, stockInByHand, untilStored,
  capsulesBoughtInBoxesOf28 } from './harness.mjs';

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

test('Fill Grid after two kits are sold: only the needles below zero are raised, the gauze stays as sold', async () => {
  // A kit of 3 gauze rolls, 24 rolls received; 4 needles issued on a voucher whose stock
  // never moved (their batch 4 below zero by its documents).
  sql("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date, Is_asm, Has_VAT) VALUES " +
    "('G1', 'شاش', 'Gauze roll', 1, 0, 0, 0), ('K1', 'طقم شاش', 'Gauze kit', 1, 0, 1, 0), " +
    "('N1', 'إبرة', 'Needle', 1, 0, 0, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('G1', 1, 1, 2, 3), ('K1', 1, 1, 6, 9), " +
    "('N1', 1, 1, 1, 2);" +
    "INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('K1', 'G1', 3);" +
    "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('K1', '6229001');" +
    "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (1, 'C100', 'صيدلية النور', 'Nour pharmacy');" +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted, Posted, Postponed) VALUES ' +
    '(1, 1, 40, 20240110, 0, 0, 0), (1, 2, 41, 20240110, 0, 0, 0);' +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Trans_date, Item_id, Batch_id, Exp_date, Unit_id, ' +
    "Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES (1, 1, 40, 1, 20240110, 'G1', 0, 0, 1, 1, 24, 24, 0, 0), " +
    "(1, 2, 41, 1, 20240110, 'N1', 0, 0, 1, 1, 4, 0, 4, 0);" +
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (1, 'G1', 0, 0, 24, 0), " +
    "(1, 'N1', 0, 0, 0, 0);" +
    'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) ' +
    "VALUES (1, 'G1', 2024, 1, 0, 24, 0, 24);");
  await adj('btnClose').click();
  await form('StockAdjust').waitFor({ state: 'detached' });

  // Two kits sold on a sales invoice, scanned one at a time (F4 a line, F12 saves it): 6
  // rolls leave the shelf.
  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesInvoice').click();
  await form('SalesInvoice').waitFor();
  await input('SalesInvoice', 'xCust_Code').fill('C100');
  const saleCell = (row, field) => gridCell('SalesInvoice', row, field);
  for (const row of [0, 1]) {
    await comp('SalesInvoice', 'G').click();
    await page.keyboard.press('F4');
    await saleCell(row, 'Item_id').waitFor();
    await saleCell(row, 'Item_id').click();
    await page.keyboard.type('6229001');
    await page.keyboard.press('Enter');
    await page.waitForFunction(
      ([r]) => document.querySelector(
        `[data-form-name="SalesInvoice"] [data-name="G"] .k-tr[data-row="${r}"] .k-td[data-field="Item_id"]`)
        ?.textContent?.endsWith('K1'),
      [row]);
    await page.keyboard.press('F12');
    await page.waitForFunction(
      ([n]) => Number(document.querySelector('[data-form-name="SalesInvoice"] [data-name="edtNet_cost"] input')?.value) === n,
      [row === 0 ? 9 : 18]);
  }
  await untilStored(page, program, "SELECT Qty_in || ':' || Qty_out FROM Items_stock WHERE Item_id = 'G1';", '24.0:6.0');

  // Fill Grid on a new adjustment voucher: Yes, no initial quantity.
  await comp('MainForm', 'btnItemsPanel').click();
  await comp('MainForm', 'btnStockAdjust').click();
  await form('StockAdjust').waitFor();
  await adj('btnFillGrid').click();
  const question = page.locator('.k-dialog');
  await question.waitFor();
  assert.equal(await question.locator('.k-dialog-text').textContent(), 'Items with negative stock will be adjusted to be zero.');
  await question.locator('button', { hasText: 'Yes' }).click();
  await form('UniFormAskFor').waitFor();
  await input('UniFormAskFor', 'F1').click();
  await comp('UniFormAskFor', 'btnOk').click();
  await form('UniFormAskFor').waitFor({ state: 'detached' });
  const done = page.locator('.k-dialog');
  await done.waitFor();
  assert.equal(await done.locator('.k-dialog-text').textContent(), 'Items stock and Ledger Recalculated');
  await done.locator('button').first().click();
  await done.waitFor({ state: 'detached' });

  // One line: the needles' 4, which brings their batch to 0; the kit and its rolls untouched.
  await cell(0, 'Item_id').waitFor();
  assert.equal((await cell(0, 'Item_id').textContent()).trim(), 'N1');
  assert.equal(Number(await cell(0, 'Qty_in').textContent()), 4);
  assert.equal(await cell(1, 'Item_id').count(), 0);
  const voucher = sql('SELECT MAX(Trans_ID) FROM Trans_a WHERE Trans_type = 3;');
  assert.equal(sql(`SELECT GROUP_CONCAT(Item_id || ':' || Qty_in, ' ') FROM Trans_b WHERE Trans_type = 3 AND Trans_id = ${voucher};`),
    'N1:4.0');
  assert.equal(sql("SELECT Qty_in || ':' || Qty_out FROM Items_stock WHERE Item_id = 'N1';"), '4.0:4.0');
  assert.equal(sql("SELECT Qty_in || ':' || Qty_out FROM Items_stock WHERE Item_id = 'G1';"), '24.0:6.0');
  assert.equal(sql("SELECT COUNT(*) FROM Items_stock WHERE Item_id = 'K1' AND (Qty_in <> 0 OR Qty_out <> 0);"), '0');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('266 capsules of a batch bought in boxes of 28 at 18.80 are shown at 178.60, never 266 x 0.6714', async () => {
  capsulesBoughtInBoxesOf28(program);

  // A new voucher; the item typed, Space in the batch column: its one batch fills the line,
  // at the capsule's cost.
  await adj('btnAdd_db1').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="StockAdjust"] [data-name="lblTotalPurch"]')?.textContent === '0');
  await adj('btnAdd_db2').click();
  await cell(0, 'Item_id').waitFor();
  await cell(0, 'Item_id').click();
  await page.keyboard.type('C1');
  await page.keyboard.press('Enter');
  await cell(0, 'Batch_id').click();
  await page.keyboard.press(' ');
  await page.waitForFunction(() => document.querySelector(
    '[data-form-name="StockAdjust"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="Batch_id"]')?.textContent?.trim() === '21');
  await stockShown('280.00');

  // OUT 266, saved: 266 x 18.80 / 28 = 178.60 on the line and in the voucher's total at
  // cost; 266 x 0.95 = 252.70 at price.
  await cell(0, 'Qty_out').click();
  await page.keyboard.type('266');
  await page.keyboard.press('Enter');
  await adj('btnSave_db2').click();
  await stockShown('14.00');
  const label = (name) => page.locator(`[data-form-name="StockAdjust"] [data-name="${name}"]`);
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="StockAdjust"] [data-name="lblTotalPurch"]')?.textContent === '178.60');
  assert.equal(await label('lblTotalSales').textContent(), '252.70');
  // The grid draws its rows on the next frame, after the labels change: wait for the line's cost.
  await page.waitForFunction(() => Number(document.querySelector(
    '[data-form-name="StockAdjust"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="TotalPurch"]')?.textContent) === 178.6);
  const voucher = sql('SELECT MAX(Trans_ID) FROM Trans_a WHERE Trans_type = 3;');
  assert.equal(sql(`SELECT Qty_out || ':' || Cost FROM Trans_b WHERE Trans_type = 3 AND Trans_id = ${voucher};`),
    '266.0:0.6714');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
