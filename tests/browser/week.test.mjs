// A pharmacy's week in headless Chromium on the real program, typed as its staff types it:
// a purchase with a line discount, VAT and an extra cost; part of it sent back; a credit
// sales invoice with line and header discounts over a VAT item and an item without VAT; part
// of its discounted line brought back; a cash invoice; two till sales and a till return; a
// receipt from the customer; a payment to the vendor; the till's end of day. After each step
// the stock by batch, the item ledger, the customer's, vendor's, cash box's and till's
// ledgers and the stored headers are compared with figures worked out by hand in the
// comments (never by the program's arithmetic); the prints of the sales invoice and the
// purchase carry the same totals. On Sunday the owner puts cash into the main cash box and
// draws some, a second purchase brings 700 strips at a four-decimal cost; then the owner has
// totals rounded to the whole number in the options, a third purchase and a second credit sales
// invoice are saved rounded, the rounding is taken off, and a remark typed on each of the two
// leaves their money as saved; the third purchase is paid its rounded net. The week's cash
// book is printed: its money in and out are the cash box ledger's. The books agree with their
// documents at the end.
//
// VAT is 15 %. Aspirin (A1, VAT, dated batches) sells at 3.75, Gauze (B1, no VAT) at 2.25 and
// Vitamin C (C1, VAT) at 3.60; an antibiotic (D1, no VAT) is listed at 11.90. A line's VAT is
// 15 % of what the line charges for its goods (after its discounts and its share of the header
// discount) rounded to the cent once, half a cent away from zero (no figure below falls on a
// half cent). Monday's to Saturday's VAT figures come out the same if the VAT of one unit is
// taken to four decimals and multiplied by the quantity; Sunday's purchase line of 700 strips
// at 2.4863 tells the two apart: 261.06 on the line, where 0.3729 a strip times 700 would
// give 261.03.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync } from 'node:fs';
import { join } from 'node:path';
import {
  startProgramPage, formsOn, firstAdminLogin, sqlite, untilStored, expectBooksBalance, printedText, root, patient,
} from './harness.mjs';

let program, browser, page;
let form, comp, input, answer, gridCell, pickRow;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, answer, cell: gridCell, pickRow } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const sql = (text) => sqlite(program, text);
const num = (text) => Number(sql(text));
const now = new Date();
const year = now.getFullYear(), month = now.getMonth() + 1;

// Typing into a grid cell, into a header box (its text typed over), and a box's value.
const typeCell = async (f, row, field, text, grid = 'G') => {
  await gridCell(f, row, field, grid).click();
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
};
const typeBox = async (f, name, text) => {
  await input(f, name).click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
  await page.keyboard.press('Tab');
};
// A voucher against one invoice of party 1: the party typed, the invoice picked with Space
// in its box (the picker's first row matching `row`), the amount typed, saved.
const payAgainstInvoice = async (f, partyBox, picker, row, amountBox, amount) => {
  await typeBox(f, partyBox, '1');
  await input(f, 'xSource_id').click();
  await page.keyboard.press(' ');
  await form(picker).waitFor();
  await comp(picker, 'G').locator('.k-tr', row).first().click();
  await comp(picker, 'btnOk').click();
  await form(picker).waitFor({ state: 'detached' });
  await typeBox(f, amountBox, amount);
  await comp(f, 'btnSave_db1').click();
};
// A money box shows the amount (read as a number, whatever its separators).
const boxShows = async (f, name, amount) => {
  try {
    await page.waitForFunction(
      ([f, n, a]) => {
        const v = document.querySelector(`[data-form-name="${f}"] [data-name="${n}"] input`)?.value;
        return v !== undefined && v !== '' && Number(v.replace(/,/g, '')) === a;
      },
      [f, name, amount], { timeout: patient(5000) });
  } catch {
    assert.equal(await input(f, name).inputValue(), String(amount), `${f}.${name}`);
  }
};
const open = async (menu, button, name) => {
  if (!(await comp('MainForm', button).isVisible())) await comp('MainForm', menu).click();
  await comp('MainForm', button).click();
  await form(name).waitFor();
};
const close = async (name) => {
  await comp(name, 'btnClose').click();
  await form(name).waitFor({ state: 'detached' });
};
const cellIs = async (f, row, field, text) => {
  const td = `[data-form-name="${f}"] [data-name="G"] .k-tr[data-row="${row}"] .k-td[data-field="${field}"]`;
  try {
    await page.waitForFunction(([q, t]) => document.querySelector(q)?.textContent === t, [td, text], { timeout: patient(5000) });
  } catch {
    assert.equal(await page.evaluate((q) => document.querySelector(q)?.textContent, td), text, `${f} ${row} ${field}`);
  }
};
// A new line: F4, the item typed (or scanned), the batch picker answered when a dated item
// opens it.
async function newLine(f, row, item, shown = item) {
  await comp(f, 'G').click();
  await page.keyboard.press('F4');
  await gridCell(f, row, 'Item_id').waitFor();
  await gridCell(f, row, 'Item_id').click();
  await page.keyboard.type(item);
  await page.keyboard.press('Enter');
  const picker = form('UniFormSelectItemStock');
  const which = await Promise.race([
    picker.waitFor().then(() => 'picker'),
    cellIs(f, row, 'Item_id', shown).then(() => 'line'),
  ]);
  if (which === 'picker') {
    await comp('UniFormSelectItemStock', 'G').locator('.k-tr[data-row="0"]').dblclick();
    await picker.waitFor({ state: 'detached' });
  }
  await cellIs(f, row, 'Item_id', shown);
}

// A new purchase from the Drug company, its vendor typed by code.
async function newPurchase() {
  const p = 'PurchaseInvoice';
  await comp(p, 'btnAdd_db1').click();
  await typeBox(p, 'xVendor_Code', 'V100');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseInvoice"] [data-name="lblVendor_name"]')?.textContent
      === 'Drug company');
}

// Space in a line's batch column takes the item's one batch in stock.
async function takeBatch(f, row) {
  await gridCell(f, row, 'Batch_id').click();
  await page.keyboard.press(' ');
  await cellIs(f, row, 'Batch_id', '11');
}

// The books read back.
const stock = () => sql("SELECT GROUP_CONCAT(Item_id || ':' || Batch_id || ':' || Exp_date || ':' || (Qty_in - Qty_out), ' ') " +
  'FROM (SELECT * FROM Items_stock ORDER BY Item_id, Batch_id);');
const itemLedger = () => sql("SELECT GROUP_CONCAT(Item_id || ':' || Qty_in || ':' || Qty_out || ':' || Qty_end, ' ') " +
  `FROM (SELECT * FROM Items_ledger WHERE Year_id = ${year} AND Month_id = ${month} ORDER BY Item_id);`);
const customer = () => num('SELECT Debits - Credits FROM Customers WHERE Cust_id = 1;');
const customerLedger = () => sql("SELECT Trans_debits || ':' || Trans_credits || ':' || (End_debits - End_credits) " +
  `FROM Cust_ledger WHERE Cust_id = 1 AND Year_id = ${year} AND Month_id = ${month};`);
const vendor = () => num('SELECT Credits - Debits FROM Vendors WHERE Vendor_id = 1;');
const vendorLedger = () => sql("SELECT Trans_credits || ':' || Trans_debits || ':' || (End_credits - End_debits) " +
  `FROM Vendors_ledger WHERE Vendor_id = 1 AND Year_id = ${year} AND Month_id = ${month};`);
const cashLedger = () => sql("SELECT COALESCE(SUM(Trans_debits), 0) || ':' || COALESCE(SUM(Trans_credits), 0) FROM Cash_ledger;");
const tillLedger = () => sql("SELECT COALESCE(SUM(Trans_debits), 0) || ':' || COALESCE(SUM(Trans_credits), 0) " +
  'FROM POS_Cash_ledger WHERE POS_id = 1;');
const header = (type, id, columns) => sql(`SELECT ${columns} FROM Trans_a WHERE Trans_type = ${type} AND Trans_ID = ${id};`);
const money = "Items_cost || ' ' || Disc_a || ' ' || TaxAmount || ' ' || Extra_cost || ' ' || Net_cost || ' ' || Amount";

test('a week of a pharmacy, every figure worked out by hand', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  sql("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    'DELETE FROM Settings WHERE Setting_id IN (249, 250, 252);' +
    "INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES (252, 'SalesTax', '15', 0, 0), " +
    "(249, 'UsePOS', '1', 0, 2), (250, 'POSNo', '1', 0, 2);" +
    "INSERT INTO POS (POS_id, POS_name, Is_active) VALUES (1, 'Till 1', 1);" +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'شريط', 'Strip');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Use_date) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 1, 1), " +
    "('B1', 'شاش', 'Gauze', 1, 0, 0), ('C1', 'فيتامين سي', 'Vitamin C', 1, 1, 0), ('D1', 'مضاد حيوي', 'Antibiotic', 1, 0, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2.5, 3.75), ('B1', 1, 1, 1.2, 2.25), " +
    "('C1', 1, 1, 2.4, 3.6), ('D1', 1, 1, 8.45, 11.9);" +
    "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('A1', '6220001'), ('B1', '6220002');" +
    "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES " +
    "(1, 'V100', 'شركة الدواء', 'Drug company', 1);" +
    "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES " +
    "(0, '0', 'عميل نقدي', 'Sales Cash Customer', 1), (1, 'C100', 'صيدلية النور', 'Nour pharmacy', 1);");
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  // --- Monday: purchase 1 from the Drug company. A purchase line's discount comes off the
  //   list price and leaves the cost.
  //   A1: 400 strips listed at 3.75 less 20 % (0.75 a strip) = 3.00 a strip: gross 1,500.00,
  //       goods 1,200.00, VAT 15 % of 1,200.00 = 180.00 (a strip: 0.45 x 400 = 180.00).
  //   B1: 160 pieces at a cost of 1.2125 = 194.00, no VAT.
  //   Goods 1,394.00, VAT 180.00, extra cost 12.50: net 1,586.50 owed to the vendor.
  const p = 'PurchaseInvoice';
  await open('btnPurchases', 'btnPurchaseInvoice', p);
  await newPurchase();
  await newLine(p, 0, 'A1');
  await typeCell(p, 0, 'Qty', '400');
  await typeCell(p, 0, 'Disc_b', '20');
  await typeCell(p, 0, 'Batch_id', '11');
  await typeCell(p, 0, 'Exp_date', '31-12-2030');
  await page.keyboard.press('F12');
  await boxShows(p, 'edtNet_cost', 1380);  // 1,200.00 + 180.00
  await newLine(p, 1, 'B1');
  await typeCell(p, 1, 'Qty', '160');
  await typeCell(p, 1, 'Cost', '1.2125');
  await page.keyboard.press('F12');
  // Gauze's batch is bought dearer than its stored 1.20: the buyer takes the new cost.
  assert.equal(await answer('Yes'), 'Fix purchase price(B1)');
  await untilStored(page, program, "SELECT Cost FROM Items_units WHERE Item_id = 'B1';", '1.2125');
  await boxShows(p, 'edtNet_cost', 1574);  // 1,380.00 + 194.00
  await typeBox(p, 'edtExtra_cost', '12.50');
  await comp(p, 'btnSave_db1').click();
  await boxShows(p, 'edtNet_cost', 1586.5);
  await boxShows(p, 'edtTaxAmount', 180);
  await boxShows(p, 'edtExtra_cost', 12.5);
  assert.equal(header(5, 1, money), '1394.0 0.0 180.0 12.5 1586.5 0.0');
  assert.equal(sql("SELECT GROUP_CONCAT(Item_id || ':' || Qty || ':' || Price || ':' || Disc_a || ':' || Cost || ':' || TaxPercent, ' ') " +
    'FROM (SELECT * FROM Trans_b WHERE Trans_type = 5 AND Trans_id = 1 ORDER BY Row_id);'),
  'A1:400.0:3.75:0.75:3.0:15.0 B1:160.0:2.25:1.0375:1.2125:0.0');
  assert.equal(stock(), 'A1:11:20301231:400.0 B1:0:0:160.0');
  assert.equal(itemLedger(), 'A1:400.0:0.0:400.0 B1:160.0:0.0:160.0');
  // The last cost of each item is what this purchase paid a unit, and the new batch keeps it;
  // Vitamin C and the antibiotic, not bought yet, keep their 2.40 and 8.45.
  assert.equal(sql("SELECT GROUP_CONCAT(Item_id || ':' || Cost, ' ') FROM (SELECT * FROM Items_units ORDER BY Item_id);"),
    'A1:3.0 B1:1.2125 C1:2.4 D1:8.45');
  assert.equal(sql("SELECT Purch_Price || ':' || Sales_Price FROM Items_prices WHERE Item_id = 'A1' AND Batch_ID = 11;"),
    '3.0:3.75');
  assert.equal(vendor(), 1586.5);
  assert.equal(vendorLedger(), '1586.5:0.0:1586.5');
  // The print carries the same totals.
  await comp(p, 'btnPrint').click();
  let text = await printedText(page, program);
  for (const figure of ['Items total\\s+1,394\\.00', 'Tax\\s+180\\.00', 'Extra cost\\s+12\\.50', 'Net\\s+1,586\\.50'])
    assert.match(text, new RegExp(figure), `the purchase print shows ${figure}`);
  // Each line reads from its columns, prices and discounts as held: 400 x (3.75 - 0.75) =
  // 400 x 3.00 = 1,200.00; 160 x (2.25 - 1.0375) = 160 x 1.2125 = 194.00; together 1,394.00.
  assert.match(text, /A1\s+Aspirin\s+Strip\s+400\s+0\s+3\.75\s+0\.75\s+3\.00\s+1,200\.00/);
  assert.match(text, /B1\s+Gauze\s+Strip\s+160\s+0\s+2\.25\s+1\.0375\s+1\.2125\s+194\.00/);
  await close('FormUrlView');
  await close(p);

  // --- Tuesday: 100 strips of A1 go back. The line charged 1,200.00 + 180.00 = 1,380.00 for
  //   400 strips: a quarter of it, 300.00 + 45.00 VAT = 345.00, comes off what is owed (the
  //   extra cost stays with the invoice): 1,586.50 - 345.00 = 1,241.50.
  const j = 'PurchaseReject';
  await open('btnPurchases', 'btnPurchaseReject', j);
  await comp(j, 'edtPurch_Rej_InvID').locator('.k-side').click();
  await pickRow('UniFormVendorInvoice', 0);
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseReject"] [data-name="lblVendor"]')?.textContent
      .includes('Drug company'));
  await comp(j, 'btnSave_db1').click();
  await comp(j, 'G').click();
  await page.keyboard.press('F4');
  await pickRow('PurchaseSelectItem', 0);
  await cellIs(j, 0, 'Item_id', 'A1');
  await typeCell(j, 0, 'Qty', '100');
  await page.keyboard.press('F12');
  await boxShows(j, 'edtNet_cost', 345);
  assert.equal(header(6, 1, "Items_cost || ' ' || TaxAmount || ' ' || Net_cost"), '300.0 45.0 345.0');
  assert.equal(stock(), 'A1:11:20301231:300.0 B1:0:0:160.0');
  assert.equal(itemLedger(), 'A1:400.0:100.0:300.0 B1:160.0:0.0:160.0');
  assert.equal(vendor(), 1241.5);
  assert.equal(vendorLedger(), '1586.5:345.0:1241.5');
  assert.equal(header(5, 1, 'Net_cost - Amount'), '1241.5');
  await close(j);

  // --- Wednesday: credit sales invoice 1 for Nour pharmacy.
  //   A1: 120 strips at 3.75 less 20 % (0.75) = 3.00: gross 450.00, goods 360.00.
  //   B1: 80 pieces at 2.25 = 180.00, no VAT.
  //   Goods 540.00, 10 % off the invoice = 54.00 (A1's share 36.00, B1's 18.00).
  //   VAT 15 % of A1's 360.00 - 36.00 = 324.00 is 48.60 (a strip: 0.45 x 120 = 54.00,
  //   times 486 / 540 = 48.60). Net 540.00 - 54.00 + 48.60 = 534.60, all owed.
  const s = 'SalesInvoice';
  await open('btnSales', 'btnSalesInvoice', s);
  await typeBox(s, 'xCust_Code', 'C100');
  await newLine(s, 0, 'A1');
  // Space in the batch column takes the item's one batch in stock, bought on Monday.
  await takeBatch(s, 0);
  await cellIs(s, 0, 'Exp_datestr', '31-12-2030');
  await typeCell(s, 0, 'Qty', '120');
  await typeCell(s, 0, 'Disc_b', '20');
  await page.keyboard.press('F12');
  await boxShows(s, 'edtNet_cost', 414);  // 360.00 + 54.00 VAT before the header discount
  await newLine(s, 1, 'B1');
  await typeCell(s, 1, 'Qty', '80');
  await page.keyboard.press('F12');
  await boxShows(s, 'edtNet_cost', 594);
  await typeBox(s, 'edtDisc_b', '10');
  await boxShows(s, 'edtDisc_a', 54);
  await comp(s, 'btnSave_db1').click();
  await boxShows(s, 'edtNet_cost', 534.6);
  await boxShows(s, 'edtTaxAmount', 48.6);
  assert.match(await comp(s, 'lblCust_name').textContent(), /Nour pharmacy/);
  const sale = sql("SELECT Trans_ID FROM Trans_a WHERE Trans_type = 7 AND Cust_id = 1;");
  assert.equal(header(7, sale, money), '540.0 54.0 48.6 0.0 534.6 0.0');
  assert.equal(sql("SELECT GROUP_CONCAT(Item_id || ':' || Batch_id || ':' || Qty || ':' || Price || ':' || Disc_a, ' ') " +
    `FROM (SELECT * FROM Trans_b WHERE Trans_type = 7 AND Trans_id = ${sale} ORDER BY Row_id);`),
  'A1:11:120.0:3.75:0.75 B1:0:80.0:2.25:0.0');
  assert.equal(stock(), 'A1:11:20301231:180.0 B1:0:0:80.0');
  assert.equal(itemLedger(), 'A1:400.0:220.0:180.0 B1:160.0:80.0:80.0');
  assert.equal(customer(), 534.6);
  assert.equal(customerLedger(), '534.6:0.0:534.6');
  await comp(s, 'btnPrint').click();
  text = await printedText(page, program);
  // The lines: 120 x (3.75 - 0.75) = 120 x 3.00 = 360.00 and 80 x 2.25 = 180.00, items
  // 540.00; less the header's 54.00, VAT 48.60: net 540.00 - 54.00 + 48.60 = 534.60.
  for (const figure of ['Items total\\s+540\\.00', 'Discount\\s+54\\.00', 'VAT\\s+48\\.60', 'Net\\s+534\\.60'])
    assert.match(text, new RegExp(figure), `the sales invoice print shows ${figure}`);
  assert.match(text, /A1\s+Aspirin\s+Strip\s+120\s+0\s+3\.75\s+0\.75\s+3\.00\s+360\.00/);
  assert.match(text, /B1\s+Gauze\s+Strip\s+80\s+0\s+2\.25\s+0\.00\s+2\.25\s+180\.00/);
  await close('FormUrlView');
  await close(s);

  // --- Thursday: 30 of the 120 discounted strips come back. The line charged
  //   360.00 - 36.00 + 48.60 = 372.60 for 120 strips; a quarter of it is credited:
  //   goods 90.00 less its discount 9.00 plus VAT 12.15 = 93.15. Owed 534.60 - 93.15 = 441.45.
  const r = 'SalesReject';
  await open('btnSales', 'btnSalesReject', r);
  await typeBox(r, 'xSerial_id', sale);
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="SalesReject"] [data-name="lblCust"]')?.textContent
      .includes('Nour pharmacy'));
  await comp(r, 'btnSave_db1').click();
  await comp(r, 'G').click();
  await page.keyboard.press('F4');
  await pickRow('SalesSelectItem', 0);
  await cellIs(r, 0, 'Item_id', 'A1');
  await gridCell(r, 0, 'Qty').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('30');
  await page.keyboard.press('Enter');
  await page.keyboard.press('F12');
  await boxShows(r, 'edtNet_cost', 93.15);
  assert.equal(header(8, 1, "Items_cost || ' ' || Disc_a || ' ' || TaxAmount || ' ' || Net_cost"), '90.0 9.0 12.15 93.15');
  assert.equal(header(7, sale, 'Net_cost - Amount'), '441.45');
  assert.equal(stock(), 'A1:11:20301231:210.0 B1:0:0:80.0');
  assert.equal(itemLedger(), 'A1:430.0:220.0:210.0 B1:160.0:80.0:80.0');
  assert.equal(customer(), 441.45);
  assert.equal(customerLedger(), '534.6:93.15:441.45');
  await close(r);

  // --- Thursday: cash invoice for a walk-in buyer.
  //   A1: 40 strips at 3.75 = 150.00, VAT 22.50.  B1: 20 pieces at 2.25 less 10 % = 40.50.
  //   Goods 190.50, VAT 22.50, net 213.00, paid whole into the main cash box.
  const c = 'SalesCashInvoice';
  await open('btnSales', 'btnSalesCashInvoice', c);
  await newLine(c, 0, 'A1');
  await takeBatch(c, 0);
  await typeCell(c, 0, 'Qty', '40');
  await page.keyboard.press('F12');
  await boxShows(c, 'edtNet_cost', 172.5);
  await newLine(c, 1, 'B1');
  await typeCell(c, 1, 'Qty', '20');
  // Enter past the discount, the line's last column, saves it and starts the next one,
  // which Escape gives up.
  await typeCell(c, 1, 'Disc_b', '10');
  await boxShows(c, 'edtNet_cost', 213);
  await page.keyboard.press('Escape');
  await boxShows(c, 'edtNet_cost', 213);
  await boxShows(c, 'edtTaxAmount', 22.5);
  await boxShows(c, 'edtItems_cost', 190.5);
  const cashSale = sql('SELECT Trans_ID FROM Trans_a WHERE Trans_type = 7 AND Cust_id = 0;');
  await comp(c, 'btnPay').click();
  await close('FormUrlView');
  await untilStored(page, program, `SELECT Credits FROM Vouchers WHERE Trans_type = 0 AND Source_type = 7 AND Source_id = ${cashSale};`,
    '213.0');
  assert.equal(header(7, cashSale, "Items_cost || ' ' || TaxAmount || ' ' || Net_cost || ' ' || Amount"),
    '190.5 22.5 213.0 213.0');
  assert.equal(stock(), 'A1:11:20301231:170.0 B1:0:0:60.0');
  assert.equal(itemLedger(), 'A1:430.0:260.0:170.0 B1:160.0:100.0:60.0');
  assert.equal(cashLedger(), '213.0:0.0');
  await close(c);

  // --- Friday at the till.
  //   Sale 1: 8 strips of A1 at 3.75 = 30.00 + VAT 4.50, 4 pieces of B1 = 9.00: 43.50;
  //           50 tendered, 43.50 kept.
  //   Sale 2: 4 strips of A1 = 15.00 + VAT 2.25 = 17.25; 20 tendered, 17.25 kept.
  //   Return: 4 of sale 1's 8 strips: half of 34.50 = 17.25 handed back.
  //   The till's box: 43.50 + 17.25 - 17.25 = 43.50.
  const t = 'PosInvoice';
  await open('btnPOS', 'btnPOSInvoice', t);
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === '1');
  const tillSale = async (lines, tendered, net) => {
    for (const [row, barcode, item, qty] of lines) {
      await newLine(t, row, barcode, item);
      await typeCell(t, row, 'Qty', qty);
      await page.keyboard.press('F12');
    }
    await boxShows(t, 'xNet_cost', net);
    await typeBox(t, 'xAmount_Cash', tendered);
    await comp(t, 'btnSave_db1').click();
  };
  await tillSale([[0, '6220001', 'A1', '8'], [1, '6220002', 'B1', '4']], '50', 43.5);
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === '2');
  await tillSale([[0, '6220001', 'A1', '4']], '20', 17.25);
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === '3');
  assert.equal(sql("SELECT GROUP_CONCAT(Trans_id || ':' || Items_cost || ':' || TaxAmount || ':' || Net_cost || ':' || " +
    "Amount_Cash, ' ') FROM (SELECT * FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id <= 2 ORDER BY Trans_id);"),
  '1:39.0:4.5:43.5:43.5 2:15.0:2.25:17.25:17.25');
  assert.equal(tillLedger(), '60.75:0.0');
  // Back on sale 1: four strips returned.
  await comp(t, 'btnPrior_db1').click();
  await comp(t, 'btnPrior_db1').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === '1');
  await comp(t, 'btnReject').click();
  const pr = 'POSReject';
  await form(pr).waitFor();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="POSReject"] [data-name="xRejInv"] input')?.value === '1');
  await comp(pr, 'btnAdd_db2').click();
  await form('SalesSelectPOSItem').waitFor();
  await comp('SalesSelectPOSItem', 'G').locator('.k-tr', { hasText: 'A1' }).dblclick();
  await form('SalesSelectPOSItem').waitFor({ state: 'detached' });
  await gridCell(pr, 0, 'Qty').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('4');
  // Enter past the quantity, the line's last column, saves it; Escape gives up the next.
  await page.keyboard.press('Enter');
  await boxShows(pr, 'xNet_cost', 17.25);
  await page.keyboard.press('Escape');
  assert.equal(sql('SELECT Amount_Cash || ":" || AmountRejected FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = 1;'),
    '26.25:17.25');
  assert.equal(sql("SELECT Items_cost || ' ' || TaxAmount || ' ' || Net_cost FROM Trans_pos_a WHERE Trans_type = 8 AND Trans_id = 1;"),
    '15.0 2.25 17.25');
  assert.equal(tillLedger(), '60.75:17.25');
  // A1: 170 - 8 - 4 + 4 = 162; B1: 60 - 4 = 56.
  assert.equal(stock(), 'A1:11:20301231:162.0 B1:0:0:56.0');
  assert.equal(itemLedger(), 'A1:434.0:272.0:162.0 B1:160.0:104.0:56.0');
  await close(pr);
  await close(t);

  // --- Saturday: Nour pharmacy pays 400.00 of invoice 1 in cash: it owes 41.45; the main
  //   cash box holds 213.00 + 400.00 = 613.00.
  const cp = 'CustPay';
  await open('btnSales', 'btnCustPay', cp);
  await payAgainstInvoice(cp, 'xCust_id', 'UniFormCustInvoice', { hasText: '534.60' }, 'xCredits', '400');
  await untilStored(page, program, 'SELECT COUNT(*) FROM Vouchers WHERE Trans_type = 0 AND Source_type = 7 AND ' +
    `Source_id = ${sale} AND Credits = 400;`, '1');
  assert.equal(customer(), 41.45);
  assert.equal(customerLedger(), '534.6:493.15:41.45');
  assert.equal(header(7, sale, 'Net_cost - Amount'), '41.45');
  assert.equal(cashLedger(), '613.0:0.0');
  await close(cp);

  // --- Saturday: 500.00 paid to the Drug company against purchase 1: it is owed
  //   1,241.50 - 500.00 = 741.50; the main cash box keeps 613.00 - 500.00 = 113.00.
  const vo = 'VendorOutlay';
  await open('btnPurchases', 'btnVendorOutlay', vo);
  await payAgainstInvoice(vo, 'xVendor_id', 'UniFormVendorInvoice', {}, 'xDebits', '500');
  await untilStored(page, program, 'SELECT COUNT(*) FROM Vouchers WHERE Trans_type = 6 AND Debits = 500;', '1');
  assert.equal(vendor(), 741.5);
  assert.equal(vendorLedger(), '1586.5:845.0:741.5');
  assert.equal(header(5, 1, 'Net_cost - Amount'), '741.5');
  assert.equal(cashLedger(), '613.0:500.0');
  await close(vo);

  // --- End of day at the till: the whole box, 43.50, is drawn and the till holds nothing.
  const e = 'POSBOXCheckOUT';
  await open('btnPOS', 'btnPOSCheckOut', e);
  await page.waitForFunction(() => document.activeElement?.closest('.k-form')?.dataset.formName === 'POSBOXCheckOUT');
  await page.keyboard.press('F11');
  const question = page.locator('.k-dialog');
  await question.waitFor();
  assert.match(await question.locator('.k-dialog-text').textContent(), /All the cash of the box \(43\.50\) will be drawn/);
  await question.getByRole('button', { name: 'Yes' }).click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="POSBOXCheckOUT"] [data-name="pCash"]')?.textContent === '0.00');
  assert.equal(sql('SELECT Debits FROM POS_Vouchers WHERE Trans_type = 4;'), '43.5');
  assert.equal(tillLedger(), '60.75:60.75');
  await close(e);

  // --- Sunday: the owner puts 2,000.00 into the main cash box, which holds 613.00 - 500.00
  //   = 113.00, and draws 25.75 for the cleaner: it holds 113.00 + 2,000.00 - 25.75 = 2,087.25.
  const balanceIs = async (name, text) => {
    const q = `[data-form-name="${name}"] [data-name="xCurCash"]`;
    try {
      await page.waitForFunction(([q, t]) => document.querySelector(q)?.textContent.trim() === t, [q, text], { timeout: patient(5000) });
    } catch {
      assert.equal((await comp(name, 'xCurCash').textContent()).trim(), text, `${name} balance`);
    }
  };
  await open('btnAccounting', 'btnCashDeposit', 'CashDeposit');
  await balanceIs('CashDeposit', '113.00');
  await typeBox('CashDeposit', 'xCredits', '2000');
  await typeBox('CashDeposit', 'xRemarks', 'تغذية الصندوق');
  await comp('CashDeposit', 'btnSave_db1').click();
  await untilStored(page, program, 'SELECT Credits || ":" || Debits || ":" || COALESCE(Pay_mode, -1) FROM Vouchers ' +
    'WHERE Trans_type = 3 AND Deleted = 0;', '2000.0:0.0:0');
  assert.equal(cashLedger(), '2613.0:500.0');
  await close('CashDeposit');
  await open('btnAccounting', 'btnCashDraw', 'CashDraw');
  await balanceIs('CashDraw', '2,113.00');
  await typeBox('CashDraw', 'xDebits', '25.75');
  await typeBox('CashDraw', 'xRemarks', 'أجر عامل النظافة');
  await comp('CashDraw', 'btnSave_db1').click();
  await untilStored(page, program, 'SELECT Debits || ":" || Credits || ":" || COALESCE(Pay_mode, -1) FROM Vouchers ' +
    'WHERE Trans_type = 4 AND Deleted = 0;', '25.75:0.0:0');
  assert.equal(cashLedger(), '2613.0:525.75');
  assert.equal(num('SELECT SUM(Trans_debits - Trans_credits) FROM Cash_ledger;'), 2087.25);
  await close('CashDraw');

  // --- Sunday: purchase 2 from the Drug company, 700 strips of Vitamin C at a cost of 2.4863
  //   (listed at 3.60: 1.1137 off a strip), 15 % VAT, on credit.
  //   Goods 700 x 2.4863 = 1,740.41.
  //   VAT 15 % of 1,740.41 = 174.041 + 87.0205 = 261.0615: 261.06 (0.15 of a cent over it,
  //   far from the half). Taken a strip at a time it would be 15 % of 2.4863 = 0.372945,
  //   0.3729 at four decimals, times 700 = 261.03: three cents short.
  //   Net 1,740.41 + 261.06 = 2,001.47 owed. The line keeps its VAT over its quantity
  //   (261.06 / 700 = 0.37294...), so 700 times it is 261.06 again. The vendor is owed
  //   741.50 + 2,001.47 = 2,742.97, bought on credit 1,586.50 + 2,001.47 = 3,587.97 this month.
  await open('btnPurchases', 'btnPurchaseInvoice', p);
  await newPurchase();
  await newLine(p, 0, 'C1');
  await typeCell(p, 0, 'Qty', '700');
  await typeCell(p, 0, 'Cost', '2.4863');
  await page.keyboard.press('F12');
  assert.equal(await answer('Yes'), 'Fix purchase price(C1)');
  await untilStored(page, program, "SELECT Cost FROM Items_units WHERE Item_id = 'C1';", '2.4863');
  // The line's save stores the invoice with it.
  await boxShows(p, 'edtItems_cost', 1740.41);
  await boxShows(p, 'edtTaxAmount', 261.06);
  await boxShows(p, 'edtNet_cost', 2001.47);
  const purchase2 = sql('SELECT Trans_ID FROM Trans_a WHERE Trans_type = 5 AND Trans_ID <> 1;');
  assert.equal(header(5, purchase2, money), '1740.41 0.0 261.06 0.0 2001.47 0.0');
  assert.equal(sql("SELECT GROUP_CONCAT(Item_id || ':' || Qty || ':' || Price || ':' || Disc_a || ':' || Cost || ':' || " +
    `TaxPercent || ':' || ROUND(Qty * TaxAmount, 2), ' ') FROM Trans_b WHERE Trans_type = 5 AND Trans_id = ${purchase2};`),
  'C1:700.0:3.6:1.1137:2.4863:15.0:261.06');
  assert.equal(vendor(), 2742.97);
  assert.equal(vendorLedger(), '3587.97:845.0:2742.97');
  assert.equal(header(5, purchase2, 'Net_cost - Amount'), '2001.47');
  await comp(p, 'btnPrint').click();
  text = await printedText(page, program);
  for (const figure of ['Items total\\s+1,740\\.41', 'Tax\\s+261\\.06', 'Net\\s+2,001\\.47'])
    assert.match(text, new RegExp(figure), `the second purchase's print shows ${figure}`);
  assert.doesNotMatch(text, /261\.03|2,001\.44/);
  // 700 x (3.60 - 1.1137) = 700 x 2.4863 = 1,740.41.
  assert.match(text, /C1\s+Vitamin C\s+Strip\s+700\s+0\s+3\.60\s+1\.1137\s+2\.4863\s+1,740\.41/);
  await close('FormUrlView');
  await close(p);

  // --- Sunday: the owner has new documents' totals rounded to the whole number. The
  //   options show no rounding; ticking "Use total approximate" opens the choice, and "Round
  //   total cost to nearest integer" is taken.
  const roundingIs = async (approximate, nearest) => {
    assert.equal(await comp('GeneralOptions', 'cbUseApproximateTotal').locator('input').isChecked(), approximate);
    assert.equal(await comp('GeneralOptions', 'TotalApproxmation').locator('input').isChecked(), nearest);
  };
  const roundingStored = "SELECT COUNT(*) FROM Settings WHERE Setting_id = 163 AND Setting_value = 'True';";
  await open('btnTools', 'btnOptions', 'GeneralOptions');
  await roundingIs(false, false);
  await comp('GeneralOptions', 'cbUseApproximateTotal').click();
  await comp('GeneralOptions', 'TotalApproxmation').click();
  await roundingIs(true, true);
  await comp('GeneralOptions', 'btnOk').click();
  await form('GeneralOptions').waitFor({ state: 'detached' });
  await untilStored(page, program, roundingStored, '1');

  // --- Sunday: purchase 3 from the Drug company, 7 strips of the antibiotic D1 (no VAT)
  //   listed at 11.90, bought at 8.45 (3.45 off a strip): goods 7 x 8.45 = 59.15, rounded to
  //   the whole: 59.00, a rounding of -0.15. The vendor is owed 2,742.97 + 59.00 = 2,801.97,
  //   bought on credit 3,587.97 + 59.00 = 3,646.97 this month. D1's stock: 7.
  await open('btnPurchases', 'btnPurchaseInvoice', p);
  await newPurchase();
  await newLine(p, 0, 'D1');
  await typeCell(p, 0, 'Qty', '7');
  await typeCell(p, 0, 'Cost', '8.45');
  await page.keyboard.press('F12');
  await boxShows(p, 'edtItems_cost', 59.15);
  await boxShows(p, 'edtTaxAmount', 0);
  await boxShows(p, 'edtNet_cost', 59);
  // What is left to pay is the net as saved, nothing paid yet.
  const remainderIs = async (f, text) => {
    const q = `[data-form-name="${f}"] [data-name="lblRemainder"]`;
    try {
      await page.waitForFunction(([q, t]) => document.querySelector(q)?.textContent.trim() === t, [q, text], { timeout: patient(5000) });
    } catch {
      assert.equal((await comp(f, 'lblRemainder').textContent()).trim(), text, `${f} remainder`);
    }
  };
  await remainderIs(p, '59.00');
  const purchase3 = sql("SELECT Trans_ID FROM Trans_a WHERE Trans_type = 5 AND Trans_ID NOT IN (1, " + purchase2 + ');');
  const purchase3Money = '59.15 0.0 0.0 0.0 59.0 0.0';
  assert.equal(header(5, purchase3, money), purchase3Money);
  assert.equal(sql("SELECT GROUP_CONCAT(Item_id || ':' || Qty || ':' || Price || ':' || Disc_a || ':' || Cost || ':' || " +
    `TaxPercent, ' ') FROM Trans_b WHERE Trans_type = 5 AND Trans_id = ${purchase3};`), 'D1:7.0:11.9:3.45:8.45:0.0');
  assert.equal(stock(), 'A1:11:20301231:162.0 B1:0:0:56.0 C1:0:0:700.0 D1:0:0:7.0');
  assert.equal(vendor(), 2801.97);
  assert.equal(vendorLedger(), '3646.97:845.0:2801.97');
  // The print: 59.15 of goods, -0.15 of rounding, 59.00 net and due.
  // 7 x (11.90 - 3.45) = 7 x 8.45 = 59.15.
  const purchase3Printed = async () => {
    await comp(p, 'btnPrint').click();
    const printed = await printedText(page, program);
    for (const figure of ['Items total\\s+59\\.15', 'Tax\\s+0\\.00', 'Rounding\\s+-0\\.15', 'Net\\s+59\\.00', 'Due\\s+59\\.00'])
      assert.match(printed, new RegExp(figure), `the third purchase's print shows ${figure}`);
    assert.match(printed, /D1\s+Antibiotic\s+Strip\s+7\s+0\s+11\.90\s+3\.45\s+8\.45\s+59\.15/);
    await close('FormUrlView');
    return printed;
  };
  await purchase3Printed();
  await close(p);

  // --- Sunday: credit sales invoice 2 for Nour pharmacy, 3 strips of D1 at 11.90 = 35.70,
  //   rounded to the whole: 36.00, a rounding of +0.30, all owed. Nour pharmacy owes
  //   41.45 + 36.00 = 77.45, sold on credit 534.60 + 36.00 = 570.60 this month. D1's stock:
  //   7 - 3 = 4.
  await open('btnSales', 'btnSalesInvoice', s);
  await typeBox(s, 'xCust_Code', 'C100');
  await newLine(s, 0, 'D1');
  await typeCell(s, 0, 'Qty', '3');
  await page.keyboard.press('F12');
  await boxShows(s, 'edtItems_cost', 35.7);
  await boxShows(s, 'edtTaxAmount', 0);
  await boxShows(s, 'edtNet_cost', 36);
  await remainderIs(s, '36.00');
  const sale2 = sql(`SELECT Trans_ID FROM Trans_a WHERE Trans_type = 7 AND Cust_id = 1 AND Trans_ID <> ${sale};`);
  const sale2Money = '35.7 0.0 0.0 0.0 36.0 0.0';
  assert.equal(header(7, sale2, money), sale2Money);
  assert.equal(stock(), 'A1:11:20301231:162.0 B1:0:0:56.0 C1:0:0:700.0 D1:0:0:4.0');
  assert.equal(itemLedger(), 'A1:434.0:272.0:162.0 B1:160.0:104.0:56.0 C1:700.0:0.0:700.0 D1:7.0:3.0:4.0');
  assert.equal(customer(), 77.45);
  assert.equal(customerLedger(), '570.6:493.15:77.45');
  // The print: 3 x 11.90 = 35.70 and 0.30 of rounding: 36.00 net and due.
  const sale2Printed = async () => {
    await comp(s, 'btnPrint').click();
    const printed = await printedText(page, program);
    for (const figure of ['Items total\\s+35\\.70', 'VAT\\s+0\\.00', 'Rounding\\s+0\\.30', 'Net\\s+36\\.00', 'Due\\s+36\\.00'])
      assert.match(printed, new RegExp(figure), `the second sales invoice's print shows ${figure}`);
    assert.match(printed, /D1\s+Antibiotic\s+Strip\s+3\s+0\s+11\.90\s+0\.00\s+11\.90\s+35\.70/);
    await close('FormUrlView');
    return printed;
  };
  await sale2Printed();
  await close(s);

  // --- Sunday: the owner takes the rounding off again: the options show it on, and
  //   "Use total approximate" is cleared.
  await open('btnTools', 'btnOptions', 'GeneralOptions');
  await roundingIs(true, true);
  await comp('GeneralOptions', 'cbUseApproximateTotal').click();
  await comp('GeneralOptions', 'btnOk').click();
  await form('GeneralOptions').waitFor({ state: 'detached' });
  await untilStored(page, program, roundingStored, '0');
  await open('btnTools', 'btnOptions', 'GeneralOptions');
  await roundingIs(false, false);
  await comp('GeneralOptions', 'btnCancel').click();
  await form('GeneralOptions').waitFor({ state: 'detached' });

  // --- Sunday: each of the two invoices gets a remark. A remark changes no line, discount,
  //   extra cost or VAT, so each keeps the money it was saved with under the rounding: the
  //   purchase 59.00 (not 59.15), the sale 36.00 (not 35.70); the ledgers and balances stay.
  const purchaseRemark = 'مطابقة لنسخة المورد';
  await open('btnPurchases', 'btnPurchaseInvoice', p);
  await comp(p, 'btnLast_db1').click();
  await page.waitForFunction((id) =>
    document.querySelector('[data-form-name="PurchaseInvoice"] [data-name="edtTrans_id"] input')?.value === id, purchase3);
  await comp(p, 'btnEdit_db1').click();
  await input(p, 'edtRemarks').click();
  await page.keyboard.type(purchaseRemark);
  await comp(p, 'btnSave_db1').click();
  await untilStored(page, program, `SELECT Remarks FROM Trans_a WHERE Trans_type = 5 AND Trans_ID = ${purchase3};`,
    purchaseRemark);
  await boxShows(p, 'edtItems_cost', 59.15);
  await boxShows(p, 'edtNet_cost', 59);
  await remainderIs(p, '59.00');
  assert.equal(header(5, purchase3, money), purchase3Money);
  assert.equal(vendor(), 2801.97);
  assert.equal(vendorLedger(), '3646.97:845.0:2801.97');
  text = await purchase3Printed();
  assert.ok(text.includes(purchaseRemark), text);
  await close(p);

  const saleRemark = 'سلمت مع جولة الصباح';
  await open('btnSales', 'btnSalesInvoice', s);
  // The screen opens on a new invoice: Cancel leaves it, Last goes to Sunday's.
  await comp(s, 'btnCancel_db1').click();
  await comp(s, 'btnLast_db1').click();
  await page.waitForFunction((id) =>
    document.querySelector('[data-form-name="SalesInvoice"] [data-name="edtTrans_id"] input')?.value === id, sale2);
  await comp(s, 'btnEdit_db1').click();
  await input(s, 'edtRemarks').click();
  await page.keyboard.type(saleRemark);
  await comp(s, 'btnSave_db1').click();
  await untilStored(page, program, `SELECT Remarks FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ${sale2};`, saleRemark);
  await boxShows(s, 'edtItems_cost', 35.7);
  await boxShows(s, 'edtNet_cost', 36);
  await remainderIs(s, '36.00');
  assert.equal(header(7, sale2, money), sale2Money);
  assert.equal(customer(), 77.45);
  assert.equal(customerLedger(), '570.6:493.15:77.45');
  text = await sale2Printed();
  assert.ok(text.includes(saleRemark), text);
  await close(s);

  // --- Sunday: the Drug company is paid the 59.00 purchase 3 owes, from the main cash box:
  //   nothing is left on the invoice; the vendor is owed 2,801.97 - 59.00 = 2,742.97, paid
  //   845.00 + 59.00 = 904.00 this month; the box has paid out 525.75 + 59.00 = 584.75.
  await open('btnPurchases', 'btnVendorOutlay', vo);
  await payAgainstInvoice(vo, 'xVendor_id', 'UniFormVendorInvoice', { hasText: '59.00' }, 'xDebits', '59');
  await untilStored(page, program, 'SELECT COUNT(*) FROM Vouchers WHERE Trans_type = 6 AND Debits = 59 AND ' +
    `Source_type = 5 AND Source_id = ${purchase3};`, '1');
  assert.equal(header(5, purchase3, 'Net_cost - Amount'), '0.0');
  assert.equal(vendor(), 2742.97);
  assert.equal(vendorLedger(), '3646.97:904.0:2742.97');
  assert.equal(cashLedger(), '2613.0:584.75');
  await close(vo);

  // --- The week's cash book. The main cash box took in the cash invoice's 213.00, Nour
  //   pharmacy's 400.00 and the deposit's 2,000.00: 213.00 + 400.00 + 2,000.00 = 2,613.00; it
  //   paid out the vendor's 500.00 and 59.00 and the draw's 25.75: 584.75. The till's sales,
  //   its return and its end-of-day draw of 43.50 move the till's own box, not this one, and
  //   the second and third purchases and the second sales invoice are on credit: none of them
  //   is in the book.
  const pad = (n) => String(n).padStart(2, '0');
  const dayText = (d) => `${pad(d.getDate())}-${pad(d.getMonth() + 1)}-${d.getFullYear()}`;
  const weekAgo = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 6);
  await comp('MainForm', 'btnReports').click();
  await form('RepGenric').waitFor();
  await comp('RepGenric', 'tv1').locator('.k-node', { hasText: /^\s*Cash book\s*$/ }).dblclick();
  await form('Rep435').waitFor();
  await comp('Rep435', 'cDateRange').locator('input').click();
  await typeBox('Rep435', 'DateRange_a', dayText(weekAgo));
  await typeBox('Rep435', 'DateRange_b', dayText(now));
  assert.equal(await input('Rep435', 'DateRange_a').inputValue(), dayText(weekAgo));
  assert.equal(await input('Rep435', 'DateRange_b').inputValue(), dayText(now));
  await comp('Rep435', 'btnOk').click();
  text = await printedText(page, program);
  assert.match(text, /Cash book/);
  assert.ok(text.includes(`Period from ${dayText(weekAgo)} to ${dayText(now)}`), text);
  assert.match(text, /Customer Collecting slip\s+\d+\s+Sales Cash Customer\s+0\.00\s+213\.00/);
  assert.match(text, /Customer Collecting slip\s+\d+\s+Nour pharmacy\s+0\.00\s+400\.00/);
  assert.match(text, /Vendor Outlay slip\s+\d+\s+Drug company\s+500\.00\s+0\.00/);
  assert.match(text, /Vendor Outlay slip\s+\d+\s+Drug company\s+59\.00\s+0\.00/);
  assert.match(text, /Deposit\s+\d+\s+0\.00\s+2,000\.00/);
  assert.match(text, /Draw\s+\d+\s+25\.75\s+0\.00/);
  assert.equal(text.match(/Customer Collecting slip|Vendor Outlay slip|Deposit|Draw/g)?.length, 6, text);
  assert.match(text, /Total\s+584\.75\s+2,613\.00/);
  for (const absent of ['43.50', '17.25', '2,001.47', '36.00']) assert.ok(!text.includes(absent), `${absent} in\n${text}`);
  // The book's money in and out are the cash box ledger's movements.
  assert.equal(cashLedger(), '2613.0:584.75');
  await close('FormUrlView');
  await comp('Rep435', 'btnCancel').click();
  await form('Rep435').waitFor({ state: 'detached' });
  await close('RepGenric');

  // The week's end: stock, ledgers and balances as worked out above, and the books agree.
  assert.equal(stock(), 'A1:11:20301231:162.0 B1:0:0:56.0 C1:0:0:700.0 D1:0:0:4.0');
  assert.equal(itemLedger(), 'A1:434.0:272.0:162.0 B1:160.0:104.0:56.0 C1:700.0:0.0:700.0 D1:7.0:3.0:4.0');
  assert.equal(customer(), 77.45);
  assert.equal(customerLedger(), '570.6:493.15:77.45');
  assert.equal(vendor(), 2742.97);
  assert.equal(vendorLedger(), '3646.97:904.0:2742.97');
  assert.equal(cashLedger(), '2613.0:584.75');
  assert.equal(tillLedger(), '60.75:60.75');
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});
