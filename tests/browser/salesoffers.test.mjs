// Sales offers and cash sales in headless Chromium on the real program: an offer of two
// items picked with the item picker, converted into a sales invoice with a book id, the
// invoice seen on the sales invoice screen with the stock fallen; then a cash sale paid
// with Pay, ending at the collecting receipt.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync } from 'node:fs';
import { join } from 'node:path';
import { root, startProgramPage, formsOn, logInAsNewAdministrator, sqlite, expectBooksBalance, stockInByHand } from './harness.mjs';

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

const cellOf = (screen) => (row, field) => gridCell(screen, row, field);
const cellText = (screen, row, field, text) => cellShows(screen, row, field, text);
// A new line of the screen with the item chosen in the item picker by a part of its name.
async function pickItemLine(screen, row, namePart, itemId) {
  const cell = cellOf(screen);
  await comp(screen, 'G').click();
  await page.keyboard.press('F4');
  await cell(row, 'Item_id').waitFor();
  await cell(row, 'Item_id').click();
  await page.keyboard.press(' ');
  await form('FormSelectItem').waitFor();
  await input('FormSelectItem', 'xUnitName').click();
  await page.keyboard.type(namePart);
  await comp('FormSelectItem', 'G').locator('.k-tr', { hasText: namePart }).first().waitFor();
  await page.keyboard.press('Enter');
  await form('FormSelectItem').waitFor({ state: 'detached' });
  await cellText(screen, row, 'Item_id', itemId);
  await page.keyboard.press('F12');
}

test('an offer of two picked items converted into a sales invoice', async () => {
  await logInAsNewAdministrator(page, program);
  sqlite(program, "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 0), " +
    "('B1', 'شاش', 'Bandage', 1, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3), ('B1', 1, 1, 4, 5);" +
    "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES " +
    "(1, 'C100', 'صيدلية النور', 'Nour pharmacy', 1);");
  stockInByHand(program, [{ item: 'A1', qty: 10 }, { item: 'B1', qty: 10 }]);

  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnOfferEdit').click();
  await form('OfferEdit').waitFor();
  await input('OfferEdit', 'xCust_Code').fill('C100');
  await input('OfferEdit', 'xCust_Code').press('Tab');
  await comp('OfferEdit', 'lblCust_name').filter({ hasText: 'Nour pharmacy' }).waitFor();
  await pickItemLine('OfferEdit', 0, 'Asp', 'A1');
  await pickItemLine('OfferEdit', 1, 'Band', 'B1');
  await page.waitForFunction(
    () => Number(document.querySelector('[data-form-name="OfferEdit"] [data-name="edtNet_cost"] input')?.value) === 8);
  assert.equal(sqlite(program, 'SELECT COUNT(*) FROM Offers_b;'), '2');
  assert.equal(sqlite(program, "SELECT SUM(Qty_out) FROM Items_stock;"), '0.0', 'an offer moves no stock');
  await comp('OfferEdit', 'btnClose').click();
  await form('OfferEdit').waitFor({ state: 'detached' });

  // The conversion with book id 55.
  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesPost').click();
  await form('SalesPost').waitFor();
  await comp('SalesPost', 'G').locator('.k-tr[data-row="0"]').click();
  await comp('SalesPost', 'btnPost').click();
  assert.equal(await answer('Yes'), 'Will post offer no. (1) to a sales invoice');
  const prompt = page.locator('.k-dialog');
  await prompt.waitFor();
  await prompt.locator('input').fill('55');
  await prompt.getByRole('button', { name: 'OK' }).click();
  assert.equal(await takeMessage(), 'Sales order posted to invoice no. (1)');
  await comp('SalesPost', 'G').locator('.k-tr').first().waitFor({ state: 'detached' });
  await comp('SalesPost', 'btnClose').click();
  await form('SalesPost').waitFor({ state: 'detached' });

  // The invoice on the sales invoice screen; the stock has fallen.
  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesInvoice').click();
  await form('SalesInvoice').waitFor();
  // It opens on a new invoice: that one is dropped, and the list ends at the converted one.
  await comp('SalesInvoice', 'btnCancel_db1').click();
  await page.waitForFunction(
    () => Number(document.querySelector('[data-form-name="SalesInvoice"] [data-name="edtNet_cost"] input')?.value) === 8);
  await cellText('SalesInvoice', 1, 'Item_id', 'B1');
  assert.equal(sqlite(program, "SELECT Item_id || ':' || Qty_out FROM Items_stock ORDER BY Item_id;"), 'A1:1.0\nB1:1.0');
  assert.equal(sqlite(program, 'SELECT book_id || ":" || Serial_id FROM Trans_a WHERE Trans_type = 7;'), '55.0:1');
  await comp('SalesInvoice', 'btnClose').click();
  await form('SalesInvoice').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});

test('a cash sale paid with Pay ends at the collecting receipt', async () => {
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  sqlite(program, "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) " +
    "SELECT 0, '0', 'عميل نقدي', 'Sales Cash Customer', 1 WHERE NOT EXISTS (SELECT 1 FROM Customers WHERE Cust_id = 0);");
  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesCashInvoice').click();
  await form('SalesCashInvoice').waitFor();
  await pickItemLine('SalesCashInvoice', 0, 'Asp', 'A1');
  await page.waitForFunction(
    () => Number(document.querySelector('[data-form-name="SalesCashInvoice"] [data-name="edtNet_cost"] input')?.value) === 3);
  assert.equal(sqlite(program, "SELECT Qty_out FROM Items_stock WHERE Item_id = 'A1';"), '2.0');
  await comp('SalesCashInvoice', 'btnPay').click();
  await form('FormUrlView').waitFor();
  assert.equal(sqlite(program, 'SELECT Trans_type || ":" || Credits || ":" || Source_type FROM Vouchers;'), '0:3.0:7');
  assert.equal(Number(sqlite(program, 'SELECT Amount FROM Trans_a WHERE Trans_type = 7 AND Cust_id = 0;')), 3);
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
