// The stocktaking in headless Chromium on the real program: a storekeeper fills the count
// from the store's moved items, corrects one count, reads a data collector's file with one
// unknown code, converts the count into an adjustment voucher, sees the batches hold the
// counts, downloads the spreadsheet and narrows the lines by a picked group and vendor; then
// counts Aspirin in boxes on a new stocktaking, prints it and converts it: the adjustment
// values each piece at its share of the box. A whole store's sheet of four thousand lines then
// prints and goes to a spreadsheet page by page, its progress shown as it goes. Last, capsules
// of a batch bought in boxes of 28 are counted and shown at what their boxes cost, to the cent,
// and after a refused collector file New starts the next sheet, in English and in Arabic.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  startProgramPage, formsOn, firstAdminLogin, sqlite, expectBooksBalance, stockInByHand, printedText,
  capsulesBoughtInBoxesOf28,
  patient, logInAgainInArabic,
} from './harness.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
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
const cell = (row, field) => gridCell('StockTaking', row, field);
const box = () => page.locator('.k-dialog');
async function answer(text, button) {
  const dialog = box().filter({ hasText: text });
  await dialog.waitFor();
  await dialog.getByRole('button', { name: button }).click();
  await dialog.waitFor({ state: 'detached' });
}
async function until(check) {
  for (let i = 0; i < patient(100) && !(await check()); i++) await page.waitForTimeout(100);
  assert.ok(await check());
}

test('a count filled, corrected, read from a collector file, converted, exported, and one in boxes printed', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  sql("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece'), (2, 'علبة', 'Box');" +
    "INSERT INTO IGroups (Group_id, Group_name, Group_name_e) VALUES (1, 'مسكنات', 'Pain relief');" +
    "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES " +
    "(1, '10', 'شركة الدواء', 'Drug company', 1), (2, '20', 'شركة الشاش', 'Gauze company', 1);" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date, Group_id, Vendor_id) VALUES " +
    "('A1', 'أسبرين', 'Aspirin', 1, 0, 1, 1), ('B2', 'شاش', 'Bandage', 1, 0, 0, 2);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3), ('A1', 2, 10, 20, 30), " +
    "('B2', 1, 1, 1, 2);");
  stockInByHand(program, [{ item: 'A1', qty: 10 }, { item: 'B2', qty: 5 }]);
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });

  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  await comp('MainForm', 'btnItemsPanel').click();
  await comp('MainForm', 'btnStockTaking').click();
  await form('StockTaking').waitFor();
  await until(async () => (await input('StockTaking', 'cmbStore_id').inputValue()) === 'Main store');
  await comp('StockTaking', 'btnSave_db1').click();
  await until(async () => (await input('StockTaking', 'edtTrans_id').inputValue()) === '1');

  // Fill Grid with the moved items: one line each, counted at the book quantity.
  await comp('StockTaking', 'btnFillGrid').click();
  await answer('Stocktaking will be done to items', 'Yes');
  await answer('Fill grid with only items that has transaction in or out.', 'Yes');
  // Said once the fill is done, with the sheet shown.
  await box().waitFor();
  assert.equal(await box().locator('.k-dialog-text').textContent(), 'The grid is filled: 2 lines added.');
  await box().locator('button').first().click();
  await cell(1, 'Item_id').waitFor();
  assert.equal(sql('SELECT Item_id || ":" || Qty FROM Stock_b ORDER BY Item_id;'), 'A1:10.0\nB2:5.0');

  // Aspirin counted 8.
  await cell(0, 'Qty').click();
  await page.keyboard.type('8');
  await page.keyboard.press('Enter');
  await comp('StockTaking', 'btnSave_db2').click();
  await until(() => sql("SELECT Difference FROM Stock_b WHERE Item_id = 'A1';") === '2.0');

  // The collector's file: 1 more Bandage, 2 more Aspirin, and a code nobody knows.
  await comp('StockTaking', 'btnReadFile').click();
  await form('OpenFileDialog').waitFor();
  await comp('OpenFileDialog', 'upFile').locator('input[type=file]').setInputFiles(
    { name: 'count.txt', mimeType: 'text/plain', buffer: Buffer.from('B2,1\nA1,2\nXX9,4\n') });
  await comp('OpenFileDialog', 'upFile').getByRole('button', { name: 'Upload' }).click();
  await until(async () => (await comp('StockTaking', 'lblImport').textContent()) === 'Read 3, rejected 1');
  assert.equal(sql('SELECT Item_id || ":" || Qty FROM Stock_b ORDER BY Item_id;'), 'A1:10.0\nB2:6.0');

  // Adapt: the adjustment voucher, and the batches hold the counts.
  await comp('StockTaking', 'btnAdapt').click();
  await answer('Will post StockTaking no. (1) to adjustment.', 'Yes');
  await box().waitFor();
  assert.equal(await box().locator('.k-dialog-text').textContent(), 'StockTaking converted to Adjustment no. (1).');
  await box().locator('button').first().click();
  assert.equal(sql('SELECT Item_id || ":" || (Qty_in - Qty_out) FROM Items_stock ORDER BY Item_id;'), 'A1:10.0\nB2:6.0');
  assert.equal(sql('SELECT Posted || ":" || V_Serial_id FROM Stock_a;'), '1:1');

  // The spreadsheet.
  const download = page.waitForEvent('download');
  await comp('StockTaking', 'btnExportExcel').click();
  const file = await download;
  assert.match(file.suggestedFilename(), /\.xlsx$/);

  // The filter: a group from the groups tree, then a vendor from the vendors list.
  const rows = () => comp('StockTaking', 'G').locator('.k-tr[data-row]').count();
  await comp('StockTaking', 'edtFilterGroup').locator('.k-side').click();
  await form('FormSelectGroup').waitFor();
  await comp('FormSelectGroup', 'Tree').locator('.k-node', { hasText: 'Pain relief' }).click();
  await comp('FormSelectGroup', 'btnOk').click();
  await form('FormSelectGroup').waitFor({ state: 'detached' });
  await until(async () => (await input('StockTaking', 'edtFilterGroupName').inputValue()) === 'Pain relief');
  await comp('StockTaking', 'btnFilter').click();
  await until(async () => (await rows()) === 1);
  assert.equal(await cell(0, 'Item_id').textContent(), 'A1');
  await input('StockTaking', 'edtFilterGroup').fill('');
  await input('StockTaking', 'edtFilterVendor').click();
  await page.keyboard.press(' ');
  await form('UniFormSelectVendor').waitFor();
  await comp('UniFormSelectVendor', 'G').locator('.k-tr', { hasText: 'Gauze company' }).dblclick();
  await form('UniFormSelectVendor').waitFor({ state: 'detached' });
  await until(async () => (await input('StockTaking', 'edtFilterVendor').inputValue()) === '20');
  assert.equal(await input('StockTaking', 'edtFilterVendorName').inputValue(), 'Gauze company');
  await comp('StockTaking', 'btnFilter').click();
  await until(async () => (await cell(0, 'Item_id').textContent()) === 'B2' && (await rows()) === 1);

  // A new stocktaking: Aspirin (10 pieces on the books) counted as half a box of 10, at 20.00
  // and 30.00 a box. Printed: 5 pieces short, worth 5 x 2.00 = 10.00 at cost and 5 x 3.00 =
  // 15.00 at price; the count 0.5 x 20.00 = 10.00 and 0.5 x 30.00 = 15.00; the books 10 x
  // 2.00 = 20.00 and 10 x 3.00 = 30.00.
  // The vendor filter emptied first: the print lists what the screen lists.
  await input('StockTaking', 'edtFilterVendor').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await comp('StockTaking', 'btnFilter').click();
  await until(async () => (await rows()) === 2);
  await comp('StockTaking', 'btnAdd_db1').click();
  await comp('StockTaking', 'btnSave_db1').click();
  await until(async () => (await input('StockTaking', 'edtTrans_id').inputValue()) === '2');
  await comp('StockTaking', 'btnAdd_db2').click();
  await cell(0, 'Item_id').waitFor();
  await cell(0, 'Item_id').click();
  await page.keyboard.type('A1');
  await page.keyboard.press('Enter');
  await cell(0, 'Unit_id').click();
  await page.keyboard.type('2');
  await page.keyboard.press('Enter');
  await cell(0, 'Qty').click();
  await page.keyboard.type('0.5');
  await page.keyboard.press('Enter');
  await comp('StockTaking', 'btnSave_db2').click();
  await until(() => sql('SELECT Unit_qty || ":" || Qty || ":" || Qty_Stock || ":" || Difference FROM Stock_b ' +
    'WHERE Trans_id = 2;') === '10.0:0.5:10.0:5.0');
  await comp('StockTaking', 'btnPrint').click();
  const words = (await printedText(page, program)).split(/\s+/);
  const line = words.indexOf('Box');
  assert.deepEqual(words.slice(line - 1, line + 10),
    ['0.50', 'Box', '10.00', '5.00', '0', '30.00', '20.00', '15.00', '10.00', '15.00', '10.00']);
  const totals = words.indexOf('Totals');
  assert.deepEqual(words.slice(totals + 1, totals + 5), ['15.00', '10.00', '15.00', '10.00']);
  assert.equal(words[words.indexOf('cost', words.indexOf('Stock', totals)) + 1], '20.00');
  assert.equal(words[words.indexOf('price', words.indexOf('Stock', totals)) + 1], '30.00');
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });

  // Adapted: the adjustment takes the 5 pieces out, each at its share of the box, 20.00 / 10
  // = 2.00 at cost and 30.00 / 10 = 3.00 at price; its screen shows 5 x 2.00 = 10.00 and
  // 5 x 3.00 = 15.00.
  await comp('StockTaking', 'btnAdapt').click();
  await answer('Will post StockTaking no. (2) to adjustment.', 'Yes');
  await box().waitFor();
  assert.equal(await box().locator('.k-dialog-text').textContent(), 'StockTaking converted to Adjustment no. (2).');
  await box().locator('button').first().click();
  assert.equal(sql('SELECT Unit_qty || ":" || Qty_out || ":" || Cost || ":" || Price FROM Trans_b ' +
    'WHERE Trans_type = 3 AND Trans_id = 2;'), '1.0:5.0:2.0:3.0');
  await comp('StockTaking', 'btnClose').click();
  await form('StockTaking').waitFor({ state: 'detached' });
  await comp('MainForm', 'btnStockAdjust').click();
  await form('StockAdjust').waitFor();
  // It opens on a new voucher: cancelled, then the last one, the one just made.
  await comp('StockAdjust', 'btnCancel_db1').click();
  await until(async () => (await input('StockAdjust', 'edtTrans_id').inputValue()) === '1');
  await comp('StockAdjust', 'btnLast_db1').click();
  await until(async () => (await input('StockAdjust', 'edtTrans_id').inputValue()) === '2');
  await until(async () => (await comp('StockAdjust', 'lblTotalPurch').textContent()) === '10.00');
  assert.equal(await comp('StockAdjust', 'lblTotalSales').textContent(), '15.00');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

// Reads a progress window's text while it shows (it goes away as soon as its work ends).
async function progressText(caption) {
  const shown = await page.waitForFunction((c) => [...document.querySelectorAll('.k-progress-box')]
    .map((b) => b.textContent).find((t) => t.startsWith(c)), caption, { timeout: patient(60000) });
  return (await shown.jsonValue()).slice(caption.length);
}

test('a whole store\'s sheet prints and exports with its pages counted as they go', async () => {
  // Sheet 3 counts Aspirin in 4,000 batches, each 2 counted of a book of 3 at cost 1.25 and
  // price 2.50: counted 4,000 x 2 x 2.50 = 20,000.00 at price, 10,000.00 at cost.
  sql('INSERT INTO Stock_a (Store_id, Trans_id, Trans_date, Posted, User_id) VALUES (1, 3, 20260115, 0, 2);' +
    'INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty, Qty_Stock, ' +
    'Difference, cost, Price) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) ' +
    "SELECT 1, 3, 'A1', i, 20271231, 1, 1, 2, 3, -1, 1.25, 2.5 FROM n;");
  await comp('StockAdjust', 'btnClose').click();
  await form('StockAdjust').waitFor({ state: 'detached' });
  await comp('MainForm', 'btnStockTaking').click();
  await form('StockTaking').waitFor();
  await comp('StockTaking', 'btnCancel_db1').click();
  await comp('StockTaking', 'btnLast_db1').click();
  await until(async () => (await input('StockTaking', 'edtTrans_id').inputValue()) === '3');

  await comp('StockTaking', 'btnPrint').click();
  assert.match(await progressText('Preparing the print'), /^Page \d+$/);
  const text = await printedText(page, program);
  assert.ok(text.includes('20,000.00') && text.includes('10,000.00'), 'the totals of every line');
  assert.equal(await page.locator('.k-progress-box').count(), 0, 'the progress window closed');
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });

  const download = page.waitForEvent('download');
  await comp('StockTaking', 'btnExportExcel').click();
  assert.match(await progressText('Preparing the spreadsheet'), /^Page \d+( of \d+)?$/);
  assert.match((await download).suggestedFilename(), /\.xlsx$/);
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('260 capsules of a batch bought in boxes of 28 at 18.80 are counted at 174.57, never 260 x 0.6714', async () => {
  capsulesBoughtInBoxesOf28(program);

  // A new sheet; the item typed, Space in the batch column: its one batch fills the line.
  await comp('StockTaking', 'btnAdd_db1').click();
  await comp('StockTaking', 'btnSave_db1').click();
  await until(async () => (await input('StockTaking', 'edtTrans_id').inputValue()) === '4');
  await comp('StockTaking', 'btnAdd_db2').click();
  await cell(0, 'Item_id').waitFor();
  await cell(0, 'Item_id').click();
  await page.keyboard.type('C1');
  await page.keyboard.press('Enter');
  await cell(0, 'Batch_id').click();
  await page.keyboard.press(' ');
  await until(async () => (await cell(0, 'Batch_id').textContent()).trim() === '21');

  // 260 counted: 260 x 18.80 / 28 = 174.5714 at cost on the line and in the sheet's total,
  // as its print says; 260 x 0.95 = 247.00 at price.
  await cell(0, 'Qty').click();
  await page.keyboard.type('260');
  await page.keyboard.press('Enter');
  await comp('StockTaking', 'btnSave_db2').click();
  await until(() => sql('SELECT Qty || ":" || Qty_Stock || ":" || Difference || ":" || cost FROM Stock_b ' +
    'WHERE Trans_id = 4;') === '260.0:280.0:20.0:0.6714');
  await until(async () => (await comp('StockTaking', 'lblTotalPurch').textContent()) === '174.57');
  assert.equal(await comp('StockTaking', 'lblTotalSales').textContent(), '247.00');
  // The grid draws its rows on the next frame, after the labels change.
  await until(async () => Number(await cell(0, 'TotalPurch').textContent()) === 174.57);
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('after a refused collector file, New starts the next sheet', async () => {
  // The shown sheet refuses the file whole (its words, answered by Enter), and New then saves
  // the next sheet.
  const refuseThenNew = async (sheet, content, upload, words) => {
    await comp('StockTaking', 'btnReadFile').click();
    await form('OpenFileDialog').waitFor();
    await comp('OpenFileDialog', 'upFile').locator('input[type=file]').setInputFiles(
      { name: 'count.txt', mimeType: 'text/plain', buffer: Buffer.from(content) });
    await comp('OpenFileDialog', 'upFile').getByRole('button', { name: upload }).click();
    const refused = box().filter({ hasText: words });
    await refused.waitFor();
    await page.keyboard.press('Enter');
    await refused.waitFor({ state: 'detached' });
    assert.equal(sql(`SELECT COUNT(*) FROM Stock_b WHERE Trans_id = ${sheet};`), '0');
    await comp('StockTaking', 'btnAdd_db1').click();
    await until(async () => (await input('StockTaking', 'edtTrans_id').inputValue()) === '0');
    await comp('StockTaking', 'btnSave_db1').click();
    await until(async () => (await input('StockTaking', 'edtTrans_id').inputValue()) === String(sheet + 1));
  };
  // Sheet 5, saved; a file whose quantity is no number is refused whole; New starts sheet 6.
  await comp('StockTaking', 'btnAdd_db1').click();
  await comp('StockTaking', 'btnSave_db1').click();
  await until(async () => (await input('StockTaking', 'edtTrans_id').inputValue()) === '5');
  await refuseThenNew(5, 'A1,two\n', 'Upload', 'Line 1 (A1,two): The quantity is not a number.');

  // In Arabic, a file refused before it is read (it is no text) leaves New working too: sheet
  // 6 refuses it, New starts sheet 7.
  await comp('StockTaking', 'btnClose').click();
  await form('StockTaking').waitFor({ state: 'detached' });
  await logInAgainInArabic(page);
  await comp('MainForm', 'btnItemsPanel').click();
  await comp('MainForm', 'btnStockTaking').click();
  await form('StockTaking').waitFor();
  await comp('StockTaking', 'btnCancel_db1').click();
  await comp('StockTaking', 'btnLast_db1').click();
  await until(async () => (await input('StockTaking', 'edtTrans_id').inputValue()) === '6');
  await refuseThenNew(6, 'A1,1\0\n', 'تحميل', 'الملف ليس ملفا نصيا.');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
