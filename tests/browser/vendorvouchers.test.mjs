// Vendor accounts in headless Chromium on the real program: from the unpaid purchase
// invoices a vendor is picked and the due of an invoice paid on the outlay voucher; then
// the vendor pays 100 back in cash on the vendor receipt, which is saved and printed; a
// credit adjustment lowers what was paid; a postponed purchase is released into stock and
// its due offered on the outlay voucher.
//
// Whether vendor vouchers move the main cash box is a company setting that no voucher
// records, so each part runs on its own program under one setting, and the books are
// checked at the end of each.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startProgramPage, formsOn, logInAsNewAdministrator, sqlite, root, expectBooksBalance, patient } from './harness.mjs';

let program, browser, page;
let form, comp, input, takeMessage;
const pageErrors = [];

// A program of its own with the two vendors and their March invoices (net 500, of which
// `paid12` is paid, and 800) written by hand with the vendor ledger rows that agree, and
// vendor vouchers moving the cash box or not.
async function startPharmacy({ paid12, purchasesMoveCash }) {
  await browser?.close();
  await program?.stop();
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  await logInAsNewAdministrator(page, program);
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  sqlite(program, 'INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active, Debits, Credits) ' +
    "VALUES (3, 'V3', 'شركة الدواء', 'Drug company', 1, 0, 500), (4, 'V4', 'شركة أخرى', 'Other company', 1, 0, 800);" +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Items_cost, Net_cost, Amount, ' +
    `Deleted, Postponed, Pay_Method_no) VALUES (1, 5, 12, 20240301, 3, 500, 500, ${paid12}, 0, 0, 0), ` +
    '(1, 5, 14, 20240301, 4, 800, 800, 0, 0, 0, 0);' +
    // Their lines: 500 and 800 pieces of gauze at 1.00, in stock since.
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT) VALUES ('B1', 'شاش', 'Gauze', 1, 0);" +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Trans_date, Item_id, Batch_id, Exp_date, Unit_id, ' +
    "Unit_qty, Qty, Qty_in, Qty_out, Price, Cost) VALUES (1, 5, 12, 1, 20240301, 'B1', 0, 0, 1, 1, 500, 500, 0, 1, 1), " +
    "(1, 5, 14, 1, 20240301, 'B1', 0, 0, 1, 1, 800, 800, 0, 1, 1);" +
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (1, 'B1', 0, 0, 1300, 0);" +
    'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) VALUES ' +
    "(1, 'B1', 2024, 3, 0, 1300, 0, 1300);" +
    'INSERT INTO Vendors_ledger (Vendor_id, Year_id, Month_id, Start_debits, Start_credits, Trans_debits, ' +
    'Trans_credits, End_debits, End_credits) VALUES (3, 2024, 3, 0, 0, 0, 500, 0, 500), (4, 2024, 3, 0, 0, 0, 800, 0, 800);' +
    'DELETE FROM Settings WHERE Setting_id = 186;' +
    'INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) ' +
    `VALUES (186, 'PurchaseAffectCashBox', '${purchasesMoveCash ? 'True' : 'False'}', 0, -1);`);
}

after(async () => {
  await browser?.close();
  await program?.stop();
});

async function waitFor(check, expected) {
  for (let i = 0; i < patient(50) && check() !== expected; i++) await page.waitForTimeout(100);
  assert.equal(check(), expected);
}

async function pdfText() {
  await form('FormUrlView').waitFor();
  const src = await comp('FormUrlView', 'URLFrame').locator('iframe').getAttribute('src');
  const reply = await page.request.get(new URL(src, program.url).href);
  assert.equal(reply.status(), 200);
  const dir = mkdtempSync(join(tmpdir(), 'kestrum-vendor-'));
  try {
    const pdf = join(dir, 'receipt.pdf');
    writeFileSync(pdf, await reply.body());
    return execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('an unpaid invoice paid from its list outside the cash box', async () => {
  // The box is empty: the payment is made outside it.
  await startPharmacy({ paid12: 200, purchasesMoveCash: false });
  const paid = () => sqlite(program, 'SELECT Amount FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 12;');

  // The unpaid list narrowed to vendor V3; Pay on invoice 12 (net 500, paid 200).
  await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnPurchaseNotPaid').click();
  const list = 'NotPaiedPurchaseForm';
  await form(list).waitFor();
  await page.waitForFunction(
    () => document.querySelectorAll('[data-form-name="NotPaiedPurchaseForm"] [data-name="G"] .k-tr').length === 2);
  await input(list, 'xVendor_Code').click();
  await page.keyboard.press(' ');
  await form('UniFormSelectVendor').waitFor();
  await comp('UniFormSelectVendor', 'G').locator('.k-tr', { hasText: 'Drug company' }).dblclick();
  await form('UniFormSelectVendor').waitFor({ state: 'detached' });
  await page.waitForFunction(
    () => document.querySelectorAll('[data-form-name="NotPaiedPurchaseForm"] [data-name="G"] .k-tr').length === 1);
  // Money with its two decimals, in the list and on the voucher it opens.
  const row = comp(list, 'G').locator('.k-tr[data-row="0"]');
  assert.equal((await row.locator('.k-td[data-field="Net_cost"]').textContent()).trim(), '500.00');
  assert.equal((await row.locator('.k-td[data-field="Due"]').textContent()).trim(), '300.00');
  await row.click();
  await comp(list, 'btnPay').click();
  await form('VendorOutlay').waitFor();
  assert.equal(await input('VendorOutlay', 'xDebits').inputValue(), '300.00');
  await comp('VendorOutlay', 'btnSave_db1').click();
  await waitFor(paid, '500.0');
  await comp('VendorOutlay', 'btnClose').click();
  await form('VendorOutlay').waitFor({ state: 'detached' });
  if (await form(list).isVisible()) {
    await comp(list, 'btnCancel').click();
    await form(list).waitFor({ state: 'detached' });
  }
  assert.equal(sqlite(program, 'SELECT COUNT(*) FROM Cash_ledger;'), '0');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('a cash receipt from the vendor printed, the cash going to the box', async () => {
  // Invoice 12 is paid in full; the vendor pays 100 back in cash against it.
  await startPharmacy({ paid12: 500, purchasesMoveCash: true });
  const paid = () => sqlite(program, 'SELECT Amount FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 12;');
  if (!(await comp('MainForm', 'btnVendorPay').isVisible())) await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnVendorPay').click();
  await form('VendorPay').waitFor();
  await input('VendorPay', 'xVendor_id').fill('3');
  await input('VendorPay', 'xVendor_id').press('Tab');
  await input('VendorPay', 'xSource_id').click();
  await page.keyboard.press(' ');
  await form('UniFormVendorInvoice').waitFor();
  await comp('UniFormVendorInvoice', 'G').locator('.k-tr', { hasText: '12' }).first().click();
  await comp('UniFormVendorInvoice', 'btnOk').click();
  await form('UniFormVendorInvoice').waitFor({ state: 'detached' });
  await input('VendorPay', 'xCredits').fill('100');
  await input('VendorPay', 'xCredits').press('Tab');
  await comp('VendorPay', 'btnSave_db1').click();
  await waitFor(paid, '400.0');
  assert.equal(sqlite(program, 'SELECT SUM(Trans_credits) FROM Vendors_ledger WHERE Vendor_id = 3 AND Year_id * 100 + Month_id > 202403;'), '100.0');
  assert.equal(sqlite(program, 'SELECT SUM(Trans_debits) FROM Cash_ledger;'), '100.0');
  await comp('VendorPay', 'btnPrint').click();
  const text = await pdfText();
  assert.match(text, /100\.00/);
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });
  await comp('VendorPay', 'btnClose').click();
  await form('VendorPay').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});

test('a credit adjustment with its remark, and a postponed purchase released', async () => {
  const paid = () => sqlite(program, 'SELECT Amount FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 12;');
  if (!(await comp('MainForm', 'btnVendorAdjust').isVisible())) await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnVendorAdjust').click();
  const a = 'VendorAdjust';
  await form(a).waitFor();
  await input(a, 'xVendor_id').fill('3');
  await input(a, 'xSource_id').fill('12');
  await input(a, 'xCredits').fill('50');
  await input(a, 'xCredits').press('Tab');
  await comp(a, 'btnSave_db1').click();
  assert.equal(await takeMessage(), 'Please enter adjustment remark');
  await comp(a, 'xRemarks').locator('textarea, input').first().fill('price difference');
  await comp(a, 'xRemarks').locator('textarea, input').first().press('Tab');
  await comp(a, 'btnSave_db1').click();
  await waitFor(paid, '350.0');
  await comp(a, 'btnClose').click();
  await form(a).waitFor({ state: 'detached' });

  // Postponed purchase 30 of the main store: 6 boxes at 150.00, net 900, 300 paid.
  sqlite(program, 'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Items_cost, Net_cost, ' +
    'Amount, Deleted, Postponed, Pay_Method_no) VALUES (1, 10, 30, 20240301, 3, 900, 900, 300, 0, 1, 1);' +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 0);" +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Trans_date, Item_id, Batch_id, Exp_date, Unit_id, ' +
    "Unit_qty, Qty, Qty_in, Qty_out, Price, Cost) VALUES (1, 10, 30, 1, 20240301, 'A1', 0, 0, 1, 1, 6, 6, 0, 150, 150);");
  if (!(await comp('MainForm', 'btnPurchasePostponed').isVisible())) await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnPurchasePostponed').click();
  const p = 'PostPonedPurchaseForm';
  await form(p).waitFor();
  await comp(p, 'G').locator('.k-tr[data-row="0"]').dblclick();
  assert.equal(await takeMessage(), 'This invoice is postponed. Postponed will be canceled then make payment.');
  await form('VendorOutlay').waitFor();
  assert.equal(Number(await input('VendorOutlay', 'xDebits').inputValue()), 600);
  assert.equal(sqlite(program, "SELECT Trans_type || ':' || Postponed FROM Trans_a WHERE Trans_ID = 30;"), '5:0');
  assert.equal(sqlite(program, "SELECT Qty_in FROM Items_stock WHERE Item_id = 'A1';"), '6.0');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
