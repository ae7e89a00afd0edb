// No key loses a sale at the till, in English and then in Arabic, scanned and typed as a
// cashier does (a scan is its digits a few milliseconds apart and Enter, in 0-9, ٠-٩ and
// ۰-۹): a barcode no item has adds nothing and says so beside the amount due, the keyboard
// stays in the new line's item cell, and the next scans (an item's own code among them)
// land in new lines that F11 pays with the rest; Escape gives up a typing and never leaves a
// sale; Alt+X and Close ask before leaving one unpaid, naming its lines and net, and the
// till opened again shows it and says so. The line buttons name their keys, Shift+Tab from
// the lines reaches Cash past the line buttons, and the end of day shows money with two
// decimals. One program for the file; the tests run in order.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startProgramPage, formsOn, firstAdminLogin, logInAgainInArabic, sqlite, stockInByHand, expectBooksBalance, answered,
} from './harness.mjs';
import { tillShop, tillItems, tillKeys, inDigits } from './tillsetup.mjs';

let program, browser, page;
let form, comp, input, cellShows, takeMessage;
let pressKey, scan;
let slowLine = false;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, cellShows, takeMessage } = formsOn(page));
  ({ pressKey, scan } = tillKeys(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  // A slow line when asked: every message of the server comes 300 ms late, in order.
  await page.routeWebSocket(/\/ws$/, (ws) => {
    const server = ws.connectToServer();
    ws.onMessage((m) => server.send(m));
    server.onMessage((m) => (slowLine ? setTimeout(() => ws.send(m), 300) : ws.send(m)));
  });
  await page.goto(program.url);
  await form('MainForm').waitFor();
  tillShop(program);
  // The balm's code is a number, as a scanner may read it.
  tillItems(program, [{ id: 'S1', name: ['شراب', 'Syrup'], cost: 20, price: 66.99, barcode: '6220001' },
    { id: 'D1', name: ['قطرة', 'Eye drops'], cost: 9, price: 13.01, barcode: '6220002' },
    { id: '7001', name: ['مرهم', 'Balm'], cost: 5, price: 12.25, barcode: '6220007' }]);
  stockInByHand(program, [{ item: 'S1', qty: 50 }, { item: 'D1', qty: 50 }, { item: '7001', qty: 50 }]);
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await form('UniFormSelectStore').waitFor();
  await page.keyboard.press('Enter');
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const sql = (text) => sqlite(program, text);
const dialogs = () => page.locator('.k-dialog').count();
const shows = (name, wanted) => page.waitForFunction(([n, w]) =>
  document.querySelector(`[data-form-name="PosInvoice"] [data-name="${n}"]`)?.textContent === w, [name, wanted]);
const invoiceNo = () => input('PosInvoice', 'edtTrans_id').inputValue();
const focused = () => page.evaluate(() => {
  const a = document.activeElement;
  return { form: a?.closest('.k-form')?.dataset.formName ?? '', name: a?.closest('[data-name]')?.dataset.name ?? '' };
});
// The keyboard is in the till's lines, on the item cell.
async function inItemCell() {
  await page.waitForFunction(() => {
    const a = document.activeElement;
    return a?.closest('.k-form')?.dataset.formName === 'PosInvoice' &&
      a.closest('.k-grid')?.querySelector('.k-cell')?.dataset.field === 'Item_id';
  }).catch(async () => assert.fail(`the keyboard is not in the item cell: ${JSON.stringify(await focused())}`));
}
async function openTill() {
  if (!(await comp('MainForm', 'btnPOSInvoice').isVisible())) await comp('MainForm', 'btnPOS').click();
  await comp('MainForm', 'btnPOSInvoice').click();
  await form('PosInvoice').waitFor();
}
// The message box open now: its text, once Enter has answered it and the server that.
async function messageByEnter() {
  await page.locator('.k-dialog').waitFor();
  const text = await page.locator('.k-dialog .k-dialog-text').textContent();
  await page.keyboard.press('Enter');
  await page.locator('.k-dialog').waitFor({ state: 'detached' });
  await answered(page);
  return text;
}
// The till stays open after a key: nothing asked, nothing closed.
async function staysOpen() {
  await answered(page);
  assert.equal(await form('PosInvoice').count(), 1, 'the till is open');
  assert.equal(await dialogs(), 0, 'nothing is asked');
}

for (const [lang, ar] of [['English', false], ['Arabic', true]]) {
  const sets = ar ? ['arabic', 'persian', 'latin'] : ['latin', 'arabic', 'persian'];
  const refusedText = (code) => ar
    ? `رقم الصنف غير صحيح. (${code}) لم يُضف شيء: امسح صنفاً آخر أو اضغط Escape.`
    : `Incorrect item number. (${code}) Nothing was added: scan another item or press Escape.`;

  test(`${lang}: a barcode no item has adds nothing and says so; the next scans land in new lines and F11 pays them`, async () => {
    if (ar) await logInAgainInArabic(page);
    await openTill();
    await inItemCell();
    const sale = await invoiceNo();
    await scan(inDigits('6220001', sets[0]));
    await page.keyboard.press('F12');
    await shows('lblDue', '66.99');
    await scan(inDigits('6220002', sets[1]));
    await page.keyboard.press('F12');
    await shows('lblDue', '80.00');

    // The unknown code: said beside the due, no box, the keyboard still in the new line's
    // item cell; F12 says why it saves nothing, Escape gives the code up.
    await scan(inDigits('6229999', sets[2]));
    // The code is read in 0-9, whichever digits were typed.
    await shows('lblRefusedScan', refusedText('6229999'));
    await answered(page);
    assert.equal(await dialogs(), 0);
    await inItemCell();
    await page.keyboard.press('F12');
    // The cell shows the code as it was typed.
    const typed = inDigits('6229999', sets[2]);
    assert.equal(await messageByEnter(), ar
      ? `«رقم الصنف» ما زال يعرض «${typed}» وقد رُفض: اكتب قيمة يقبلها، أو اضغط Escape للتراجع عن التعديل.`
      : `Item code still shows '${typed}', which was refused: type a value it takes, or press Escape to give up the change.`);
    await inItemCell();
    await page.keyboard.press('Escape');
    await comp('PosInvoice', 'lblRefusedScan').waitFor({ state: 'hidden' });
    await staysOpen();
    await inItemCell();
    assert.equal(sql(`SELECT GROUP_CONCAT(Item_id) FROM (SELECT Item_id FROM Trans_pos_b WHERE Trans_id = ${sale} ORDER BY Row_id);`),
      'S1,D1');

    // Unknown again, then the balm by its own code: the refused line takes it.
    await scan(inDigits('6228888', sets[0]));
    await shows('lblRefusedScan', refusedText('6228888'));
    await inItemCell();
    await scan(inDigits('7001', sets[1]));
    await cellShows('PosInvoice', 2, 'Item_id', '7001').catch(async () => assert.fail(await page.evaluate(() =>
      [...document.querySelectorAll('[data-form-name="PosInvoice"] [data-name="G"] .k-tr')].map((r) =>
        r.dataset.row + ':' + r.className + ':' + r.textContent).join('|') + ' / ' +
      document.querySelector('[data-form-name="PosInvoice"] [data-name="lblRefusedScan"]')?.textContent)));
    await comp('PosInvoice', 'lblRefusedScan').waitFor({ state: 'hidden' });
    await page.keyboard.press('F12');
    await shows('lblDue', '92.25');
    await inItemCell();
    await scan(inDigits('6220001', sets[2]));
    await page.keyboard.press('F12');
    await shows('lblDue', '159.24');

    // The last line deleted with Ctrl+Del (Tab to Yes, Enter): the keyboard is on a new line,
    // and the syrup scanned again is a line of its own.
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Control+Delete');
    await page.locator('.k-dialog').waitFor();
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await shows('lblDue', '92.25');
    await inItemCell();
    await scan(inDigits('6220001', sets[0]));
    await page.keyboard.press('F12');
    await shows('lblDue', '159.24');

    // F11 takes the money of every line: 66.99 + 13.01 + 12.25 + 66.99 = 159.24.
    await page.keyboard.press('F11');
    await page.waitForFunction((n) =>
      document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value !== n, sale);
    assert.equal(sql(`SELECT GROUP_CONCAT(Item_id || ':' || Qty || ':' || Price) FROM (SELECT * FROM Trans_pos_b ` +
      `WHERE Trans_id = ${sale} ORDER BY Row_id);`), 'S1:1.0:66.99,D1:1.0:13.01,7001:1.0:12.25,S1:1.0:66.99');
    assert.equal(sql(`SELECT Net_cost || ':' || Amount_Cash FROM Trans_pos_a WHERE Trans_id = ${sale};`), '159.24:159.24');
    assert.equal(sql(`SELECT Credits FROM POS_Vouchers WHERE Source_type = 7 AND Source_id = ${sale};`), '159.24');
    await inItemCell();
    expectBooksBalance(program);
    assert.deepEqual(pageErrors, []);
  });

  test(`${lang}: Escape, Alt+X and Close leave an empty till, and never a sale in progress unasked`, async () => {
    // Nothing sold: each key closes the till at once.
    for (const way of ['Escape', 'Alt+X', 'Close']) {
      await inItemCell();
      if (way === 'Close') await comp('PosInvoice', 'btnClose').click();
      else await page.keyboard.press(way);
      await form('PosInvoice').waitFor({ state: 'detached' });
      await answered(page);
      assert.equal(await dialogs(), 0);
      await openTill();
      await answered(page);
      assert.equal(await dialogs(), 0, 'nothing to tell');
    }
    await inItemCell();
    const sale = await invoiceNo();
    await scan(inDigits('6220001', sets[1]));
    await page.keyboard.press('F12');
    await shows('lblDue', '66.99');

    // Escape with nothing typed, twice: the sale stays.
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await staysOpen();
    await inItemCell();

    // A tender typed into Cash, reached by Shift+Tab past the line buttons: Escape gives the
    // tender up, and the sale stays. The keyboard is looked for once the server has answered
    // each key (leaving the lines is told to it, and its answer may place the keyboard).
    let presses = 0;
    while ((await focused()).name !== 'xAmount_Cash') {
      assert.ok(++presses <= 4, `Cash is ${presses} Shift+Tabs away: ${JSON.stringify(await focused())}`);
      await page.keyboard.press('Shift+Tab');
      await answered(page);
    }
    for (const ch of inDigits('100', sets[0])) await pressKey(ch);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() =>
      document.querySelector('[data-form-name="PosInvoice"] [data-name="xAmount_Cash"] input')?.value === '0.00');
    await staysOpen();
    await page.keyboard.press('Escape');
    await staysOpen();
    assert.equal(sql(`SELECT Net_cost || ':' || Amount_Cash FROM Trans_pos_a WHERE Trans_id = ${sale};`), '66.99:0.0');

    // Alt+X asks, naming the sale's lines and net; Enter is No and the sale stays.
    const question = ar
      ? `الفاتورة ${sale} غير مسددة: عدد الأصناف 1، الصافي 66.99. هل تريد إغلاق شاشة البيع وتركها غير مسددة؟ ` +
        'ستعرضها شاشة البيع عند فتحها مرة أخرى.'
      : `Invoice ${sale} is not paid: lines 1, net 66.99. Close the till and leave it unpaid? ` +
        'The till shows it again when it opens.';
    await page.keyboard.press('Alt+X');
    assert.equal(await messageByEnter(), question);
    await staysOpen();
    await inItemCell();

    // Close asks the same; Tab to Yes and Enter closes, the sale stored unpaid.
    await comp('PosInvoice', 'btnClose').click();
    await page.locator('.k-dialog').waitFor();
    assert.equal(await page.locator('.k-dialog .k-dialog-text').textContent(), question);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await form('PosInvoice').waitFor({ state: 'detached' });
    assert.equal(sql(`SELECT Net_cost || ':' || Amount_Cash FROM Trans_pos_a WHERE Trans_id = ${sale};`), '66.99:0.0');

    // Opened again, the till shows the unpaid sale and says so; the cashier finishes it.
    await openTill();
    assert.equal(await messageByEnter(), ar
      ? `الفاتورة ${sale} من فواتير اليوم في نقطة البيع هذه غير مسددة: عدد الأصناف 1، الصافي 66.99. تُعرض الآن ` +
        'لتسدد (دفع نقدي كامل [F11]) أو تحذف أصنافها؛ زر جديد يبدأ فاتورة أخرى ويتركها غير مسددة.'
      : `Invoice ${sale} of today at this till is not paid: lines 1, net 66.99. It is shown so that it is paid ` +
        '(Full Cash Payment [F11]) or its lines deleted; New starts another sale and leaves it unpaid.');
    assert.equal(await invoiceNo(), sale);
    await inItemCell();
    await scan(inDigits('6220002', sets[2]));
    await page.keyboard.press('F12');
    await shows('lblDue', '80.00');
    await page.keyboard.press('F11');
    await page.waitForFunction((n) =>
      document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value !== n, sale);
    assert.equal(sql(`SELECT Net_cost || ':' || Amount_Cash FROM Trans_pos_a WHERE Trans_id = ${sale};`), '80.0:80.0');
    expectBooksBalance(program);
    assert.deepEqual(pageErrors, []);
  });

  test(`${lang}: the line buttons name their keys, and the end of day shows money with two decimals`, async () => {
    const captions = await page.evaluate(() => ['btnAdd_db2', 'btnSave_db2', 'btnCancel_db2', 'btnDel_db2'].map((n) =>
      document.querySelector(`[data-form-name="PosInvoice"] [data-name="${n}"]`)?.textContent.trim()));
    assert.deepEqual(captions, ar
      ? ['سطر جديد [F4]', 'حفظ السطر [F12]', 'تراجع [Ctrl+Z]', 'حذف السطر [Ctrl+Del]']
      : ['New line [F4]', 'Save line [F12]', 'Cancel [Ctrl+Z]', 'Delete line [Ctrl+Del]']);
    await inItemCell();
    await page.keyboard.press('Escape');
    await form('PosInvoice').waitFor({ state: 'detached' });
    if (!(await comp('MainForm', 'btnPOSCheckOut').isVisible())) await comp('MainForm', 'btnPOS').click();
    await comp('MainForm', 'btnPOSCheckOut').click();
    await form('POSBOXCheckOUT').waitFor();
    // Today's takings: the sale of 80.00 with nothing out, among the others.
    const cells = await page.evaluate(() => [...document.querySelectorAll(
      '[data-form-name="POSBOXCheckOUT"] [data-name="G1"] .k-tr[data-row]')].map((r) =>
      r.querySelector('[data-field="Credits"]')?.textContent + '|' + r.querySelector('[data-field="Debits"]')?.textContent));
    assert.ok(cells.includes('80.00|0.00'), cells.join(' '));
    assert.ok(cells.every((c) => /^\d+\.\d\d\|\d+\.\d\d$/.test(c)), cells.join(' '));
    await page.keyboard.press('Escape');
    await form('POSBOXCheckOUT').waitFor({ state: 'detached' });
    assert.deepEqual(pageErrors, []);
  });
}

// On a slow line a cashier scans, types a quantity and saves faster than the server answers:
// every key waits for the answer before it, so each code starts its own line and the
// quantity goes to its own item (never into the line just sold or the name search).
test('on a slow line, codes scanned, a quantity typed and F12 back to back each go to their own line', async () => {
  await openTill();
  await inItemCell();
  const sale = await invoiceNo();
  slowLine = true;
  try {
    await scan(inDigits('6220001', 'latin'));
    await page.keyboard.press('F12');
    await scan(inDigits('6220002', 'arabic'));
    await pressKey(inDigits('3', 'arabic'));
    await page.keyboard.press('Enter');
    await page.keyboard.press('F12');
    await scan(inDigits('6220007', 'persian'));
    await page.keyboard.press('F12');
    // 66.99 + 3 x 13.01 + 12.25 = 118.27
    await shows('lblDue', '118.27');
  } finally {
    slowLine = false;
  }
  assert.equal(sql(`SELECT GROUP_CONCAT(Item_id || ':' || Qty || ':' || Price) FROM (SELECT * FROM Trans_pos_b ` +
    `WHERE Trans_id = ${sale} ORDER BY Row_id);`), 'S1:1.0:66.99,D1:3.0:13.01,7001:1.0:12.25');
  await inItemCell();
  await page.keyboard.press('F11');
  await page.waitForFunction((n) =>
    document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value !== n, sale);
  assert.equal(sql(`SELECT Net_cost || ':' || Amount_Cash FROM Trans_pos_a WHERE Trans_id = ${sale};`), '118.27:118.27');
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});
