// The whole buying chain in headless Chromium on the real program, typed as a buyer types:
// a lacking list, its collection into a price request, the request sent to two vendors,
// both vendors' offers (one with a line discount, a header discount and an extra cost), their
// comparison with the dearer quotations removed, the orders it makes (each with what its
// offer's header discount gave and its extra cost charged for the lines it took), the first
// order posted into a purchase invoice that charges both, whose line
// then gets its batch and expiry (typed in the session's date form), and part of that
// line sent back to the vendor. Each step's stock, vendor balance and invoice net are read
// in the database; the books agree with their documents at the end.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startProgramPage, formsOn, firstAdminLogin, sqlite, expectBooksBalance, untilStored
} from './harness.mjs';

let program, browser, page;
let form, comp, input, takeMessage, answer, gridCell, pickRow;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage, answer, cell: gridCell, pickRow } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const typeInto = async (formName, row, field, text, grid = 'G') => {
  await gridCell(formName, row, field, grid).click();
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
};
const number = (sql) => Number(sqlite(program, sql));
const vendorBalance = (id) => number(`SELECT COALESCE(Credits, 0) - COALESCE(Debits, 0) FROM Vendors WHERE Vendor_id = ${id};`);
const stock = (item) => sqlite(program, "SELECT GROUP_CONCAT(Batch_id || ':' || Exp_date || ':' || (Qty_in - Qty_out), ' ') " +
  `FROM (SELECT * FROM Items_stock WHERE Item_id = '${item}' AND Qty_in - Qty_out <> 0 ORDER BY Batch_id);`);
const openScreen = async (button, name) => {
  if (!(await comp('MainForm', button).isVisible())) await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', button).click();
  await form(name).waitFor();
};
const close = async (name) => {
  await comp(name, 'btnClose').click();
  await form(name).waitFor({ state: 'detached' });
};

// One vendor's offer answering the request: its lines priced, the first one discounted,
// and the whole offer given a header discount and an extra cost when they are named.
async function offer(code, costA, discA, costB, headerDisc = '', extra = '') {
  const f = 'OfferPurchaseEdit';
  await input(f, 'xVendor_Code').fill(code);
  await input(f, 'xVendor_Code').press('Tab');
  await comp(f, 'btnImport').click();
  await form('SearchPurchaseOffersRequest').waitFor();
  await comp('SearchPurchaseOffersRequest', 'G').locator('.k-tr[data-row="0"]').click();
  await comp('SearchPurchaseOffersRequest', 'btnOk').click();
  assert.equal(await takeMessage(), 'Import operation completed successfully.1');
  // The vendor quotes for the quantities asked.
  for (const [row, qty, cost, disc] of [[0, '10', costA, discA], [1, '20', costB, '']]) {
    await typeInto(f, row, 'Qty', qty);
    await typeInto(f, row, 'Cost', cost);
    if (disc) await typeInto(f, row, 'Disc_a', disc);
    await page.keyboard.press('F12');
  }
  if (headerDisc) {
    await untilStored(page, program, 'SELECT COUNT(*) FROM Purchase_Offers_b WHERE Item_Cost > 0 AND Trans_id = ' +
      '(SELECT MAX(Trans_id) FROM Purchase_Offers_a);', '2');
    await input(f, 'edtDisc_a').click();
    await page.keyboard.type(headerDisc);
    await page.keyboard.press('Tab');
    if (extra) {
      await input(f, 'edtExtra_cost').click();
      await page.keyboard.type(extra);
      await page.keyboard.press('Tab');
    }
    await comp(f, 'btnSave_db1').click();
    await untilStored(page, program, 'SELECT Disc_a FROM Purchase_Offers_a WHERE Trans_id = ' +
      '(SELECT MAX(Trans_id) FROM Purchase_Offers_a);', String(Number(headerDisc)));
    if (extra) {
      await untilStored(page, program, 'SELECT Extra_cost FROM Purchase_Offers_a WHERE Trans_id = ' +
        '(SELECT MAX(Trans_id) FROM Purchase_Offers_a);', String(Number(extra)));
    }
  }
}

test('lacking list to purchase return, every figure in the database', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  // Goods with VAT at 15 %, as the company's settings say from the first login.
  sqlite(program, "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    "DELETE FROM Settings WHERE Setting_id = 252;" +
    "INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES (252, 'SalesTax', '15', 0, 0);" +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Use_date) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 1, 1), " +
    "('B1', 'شاش', 'Bandage', 1, 0, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 8), ('B1', 1, 1, 4, 9);" +
    "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES " +
    "(1, 'V100', 'شركة الدواء', 'Drug company', 1), (2, 'V200', 'شركة الشاش', 'Gauze company', 1);");
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  // The lacking list of the main store: 10 of A1 and 20 of B1.
  const l = 'PurchaseItemsLacking';
  await openScreen('btnItemsLacking', l);
  await input(l, 'edtStore_id').fill('1');
  await input(l, 'edtStore_id').press('Tab');
  await comp(l, 'G').click();
  for (const [row, item, qty] of [[0, 'A1', '10'], [1, 'B1', '20']]) {
    await page.keyboard.press('F4');
    await gridCell(l, row, 'Item_id').waitFor();
    await typeInto(l, row, 'Item_id', item);
    await typeInto(l, row, 'Qty', qty);
    await page.keyboard.press('F12');
    await untilStored(page, program, 'SELECT COUNT(*) FROM Purchase_b WHERE Trans_Type = 2;', String(row + 1));
  }
  await close(l);

  // Collected into the price request of the main store.
  const c = 'CollectImportPurchase';
  await openScreen('btnCollectLacking', c);
  await comp(c, 'btnImportLacking').click();
  await form('SelectLackingItems').waitFor();
  await comp('SelectLackingItems', 'G').locator('.k-tr[data-row="0"]').click();
  await comp('SelectLackingItems', 'btnOk').click();
  assert.equal(await takeMessage(), 'Process Done ');
  await comp(c, 'btnCollect').click();
  await form('UniFormSelectStore').waitFor();
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  assert.equal(await takeMessage(), 'Collection completed at Purchase price offer request number : 1');
  assert.equal(sqlite(program, "SELECT GROUP_CONCAT(Item_id || ':' || Qty, ' ') FROM " +
    '(SELECT * FROM Purchase_b_REQ WHERE Trans_id = 1 ORDER BY Item_id);'), 'A1:10.0 B1:20.0');
  await close(c);

  // The request asks both vendors.
  const r = 'PurchaseOrderPriceRequest';
  await openScreen('btnPriceRequest', r);
  // A new request, where one is started, gives way to the collected one.
  if (await comp(r, 'btnCancel_db1').isEnabled()) await comp(r, 'btnCancel_db1').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseOrderPriceRequest"] [data-name="G"] .k-tr[data-row="1"]'));
  for (const [rows, vendor, name] of [[1, '1', 'Drug company'], [2, '2', 'Gauze company']]) {
    await comp(r, 'btnAdd_db3').click();
    await gridCell(r, rows - 1, 'Vendor_id', 'G3').waitFor();
    // The new row is the one without a vendor yet.
    const row = await page.evaluate(() => [...document.querySelectorAll(
      '[data-form-name="PurchaseOrderPriceRequest"] [data-name="G3"] .k-tr[data-row]')]
      .find((tr) => !tr.querySelector('.k-td[data-field="Vendor_id"]')?.textContent.trim())?.dataset.row);
    // The vendor is the one column typed in: its Enter saves the row.
    await typeInto(r, Number(row), 'Vendor_id', vendor, 'G3');
    await page.waitForFunction(
      () => document.querySelector('[data-form-name="PurchaseOrderPriceRequest"] [data-name="btnSave_db3"]')?.disabled === true);
    await page.waitForFunction((n) => [...document.querySelectorAll(
      '[data-form-name="PurchaseOrderPriceRequest"] [data-name="G3"] .k-td[data-field="VendorName"]')]
      .some((td) => td.textContent === n), name);
  }
  await untilStored(page, program, 'SELECT COUNT(*) FROM Purchase_Offers_Vend_Req WHERE Trans_id = 1;', '2');
  await close(r);

  // The offers: A1 at 5 less 0.50 and 6, B1 at 4 and 3; 2.50 off the whole first offer and
  // 3.25 of extra cost on it. Its screen shows 125 - 2.50 + 3.25 = 125.75.
  await openScreen('btnPurchaseOffers', 'OfferPurchaseEdit');
  await offer('V100', '5', '0.5', '4', '2.50', '3.25');
  for (const [box, shown] of [['edtItems_cost', '125.00'], ['edtDisc_a', '2.50'], ['edtExtra_cost', '3.25'],
    ['edtNet_cost', '125.75']])
    await page.waitForFunction(([b, v]) => document.querySelector(
      `[data-form-name="OfferPurchaseEdit"] [data-name="${b}"] input`)?.value === v, [box, shown]);
  await comp('OfferPurchaseEdit', 'btnAdd_db1').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="OfferPurchaseEdit"] [data-name="G"] .k-tr[data-row="0"]') === null);
  await offer('V200', '6', '', '3');
  await untilStored(page, program, "SELECT GROUP_CONCAT(Item_Cost, ' ') FROM (SELECT Item_Cost FROM Purchase_Offers_b ORDER BY Trans_id, Row_id);",
    '4.5 4.0 6.0 3.0');
  // Each offer's header is the sum of its lines: 10 x 4.50 + 20 x 4 = 125 less 2.50 plus
  // 3.25, and 10 x 6 + 20 x 3.
  assert.equal(sqlite(program, "SELECT GROUP_CONCAT(Items_cost || ':' || Disc_a || ':' || Extra_cost || ':' || Net_cost, ' ') FROM " +
    '(SELECT * FROM Purchase_Offers_a ORDER BY Trans_id);'), '125.0:2.5:3.25:125.75 120.0:0.0:0.0:120.0');
  await close('OfferPurchaseEdit');

  // The comparison keeps the cheaper quotation of each item and orders it from its vendor
  // (orders share their numbers with the lacking lists).
  const o = 'OfferPurchaseCollect';
  await openScreen('btnOfferCompare', o);
  for (const row of [0, 1]) {
    await comp(o, 'btnAddOffer').click();
    await pickRow('SearchPurchaseOffers', row);
  }
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="OfferPurchaseCollect"] [data-name="G"] .k-tr[data-row="3"]'));
  await comp(o, 'btnDeleteHighest').click();
  await page.waitForFunction(
    () => !document.querySelector('[data-form-name="OfferPurchaseCollect"] [data-name="G"] .k-tr[data-row="2"]'));
  await comp(o, 'btnCreateOrder').click();
  await form('UniFormSelectStore').waitFor();
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
  assert.equal(await answer('Yes'), 'It will be converted to purchase order');
  assert.equal(await takeMessage(), 'Convert completed to purchase orders number :\r\n(2 )(3 )');
  // The orders carry the chosen prices, and the first offer's A1 line its shares of the
  // 2.50 and of the 3.25 by what it charges: 2.50 x 45 / 125 = 0.90 and 3.25 x 45 / 125 =
  // 1.17 (B1's 1.60 and 2.08 went with its line).
  assert.equal(sqlite(program, "SELECT GROUP_CONCAT(Vendor_id || ':' || Item_id || ':' || Qty || ':' || Cost || ':' || " +
    "Offer_disc || ':' || Offer_extra, ' ') FROM (SELECT a.Vendor_id, b.Item_id, b.Qty, b.Cost, b.Offer_disc, " +
    'b.Offer_extra FROM Purchase_a a JOIN ' +
    'Purchase_b b ON b.Trans_id = a.Trans_id AND b.Trans_Type = a.Trans_Type AND b.Store_id = a.Store_id ' +
    'WHERE a.Trans_Type = 1 ORDER BY a.Trans_id);'),
  '1:A1:10.0:4.5:0.9:1.17 2:B1:20.0:3.0:0.0:0.0');
  await close(o);

  // The first order posted into purchase invoice 1: 10 x 4.50 = 45 less the offer's 0.90,
  // 15 % VAT on the 44.10 left is 6.615, 6.62, and the offer's 1.17 of extra cost without
  // VAT: 44.10 + 6.62 + 1.17 = 51.89.
  await openScreen('btnPurchasePost', 'PurchasePost');
  await comp('PurchasePost', 'G').locator('.k-tr[data-row="0"]').click();
  await comp('PurchasePost', 'btnPost').click();
  assert.equal(await answer('Yes'), 'Will post Order no. (2) to invoice');
  const prompt = page.locator('.k-dialog');
  await prompt.waitFor();
  await prompt.locator('input').fill('55');
  await prompt.getByRole('button', { name: 'OK' }).click();
  assert.equal(await takeMessage(), 'Purchase order posted to invoice no. (1)');
  await close('PurchasePost');
  const invoiceNet = 'SELECT Net_cost FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 1;';
  assert.equal(sqlite(program, "SELECT Disc_a || ' ' || ROUND(TaxAmount, 2) || ' ' || Extra_cost FROM Trans_a " +
    'WHERE Trans_type = 5 AND Trans_ID = 1;'), '0.9 6.62 1.17');
  assert.equal(number(invoiceNet), 51.89);
  assert.equal(vendorBalance(1), 51.89);
  assert.equal(stock('A1'), '0:0:10.0');

  // The buyer gives the line its batch and expiry: the cost, the net and the balance stay.
  const p = 'PurchaseInvoice';
  await openScreen('btnPurchaseInvoice', p);
  if (await comp(p, 'btnCancel_db1').isEnabled()) await comp(p, 'btnCancel_db1').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseInvoice"] [data-name="edtTrans_id"] input')?.value === '1');
  await typeInto(p, 0, 'Batch_id', '7');
  await typeInto(p, 0, 'Exp_date', '31/12/2030');
  await page.keyboard.press('F12');
  await untilStored(page, program, "SELECT Batch_id || ':' || Exp_date FROM Trans_b WHERE Trans_type = 5 AND Trans_id = 1;", '7:20301231');
  // The new batch's price is the item's last cost: the unit takes it without a question, and
  // its sales price stays.
  assert.equal(sqlite(program, "SELECT Cost || ' ' || Price FROM Items_units WHERE Item_id = 'A1';"), '4.5 8.0');
  assert.equal(await page.locator('.k-dialog').count(), 0);
  assert.equal(number(invoiceNet), 51.89);
  assert.equal(number("SELECT Cost FROM Trans_b WHERE Trans_type = 5 AND Trans_id = 1;"), 4.5);
  assert.equal(vendorBalance(1), 51.89);
  assert.equal(stock('A1'), '7:20301231:10.0');
  for (const [box, shown] of [['edtDisc_a', '0.90'], ['edtTaxAmount', '6.62'], ['edtExtra_cost', '1.17'],
    ['edtNet_cost', '51.89']])
    await page.waitForFunction(([b, v]) => document.querySelector(
      `[data-form-name="PurchaseInvoice"] [data-name="${b}"] input`)?.value === v, [box, shown]);
  await close(p);

  // 4 of the 10 go back: 4 x 4.50 = 18 less 4/10 of the 0.90 (0.36), and VAT 15 % of the
  // 17.64 left, 2.646, 2.65 (4/10 of the invoice's 6.62 is 2.648, 2.65 too): 20.29 off what
  // the vendor is owed, 51.89 - 20.29 = 31.60 (the extra cost comes back only with the
  // return that completes the invoice).
  const j = 'PurchaseReject';
  await openScreen('btnPurchaseReject', j);
  await comp(j, 'edtPurch_Rej_InvID').locator('.k-side').click();
  await pickRow('UniFormVendorInvoice', 0);
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseReject"] [data-name="lblVendor"]')?.textContent
      .includes('Drug company'));
  await comp(j, 'btnSave_db1').click();
  await comp(j, 'G').click();
  await page.keyboard.press('F4');
  await pickRow('PurchaseSelectItem', 0);
  await gridCell(j, 0, 'Qty').click();
  await page.keyboard.type('4');
  await page.keyboard.press('Enter');
  await page.keyboard.press('F12');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseReject"] [data-name="edtNet_cost"] input')?.value === '20.29');
  assert.equal(number('SELECT Net_cost FROM Trans_a WHERE Trans_type = 6;'), 20.29);
  assert.equal(stock('A1'), '7:20301231:6.0');
  assert.equal(vendorBalance(1), 31.6);
  assert.equal(number(invoiceNet), 51.89);
  assert.equal(number('SELECT Amount FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 1;'), 20.29);
  await close(j);

  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});
