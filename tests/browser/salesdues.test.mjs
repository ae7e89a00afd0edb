// The unpaid sales invoices in headless Chromium on the real program: a pharmacist opens
// the list, sees the unpaid invoices of every store, chooses one, and saves the receipt that
// opens for its due.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, firstAdminLogin, sqlite, expectBooksBalance, untilStored } from './harness.mjs';

let program, browser, page;
let form, comp, input;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const sql = (text) => sqlite(program, text);

test('an unpaid invoice chosen from the list is settled by the receipt that opens', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  sql("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store'), " +
    "(2, 'الفرع', 'Branch');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (1, 'C1', 'صيدلية النور', 'Al Noor');" +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 0.5, 1);" +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Items_cost, Net_cost, Amount, ' +
    'Deleted) VALUES (1, 7, 12, 20240105, 1, 300, 300, 100, 0), (2, 7, 30, 20240107, 1, 80, 80, 0, 0), ' +
    '(1, 7, 13, 20240105, 1, 50, 50, 50, 0);' +
    // Their lines: 300, 80 and 50 pieces at 1.00, out of stock the stores never had.
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Trans_date, Item_id, Batch_id, Exp_date, Unit_id, ' +
    "Unit_qty, Qty, Qty_in, Qty_out, Price, Disc_a, Cost) VALUES (1, 7, 12, 1, 20240105, 'A1', 0, 0, 1, 1, 300, 0, " +
    "300, 1, 0, 0.5), (2, 7, 30, 1, 20240107, 'A1', 0, 0, 1, 1, 80, 0, 80, 1, 0, 0.5), " +
    "(1, 7, 13, 1, 20240105, 'A1', 0, 0, 1, 1, 50, 0, 50, 1, 0, 0.5);" +
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (1, 'A1', 0, 0, 0, 350), " +
    "(2, 'A1', 0, 0, 0, 80);" +
    'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) VALUES ' +
    "(1, 'A1', 2024, 1, 0, 0, 350, -350), (2, 'A1', 2024, 1, 0, 0, 80, -80);" +
    // What the three invoices left on the customer's books: their nets less what was paid
    // at the sale, as the payment vouchers the sales wrote.
    'INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Cust_id, Debits, Credits, Source_Store_id, Source_type, ' +
    'Source_id, Pay_mode, Deleted, Posted) VALUES (0, 1, 20240105, 1, 0, 100, 1, 7, 12, 0, 0, 0), ' +
    '(0, 2, 20240105, 1, 0, 50, 1, 7, 13, 0, 0, 0);' +
    'INSERT INTO Cust_ledger (Cust_id, Year_id, Month_id, Start_debits, Start_credits, Trans_debits, Trans_credits, ' +
    'End_debits, End_credits) VALUES (1, 2024, 1, 0, 0, 430, 150, 280, 0);' +
    'UPDATE Customers SET Debits = 280, Credits = 0 WHERE Cust_id = 1;' +
    'INSERT INTO Cash_ledger (Year_id, Month_id, Start_debits, Start_credits, Trans_debits, Trans_credits, ' +
    'End_debits, End_credits) VALUES (2024, 1, 0, 0, 150, 0, 150, 0);');

  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesNotPaid').click();
  await form('NotPaiedSalesForm').waitFor();
  const rows = comp('NotPaiedSalesForm', 'G').locator('.k-tr[data-row]');
  await rows.nth(1).waitFor();
  // Both stores' unpaid invoices, the paid one left out.
  assert.equal(await rows.count(), 2);
  const first = comp('NotPaiedSalesForm', 'G').locator('.k-tr[data-row="0"]');
  assert.match(await first.locator('.k-td[data-field="Trans_id"]').textContent(), /12/);
  // Money with its two decimals, in the list and in the receipt it opens.
  assert.equal((await first.locator('.k-td[data-field="Net_cost"]').textContent()).trim(), '300.00');
  assert.equal((await first.locator('.k-td[data-field="Due"]').textContent()).trim(), '200.00');

  await first.click();
  await comp('NotPaiedSalesForm', 'btnOk').click();
  await form('NotPaiedSalesForm').waitFor({ state: 'detached' });
  await form('CustPay').waitFor();
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="CustPay"] [data-name="xSource_id"] input')?.value === '12');
  assert.equal(await input('CustPay', 'xCredits').inputValue(), '200.00');
  await comp('CustPay', 'btnSave_db1').click();
  await untilStored(page, program, 'SELECT Amount FROM Trans_a WHERE Trans_ID = 12;', '300.0');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
