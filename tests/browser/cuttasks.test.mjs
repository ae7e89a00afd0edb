// Long tasks cut short in headless Chromium on the real program, on a store of 20,000 items:
// the program is killed while Adapt posts a count of them, while the recalculation rebuilds
// their stock, while a lacking list is filled with them, while a new count is filled and while
// an adjustment fills their batches below zero. Started again, each task's screen says it
// stopped part way and how to go on, going on completes it, and the books balance.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgram, startProgramPage, formsOn, logInAsNewAdministrator, logInAgain, sqlite, expectBooksBalance,
  killOnceStored, patient } from './harness.mjs';

let program, browser, page;
let form, comp, input, answer, takeMessage;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, answer, takeMessage } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const items = 20000;
const sql = (text) => sqlite(program, text);
const box = () => page.locator('.k-dialog');
async function until(check) {
  for (let i = 0; i < patient(100) && !(await check()); i++) await page.waitForTimeout(100);
  assert.ok(await check());
}
async function restart() {
  program = await startProgram(program);
  await page.goto(program.url);
  await logInAgain(page);
}
async function openStocktaking() {
  await comp('MainForm', 'btnItemsPanel').click();
  await comp('MainForm', 'btnStockTaking').click();
  await form('StockTaking').waitFor();
}

test('a posting killed part way says so on its sheet, and Adapt completes it', { timeout: patient(600000) }, async () => {
  await logInAsNewAdministrator(page, program);
  // 20,000 items of 10 pieces each, brought in on 1 January 2024; a count of 1 March that
  // finds 9 of each: 1 short, 20,000 in all.
  const each = `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${items}) `;
  const code = "printf('I%05d', i)";
  sql("INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'قطعة', 'Piece');" +
    `${each}INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date) SELECT ${code}, 'صنف ' || i, 'Item ' || i, 1, 0 FROM n;` +
    `${each}INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) SELECT ${code}, 1, 1, 2, 3 FROM n;` +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted, Posted, Postponed) ' +
    'VALUES (1, 1, 1, 20240101, 0, 0, 0);' +
    `${each}INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Trans_date, Item_id, Batch_id, Exp_date, ` +
    `Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) SELECT 1, 1, 1, i, 20240101, ${code}, 0, 0, 1, 1, 10, 10, 0, 0 ` +
    'FROM n;' +
    `${each}INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) ` +
    `SELECT 1, ${code}, 0, 0, 10, 0 FROM n;` +
    `${each}INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) ` +
    `SELECT 1, ${code}, 2024, 1, 0, 10, 0, 10 FROM n;` +
    'INSERT INTO Stock_a (Store_id, Trans_id, Trans_date, Posted) VALUES (1, 1, 20240301, 0);' +
    `${each}INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Qty, Unit_id, Unit_qty, Difference, ` +
    `Qty_Stock) SELECT 1, 1, ${code}, 0, 0, 9, 1, 1, 1, 10 FROM n;`);
  expectBooksBalance(program);

  // The storekeeper goes to the count and adapts it; the program dies part way.
  await openStocktaking();
  await comp('StockTaking', 'btnCancel_db1').click();
  await until(async () => (await input('StockTaking', 'edtTrans_id').inputValue()) === '1');
  await comp('StockTaking', 'btnAdapt').click();
  const posted = 'SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 3;';
  await killOnceStored(program, posted, async () =>
    assert.equal(await answer('Yes', { whileRunning: true }), 'Will post StockTaking no. (1) to adjustment.'));
  const cut = Number(sql(posted));
  assert.ok(cut > 0 && cut < items, `${cut} of ${items} items posted when the program was killed`);
  assert.equal(sql('SELECT Posted || ":" || V_Serial_id FROM Stock_a;'), '2:1');
  expectBooksBalance(program);

  // Started again: the screen opens on the sheet, which says how it was left.
  await restart();
  await openStocktaking();
  await until(async () => (await input('StockTaking', 'edtTrans_id').inputValue()) === '1');
  assert.equal((await comp('StockTaking', 'pnlCutWork').textContent()).trim(),
    'The posting stopped before its end. Adjustment no. 1 holds the items posted so far. Press Adapt again to go on ' +
    'where it stopped, or cancel the adjustment to undo what was posted.');
  assert.equal(await input('StockTaking', 'edtV_Serial_id').inputValue(), '1');

  // Adapt goes on where it stopped.
  await comp('StockTaking', 'btnAdapt').click();
  assert.equal(await answer('Yes', { whileRunning: true }), 'Will post StockTaking no. (1) to adjustment.');
  await box().filter({ hasText: 'StockTaking converted' }).waitFor({ timeout: patient(120000) });
  assert.equal(await takeMessage(), 'StockTaking converted to Adjustment no. (1).');
  await comp('StockTaking', 'pnlCutWork').waitFor({ state: 'hidden' });
  assert.equal(sql('SELECT Posted || ":" || V_Serial_id FROM Stock_a;'), '1:1');
  // Every item taken out once: 20,000 lines of 1, each batch at 9.
  assert.equal(sql('SELECT COUNT(*) || ":" || COUNT(DISTINCT Item_id) || ":" || SUM(Qty_out) FROM Trans_b ' +
    'WHERE Trans_type = 3;'), `${items}:${items}:${items}.0`);
  assert.equal(sql('SELECT COUNT(*) FROM Items_stock WHERE Qty_in - Qty_out <> 9;'), '0');
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});

test('a recalculation killed part way is said at the next one, which rebuilds everything', { timeout: patient(600000) }, async () => {
  await comp('StockTaking', 'btnClose').click();
  await form('StockTaking').waitFor({ state: 'detached' });
  const recalc = async () => {
    if (!(await comp('MainForm', 'btnRecalc').isVisible())) await comp('MainForm', 'btnTools').click();
    await comp('MainForm', 'btnRecalc').click();
  };
  const marked = () => sql("SELECT COUNT(*) FROM Options WHERE Option_name = 'Cut:Recalculation';") === '1';
  await recalc();
  assert.equal(await answer('Yes'), 'Recalc Stock Items');
  assert.equal(await answer('No', { whileRunning: true }), 'fix problem only ');
  for (let i = 0; i < patient(600) && !marked(); i++) await page.waitForTimeout(25);
  await page.waitForTimeout(300);
  await program.kill();
  assert.ok(marked(), 'the recalculation was still under way when the program was killed');
  expectBooksBalance(program);

  await restart();
  await recalc();
  assert.match(await answer('Yes'), /^The recalculation stopped before its end: the items before the point where it stopped are recalculated, the others are as they were\. Run the recalculation again to recalculate every item\.\s+Recalc Stock Items$/);
  assert.equal(await answer('No', { whileRunning: true }), 'fix problem only ');
  await box().filter({ hasText: 'Items stock and Ledger Recalculated' }).waitFor({ timeout: patient(120000) });
  assert.equal(await takeMessage(), 'Items stock and Ledger Recalculated');
  assert.equal(sql('SELECT COUNT(*) FROM Items_stock WHERE Qty_in - Qty_out <> 9;'), '0');
  expectBooksBalance(program);
  // Run to its end, it is not said again.
  await recalc();
  assert.equal(await answer('No'), 'Recalc Stock Items');
  assert.deepEqual(pageErrors, []);
});

test('a lacking fill killed part way is said when the screen opens, and Fill adds the rest', { timeout: patient(600000) }, async () => {
  // Every item holds 9, at its reorder level of 9: all 20,000 are lacking, 5 of each.
  sql('UPDATE Items SET Qty_ask = 9, Qty_order = 5;');
  const l = 'PurchaseItemsLacking';
  const openLacking = async () => {
    if (!(await comp('MainForm', 'btnItemsLacking').isVisible())) await comp('MainForm', 'btnPurchases').click();
    await comp('MainForm', 'btnItemsLacking').click();
    await form(l).waitFor();
  };
  await openLacking();
  await input(l, 'edtStore_id').fill('1');
  await input(l, 'edtStore_id').press('Tab');
  await comp(l, 'btnSave_db1').click();
  await until(async () => (await input(l, 'edtTrans_id').inputValue()) === '1');
  const listed = 'SELECT COUNT(*) FROM Purchase_b WHERE Trans_Type = 2 AND Trans_id = 1;';
  await killOnceStored(program, listed, () => comp(l, 'btnFill').click());
  const kept = Number(sql(listed));
  assert.ok(kept > 0 && kept < items, `${kept} of ${items} lines kept when the program was killed`);

  await restart();
  await openLacking();
  assert.equal(await takeMessage(),
    'The fill of lacking list no. 1 stopped before its end: the lines added so far are kept. Open the list and ' +
    'press Fill again to add the rest.');
  // The new list is given up; the screen shows list 1.
  await comp(l, 'btnCancel_db1').click();
  await until(async () => (await input(l, 'edtTrans_id').inputValue()) === '1');
  await comp(l, 'btnFill').click();
  await box().filter({ hasText: 'The lacking list is filled' }).waitFor({ timeout: patient(120000) });
  assert.equal(await takeMessage(), `The lacking list is filled: ${items - kept} lines added.`);
  assert.equal(sql('SELECT COUNT(*) || ":" || COUNT(DISTINCT Item_id) || ":" || SUM(Qty) FROM Purchase_b ' +
    'WHERE Trans_Type = 2 AND Trans_id = 1;'), `${items}:${items}:${5 * items}.0`);
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});

test('a stocktaking fill killed part way is said on its sheet, and Fill Grid adds the rest', { timeout: patient(600000) }, async () => {
  await comp('PurchaseItemsLacking', 'btnClose').click();
  await form('PurchaseItemsLacking').waitFor({ state: 'detached' });
  await openStocktaking();
  await comp('StockTaking', 'btnSave_db1').click();
  await until(async () => (await input('StockTaking', 'edtTrans_id').inputValue()) === '2');
  const lines = 'SELECT COUNT(*) FROM Stock_b WHERE Trans_id = 2;';
  await comp('StockTaking', 'btnFillGrid').click();
  assert.equal(await answer('Yes'), 'Stocktaking will be done to items');
  await killOnceStored(program, lines, async () =>
    assert.equal(await answer('Yes', { whileRunning: true }), 'Fill grid with only items that has transaction in or out.'));
  const kept = Number(sql(lines));
  assert.ok(kept > 0 && kept < items, `${kept} of ${items} lines kept when the program was killed`);

  await restart();
  await openStocktaking();
  await until(async () => (await input('StockTaking', 'edtTrans_id').inputValue()) === '2');
  assert.equal((await comp('StockTaking', 'pnlCutWork').textContent()).trim(),
    'The fill stopped before its end. The lines filled so far are kept; press Fill Grid again to add the rest.');
  await comp('StockTaking', 'btnFillGrid').click();
  assert.equal(await answer('Yes'), 'Stocktaking will be done to items');
  assert.equal(await answer('Yes', { whileRunning: true }), 'Fill grid with only items that has transaction in or out.');
  await box().filter({ hasText: 'The grid is filled' }).waitFor({ timeout: patient(120000) });
  assert.equal(await takeMessage(), `The grid is filled: ${items - kept} lines added.`);
  await comp('StockTaking', 'pnlCutWork').waitFor({ state: 'hidden' });
  assert.equal(sql('SELECT COUNT(*) || ":" || COUNT(DISTINCT Item_id) FROM Stock_b WHERE Trans_id = 2;'),
    `${items}:${items}`);
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});

test('an adjustment fill killed part way is said on its voucher, and Fill Grid adds the rest', { timeout: patient(600000) }, async () => {
  await comp('StockTaking', 'btnClose').click();
  await form('StockTaking').waitFor({ state: 'detached' });
  // Every item issued 12 on an outlay whose lines were never posted: 3 below zero by its
  // documents, 9 by its batch row.
  const each = `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${items}) `;
  const code = "printf('I%05d', i)";
  sql('INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted, Posted, Postponed) ' +
    'VALUES (1, 2, 900, 20240401, 0, 0, 0);' +
    `${each}INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Trans_date, Item_id, Batch_id, Exp_date, ` +
    `Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) SELECT 1, 2, 900, i, 20240401, ${code}, 0, 0, 1, 1, 12, 0, 12, 0 ` +
    'FROM n;');
  const openAdjust = async () => {
    if (!(await comp('MainForm', 'btnStockAdjust').isVisible())) await comp('MainForm', 'btnItemsPanel').click();
    await comp('MainForm', 'btnStockAdjust').click();
    await form('StockAdjust').waitFor();
  };
  await openAdjust();
  await comp('StockAdjust', 'btnFillGrid').click();
  assert.equal(await answer('Yes'), 'Items with negative stock will be adjusted to be zero.');
  await form('UniFormAskFor').waitFor();
  // Adjustment no. 1 is the count's; the fill's voucher is the next.
  const lines = 'SELECT COUNT(*) FROM Trans_b WHERE Trans_type = 3 AND Trans_id > 1;';
  await killOnceStored(program, lines, () => comp('UniFormAskFor', 'btnOk').click());
  const kept = Number(sql(lines));
  assert.ok(kept > 0 && kept < items, `${kept} of ${items} batches filled when the program was killed`);

  await restart();
  await openAdjust();
  await until(async () => (await input('StockAdjust', 'edtTrans_id').inputValue()) === '2');
  assert.equal((await comp('StockAdjust', 'pnlCutWork').textContent()).trim(),
    'The fill stopped before its end: the batches filled so far are on this voucher, their stock and item ledger ' +
    'recalculated; the others are as they were. Press Fill Grid again to fill the rest on this voucher.');
  await comp('StockAdjust', 'btnFillGrid').click();
  assert.equal(await answer('Yes', { whileRunning: true }), 'Items with negative stock will be adjusted to be zero.');
  await box().filter({ hasText: 'Items stock and Ledger Recalculated' }).waitFor({ timeout: patient(120000) });
  assert.equal(await takeMessage(), 'Items stock and Ledger Recalculated');
  await comp('StockAdjust', 'pnlCutWork').waitFor({ state: 'hidden' });
  // Every item filled once, by its 3: each batch back at 0.
  assert.equal(sql('SELECT COUNT(*) || ":" || COUNT(DISTINCT Item_id) || ":" || SUM(Qty_in) FROM Trans_b ' +
    'WHERE Trans_type = 3 AND Trans_id = 2;'), `${items}:${items}:${3 * items}.0`);
  assert.equal(sql('SELECT COUNT(*) FROM Items_stock WHERE Qty_in - Qty_out <> 0;'), '0');
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});
