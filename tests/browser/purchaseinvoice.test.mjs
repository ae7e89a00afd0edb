// The purchase invoice in headless Chromium on the real program: a buyer opens the
// purchase invoice, types the vendor's code, scans an item, takes it in boxes with a bonus
// box, a first discount, a batch and an expiry, saves the line and fixes the purchase
// price; types the amount paid, which becomes the payment voucher, opens that voucher and
// prints the invoice as PDF. Then goes to the invoice through the vendor bill search,
// which lists nothing until a criterion is typed and never a sale or a sales return.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync } from 'node:fs';
import { join } from 'node:path';
import { startProgramPage, formsOn, logInAsNewAdministrator, sqlite, root, expectBooksBalance } from './harness.mjs';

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

const inv = (name) => comp('PurchaseInvoice', name);
const cell = (row, field) => gridCell('PurchaseInvoice', row, field);
const cellText = (row, field) =>
  page.waitForFunction(
    ([r, f]) => document.querySelector(
      `[data-form-name="PurchaseInvoice"] [data-name="G"] .k-tr[data-row="${r}"] .k-td[data-field="${f}"]`)?.textContent,
    [row, field]);
const typeInto = async (row, field, text) => {
  await cell(row, field).click();
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
};

test('a purchase of boxes with a bonus and a discount, paid in part and printed', async () => {
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  await logInAsNewAdministrator(page, program);
  sqlite(program, "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece'), (2, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Use_date) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 0, 1);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3), ('A1', 2, 12, 20, 36);" +
    "INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES " +
    "('A1', 2, 5, 20301231, 20, 36);" +
    "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('A1', '6220001');" +
    "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES " +
    "(1, 'V100', 'شركة الدواء', 'Drug company', 1);" +
    // Money put into the main cash box this month, which a payment takes out: the deposit
    // voucher and the ledger month it moved.
    'INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Debits, Credits, Pay_mode, Deleted, Posted) VALUES ' +
    "(3, 1, CAST(strftime('%Y%m%d', 'now', 'localtime') AS INTEGER), 0, 1000, 0, 0, 0);" +
    'INSERT INTO Cash_ledger (Year_id, Month_id, Start_debits, Start_credits, Trans_debits, Trans_credits, ' +
    "End_debits, End_credits) VALUES (CAST(strftime('%Y', 'now', 'localtime') AS INTEGER), " +
    "CAST(strftime('%m', 'now', 'localtime') AS INTEGER), 0, 0, 1000, 0, 1000, 0);");

  await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnPurchaseInvoice').click();
  await form('PurchaseInvoice').waitFor();

  // A first invoice on the empty list, for the vendor typed by code.
  await inv('btnAdd_db1').click();
  await input('PurchaseInvoice', 'xVendor_Code').fill('V100');
  await input('PurchaseInvoice', 'xVendor_Code').press('Tab');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseInvoice"] [data-name="lblVendor_name"]')?.textContent
      === 'Drug company');

  // The barcode scanned, the box unit, 3 boxes and 1 free, 10 % off, batch and expiry.
  await inv('G').click();
  await page.keyboard.press('F4');
  await cell(0, 'Item_id').waitFor();
  await typeInto(0, 'Item_id', '6220001');
  await page.waitForFunction(
    () => document.querySelector(
      '[data-form-name="PurchaseInvoice"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="Item_id"]')
      ?.textContent === 'A1');
  await typeInto(0, 'Unit_id', '2');
  await cellText(0, 'UnitName');
  await typeInto(0, 'Qty', '3');
  await typeInto(0, 'Bonus_Qty', '1');
  await typeInto(0, 'Disc_b', '10');
  await typeInto(0, 'Batch_id', '5');
  await typeInto(0, 'Exp_date', '20301231');
  await page.keyboard.press('F12');

  // The new purchase price differs from the batch's: the buyer fixes it.
  const box = page.locator('.k-dialog');
  await box.waitFor();
  assert.equal(await box.locator('.k-dialog-text').textContent(), 'Fix purchase price(A1)');
  await box.getByRole('button', { name: 'Yes' }).click();
  await box.waitFor({ state: 'detached' });
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseInvoice"] [data-name="edtNet_cost"] input')?.value === '97.20');
  assert.equal(sqlite(program, "SELECT Batch_id || ':' || Exp_date || ':' || Qty_in FROM Items_stock;"), '5:20301231:48.0');
  assert.equal(sqlite(program, "SELECT Purch_Price FROM Items_prices WHERE Item_id = 'A1';"), '32.4');
  assert.equal(Number(sqlite(program, 'SELECT Credits - Debits FROM Vendors WHERE Vendor_id = 1;')), 97.2);

  // The amount paid becomes the invoice's payment voucher.
  await input('PurchaseInvoice', 'edtAmount').fill('50');
  await input('PurchaseInvoice', 'edtAmount').press('Tab');
  await inv('btnSave_db1').click();
  await inv('btnEditVoucher').waitFor({ state: 'visible' });
  assert.equal(await inv('lblRemainder').textContent(), '47.20');
  assert.equal(sqlite(program, 'SELECT Trans_type || ":" || Debits || ":" || Source_id FROM Vouchers WHERE Trans_type <> 3;'), '6:50.0:1');
  assert.equal(Number(sqlite(program, 'SELECT Credits - Debits FROM Vendors WHERE Vendor_id = 1;')), 47.2);
  assert.equal(Number(sqlite(program, 'SELECT End_debits - End_credits FROM Cash_ledger;')), 950);

  // "Edit outlay voucher" shows the payment on the vendor payment screen.
  await inv('btnEditVoucher').click();
  await form('VendorOutlay').waitFor();
  await page.waitForFunction(
    () => Number(document.querySelector('[data-form-name="VendorOutlay"] [data-name="xDebits"] input')?.value) === 50);
  assert.equal(await input('VendorOutlay', 'xSource_id').inputValue(), '1');
  await comp('VendorOutlay', 'btnClose').click();
  await form('VendorOutlay').waitFor({ state: 'detached' });

  // The invoice printed as PDF.
  await inv('btnPrint').click();
  await form('FormUrlView').waitFor();
  await comp('FormUrlView', 'btnClose').click();
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

// Today as the session writes it.
const today = () => {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${two(d.getDate())}-${two(d.getMonth() + 1)}-${d.getFullYear()}`;
};

test('the vendor bill search lists the vendor documents of its criteria only', async () => {
  // The store's other documents of the day: a sale (no vendor) and a sales return (vendor -1),
  // moving no money.
  sqlite(program, 'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Cust_id, Net_cost, ' +
    'Amount, Deleted) SELECT Store_id, 7, 7, Trans_date, NULL, 0, 0, 0, 0 FROM Trans_a WHERE Trans_type = 5 AND ' +
    'Trans_ID = 1 UNION ALL SELECT Store_id, 8, 8, Trans_date, -1, 0, 0, 0, 0 FROM Trans_a WHERE Trans_type = 5 AND ' +
    'Trans_ID = 1;');
  const rows = (n) => page.waitForFunction((want) => document.querySelectorAll(
    '[data-form-name="SelectVendorInvoice"] [data-name="G"] .k-tr[data-row]').length === want, n);
  await inv('btnGoto').click();
  await page.locator('.k-menu').waitFor();
  await page.locator('.k-menu').getByText('Invoice').click();
  await form('SelectVendorInvoice').waitFor();
  await rows(0);
  // The day typed: the purchase of that day, not the sale nor the sales return.
  await input('SelectVendorInvoice', 'edDate').click();
  await page.keyboard.type(today());
  await page.keyboard.press('Tab');
  await rows(1);
  const found = comp('SelectVendorInvoice', 'G').locator('.k-tr[data-row="0"] .k-td[data-field="Trans_id"]');
  assert.equal((await found.textContent()).trim(), '1');
  // Emptied by keyboard, the list is empty again.
  await input('SelectVendorInvoice', 'edDate').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Tab');
  await rows(0);
  await input('SelectVendorInvoice', 'edDate').click();
  await page.keyboard.type(today());
  await page.keyboard.press('Tab');
  await rows(1);
  await comp('SelectVendorInvoice', 'G').locator('.k-tr[data-row="0"]').dblclick();
  await form('SelectVendorInvoice').waitFor({ state: 'detached' });
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseInvoice"] [data-name="edtTrans_id"] input')?.value === '1');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
