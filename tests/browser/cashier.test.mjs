// A cashier's day at the till, from the keyboard: each new invoice starts with Tendered and
// Change empty; a till left open in a browser that closed does not keep the terminal (the
// next browser takes it within the minute and goes on with the open invoice); the end of
// day asks before it draws the whole box, in Arabic too, and Enter on the question draws
// nothing. One program for the file; the tests run in order.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startProgramPage, startBrowser, formsOn, firstAdminLogin, logInAgain, logInAgainInArabic, sqlite, stockInByHand,
  expectBooksBalance, patient, answered,
} from './harness.mjs';
import { tillShop, tillItems } from './tillsetup.mjs';

let program, browser, page;
let form, comp, input, takeMessage;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const sql = (text) => sqlite(program, text);
const text = (formName, name) => page.evaluate(([f, n]) =>
  document.querySelector(`[data-form-name="${f}"] [data-name="${n}"]`)?.textContent ?? null, [formName, name]);
const shows = (formName, name, wanted) => page.waitForFunction(([f, n, w]) =>
  document.querySelector(`[data-form-name="${f}"] [data-name="${n}"]`)?.textContent === w, [formName, name, wanted]);
const invoiceIs = (no) => page.waitForFunction((n) =>
  document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === n, no);
// The keyboard is in the till's lines, on the item cell.
const inItemCell = () => page.waitForFunction(() => {
  const a = document.activeElement;
  return a?.closest('.k-form')?.dataset.formName === 'PosInvoice' &&
    a.closest('.k-grid')?.querySelector('.k-cell')?.dataset.field === 'Item_id';
});

// A scanner types the code and Enter.
async function scan(code) {
  await page.keyboard.type(code);
  await page.keyboard.press('Enter');
}

async function openTill(on = page) {
  const { comp: c } = formsOn(on);
  if (!(await c('MainForm', 'btnPOSInvoice').isVisible())) await c('MainForm', 'btnPOS').click();
  await c('MainForm', 'btnPOSInvoice').click();
}

test('Tendered and Change start empty for each new invoice', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  tillShop(program);
  tillItems(program, [{ id: 'S1', name: ['شراب', 'Syrup'], cost: 20, price: 66.99, barcode: '6220001' },
    { id: 'D1', name: ['قطرة', 'Eye drops'], cost: 9, price: 14.5, barcode: '6220002' }]);
  stockInByHand(program, [{ item: 'S1', qty: 10 }, { item: 'D1', qty: 10 }]);
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await form('UniFormSelectStore').waitFor();
  await page.keyboard.press('Enter');
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
  await openTill();
  await form('PosInvoice').waitFor();
  await inItemCell();

  // The first sale, paid in full with F11.
  await scan('6220001');
  await page.keyboard.press('F12');
  await shows('PosInvoice', 'lblDue', '66.99');
  await page.keyboard.press('F11');
  await invoiceIs('2');
  await shows('PosInvoice', 'lblLastSale', 'Invoice 1: paid 66.99  change 0.00');
  assert.equal(await text('PosInvoice', 'lblTendered'), '');
  assert.equal(await text('PosInvoice', 'lblChange'), '');

  // The next sale is rung up: its due beside empty Tendered and Change.
  await inItemCell();
  await scan('6220002');
  await page.keyboard.press('F12');
  await shows('PosInvoice', 'lblDue', '14.50');
  assert.equal(await text('PosInvoice', 'lblTendered'), '');
  assert.equal(await text('PosInvoice', 'lblChange'), '');
  assert.equal(sql('SELECT Trans_id || ":" || Amount_Cash || ":" || Net_cost FROM Trans_pos_a ORDER BY Trans_id;'),
    '1:66.99:66.99\n2:0.0:14.5');
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});

test('a till left in a browser that closed frees its terminal within the minute, and its invoice goes on', async () => {
  // Invoice 2 is open with the drops saved on it. The browser goes, as a crash would take it.
  assert.equal(sql("SELECT Item_id FROM Trans_pos_b WHERE Trans_id = 2;"), 'D1');
  await browser.close();
  browser = null;
  const closedAt = Date.now();

  // Another browser: the same cashier logs in and opens the till until it takes the terminal.
  browser = await startBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.setDefaultTimeout(patient(15000));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  ({ form, comp, input, takeMessage } = formsOn(page));
  await page.goto(program.url);
  await logInAgain(page);
  for (;;) {
    await openTill();
    const opened = await Promise.race([
      form('PosInvoice').waitFor().then(() => true),
      page.locator('.k-dialog').waitFor().then(() => false),
    ]);
    if (opened) break;
    assert.match(await takeMessage(), /The POS terminal \(1\) is in use by another session/);
    assert.ok(Date.now() - closedAt < patient(60000), 'the terminal is free within the minute');
    await page.waitForTimeout(2000);
  }
  assert.ok(Date.now() - closedAt < patient(60000), `taken ${Date.now() - closedAt} ms after the browser closed`);
  // The open invoice goes on: its saved line is there, and the next scan joins it.
  await invoiceIs('2');
  await inItemCell();
  await scan('6220001');
  await page.keyboard.press('F12');
  await shows('PosInvoice', 'lblDue', '81.49');
  await page.keyboard.press('F11');
  await invoiceIs('3');
  assert.equal(sql('SELECT GROUP_CONCAT(Item_id) FROM (SELECT Item_id FROM Trans_pos_b WHERE Trans_id = 2 ORDER BY Row_id);'),
    'D1,S1');
  assert.equal(sql('SELECT Amount_Cash || ":" || Net_cost FROM Trans_pos_a WHERE Trans_id = 2;'), '81.49:81.49');
  assert.equal(sql('SELECT SUM(Trans_debits) FROM POS_Cash_ledger WHERE POS_id = 1;'), '148.48');
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});

test('in Arabic, the end of day names the amount and asks first; Enter on the question draws nothing', async () => {
  await comp('PosInvoice', 'btnClose').click();
  await form('PosInvoice').waitFor({ state: 'detached' });
  await logInAgainInArabic(page);
  await comp('MainForm', 'btnPOS').click();
  await comp('MainForm', 'btnPOSCheckOut').click();
  await form('POSBOXCheckOUT').waitFor();
  await shows('POSBOXCheckOUT', 'pCash', '148.48');
  await page.waitForFunction(() => document.activeElement?.closest('.k-form')?.dataset.formName === 'POSBOXCheckOUT');

  // F11, then Enter at once (the cashier's habit at the till): the answer is No.
  await page.keyboard.press('F11');
  const question = page.locator('.k-dialog');
  await question.waitFor();
  assert.match(await question.locator('.k-dialog-text').textContent(), /سيتم سحب كامل نقدية الصندوق \(148\.48\)/);
  await page.keyboard.press('Enter');
  await question.waitFor({ state: 'detached' });
  await answered(page);
  assert.equal(sql('SELECT COUNT(*) FROM POS_Vouchers WHERE Trans_type = 4;'), '0');
  assert.equal(await text('POSBOXCheckOUT', 'pCash'), '148.48');

  // Asked again: Tab to Yes and Enter draws the whole box.
  await page.waitForFunction(() => document.activeElement?.closest('.k-form')?.dataset.formName === 'POSBOXCheckOUT');
  await page.keyboard.press('F11');
  await question.waitFor();
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await question.waitFor({ state: 'detached' });
  await shows('POSBOXCheckOUT', 'pCash', '0.00');
  assert.equal(sql("SELECT Debits || ':' || Remarks FROM POS_Vouchers WHERE Trans_type = 4;"), '148.48:سحب كلى فى نهاية اليوم');
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});
