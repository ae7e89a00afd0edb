// The till in headless Chromium on the real program: a cashier whose terminal is 1 opens
// the POS invoice, scans two items, chooses the batch of the dated one in the picker its scan opens, takes
// 100 in cash on a net of 80, sees the receipt with the change as Due and a new empty
// invoice, and sees the batch's stock fall under "Current Item Ledger"; then takes one unit
// back through "Item Reject" (its search of sold invoices opening on today's) and sees the
// returned amount on the sale; puts cash into the box and draws some, and ends the day
// with the refund listed and the whole box drawn.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  startProgramPage, formsOn, firstAdminLogin, root, sqlite, expectBooksBalance, stockInByHand, answered,
} from './harness.mjs';
import { tillShop, tillItems } from './tillsetup.mjs';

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
const till = (name) => comp('PosInvoice', name);
// Today as the session writes it.
const today = () => {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${two(d.getDate())}-${two(d.getMonth() + 1)}-${d.getFullYear()}`;
};
const cell = (row, field) => gridCell('PosInvoice', row, field);
const netIs = (n) => page.waitForFunction(
  ([v]) => Number(document.querySelector('[data-form-name="PosInvoice"] [data-name="xNet_cost"] input')?.value) === v, [n]);

async function reportText() {
  await form('FormUrlView').waitFor();
  const src = await comp('FormUrlView', 'URLFrame').locator('iframe').getAttribute('src');
  const reply = await page.request.get(new URL(src, program.url).href);
  assert.equal(reply.status(), 200);
  const dir = mkdtempSync(join(tmpdir(), 'kestrum-receipt-'));
  try {
    const pdf = join(dir, 'receipt.pdf');
    writeFileSync(pdf, await reply.body());
    return execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function scan(row, barcode) {
  await cell(row, 'Item_id').waitFor();
  await cell(row, 'Item_id').click();
  await page.keyboard.type(barcode);
  await page.keyboard.press('Enter');
  await page.waitForFunction(
    ([r]) => document.querySelector(
      `[data-form-name="PosInvoice"] [data-name="G"] .k-tr[data-row="${r}"] .k-td[data-field="Item_id"]`)
      ?.textContent?.endsWith('1'),
    [row]);
}

test('a till sale of two scanned items paid in cash, with its receipt', async () => {
  // The shipped receipt templates, where the program's files folder keeps them.
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  await page.goto(program.url);
  await form('MainForm').waitFor();
  tillShop(program);
  tillItems(program, [{ id: 'A1', name: ['أسبرين', 'Aspirin'], cost: 20, price: 30, barcode: '6220001' },
    { id: 'D1', name: ['قطرة', 'Eye drops'], cost: 30, price: 50, barcode: '6220002', dated: true }]);
  stockInByHand(program, [{ item: 'A1', qty: 10 }, { item: 'D1', qty: 10, batch: 7, exp: 20301231 },
    { item: 'D1', qty: 10, batch: 8, exp: 20311231 }]);

  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  await comp('MainForm', 'btnPOS').click();
  await comp('MainForm', 'btnPOSInvoice').click();
  await form('PosInvoice').waitFor();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === '1');

  // The first item: scanned, F12 saves the line and the next one starts.
  await till('G').click();
  await page.keyboard.press('F4');
  await scan(0, '6220001');
  await page.keyboard.press('F12');
  await netIs(30);

  // The dated item: its scan opens its two batches; the first is chosen and the line saved.
  await scan(1, '6220002');
  await form('UniFormSelectItemStock').waitFor();
  await comp('UniFormSelectItemStock', 'G').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectItemStock').waitFor({ state: 'detached' });
  await page.keyboard.press('F12');
  await netIs(80);
  assert.equal(sql("SELECT Item_id || ':' || Batch_id || ':' || Qty_out FROM Items_stock WHERE Qty_out > 0 ORDER BY Item_id;"),
    'A1:0:1.0\nD1:7:1.0');

  // 100 in cash with the receipt asked for: 80 kept, 20 handed back.
  await till('CPrintinvoice').click();
  await input('PosInvoice', 'xAmount_Cash').fill('100');
  await input('PosInvoice', 'xAmount_Cash').press('Tab');
  await till('btnSave_db1').click();
  const text = await reportText();
  // The receipt reads what was tendered and the change handed back, never a negative due.
  assert.match(text, /Tendered\s+100\.00|100\.00\s+Tendered/);
  assert.match(text, /Change\s+20\.00|20\.00\s+Change/);
  assert.doesNotMatch(text, /-20\.00/);
  // The English receipt reads from the left: item, price, quantity, total.
  assert.match(text, /Eye drops\s+50\.00\s+\S+\s+50\.00/);
  assert.equal(sql('SELECT Amount_Cash || ":" || V_Cash_Id FROM Trans_pos_a WHERE Trans_id = 1;'), '80.0:1');
  assert.equal(sql('SELECT Credits FROM POS_Vouchers WHERE Source_id = 1;'), '80.0');
  assert.equal(sql('SELECT Trans_debits FROM POS_Cash_ledger WHERE POS_id = 1;'), '80.0');
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });
  // The last sale's bar still shows what was tendered and the change; beside the next
  // invoice, Tendered and Change start empty.
  await page.waitForFunction(() => {
    const text = (name) => document.querySelector(`[data-form-name="PosInvoice"] [data-name="${name}"]`)?.textContent;
    return text('lblLastSale') === 'Invoice 1: paid 100.00  change 20.00' && text('lblTendered') === '' &&
      text('lblChange') === '';
  });

  // The next invoice is waiting, empty.
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === '2');

  // Back on the sale: the chosen batch shows what is left of it.
  await till('btnPrior_db1').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === '1');
  await cell(1, 'Item_id').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="lblCurItemLedger"]')?.textContent === '9.00');
  assert.deepEqual(pageErrors, []);
});

test('the return of one sold unit from the sale on screen', async () => {
  // On sale 1 (paid 80 in cash): "Item Reject" opens its return.
  await till('btnReject').click();
  await form('POSReject').waitFor();
  const ret = (name) => comp('POSReject', name);
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="POSReject"] [data-name="xRejInv"] input')?.value === '1');
  // Its "..." opens the search of sold invoices on today's, the date in its box; emptied by
  // keyboard, the box lists every day; a double click takes the sale again.
  await ret('btnSelectInvoice').click();
  await form('SearchPOsSalesInvoiceForm').waitFor();
  const found = (row) => comp('SearchPOsSalesInvoiceForm', 'G').locator(`.k-tr[data-row="${row}"] .k-td[data-field="Trans_id"]`);
  await page.waitForFunction(([t]) => document.querySelector(
    '[data-form-name="SearchPOsSalesInvoiceForm"] [data-name="xTrans_date"] input')?.value === t, [today()]);
  await found(0).waitFor();
  assert.equal((await found(0).textContent()).trim(), '1');
  await input('SearchPOsSalesInvoiceForm', 'xTrans_date').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => document.querySelector(
    '[data-form-name="SearchPOsSalesInvoiceForm"] [data-name="xTrans_date"] input')?.value === '');
  await found(0).waitFor();
  assert.equal((await found(0).textContent()).trim(), '1');
  await comp('SearchPOsSalesInvoiceForm', 'G').locator('.k-tr[data-row="0"]').dblclick();
  await form('SearchPOsSalesInvoiceForm').waitFor({ state: 'detached' });
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="POSReject"] [data-name="xRejInv"] input')?.value === '1');
  // A new line picks the sold line of the aspirin; one unit goes back.
  await ret('btnAdd_db2').click();
  await form('SalesSelectPOSItem').waitFor();
  await comp('SalesSelectPOSItem', 'G').locator('.k-tr[data-row="0"]').dblclick();
  await form('SalesSelectPOSItem').waitFor({ state: 'detached' });
  await ret('btnSave_db2').click();
  await page.waitForFunction(
    () => Number(document.querySelector('[data-form-name="POSReject"] [data-name="xNet_cost"] input')?.value) === 30);
  assert.equal(sql('SELECT Amount_Cash || ":" || AmountRejected FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = 1;'),
    '50.0:30.0');
  assert.equal(sql('SELECT Debits FROM POS_Vouchers WHERE Trans_type = 1 AND Source_type = 8;'), '30.0');
  assert.equal(sql("SELECT Qty_in FROM Items_stock WHERE Item_id = 'A1';"), '11.0');
  // The till opened again shows on the sale what was returned.
  await ret('btnClose').click();
  await form('POSReject').waitFor({ state: 'detached' });
  await till('btnClose').click();
  await form('PosInvoice').waitFor({ state: 'detached' });
  if (!(await comp('MainForm', 'btnPOSInvoice').isVisible())) await comp('MainForm', 'btnPOS').click();
  await comp('MainForm', 'btnPOSInvoice').click();
  await form('PosInvoice').waitFor();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === '2');
  await till('btnPrior_db1').click();
  await page.waitForFunction(
    () => Number(document.querySelector('[data-form-name="PosInvoice"] [data-name="xAmountRejected"] input')?.value) === 30);
  assert.deepEqual(pageErrors, []);
});

test('an item picked by a piece of its name typed in the item name column', async () => {
  // The next, empty invoice: a new line, "spir" typed where the name goes.
  await till('btnNext_db1').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === '2');
  await till('G').click();
  await page.keyboard.press('F4');
  await cell(0, 'ItemName').waitFor();
  await cell(0, 'ItemName').click();
  await page.keyboard.type('spir');
  const option = page.locator('.k-droplist:not([hidden]) .k-option');
  await option.filter({ hasText: 'A1 - Aspirin' }).waitFor();
  assert.equal(await option.count(), 1);
  await option.first().click();
  await page.waitForFunction(() => document.querySelector(
    '[data-form-name="PosInvoice"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="Item_id"]')?.textContent === 'A1');
  await page.waitForFunction(() => document.querySelector(
    '[data-form-name="PosInvoice"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="ItemName"]')?.textContent === 'Aspirin');
  // Given up with Escape: the invoice stays empty.
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector(
    '[data-form-name="PosInvoice"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="Item_id"]')?.textContent);
  assert.equal(sql('SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_id = 2;'), '0');
  assert.deepEqual(pageErrors, []);
});

const posMenu = async (name) => {
  if (!(await comp('MainForm', name).isVisible())) await comp('MainForm', 'btnPOS').click();
  await comp('MainForm', name).click();
};

test('cash put into the box and drawn from it', async () => {
  // The box holds 50: the sale's 80 less the refund of 30.
  await till('btnClose').click();
  await form('PosInvoice').waitFor({ state: 'detached' });
  await posMenu('btnPOSCashDeposit');
  await form('POSCashDeposit').waitFor();
  await input('POSCashDeposit', 'xAmount').fill('25');
  await input('POSCashDeposit', 'xAmount').press('Tab');
  await comp('POSCashDeposit', 'btnSave_db1').click();
  await page.waitForFunction(() => document.querySelector(
    '[data-form-name="POSCashDeposit"] [data-name="xCurCash"]')?.textContent === '75.00');
  assert.equal(sql('SELECT POS_id || ":" || Trans_id || ":" || Credits FROM POS_Vouchers WHERE Trans_type = 3;'), '1:1:25.0');
  await comp('POSCashDeposit', 'btnClose').click();
  await form('POSCashDeposit').waitFor({ state: 'detached' });

  await posMenu('btnPOSCashDraw');
  await form('POSCashDraw').waitFor();
  await input('POSCashDraw', 'xAmount').fill('15');
  await input('POSCashDraw', 'xAmount').press('Tab');
  await comp('POSCashDraw', 'btnSave_db1').click();
  await page.waitForFunction(() => document.querySelector(
    '[data-form-name="POSCashDraw"] [data-name="xCurCash"]')?.textContent === '60.00');
  assert.equal(sql('SELECT SUM(Trans_debits - Trans_credits) FROM POS_Cash_ledger WHERE POS_id = 1;'), '60.0');
  await comp('POSCashDraw', 'btnClose').click();
  await form('POSCashDraw').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});

test('the end of day lists the refund and draws the whole box', async () => {
  await posMenu('btnPOSCheckOut');
  await form('POSBOXCheckOUT').waitFor();
  const g1 = comp('POSBOXCheckOUT', 'G1');
  // The sale, the refund, the deposit and the draw of today.
  await g1.locator('.k-tr[data-row="3"]').waitFor();
  assert.equal(await g1.locator('.k-td[data-field="Debits"]', { hasText: '30' }).count(), 1);
  // "Full Check Out [F11]" answers its key with a question that names the box's cash; Enter
  // on it (No is the default) draws nothing.
  await page.waitForFunction(() => document.activeElement?.closest('.k-form')?.dataset.formName === 'POSBOXCheckOUT');
  await page.keyboard.press('F11');
  const question = page.locator('.k-dialog');
  await question.waitFor();
  assert.match(await question.locator('.k-dialog-text').textContent(), /All the cash of the box \(60\.00\) will be drawn/);
  await page.keyboard.press('Enter');
  await question.waitFor({ state: 'detached' });
  await answered(page);
  assert.equal(sql('SELECT COUNT(*) FROM POS_Vouchers WHERE Trans_type = 4 AND Debits = 60;'), '0');
  // Yes draws it.
  await page.waitForFunction(() => document.activeElement?.closest('.k-form')?.dataset.formName === 'POSBOXCheckOUT');
  await page.keyboard.press('F11');
  await question.waitFor();
  await question.getByRole('button', { name: 'Yes' }).click();
  await page.waitForFunction(() => {
    const t = document.querySelector('[data-form-name="POSBOXCheckOUT"] [data-name="pCash"]')?.textContent ?? '';
    return t === '0.00';
  });
  assert.equal(sql("SELECT Debits || ':' || Remarks FROM POS_Vouchers WHERE Trans_type = 4 ORDER BY Trans_id DESC LIMIT 1;"),
    '60.0:Total Cash Draw at the end of day');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('after a partial return the sold line is offered in its own unit at what it charged', async () => {
  await comp('POSBOXCheckOUT', 'btnClose').click();
  await form('POSBOXCheckOUT').waitFor({ state: 'detached' });
  // Tablets sold by the strip of 10 at 9.50.
  sql("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (3, 'شريط', 'Strip');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Use_date) VALUES ('T1', 'أقراص', 'Tablets', 1, 0, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('T1', 1, 1, 0.5, 1), ('T1', 3, 10, 5, 9.5);" +
    "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('T1', '6220003');");
  // 100 tablets in by a stock receipt of their own (the first one holds the sale's items).
  sql("INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted, Posted, Postponed) " +
    'VALUES (1, 1, 2, 20240101, 0, 0, 0);' +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Trans_date, Item_id, Batch_id, Exp_date, Unit_id, ' +
    "Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES (1, 1, 2, 1, 20240101, 'T1', 0, 0, 1, 1, 100, 100, 0, 0);" +
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (1, 'T1', 0, 0, 100, 0);" +
    'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) ' +
    "VALUES (1, 'T1', 2024, 1, 0, 100, 0, 100);");
  await posMenu('btnPOSInvoice');
  await form('PosInvoice').waitFor();
  await page.waitForFunction(
    () => Number(document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value) > 0);
  const sale = Number(await input('PosInvoice', 'edtTrans_id').inputValue());
  // Scanned, then Space in the quantity: the strip chosen in the unit picker; 3 of them.
  await till('G').click();
  await page.keyboard.press('F4');
  await scan(0, '6220003');
  await cell(0, 'Qty').click();
  await page.keyboard.press(' ');
  await form('FormSelectItemUnit').waitFor();
  await comp('FormSelectItemUnit', 'x60DBGrid1').locator('.k-tr', { hasText: 'Strip' }).click();
  await comp('FormSelectItemUnit', 'btnOk').click();
  await form('FormSelectItemUnit').waitFor({ state: 'detached' });
  await cell(0, 'Qty').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('3');
  await page.keyboard.press('F12');
  // 3 strips at 9.50.
  await netIs(28.5);
  if (await till('CPrintinvoice').locator('input').isChecked()) await till('CPrintinvoice').click();
  await input('PosInvoice', 'xAmount_Cash').fill('28.50');
  await input('PosInvoice', 'xAmount_Cash').press('Tab');
  await till('btnSave_db1').click();
  await page.waitForFunction(([n]) =>
    document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === String(n + 1), [sale]);
  assert.equal(sql(`SELECT Unit_id || ':' || Qty || ':' || Qty_out FROM Trans_pos_b WHERE Trans_type = 7 AND Trans_id = ${sale};`),
    '3:3.0:30.0');

  // Its return: one strip first, then the picker offers the 2 strips left, worth 19.00.
  await till('btnPrior_db1').click();
  await page.waitForFunction(([n]) =>
    document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === String(n), [sale]);
  await till('btnReject').click();
  await form('POSReject').waitFor();
  const ret = (name) => comp('POSReject', name);
  const picked = async () => {
    await ret('btnAdd_db2').click();
    await form('SalesSelectPOSItem').waitFor();
    const row = comp('SalesSelectPOSItem', 'G').locator('.k-tr[data-row="0"]');
    const shown = [(await row.locator('.k-td[data-field="UnitNameA"]').textContent()).trim(),
      (await row.locator('.k-td[data-field="Q"]').textContent()).trim(),
      (await row.locator('.k-td[data-field="ItemCost"]').textContent()).trim()];
    await row.dblclick();
    await form('SalesSelectPOSItem').waitFor({ state: 'detached' });
    return shown;
  };
  assert.deepEqual(await picked(), ['Strip', '3', '28.50']);
  await gridCell('POSReject', 0, 'Qty').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('1');
  await ret('btnSave_db2').click();
  await page.waitForFunction(
    () => Number(document.querySelector('[data-form-name="POSReject"] [data-name="xNet_cost"] input')?.value) === 9.5);
  assert.deepEqual(await picked(), ['Strip', '2', '19.00']);
  // The line picked comes with the 2 strips left, and saves.
  await page.waitForFunction(() => document.querySelector(
    '[data-form-name="POSReject"] [data-name="G"] .k-tr[data-row="1"] .k-td[data-field="Qty"]')?.textContent?.trim() === '2');
  await ret('btnSave_db2').click();
  await page.waitForFunction(
    () => Number(document.querySelector('[data-form-name="POSReject"] [data-name="xNet_cost"] input')?.value) === 28.5);
  assert.equal(sql(`SELECT Qty_in FROM Trans_pos_b WHERE Trans_type = 7 AND Trans_id = ${sale};`), '30.0');
  assert.equal(sql(`SELECT Amount_Cash || ':' || AmountRejected FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = ${sale};`),
    '0.0:28.5');
  assert.equal(sql("SELECT Qty_in - Qty_out FROM Items_stock WHERE Item_id = 'T1';"), '100.0');
  await ret('btnClose').click();
  await form('POSReject').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
