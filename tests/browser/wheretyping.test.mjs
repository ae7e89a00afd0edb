// The screen shows where the typing goes, and its messages' advice works, in headless
// Chromium on the real program, typed key by key: a sales line refused at its save stays the
// current row when ArrowUp or a click tries to leave it, with one message for one key, and
// what is typed next lands in it (English and Arabic); Escape gives up a typing a box
// refused (a vendor invoice number, a Hijri date typed in Arabic-Indic digits); the till's
// F11 and F9 pay nothing while its cash box shows a refused tender; and the till return's
// "Save line" drops the empty line Enter started. One database for the file; the tests run
// in order (the first logs the administrator in).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, logInAsNewAdministrator, logInAgainInArabic, logInAgain, sqlite, stockInByHand,
  expectBooksBalance, untilStored, answered } from './harness.mjs';

let program, browser, page;
let form, comp, input, cell, takeMessage;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, cell, takeMessage } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const sql = (text) => sqlite(program, text);
const valueIs = (formName, name, want) =>
  page.waitForFunction(
    ([f, n, w]) => document.querySelector(`.k-form[data-form-name="${f}"] [data-name="${n}"] input`)?.value === w,
    [formName, name, want]);
const cellIs = (formName, row, field, want) =>
  page.waitForFunction(
    ([f, r, c, w]) => document.querySelector(
      `.k-form[data-form-name="${f}"] [data-name="G"] .k-tr[data-row="${r}"] .k-td[data-field="${c}"]`)?.textContent === w,
    [formName, row, field, want]);
// The grid shows row r as the current one, with the cell of field framed in it.
const currentCellIs = (formName, row, field) =>
  page.waitForFunction(
    ([f, r, c]) => {
      const grid = document.querySelector(`.k-form[data-form-name="${f}"] [data-name="G"]`);
      const current = [...(grid?.querySelectorAll('.k-tr.k-current') ?? [])].map((el) => el.dataset.row);
      const framed = [...(grid?.querySelectorAll('.k-td.k-cell') ?? [])].map((el) => `${el.closest('.k-tr').dataset.row}:${el.dataset.field}`);
      return current.length === 1 && current[0] === String(r) && framed.length === 1 && framed[0] === `${r}:${c}`;
    },
    [formName, row, field]);
const openDialogs = () => page.locator('.k-dialog').count();
const now = new Date();
const today = now.getFullYear() * 10000 + (now.getMonth() + 1) * 100 + now.getDate();

// One key as a keyboard sends it: a key outside the US layout (an Arabic-Indic digit) goes
// as the key event an Arabic keyboard makes, its character with it.
let cdp;
async function pressKey(ch) {
  if (/^[\x20-\x7e]$/.test(ch)) return page.keyboard.press(ch);
  cdp ??= await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
}
async function typeKeys(text) {
  for (const ch of text) await pressKey(ch);
}
// A cell clicked, the text typed key by key, Enter.
async function typeCell(formName, row, field, text) {
  await cell(formName, row, field).click();
  await typeKeys(text);
  await page.keyboard.press('Enter');
}

// A key that is refused: its one message, taken once every answer to the key is in (the
// grid's current row is where the server has it), with no second message behind it.
async function oneMessageFor(key, settled) {
  await key();
  await page.locator('.k-dialog').waitFor();
  await settled();
  // Every answer to the key is in: a second box would be open now.
  await answered(page);
  assert.equal(await openDialogs(), 1, 'one key, one message');
  return takeMessage();
}

async function openSalesInvoice() {
  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesInvoice').click();
  await form('SalesInvoice').waitFor();
  await input('SalesInvoice', 'xCust_Code').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('C100');
}

async function closeScreen(name) {
  await comp(name, 'btnClose').click();
  await form(name).waitFor({ state: 'detached' });
}

// A sales line: F4, the barcode typed in the item cell.
async function startSalesLine(row, barcode, item) {
  await comp('SalesInvoice', 'G').click();
  await page.keyboard.press('F4');
  await cell('SalesInvoice', row, 'Item_id').waitFor();
  await typeCell('SalesInvoice', row, 'Item_id', barcode);
  await cellIs('SalesInvoice', row, 'Item_id', item);
}

const newestSale = () => sql('SELECT MAX(Trans_id) FROM Trans_a WHERE Trans_type = 7;');
const saleLines = (id) => sql("SELECT Item_id || ':' || Unit_id || ':' || Qty || ':' || Qty_out FROM Trans_b " +
  `WHERE Trans_type = 7 AND Trans_id = ${id} ORDER BY Row_id;`);

// Vitamin C x 1 saved (12.00 a box), then Setamol by the strip at 1.5: refused at F12 naming
// the strip. ArrowUp, and then a click on the Vitamin C row, each give that one message and
// leave the Setamol line current with its Qty framed; the quantity typed next lands there,
// and F12 saves 2 strips at 1.45: a net of 12.00 + 2.90 = 14.90.
async function refusedLineStaysCurrent({ split, typedTwo }) {
  await openSalesInvoice();
  await startSalesLine(0, '6221002', 'V1');
  await typeCell('SalesInvoice', 0, 'Qty', '1');
  await page.keyboard.press('F12');
  await valueIs('SalesInvoice', 'edtNet_cost', '12.00');
  const id = newestSale();

  await startSalesLine(1, '6221001', 'S1');
  await typeCell('SalesInvoice', 1, 'Qty', '1.5');
  await page.keyboard.press('F12');
  assert.match(await takeMessage(), split);
  await currentCellIs('SalesInvoice', 1, 'Qty');

  const settled = () => currentCellIs('SalesInvoice', 1, 'Qty');
  assert.match(await oneMessageFor(() => page.keyboard.press('ArrowUp'), settled), split);
  await settled();
  assert.match(await oneMessageFor(() => cell('SalesInvoice', 0, 'Qty').click(), settled), split);
  await settled();
  await cellIs('SalesInvoice', 1, 'Qty', '1.5');

  // What is typed now goes into the Setamol line the grid shows as current.
  await typeKeys(typedTwo);
  await page.keyboard.press('F12');
  await valueIs('SalesInvoice', 'edtNet_cost', '14.90');
  await cellIs('SalesInvoice', 0, 'Qty', '1');
  await cellIs('SalesInvoice', 1, 'Qty', '2');
  assert.equal(await openDialogs(), 0);
  assert.equal(saleLines(id), 'V1:2:1.0:1.0\nS1:1:2.0:2.0');
  assert.equal(sql(`SELECT Items_cost || ':' || Net_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_id = ${id};`),
    '14.9:14.9');
  await closeScreen('SalesInvoice');
}

test('a sales line refused at its save stays the current row: one message per key, and the typing lands in it', async () => {
  await logInAsNewAdministrator(page, program);
  sql("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'شريط', 'Strip'), (2, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Use_date) VALUES " +
    "('S1', 'سيتامول', 'Setamol', 1, 0, 0), ('V1', 'فيتامين سي', 'Vitamin C', 2, 0, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('S1', 1, 1, 1, 1.45), ('S1', 2, 10, 10, 14.5), " +
    "('V1', 2, 1, 8, 12);" +
    "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('S1', '6221001'), ('V1', '6221002');" +
    "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (1, 'C100', 'صيدلية النور', 'Nour pharmacy');" +
    "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES " +
    "(1, 'V100', 'شركة الدواء', 'Drug company', 1);");
  stockInByHand(program, [{ item: 'S1', qty: 100 }, { item: 'V1', qty: 20, unit: 2 }]);
  await refusedLineStaysCurrent({ split: /^A Strip cannot be split: 1\.5 /, typedTwo: '2' });
  expectBooksBalance(program);
});

test('in Arabic the refused line stays current too, and "٢" typed after the message lands in it', async () => {
  await logInAgainInArabic(page);
  await refusedLineStaysCurrent({ split: /^لا تتجزأ الوحدة «شريط»: الكمية 1\.5 /, typedTwo: '٢' });
  expectBooksBalance(program);
});

test('Escape gives up a vendor invoice number the box refused, on a new invoice and on a saved one', async () => {
  await comp('MainForm', 'UniSpeedButton1').click();
  await page.waitForFunction(() => document.documentElement.dir === 'ltr');
  await logInAgain(page);
  await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', 'btnPurchaseInvoice').click();
  await form('PurchaseInvoice').waitFor();
  await comp('PurchaseInvoice', 'btnAdd_db1').click();
  await input('PurchaseInvoice', 'xVendor_Code').click();
  await page.keyboard.type('V100');
  await page.keyboard.press('Tab');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PurchaseInvoice"] [data-name="lblVendor_name"]')?.textContent === 'Drug company');
  const number = input('PurchaseInvoice', 'edtVendor_Inv_ID');
  const typeNumber = async (text) => {
    await number.click();
    await page.keyboard.press('Control+a');
    await page.keyboard.type(text);
    await page.keyboard.press('Tab');
  };
  await typeNumber('INV-7781');
  assert.match(await takeMessage(), /INV-7781/);
  // Save says the box still shows it, and that Escape gives it up: Escape does.
  await comp('PurchaseInvoice', 'btnSave_db1').click();
  assert.match(await takeMessage(), /still shows 'INV-7781', which was refused: .*press Escape to give up the change/);
  await valueIs('PurchaseInvoice', 'edtVendor_Inv_ID', 'INV-7781');
  await number.click();
  await page.keyboard.press('Escape');
  await valueIs('PurchaseInvoice', 'edtVendor_Inv_ID', '');
  await comp('PurchaseInvoice', 'btnSave_db1').click();
  await valueIs('PurchaseInvoice', 'edtTrans_id', '1');
  assert.equal(await openDialogs(), 0);
  assert.equal(sql('SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 5 AND COALESCE(Vendor_Inv_ID, 0) = 0 AND Vendor_id = 1;'), '1');

  // On the saved invoice: refused, given up with Escape, and a number the box takes is saved.
  const saved = await number.inputValue();
  await typeNumber('INV-9');
  assert.match(await takeMessage(), /INV-9/);
  await valueIs('PurchaseInvoice', 'edtVendor_Inv_ID', 'INV-9');
  await page.keyboard.press('Escape');
  await valueIs('PurchaseInvoice', 'edtVendor_Inv_ID', saved);
  await typeNumber('7782');
  await page.waitForFunction(
    () => !document.querySelector('[data-form-name="PurchaseInvoice"] [data-name="btnSave_db1"]')?.disabled);
  await comp('PurchaseInvoice', 'btnSave_db1').click();
  await untilStored(page, program, 'SELECT Vendor_Inv_ID FROM Trans_a WHERE Trans_type = 5;', '7782.0');
  assert.equal(await openDialogs(), 0);
  await closeScreen('PurchaseInvoice');
  expectBooksBalance(program);
});

test('in Arabic with Hijri dates, Escape gives up an impossible date typed in Arabic-Indic digits', async () => {
  sql("INSERT OR REPLACE INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES " +
    "(146, 'UseHijri', 'True', 0, 0);");
  await logInAgainInArabic(page);
  await openSalesInvoice();
  const date = input('SalesInvoice', 'edtTrans_date');
  await page.waitForFunction(() =>
    /^\d\d-\d\d-14\d\d$/.test(document.querySelector('[data-form-name="SalesInvoice"] [data-name="edtTrans_date"] input')?.value ?? ''));
  const hijri = await date.inputValue();
  await date.click();
  await page.keyboard.press('Control+a');
  await typeKeys('٣٢/١٣/١٤٤٨');
  await page.keyboard.press('Tab');
  await takeMessage();
  await valueIs('SalesInvoice', 'edtTrans_date', '٣٢/١٣/١٤٤٨');
  // The keyboard is back in the box: Escape there puts today's date back.
  await page.keyboard.press('Escape');
  await valueIs('SalesInvoice', 'edtTrans_date', hijri);
  await startSalesLine(0, '6221001', 'S1');
  await page.keyboard.press('F12');
  await valueIs('SalesInvoice', 'edtNet_cost', '1.45');
  assert.equal(await openDialogs(), 0);
  assert.equal(sql(`SELECT Trans_date || ':' || Net_cost FROM Trans_a WHERE Trans_type = 7 AND Trans_id = ${newestSale()};`),
    `${today}:1.45`);
  await closeScreen('SalesInvoice');
  sql('DELETE FROM Settings WHERE Setting_id = 146;');
  expectBooksBalance(program);
});

test('the till pays nothing with F11 or F9 while its cash box shows a refused tender; Escape gives it up', async () => {
  sql("INSERT INTO POS (POS_id, POS_name, Is_active) VALUES (1, 'Till 1', 1);" +
    "INSERT OR REPLACE INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES " +
    "(249, 'UsePOS', '1', 0, 2), (250, 'POSNo', '1', 0, 2);");
  await comp('MainForm', 'UniSpeedButton1').click();
  await page.waitForFunction(() => document.documentElement.dir === 'ltr');
  await logInAgain(page);
  await comp('MainForm', 'btnPOS').click();
  await comp('MainForm', 'btnPOSInvoice').click();
  await form('PosInvoice').waitFor();
  const id = await input('PosInvoice', 'edtTrans_id').inputValue();
  await comp('PosInvoice', 'G').click();
  await page.keyboard.press('F4');
  await cell('PosInvoice', 0, 'Item_id').waitFor();
  await typeCell('PosInvoice', 0, 'Item_id', '6221001');
  await cellIs('PosInvoice', 0, 'Item_id', 'S1');
  await page.keyboard.press('F12');
  await valueIs('PosInvoice', 'xNet_cost', '1.45');

  await input('PosInvoice', 'xAmount_Cash').click();
  await page.keyboard.type('20.005');
  await page.keyboard.press('Tab');
  assert.match(await takeMessage(), /20\.005/);
  for (const key of ['F11', 'F9']) {
    await page.keyboard.press(key);
    assert.equal(await takeMessage(),
      "Cash still shows '20.005', which was refused: type a value it takes, or press Escape to give up the change.");
    await valueIs('PosInvoice', 'xAmount_Cash', '20.005');
    assert.equal(sql(`SELECT Amount_Cash || ':' || Amount_Credit FROM Trans_pos_a WHERE Trans_id = ${id};`), '0.0:0.0', key);
    assert.equal(sql(`SELECT COUNT(*) FROM POS_Vouchers WHERE Source_id = ${id};`), '0', key);
  }
  // The keyboard is back in the cash box: Escape gives the tender up, and F11 pays the net.
  await page.keyboard.press('Escape');
  await valueIs('PosInvoice', 'xAmount_Cash', '0.00');
  await page.keyboard.press('F11');
  await page.waitForFunction(([n]) =>
    document.querySelector('[data-form-name="PosInvoice"] [data-name="lblLastSale"]')?.textContent ===
      `Invoice ${n}: paid 1.45  change 0.00`, [id]);
  assert.equal(await openDialogs(), 0);
  assert.equal(sql(`SELECT Amount_Cash || ':' || Amount_Credit FROM Trans_pos_a WHERE Trans_id = ${id};`), '1.45:0.0');
  assert.equal(sql(`SELECT Credits FROM POS_Vouchers WHERE Source_id = ${id};`), '1.45');
  expectBooksBalance(program);
});

test('the till return drops the empty line Enter started when "Save line" is pressed', async () => {
  const sale = sql('SELECT MAX(Trans_id) FROM Trans_pos_a WHERE Trans_type = 7 AND Amount_Cash > 0;');
  await comp('PosInvoice', 'btnPrior_db1').click();
  await valueIs('PosInvoice', 'edtTrans_id', sale);
  await comp('PosInvoice', 'btnReject').click();
  await form('POSReject').waitFor();
  await valueIs('POSReject', 'xRejInv', sale);
  await comp('POSReject', 'btnAdd_db2').click();
  await form('SalesSelectPOSItem').waitFor();
  await comp('SalesSelectPOSItem', 'G').locator('.k-tr[data-row="0"]').dblclick();
  await form('SalesSelectPOSItem').waitFor({ state: 'detached' });
  await cellIs('POSReject', 0, 'Item_id', 'S1');
  // The quantity typed and Enter: the line is saved and the next one starts, empty.
  await typeCell('POSReject', 0, 'Qty', '1');
  await valueIs('POSReject', 'xNet_cost', '1.45');
  await cell('POSReject', 1, 'Item_id').waitFor();
  // The new line would open the sold lines to choose from: none is left to return, which is
  // said, and no empty list opens; the line is left empty.
  assert.equal(await takeMessage(), 'No records.');
  assert.equal(await form('SalesSelectPOSItem').count(), 0);
  await page.waitForFunction(
    () => !document.querySelector('[data-form-name="POSReject"] [data-name="btnSave_db2"]')?.disabled);
  await comp('POSReject', 'btnSave_db2').click();
  await cell('POSReject', 1, 'Item_id').waitFor({ state: 'detached' });
  assert.equal(await openDialogs(), 0);
  assert.equal(sql("SELECT Item_id || ':' || Qty || ':' || Qty_in FROM Trans_pos_b WHERE Trans_type = 8;"), 'S1:1.0:1.0');
  assert.equal(sql('SELECT Debits FROM POS_Vouchers WHERE Trans_type = 1 AND Source_type = 8;'), '1.45');
  assert.equal(sql(`SELECT Amount_Cash || ':' || AmountRejected FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = ${sale};`),
    '0.0:1.45');
  await closeScreen('POSReject');
  await closeScreen('PosInvoice');
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});
