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
// antiseptic into 8101 and 4 plasters into 5102. Each step's batches, the stored lines and
// the books check agree with these figures.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, firstAdminLogin, logInAgainInArabic, sqlite, untilStored, expectBooksBalance,
  stockInByHand } from './harness.mjs';
import { tillShop } from './tillsetup.mjs';

let program, browser, page;
let form, comp, input, gridCell, pickRow;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, cell: gridCell, pickRow } = formsOn(page));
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
  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesCashInvoice').click();
  await form('SalesCashInvoice').waitFor();
  await comp('SalesCashInvoice', 'G').click();
  await page.keyboard.press('F4');
  await gridCell('SalesCashInvoice', 0, 'Item_id').waitFor();
  await typeInto('SalesCashInvoice', 0, 'Item_id', 'K1');
  await typeInto('SalesCashInvoice', 0, 'Qty', '2');
  await typeInto('SalesCashInvoice', 0, 'Price', '12');
  await page.keyboard.press('F12');
  await boxShows('SalesCashInvoice', 'edtNet_cost', 24);
  await untilStored(page, program, "SELECT Qty_out || ' ' || Profit FROM Trans_b WHERE Trans_type = 7;", '2.0 8.0');
  assert.equal(batches(), 'P1 5101 5.0 5.0\nP1 5102 100.0 3.0\nR1 0 20.0 4.0\nS1 8101 40.0 0.0\nS1 8102 2.0 2.0');
  const cashId = sql('SELECT Trans_id FROM Trans_b WHERE Trans_type = 7;');
  expectBooksBalance(program);
  await comp('SalesCashInvoice', 'btnClose').click();
  await form('SalesCashInvoice').waitFor({ state: 'detached' });

  // One kit brought back on the sales return, taken from the invoice's line picker.
  if (!(await comp('MainForm', 'btnSalesReject').isVisible())) await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesReject').click();
  await form('SalesReject').waitFor();
  await input('SalesReject', 'xSerial_id').click();
  await page.keyboard.type(cashId);
  await page.keyboard.press('Tab');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="SalesReject"] [data-name="lblCust"]')?.textContent
      .includes('Sales Cash Customer'));
  await comp('SalesReject', 'btnSave_db1').click();
  await comp('SalesReject', 'G').click();
  await page.keyboard.press('F4');
  await pickRow('SalesSelectItem', 0);
  await gridCell('SalesReject', 0, 'Qty').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('1');
  await page.keyboard.press('Enter');
  await page.keyboard.press('F12');
  await boxShows('SalesReject', 'edtNet_cost', 12);
  await untilStored(page, program, 'SELECT Qty_in FROM Trans_b WHERE Trans_type = 8;', '1.0');
  assert.equal(batches(), 'P1 5101 6.0 5.0\nP1 5102 103.0 3.0\nR1 0 22.0 4.0\nS1 8101 40.0 0.0\nS1 8102 3.0 2.0');
  await comp('SalesReject', 'btnClose').click();
  await form('SalesReject').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('the same kit sold at the till and one returned, in Arabic', async () => {
  await logInAgainInArabic(page);
  if (!(await comp('MainForm', 'btnPOSInvoice').isVisible())) await comp('MainForm', 'btnPOS').click();
  await comp('MainForm', 'btnPOSInvoice').click();
  await form('PosInvoice').waitFor();
  const till = (name) => comp('PosInvoice', name);
  await till('G').click();
  await page.keyboard.press('F4');
  await gridCell('PosInvoice', 0, 'Item_id').click();
  await page.keyboard.type('6229001');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector(
    '[data-form-name="PosInvoice"] [data-name="G"] .k-tr[data-row="0"] .k-td[data-field="Item_id"]')?.textContent === 'K1');
  await typeInto('PosInvoice', 0, 'Qty', '3');
  await page.keyboard.press('F12');
  await boxShows('PosInvoice', 'xNet_cost', 36);
  // 36.00 paid in cash.
  await input('PosInvoice', 'xAmount_Cash').click();
  await page.keyboard.type('36');
  await page.keyboard.press('Tab');
  await till('btnSave_db1').click();
  await untilStored(page, program, "SELECT Qty_out || ' ' || Cost || ' ' || Profit FROM Trans_pos_b WHERE Trans_type = 7;",
    '3.0 8.0 12.0');
  assert.equal(batches(), 'P1 5101 6.0 6.0\nP1 5102 103.0 14.0\nR1 0 22.0 10.0\nS1 8101 40.0 2.0\nS1 8102 3.0 3.0');
  expectBooksBalance(program);

  // Back on the sale, its return: one kit of the sold line.
  await till('btnPrior_db1').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === '1');
  await till('btnReject').click();
  await form('POSReject').waitFor();
  const ret = (name) => comp('POSReject', name);
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="POSReject"] [data-name="xRejInv"] input')?.value === '1');
  await ret('btnAdd_db2').click();
  await form('SalesSelectPOSItem').waitFor();
  await comp('SalesSelectPOSItem', 'G').locator('.k-tr[data-row="0"]').dblclick();
  await form('SalesSelectPOSItem').waitFor({ state: 'detached' });
  // The picked line offers the 3 kits sold: 1 typed over them.
  await gridCell('POSReject', 0, 'Qty').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('1');
  await ret('btnSave_db2').click();
  await boxShows('POSReject', 'xNet_cost', 12);
  await untilStored(page, program, 'SELECT Qty_in FROM Trans_pos_b WHERE Trans_type = 8;', '1.0');
  assert.equal(batches(), 'P1 5101 6.0 6.0\nP1 5102 107.0 14.0\nR1 0 24.0 10.0\nS1 8101 41.0 2.0\nS1 8102 3.0 3.0');
  // What each line moved, kept with it: the sale's parts and what came back of them.
  assert.equal(sql("SELECT Trans_type || ' ' || Item_id || ' ' || Batch_id || ' ' || Qty_in || ' ' || Qty_out || ' ' || " +
    "Qty_back FROM Trans_kit_parts WHERE Till = 1 ORDER BY Trans_type, Item_id, Batch_id;"),
  '7 P1 5101 0.0 1.0 0.0\n7 P1 5102 0.0 11.0 4.0\n7 R1 0 0.0 6.0 2.0\n7 S1 8101 0.0 2.0 1.0\n7 S1 8102 0.0 1.0 0.0\n' +
  '8 P1 5102 4.0 0.0 0.0\n8 R1 0 2.0 0.0 0.0\n8 S1 8101 1.0 0.0 0.0');
  await ret('btnClose').click();
  await form('POSReject').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
