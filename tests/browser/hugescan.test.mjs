// A barcode scanned while the keyboard sits in the till's quantity cell (where a refusal
// put it back): the quantity whose line total no amount can hold is refused naming Qty,
// the till goes on to sell the quantity meant, and another browser's session, in the middle
// of its own typing, never notices.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, startBrowser, formsOn, firstAdminLogin, sqlite, expectBooksBalance, patient } from './harness.mjs';
import { tillShop, tillItems } from './tillsetup.mjs';

let program, browser, page, otherBrowser, otherPage;
let form, comp, cell, cellShows, takeMessage;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, cell, cellShows, takeMessage } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  otherBrowser = await startBrowser();
  otherPage = otherBrowser.context.pages()[0] ?? (await otherBrowser.context.newPage());
  otherPage.setDefaultTimeout(patient(15000));
});

after(async () => {
  await otherBrowser?.close();
  await browser?.close();
  await program?.stop();
});

const sql = (text) => sqlite(program, text);

async function focusInCell(field) {
  try {
    await page.waitForFunction((f) => {
      const a = document.activeElement;
      return a?.closest('.k-form')?.dataset.formName === 'PosInvoice' &&
        a.closest('.k-grid')?.querySelector('.k-cell')?.dataset.field === f;
    }, field, { timeout: patient(5000) });
  } catch {
    const where = await page.evaluate(() => {
      const a = document.activeElement;
      return `${a?.tagName} ${a?.closest('.k-form')?.dataset.formName} ${a?.closest('[data-name]')?.dataset.name} ` +
        `${a?.closest('.k-grid')?.querySelector('.k-cell')?.dataset.field} ` +
        [...document.querySelectorAll('.k-dialog-text')].map((d) => d.textContent).join('|');
    });
    assert.fail(`the keyboard is not in the ${field} cell: ${where}`);
  }
}

test('a barcode scanned into Qty is refused naming Qty, the till goes on and another session is untouched', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  tillShop(program, { unit: ['شريط', 'Strip'] });
  tillItems(program, [{ id: 'P1', name: ['بنادول', 'Panadol'], cost: 1, price: 1.45, barcode: '6220001', dated: true }]);
  sql("INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (1, 'P1', 5, 20320101, 50, 0);" +
    "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Unit_id, Unit_qty, Batch_id, Exp_date, " +
    "Qty, Qty_in, Qty_out, Trans_date, Deleted) VALUES (1, 1, 1, 1, 'P1', 1, 1, 5, 20320101, 50, 50, 0, " +
    "CAST(strftime('%Y%m%d', 'now', 'localtime') AS INTEGER), 0);" +
    "INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) VALUES " +
    "(1, 'P1', CAST(strftime('%Y', 'now', 'localtime') AS INTEGER), CAST(strftime('%m', 'now', 'localtime') AS INTEGER), " +
    '0, 50, 0, 50);');
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  // Another browser in the middle of its login: its name typed, not yet sent.
  const other = formsOn(otherPage);
  await otherPage.goto(program.url);
  await other.form('MainForm').waitFor();
  await other.comp('MainForm', 'btnLogin').click();
  await other.form('SecLogin').waitFor();
  await other.input('SecLogin', 'XUserName').fill('Admin');

  await comp('MainForm', 'btnPOS').click();
  await comp('MainForm', 'btnPOSInvoice').click();
  await form('PosInvoice').waitFor();
  await focusInCell('Item_id');

  // The scan fills the line and the cashier goes to Qty, where a barcode lands: refused
  // naming Qty, the keyboard kept there; the next scan after that refusal lands in Qty too,
  // and is refused the same way. Nothing is stored.
  await page.keyboard.type('6220001');
  await page.keyboard.press('Enter');
  await cellShows('PosInvoice', 0, 'Item_id', 'P1');
  for (const code of ['6291000000017', '12345678901234567890']) {
    await cell('PosInvoice', 0, 'Qty').click();
    await focusInCell('Qty');
    await page.keyboard.press('Control+A');
    await page.keyboard.type(code);
    await page.keyboard.press('Enter');
    const said = await takeMessage();
    assert.ok(said.startsWith('Qty: '), said);
    assert.ok(said.includes(code), said);
    await cellShows('PosInvoice', 0, 'Qty', code);
    assert.equal(sql('SELECT COUNT(*) FROM Trans_pos_b;'), '0');
  }

  // The other session never noticed: its typing is where it was, and it logs in.
  assert.equal(await other.input('SecLogin', 'XUserName').inputValue(), 'Admin');
  await other.input('SecLogin', 'XPassword').fill('First-Pass-1');
  await other.input('SecLogin', 'XPassword').press('Enter');
  await other.form('SecLogin').waitFor({ state: 'detached' });
  await other.comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await other.form('UniFormSelectStore').waitFor({ state: 'detached' });
  assert.equal(await otherPage.getByText('Connection lost').count(), 0);

  // The till goes on: 3 strips at 1.45 make 4.35, saved with F12.
  await cell('PosInvoice', 0, 'Qty').click();
  await focusInCell('Qty');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('3');
  await page.keyboard.press('F12');
  await cellShows('PosInvoice', 1, 'Item_id', '');
  assert.equal(sql('SELECT Qty || ":" || Price FROM Trans_pos_b;'), '3.0:1.45');
  assert.equal(sql('SELECT Net_cost FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = 1;'), '4.35');
  assert.equal(await page.getByText('Connection lost').count(), 0);
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
