// Two terminals of one store at once, each in its own browser: terminal 1 in English at
// 1280x800 with Gregorian dates, terminal 2 in Arabic at 1024x768 with Hijri dates and its
// own date format. Prior, Next and Go to at one till never reach the other's sale, a scan
// there never lands in it, and each end of day counts its own box; New and a second Print
// on a sale with lines never leave it unasked, and the till opened again shows it; a reload
// in the middle of a sale gives the keys back to the new line's item cell; the till's date
// takes no typing; the end of day names a sale left unpaid; a refused scan is read whole at
// 1024x768; F12 saves a cash deposit. Keys as a cashier types them. One program for the
// file; the tests run in order.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { sqlite, expectBooksBalance, untilStored, answered } from './harness.mjs';
import {
  openTwoTills, invoiceNo, invoiceIs, shows, inItemCell, openFromPOS, openTill, byEnter, yesByKeys, sell, inDigits,
} from './tillsetup.mjs';

let program, browser, other, en, ar, pageErrors;

before(async () => {
  ({ program, browser, other, en, ar, pageErrors } = await openTwoTills({
    reports: true,
    items: [{ id: 'S1', name: ['شراب', 'Syrup'], cost: 20, price: 66.99, barcode: '6220001' },
      { id: 'D1', name: ['قطرة', 'Eye drops'], cost: 9, price: 13.01, barcode: '6220002' }],
    stock: [{ item: 'S1', qty: 60 }, { item: 'D1', qty: 60 }],
    // Huda reads dates her own way.
    hudaSettings: "(179, 'DateFormat', 'yyyy/mm/dd', 0, 3)",
  }));
});

after(async () => {
  await other?.close();
  await browser?.close();
  await program?.stop();
});

const sql = (text) => sqlite(program, text);
const text = (who, formName, name) => who.page.evaluate(([f, n]) =>
  document.querySelector(`[data-form-name="${f}"] [data-name="${n}"]`)?.textContent ?? null, [formName, name]);
const dialogs = (who) => who.page.locator('.k-dialog').count();
const lines = (sale) => sql(`SELECT GROUP_CONCAT(Item_id || '@' || Cashier_id) FROM (SELECT Item_id, Cashier_id FROM Trans_pos_b WHERE Trans_type = 7 AND Trans_id = ${sale} ORDER BY Row_id);`);
const box = (pos) => sql(`SELECT printf('%.2f', COALESCE(SUM(Trans_debits - Trans_credits), 0)) FROM POS_Cash_ledger WHERE POS_id = ${pos};`);

test('each till moves, goes to and scans among its own sales only; each end of day counts its own box', async () => {
  // Terminal 2 rings up two items and leaves the sale unpaid (Alt+X, Yes).
  await openTill(ar);
  const theirs = await invoiceNo(ar);
  await sell(ar, inDigits('6220001', 'arabic'), '66.99');
  await sell(ar, inDigits('6220002', 'persian'), '80.00');
  await ar.page.keyboard.press('Alt+x');
  assert.match(await yesByKeys(ar), new RegExp(`^الفاتورة ${theirs} غير مسددة: عدد الأصناف 2، الصافي 80.00`));
  await ar.form('PosInvoice').waitFor({ state: 'detached' });

  // Terminal 1: a new sale, not terminal 2's; one sale paid, the next rung up.
  await openTill(en);
  await inItemCell(en);
  await answered(en.page);
  assert.equal(await dialogs(en), 0, 'nothing of terminal 2 is said here');
  const paid = await invoiceNo(en);
  assert.notEqual(paid, theirs);
  await sell(en, '6220002', '13.01');
  await en.page.keyboard.press('F11');
  await shows(en, 'PosInvoice', 'lblLastSale', `Invoice ${paid}: paid 13.01  change 0.00`);
  const mine = await invoiceNo(en);
  await sell(en, '6220001', '66.99');

  // Prior, Next, First, Last: terminal 1's two sales only.
  for (const [button, lands] of [['btnPrior_db1', paid], ['btnPrior_db1', paid], ['btnNext_db1', mine],
    ['btnNext_db1', mine], ['btnFirst_db1', paid], ['btnLast_db1', mine]]) {
    await en.comp('PosInvoice', button).click();
    // A press that leaves the till where it was changes nothing to wait for: its answer is.
    await answered(en.page);
    await invoiceIs(en, lands);
  }
  // Go to terminal 2's number: not found, and the till stays on its sale.
  await en.comp('PosInvoice', 'btnGoto').click();
  await en.page.getByText('By number', { exact: true }).click();
  await en.form('UniFormAskFor').waitFor();
  await en.input('UniFormAskFor', 'F1').fill(theirs);
  await en.page.keyboard.press('Enter');
  assert.equal(await byEnter(en), 'The specified record number not found.');
  await invoiceIs(en, mine);

  // A scan and F12 at terminal 1 land in its own sale; F11 pays it into its own box.
  await en.page.keyboard.press('F4');
  await sell(en, '6220002', '80.00');
  await en.page.keyboard.press('F11');
  await shows(en, 'PosInvoice', 'lblLastSale', `Invoice ${mine}: paid 80.00  change 0.00`);
  assert.equal(lines(mine), 'S1@1,D1@1');
  assert.equal(lines(theirs), 'S1@2,D1@2');
  assert.equal(sql(`SELECT Cashier_id || ':' || Amount_Cash FROM Trans_pos_a WHERE Trans_id = ${theirs};`), '2:0.0');

  // Terminal 2 opens on its own unpaid sale, told so, and F11 takes it into its box.
  await openTill(ar);
  assert.match(await byEnter(ar), new RegExp(`^الفاتورة ${theirs} من فواتير اليوم في نقطة البيع هذه غير مسددة: عدد الأصناف 2، الصافي 80.00`));
  await invoiceIs(ar, theirs);
  await inItemCell(ar);
  await ar.page.keyboard.press('F11');
  await shows(ar, 'PosInvoice', 'lblLastSale', `الفاتورة ${theirs}: المدفوع 80.00  الباقي 0.00`);
  assert.equal(box(1), '93.01');
  assert.equal(box(2), '80.00');
  await ar.comp('PosInvoice', 'btnClose').click();
  await ar.form('PosInvoice').waitFor({ state: 'detached' });

  // Each end of day: its own box.
  await openFromPOS(en, 'btnPOSCheckOut', 'POSBOXCheckOUT');
  await shows(en, 'POSBOXCheckOUT', 'pCash', '93.01');
  await en.comp('POSBOXCheckOUT', 'btnClose').click();
  await openFromPOS(ar, 'btnPOSCheckOut', 'POSBOXCheckOUT');
  await shows(ar, 'POSBOXCheckOUT', 'pCash', '80.00');
  assert.equal(await ar.comp('POSBOXCheckOUT', 'lblUnpaidSales').isVisible(), false);
  await ar.comp('POSBOXCheckOUT', 'btnClose').click();
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});

test('New and a second Print never leave a sale unasked; the till opened again shows it', async () => {
  await inItemCell(en);
  const sale = await invoiceNo(en);
  await sell(en, '6220001', '66.99');
  // New: asked, naming the sale; Enter is No.
  await en.comp('PosInvoice', 'btnAdd_db1').click();
  assert.equal(await byEnter(en), `Invoice ${sale} is not paid: lines 1, net 66.99. Start a new sale and leave it ` +
    'unpaid? The till shows it again when it opens.');
  await invoiceIs(en, sale);
  await inItemCell(en);
  // Print twice: the receipt, and the till stays on the sale.
  await en.page.keyboard.press('F10');
  await en.comp('PosInvoice', 'btnWarn').waitFor();
  await en.page.keyboard.press('F10');
  await en.form('FormUrlView').waitFor();
  await en.comp('FormUrlView', 'btnClose').click();
  await en.form('FormUrlView').waitFor({ state: 'detached' });
  await invoiceIs(en, sale);
  await inItemCell(en);
  await answered(en.page);
  assert.equal(sql(`SELECT Amount_Cash FROM Trans_pos_a WHERE Trans_id = ${sale};`), '0.0');
  // New, Yes: the next sale; the till closed and opened again shows the one left.
  await en.comp('PosInvoice', 'btnAdd_db1').click();
  await yesByKeys(en);
  // The next sale's number, once the till shows it.
  await en.page.waitForFunction((n) => {
    const v = document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value;
    return v !== undefined && v !== '' && v !== String(n);
  }, sale);
  const next = await invoiceNo(en);
  assert.notEqual(next, sale);
  await en.comp('PosInvoice', 'btnClose').click();
  await en.form('PosInvoice').waitFor({ state: 'detached' });
  await openTill(en);
  assert.match(await byEnter(en), new RegExp(`^Invoice ${sale} of today at this till is not paid: lines 1, net 66.99\\.`));
  await invoiceIs(en, sale);
  assert.equal(sql(`SELECT Trans_id || ':' || Items_cost || ':' || Amount_Cash FROM Trans_pos_a WHERE Trans_id IN (${sale}, ${next}) ORDER BY Trans_id;`),
    `${sale}:66.99:0.0\n${next}:0.0:0.0`);
  await inItemCell(en);
  await en.page.keyboard.press('F11');
  // Paid, the empty sale waiting is taken up: no number is spent.
  await invoiceIs(en, next);
  assert.equal(box(1), '160.00');
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});

test('a reload in the middle of a sale: the keys are in the new line, and a scan and F12 go on with the sale', async () => {
  await openTill(ar);
  await inItemCell(ar);
  const sale = await invoiceNo(ar);
  await sell(ar, inDigits('6220001', 'arabic'), '66.99');
  await ar.page.reload();
  await ar.form('PosInvoice').waitFor();
  await invoiceIs(ar, sale);
  await inItemCell(ar);
  await sell(ar, inDigits('6220002', 'arabic'), '80.00');
  assert.equal(lines(sale), 'S1@2,D1@2');
  await ar.page.keyboard.press('F11');
  await shows(ar, 'PosInvoice', 'lblLastSale', `الفاتورة ${sale}: المدفوع 80.00  الباقي 0.00`);
  assert.equal(box(2), '160.00');
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});

test("the till's date takes no typing: the sale is dated today, in either calendar", async () => {
  for (const who of [en, ar]) {
    const date = who.input('PosInvoice', 'edtTrans_date');
    assert.equal(await date.getAttribute('readonly') !== null, true, 'the date box is read-only');
    const shown = await date.inputValue();
    assert.match(shown, who === ar ? /^14\d\d[-/]\d\d[-/]\d\d$/ : /^\d\d[-/]\d\d[-/]20\d\d$/);
    await date.click();
    await who.page.keyboard.type(who === ar ? '1445/01/01' : '01/01/2020');
    assert.equal(await date.inputValue(), shown);
    await who.page.keyboard.press('F12');
    await answered(who.page);
    assert.equal(await dialogs(who), 0, 'no "Incorrect transaction date."');
    const sale = await invoiceNo(who);
    await who.page.keyboard.press('F4');
    await sell(who, '6220002', '13.01');
    const now = new Date();
    const today = now.getFullYear() * 10000 + (now.getMonth() + 1) * 100 + now.getDate();
    assert.equal(sql(`SELECT Trans_date FROM Trans_pos_a WHERE Trans_id = ${sale};`), String(today));
    assert.equal(sql(`SELECT DISTINCT Trans_date FROM Trans_pos_b WHERE Trans_id = ${sale};`), String(today));
    await who.page.keyboard.press('F11');
    await who.page.waitForFunction((n) =>
      document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value !== n, sale);
  }
  expectBooksBalance(program);
});

test('a refused scan is read whole beside the due at 1024x768, in both languages', async () => {
  await en.page.setViewportSize({ width: 1024, height: 768 });
  for (const [who, wanted] of [
    [en, 'Incorrect item number. (6229999) Nothing was added: scan another item or press Escape.'],
    [ar, 'رقم الصنف غير صحيح. (6229999) لم يُضف شيء: امسح صنفاً آخر أو اضغط Escape.']]) {
    await inItemCell(who);
    await who.scan('6229999');
    await shows(who, 'PosInvoice', 'lblRefusedScan', wanted);
    const fits = await who.page.evaluate(() => {
      const l = document.querySelector('[data-form-name="PosInvoice"] [data-name="lblRefusedScan"]');
      const r = l.getBoundingClientRect();
      return { inside: r.left >= 0 && r.right <= window.innerWidth && r.bottom <= window.innerHeight && r.width > 0,
        whole: l.scrollWidth <= l.clientWidth + 1 };
    });
    assert.deepEqual(fits, { inside: true, whole: true });
    assert.equal(await who.comp('PosInvoice', 'lblLastSale').isVisible(), false, 'the last sale gives up its place');
    await who.page.keyboard.press('Escape');
    await who.comp('PosInvoice', 'lblRefusedScan').waitFor({ state: 'hidden' });
    await who.comp('PosInvoice', 'lblLastSale').waitFor();
  }
});

test('the end of day names a sale left unpaid; F12 saves a cash deposit', async () => {
  const sale = await invoiceNo(en);
  const day = await en.input('PosInvoice', 'edtTrans_date').inputValue();
  await sell(en, '6220001', '66.99');
  await en.page.keyboard.press('Alt+x');
  await yesByKeys(en);
  await en.form('PosInvoice').waitFor({ state: 'detached' });
  await openFromPOS(en, 'btnPOSCheckOut', 'POSBOXCheckOUT');
  const unpaid = `Not paid at this till: invoice ${sale} of ${day}: ` +
    'lines 1, net 66.99. Pay them at the till or delete their lines.';
  await shows(en, 'POSBOXCheckOUT', 'lblUnpaidSales', unpaid);
  await en.page.keyboard.press('F11');
  assert.equal((await byEnter(en)).startsWith(unpaid), true);
  assert.equal(sql('SELECT COUNT(*) FROM POS_Vouchers WHERE Trans_type = 4;'), '0');
  await en.comp('POSBOXCheckOUT', 'btnClose').click();

  await openFromPOS(en, 'btnPOSCashDeposit', 'POSCashDeposit');
  await en.input('POSCashDeposit', 'xAmount').click();
  await en.page.keyboard.type('25.50');
  await en.page.keyboard.press('F12');
  await untilStored(en.page, program, 'SELECT POS_id || ":" || Credits FROM POS_Vouchers WHERE Trans_type = 3;', '1:25.5');
  assert.equal(box(1), '198.51');
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});
