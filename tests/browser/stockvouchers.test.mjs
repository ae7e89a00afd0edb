// The receiving and outlay vouchers in headless Chromium on the real program: a storekeeper
// receives 3 boxes (picked in the unit picker) of an item scanned by its barcode into a batch, answers the price
// question, then issues one box of that batch, sees the current stock fall and prints the
// outlay voucher.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startProgramPage, formsOn, firstAdminLogin, sqlite, expectBooksBalance } from './harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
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
const cellOf = (screen) => (row, field) => gridCell(screen, row, field);
// Space in the unit column: the item's units in the unit picker, the box chosen.
async function pickBox(screen, cell) {
  await cell(0, 'Unit_id').click();
  await page.keyboard.press(' ');
  await form('FormSelectItemUnit').waitFor();
  await comp('FormSelectItemUnit', 'x60DBGrid1').locator('.k-tr', { hasText: 'Box' }).click();
  await comp('FormSelectItemUnit', 'btnOk').click();
  await form('FormSelectItemUnit').waitFor({ state: 'detached' });
  await cellText(screen, 0, 'Unit_id', '2');
}
const cellText = (screen, row, field, text) => cellShows(screen, row, field, text);

test('3 boxes received into a batch, one box of it issued and the outlay voucher printed', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  sql("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece'), (2, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 1);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3), ('A1', 2, 12, 20, 30);" +
    "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('A1', '6220001');" +
    "INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) " +
    "VALUES ('A1', 2, 7, 20271231, 20, 30);");
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });

  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  // The receiving voucher: the barcode scanned, Space in the unit for the box, 3 of them.
  await comp('MainForm', 'btnItemsPanel').click();
  await comp('MainForm', 'btnStockIn').click();
  await form('StockIn').waitFor();
  const inCell = cellOf('StockIn');
  await comp('StockIn', 'G').click();
  await page.keyboard.press('Insert');
  await inCell(0, 'Item_id').waitFor();
  await inCell(0, 'Item_id').click();
  await page.keyboard.type('6220001');
  await page.keyboard.press('Enter');
  await cellText('StockIn', 0, 'Item_id', 'A1');
  await pickBox('StockIn', inCell);
  await cellText('StockIn', 0, 'ItemName', 'Aspirin');
  await cellText('StockIn', 0, 'UnitName', 'Box');
  await inCell(0, 'Qty').click();
  await page.keyboard.type('3');
  await page.keyboard.press('Enter');
  await inCell(0, 'Batch_id').click();
  await page.keyboard.type('7');
  await page.keyboard.press('Enter');
  await page.keyboard.type('20271231');
  await page.keyboard.press('Enter');
  await comp('StockIn', 'btnSave_db2').click();

  // The box's own prices (30 a box, not the piece's 3), which the batch holds already:
  // nothing is asked and no stored price changes.
  await page.waitForFunction(() => document.querySelector('[data-form-name="StockIn"] [data-name="lblTotalSales"]')?.textContent === '90.00');
  assert.equal(await page.locator('.k-dialog').count(), 0);
  assert.equal(sql("SELECT Batch_id || ':' || Exp_date || ':' || Qty_in || ':' || Qty_out FROM Items_stock;"),
    '7:20271231:36.0:0.0');
  assert.equal(Number(sql("SELECT Sales_Price FROM Items_prices WHERE Batch_ID = 7;")), 30);
  assert.equal(Number(sql("SELECT Price FROM Items_units WHERE Unit_id = 2;")), 30);
  await page.waitForFunction(() => Number(document.querySelector(
    '[data-form-name="StockIn"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="TotalSales"]')?.textContent) === 90);
  await comp('StockIn', 'btnClose').click();
  await form('StockIn').waitFor({ state: 'detached' });

  // The outlay voucher: the item typed, Space in the expiry takes its single batch.
  await comp('MainForm', 'btnStockOut').click();
  await form('StockOut').waitFor();
  const outCell = cellOf('StockOut');
  await comp('StockOut', 'G').click();
  await page.keyboard.press('Insert');
  await outCell(0, 'Item_id').waitFor();
  await outCell(0, 'Item_id').click();
  await page.keyboard.type('A1');
  await page.keyboard.press('Enter');
  await cellText('StockOut', 0, 'Unit_id', '1');
  await outCell(0, 'Exp_date').click();
  await page.keyboard.press(' ');
  await cellText('StockOut', 0, 'Batch_id', '7');
  await pickBox('StockOut', outCell);
  await comp('StockOut', 'btnSave_db2').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="StockOut"] [data-name="lblCurItemLedger"]')?.textContent === '24.00');
  assert.equal(sql('SELECT Qty_out FROM Items_stock;'), '12.0');

  // Print: the outlay voucher as PDF.
  await comp('StockOut', 'btnPrint').click();
  await form('FormUrlView').waitFor();
  const src = await comp('FormUrlView', 'URLFrame').locator('iframe').getAttribute('src');
  const reply = await page.request.get(new URL(src, program.url).href);
  assert.equal(reply.status(), 200);
  const dir = mkdtempSync(join(tmpdir(), 'kestrum-outlay-'));
  try {
    const pdf = join(dir, 'outlay.pdf');
    writeFileSync(pdf, await reply.body());
    const text = execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
    assert.match(text, /Outlay voucher/);
    assert.match(text, /Aspirin/);
    assert.match(text, /1 Box/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

// One key as a keyboard sends it: a key outside the US layout (an Arabic-Indic digit, the
// Arabic decimal separator) goes as the key event an Arabic keyboard makes.
let cdp;
async function pressKey(ch) {
  if (/^[\x20-\x7e]$/.test(ch)) return page.keyboard.press(ch);
  cdp ??= await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
}

test('1.5 pieces is refused naming the piece, the typing kept; 1.5 boxes typed in Arabic-Indic digits come in as 18 pieces', async () => {
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });
  await comp('StockOut', 'btnClose').click();
  await form('StockOut').waitFor({ state: 'detached' });
  await comp('MainForm', 'btnStockIn').click();
  await form('StockIn').waitFor();
  const inCell = cellOf('StockIn');
  const typeCell = async (row, field, text) => {
    await inCell(row, field).click();
    for (const ch of text) await pressKey(ch);
    await page.keyboard.press('Enter');
  };
  const lines = () => sql("SELECT Unit_id || ':' || Qty || ':' || Qty_in FROM Trans_b WHERE Trans_type = 1 ORDER BY Trans_id, Row_id;");
  assert.equal(lines(), '2:3.0:36.0');

  // The screen opens on a new voucher; Insert starts its first line, in the piece, the
  // item's own unit: 1.5 and ١٫٥ pieces cannot be counted.
  await comp('StockIn', 'G').click();
  await page.keyboard.press('Insert');
  await inCell(0, 'Item_id').waitFor();
  await typeCell(0, 'Item_id', 'A1');
  await cellText('StockIn', 0, 'Unit_id', '1');
  for (const typed of ['1.5', '١٫٥']) {
    await typeCell(0, 'Qty', typed);
    await comp('StockIn', 'btnSave_db2').click();
    const box = page.locator('.k-dialog');
    await box.waitFor();
    assert.equal(await box.locator('.k-dialog-text').textContent(),
      'A Piece cannot be split: 1.5 is not a whole number of Piece. Type a whole number.');
    await page.keyboard.press('Enter');
    await box.waitFor({ state: 'detached' });
    await cellText('StockIn', 0, 'Qty', '1.5');
    assert.equal(lines(), '2:3.0:36.0', 'nothing of the refused line is stored');
  }

  // The line in boxes of 12: ١٫٥ boxes are 18 pieces, stored as typed.
  await typeCell(0, 'Unit_id', '2');
  await cellText('StockIn', 0, 'UnitName', 'Box');
  await typeCell(0, 'Qty', '١٫٥');
  await comp('StockIn', 'btnSave_db2').click();
  await page.waitForFunction(() => !document.querySelector('.k-dialog') &&
    document.querySelector('[data-form-name="StockIn"] [data-name="lblTotalSales"]')?.textContent === '45.00');
  assert.equal(lines(), '2:3.0:36.0\n2:1.5:18.0');
  assert.equal(sql("SELECT SUM(Qty_in) FROM Items_stock WHERE Item_id = 'A1';"), '54.0');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
