// The till worked from the keyboard alone, as a cashier with a barcode scanner works it: the
// till opens with the keyboard in the item cell of a new line; a scan (digits, then Enter)
// fills the line, the only batch of a dated item included; F12 saves it and the next item
// cell waits; a dated item with two batches opens its picker, whose Enter chooses, saves
// and comes back to the next line; a stray Enter never starts another invoice; F11 saves
// and pays, and the sale's amounts stay in sight. Every picker and box hands the keyboard
// back to where the cashier was. The sale's key presses are counted, a scan as one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, firstAdminLogin, sqlite, expectBooksBalance, patient, answered } from './harness.mjs';
import { tillShop, tillItems } from './tillsetup.mjs';

let program, browser, page;
let form, comp, input, cell, cellShows;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, cell, cellShows } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const sql = (text) => sqlite(program, text);
const till = (name) => comp('PosInvoice', name);

// Where the keyboard is: the form and component holding the focus, and the grid's cell.
const focus = () => page.evaluate(() => {
  const a = document.activeElement;
  const formEl = a?.closest('.k-form');
  const grid = a?.closest('.k-grid');
  return {
    form: formEl?.dataset.formName ?? '',
    comp: a?.closest('[data-name]')?.dataset.name ?? '',
    row: grid ? Number(grid.querySelector('.k-cell')?.closest('.k-tr')?.dataset.row ?? -1) : -1,
    field: grid?.querySelector('.k-cell')?.dataset.field ?? '',
    tag: a?.tagName ?? '',
  };
});
async function focusIs(formName, compName, field) {
  try {
    await page.waitForFunction(([f, c, fld]) => {
      const a = document.activeElement;
      if (a?.closest('.k-form')?.dataset.formName !== f || a?.closest('[data-name]')?.dataset.name !== c) return false;
      return !fld || a.closest('.k-grid')?.querySelector('.k-cell')?.dataset.field === fld;
    }, [formName, compName, field], { timeout: patient(5000) });
  } catch {
    const grid = await page.evaluate(() => [...document.querySelectorAll('[data-form-name="PosInvoice"] [data-name="G"] .k-tr')].map((r) => r.dataset.row + ':' + r.className + ':' + r.textContent).join('|') + ' state=' + document.querySelector('[data-form-name="PosInvoice"] [data-name="G"]')?.dataset.state);
    assert.fail(grid + ` the keyboard is not in ${formName}/${compName} ${field ?? ''}: ${JSON.stringify(await focus())}`);
  }
}
const invoiceNo = () => input('PosInvoice', 'edtTrans_id').inputValue();

let presses = 0;
async function press(key) {
  presses++;
  await page.keyboard.press(key);
}
// A scanner types the code and Enter: one press of the cashier.
async function scan(code) {
  presses++;
  await page.keyboard.type(code);
  await page.keyboard.press('Enter');
}

test('a two-item sale scanned and paid from the keyboard in a handful of presses', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  tillShop(program);
  tillItems(program, [{ id: 'S1', name: ['شراب', 'Syrup'], cost: 20, price: 30, barcode: '6220001', dated: true },
    { id: 'D1', name: ['قطرة', 'Eye drops'], cost: 30, price: 50, barcode: '6220002', dated: true }]);
  sql("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES " +
    "(1, 'S1', 5, 20320101, 10, 0), (1, 'D1', 7, 20301231, 10, 0), (1, 'D1', 8, 20311231, 10, 0);" +
    // The stock came in on a receiving voucher of today, booked in the month's item ledger.
    "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Unit_id, Unit_qty, Batch_id, Exp_date, " +
    "Qty, Qty_in, Qty_out, Trans_date, Deleted) SELECT Store_id, 1, 1, Batch_id, Item_id, 1, 1, Batch_id, Exp_date, " +
    "Qty_in, Qty_in, 0, CAST(strftime('%Y%m%d', 'now', 'localtime') AS INTEGER), 0 FROM Items_stock;" +
    "INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) " +
    "SELECT Store_id, Item_id, CAST(strftime('%Y', 'now', 'localtime') AS INTEGER), " +
    "CAST(strftime('%m', 'now', 'localtime') AS INTEGER), 0, SUM(Qty_in), 0, SUM(Qty_in) FROM Items_stock " +
    "GROUP BY Store_id, Item_id;");
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await form('UniFormSelectStore').waitFor();
  await focusIs('UniFormSelectStore', 'GridStores');
  await page.keyboard.press('Enter');
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
  await comp('MainForm', 'btnPOS').click();
  await comp('MainForm', 'btnPOSInvoice').click();
  await form('PosInvoice').waitFor();

  // The till opens on a new line, the keyboard in its item cell.
  await focusIs('PosInvoice', 'G', 'Item_id');
  assert.equal(await invoiceNo(), '1');

  // The syrup's only batch comes with the scan; F12 saves, the next item cell waits.
  await scan('6220001');
  await cellShows('PosInvoice', 0, 'Batch_id', '5');
  await press('F12');
  await cellShows('PosInvoice', 1, 'Item_id', '');
  await focusIs('PosInvoice', 'G', 'Item_id');
  assert.equal((await focus()).row, 1);
  assert.equal(sql('SELECT Item_id || ":" || Batch_id FROM Trans_pos_b;'), 'S1:5');

  // The drops have two batches: the picker takes the keyboard, Enter chooses the first,
  // saves the line and gives the keyboard back to the next line's item cell.
  await scan('6220002');
  await form('UniFormSelectItemStock').waitFor();
  await focusIs('UniFormSelectItemStock', 'G');
  await press('Enter');
  await form('UniFormSelectItemStock').waitFor({ state: 'detached' });
  await cellShows('PosInvoice', 1, 'Batch_id', '7');
  await focusIs('PosInvoice', 'G', 'Item_id');
  assert.equal((await focus()).row, 2);
  assert.equal(sql('SELECT Item_id || ":" || Batch_id FROM Trans_pos_b ORDER BY Row_id;'), 'S1:5\nD1:7');

  // A stray Enter from the scanner starts nothing: the same invoice, still unpaid.
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await answered(page);
  assert.equal(await invoiceNo(), '1');
  assert.equal(sql('SELECT COUNT(*) FROM Trans_pos_a;'), '1');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="lblDue"]')?.textContent === '80.00');

  // F11 pays the whole net in cash; the next invoice waits and the sale stays in sight.
  await press('F11');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === '2');
  await page.waitForFunction(() => /Invoice 1: paid 80\.00/.test(
    document.querySelector('[data-form-name="PosInvoice"] [data-name="lblLastSale"]')?.textContent ?? ''));
  assert.equal(sql('SELECT Amount_Cash FROM Trans_pos_a WHERE Trans_id = 1;'), '80.0');
  assert.equal(sql('SELECT Trans_debits FROM POS_Cash_ledger WHERE POS_id = 1;'), '80.0');
  await focusIs('PosInvoice', 'G', 'Item_id');
  assert.ok(presses <= 15, `${presses} key presses`);
  assert.equal(presses, 5);
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});

test('a line of a dated item with no batch in stock is refused as a wrong batch, and the box gives the keyboard back', async () => {
  tillItems(program, [{ id: 'E1', name: ['جل', 'Eye gel'], cost: 5, price: 9, barcode: '6220003', dated: true }]);
  await focusIs('PosInvoice', 'G', 'Item_id');
  await scan('6220003');
  await cellShows('PosInvoice', 0, 'Item_id', 'E1');
  await page.keyboard.press('F12');
  const box = page.locator('.k-dialog');
  await box.waitFor();
  assert.equal(await box.locator('.k-dialog-text').textContent(), 'Either batch number or expire date incorrect.');
  // The box holds the keyboard: Tab stays in it, Enter answers it.
  assert.ok(await box.evaluate((b) => b.contains(document.activeElement)));
  await page.keyboard.press('Tab');
  assert.ok(await box.evaluate((b) => b.contains(document.activeElement)));
  await page.keyboard.press('Enter');
  await box.waitFor({ state: 'detached' });
  await focusIs('PosInvoice', 'G');
  await answered(page);
  assert.equal(sql("SELECT COUNT(*) FROM Trans_pos_b WHERE Item_id = 'E1';"), '0');
  // Escape gives the line up; the invoice stays empty, the item cell waits and the till
  // stays open (a further Escape, with nothing left to give up, would close it).
  await page.keyboard.press('Escape');
  await answered(page);
  assert.equal(await invoiceNo(), '2');
  await focusIs('PosInvoice', 'G');
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});

// Tab pressed again and again stays inside the form on top.
async function tabStaysIn(formName, times = 8) {
  for (let i = 0; i < times; i++) {
    await page.keyboard.press(i % 3 === 2 ? 'Shift+Tab' : 'Tab');
    const f = await focus();
    assert.equal(f.form, formName, `Tab ${i + 1} left ${formName} for ${f.form}/${f.comp}`);
  }
}

async function gotoMenu(caption) {
  await till('btnGoto').click();
  await page.locator('.k-menu').getByText(caption, { exact: true }).click();
}

test('the prompt and the calendar take the keyboard, keep Tab, answer Enter and Escape, and give it back', async () => {
  await focusIs('PosInvoice', 'G');
  // The prompt of Go to > By number: Escape gives up, the keyboard is back in the lines.
  await gotoMenu('By number');
  await form('UniFormAskFor').waitFor();
  await focusIs('UniFormAskFor', 'F1');
  await tabStaysIn('UniFormAskFor');
  await page.keyboard.press('Escape');
  await form('UniFormAskFor').waitFor({ state: 'detached' });
  await focusIs('PosInvoice', 'G');
  assert.equal(await invoiceNo(), '2');
  // Typed and Enter: the paid sale is shown.
  await gotoMenu('By number');
  await focusIs('UniFormAskFor', 'F1');
  await page.keyboard.press('Control+a');
  await page.keyboard.type('1');
  await page.keyboard.press('Enter');
  await form('UniFormAskFor').waitFor({ state: 'detached' });
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === '1');
  await focusIs('PosInvoice', 'G');

  // The calendar of Go to > By date: the same, Escape first, then Enter on today.
  await gotoMenu('By date');
  await form('TUniFormCalendar').waitFor();
  await page.waitForFunction(() => document.activeElement?.closest('.k-form')?.dataset.formName === 'TUniFormCalendar');
  await tabStaysIn('TUniFormCalendar');
  await page.keyboard.press('Escape');
  await form('TUniFormCalendar').waitFor({ state: 'detached' });
  await focusIs('PosInvoice', 'G');
  await gotoMenu('By date');
  await form('TUniFormCalendar').waitFor();
  await page.waitForFunction(() => document.activeElement?.closest('.k-form')?.dataset.formName === 'TUniFormCalendar');
  await page.keyboard.press('Enter');
  await form('TUniFormCalendar').waitFor({ state: 'detached' });
  await focusIs('PosInvoice', 'G');
  assert.deepEqual(pageErrors, []);
});

// A discount of 150 % would make the sale of a 30.00 syrup charge -15.00: the Discount % box
// refuses it naming itself, the typing stays in it, and Full Card Payment [F9] pays nothing
// while it does. Mended to 10 %, F9 pays 27.00 by card.
test('150 typed into Discount % is refused at the box and F9 then stores no sale', async () => {
  // From the paid sale in sight, New starts the next one, the keyboard in its item cell.
  // New reads the sale in sight again before it starts the next one: the focus may already
  // stand in the item cell, so the next number is waited for, not read at once.
  await till('btnAdd_db1').click();
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === '2',
    null, { timeout: patient(5000) });
  await focusIs('PosInvoice', 'G', 'Item_id');
  const sale = await invoiceNo();
  assert.equal(sale, '2');
  await scan('6220001');
  await cellShows('PosInvoice', 0, 'Batch_id', '5');
  await press('F12');
  await cellShows('PosInvoice', 1, 'Item_id', '');
  await input('PosInvoice', 'xDisc_b').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('150');
  await page.keyboard.press('F9');
  const box = page.locator('.k-dialog').first();
  await box.waitFor();
  assert.equal(await box.locator('.k-dialog-text').textContent(),
    "Discount %: a discount is a percent from 0 to 100. ('150')");
  while (await page.locator('.k-dialog').count() > 0) {
    await page.keyboard.press('Enter');
    await answered(page);
  }
  assert.equal(await input('PosInvoice', 'xDisc_b').inputValue(), '150');
  assert.equal(await invoiceNo(), sale);
  assert.equal(sql(`SELECT Disc_b || ":" || Disc_a || ":" || Net_cost || ":" || Amount_Credit FROM Trans_pos_a WHERE Trans_id = ${sale};`),
    '0.0:0.0:30.0:0.0');
  assert.equal(sql(`SELECT COUNT(*) FROM POS_Vouchers WHERE Source_type = 7 AND Source_id = ${sale};`), '0');

  // Mended: 10 % takes 3.00 off and F9 pays the 27.00 left.
  await input('PosInvoice', 'xDisc_b').click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('10');
  await page.keyboard.press('Tab');
  await page.waitForFunction(
    () => document.querySelector('[data-form-name="PosInvoice"] [data-name="xNet_cost"] input')?.value === '27.00');
  await press('F9');
  await page.waitForFunction((n) =>
    document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value !== n, sale);
  assert.equal(sql(`SELECT Disc_b || ":" || Disc_a || ":" || Net_cost || ":" || Amount_Credit FROM Trans_pos_a WHERE Trans_id = ${sale};`),
    '10.0:3.0:27.0:27.0');
  assert.equal(sql(`SELECT Credits FROM POS_Vouchers WHERE Source_type = 7 AND Source_id = ${sale} AND Pay_mode = 2;`), '27.0');
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});
