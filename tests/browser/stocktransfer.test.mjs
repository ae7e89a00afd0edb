// The transfer voucher in headless Chromium on the real program: a storekeeper sends goods
// to the branch store by scanning a batch label, changes the line to 2 boxes of 12, sees the
// source batch fall by 24 and prints the voucher with its purchase prices: what the batch
// cost in the box it was bought in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startProgramPage, formsOn, firstAdminLogin, sqlite, expectBooksBalance, stockInByHand, patient } from './harness.mjs';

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
const cell = (row, field) => gridCell('StockTransfer', row, field);
const cellText = (row, field, text) => cellShows('StockTransfer', row, field, text);
const labelText = (name, text) =>
  page.waitForFunction(
    ([n, t]) => document.querySelector(`[data-form-name="StockTransfer"] [data-name="${n}"]`)?.textContent === t,
    [name, text]);

// Waits until the box shows the value.
async function valueOf(name, value) {
  for (let i = 0; i < patient(100) && (await input('StockTransfer', name).inputValue()) !== value; i++) await page.waitForTimeout(100);
  assert.equal(await input('StockTransfer', name).inputValue(), value);
}

test('a scanned batch label sent to the branch as 2 boxes and printed with purchase prices', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  sql("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store'), " +
    "(2, 'الفرع', 'Branch');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece'), (2, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 1);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3), ('A1', 2, 12, 20, 30);");
  stockInByHand(program, [{ item: 'A1', qty: 100, batch: 7, exp: 20271231 }]);
  // The batch was bought by the box at 18.00; its piece row holds a sales price alone, as
  // an older version left it: a piece of it costs 18.00 / 12 = 1.50, not the card's 2.00.
  sql('INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES ' +
    "('A1', 2, 7, 20271231, 18, 30), ('A1', 1, 7, 20271231, 0, 3);");
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });

  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  await comp('MainForm', 'btnItemsPanel').click();
  await comp('MainForm', 'btnStockTransfer').click();
  await form('StockTransfer').waitFor();
  await input('StockTransfer', 'edtTStore_id').fill('2');
  await comp('StockTransfer', 'btnSave_db1').click();
  await valueOf('edtTrans_id', '1');

  // The batch label scanned into a new line and Space: saved with its batch and expiry.
  await comp('StockTransfer', 'btnAdd_db2').click();
  await cell(0, 'Item_id').waitFor();
  await cell(0, 'Item_id').click();
  await page.keyboard.type('A1$7$271231');
  await page.keyboard.press('Enter');
  await cell(0, 'Item_id').click();
  await page.keyboard.press(' ');
  await page.waitForFunction(() => document.querySelector(
    '[data-form-name="StockTransfer"] [data-name="G"] .k-tr[data-row="1"]') !== null);
  assert.equal(sql("SELECT Batch_id || ':' || Exp_date || ':' || Qty_out || ':' || Cost FROM Trans_b WHERE Trans_type = 4;"),
    '7:20271231:1.0:1.5');
  await comp('StockTransfer', 'btnCancel_db2').click();

  // 2 boxes of 12.
  await cell(0, 'Unit_id').click();
  await page.keyboard.type('2');
  await page.keyboard.press('Enter');
  await cell(0, 'Qty').click();
  await page.keyboard.type('2');
  await page.keyboard.press('Enter');
  // Enter past the last column typed in saves the line and starts the next one.
  await page.waitForFunction(() => document.querySelector(
    '[data-form-name="StockTransfer"] [data-name="G"] .k-tr[data-row="1"]') !== null);
  await cellText(0, 'TotalPurch', '36.00');
  // Back on the saved line (the untouched new one goes): its item's ledger.
  await cell(0, 'TotalPurch').click();
  await labelText('lblCurItemLedger', '76.00');
  assert.equal(sql("SELECT Store_id || ':' || (Qty_in - Qty_out) FROM Items_stock ORDER BY Store_id;"), '1:76.0\n2:24.0');
  await labelText('lblTotalPurch', '36.00');

  // Printed with the purchase prices.
  await input('StockTransfer', 'C1').check();
  await comp('StockTransfer', 'btnPrint').click();
  await form('FormUrlView').waitFor();
  const src = await comp('FormUrlView', 'URLFrame').locator('iframe').getAttribute('src');
  const reply = await page.request.get(new URL(src, program.url).href);
  assert.equal(reply.status(), 200);
  const dir = mkdtempSync(join(tmpdir(), 'kestrum-transfer-'));
  try {
    const pdf = join(dir, 'transfer.pdf');
    writeFileSync(pdf, await reply.body());
    const text = execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
    assert.match(text, /Transfer voucher/);
    assert.match(text, /Aspirin/);
    assert.match(text, /2 Branch/);
    assert.match(text, /Total cost\s+36\.00/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
