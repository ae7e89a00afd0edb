// Everything a screen offers, by keyboard alone, in the real program, in English and then in
// Arabic: a vendor, an item's details, a stocktaking sheet and a transfer started, saved and
// closed with Tab, Shift+Tab, Enter, Space, Escape and Alt+X; a report run with F12 takes
// the keys and gives them back to its criteria when Escape closes it; Escape gives up a
// vendor number the purchase refused; and at 1024x768 the codes and names a person reads on
// the purchase and sales invoices to know they chose right are shown whole.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync } from 'node:fs';
import { join } from 'node:path';
import {
  startProgramPage, formsOn, keysOn, logInAsNewAdministrator, logInAgainInArabic, sqlite, untilStored, root,
  stockInByHand, expectBooksBalance, answered,
} from './harness.mjs';

let program, browser, page;
let form, comp, input;
let focused, tabTo, keyboardIn, openFromPanel;
const pageErrors = [];

const vendorName = { en: 'Shifa Drug Company for Medical Supplies', ar: 'شركة الشفاء للأدوية والمستلزمات الطبية' };
const customerName = { en: 'Nour clinic for family and child medicine', ar: 'عيادة النور لطب الأسرة والأطفال' };
const itemName = { en: 'Panadol 500', ar: 'بانادول ٥٠٠' };

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input } = formsOn(page));
  ({ focused, tabTo, keyboardIn, openFromPanel } = keysOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  await logInAsNewAdministrator(page, program);
  sqlite(program, "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (2, 'الفرع', 'Branch');" +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box');" +
    "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES " +
    `(1, 'SH1', '${vendorName.ar}', '${vendorName.en}', 1);` +
    "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES " +
    `(1, 'C100', '${customerName.ar}', '${customerName.en}');` +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Use_date) VALUES " +
    `('PAN500', '${itemName.ar}', '${itemName.en}', 1, 0, 0);` +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('PAN500', 1, 1, 2, 3);");
  stockInByHand(program, [{ item: 'PAN500', qty: 20 }]);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const enabled = (formName, name) => page.locator(`.k-form[data-form-name="${formName}"] [data-name="${name}"]:enabled`).waitFor();

// A window that opens with no record started has one started by its Add (New) button, which
// lies before the boxes: Shift+Tab reaches it and Enter presses it.
async function startRecord(formName, add, save) {
  await answered(page);
  if (!(await comp(formName, save).isDisabled())) return;
  await tabTo(formName, add, { back: true });
  await page.keyboard.press('Enter');
  await enabled(formName, save);
}

const count = (sql) => Number(sqlite(program, sql));

for (const lang of ['en', 'ar']) {
  const ar = lang === 'ar';

  test(`${lang}: a vendor and an item's details are started, saved and closed by keyboard alone`, async () => {
    if (ar) await logInAgainInArabic(page);
    const name = ar ? 'شركة النيل' : 'Nile Pharma';
    await openFromPanel('btnSetupData', 'btnVendors', 'VendorEdit');
    await startRecord('VendorEdit', 'btnAdd', 'btnSave');
    await tabTo('VendorEdit', 'xVendor_name');
    await page.keyboard.type(name);
    await tabTo('VendorEdit', 'xPhone_1');
    await page.keyboard.type('0223456789');
    // Save lies after the last box, round past the window's end.
    await tabTo('VendorEdit', 'btnSave');
    await page.keyboard.press('Enter');
    await untilStored(page, program, `SELECT COUNT(*) FROM Vendors WHERE Vendor_name = '${name}' AND Phone_1 = '0223456789'`, '1');
    await page.keyboard.press('Escape');
    await form('VendorEdit').waitFor({ state: 'detached' });

    const code = ar ? 'KB2' : 'KB1';
    await openFromPanel('btnSetupData', 'btnItems', 'ItemEdit');
    await startRecord('ItemEdit', 'btnAdd', 'btnSave');
    await tabTo('ItemEdit', 'xItem_id');
    await page.keyboard.type(code);
    await tabTo('ItemEdit', 'xName_e');
    await page.keyboard.type(ar ? 'Vitamin D' : 'Vitamin C');
    await tabTo('ItemEdit', 'xUnit_id');
    await page.keyboard.type('1');
    await tabTo('ItemEdit', 'btnSave', { back: true });
    await page.keyboard.press(' ');
    await untilStored(page, program, `SELECT COUNT(*) FROM Items WHERE Item_id = '${code}' AND Unit_id = 1`, '1');
    await page.keyboard.press('Alt+X');
    await form('ItemEdit').waitFor({ state: 'detached' });
  });

  test(`${lang}: a stocktaking sheet and a transfer are saved and closed by keyboard alone`, async () => {
    const sheets = count('SELECT COUNT(*) FROM Stock_a');
    await openFromPanel('btnItemsPanel', 'btnStockTaking', 'StockTaking');
    await tabTo('StockTaking', 'btnSave_db1', { back: true });
    await page.keyboard.press('Enter');
    await untilStored(page, program, 'SELECT COUNT(*) FROM Stock_a', String(sheets + 1));
    await tabTo('StockTaking', 'btnClose');
    await page.keyboard.press('Enter');
    await form('StockTaking').waitFor({ state: 'detached' });

    const transfers = count('SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 4');
    await openFromPanel('btnItemsPanel', 'btnStockTransfer', 'StockTransfer');
    await tabTo('StockTransfer', 'edtTStore_id');
    await page.keyboard.type('2');
    await tabTo('StockTransfer', 'btnSave_db1');
    await page.keyboard.press('Enter');
    await untilStored(page, program, 'SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 4 AND TStore_id = 2', String(transfers + 1));
    await tabTo('StockTransfer', 'btnClose', { back: true });
    await page.keyboard.press('Escape');
    await form('StockTransfer').waitFor({ state: 'detached' });
  });

  test(`${lang}: a report run with F12 takes the keys, and Escape gives them back to its criteria`, async () => {
    await comp('MainForm', 'btnReports').click();
    await form('RepGenric').waitFor();
    await comp('RepGenric', 'tv1').locator('.k-node', { hasText: ar ? 'قوائم الموردين' : 'Vendors list' }).first().dblclick();
    await form('Rep417').waitFor();
    await keyboardIn('Rep417');
    const criteria = await focused();
    await page.keyboard.press('F12');
    await form('FormUrlView').waitFor();
    await keyboardIn('FormUrlView');
    await page.keyboard.press('Escape');
    await form('FormUrlView').waitFor({ state: 'detached' });
    assert.deepEqual(await focused(), criteria);
    // The criteria's own Escape closes them in turn.
    await page.keyboard.press('Escape');
    await form('Rep417').waitFor({ state: 'detached' });
    await comp('RepGenric', 'btnClose').click();
    await form('RepGenric').waitFor({ state: 'detached' });
  });

  test(`${lang}: Escape gives up a vendor number the purchase refused, back to the vendor it held`, async () => {
    await openFromPanel('btnPurchases', 'btnPurchaseInvoice', 'PurchaseInvoice');
    await page.setViewportSize({ width: 1024, height: 768 });
    await startRecord('PurchaseInvoice', 'btnAdd_db1', 'btnSave_db1');
    await tabTo('PurchaseInvoice', 'xVendor_Code');
    await page.keyboard.type('SH1');
    await page.keyboard.press('Tab');
    await page.waitForFunction((n) =>
      document.querySelector('[data-form-name="PurchaseInvoice"] [data-name="lblVendor_name"]')?.textContent === n, vendorName[lang]);

    await tabTo('PurchaseInvoice', 'xVendor_Code', { back: true });
    await page.keyboard.type('99');
    await page.keyboard.press('Tab');
    const box = page.locator('.k-dialog');
    await box.waitFor();
    assert.equal(await box.locator('.k-dialog-text').textContent(), ar ? 'رقم المورد غير صحيح.' : 'Incorrect vendor number.');
    await page.keyboard.press('Enter');
    await box.waitFor({ state: 'detached' });
    assert.deepEqual(await focused(), { form: 'PurchaseInvoice', name: 'xVendor_Code' });
    assert.equal(await input('PurchaseInvoice', 'xVendor_Code').inputValue(), '99');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() =>
      document.querySelector('[data-form-name="PurchaseInvoice"] [data-name="xVendor_Code"] input')?.value === 'SH1');
    // Left now, the box asks nothing more and the invoice keeps its vendor.
    await page.keyboard.press('Tab');
    await page.waitForFunction(() => document.activeElement?.closest('[data-name]')?.dataset.name !== 'xVendor_Code');
    assert.equal(await box.count(), 0);
    assert.equal(await comp('PurchaseInvoice', 'lblVendor_name').textContent(), vendorName[lang]);
  });

  test(`${lang}: at 1024x768 the codes and names of the purchase and sales invoices are shown whole`, async () => {
    // The purchase invoice of the test before: an item typed into a new line.
    await comp('PurchaseInvoice', 'G').click();
    await newLine('PurchaseInvoice');
    await page.keyboard.type('PAN500');
    await page.keyboard.press('Enter');
    const nameColumn = 'ItemName';
    await page.waitForFunction(([f, n]) => document.querySelector(
      `[data-form-name="PurchaseInvoice"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="${f}"]`)?.textContent === n,
    [nameColumn, itemName[lang]]);
    await shownWhole('PurchaseInvoice', [
      ['lblVendor_name', vendorName[lang]],
      ['G', 'PAN500', 'Item_id'],
      ['G', itemName[lang], nameColumn],
    ]);
    await comp('PurchaseInvoice', 'btnCancel_db2').click();
    await page.keyboard.press('Alt+X');
    await form('PurchaseInvoice').waitFor({ state: 'detached' });

    await openFromPanel('btnSales', 'btnSalesInvoice', 'SalesInvoice');
    await input('SalesInvoice', 'xCust_Code').click();
    await page.keyboard.press('ControlOrMeta+a');
    await page.keyboard.type('C100');
    await comp('SalesInvoice', 'G').click();
    await newLine('SalesInvoice');
    await page.keyboard.type('PAN500');
    await page.keyboard.press('Enter');
    const salesName = ar ? 'ItemNameA' : 'ItemnameE';
    await page.waitForFunction(([f, n]) => document.querySelector(
      `[data-form-name="SalesInvoice"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="${f}"]`)?.textContent === n,
    [salesName, itemName[lang]]);
    await page.keyboard.press('F12');
    await page.waitForFunction((n) =>
      document.querySelector('[data-form-name="SalesInvoice"] [data-name="lblCust_name"]')?.textContent === n, customerName[lang]);
    await shownWhole('SalesInvoice', [
      ['lblCust_name', customerName[lang]],
      ['G', 'PAN500', 'Item_id'],
      ['G', itemName[lang], salesName],
    ]);
    await page.keyboard.press('Alt+X');
    await form('SalesInvoice').waitFor({ state: 'detached' });
    await page.setViewportSize({ width: 1100, height: 750 });
    assert.deepEqual(pageErrors, []);
    expectBooksBalance(program);
  });
}

// F4 starts a line; the item is typed once it shows, its item cell the current one.
async function newLine(formName) {
  await page.keyboard.press('F4');
  await page.waitForFunction((f) => {
    const g = document.querySelector(`[data-form-name="${f}"] [data-name="G"]`);
    return g?.dataset.state === 'insert' && g.querySelector('.k-tr.k-current .k-td.k-cell[data-field="Item_id"]');
  }, formName);
}

// Each text is drawn whole in its place: [label, text] or [grid, text, column] (the first
// row's cell). Nothing it holds runs past its box, across or down.
async function shownWhole(formName, places) {
  const cut = await page.evaluate(([f, list]) => list.flatMap(([name, text, field]) => {
    const el = field
      ? document.querySelector(`[data-form-name="${f}"] [data-name="${name}"] .k-tr[data-row="0"] .k-td[data-field="${field}"]`)
      : document.querySelector(`[data-form-name="${f}"] [data-name="${name}"]`);
    if (!el) return [`${name} ${field ?? ''} is not shown`];
    const whole = el.textContent === text && el.scrollWidth <= el.clientWidth && el.scrollHeight <= el.clientHeight + 1;
    return whole ? [] : [`${name} ${field ?? ''}: "${el.textContent}" takes ${el.scrollWidth}x${el.scrollHeight} in ${el.clientWidth}x${el.clientHeight}`];
  }), [formName, places]);
  assert.deepEqual(cut, []);
}
