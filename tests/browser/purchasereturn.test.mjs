// The purchase return in headless Chromium on the real program: a pharmacist opens
// "Rejected purchases", picks the purchase invoice from the invoice picker, adds a line,
// takes one of the invoice's lines from the line picker, returns part of it and sees the
// stock and what the vendor is owed fall; then sends back a whole invoice with VAT, a
// discount, an extra cost and a rounded net, reads the parts of its credit on the screen
// and prints it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync } from 'node:fs';
import { join } from 'node:path';
import {
  startProgramPage, formsOn, logInAsNewAdministrator, sqlite, expectBooksBalance, printedText, root,
} from './harness.mjs';

let program, browser, page;
let form, comp, gridCell, pickRow;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, cell: gridCell, pickRow } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const rej = (name) => comp('PurchaseReject', name);
const cell = (row, field) => gridCell('PurchaseReject', row, field);
// The texts of a row of the line picker, column by column.
// A row of the line picker once the grid has drawn it (it draws on the next frame).
const pickerRow = async (row) => {
  const tr = comp('PurchaseSelectItem', 'G').locator(`.k-tr[data-row="${row}"]`);
  await tr.waitFor();
  return tr.locator('.k-td').allTextContents();
};

test('expired boxes of a purchase go back to the vendor', async () => {
  await logInAsNewAdministrator(page, program);
  const today = "CAST(strftime('%Y%m%d', 'now', 'localtime') AS INTEGER)";
  sqlite(program, "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece'), (2, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3), ('A1', 2, 12, 20, 36);" +
    "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active, Credits, Debits) VALUES " +
    "(1, 'V100', 'شركة الدواء', 'Drug company', 1, 200, 0);" +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Items_cost, Net_cost, Amount, ' +
    `Postponed, Deleted, Posted) VALUES (1, 5, 1, ${today}, 1, 200, 200, 0, 0, 0, 0);` +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, ' +
    'Trans_date, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Cost, Deleted) VALUES ' +
    `(1, 5, 1, 1, 'A1', 0, 0, 2, 12, ${today}, 10, 0, 120, 0, 20, 20, 0);` +
    'INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES ' +
    "(1, 'A1', 0, 0, 120, 0);" +
    // The invoice's boxes in this month's item ledger.
    'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) VALUES ' +
    `(1, 'A1', ${today} / 10000, ${today} / 100 % 100, 0, 120, 0, 120);` +
    // The invoice's credit to the vendor this month.
    'INSERT INTO Vendors_ledger (Vendor_id, Year_id, Month_id, Start_debits, Start_credits, Trans_debits, ' +
    "Trans_credits, End_debits, End_credits) VALUES (1, CAST(strftime('%Y', 'now', 'localtime') AS INTEGER), " +
    "CAST(strftime('%m', 'now', 'localtime') AS INTEGER), 0, 0, 0, 200, 0, 200);");

  await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnPurchaseReject').click();
  await form('PurchaseReject').waitFor();

  // The invoice from the picker: its vendor and store come with it.
  await rej('edtPurch_Rej_InvID').locator('.k-side').click();
  await pickRow('UniFormVendorInvoice', 0);
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseReject"] [data-name="lblVendor"]')?.textContent
      .includes('Drug company'));
  await rej('btnSave_db1').click();

  // A line: the invoice's line from the line picker, 3 of its 10 boxes sent back. The
  // picker shows what is left in the line's own unit, at what the line charged, in English:
  // 10 boxes worth 200.00 (never 120 pieces at a box's 20.00).
  await rej('G').click();
  await page.keyboard.press('F4');
  await form('PurchaseSelectItem').waitFor();
  assert.deepEqual(await pickerRow(0), ['A1', 'Aspirin', '', 'Box', '10', '200.00']);
  await page.keyboard.press('Enter');
  await form('PurchaseSelectItem').waitFor({ state: 'detached' });
  await page.waitForFunction(
    () => document.querySelector(
      '[data-form-name="PurchaseReject"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="Item_id"]')
      ?.textContent === 'A1');
  await cell(0, 'Qty').click();
  await page.keyboard.type('3');
  await page.keyboard.press('Enter');
  await page.keyboard.press('F12');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseReject"] [data-name="edtNet_cost"] input')?.value === '60.00');

  assert.equal(sqlite(program, "SELECT Qty_in - Qty_out FROM Items_stock WHERE Item_id = 'A1';"), '84.0');
  assert.equal(sqlite(program, 'SELECT Qty_out FROM Trans_b WHERE Trans_type = 5;'), '36.0');
  assert.equal(Number(sqlite(program,
    'SELECT SUM(Trans_credits) - SUM(Trans_debits) FROM Vendors_ledger WHERE Vendor_id = 1;')), 140);
  assert.equal(Number(sqlite(program, 'SELECT Credits - Debits FROM Vendors WHERE Vendor_id = 1;')), 140);
  assert.equal(Number(sqlite(program, 'SELECT Amount FROM Trans_a WHERE Trans_type = 5;')), 60);

  // A second line (F4) offers the 7 boxes left, worth 140.00; Escape gives it up.
  await page.keyboard.press('F4');
  await form('PurchaseSelectItem').waitFor();
  assert.deepEqual(await pickerRow(0), ['A1', 'Aspirin', '', 'Box', '7', '140.00']);
  await page.keyboard.press('Escape');
  await form('PurchaseSelectItem').waitFor({ state: 'detached' });
  assert.equal(sqlite(program, 'SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 6;'), '1');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

// Invoice 2: 10 boxes costing 20.00 (200.00) with 15 % VAT, 10.00 off, so VAT 15 % of 190.00
// = 28.50, and an extra cost of 6.00: 224.50, stored rounded to 225.00. Sent back whole, the
// return gives back each part: 200.00 - 10.00 + 28.50 + 6.00 + 0.50 = 225.00.
test('a whole invoice goes back with every part of what it charged, on screen and in print', async () => {
  const today = "CAST(strftime('%Y%m%d', 'now', 'localtime') AS INTEGER)";
  sqlite(program, 'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Items_cost, Disc_a, ' +
    'TaxAmount, Extra_cost, Net_cost, Amount, Postponed, Deleted, Posted) VALUES ' +
    `(1, 5, 2, ${today}, 1, 200, 10, 28.5, 6, 225, 0, 0, 0, 0);` +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, ' +
    'Trans_date, Qty, Bonus_Qty, Qty_in, Qty_out, Price, Disc_a, Cost, TaxPercent, TaxAmount, Deleted) VALUES ' +
    `(1, 5, 2, 1, 'A1', 3, 0, 2, 12, ${today}, 10, 0, 120, 0, 20, 0, 20, 15, 2.85, 0);` +
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (1, 'A1', 3, 0, 120, 0);" +
    "UPDATE Items_ledger SET Qty_in = Qty_in + 120, Qty_end = Qty_end + 120 WHERE Item_id = 'A1';" +
    'UPDATE Vendors_ledger SET Trans_credits = Trans_credits + 225, End_credits = End_credits + 225 WHERE Vendor_id = 1;' +
    'UPDATE Vendors SET Credits = Credits + 225 WHERE Vendor_id = 1;');
  expectBooksBalance(program);

  await rej('btnClose').click();
  await form('PurchaseReject').waitFor({ state: 'detached' });
  if (!(await comp('MainForm', 'btnPurchaseReject').isVisible())) await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnPurchaseReject').click();
  await form('PurchaseReject').waitFor();
  await rej('edtPurch_Rej_InvID').locator('input').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('2');
  await page.keyboard.press('Tab');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseReject"] [data-name="lblVendor"]')?.textContent
      .includes('Drug company'));
  await rej('btnSave_db1').click();
  await rej('G').click();
  await page.keyboard.press('F4');
  await pickRow('PurchaseSelectItem', 0);
  await page.waitForFunction(
    () => document.querySelector(
      '[data-form-name="PurchaseReject"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="Item_id"]')
      ?.textContent === 'A1');
  await cell(0, 'Qty').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('10');
  await page.keyboard.press('Enter');
  await page.keyboard.press('F12');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseReject"] [data-name="edtNet_cost"] input')?.value === '225.00');

  // The boxes: goods, discount share, VAT, the invoice's extra cost, its own, rounding, net.
  const boxes = { edtItems_cost: '200.00', edtDisc_a: '10.00', edtTaxAmount: '28.50', edtExtraShare: '6.00',
    edtExtra_cost: '0.00', edtRounding: '0.50', edtNet_cost: '225.00' };
  for (const [name, value] of Object.entries(boxes))
    assert.equal(await rej(name).locator('input').inputValue(), value, name);
  assert.equal(sqlite(program, "SELECT Items_cost || ' ' || Disc_a || ' ' || TaxAmount || ' ' || Extra_cost || ' ' || " +
    'Net_cost FROM Trans_a WHERE Trans_type = 6 AND Purch_Rej_InvID = 2;'), '200.0 10.0 28.5 6.0 225.0');
  // The invoice is settled by its return, and the vendor owes back what it was owed before.
  assert.equal(Number(sqlite(program, 'SELECT Net_cost - Amount FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = 2;')), 0);
  assert.equal(Number(sqlite(program,
    'SELECT SUM(Trans_credits) - SUM(Trans_debits) FROM Vendors_ledger WHERE Vendor_id = 1;')), 140);
  assert.equal(sqlite(program, "SELECT Qty_in - Qty_out FROM Items_stock WHERE Item_id = 'A1' AND Batch_id = 3;"), '0.0');

  // The print: the line is 10 x 20.00, and the parts add up to the net.
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  await rej('btnPrint').click();
  const text = await printedText(page, program);
  assert.match(text, /A1\s+Aspirin\s+Box\s+10\s+3\s+0\s+20\.00\s+200\.00/);
  for (const figure of ['Items total\\s+200\\.00', 'Discount\\s+10\\.00', 'Tax\\s+28\\.50', 'Extra cost\\s+6\\.00',
    'Rounding\\s+0\\.50', 'Net\\s+225\\.00'])
    assert.match(text, new RegExp(figure), `the return's print shows ${figure}`);
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
