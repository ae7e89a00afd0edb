// Item bookings in headless Chromium on the real program: a booking for a customer with a
// line whose batch is taken with Space, the batch's reserved quantity, "Convert to Inv"
// into a sales invoice seen on the sales invoice screen, and the booking's print.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { root, startProgramPage, formsOn, logInAsNewAdministrator, sqlite, expectBooksBalance } from './harness.mjs';

let program, browser, page;
let form, comp, input, takeMessage, answer, cellShows, gridCell;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage, answer, cellShows, cell: gridCell } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const now = new Date();
const today = now.getFullYear() * 10000 + (now.getMonth() + 1) * 100 + now.getDate();
const cell = (row, field) => gridCell('BookEdit', row, field);
const cellText = (row, field, text) => cellShows('BookEdit', row, field, text);
async function reportText() {
  await form('FormUrlView').waitFor();
  const src = await comp('FormUrlView', 'URLFrame').locator('iframe').getAttribute('src');
  const reply = await page.request.get(new URL(src, program.url).href);
  assert.equal(reply.status(), 200);
  const dir = mkdtempSync(join(tmpdir(), 'kestrum-booking-'));
  try {
    writeFileSync(join(dir, 'booking.pdf'), await reply.body());
    return execFileSync('pdftotext', ['-layout', join(dir, 'booking.pdf'), '-']).toString();
  } finally {
    rmSync(dir, { recursive: true, force: true });
    await comp('FormUrlView', 'btnClose').click();
    await form('FormUrlView').waitFor({ state: 'detached' });
  }
}

test('a booking with its batch reserved, converted into an invoice and printed', async () => {
  await logInAsNewAdministrator(page, program);
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  sqlite(program, "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date, Has_VAT) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 1, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3);" +
    // The stock came in by a stock-in voucher, so the books add up to their documents.
    `INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 3, 1, ${today});` +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, ' +
    `Unit_qty, Qty, Qty_in) VALUES (1, 3, 1, 1, 'A1', 7, ${today}, 20271231, 1, 1, 50, 50);` +
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (1, 'A1', 7, 20271231, 50, 0);" +
    'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) VALUES ' +
    `(1, 'A1', ${Math.floor(today / 10000)}, ${Math.floor(today / 100) % 100}, 0, 50, 0, 50);` +
    "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES " +
    "(1, 'C100', 'صيدلية النور', 'Nour pharmacy', 1);");

  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnBookEdit').click();
  await form('BookEdit').waitFor();
  await input('BookEdit', 'xCust_Code').fill('C100');
  await input('BookEdit', 'xCust_Code').press('Tab');
  await comp('BookEdit', 'lblCust_name').filter({ hasText: 'Nour pharmacy' }).waitFor();

  // A line of A1; Space in the batch column takes the item's only batch.
  await comp('BookEdit', 'G').click();
  await page.keyboard.press('F4');
  await cell(0, 'Item_id').waitFor();
  await cell(0, 'Item_id').click();
  await page.keyboard.type('A1');
  await page.keyboard.press('Enter');
  await cellText(0, 'Item_id', 'A1');
  await cell(0, 'Batch_id').click();
  await page.keyboard.press(' ');
  await cellText(0, 'Batch_id', '7');
  await page.keyboard.press('F12');
  await page.waitForFunction(
    () => Number(document.querySelector('[data-form-name="BookEdit"] [data-name="edtNet_cost"] input')?.value) === 3);
  assert.equal(sqlite(program, "SELECT Qty_out || ':' || Qty_book FROM Items_stock;"), '1.0:1.0');

  // Convert to Inv: the reservation becomes a sale out of the same batch.
  await comp('BookEdit', 'btnPost').click();
  assert.equal(await answer('Yes'), 'Will post Items booking record (1) to a sales invoice');
  assert.equal(await takeMessage(), 'Items booking record posted to invoice no. (1)');
  assert.equal(sqlite(program, "SELECT Qty_out || ':' || Qty_book FROM Items_stock;"), '1.0:0.0');

  // The booking's print.
  await comp('BookEdit', 'btnPrint').click();
  const text = await reportText();
  assert.match(text, /Items booking details/);
  assert.match(text, /Nour pharmacy/);
  assert.match(text, /Items total\s+3\.00/);
  await comp('BookEdit', 'btnClose').click();
  await form('BookEdit').waitFor({ state: 'detached' });

  // The new invoice on the sales invoice screen.
  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesInvoice').click();
  await form('SalesInvoice').waitFor();
  await comp('SalesInvoice', 'btnCancel_db1').click();
  await page.waitForFunction(
    () => Number(document.querySelector('[data-form-name="SalesInvoice"] [data-name="edtNet_cost"] input')?.value) === 3);
  await page.waitForFunction(() => document.querySelector(
    '[data-form-name="SalesInvoice"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="Batch_id"]')?.textContent === '7');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
