// Dates typed and picked the same way in every kind of box, in headless Chromium on the real
// program (options as shipped: dd/mm/yyyy written with "-"): a list's date box takes a date
// typed with dots and shows it back the session's way, refuses a day that does not exist
// naming the format and keeps the typing, and opens the calendar on Alt+Down on its own
// day; a grid's date cell opens the same calendar on Alt+Down and takes the day chosen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, logInAsNewAdministrator, sqlite } from './harness.mjs';

let program, browser, page;
let form, comp, input, takeMessage, cell, cellShows;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage, cell, cellShows } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const sql = (text) => sqlite(program, text);
const calendar = () => form('TUniFormCalendar');
const valueIs = (formName, name, want) =>
  page.waitForFunction(
    ([f, n, w]) => document.querySelector(`.k-form[data-form-name="${f}"] [data-name="${n}"] input`)?.value === w,
    [formName, name, want]);
// Today as the session writes it.
const today = () => {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${two(d.getDate())}-${two(d.getMonth() + 1)}-${d.getFullYear()}`;
};

test('a list date box and a grid date cell take typed and picked dates the session\'s way', async () => {
  await logInAsNewAdministrator(page, program);
  sql("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (1, 'C1', 'صيدلية النور', 'Al Noor');" +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Net_cost, Amount, Deleted) VALUES ' +
    '(1, 7, 12, 20240105, 1, 300, 100, 0), (1, 7, 13, 20240107, 1, 80, 0, 0);' +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Use_date) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 0, 1);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3);" +
    "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES " +
    "(1, 'V100', 'شركة الدواء', 'Drug company', 1);");

  // The unpaid sales list narrowed by a date typed with dots.
  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesNotPaid').click();
  await form('NotPaiedSalesForm').waitFor();
  const rows = comp('NotPaiedSalesForm', 'G').locator('.k-tr[data-row]');
  await rows.nth(1).waitFor();
  const dateBox = input('NotPaiedSalesForm', 'xTrans_date');
  await dateBox.click();
  await page.keyboard.type('7.1.2024');
  await page.keyboard.press('Tab');
  await valueIs('NotPaiedSalesForm', 'xTrans_date', '07-01-2024');
  await page.waitForFunction(() =>
    document.querySelectorAll('.k-form[data-form-name="NotPaiedSalesForm"] [data-name="G"] .k-tr[data-row]').length === 1);
  assert.match(await rows.first().locator('.k-td[data-field="Trans_id"]').textContent(), /13/);

  // A day that does not exist: refused naming the day its month lacks, the typing kept to
  // be mended.
  await dateBox.click();
  await dateBox.press('End');
  await dateBox.press('Shift+Home');
  await page.keyboard.type('31-02-2024');
  await page.keyboard.press('Tab');
  const refusal = await takeMessage();
  assert.match(refusal, /31-02-2024/);
  assert.match(refusal, /Day 31 does not exist in month 2 of 2024: that month has 29 days/);
  assert.equal(await dateBox.inputValue(), '31-02-2024');

  // Alt+Down opens the calendar on the box's day; Enter takes it.
  await dateBox.click();
  await dateBox.press('End');
  await dateBox.press('Shift+Home');
  await page.keyboard.type('5/1/2024');
  await page.keyboard.press('Alt+ArrowDown');
  await calendar().waitFor();
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="TUniFormCalendar"] [data-name="edtYear"] input')?.value === '2024');
  assert.equal(await input('TUniFormCalendar', 'edtMonth').inputValue(), '1');
  assert.equal(await input('TUniFormCalendar', 'edtDay').inputValue(), '5');
  await page.keyboard.press('Enter');
  await calendar().waitFor({ state: 'detached' });
  await valueIs('NotPaiedSalesForm', 'xTrans_date', '05-01-2024');
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="NotPaiedSalesForm"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="Trans_id"]')
      ?.textContent.includes('12'));
  await comp('NotPaiedSalesForm', 'btnCancel').click();
  await form('NotPaiedSalesForm').waitFor({ state: 'detached' });

  // A purchase line's expiry picked with Alt+Down in its grid cell.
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
  const typeInto = async (field, text) => {
    await cell('PurchaseInvoice', 0, field).click();
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
  };
  await cell('PurchaseInvoice', 0, 'Item_id').waitFor();
  await typeInto('Item_id', 'A1');
  await cellShows('PurchaseInvoice', 0, 'Item_id', 'A1');
  await typeInto('Qty', '2');
  await cell('PurchaseInvoice', 0, 'Exp_date').click();
  await page.keyboard.press('Alt+ArrowDown');
  await calendar().waitFor();
  await page.keyboard.press('Enter');
  await calendar().waitFor({ state: 'detached' });
  await cellShows('PurchaseInvoice', 0, 'Exp_date', today());
  assert.deepEqual(pageErrors, []);
});
