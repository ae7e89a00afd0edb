// Purchase orders in headless Chromium on the real program: a buyer types an order of two
// lines for a vendor, then on "Convert purchase orders to Invoices" posts it with a book
// number and sees the stock rise; and turns a vendor's price offer into an order of a
// chosen store on "Convert purchase offer to purchase order".
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, logInAsNewAdministrator, sqlite, expectBooksBalance } from './harness.mjs';

let program, browser, page;
let form, comp, input, takeMessage, answer, gridCell;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage, answer, cell: gridCell } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const ord = (name) => comp('PurchaseOrder', name);
const cell = (row, field) => gridCell('PurchaseOrder', row, field);
const typeInto = async (row, field, text) => {
  await cell(row, field).click();
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
};

test('an order of two lines typed, then posted into a purchase invoice', async () => {
  await logInAsNewAdministrator(page, program);
  sqlite(program, "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece'), (2, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT) VALUES ('A1', 'أسبرين', 'Aspirin', 2, 0), " +
    "('B1', 'شاش', 'Bandage', 1, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3), ('A1', 2, 12, 20, 36), " +
    "('B1', 1, 1, 4, 5);" +
    "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES " +
    "(1, 'V100', 'شركة الدواء', 'Drug company', 1);");

  await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnPurchaseOrder').click();
  await form('PurchaseOrder').waitFor();
  await input('PurchaseOrder', 'xVendor_Code').fill('V100');
  await input('PurchaseOrder', 'xVendor_Code').press('Tab');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseOrder"] [data-name="lblVendor_name"]')?.textContent
      === 'Drug company');

  // Two lines: 3 boxes of A1 and 5 pieces of B1.
  await ord('G').click();
  await page.keyboard.press('F4');
  await cell(0, 'Item_id').waitFor();
  await typeInto(0, 'Item_id', 'A1');
  await typeInto(0, 'Qty', '3');
  await page.keyboard.press('F12');
  await page.keyboard.press('F4');
  await cell(1, 'Item_id').waitFor();
  await typeInto(1, 'Item_id', 'B1');
  await typeInto(1, 'Qty', '5');
  await page.keyboard.press('F12');
  await page.waitForFunction(
    () => document.querySelector(
      '[data-form-name="PurchaseOrder"] [data-name="G"] .k-tr[data-row="1"] .k-td[data-field="UnitName"]')
      ?.textContent === 'Piece');
  assert.equal(sqlite(program, 'SELECT COUNT(*) FROM Purchase_b WHERE Trans_Type = 1;'), '2');
  await ord('btnClose').click();
  await form('PurchaseOrder').waitFor({ state: 'detached' });

  // The order posted with book number 55.
  await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnPurchasePost').click();
  await form('PurchasePost').waitFor();
  await comp('PurchasePost', 'G').locator('.k-tr[data-row="0"]').click();
  await comp('PurchasePost', 'btnPost').click();
  assert.equal(await answer('Yes'), 'Will post Order no. (1) to invoice');
  const prompt = page.locator('.k-dialog');
  await prompt.waitFor();
  await prompt.locator('input').fill('55');
  await prompt.getByRole('button', { name: 'OK' }).click();
  assert.equal(await takeMessage(), 'Purchase order posted to invoice no. (1)');
  assert.equal(sqlite(program, "SELECT Qty_in FROM Items_stock WHERE Item_id = 'A1';"), '36.0');
  assert.equal(sqlite(program, "SELECT Qty_in FROM Items_stock WHERE Item_id = 'B1';"), '5.0');
  // 3 x 20 + 5 x 4.
  assert.equal(Number(sqlite(program, 'SELECT Net_cost FROM Trans_a WHERE Trans_type = 5;')), 80);
  assert.equal(sqlite(program, 'SELECT Invoice_id FROM Purchase_a;'), '1');
  await comp('PurchasePost', 'btnClose').click();
  await form('PurchasePost').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});

test('a price offer turned into an order of the branch', async () => {
  sqlite(program, "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (2, 'الفرع', 'Branch');" +
    "INSERT INTO Purchase_Offers_a (Trans_id, Trans_date, Vendor_ID, Deleted, Posted) VALUES (3, 20240101, 1, 0, 0);" +
    'INSERT INTO Purchase_Offers_b (Trans_id, Row_id, Item_id, Unit_id, Unit_qty, Qty, Bonus_Qty, Cost, Disc_a, ' +
    "Deleted, Posted) VALUES (3, 1, 'A1', 2, 12, 4, 1, 10, 1.5, 0, 0);");
  await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnOfferToOrder').click();
  await form('PurchaseOfferPosttoOrder').waitFor();
  await comp('PurchaseOfferPosttoOrder', 'G').locator('.k-tr[data-row="0"]').click();
  await comp('PurchaseOfferPosttoOrder', 'btnPost').click();
  assert.equal(await answer('Yes'), 'Will post offer no. (3) to a purchase order');
  await form('UniFormSelectStore').waitFor();
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="1"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
  assert.equal(await takeMessage(), 'Purchase offer posted to purchase order no. (2)');
  assert.equal(sqlite(program,
    "SELECT Store_id || ':' || Qty || ':' || Cost FROM Purchase_b WHERE Trans_Type = 1 AND Trans_id = 2;"),
  '2:4.0:8.5');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
