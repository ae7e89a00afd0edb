// The buying chain in headless Chromium on the real program: a price request of two items
// asking a vendor; two vendors' offers importing it and pricing its lines; a collection of
// both offers, the dearer quotations removed and the rest turned into purchase orders of
// the chosen store.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, logInAsNewAdministrator, sqlite, expectBooksBalance, untilStored } from './harness.mjs';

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

const cellOf = (formName, grid, row, field) => gridCell(formName, row, field, grid);
const typeInto = async (formName, grid, row, field, text) => {
  await cellOf(formName, grid, row, field).click();
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
};
const openScreen = async (button, name) => {
  await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', button).click();
  await form(name).waitFor();
};
const close = async (name) => {
  await comp(name, 'btnClose').click();
  await form(name).waitFor({ state: 'detached' });
};

// One offer of vendor code: the request imported, its two lines priced.
async function offer(code, costA, costB) {
  const f = 'OfferPurchaseEdit';
  await input(f, 'xVendor_Code').fill(code);
  await input(f, 'xVendor_Code').press('Tab');
  await comp(f, 'btnImport').click();
  await form('SearchPurchaseOffersRequest').waitFor();
  await comp('SearchPurchaseOffersRequest', 'G').locator('.k-tr[data-row="0"]').click();
  await comp('SearchPurchaseOffersRequest', 'btnOk').click();
  assert.equal(await takeMessage(), 'Import operation completed successfully.1');
  for (const [row, cost] of [[0, costA], [1, costB]]) {
    await typeInto(f, 'G', row, 'Qty', '10');
    await typeInto(f, 'G', row, 'Cost', cost);
    await page.keyboard.press('F12');
  }
  await page.waitForFunction(
    (gross) => document.querySelector('[data-form-name="OfferPurchaseEdit"] [data-name="G"] .k-tr[data-row="1"] ' +
      '.k-td[data-field="Gross"]')?.textContent?.startsWith(gross), String(10 * Number(costB)));
}

test('a request priced by two vendors, collected and turned into orders', async () => {
  await logInAsNewAdministrator(page, program);
  sqlite(program, "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 0), " +
    "('B1', 'شاش', 'Bandage', 1, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3), ('B1', 1, 1, 4, 5);" +
    "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES " +
    "(1, 'V100', 'شركة الدواء', 'Drug company', 1), (2, 'V200', 'شركة الشاش', 'Gauze company', 1);" +
    "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (2, 'الفرع', 'Branch');");

  // The request: two items and the first vendor.
  const r = 'PurchaseOrderPriceRequest';
  await openScreen('btnPriceRequest', r);
  await comp(r, 'G').click();
  await page.keyboard.press('F4');
  await cellOf(r, 'G', 0, 'Item_id').waitFor();
  await typeInto(r, 'G', 0, 'Item_id', 'A1');
  await typeInto(r, 'G', 0, 'Qty', '10');
  await page.keyboard.press('F12');
  await page.keyboard.press('F4');
  await cellOf(r, 'G', 1, 'Item_id').waitFor();
  await typeInto(r, 'G', 1, 'Item_id', 'B1');
  await typeInto(r, 'G', 1, 'Qty', '20');
  await page.keyboard.press('F12');
  await comp(r, 'btnAdd_db3').click();
  await cellOf(r, 'G3', 0, 'Vendor_id').waitFor();
  // The vendor is the one column typed in: its Enter saves the row.
  await typeInto(r, 'G3', 0, 'Vendor_id', '1');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseOrderPriceRequest"] [data-name="btnSave_db3"]')?.disabled === true);
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseOrderPriceRequest"] [data-name="G3"] .k-tr[data-row="0"] ' +
      '.k-td[data-field="VendorName"]')?.textContent === 'Drug company');
  assert.equal(sqlite(program, 'SELECT COUNT(*) FROM Purchase_b_REQ WHERE Trans_id = 1;'), '2');
  await close(r);

  // Two offers: A1 at 5 and 6, B1 at 4 and 3.
  await openScreen('btnPurchaseOffers', 'OfferPurchaseEdit');
  await offer('V100', '5', '4');
  await comp('OfferPurchaseEdit', 'btnAdd_db1').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="OfferPurchaseEdit"] [data-name="G"] .k-tr[data-row="0"]') === null);
  await offer('V200', '6', '3');
  // The line's gross shows before its save ends: the database is asked until it has it.
  await untilStored(page, program, "SELECT GROUP_CONCAT(Item_Cost, ' ') FROM (SELECT Item_Cost FROM Purchase_Offers_b ORDER BY Trans_id, Row_id);",
    '5.0 4.0 6.0 3.0');
  await close('OfferPurchaseEdit');

  // The collection: both offers, the dearer ones gone, orders for the branch.
  const c = 'OfferPurchaseCollect';
  await openScreen('btnOfferCompare', c);
  for (const row of [0, 1]) {
    await comp(c, 'btnAddOffer').click();
    await pickRow('SearchPurchaseOffers', row);
  }
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="OfferPurchaseCollect"] [data-name="G"] .k-tr[data-row="3"]'));
  await comp(c, 'btnDeleteHighest').click();
  await page.waitForFunction(
    () => !document.querySelector('[data-form-name="OfferPurchaseCollect"] [data-name="G"] .k-tr[data-row="2"]'));
  assert.equal(sqlite(program, 'SELECT COUNT(*) FROM Purchase_Offer_Collect_b;'), '2');
  await comp(c, 'btnCreateOrder').click();
  await form('UniFormSelectStore').waitFor();
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="1"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
  assert.equal(await answer('Yes'), 'It will be converted to purchase order');
  assert.equal(await takeMessage(), 'Convert completed to purchase orders number :\r\n(1 )(2 )');
  assert.equal(sqlite(program, "SELECT GROUP_CONCAT(Store_id || ':' || Vendor_id || ':' || Item_id, ' ') FROM " +
    '(SELECT a.Store_id, a.Vendor_id, b.Item_id FROM Purchase_a a JOIN Purchase_b b ON b.Trans_id = a.Trans_id ' +
    'AND b.Trans_Type = a.Trans_Type AND b.Store_id = a.Store_id ORDER BY a.Trans_id);'), '2:1:A1 2:2:B1');
  await close(c);
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
