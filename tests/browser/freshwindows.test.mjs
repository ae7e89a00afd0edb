// What is typed into a document window stays, typed by keyboard in headless Chromium: on a
// new database the purchase invoice opens on no invoice; the vendor typed first starts the
// invoice and is saved with it, the line and F12 after it; in Arabic the vendor's number
// typed on an Arabic keyboard ("١") is vendor 1. A till return goes as its hint says: F4
// opens the sale's lines, Space opens them again from the quantity cell, Enter chooses, F12
// saves; a quantity alone is refused naming the item; once all is back, F4 says so and
// opens no empty picker. The vendors' picker finds names by digits typed on an Arabic keyboard.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startProgramPage, formsOn, logInAsNewAdministrator, logInAgainInArabic, sqlite, untilStored, expectBooksBalance, patient,
} from './harness.mjs';

let program, browser, page;
let form, comp, input, cell, cellShows, takeMessage;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, cell, cellShows, takeMessage } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const sql = (text) => sqlite(program, text);

// The form and component that hold the keyboard, and the grid cell it is in.
const focus = () => page.evaluate(() => {
  const a = document.activeElement;
  return {
    form: a?.closest('.k-form')?.dataset.formName ?? '',
    comp: a?.closest('[data-name]')?.dataset.name ?? '',
    field: a?.closest('.k-grid')?.querySelector('.k-cell')?.dataset.field ?? '',
  };
});
async function focusIs(formName, compName, field) {
  await page.waitForFunction(([f, c, fld]) => {
    const a = document.activeElement;
    if (a?.closest('.k-form')?.dataset.formName !== f || a?.closest('[data-name]')?.dataset.name !== c) return false;
    return !fld || a.closest('.k-grid')?.querySelector('.k-cell')?.dataset.field === fld;
  }, [formName, compName, field], { timeout: patient(5000) }).catch(async () => {
    assert.fail(`the keyboard is not in ${formName}/${compName} ${field ?? ''}: ${JSON.stringify(await focus())}`);
  });
}
// A key of an Arabic keyboard, as the browser sends it: a key press with its character.
let cdp;
async function pressKey(ch) {
  if (/^[\x20-\x7e]$/.test(ch)) return page.keyboard.press(ch);
  cdp ??= await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
}
const typeKeys = async (text) => { for (const ch of text) await pressKey(ch); };

// Tab from where the keyboard is until it reaches the box, as a person tabs through a form.
async function tabTo(formName, compName) {
  for (let i = 0; i < 20; i++) {
    const at = await focus();
    if (at.form === formName && at.comp === compName) return;
    await page.keyboard.press('Tab');
  }
  assert.fail(`Tab never reached ${formName}/${compName}: ${JSON.stringify(await focus())}`);
}
const vendorName = (text) => page.waitForFunction(
  (t) => document.querySelector('[data-form-name="PurchaseInvoice"] [data-name="lblVendor_name"]')?.textContent === t,
  text);

// The purchase invoice from the menu, the keyboard put in its date box.
async function openPurchaseInvoice() {
  if (!(await comp('MainForm', 'btnPurchaseInvoice').isVisible())) await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnPurchaseInvoice').click();
  await form('PurchaseInvoice').waitFor();
  await input('PurchaseInvoice', 'edtTrans_date').click();
}
// F4, the item's code, its quantity, F12: one line saved.
async function purchaseLine(row, item, qty) {
  await page.keyboard.press('F4');
  await focusIs('PurchaseInvoice', 'G', 'Item_id');
  await page.keyboard.type(item);
  await page.keyboard.press('Enter');
  await cellShows('PurchaseInvoice', row, 'Item_id', item);
  await cell('PurchaseInvoice', row, 'Qty').click();
  await typeKeys(qty);
  await page.keyboard.press('Enter');
  await page.keyboard.press('F12');
}

test('the vendor typed first into a fresh purchase window starts the invoice and is saved with it', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  sql("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES " +
    "(1, '1', 'الشفاء للأدوية', 'Shifa Drug Store', 1);" +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Use_date) VALUES " +
    "('PAN500', 'بانادول ٥٠٠', 'Panadol 500', 1, 0, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('PAN500', 1, 1, 2, 3);" +
    // The administrator's till, for the return below.
    "INSERT INTO POS (POS_id, POS_name, Is_active) VALUES (1, 'Till 1', 1);" +
    "INSERT OR REPLACE INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES " +
    "(249, 'UsePOS', '1', 0, 2), (250, 'POSNo', '1', 0, 2);");
  await logInAsNewAdministrator(page, program);
  await openPurchaseInvoice();
  // No invoice yet: the vendor's number is the first thing typed.
  await tabTo('PurchaseInvoice', 'xVendor_Code');
  await page.keyboard.type('1');
  await page.keyboard.press('Tab');
  await vendorName('Shifa Drug Store');
  assert.equal(await input('PurchaseInvoice', 'xVendor_Code').inputValue(), '1');
  await purchaseLine(0, 'PAN500', '4');
  await untilStored(page, program, 'SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 5;', '1');
  assert.equal(sql('SELECT Vendor_id || ":" || Net_cost FROM Trans_a WHERE Trans_type = 5;'), '1:8.0');
  assert.equal(sql("SELECT Qty_in FROM Items_stock WHERE Item_id = 'PAN500';"), '4.0');
  assert.equal(await input('PurchaseInvoice', 'xVendor_Code').inputValue(), '1');
  await comp('PurchaseInvoice', 'btnClose').click();
  await form('PurchaseInvoice').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('in Arabic the vendor number typed on an Arabic keyboard is the vendor of that number', async () => {
  await logInAgainInArabic(page);
  await openPurchaseInvoice();
  await comp('PurchaseInvoice', 'btnAdd_db1').click();
  await input('PurchaseInvoice', 'edtTrans_date').click();
  await tabTo('PurchaseInvoice', 'xVendor_Code');
  await typeKeys('١');
  await page.keyboard.press('Tab');
  await vendorName('الشفاء للأدوية');
  assert.equal(await input('PurchaseInvoice', 'xVendor_Code').inputValue(), '1');
  assert.equal(await page.locator('.k-dialog').count(), 0, 'no refusal of the vendor number');
  await purchaseLine(0, 'PAN500', '٣');
  await untilStored(page, program, 'SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 5;', '2');
  assert.equal(sql('SELECT Vendor_id || ":" || Net_cost FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 2;'), '1:6.0');
  assert.equal(sql("SELECT Qty_in FROM Items_stock WHERE Item_id = 'PAN500';"), '7.0');
  await comp('PurchaseInvoice', 'btnClose').click();
  await form('PurchaseInvoice').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('a till return by its hint: F4 and Space open the sale\'s lines, a quantity alone names the item', async () => {
  // A box sold at the till and paid in cash (the session is in Arabic).
  if (!(await comp('MainForm', 'btnPOSInvoice').isVisible())) await comp('MainForm', 'btnPOS').click();
  await comp('MainForm', 'btnPOSInvoice').click();
  await form('PosInvoice').waitFor();
  await focusIs('PosInvoice', 'G', 'Item_id');
  await page.keyboard.type('PAN500');
  await page.keyboard.press('Enter');
  await cellShows('PosInvoice', 0, 'Item_id', 'PAN500');
  await page.keyboard.press('F12');
  await untilStored(page, program, 'SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_type = 7;', '1');
  await page.keyboard.press('F11');
  await untilStored(page, program, 'SELECT Amount_Cash FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = 1;', '3.0');

  // Its return from the till's button: the sale's number is in its box.
  await comp('PosInvoice', 'btnPrior_db1').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === '1');
  await comp('PosInvoice', 'btnReject').click();
  await form('POSReject').waitFor();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="POSReject"] [data-name="xRejInv"] input')?.value === '1');

  // F4 opens the sale's lines; Escape gives the picker up and the keyboard is in the new
  // line's quantity, where the hint stands: Space opens them again.
  await page.keyboard.press('F4');
  await form('SalesSelectPOSItem').waitFor();
  await page.keyboard.press('Escape');
  await form('SalesSelectPOSItem').waitFor({ state: 'detached' });
  await focusIs('POSReject', 'G', 'Qty');
  await page.keyboard.press(' ');
  await form('SalesSelectPOSItem').waitFor();
  await page.keyboard.press('Escape');
  await form('SalesSelectPOSItem').waitFor({ state: 'detached' });

  // A quantity with no item chosen: refused naming the item, nothing written, the
  // keyboard in the item's cell.
  await focusIs('POSReject', 'G', 'Qty');
  await page.keyboard.type('1');
  await page.keyboard.press('F12');
  assert.equal(await takeMessage(), 'الصنف: اختر الصنف المرتجع من أصناف فاتورة البيع (اضغط المسافة في السطر).');
  assert.equal(sql('SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_type = 8;'), '0');
  await focusIs('POSReject', 'G', 'Item_id');

  // Space there opens the sale's lines; Enter takes the sold box; F12 saves its return.
  await page.keyboard.press(' ');
  await form('SalesSelectPOSItem').waitFor();
  await focusIs('SalesSelectPOSItem', 'G');
  await page.keyboard.press('Enter');
  await form('SalesSelectPOSItem').waitFor({ state: 'detached' });
  await cellShows('POSReject', 0, 'Item_id', 'PAN500');
  await focusIs('POSReject', 'G', 'Qty');
  await page.keyboard.press('F12');
  await untilStored(page, program, 'SELECT Qty || ":" || Qty_in FROM Trans_pos_b WHERE Trans_type = 8;', '1.0:1.0');
  assert.equal(sql('SELECT Debits FROM POS_Vouchers WHERE Trans_type = 1 AND Source_type = 8;'), '3.0');
  assert.equal(sql('SELECT Amount_Cash || ":" || AmountRejected FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = 1;'),
    '0.0:3.0');
  assert.equal(sql("SELECT Qty_in - Qty_out FROM Items_stock WHERE Item_id = 'PAN500';"), '7.0');

  // The sale is all back: F4 says there is nothing left to return and opens no empty
  // picker; the new line stays as it was and nothing more is written.
  await page.keyboard.press('F4');
  assert.equal(await takeMessage(), 'لاتوجد سجلات.');
  assert.equal(await form('SalesSelectPOSItem').count(), 0, 'no empty picker of the sold lines');
  assert.equal(await cell('POSReject', 1, 'Item_id').textContent(), '');
  assert.equal(sql('SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_type = 8;'), '1');
  await comp('POSReject', 'btnClose').click();
  await form('POSReject').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('in Arabic the vendors\' picker finds a name written with 0-9 by digits typed on an Arabic keyboard', async () => {
  sql("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES " +
    "(2, '2', 'مستودع 24', 'Depot 24', 1), (3, '3', 'مستودع ۳۵', 'Depot 35', 1);");
  const listed = () => page.evaluate(() => [...document.querySelectorAll(
    '[data-form-name="UniFormSelectVendor"] [data-name="G"] .k-tr')].map((r) => r.textContent).filter((t) => t.includes('مستودع')));
  const shows = (names) => page.waitForFunction((want) => {
    const rows = [...document.querySelectorAll('[data-form-name="UniFormSelectVendor"] [data-name="G"] .k-tr')]
      .map((r) => r.textContent).filter((t) => t.includes('مستودع') || t.includes('الشفاء'));
    return rows.length === want.length && want.every((n, i) => rows[i].includes(n));
  }, names, { timeout: patient(5000) }).catch(async () => assert.fail(`the picker lists ${JSON.stringify(await listed())}`));
  await openPurchaseInvoice();
  await comp('PurchaseInvoice', 'btnAdd_db1').click();
  await input('PurchaseInvoice', 'edtTrans_date').click();
  await tabTo('PurchaseInvoice', 'xVendor_Code');
  await page.keyboard.press(' ');
  await form('UniFormSelectVendor').waitFor();
  await input('UniFormSelectVendor', 'xvendorName').click();
  // Arabic-Indic digits find the name written with 0-9; Eastern Arabic-Indic ones the same.
  await typeKeys('مستودع ٢');
  await shows(['مستودع 24']);
  await page.keyboard.press('Backspace');
  await typeKeys('۳');
  await shows(['مستودع ۳۵']);
  // And 0-9 find the name written with Arabic digits.
  await page.keyboard.press('Backspace');
  await typeKeys('3');
  await shows(['مستودع ۳۵']);
  await tabTo('UniFormSelectVendor', 'btnOk');
  await page.keyboard.press('Enter');
  await form('UniFormSelectVendor').waitFor({ state: 'detached' });
  await vendorName('مستودع ۳۵');
  assert.equal(await input('PurchaseInvoice', 'xVendor_Code').inputValue(), '3');
  // The new invoice holds the vendor chosen, not saved: Close asks first, and Yes gives it up.
  await comp('PurchaseInvoice', 'btnClose').click();
  const question = page.locator('.k-dialog');
  await question.waitFor();
  assert.equal(await question.locator('.k-dialog-text').textContent(),
    'لم تحفظ التعديلات على هذا السجل. هل تغلق النافذة دون حفظها؟');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await form('PurchaseInvoice').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
