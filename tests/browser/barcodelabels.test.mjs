// Item labels in headless Chromium on the real program: a storekeeper opens a receiving
// voucher of three lines, presses Barcode, sets one line's price to 0 and prints two label
// PDFs; then lays the label out with "Default" and sees the sample label of "Preview".
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startProgramPage, formsOn, firstAdminLogin, sqlite, patient } from './harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
let program, browser, page;
let form, comp;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const sql = (text) => sqlite(program, text);
const viewers = () => page.locator('[data-form-name="FormUrlView"]');
async function until(check) {
  for (let i = 0; i < patient(100) && !(await check()); i++) await page.waitForTimeout(100);
  assert.ok(await check());
}
// The text of the newest viewer's PDF.
async function lastPdfText() {
  const src = await viewers().last().locator('iframe').getAttribute('src');
  const reply = await page.request.get(new URL(src, program.url).href);
  assert.equal(reply.status(), 200);
  const dir = mkdtempSync(join(tmpdir(), 'kestrum-label-'));
  try {
    const pdf = join(dir, 'label.pdf');
    writeFileSync(pdf, await reply.body());
    return execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('three voucher lines, one at price 0, give two labels; Default and Preview show the sample', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  sql("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('A1', 'أسبرين', 'Aspirin', 1), ('B2', 'شاش', 'Bandage', 1), " +
    "('C3', 'قطن', 'Cotton', 1);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3), ('B2', 1, 1, 1, 2), ('C3', 1, 1, 1, 4);" +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted) VALUES (1, 1, 1, 20260110, 0);' +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Trans_date, Unit_id, ' +
    "Unit_qty, Qty, Qty_in, Deleted) VALUES (1, 1, 1, 1, 'A1', 0, 0, 20260110, 1, 1, 2, 2, 0), " +
    "(1, 1, 1, 2, 'B2', 0, 0, 20260110, 1, 1, 1, 1, 0), (1, 1, 1, 3, 'C3', 0, 0, 20260110, 1, 1, 1, 1, 0);");
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });

  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  await comp('MainForm', 'btnItemsPanel').click();
  await comp('MainForm', 'btnStockIn').click();
  await form('StockIn').waitFor();
  await comp('StockIn', 'btnCancel_db1').click();
  await comp('StockIn', 'btnFirst_db1').click();
  await comp('StockIn', 'btnBarcode').click();
  await form('BarCodePrint').waitFor();
  const cell = (row, field) => comp('BarCodePrint', 'G').locator(`.k-tr[data-row="${row}"] .k-td[data-field="${field}"]`);
  await cell(2, 'Item_id').waitFor();
  assert.equal(await cell(0, 'ItemName').textContent(), 'Aspirin');

  // Bandage's price to 0: Print gives two labels.
  await cell(1, 'Price').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('0');
  await page.keyboard.press('Enter');
  await comp('BarCodePrint', 'btnSave').click();
  await comp('BarCodePrint', 'btnPrint').click();
  await until(async () => (await viewers().count()) === 2);
  assert.match(await lastPdfText(), /Cotton/);
  const closeViewers = async () => {
    while ((await viewers().count()) > 0) {
      const before = await viewers().count();
      await viewers().last().locator('[data-name="btnClose"]').click();
      await until(async () => (await viewers().count()) < before);
    }
  };
  await closeViewers();

  // The options (opening shows a sample at once): Default, then Preview shows the sample label.
  await comp('BarCodePrint', 'btnOptions').click();
  await form('BarcodeSetupOptions').waitFor();
  await until(async () => (await viewers().count()) === 1);
  await closeViewers();
  await comp('BarcodeSetupOptions', 'btnDefault').click();
  await comp('BarcodeSetupOptions', 'btnPreview').click();
  await until(async () => (await viewers().count()) === 1);
  const sample = await lastPdfText();
  assert.match(sample, /Item Name/);
  assert.match(sample, /Price/);
  assert.notEqual(sql("SELECT COUNT(*) FROM Settings WHERE Setting_value = '72';"), '0');
  assert.deepEqual(pageErrors, []);
});
