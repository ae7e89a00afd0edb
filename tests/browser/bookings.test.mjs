// Item bookings in headless Chromium on the real program: a booking for a customer with a
// line whose batch is taken with Space and a line of an item with VAT, a discount typed as a
// percent, the batch's reserved quantity, "Convert to Inv" with the book id typed (the
// booking's own number is a sale's book number already, an exponent is no book id and is
// asked again, Arabic digits are the number they are) into a sales invoice that charges
// the booking's VAT, seen on the sales invoice screen, and the booking's print.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { root, startProgramPage, formsOn, firstAdminLogin, sqlite, expectBooksBalance } from './harness.mjs';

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

// Worked by hand: A1 (no VAT) 1 x 3.00 and A2 (VAT 15 %) 2 x 10.00, goods 23.00; 10 % off
// is 2.30, spread 0.30 and 2.00 over the lines' goods; A2's VAT 15 % of 18.00 = 2.70; net
// 23.00 - 2.30 + 2.70 = 23.40. Before the discount: VAT 3.00, net 26.00.
test('a booking with its batch reserved and its VAT charged, converted into an invoice and printed', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  // VAT at 15 % from the first login on.
  sqlite(program, "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    'DELETE FROM Settings WHERE Setting_id = 252;' +
    "INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES (252, 'SalesTax', '15', 0, 0);");
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  const month = `${Math.floor(today / 10000)}, ${Math.floor(today / 100) % 100}`;
  sqlite(program, "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date, Has_VAT) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 1, 0), " +
    "('A2', 'أموكسيل', 'Amoxil', 1, 0, 1);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3), ('A2', 1, 1, 6, 10);" +
    // The stock came in by a stock-in voucher, so the books add up to their documents.
    `INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 3, 1, ${today});` +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, ' +
    `Unit_qty, Qty, Qty_in) VALUES (1, 3, 1, 1, 'A1', 7, ${today}, 20271231, 1, 1, 50, 50), ` +
    `(1, 3, 1, 2, 'A2', 0, ${today}, 0, 1, 1, 50, 50);` +
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (1, 'A1', 7, 20271231, 50, 0), " +
    "(1, 'A2', 0, 0, 50, 0);" +
    'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) VALUES ' +
    `(1, 'A1', ${month}, 0, 50, 0, 50), (1, 'A2', ${month}, 0, 50, 0, 50);` +
    "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES " +
    "(1, 'C100', 'صيدلية النور', 'Nour pharmacy', 1);" +
    // A sale of another store took the booking's number, 1, as its book number.
    `INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, book_id, Items_cost, Net_cost, Amount) VALUES (2, 7, 1, ${today}, 0, 1, 0, 0, 0);`);
  const shows = (box, value) => page.waitForFunction(([b, v]) =>
    Number(document.querySelector(`[data-form-name="BookEdit"] [data-name="${b}"] input`)?.value) === v, [box, value]);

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
  await shows('edtNet_cost', 3);
  assert.equal(sqlite(program, "SELECT Qty_out || ':' || Qty_book FROM Items_stock WHERE Item_id = 'A1';"), '1.0:1.0');

  // Two of A2, which carries VAT: the line and the header charge it.
  await page.keyboard.press('F4');
  await cell(1, 'Item_id').waitFor();
  await cell(1, 'Item_id').click();
  await page.keyboard.type('A2');
  await page.keyboard.press('Enter');
  await cellText(1, 'Item_id', 'A2');
  await cell(1, 'Qty').click();
  await page.keyboard.type('2');
  await page.keyboard.press('Enter');
  await page.keyboard.press('F12');
  await shows('edtTaxAmount', 3);
  await shows('edtNet_cost', 26);
  await cellText(1, 'TaxPercent', '15');

  // 10 % typed into "Disc. percent" takes 2.30 off, and the VAT follows.
  await input('BookEdit', 'edtDisc_b').click();
  await page.keyboard.type('10');
  await page.keyboard.press('Tab');
  await shows('edtDisc_a', 2.3);
  await shows('edtTaxAmount', 2.7);
  await shows('edtNet_cost', 23.4);

  // Convert to Inv: the book id asked, the booking's own number refused, an answer that is
  // no book id refused in words and asked again with the typing kept, and a free one typed
  // in Arabic digits (٥٠١, 501) taken.
  const bookPrompt = async (typed) => {
    await page.locator('.k-dialog').first().waitFor();
    const prompt = page.locator(`.k-dialog[data-dialog="${await page.locator('.k-dialog').first().getAttribute('data-dialog')}"]`);
    assert.equal(await prompt.locator('.k-dialog-text').textContent(), 'Enter Book ID');
    assert.equal(await prompt.locator('input').inputValue(), typed);
    return prompt;
  };
  const typeBook = async (prompt, book) => {
    await prompt.locator('input').click();
    await page.keyboard.press('Control+A');
    await page.keyboard.type(book);
    await prompt.getByRole('button', { name: 'OK' }).click();
    await prompt.waitFor({ state: 'detached' });
    // The box that answers it (a refusal opens the prompt again right after).
    return answer('OK');
  };
  const convert = async (book) => {
    await comp('BookEdit', 'btnPost').click();
    assert.equal(await answer('Yes'), 'Will post Items booking record (1) to a sales invoice');
    return typeBook(await bookPrompt(''), book);
  };
  assert.equal(await convert('1'), 'Repeated book id');
  assert.equal(sqlite(program, 'SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 7;'), '1');
  assert.equal(await convert('1e300'), 'A book id is a whole number from 1 to 2147483647.');
  assert.equal(sqlite(program, 'SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 7;'), '1');
  assert.equal(await typeBook(await bookPrompt('1e300'), '٥٠١'), 'Items booking record posted to invoice no. (2)');
  assert.equal(sqlite(program, "SELECT Qty_out || ':' || Qty_book FROM Items_stock WHERE Item_id = 'A1';"), '1.0:0.0');
  assert.equal(sqlite(program, 'SELECT book_id || \':\' || Items_cost || \':\' || Disc_a || \':\' || TaxAmount || \':\' || Net_cost ' +
    'FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = 2;'), '501.0:23.0:2.3:2.7:23.4');
  assert.equal(sqlite(program, 'SELECT Trans_debits FROM Cust_ledger WHERE Cust_id = 1;'), '23.4');

  // The booking's print.
  await comp('BookEdit', 'btnPrint').click();
  const text = await reportText();
  assert.match(text, /Items booking details/);
  assert.match(text, /Nour pharmacy/);
  assert.match(text, /Items total\s+23\.00/);
  assert.match(text, /Discount\s+2\.30/);
  assert.match(text, /Tax :\s+2\.70/);
  assert.match(text, /Total\s+23\.40/);
  await comp('BookEdit', 'btnClose').click();
  await form('BookEdit').waitFor({ state: 'detached' });

  // The new invoice on the sales invoice screen.
  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesInvoice').click();
  await form('SalesInvoice').waitFor();
  await comp('SalesInvoice', 'btnCancel_db1').click();
  // The last invoice: the sale of store 2 comes first.
  await comp('SalesInvoice', 'btnLast_db1').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="SalesInvoice"] [data-name="edtBook_id"] input')?.value === '501');
  await page.waitForFunction(
    () => Number(document.querySelector('[data-form-name="SalesInvoice"] [data-name="edtNet_cost"] input')?.value) === 23.4);
  await page.waitForFunction(
    () => Number(document.querySelector('[data-form-name="SalesInvoice"] [data-name="edtTaxAmount"] input')?.value) === 2.7);
  await page.waitForFunction(() => document.querySelector(
    '[data-form-name="SalesInvoice"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="Batch_id"]')?.textContent === '7');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
