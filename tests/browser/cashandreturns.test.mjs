// Money typed in headless Chromium on the real program as a pharmacy types it: the sales tax
// set in the options, a cash invoice of a VAT item by the hundred at a price of four
// decimals beside an item without VAT, paid; then a purchase of Bandage into a new batch at
// a typed cost, the totals rounding switched on afterwards, and the purchase sent back in
// two returns: each return credits its share of what the invoice charged, never today's
// rounded figure, and the vendor ends where the invoice found him. Last, a batch number typed
// into a cash invoice's batch cell: one the store has takes its expiry and price as the
// batch picker's choice does, one it has not is refused naming it. The screens, the stored
// rows and the books check agree.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync } from 'node:fs';
import { join } from 'node:path';
import { startProgramPage, formsOn, logInAsNewAdministrator, sqlite, untilStored, expectBooksBalance, stockInByHand, root } from './harness.mjs';

let program, browser, page;
let form, comp, input, gridCell, cellShows, pickRow;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, cell: gridCell, cellShows, pickRow } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  await logInAsNewAdministrator(page, program);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const typeInto = async (formName, row, field, text) => {
  await gridCell(formName, row, field).click();
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
};
// A money box shows the amount (whatever decimals it shows it with).
const boxShows = (formName, name, amount) =>
  page.waitForFunction(
    ([f, n, a]) => {
      const v = document.querySelector(`[data-form-name="${f}"] [data-name="${n}"] input`)?.value;
      return v !== undefined && v !== '' && Number(v.replace(/,/g, '')) === a;
    },
    [formName, name, amount]);
const openOptions = async () => {
  await comp('MainForm', 'btnTools').click();
  await comp('MainForm', 'btnOptions').waitFor({ state: 'visible' });
  await comp('MainForm', 'btnOptions').click();
  await form('GeneralOptions').waitFor();
};
const vendorOwed = () =>
  Number(sqlite(program, 'SELECT SUM(Trans_credits) - SUM(Trans_debits) FROM Vendors_ledger WHERE Vendor_id = 1;'));

test('a cash invoice charges the VAT of its VAT item and is paid whole', async () => {
  // 5 % sales tax, typed in the options.
  await openOptions();
  await input('GeneralOptions', 'txtSalesTax').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('5');
  await comp('GeneralOptions', 'btnOk').click();
  await form('GeneralOptions').waitFor({ state: 'detached' });
  await untilStored(page, program, 'SELECT COUNT(*) FROM Settings WHERE Setting_id = 252 AND ' +
    'CAST(Setting_value AS REAL) = 5;', '1');
  sqlite(program, "INSERT OR IGNORE INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT) VALUES ('S1', 'أموكسيل', 'Amoxil', 1, 1), " +
    "('G1', 'شاش', 'Gauze', 1, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('S1', 1, 1, 2, 2.5), ('G1', 1, 1, 1, 1.25);" +
    "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES " +
    "(0, '0', 'عميل نقدي', 'Sales Cash Customer', 1);");
  stockInByHand(program, [{ item: 'S1', qty: 500 }, { item: 'G1', qty: 50 }]);

  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesCashInvoice').click();
  await form('SalesCashInvoice').waitFor();
  // 120 strips of Amoxil at 2.4875: goods 298.50, VAT 5 % 14.925, charged 14.93.
  await comp('SalesCashInvoice', 'G').click();
  await page.keyboard.press('F4');
  await gridCell('SalesCashInvoice', 0, 'Item_id').waitFor();
  await typeInto('SalesCashInvoice', 0, 'Item_id', 'S1');
  await typeInto('SalesCashInvoice', 0, 'Qty', '120');
  await typeInto('SalesCashInvoice', 0, 'Price', '2.4875');
  await page.keyboard.press('F12');
  await boxShows('SalesCashInvoice', 'edtTaxAmount', 14.93);
  // 10 pieces of Gauze at 1.25 less 10 %: 11.25 without VAT.
  await comp('SalesCashInvoice', 'G').click();
  await page.keyboard.press('F4');
  await gridCell('SalesCashInvoice', 1, 'Item_id').waitFor();
  await typeInto('SalesCashInvoice', 1, 'Item_id', 'G1');
  await typeInto('SalesCashInvoice', 1, 'Qty', '10');
  await typeInto('SalesCashInvoice', 1, 'Disc_b', '10');
  await page.keyboard.press('F12');
  await boxShows('SalesCashInvoice', 'edtNet_cost', 324.68);
  await boxShows('SalesCashInvoice', 'edtTaxAmount', 14.93);
  await boxShows('SalesCashInvoice', 'edtItems_cost', 309.75);
  assert.equal(sqlite(program, 'SELECT Items_cost || " " || TaxAmount || " " || Net_cost FROM Trans_a WHERE ' +
    'Trans_type = 7;'), '309.75 14.93 324.68');
  assert.equal(sqlite(program, "SELECT Price || ' ' || TaxPercent FROM Trans_b WHERE Trans_type = 7 AND Item_id = 'S1';"),
    '2.4875 5.0');
  // Pay: the receipt voucher and the cash box take the whole net, VAT included; the
  // collecting receipt prints.
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  await comp('SalesCashInvoice', 'btnPay').click();
  await form('FormUrlView').waitFor();
  await comp('FormUrlView', 'btnClose').click();
  await untilStored(page, program, 'SELECT Credits FROM Vouchers WHERE Trans_type = 0 AND Source_type = 7;', '324.68');
  assert.equal(Number(sqlite(program, 'SELECT SUM(Trans_debits) - SUM(Trans_credits) FROM Cash_ledger;')), 324.68);
  assert.equal(Number(sqlite(program, 'SELECT SUM(Trans_debits) - SUM(Trans_credits) FROM Cust_ledger;')), 0);
  await comp('SalesCashInvoice', 'btnClose').click();
  await form('SalesCashInvoice').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('a purchase returned in two parts after the totals rounding was switched on', async () => {
  sqlite(program, "INSERT OR IGNORE INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Use_date) VALUES ('B1', 'رباط', 'Bandage', 1, 0, 1);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('B1', 1, 1, 4, 6);" +
    "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES " +
    "(1, 'V100', 'شركة الدواء', 'Drug company', 1);");

  // Ten pieces of Bandage bought at 3.53 into a new batch: 35.30 owed to the vendor.
  await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnPurchaseInvoice').click();
  await form('PurchaseInvoice').waitFor();
  await comp('PurchaseInvoice', 'btnAdd_db1').click();
  await input('PurchaseInvoice', 'xVendor_Code').fill('V100');
  await input('PurchaseInvoice', 'xVendor_Code').press('Tab');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseInvoice"] [data-name="lblVendor_name"]')?.textContent
      === 'Drug company');
  await comp('PurchaseInvoice', 'G').click();
  await page.keyboard.press('F4');
  await gridCell('PurchaseInvoice', 0, 'Item_id').waitFor();
  await typeInto('PurchaseInvoice', 0, 'Item_id', 'B1');
  await typeInto('PurchaseInvoice', 0, 'Qty', '10');
  await typeInto('PurchaseInvoice', 0, 'Cost', '3.53');
  await typeInto('PurchaseInvoice', 0, 'Batch_id', '7');
  await typeInto('PurchaseInvoice', 0, 'Exp_date', '20301231');
  await page.keyboard.press('F12');
  await boxShows('PurchaseInvoice', 'edtNet_cost', 35.3);
  // The new batch's price is the item's last cost: the unit takes it without a question.
  await untilStored(page, program, "SELECT Cost FROM Items_units WHERE Item_id = 'B1';", '3.53');
  assert.equal(await page.locator('.k-dialog').count(), 0);
  assert.equal(sqlite(program, "SELECT Purch_Price FROM Items_prices WHERE Item_id = 'B1' AND Batch_ID = 7;"), '3.53');
  assert.equal(vendorOwed(), 35.3);
  await comp('PurchaseInvoice', 'btnClose').click();
  await form('PurchaseInvoice').waitFor({ state: 'detached' });

  // The totals rounding to a whole number switched on in the options.
  await openOptions();
  await comp('GeneralOptions', 'cbUseApproximateTotal').click();
  await comp('GeneralOptions', 'TotalApproxmation').click();
  await comp('GeneralOptions', 'btnOk').click();
  await form('GeneralOptions').waitFor({ state: 'detached' });
  await untilStored(page, program, "SELECT COUNT(*) FROM Settings WHERE Setting_id = 163 AND Setting_value = 'True';",
    '1');

  // Four pieces go back: 14.12, not a rounded 14; then the other six: 21.18, not 21.
  const returnPieces = async (qty, net) => {
    await comp('MainForm', 'btnPurchases').click();
    await comp('MainForm', 'btnPurchaseReject').click();
    await form('PurchaseReject').waitFor();
    await comp('PurchaseReject', 'edtPurch_Rej_InvID').locator('.k-side').click();
    await pickRow('UniFormVendorInvoice', 0);
    await page.waitForFunction(
      () => document.querySelector('[data-form-name="PurchaseReject"] [data-name="lblVendor"]')?.textContent
        .includes('Drug company'));
    await comp('PurchaseReject', 'btnSave_db1').click();
    await comp('PurchaseReject', 'G').click();
    await page.keyboard.press('F4');
    await pickRow('PurchaseSelectItem', 0);
    await page.waitForFunction(
      () => document.querySelector(
        '[data-form-name="PurchaseReject"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="Item_id"]')
        ?.textContent === 'B1');
    await typeInto('PurchaseReject', 0, 'Qty', String(qty));
    await page.keyboard.press('F12');
    await boxShows('PurchaseReject', 'edtNet_cost', net);
    await comp('PurchaseReject', 'btnClose').click();
    await form('PurchaseReject').waitFor({ state: 'detached' });
  };
  await returnPieces(4, 14.12);
  assert.equal(vendorOwed(), 21.18);
  await returnPieces(6, 21.18);
  assert.equal(sqlite(program, 'SELECT group_concat(Net_cost, \' \') FROM (SELECT Net_cost FROM Trans_a ' +
    'WHERE Trans_type = 6 ORDER BY Trans_ID);'), '14.12 21.18');
  assert.equal(Number(sqlite(program, 'SELECT Net_cost - Amount FROM Trans_a WHERE Trans_type = 5;')), 0);
  assert.equal(vendorOwed(), 0);
  assert.equal(sqlite(program, "SELECT Qty_in - Qty_out FROM Items_stock WHERE Item_id = 'B1';"), '0.0');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('a batch number typed on a cash invoice takes its expiry, and one the store lacks is refused', async () => {
  // Eye drops kept by batch: 30 of batch 31 (to 31 January 2028, sold at 9.50) and 10 of
  // batch 32, received on a stock-in voucher so the books add up to their documents.
  sqlite(program, "INSERT OR IGNORE INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Use_date) VALUES ('E1', 'قطرة', 'Eye drops', 1, 0, 1);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('E1', 1, 1, 5, 8);" +
    "INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES " +
    "('E1', 1, 31, 20280131, 5, 9.5);" +
    "INSERT OR IGNORE INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES " +
    "(0, '0', 'عميل نقدي', 'Sales Cash Customer', 1);" +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted, Posted, Postponed) ' +
    'VALUES (1, 1, 2, 20240101, 0, 0, 0);' +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Trans_date, Item_id, Batch_id, Exp_date, Unit_id, ' +
    "Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES (1, 1, 2, 1, 20240101, 'E1', 31, 20280131, 1, 1, 30, 30, 0, 0), " +
    "(1, 1, 2, 2, 20240101, 'E1', 32, 20290228, 1, 1, 10, 10, 0, 0);" +
    'INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES ' +
    "(1, 'E1', 31, 20280131, 30, 0), (1, 'E1', 32, 20290228, 10, 0);" +
    'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) ' +
    "VALUES (1, 'E1', 2024, 1, 0, 40, 0, 40);");
  const typeCell = async (row, field, text) => {
    await gridCell('SalesCashInvoice', row, field).click();
    await page.keyboard.press('Control+A');
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
  };

  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesCashInvoice').click();
  await form('SalesCashInvoice').waitFor();
  await comp('SalesCashInvoice', 'G').click();
  await page.keyboard.press('F4');
  await gridCell('SalesCashInvoice', 0, 'Item_id').waitFor();
  await typeCell(0, 'Item_id', 'E1');
  await cellShows('SalesCashInvoice', 0, 'ItemName', 'Eye drops');

  // A batch the store has not: refused naming it, the typing kept in its cell.
  await typeCell(0, 'Batch_id', '99');
  const box = page.locator('.k-dialog');
  await box.waitFor();
  assert.equal(await box.locator('.k-dialog-text').textContent(),
    'There is no batch 99 of item E1 in this store. Type a batch the item has here, or press Space in the batch ' +
    'cell to choose one.');
  await box.locator('button').first().click();
  await box.waitFor({ state: 'detached' });
  await cellShows('SalesCashInvoice', 0, 'Batch_id', '99');
  assert.equal(await gridCell('SalesCashInvoice', 0, 'Exp_datestr').textContent(), '');
  assert.equal(sqlite(program, "SELECT COUNT(*) FROM Trans_b WHERE Item_id = 'E1' AND Trans_type = 7;"), '0');

  // Mended to batch 31: its expiry shows in the session's date format (day-month-year) and
  // its price is taken, as choosing it in the picker does; three pieces are saved out of it.
  await typeCell(0, 'Batch_id', '31');
  await cellShows('SalesCashInvoice', 0, 'Exp_datestr', '31-01-2028');
  await cellShows('SalesCashInvoice', 0, 'Price', '9.50');
  await typeCell(0, 'Qty', '3');
  await page.keyboard.press('F12');
  await untilStored(page, program, "SELECT Batch_id || ':' || Exp_date || ':' || Qty_out || ':' || Price FROM Trans_b " +
    "WHERE Trans_type = 7 AND Item_id = 'E1';", '31:20280131:3.0:9.5');
  assert.equal(sqlite(program, "SELECT group_concat(Batch_id || ':' || Exp_date || ':' || (Qty_in - Qty_out), ' ') " +
    "FROM (SELECT * FROM Items_stock WHERE Item_id = 'E1' ORDER BY Batch_id);"), '31:20280131:27.0 32:20290228:10.0');
  await boxShows('SalesCashInvoice', 'edtNet_cost', 28.5);
  await comp('SalesCashInvoice', 'btnClose').click();
  await form('SalesCashInvoice').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
