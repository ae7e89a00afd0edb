// A first-aid kit whose parts are kept in batches, sold and brought back in headless
// Chromium as a pharmacist types it. K1 is 2 rolls R1 (kept without batches, 20 in store),
// 1 antiseptic S1 (batch 8101 expiring 2028-01-31 holds 40, batch 8102 expiring 2027-11-30
// holds 2) and 4 plasters P1 (batch 5101 expiring 2027-06-30 holds 5, batch 5102 expiring
// 2027-12-31 holds 100). Its parts cost 1.50, 4.00 and 0.25 a piece: a kit costs
// 2 x 1.50 + 4.00 + 4 x 0.25 = 8.00 and sells at 12.00.
// In English the cash invoice sells 2 kits: 4 rolls, the 2 antiseptic of 8102 (sooner to
// expire), the 5 plasters of 5101 and 3 of 5102; its return of 1 kit brings 2 rolls, 1
// antiseptic into 8102 and 4 plasters, the 3 of 5102 and 1 of 5101 (the last taken first
// back). In Arabic the till sells 3 kits: 6 rolls, the 1 antiseptic left of 8102 and 2 of
// 8101, the 1 plaster left of 5101 and 11 of 5102; its return of 1 kit brings 2 rolls, 1
// antiseptic into 8101 and 4 plasters into 5102. Then, in Arabic, a sales offer of 2 kits
// typed and converted into a sales invoice takes its parts the same way, from two new
// batches sooner to expire and the ones left after them. The two screens then change
// languages, on batches that came in after the offer (worked out above the last two tests):
// in Arabic the cash invoice sells and half returns 2 kits, in English the till sells 2 kits
// and returns one. Each step's batches, the stored lines and the books check agree with
// these figures.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, firstAdminLogin, logInAgain, logInAgainInArabic, sqlite, untilStored,
  expectBooksBalance, stockInByHand } from './harness.mjs';
import { tillShop } from './tillsetup.mjs';

let program, browser, page;
let form, comp, input, gridCell, cellShows, pickRow, answer, takeMessage;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, cell: gridCell, cellShows, pickRow, answer, takeMessage } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const sql = (text) => sqlite(program, text);
// Each part's batches as "item batch in out", in item and batch order.
const batches = () => sql("SELECT Item_id || ' ' || Batch_id || ' ' || Qty_in || ' ' || Qty_out FROM Items_stock " +
  "WHERE Item_id IN ('R1', 'S1', 'P1', 'K1') ORDER BY Item_id, Batch_id;");
const typeInto = async (formName, row, field, text) => {
  await gridCell(formName, row, field).click();
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
};
const boxShows = (formName, name, amount) =>
  page.waitForFunction(
    ([f, n, a]) => {
      const v = document.querySelector(`[data-form-name="${f}"] [data-name="${n}"] input`)?.value;
      return v !== undefined && v !== '' && Number(v.replace(/,/g, '')) === a;
    },
    [formName, name, amount]);

// The steps each test takes as a pharmacist does, in the session's language.
// Kits typed on a new cash invoice: F4, the code, the quantity and the price, then F12;
// waits for the net the screen shows.
const sellOnCashInvoice = async ({ qty, price, net, name }) => {
  if (!(await comp('MainForm', 'btnSalesCashInvoice').isVisible())) await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesCashInvoice').click();
  await form('SalesCashInvoice').waitFor();
  await comp('SalesCashInvoice', 'G').click();
  await page.keyboard.press('F4');
  await gridCell('SalesCashInvoice', 0, 'Item_id').waitFor();
  await typeInto('SalesCashInvoice', 0, 'Item_id', 'K1');
  if (name) await cellShows('SalesCashInvoice', 0, 'ItemName', name);
  await typeInto('SalesCashInvoice', 0, 'Qty', qty);
  await typeInto('SalesCashInvoice', 0, 'Price', price);
  await page.keyboard.press('F12');
  await boxShows('SalesCashInvoice', 'edtNet_cost', net);
};
const closeForm = async (name) => {
  await comp(name, 'btnClose').click();
  await form(name).waitFor({ state: 'detached' });
};
// One kit of a cash invoice brought back on the sales return, its line taken from the
// invoice's line picker; waits for the return's net of one kit.
const returnOneOnSalesReturn = async ({ invoice, customer, net }) => {
  if (!(await comp('MainForm', 'btnSalesReject').isVisible())) await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesReject').click();
  await form('SalesReject').waitFor();
  await input('SalesReject', 'xSerial_id').click();
  await page.keyboard.type(invoice);
  await page.keyboard.press('Tab');
  await page.waitForFunction(
    (c) => document.querySelector('[data-form-name="SalesReject"] [data-name="lblCust"]')?.textContent.includes(c),
    customer);
  await comp('SalesReject', 'btnSave_db1').click();
  await comp('SalesReject', 'G').click();
  await page.keyboard.press('F4');
  await pickRow('SalesSelectItem', 0);
  await gridCell('SalesReject', 0, 'Qty').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('1');
  await page.keyboard.press('Enter');
  await page.keyboard.press('F12');
  await boxShows('SalesReject', 'edtNet_cost', net);
};
// Kits scanned at the till by the kit's barcode, the quantity typed, F12, paid in cash.
const sellAtTill = async ({ qty, cash, net, name }) => {
  if (!(await comp('MainForm', 'btnPOSInvoice').isVisible())) await comp('MainForm', 'btnPOS').click();
  await comp('MainForm', 'btnPOSInvoice').click();
  await form('PosInvoice').waitFor();
  await comp('PosInvoice', 'G').click();
  await page.keyboard.press('F4');
  await gridCell('PosInvoice', 0, 'Item_id').click();
  await page.keyboard.type('6229001');
  await page.keyboard.press('Enter');
  await cellShows('PosInvoice', 0, 'Item_id', 'K1');
  if (name) await cellShows('PosInvoice', 0, 'ItemName', name);
  await typeInto('PosInvoice', 0, 'Qty', qty);
  await page.keyboard.press('F12');
  await boxShows('PosInvoice', 'xNet_cost', net);
  await input('PosInvoice', 'xAmount_Cash').click();
  await page.keyboard.type(cash);
  await page.keyboard.press('Tab');
  await comp('PosInvoice', 'btnSave_db1').click();
};
// Back on the till's sale (Prior), its return: one kit of the sold line, picked and typed.
const returnOneAtTill = async ({ invoice, net }) => {
  const till = (name) => comp('PosInvoice', name);
  await till('btnPrior_db1').click();
  await page.waitForFunction(
    (n) => document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === n,
    invoice);
  await till('btnReject').click();
  await form('POSReject').waitFor();
  const ret = (name) => comp('POSReject', name);
  await page.waitForFunction(
    (n) => document.querySelector('[data-form-name="POSReject"] [data-name="xRejInv"] input')?.value === n, invoice);
  await ret('btnAdd_db2').click();
  await form('SalesSelectPOSItem').waitFor();
  await comp('SalesSelectPOSItem', 'G').locator('.k-tr[data-row="0"]').dblclick();
  await form('SalesSelectPOSItem').waitFor({ state: 'detached' });
  // The picked line offers the kits sold: 1 typed over them.
  await gridCell('POSReject', 0, 'Qty').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('1');
  await ret('btnSave_db2').click();
  await boxShows('POSReject', 'xNet_cost', net);
};

test('a kit of dated parts sold on the cash invoice and half returned, in English', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  tillShop(program, { unit: ['حبة', 'Piece'] });
  sql("INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Use_date, Is_asm) VALUES " +
    "('R1', 'رباط', 'Roll', 1, 0, 0, 0), ('S1', 'مطهر', 'Antiseptic', 1, 0, 1, 0), " +
    "('P1', 'لصقة', 'Plaster', 1, 0, 1, 0), ('K1', 'حقيبة إسعافات', 'First aid kit', 1, 0, 0, 1);" +
    'INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ' +
    "('R1', 1, 1, 1.5, 2), ('S1', 1, 1, 4, 6), ('P1', 1, 1, 0.25, 0.5), ('K1', 1, 1, 8, 12);" +
    "INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('K1', 'R1', 2), ('K1', 'S1', 1), ('K1', 'P1', 4);" +
    "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('K1', '6229001');" +
    'INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES ' +
    "(0, '0', 'عميل نقدي', 'Sales Cash Customer', 1);");
  stockInByHand(program, [{ item: 'R1', qty: 20 }, { item: 'S1', qty: 40, batch: 8101, exp: 20280131 },
    { item: 'S1', qty: 2, batch: 8102, exp: 20271130 }, { item: 'P1', qty: 5, batch: 5101, exp: 20270630 },
    { item: 'P1', qty: 100, batch: 5102, exp: 20271231 }]);
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  // Two kits typed on a cash invoice at 12.00: 24.00, earning 24.00 - 2 x 8.00 = 8.00.
  await sellOnCashInvoice({ qty: '2', price: '12', net: 24 });
  await untilStored(page, program, "SELECT Qty_out || ' ' || Profit FROM Trans_b WHERE Trans_type = 7;", '2.0 8.0');
  assert.equal(batches(), 'P1 5101 5.0 5.0\nP1 5102 100.0 3.0\nR1 0 20.0 4.0\nS1 8101 40.0 0.0\nS1 8102 2.0 2.0');
  const cashId = sql('SELECT Trans_id FROM Trans_b WHERE Trans_type = 7;');
  expectBooksBalance(program);
  await closeForm('SalesCashInvoice');

  // One kit brought back on the sales return, taken from the invoice's line picker.
  await returnOneOnSalesReturn({ invoice: cashId, customer: 'Sales Cash Customer', net: 12 });
  await untilStored(page, program, 'SELECT Qty_in FROM Trans_b WHERE Trans_type = 8;', '1.0');
  assert.equal(batches(), 'P1 5101 6.0 5.0\nP1 5102 103.0 3.0\nR1 0 22.0 4.0\nS1 8101 40.0 0.0\nS1 8102 3.0 2.0');
  await closeForm('SalesReject');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('the same kit sold at the till and one returned, in Arabic', async () => {
  await logInAgainInArabic(page);
  // Three kits scanned, 36.00 paid in cash.
  await sellAtTill({ qty: '3', cash: '36', net: 36 });
  await untilStored(page, program, "SELECT Qty_out || ' ' || Cost || ' ' || Profit FROM Trans_pos_b WHERE Trans_type = 7;",
    '3.0 8.0 12.0');
  assert.equal(batches(), 'P1 5101 6.0 6.0\nP1 5102 103.0 14.0\nR1 0 22.0 10.0\nS1 8101 40.0 2.0\nS1 8102 3.0 3.0');
  expectBooksBalance(program);

  // Back on the sale, its return: one of the 3 kits of the sold line.
  await returnOneAtTill({ invoice: '1', net: 12 });
  await untilStored(page, program, 'SELECT Qty_in FROM Trans_pos_b WHERE Trans_type = 8;', '1.0');
  assert.equal(batches(), 'P1 5101 6.0 6.0\nP1 5102 107.0 14.0\nR1 0 24.0 10.0\nS1 8101 41.0 2.0\nS1 8102 3.0 3.0');
  // What each line moved, kept with it: the sale's parts and what came back of them.
  assert.equal(sql("SELECT Trans_type || ' ' || Item_id || ' ' || Batch_id || ' ' || Qty_in || ' ' || Qty_out || ' ' || " +
    "Qty_back FROM Trans_kit_parts WHERE Till = 1 ORDER BY Trans_type, Item_id, Batch_id;"),
  '7 P1 5101 0.0 1.0 0.0\n7 P1 5102 0.0 11.0 4.0\n7 R1 0 0.0 6.0 2.0\n7 S1 8101 0.0 2.0 1.0\n7 S1 8102 0.0 1.0 0.0\n' +
  '8 P1 5102 4.0 0.0 0.0\n8 R1 0 2.0 0.0 0.0\n8 S1 8101 1.0 0.0 0.0');
  await closeForm('POSReject');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

// Two new batches come in, each sooner to expire than the one left of its part: antiseptic
// 8103 (1 bottle bought at 3.20, expiring 2027-09-30) and plasters 5103 (5 bought at 0.20,
// expiring 2027-03-31). An offer of 2 kits at 12.50 to customer C100, converted into a sales
// invoice: 25.00. Its kits take 4 rolls at 1.50 = 6.00; the antiseptic 8103's 1 at 3.20 and
// 1 of 8101 at 4.00 (no purchase price of its own: the item's last cost) = 7.20; the 5
// plasters of 5103 at 0.20 and 3 of 5102 at 0.25 = 1.75. 2 kits cost 14.95, a kit 7.475;
// the invoice earns 25.00 - 14.95 = 10.05.
test('an offer of two kits converted into a sales invoice, in Arabic', async () => {
  stockInByHand(program, [{ item: 'S1', qty: 1, batch: 8103, exp: 20270930 },
    { item: 'P1', qty: 5, batch: 5103, exp: 20270331 }], { number: 2 });
  sql('INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES ' +
    "('S1', 1, 8103, 20270930, 3.2, 6), ('P1', 1, 5103, 20270331, 0.2, 0.5);" +
    'INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES ' +
    "(1, 'C100', 'صيدلية النور', 'Nour pharmacy', 1);");
  expectBooksBalance(program);
  if (await form('PosInvoice').count()) {
    await comp('PosInvoice', 'btnClose').click();
    await form('PosInvoice').waitFor({ state: 'detached' });
  }
  const openFromSales = async (button, name) => {
    if (!(await comp('MainForm', button).isVisible())) await comp('MainForm', 'btnSales').click();
    await comp('MainForm', button).click();
    await form(name).waitFor();
  };

  // The offer, typed: the customer's code, then the kit's code, 2 and 12.50 on its line.
  await openFromSales('btnOfferEdit', 'OfferEdit');
  await input('OfferEdit', 'xCust_Code').click();
  await page.keyboard.type('C100');
  await page.keyboard.press('Tab');
  await comp('OfferEdit', 'lblCust_name').filter({ hasText: 'صيدلية النور' }).waitFor();
  await comp('OfferEdit', 'G').click();
  await page.keyboard.press('F4');
  await gridCell('OfferEdit', 0, 'Item_id').waitFor();
  await typeInto('OfferEdit', 0, 'Item_id', 'K1');
  await typeInto('OfferEdit', 0, 'Qty', '2');
  await typeInto('OfferEdit', 0, 'Price', '12.5');
  await page.keyboard.press('F12');
  await boxShows('OfferEdit', 'edtNet_cost', 25);
  await untilStored(page, program, "SELECT Item_id || ' ' || Qty || ' ' || Price FROM Offers_b;", 'K1 2.0 12.5');
  assert.equal(batches(), 'P1 5101 6.0 6.0\nP1 5102 107.0 14.0\nP1 5103 5.0 0.0\nR1 0 24.0 10.0\n' +
    'S1 8101 41.0 2.0\nS1 8102 3.0 3.0\nS1 8103 1.0 0.0', 'an offer moves no stock');
  await comp('OfferEdit', 'btnClose').click();
  await form('OfferEdit').waitFor({ state: 'detached' });

  // Converted on the offers' list with book id 71.
  await openFromSales('btnSalesPost', 'SalesPost');
  await comp('SalesPost', 'G').locator('.k-tr[data-row="0"]').click();
  await comp('SalesPost', 'btnPost').click();
  assert.equal(await answer('نعم'), 'سيتم تحويل العرض رقم (1) إلى فاتورة مبيعات');
  const prompt = page.locator('.k-dialog');
  await prompt.waitFor();
  await prompt.locator('input').click();
  await page.keyboard.type('71');
  await prompt.getByRole('button', { name: 'موافق' }).click();
  assert.equal(await takeMessage(), 'تم تحويل العرض إلى الفاتورة رقم (2)');
  await comp('SalesPost', 'btnClose').click();
  await form('SalesPost').waitFor({ state: 'detached' });

  // The invoice on its screen: one line of 2 kits at 12.50, 25.00.
  await openFromSales('btnSalesInvoice', 'SalesInvoice');
  await comp('SalesInvoice', 'btnCancel_db1').click();
  await comp('SalesInvoice', 'btnLast_db1').click();
  await boxShows('SalesInvoice', 'edtNet_cost', 25);
  await boxShows('SalesInvoice', 'edtItems_cost', 25);
  await page.waitForFunction(() => document.querySelector(
    '[data-form-name="SalesInvoice"] [data-name="edtTrans_id"] input')?.value === '2');
  const line = await comp('SalesInvoice', 'G').locator('.k-tr').evaluateAll((rows) => rows.map((r) =>
    ['Item_id', 'ItemNameA', 'UnitNameA', 'Qty', 'Price', 'Gross_A0', 'TaxAmount', 'Gross']
      .map((f) => r.querySelector(`.k-td[data-field="${f}"]`)?.textContent)));
  assert.deepEqual(line, [['K1', 'حقيبة إسعافات', 'حبة', '2', '12.50', '25.00', '0.00', '25.00']]);
  assert.equal(await comp('SalesInvoice', 'lblTotal').textContent(), '25.00');

  // Stored: the line of the offer's kit earning on the cost of its parts' batches, the
  // header, the batches, and what the line's parts took at what cost.
  assert.equal(sql("SELECT Item_id || ' ' || Batch_id || ' ' || Qty_out || ' ' || Price || ' ' || Profit " +
    'FROM Trans_b WHERE Trans_type = 7 AND Trans_id = 2;'), 'K1 0 2.0 12.5 10.05');
  assert.equal(sql("SELECT Posted || ' ' || Invoice_id FROM Offers_a WHERE Trans_id = 1;"), '-1 2');
  assert.equal(sql("SELECT Cust_id || ' ' || book_id || ' ' || Items_cost || ' ' || Net_cost FROM Trans_a " +
    'WHERE Trans_type = 7 AND Trans_id = 2;'), '1 71.0 25.0 25.0');
  assert.equal(batches(), 'P1 5101 6.0 6.0\nP1 5102 107.0 17.0\nP1 5103 5.0 5.0\nR1 0 24.0 14.0\n' +
    'S1 8101 41.0 3.0\nS1 8102 3.0 3.0\nS1 8103 1.0 1.0');
  assert.equal(sql("SELECT Item_id || ' ' || Batch_id || ' ' || Exp_date || ' ' || Kit_qty || ' ' || Qty_out || ' ' || " +
    "Qty_back || ' ' || Cost FROM Trans_kit_parts WHERE Till = 0 AND Trans_type = 7 AND Trans_id = 2 " +
    'ORDER BY Item_id, Batch_id;'),
  'P1 5102 20271231 2.0 3.0 0.0 0.25\nP1 5103 20270331 2.0 5.0 0.0 0.2\nR1 0 0 2.0 4.0 0.0 1.5\n' +
  'S1 8101 20280131 2.0 1.0 0.0 4.0\nS1 8103 20270930 2.0 1.0 0.0 3.2');
  await comp('SalesInvoice', 'btnClose').click();
  await form('SalesInvoice').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

// After the offer each part holds one batch: rolls 10, antiseptic 8101 38 (at 4.00, the
// item's last cost), plasters 5102 90 (at 0.25). Two batches come in sooner to expire:
// antiseptic 8104 (1 bottle at 3.60, expiring 2027-08-31) and plasters 5104 (6 at 0.30,
// expiring 2027-05-31).
// In Arabic the cash invoice sells 2 kits at 12.00: 24.00. They take 4 rolls at 1.50 = 6.00;
// the antiseptic 8104's 1 at 3.60 and 1 of 8101 at 4.00 = 7.60; the 6 plasters of 5104 at
// 0.30 and 2 of 5102 at 0.25 = 2.30: 15.90, earning 24.00 - 15.90 = 8.10. Its return of 1
// kit (12.00) brings 2 rolls, 1 antiseptic into 8101 and 4 plasters, the 2 of 5102 and 2 of
// 5104, each at the cost it left at.
// In English the till sells 2 kits at 12.00: 24.00. They take 4 rolls at 1.50 = 6.00; 2
// antiseptic of 8101 at 4.00 = 8.00; the 2 plasters back in 5104 at 0.30 and 6 of 5102 at
// 0.25 = 2.10: 16.10, a kit 8.05, earning 24.00 - 16.10 = 7.90. Its return of 1 kit (12.00)
// brings 2 rolls, 1 antiseptic into 8101 and 4 plasters into 5102.
test('the kit sold on the cash invoice and returned on the sales return, in Arabic', async () => {
  stockInByHand(program, [{ item: 'S1', qty: 1, batch: 8104, exp: 20270831 },
    { item: 'P1', qty: 6, batch: 5104, exp: 20270531 }], { number: 3 });
  sql('INSERT INTO Items_prices (Item_id, Unit_id, Batch_ID, Exp_Date, Purch_Price, Sales_Price) VALUES ' +
    "('S1', 1, 8104, 20270831, 3.6, 6), ('P1', 1, 5104, 20270531, 0.3, 0.5);");
  expectBooksBalance(program);
  assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl');

  await sellOnCashInvoice({ qty: '2', price: '12', net: 24, name: 'حقيبة إسعافات' });
  // The third sale: the cash invoice after the first one and the offer's invoice.
  const cashId = '3';
  await untilStored(page, program, "SELECT Qty_out || ' ' || Profit FROM Trans_b WHERE Trans_type = 7 AND Trans_id = 3;",
    '2.0 8.1');
  assert.equal(sql("SELECT Cust_id || ' ' || Net_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_id = 3;"), '0 24.0');
  assert.equal(batches(), 'P1 5101 6.0 6.0\nP1 5102 107.0 19.0\nP1 5103 5.0 5.0\nP1 5104 6.0 6.0\nR1 0 24.0 18.0\n' +
    'S1 8101 41.0 4.0\nS1 8102 3.0 3.0\nS1 8103 1.0 1.0\nS1 8104 1.0 1.0');
  expectBooksBalance(program);
  await closeForm('SalesCashInvoice');

  // One kit brought back on the sales return, taken from the invoice's line picker.
  await returnOneOnSalesReturn({ invoice: cashId, customer: 'عميل نقدي', net: 12 });
  await untilStored(page, program, "SELECT Item_id || ' ' || Qty_in FROM Trans_b WHERE Trans_type = 8 AND Trans_id = 2;",
    'K1 1.0');
  assert.equal(batches(), 'P1 5101 6.0 6.0\nP1 5102 109.0 19.0\nP1 5103 5.0 5.0\nP1 5104 8.0 6.0\nR1 0 26.0 18.0\n' +
    'S1 8101 42.0 4.0\nS1 8102 3.0 3.0\nS1 8103 1.0 1.0\nS1 8104 1.0 1.0');
  // What the sale's parts took and what came back of them, then the return's rows.
  assert.equal(sql("SELECT Trans_type || ' ' || Item_id || ' ' || Batch_id || ' ' || Qty_in || ' ' || Qty_out || ' ' || " +
    "Qty_back || ' ' || Cost FROM Trans_kit_parts WHERE Till = 0 AND ((Trans_type = 7 AND Trans_id = 3) OR " +
    '(Trans_type = 8 AND Trans_id = 2)) ORDER BY Trans_type, Item_id, Batch_id;'),
  '7 P1 5102 0.0 2.0 2.0 0.25\n7 P1 5104 0.0 6.0 2.0 0.3\n7 R1 0 0.0 4.0 2.0 1.5\n7 S1 8101 0.0 1.0 1.0 4.0\n' +
  '7 S1 8104 0.0 1.0 0.0 3.6\n' +
  '8 P1 5102 2.0 0.0 0.0 0.25\n8 P1 5104 2.0 0.0 0.0 0.3\n8 R1 0 2.0 0.0 0.0 1.5\n8 S1 8101 1.0 0.0 0.0 4.0');
  await closeForm('SalesReject');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('the kit sold at the till and one returned, in English', async () => {
  // Back to English: the language button starts the session again.
  await comp('MainForm', 'UniSpeedButton1').click();
  await page.waitForFunction(() => document.documentElement.dir === 'ltr');
  await logInAgain(page);
  // Two kits scanned, 24.00 paid in cash.
  await sellAtTill({ qty: '2', cash: '24', net: 24, name: 'First aid kit' });
  await untilStored(page, program, "SELECT Qty_out || ' ' || Cost || ' ' || Profit FROM Trans_pos_b " +
    'WHERE Trans_type = 7 AND Trans_id = 2;', '2.0 8.05 7.9');
  assert.equal(sql("SELECT Amount_Cash || ' ' || Net_cost FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = 2;"),
    '24.0 24.0');
  assert.equal(batches(), 'P1 5101 6.0 6.0\nP1 5102 109.0 25.0\nP1 5103 5.0 5.0\nP1 5104 8.0 8.0\nR1 0 26.0 22.0\n' +
    'S1 8101 42.0 6.0\nS1 8102 3.0 3.0\nS1 8103 1.0 1.0\nS1 8104 1.0 1.0');
  expectBooksBalance(program);

  // Back on the sale, its return: one of the 2 kits of the sold line.
  await returnOneAtTill({ invoice: '2', net: 12 });
  await untilStored(page, program,
    "SELECT Trans_id || ' ' || Qty_in FROM Trans_pos_b WHERE Trans_type = 8 ORDER BY Trans_id;", '1 1.0\n2 1.0');
  assert.equal(batches(), 'P1 5101 6.0 6.0\nP1 5102 113.0 25.0\nP1 5103 5.0 5.0\nP1 5104 8.0 8.0\nR1 0 28.0 22.0\n' +
    'S1 8101 43.0 6.0\nS1 8102 3.0 3.0\nS1 8103 1.0 1.0\nS1 8104 1.0 1.0');
  assert.equal(sql("SELECT Trans_type || ' ' || Item_id || ' ' || Batch_id || ' ' || Qty_in || ' ' || Qty_out || ' ' || " +
    "Qty_back || ' ' || Cost FROM Trans_kit_parts WHERE Till = 1 AND Trans_id = 2 " +
    'ORDER BY Trans_type, Item_id, Batch_id;'),
  '7 P1 5102 0.0 6.0 4.0 0.25\n7 P1 5104 0.0 2.0 0.0 0.3\n7 R1 0 0.0 4.0 2.0 1.5\n7 S1 8101 0.0 2.0 1.0 4.0\n' +
  '8 P1 5102 4.0 0.0 0.0 0.25\n8 R1 0 2.0 0.0 0.0 1.5\n8 S1 8101 1.0 0.0 0.0 4.0');
  await closeForm('POSReject');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
