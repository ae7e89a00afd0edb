// Whether a till sale is paid, at two terminals as cashiers type: terminal 1 in English at
// 1280x800, terminal 2 in Arabic at 1024x768 with Hijri dates. A return of a sale nobody paid
// gives no cash and leaves the sale named at its till with what is still due; a short tender
// saved with F12 says what is missing and keeps the sale; a sale returned in full is settled,
// and the till opened again starts a new sale that the next scan goes into; yesterday's
// unpaid sale paid today is today's money in today's end of day, at either terminal, while
// the end of day names it until it is paid and yesterday's cash list holds nothing of it.
// A sale paid short at the Arabic terminal and returned whole at the English one gives back
// the 1.00 paid and is settled. The books add up after each; a tender typed into Cash and
// Enter saves it as F12 does. At each terminal, in its language, a quantity over the stock is
// refused in words alone, Prior from a scanned line onto a paid sale keeps the line in its
// own sale without a word, and the return names the unit as the till does. One program for
// the file; the tests run in order.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { sqlite, expectBooksBalance, untilStored, answered } from './harness.mjs';
import {
  openTwoTills, invoiceNo, invoiceIs, shows, inItemCell, openFromPOS, openTill, byEnter, yesByKeys, sell,
} from './tillsetup.mjs';

let program, browser, other, en, ar, pageErrors;

before(async () => {
  ({ program, browser, other, en, ar, pageErrors } = await openTwoTills({
    unit: ['قطعة', 'Piece'],
    items: [{ id: 'T01', name: ['شريط', 'Tape'], cost: 1, price: 1.25, barcode: '6230001' },
      { id: 'T02', name: ['مناديل', 'Tissue'], cost: 1, price: 2.10, barcode: '6230002' }],
    stock: [{ item: 'T01', qty: 50 }, { item: 'T02', qty: 50 }],
  }));
});

after(async () => {
  await other?.close();
  await browser?.close();
  await program?.stop();
});

const sql = (text) => sqlite(program, text);
const boxShows = (who, formName, name, wanted) => who.page.waitForFunction(([f, n, w]) =>
  document.querySelector(`[data-form-name="${f}"] [data-name="${n}"] input`)?.value === w, [formName, name, wanted]);
const box = (pos) => sql(`SELECT printf('%.2f', COALESCE(SUM(Trans_debits - Trans_credits), 0)) FROM POS_Cash_ledger WHERE POS_id = ${pos};`);
const cashOfDay = (pos, day) => sql(`SELECT printf('%.2f', COALESCE(SUM(Credits - Debits), 0)) FROM POS_Vouchers WHERE POS_id = ${pos} AND Trans_date = ${day} AND Deleted = 0 AND COALESCE(Pay_mode, 0) = 0;`);
const sale = (no) => sql(`SELECT printf('%.2f:%.2f:%.2f', Amount_Cash, Amount_Credit, AmountRejected) FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = ${no};`);
const day = (d) => d.getFullYear() * 10000 + (d.getMonth() + 1) * 100 + d.getDate();
const today = day(new Date());
const yesterday = day(new Date(Date.now() - 86400000));

// T01 and T02 rung up at the till on screen: a net of 3.35.
async function ringUp(who) {
  const no = await invoiceNo(who);
  await sell(who, '6230001', '1.25');
  await sell(who, '6230002', '3.35');
  return no;
}
// The return of the sold row (0: T01) of a sale typed by number in the return on screen:
// F4 opens the sale's lines, Enter takes the row, F12 saves it.
async function returnRow(who, row) {
  await who.page.keyboard.press('F4');
  await who.form('SalesSelectPOSItem').waitFor();
  for (let i = 0; i < row; i++) await who.page.keyboard.press('ArrowDown');
  await who.page.keyboard.press('Enter');
  await who.form('SalesSelectPOSItem').waitFor({ state: 'detached' });
  await who.page.keyboard.press('F12');
}

test('a return of a sale nobody paid gives no cash and the sale stays named with what is due', async () => {
  // Terminal 2 leaves T01 and T02 unpaid (Alt+X, Yes).
  await openTill(ar);
  const theirs = await ringUp(ar);
  await ar.page.keyboard.press('Alt+x');
  assert.match(await yesByKeys(ar), new RegExp(`^الفاتورة ${theirs} غير مسددة`));
  await ar.form('PosInvoice').waitFor({ state: 'detached' });

  // Terminal 1: Reject invoice, the sale's number, F4, T01, F12.
  await openFromPOS(en, 'btnPOSReject', 'POSReject');
  await en.input('POSReject', 'xRejInv').click();
  await en.page.keyboard.type(theirs);
  await en.page.keyboard.press('Tab');
  await returnRow(en, 0);
  await boxShows(en, 'POSReject', 'xNet_cost', '1.25');
  await boxShows(en, 'POSReject', 'xRefund', '0.00');
  // The unit is named as the till names it.
  assert.equal((await en.comp('POSReject', 'G').locator('.k-tr[data-row="0"] .k-td[data-field="UnitName"]').textContent()).trim(),
    'Piece');
  await untilStored(en.page, program, `SELECT printf('%.2f', AmountRejected) FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = ${theirs};`, '1.25');
  assert.equal(sale(theirs), '0.00:0.00:1.25');
  assert.equal(box(1), '0.00', 'nothing left the box');
  assert.equal(sql('SELECT COUNT(*) FROM POS_Vouchers WHERE Trans_type = 1;'), '0');
  await en.comp('POSReject', 'btnClose').click();
  await en.form('POSReject').waitFor({ state: 'detached' });

  // Terminal 2 opens on it, naming what is still due and the one cure that works (its
  // returned line keeps its lines as they are); F11 takes the 2.10.
  await openTill(ar);
  assert.equal(await byEnter(ar),
    `الفاتورة ${theirs} من فواتير اليوم في نقطة البيع هذه غير مسددة: عدد الأصناف 2، الصافي 3.35، المطلوب 2.10. ` +
    'تُعرض الآن ليسدد الباقي (دفع نقدي كامل [F11])؛ دُفع أو أُرجع جزء منها فلا تتغير أصنافها. ' +
    'زر جديد يبدأ فاتورة أخرى ويتركها غير مسددة.');
  await invoiceIs(ar, theirs);
  await shows(ar, 'PosInvoice', 'lblDue', '2.10');
  // Its lines are closed (one was returned): the keyboard waits on Full Cash Payment.
  await ar.page.waitForFunction(() => document.activeElement?.closest('[data-name]')?.dataset.name === 'btnFullCashPayment');
  await ar.page.keyboard.press('F11');
  await shows(ar, 'PosInvoice', 'lblLastSale', `الفاتورة ${theirs}: المدفوع 2.10  الباقي 0.00`);
  assert.equal(sale(theirs), '2.10:0.00:1.25');
  assert.equal(box(2), '2.10');
  await ar.comp('PosInvoice', 'btnClose').click();
  await ar.form('PosInvoice').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('a short tender saved with F12 says what is missing and the sale stays due; Go to before it moves nothing', async () => {
  await openTill(en);
  const mine = await ringUp(en);
  await en.input('PosInvoice', 'xAmount_Cash').click();
  await en.page.keyboard.press('Control+A');
  await en.page.keyboard.type('1');
  // Go to before the tender is saved keeps the till on the sale, saving nothing.
  await en.comp('PosInvoice', 'btnGoto').click();
  assert.equal(await byEnter(en), `A payment is typed for invoice ${mine} and not saved: F12 or Enter saves it, Escape ` +
    'gives it up. The till stays on it.');
  assert.equal(sale(mine), '0.00:0.00:0.00');
  await en.input('PosInvoice', 'xAmount_Cash').click();
  await en.page.keyboard.press('F12');
  assert.equal(await byEnter(en), `Invoice ${mine}: paid 1.00 of 3.35, due 2.35. The sale stays not paid at this till ` +
    'until the rest is paid (Full Cash Payment [F11]).');
  await invoiceIs(en, mine);
  await shows(en, 'PosInvoice', 'lblDue', '2.35');
  assert.equal(sale(mine), '1.00:0.00:0.00');
  assert.equal(box(1), '1.00');
  // The rest with F11, into the same day's voucher.
  await en.page.keyboard.press('F11');
  await untilStored(en.page, program, `SELECT printf('%.2f', Amount_Cash) FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = ${mine};`, '3.35');
  await en.page.waitForFunction((n) =>
    document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value !== String(n), mine);
  assert.equal(box(1), '3.35');
  assert.equal(cashOfDay(1, today), '3.35');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('a sale returned in full is settled: the till opens on a new sale and the next scan goes there', async () => {
  const sold = await invoiceNo(en);
  await sell(en, '6230002', '2.10');
  await en.page.keyboard.press('F11');
  await shows(en, 'PosInvoice', 'lblLastSale', `Invoice ${sold}: paid 2.10  change 0.00`);
  await en.comp('PosInvoice', 'btnPrior_db1').click();
  await invoiceIs(en, sold);
  await en.comp('PosInvoice', 'btnReject').click();
  await en.form('POSReject').waitFor();
  await boxShows(en, 'POSReject', 'xRejInv', sold);
  await returnRow(en, 0);
  await boxShows(en, 'POSReject', 'xRefund', '2.10');
  await untilStored(en.page, program, `SELECT printf('%.2f', AmountRejected) FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = ${sold};`, '2.10');
  await en.comp('POSReject', 'btnClose').click();
  await en.form('POSReject').waitFor({ state: 'detached' });
  await en.comp('PosInvoice', 'btnClose').click();
  await en.form('PosInvoice').waitFor({ state: 'detached' });

  await openTill(en);
  await inItemCell(en);
  await answered(en.page);
  assert.equal(await en.page.locator('.k-dialog').count(), 0, 'a settled sale is named nowhere');
  const next = await invoiceNo(en);
  assert.notEqual(next, sold);
  await sell(en, '6230001', '1.25');
  assert.equal(sql(`SELECT GROUP_CONCAT(Item_id) FROM Trans_pos_b WHERE Trans_type = 7 AND Trans_id = ${next};`), 'T01');
  assert.equal(sale(sold), '0.00:0.00:2.10');
  await en.page.keyboard.press('F11');
  await shows(en, 'PosInvoice', 'lblLastSale', `Invoice ${next}: paid 1.25  change 0.00`);
  assert.equal(box(1), '4.60');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

// The end of day's cash list for one day, typed into From and To as the cashier types a
// date (the session's own order and separator, read from the box) and Prepare data: the
// numbers of the sales whose cash the day's vouchers took, with what each took.
async function cashListOf(who, date) {
  const shown = await who.input('POSBOXCheckOUT', 'DateRange_a').inputValue();
  const m = shown.match(/^(\d+)(\D)(\d+)\D(\d+)$/);
  assert.ok(m, `a date in ${shown}`);
  const d = String(date % 100).padStart(2, '0'), mo = String(Math.floor(date / 100) % 100).padStart(2, '0');
  const y = String(Math.floor(date / 10000));
  const typed = m[1].length === 4 ? [y, mo, d].join(m[2]) : [d, mo, y].join(m[2]);
  for (const box of ['DateRange_a', 'DateRange_b']) {
    await who.input('POSBOXCheckOUT', box).click();
    await who.page.keyboard.press('Control+A');
    await who.page.keyboard.type(typed);
    await who.page.keyboard.press('Tab');
  }
  await who.comp('POSBOXCheckOUT', 'btnGetdata').click();
  await who.page.waitForFunction((t) => [...document.querySelectorAll(
    '[data-form-name="POSBOXCheckOUT"] [data-name="G1"] .k-tr .k-td[data-field="Trans_date"]')]
    .every((c) => c.textContent === t), typed);
  return who.comp('POSBOXCheckOUT', 'G1').locator('.k-tr').evaluateAll((rows) => rows.map((r) =>
    `${r.querySelector('.k-td[data-field="Source_id"]')?.textContent}:${r.querySelector('.k-td[data-field="Credits"]')?.textContent}`));
}

test('a sale left unpaid yesterday at terminal 1 is named by that day\'s end of day and paid into today\'s', async () => {
  // The till of the last test is still open on its next sale.
  await en.comp('PosInvoice', 'btnClose').click();
  await en.form('PosInvoice').waitFor({ state: 'detached' });
  await openTill(en);
  const left = await invoiceNo(en);
  await sell(en, '6230002', '2.10');
  await en.page.keyboard.press('Alt+x');
  assert.match(await yesByKeys(en), new RegExp(`^Invoice ${left} is not paid`));
  await en.form('PosInvoice').waitFor({ state: 'detached' });
  sql(`UPDATE Trans_pos_a SET Trans_date = ${yesterday} WHERE Trans_type = 7 AND Trans_id = ${left};`);
  sql(`UPDATE Trans_pos_b SET Trans_date = ${yesterday} WHERE Trans_type = 7 AND Trans_id = ${left};`);

  // Yesterday's end of day names it, and its cash list holds nothing of it.
  await openFromPOS(en, 'btnPOSCheckOut', 'POSBOXCheckOUT');
  assert.match(await en.comp('POSBOXCheckOUT', 'lblUnpaidSales').textContent(), new RegExp(`invoice ${left} of .*: lines 1, net 2.10`));
  assert.ok(!(await cashListOf(en, yesterday)).some((r) => r.startsWith(`${left}:`)));
  const box1 = Number(box(1));
  await en.comp('POSBOXCheckOUT', 'btnClose').click();
  await en.form('POSBOXCheckOUT').waitFor({ state: 'detached' });

  // Today the till opens on it and F11 takes its 2.10.
  await openTill(en);
  assert.match(await byEnter(en), new RegExp(`^Invoice ${left} of .* at this till is not paid: lines 1, net 2.10\\.`));
  await invoiceIs(en, left);
  await inItemCell(en);
  await en.page.keyboard.press('F11');
  await shows(en, 'PosInvoice', 'lblLastSale', `Invoice ${left}: paid 2.10  change 0.00`);
  await en.comp('PosInvoice', 'btnClose').click();
  await en.form('PosInvoice').waitFor({ state: 'detached' });

  // Today's end of day holds the 2.10 and names nothing; yesterday's list is as it was.
  await openFromPOS(en, 'btnPOSCheckOut', 'POSBOXCheckOUT');
  await shows(en, 'POSBOXCheckOUT', 'pCash', (box1 + 2.10).toFixed(2));
  assert.equal(await en.comp('POSBOXCheckOUT', 'lblUnpaidSales').isVisible(), false);
  assert.ok((await cashListOf(en, today)).includes(`${left}:2.10`));
  assert.ok(!(await cashListOf(en, yesterday)).some((r) => r.startsWith(`${left}:`)));
  assert.equal(cashOfDay(1, yesterday), '0.00', 'yesterday\'s box never held it');
  await en.comp('POSBOXCheckOUT', 'btnClose').click();
  await en.form('POSBOXCheckOUT').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('yesterday\'s unpaid sale paid today is today\'s money in today\'s end of day', async () => {
  // Terminal 2 leaves T02 unpaid; it was rung up yesterday.
  await openTill(ar);
  const left = await invoiceNo(ar);
  await sell(ar, '6230002', '2.10');
  await ar.page.keyboard.press('Alt+x');
  await yesByKeys(ar);
  await ar.form('PosInvoice').waitFor({ state: 'detached' });
  sql(`UPDATE Trans_pos_a SET Trans_date = ${yesterday} WHERE Trans_type = 7 AND Trans_id = ${left};`);

  await openTill(ar);
  assert.match(await byEnter(ar), new RegExp(`^الفاتورة ${left} بتاريخ .* في نقطة البيع هذه غير مسددة: عدد الأصناف 1، الصافي 2.10`));
  await invoiceIs(ar, left);
  await inItemCell(ar);
  await ar.page.keyboard.press('F11');
  await shows(ar, 'PosInvoice', 'lblLastSale', `الفاتورة ${left}: المدفوع 2.10  الباقي 0.00`);
  assert.equal(cashOfDay(2, yesterday), '0.00', 'yesterday\'s box never held it');
  assert.equal(cashOfDay(2, today), '4.20');
  await ar.comp('PosInvoice', 'btnClose').click();
  await ar.form('PosInvoice').waitFor({ state: 'detached' });
  await openFromPOS(ar, 'btnPOSCheckOut', 'POSBOXCheckOUT');
  await shows(ar, 'POSBOXCheckOUT', 'pCash', '4.20');
  assert.equal(await ar.comp('POSBOXCheckOUT', 'lblUnpaidSales').isVisible(), false);
  await ar.comp('POSBOXCheckOUT', 'btnClose').click();
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('a tender typed into Cash is saved by Enter: short, it says what is missing; whole, the till moves on', async () => {
  const box2 = Number(box(2)), today2 = Number(cashOfDay(2, today));
  await openTill(ar);
  const mine = await ringUp(ar);
  await ar.input('PosInvoice', 'xAmount_Cash').click();
  await ar.page.keyboard.press('Control+A');
  await ar.page.keyboard.type('1');
  await ar.page.keyboard.press('Enter');
  assert.equal(await byEnter(ar), `الفاتورة ${mine}: المدفوع 1.00 من 3.35، والمطلوب 2.35. تبقى الفاتورة غير مسددة في ` +
    'نقطة البيع هذه حتى يُدفع الباقي (دفع نقدي كامل [F11]).');
  await invoiceIs(ar, mine);
  await shows(ar, 'PosInvoice', 'lblDue', '2.35');
  assert.equal(sale(mine), '1.00:0.00:0.00');
  // The Cash box takes what is handed over now: the 1.00 is held, nothing more yet.
  await boxShows(ar, 'PosInvoice', 'xAmount_Cash', '0.00');
  // 5 handed over for the 2.35 still due, by Enter: 3.35 kept in all, 2.65 handed back, the
  // next sale waits.
  await ar.input('PosInvoice', 'xAmount_Cash').click();
  await ar.page.keyboard.press('Control+A');
  await ar.page.keyboard.type('5');
  await ar.page.keyboard.press('Enter');
  await shows(ar, 'PosInvoice', 'lblLastSale', `الفاتورة ${mine}: المدفوع 5.00  الباقي 2.65`);
  await ar.page.waitForFunction((n) =>
    document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value !== String(n), mine);
  assert.equal(sale(mine), '3.35:0.00:0.00');
  assert.equal((Number(box(2)) - box2).toFixed(2), '3.35');
  assert.equal((Number(cashOfDay(2, today)) - today2).toFixed(2), '3.35');
  await ar.comp('PosInvoice', 'btnClose').click();
  await ar.form('PosInvoice').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('a sale paid short with F12 in Arabic and returned whole at the English terminal is settled: its till opens on a new sale', async () => {
  const box1 = Number(box(1)), box2 = Number(box(2));
  await openTill(ar);
  const sold = await ringUp(ar);
  await ar.input('PosInvoice', 'xAmount_Cash').click();
  await ar.page.keyboard.press('Control+A');
  await ar.page.keyboard.type('1');
  await ar.page.keyboard.press('F12');
  assert.equal(await byEnter(ar), `الفاتورة ${sold}: المدفوع 1.00 من 3.35، والمطلوب 2.35. تبقى الفاتورة غير مسددة في ` +
    'نقطة البيع هذه حتى يُدفع الباقي (دفع نقدي كامل [F11]).');
  await invoiceIs(ar, sold);
  await shows(ar, 'PosInvoice', 'lblDue', '2.35');
  await ar.page.keyboard.press('Alt+x');
  assert.match(await yesByKeys(ar), new RegExp(`^الفاتورة ${sold} غير مسددة`));
  await ar.form('PosInvoice').waitFor({ state: 'detached' });

  // Terminal 1 takes both lines back: 3.35 pays off the 2.35 due and gives back the 1.00 paid.
  await openFromPOS(en, 'btnPOSReject', 'POSReject');
  await en.input('POSReject', 'xRejInv').click();
  await en.page.keyboard.type(sold);
  await en.page.keyboard.press('Tab');
  await returnRow(en, 0);
  await boxShows(en, 'POSReject', 'xNet_cost', '1.25');
  await returnRow(en, 1);
  await boxShows(en, 'POSReject', 'xNet_cost', '3.35');
  await boxShows(en, 'POSReject', 'xRefund', '1.00');
  await untilStored(en.page, program, `SELECT printf('%.2f', AmountRejected) FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = ${sold};`, '3.35');
  await en.comp('POSReject', 'btnClose').click();
  await en.form('POSReject').waitFor({ state: 'detached' });
  assert.equal(sale(sold), '0.00:0.00:3.35');
  assert.equal((Number(box(1)) - box1).toFixed(2), '-1.00', 'the 1.00 paid leaves the returning box');
  assert.equal((Number(box(2)) - box2).toFixed(2), '1.00', 'the short tender stays in the selling box');

  // Terminal 2's till opens on a new sale, naming nothing, and the next scan goes there.
  await openTill(ar);
  await inItemCell(ar);
  await answered(ar.page);
  assert.equal(await ar.page.locator('.k-dialog').count(), 0, 'a settled sale is named nowhere');
  const next = await invoiceNo(ar);
  assert.notEqual(next, sold);
  await sell(ar, '6230001', '1.25');
  assert.equal(sql(`SELECT GROUP_CONCAT(Item_id) FROM Trans_pos_b WHERE Trans_type = 7 AND Trans_id = ${next};`), 'T01');
  await ar.page.keyboard.press('F11');
  await shows(ar, 'PosInvoice', 'lblLastSale', `الفاتورة ${next}: المدفوع 1.25  الباقي 0.00`);
  await ar.comp('PosInvoice', 'btnClose').click();
  await ar.form('PosInvoice').waitFor({ state: 'detached' });
  await openFromPOS(ar, 'btnPOSCheckOut', 'POSBOXCheckOUT');
  assert.equal(await ar.comp('POSBOXCheckOUT', 'lblUnpaidSales').isVisible(), false);
  await ar.comp('POSBOXCheckOUT', 'btnClose').click();
  await ar.form('POSBOXCheckOUT').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('the till and its return speak in words in both languages: a quantity over the stock, Prior from a scanned line onto a paid sale, the returned unit', async () => {
  for (const [who, words] of [[en, { unit: 'Piece', item: 'T02 - Tissue' }], [ar, { unit: 'قطعة', item: 'T02 - مناديل' }]]) {
    await openTill(who);
    await inItemCell(who);
    assert.equal(await who.page.locator('.k-dialog').count(), 0, 'nothing is named at the opening');
    const paid = await invoiceNo(who);
    await sell(who, '6230001', '1.25');
    await who.page.keyboard.press('F11');
    await who.page.waitForFunction((n) =>
      document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value !== String(n), paid);
    const next = await invoiceNo(who);

    // More than the store holds: refused in words, never with the stock routine's tag.
    await inItemCell(who);
    await who.scan('6230002');
    await who.comp('PosInvoice', 'G').locator('.k-tr[data-row="0"] .k-td[data-field="Qty"]').click();
    await who.page.keyboard.press('Control+A');
    await who.page.keyboard.type('999');
    await who.page.keyboard.press('F12');
    const refused = await byEnter(who);
    assert.ok(!refused.includes('['), refused);
    assert.ok(refused.includes(words.item), refused);
    await who.page.keyboard.press('Escape');
    await answered(who.page);
    assert.equal(sql(`SELECT COUNT(*) FROM Trans_pos_b WHERE Trans_type = 7 AND Trans_id = ${next};`), '0');

    // A line scanned and not saved, then Prior onto the paid sale: the line stays in its own
    // sale and nothing is said of rejected items.
    await inItemCell(who);
    await who.scan('6230001');
    await who.comp('PosInvoice', 'btnPrior_db1').click();
    await invoiceIs(who, paid);
    assert.equal(await who.page.locator('.k-dialog').count(), 0, 'nothing is said');
    assert.equal(sql(`SELECT GROUP_CONCAT(Item_id) FROM Trans_pos_b WHERE Trans_type = 7 AND Trans_id = ${next};`), 'T01');

    // The paid sale's return names the unit as the till does.
    await who.comp('PosInvoice', 'btnReject').click();
    await who.form('POSReject').waitFor();
    await boxShows(who, 'POSReject', 'xRejInv', paid);
    await returnRow(who, 0);
    await boxShows(who, 'POSReject', 'xRefund', '1.25');
    assert.equal((await who.comp('POSReject', 'G').locator('.k-tr[data-row="0"] .k-td[data-field="UnitName"]').textContent()).trim(),
      words.unit);
    await untilStored(who.page, program, `SELECT printf('%.2f', AmountRejected) FROM Trans_pos_a WHERE Trans_type = 7 AND Trans_id = ${paid};`, '1.25');
    await who.comp('POSReject', 'btnClose').click();
    await who.form('POSReject').waitFor({ state: 'detached' });

    // The sale the line stayed in is paid and the till closed.
    await who.comp('PosInvoice', 'btnNext_db1').click();
    await invoiceIs(who, next);
    await who.page.keyboard.press('F11');
    await who.page.waitForFunction((n) =>
      document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value !== String(n), next);
    await who.comp('PosInvoice', 'btnClose').click();
    await who.form('PosInvoice').waitFor({ state: 'detached' });
  }
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
