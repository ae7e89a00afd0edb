// Money as the purchase screens show it, in headless Chromium on the real program: a stored
// purchase invoice shows every amount with two decimals and each cost as held, the extra
// cost a buyer types ("12.5") shows as 12.50 with the net following it (a third decimal is
// refused), and the purchase return shows its VAT in a box of its own beside its goods and
// its net.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, logInAsNewAdministrator, sqlite, expectBooksBalance } from './harness.mjs';

let program, browser, page;
let form, comp, input, cellShows, takeMessage;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, cellShows, takeMessage } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const boxShows = (formName, name, text) =>
  page.waitForFunction(
    ([f, n, t]) => document.querySelector(`[data-form-name="${f}"] [data-name="${n}"] input`)?.value === t,
    [formName, name, text]);

test('purchase screens show money to the cent and costs as held', async () => {
  await logInAsNewAdministrator(page, program);
  const today = "CAST(strftime('%Y%m%d', 'now', 'localtime') AS INTEGER)";
  const year = "CAST(strftime('%Y', 'now', 'localtime') AS INTEGER)";
  const month = "CAST(strftime('%m', 'now', 'localtime') AS INTEGER)";
  // Invoice 1: 20 cartons of A1 listed at 45 less 7.5 (37.5 net: 750.00, VAT 15 % 112.50)
  // and 1,000 pieces of B1 at 2.4875 (2,487.50): goods 3,237.50, net 3,350.00.
  // Each carton's VAT is 15 % of 37.5, 5.625; its line with VAT 862.50.
  // Invoice 2: 10 cartons of A1 (375.00, VAT 56.25, net 431.25), 4 of them returned by
  // return 1 (150.00, VAT 22.50, net 172.50, counted on the invoice).
  sqlite(program, "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece'), (2, 'كرتونة', 'Carton');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 1), " +
    "('B1', 'شاش', 'Bandage', 1, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 3.125, 5), " +
    "('A1', 2, 12, 37.5, 60), ('B1', 1, 1, 2.4875, 4);" +
    "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active, Credits, Debits) VALUES " +
    "(1, 'V100', 'شركة الدواء', 'Drug company', 1, 3781.25, 172.5);" +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Items_cost, Disc_a, TaxAmount, ' +
    `Extra_cost, Net_cost, Amount, Postponed, Deleted, Posted) VALUES (1, 5, 1, ${today}, 1, 3237.5, 0, 112.5, 0, ` +
    `3350, 0, 0, 0, 0), (1, 5, 2, ${today}, 1, 375, 0, 56.25, 0, 431.25, 172.5, 0, 0, 0);` +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Items_cost, Disc_a, TaxAmount, ' +
    'Extra_cost, Net_cost, Amount, Purch_Rej_InvID, Purch_Rej_Store_ID, Purch_Rej_trans_type, Postponed, Deleted, ' +
    `Posted) VALUES (1, 6, 1, ${today}, 1, 150, 0, 22.5, 0, 172.5, 0, 2, 1, 5, 0, 0, 0);` +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, ' +
    'Trans_date, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Disc_a, Disc_a_2, Cost, TaxPercent, TaxAmount, Return_id, ' +
    `Deleted) VALUES (1, 5, 1, 1, 'A1', 0, 0, 2, 12, ${today}, 20, 0, 240, 0, 45, 7.5, 0, 37.5, 15, 5.625, 0, 0), ` +
    `(1, 5, 1, 2, 'B1', 0, 0, 1, 1, ${today}, 1000, 0, 1000, 0, 2.4875, 0, 0, 2.4875, 0, 0, 0, 0), ` +
    `(1, 5, 2, 1, 'A1', 0, 0, 2, 12, ${today}, 10, 0, 120, 48, 45, 7.5, 0, 37.5, 15, 5.625, 0, 0), ` +
    `(1, 6, 1, 1, 'A1', 0, 0, 2, 12, ${today}, 4, 0, 0, 48, 45, 7.5, 0, 37.5, 15, 5.625, 1, 0);` +
    'INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES ' +
    "(1, 'A1', 0, 0, 360, 48), (1, 'B1', 0, 0, 1000, 0);" +
    'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) VALUES ' +
    `(1, 'A1', ${year}, ${month}, 0, 360, 48, 312), (1, 'B1', ${year}, ${month}, 0, 1000, 0, 1000);` +
    'INSERT INTO Vendors_ledger (Vendor_id, Year_id, Month_id, Start_debits, Start_credits, Trans_debits, ' +
    `Trans_credits, End_debits, End_credits) VALUES (1, ${year}, ${month}, 0, 0, 172.5, 3781.25, 172.5, 3781.25);`);

  await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnPurchaseInvoice').click();
  await form('PurchaseInvoice').waitFor();
  await comp('PurchaseInvoice', 'btnFirst_db1').click();
  await boxShows('PurchaseInvoice', 'edtTrans_id', '1');
  await boxShows('PurchaseInvoice', 'edtItems_cost', '3237.50');
  await boxShows('PurchaseInvoice', 'edtTaxAmount', '112.50');
  await boxShows('PurchaseInvoice', 'edtExtra_cost', '0.00');
  await boxShows('PurchaseInvoice', 'edtNet_cost', '3350.00');
  await cellShows('PurchaseInvoice', 0, 'Cost', '37.50');
  await cellShows('PurchaseInvoice', 0, 'Disc_a', '7.50');
  await cellShows('PurchaseInvoice', 0, 'Gross', '862.50');  // with its VAT: 20 x 43.125
  await cellShows('PurchaseInvoice', 1, 'Cost', '2.4875');
  await cellShows('PurchaseInvoice', 1, 'Gross', '2487.50');

  // The buyer types the extra cost as he reads it on the vendor's bill: a third decimal is
  // refused, never rounded, and nothing is stored; 12.5 is kept.
  const extra = input('PurchaseInvoice', 'edtExtra_cost');
  await extra.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('12.505');
  await page.keyboard.press('Tab');
  assert.match(await takeMessage(), /at most 2 decimals/);
  assert.equal(sqlite(program, 'SELECT Extra_cost FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 1;'), '0.0');
  await extra.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('12.5');
  await page.keyboard.press('Tab');
  await boxShows('PurchaseInvoice', 'edtExtra_cost', '12.50');
  await page.keyboard.press('F12');
  await boxShows('PurchaseInvoice', 'edtNet_cost', '3362.50');
  assert.equal(sqlite(program, 'SELECT Extra_cost || \':\' || Net_cost FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 1;'),
    '12.5:3362.5');
  await comp('PurchaseInvoice', 'btnClose').click();
  await form('PurchaseInvoice').waitFor({ state: 'detached' });

  // The return: its goods, its VAT in its own read-only box, its net.
  await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnPurchaseReject').click();
  await form('PurchaseReject').waitFor();
  // The new return it starts gives way to the stored one.
  if (await comp('PurchaseReject', 'btnCancel_db1').isEnabled()) await comp('PurchaseReject', 'btnCancel_db1').click();
  await boxShows('PurchaseReject', 'edtTrans_id', '1');
  await boxShows('PurchaseReject', 'edtItems_cost', '150.00');
  await boxShows('PurchaseReject', 'edtTaxAmount', '22.50');
  await boxShows('PurchaseReject', 'edtNet_cost', '172.50');
  assert.equal(await input('PurchaseReject', 'edtTaxAmount').isEditable(), false);
  await cellShows('PurchaseReject', 0, 'Gross', '150.00');

  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
