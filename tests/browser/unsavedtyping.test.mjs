// No key drops typing unasked, in English and then in Arabic, typed as a person types: a
// purchase and a sales invoice in edit with a remark typed ask before Escape or Alt+X closes
// them (No keeps the typing, which F12 then saves; Yes gives it up); Vendors, Customers,
// Stores and Items ask before Refresh and Goto leave a record with a name typed and before
// Escape closes it; the units grid of an item asks before Alt+X closes it; and after Escape
// closes a window opened from any panel, the keys are back on the button that opened it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startProgramPage, formsOn, keysOn, firstAdminLogin, logInAgainInArabic, sqlite, stockInByHand, expectBooksBalance, untilStored,
  answered,
} from './harness.mjs';
import { tillShop, tillItems } from './tillsetup.mjs';

let program, browser, page;
let form, comp, input, cell, focused, tabTo, keyboardIn, openFromPanel;
const pageErrors = [];
const sql = (text) => sqlite(program, text);

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, cell } = formsOn(page));
  ({ focused, tabTo, keyboardIn, openFromPanel } = keysOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  await page.goto(program.url);
  await form('MainForm').waitFor();
  tillShop(program);
  sql("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (2, 'الفرع', 'Branch');" +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (2, 'شريط', 'Strip');" +
    "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES " +
    "(1, 'SH1', 'الشفاء', 'Shifa', 1), (2, 'NR2', 'النور', 'Nour', 1);" +
    "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_active) VALUES " +
    "(1, 'C100', 'صيدلية الأمل', 'Amal pharmacy', 1), (2, 'C200', 'صيدلية الهدى', 'Huda pharmacy', 1);");
  tillItems(program, [
    { id: 'S1', name: ['شراب', 'Syrup'], cost: 20, price: 66.99, barcode: '6220001' },
    { id: 'S2', name: ['مرهم', 'Ointment'], cost: 8, price: 12.5, barcode: '6220002' },
  ]);
  sql("INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('S1', 2, 10, 2, 7);");
  stockInByHand(program, [{ item: 'S1', qty: 40 }, { item: 'S2', qty: 40 }]);
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const dialog = () => page.locator('.k-dialog');
const closeQuestion = (ar) => ar
  ? 'لم تحفظ التعديلات على هذا السجل. هل تغلق النافذة دون حفظها؟'
  : 'The changes to this record are not saved. Close the window without saving them?';
const leaveQuestion = (ar) => ar
  ? 'لم تحفظ التعديلات على هذا السجل. هل تتركه دون حفظها؟'
  : 'The changes to this record are not saved. Leave it without saving them?';
// The question open now: its text, answered No (Enter, the default) or Yes (Tab, Enter),
// once the server has answered that.
async function answer(yes) {
  await dialog().waitFor();
  const text = await dialog().locator('.k-dialog-text').textContent();
  if (yes) await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await dialog().waitFor({ state: 'detached' });
  await answered(page);
  return text;
}
const valueIs = (formName, name, value) => page.waitForFunction(([f, n, v]) =>
  document.querySelector(`[data-form-name="${f}"] [data-name="${n}"] input`)?.value === v, [formName, name, value]);
// Types over what a box holds, as a person does: a click into the box, all of it selected.
async function typeOver(formName, box, text) {
  await input(formName, box).click();
  await page.keyboard.press('ControlOrMeta+a');
  await page.keyboard.type(text);
}

// Types into a grid's cell and Enter: F2 opens its editor first for what no key of a US layout
// types (Arabic-Indic digits), as a person's Arabic keyboard does by itself.
async function typeInCell(formName, row, field, text, grid = 'G') {
  await cell(formName, row, field, grid).click();
  if (/[^\x00-\x7F]/.test(text)) await page.keyboard.press('F2');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

// A saved invoice of one line, made as a person makes it: the party's code, F4, the barcode
// scanned into the item column (a quantity typed on a purchase), F12. Returns its number.
async function invoiceWithALine(name, ar) {
  const purchase = name === 'PurchaseInvoice';
  const before = Number(sql(`SELECT COALESCE(MAX(Trans_ID), 0) FROM Trans_a WHERE Trans_type = ${purchase ? 5 : 7}`));
  await openFromPanel(purchase ? 'btnPurchases' : 'btnSales', purchase ? 'btnPurchaseInvoice' : 'btnSalesInvoice', name);
  if (purchase) {
    await comp(name, 'btnAdd_db1').click();
    await typeOver(name, 'xVendor_Code', 'SH1');
    await page.keyboard.press('Tab');
    await page.waitForFunction(([f, v]) => document.querySelector(`[data-form-name="${f}"] [data-name="lblVendor_name"]`)
      ?.textContent === v, [name, ar ? 'الشفاء' : 'Shifa']);
  } else {
    await typeOver(name, 'xCust_Code', 'C100');
  }
  await comp(name, 'G').click();
  await page.keyboard.press('F4');
  await cell(name, 0, 'Item_id').waitFor();
  await typeInCell(name, 0, 'Item_id', ar ? '٦٢٢٠٠٠١' : '6220001');
  await page.waitForFunction(([f]) => document.querySelector(
    `[data-form-name="${f}"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="Item_id"]`)?.textContent === 'S1', [name]);
  if (purchase) {
    await typeInCell(name, 0, 'Qty', ar ? '٢' : '2');
  }
  await page.keyboard.press('F12');
  // 2 bought at 20; 1 sold at 66.99.
  await valueIs(name, 'edtNet_cost', purchase ? '40.00' : '66.99');
  const number = Number(sql(`SELECT MAX(Trans_ID) FROM Trans_a WHERE Trans_type = ${purchase ? 5 : 7}`));
  assert.equal(number, before + 1);
  return number;
}
const remarksSql = (name, number) =>
  `SELECT COALESCE(Remarks, '') FROM Trans_a WHERE Trans_type = ${name === 'PurchaseInvoice' ? 5 : 7} AND Trans_ID = ${number}`;
const remarksOf = (name, number) => sql(remarksSql(name, number));

for (const lang of ['en', 'ar']) {
  const ar = lang === 'ar';

  test(`${lang}: Escape and Alt+X on an invoice with a remark typed ask first; No keeps it for F12, Yes gives it up`, async () => {
    if (ar) await logInAgainInArabic(page);
    for (const name of ['PurchaseInvoice', 'SalesInvoice']) {
      const number = await invoiceWithALine(name, ar);
      const net = sql(`SELECT Net_cost FROM Trans_a WHERE Trans_type = ${name === 'PurchaseInvoice' ? 5 : 7} AND Trans_ID = ${number}`);

      // Alt+X asks; No keeps the remark in its box and the invoice open; F12 saves it.
      await typeOver(name, 'edtRemarks', ar ? 'يسلم غدا' : 'deliver tomorrow');
      await page.keyboard.press('Alt+X');
      assert.equal(await answer(false), closeQuestion(ar), `${name}: Alt+X asks`);
      assert.equal(await form(name).count(), 1);
      assert.equal(await input(name, 'edtRemarks').inputValue(), ar ? 'يسلم غدا' : 'deliver tomorrow');
      assert.equal(remarksOf(name, number), '', 'nothing saved unasked');
      await keyboardIn(name);
      await page.keyboard.press('F12');
      await untilStored(page, program, remarksSql(name, number), ar ? 'يسلم غدا' : 'deliver tomorrow');

      // Escape asks too; Yes closes the window and the remark typed over is given up.
      await typeOver(name, 'edtRemarks', ar ? 'ملاحظة أخرى' : 'another remark');
      await page.keyboard.press('Escape');
      assert.equal(await answer(true), closeQuestion(ar), `${name}: Escape asks`);
      await form(name).waitFor({ state: 'detached' });
      assert.equal(remarksOf(name, number), ar ? 'يسلم غدا' : 'deliver tomorrow');
      assert.equal(
        sql(`SELECT Net_cost FROM Trans_a WHERE Trans_type = ${name === 'PurchaseInvoice' ? 5 : 7} AND Trans_ID = ${number}`), net);

      // Nothing typed: Escape closes at once.
      await openFromPanel(name === 'PurchaseInvoice' ? 'btnPurchases' : 'btnSales',
        name === 'PurchaseInvoice' ? 'btnPurchaseInvoice' : 'btnSalesInvoice', name);
      await page.keyboard.press('Escape');
      await form(name).waitFor({ state: 'detached' });
      assert.equal(await dialog().count(), 0);
    }
    expectBooksBalance(program);
  });

  // Each record window: the English name box, the Goto entry and two records it reaches,
  // and the box that shows which record is shown.
  const records = [
    { button: 'btnVendors', name: 'VendorEdit', box: 'xVendor_nameE', shows: 'xVendor_Code', a: 'SH1', b: 'NR2',
      table: 'Vendors', column: 'Vendor_nameE' },
    { button: 'btnCustomers', name: 'CustEdit', box: 'xCust_nameE', shows: 'xCust_Code', a: 'C100', b: 'C200',
      table: 'Customers', column: 'Cust_nameE' },
    // (store 1 holds stock: its boxes are read-only)
    { button: 'btnStores', name: 'StoreEdit', box: 'xStore_nameE', shows: 'xStore_id', a: '2', b: '1',
      table: 'Stores', column: 'Store_nameE' },
    { button: 'btnItems', name: 'ItemEdit', box: 'xName_e', shows: 'xItem_id', a: 'S1', b: 'S2',
      table: 'Items', column: 'Name_e' },
  ];
  // Goto's first entry (code or number), the prompt answered with the text typed.
  async function gotoFirst(name, text) {
    await tabTo(name, 'btnGoto');
    await page.keyboard.press('Enter');
    await page.locator('.k-menu').waitFor();
    await page.keyboard.press('Enter');
    await dialog().locator('input').waitFor();
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
  }

  test(`${lang}: Refresh, Goto and Escape ask before they leave a record with a name typed, on each record window`, async () => {
    for (const w of records) {
      const stored = sql(`SELECT ${w.column} FROM ${w.table} ORDER BY 1`);
      await openFromPanel('btnSetupData', w.button, w.name);
      // A window that starts a new record gives it up first (nothing typed: no question).
      if (await comp(w.name, 'btnCancel').isEnabled()) await comp(w.name, 'btnCancel').click();
      await gotoFirst(w.name, w.a);
      await valueIs(w.name, w.shows, w.a);
      assert.equal(await dialog().count(), 0, `${w.name}: nothing typed, nothing asked`);

      await typeOver(w.name, w.box, 'Typed');
      await tabTo(w.name, 'btnRefresh');
      await page.keyboard.press('Enter');
      assert.equal(await answer(false), leaveQuestion(ar), `${w.name}: Refresh asks`);
      assert.equal(await input(w.name, w.box).inputValue(), 'Typed', `${w.name}: No keeps the typing`);

      await gotoFirst(w.name, w.b);
      assert.equal(await answer(true), leaveQuestion(ar), `${w.name}: Goto asks`);
      await valueIs(w.name, w.shows, w.b);
      assert.equal(sql(`SELECT ${w.column} FROM ${w.table} ORDER BY 1`), stored, `${w.name}: Yes saved nothing`);

      await typeOver(w.name, w.box, 'Typed again');
      await page.keyboard.press('Escape');
      assert.equal(await answer(true), closeQuestion(ar), `${w.name}: Escape asks`);
      await form(w.name).waitFor({ state: 'detached' });
      assert.equal(sql(`SELECT ${w.column} FROM ${w.table} ORDER BY 1`), stored);
    }
    expectBooksBalance(program);
  });

  test(`${lang}: a unit's cost typed in the units grid is asked about before Alt+X closes Items`, async () => {
    await openFromPanel('btnSetupData', 'btnItems', 'ItemEdit');
    await gotoFirst('ItemEdit', 'S1');
    await valueIs('ItemEdit', 'xItem_id', 'S1');
    const strip = page.locator('[data-form-name="ItemEdit"] [data-name="G2"] .k-tr[data-row]', { hasText: ar ? 'شريط' : 'Strip' });
    const row = Number(await strip.getAttribute('data-row'));
    await typeInCell('ItemEdit', row, 'Cost', ar ? '٢٫٥' : '2.5', 'G2');  // on to the price: the row is in edit
    await page.keyboard.press('Alt+X');
    assert.equal(await answer(false), closeQuestion(ar));
    assert.equal(await form('ItemEdit').count(), 1);
    assert.equal(Number(sql("SELECT Cost FROM Items_units WHERE Item_id = 'S1' AND Unit_id = 2")), 2, 'nothing saved unasked');
    await keyboardIn('ItemEdit');
    await page.keyboard.press('Alt+X');
    assert.equal(await answer(true), closeQuestion(ar));
    await form('ItemEdit').waitFor({ state: 'detached' });
    assert.equal(Number(sql("SELECT Cost FROM Items_units WHERE Item_id = 'S1' AND Unit_id = 2")), 2);
  });

  // A window of each panel, opened by the keyboard: Escape closes it and the keys are back
  // on the button, so Enter opens it again (never the language switch of the top bar).
  const panels = [
    ['btnSetupData', 'btnVendors'],
    ['btnTools', 'btnOptions'],
    ['btnItemsPanel', 'btnStockIn'],
    ['btnAccounting', 'btnCashDeposit'],
    ['btnPOS', 'btnPOSCashDeposit'],
    ['btnSales', 'btnSalesInvoice'],
    ['btnPurchases', 'btnPurchaseInvoice'],
  ];
  const windowsOpen = () => page.locator('.k-form:not([data-form-name="MainForm"])').count();

  test(`${lang}: after Escape closes a window of each panel the keys are back on the button that opened it`, async () => {
    for (const [panel, button] of panels) {
      await comp('MainForm', panel).click();
      await comp('MainForm', button).waitFor({ state: 'visible' });
      await comp('MainForm', button).focus();
      for (let round = 0; round < 2; round++) {
        assert.deepEqual(await focused(), { form: 'MainForm', name: button }, `${button}: the keys are on it`);
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => document.querySelectorAll('.k-form:not([data-form-name="MainForm"])').length > 0);
        const opened = await page.locator('.k-form:not([data-form-name="MainForm"])').last().getAttribute('data-form-name');
        await keyboardIn(opened);
        await page.keyboard.press('Escape');
        await form(opened).waitFor({ state: 'detached' });
        assert.equal(await windowsOpen(), 0);
        assert.equal(await dialog().count(), 0, `${opened}: nothing typed, nothing asked`);
      }
      assert.deepEqual(await focused(), { form: 'MainForm', name: button });
    }
    // The session is the one logged in: no Enter restarted it.
    assert.equal(await page.evaluate(() => document.documentElement.dir), ar ? 'rtl' : 'ltr');
    assert.equal(await comp('MainForm', 'PF1').isVisible(), true);
    expectBooksBalance(program);
    assert.deepEqual(pageErrors, []);
  });
}
