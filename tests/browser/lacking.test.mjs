// The lacking-items chain in headless Chromium on the real program: lacking lists of two
// branches are collected into a price request of the main store; the purchase invoice that
// the chain ends in is exported to transfer vouchers, one per branch; a request a branch sent
// is taken into a collection.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, logInAsNewAdministrator, sqlite, expectBooksBalance, untilStored } from './harness.mjs';

let program, browser, page;
let form, comp, input, takeMessage, gridCell;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage, cell: gridCell } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const cellOf = (formName, row, field) => gridCell(formName, row, field);
const typeInto = async (formName, row, field, text) => {
  await cellOf(formName, row, field).click();
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
};
const openScreen = async (button, name) => {
  if (!(await comp('MainForm', button).isVisible())) await comp('MainForm', 'btnPurchases').click();
  await comp('MainForm', button).click();
  await form(name).waitFor();
};

test('two branches lacking an item: collected, bought, exported to transfers', async () => {
  await logInAsNewAdministrator(page, program);
  sqlite(program, "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (2, 'الفرع الأول', 'Branch one'), " +
    "(3, 'الفرع الثاني', 'Branch two');" +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3);");

  // Store 2 lacks 30, store 3 lacks 10.
  const l = 'PurchaseItemsLacking';
  await openScreen('btnItemsLacking', l);
  for (const [row, store, qty] of [[0, '2', '30'], [1, '3', '10']]) {
    if (row > 0) {
      await comp(l, 'btnAdd_db1').click();
      await page.waitForFunction(() => !document.querySelector(
        '[data-form-name="PurchaseItemsLacking"] [data-name="G"] .k-tr[data-row="0"]'));
    }
    await input(l, 'edtStore_id').fill(store);
    await input(l, 'edtStore_id').press('Tab');
    await comp(l, 'G').click();
    await page.keyboard.press('F4');
    await cellOf(l, 0, 'Item_id').waitFor();
    await typeInto(l, 0, 'Item_id', 'A1');
    await typeInto(l, 0, 'Qty', qty);
    await page.keyboard.press('F12');
    await untilStored(page, program, 'SELECT COUNT(*) FROM Purchase_b WHERE Trans_Type = 2;', String(row + 1));
  }
  assert.equal(sqlite(program, "SELECT GROUP_CONCAT(Store_id || ':' || Qty, ' ') FROM " +
    '(SELECT a.Store_id, b.Qty FROM Purchase_a a JOIN Purchase_b b ON b.Trans_id = a.Trans_id AND ' +
    'b.Trans_Type = a.Trans_Type AND b.Store_id = a.Store_id WHERE a.Trans_Type = 2 ORDER BY a.Store_id);'),
  '2:30.0 3:10.0');
  await comp(l, 'btnClose').click();
  await form(l).waitFor({ state: 'detached' });

  // Both lists collected into a price request of store 1.
  const c = 'CollectImportPurchase';
  await openScreen('btnCollectLacking', c);
  for (const row of [0, 1]) {
    await comp(c, 'btnImportLacking').click();
    await form('SelectLackingItems').waitFor();
    await comp('SelectLackingItems', 'G').locator(`.k-tr[data-row="${row}"]`).click();
    await comp('SelectLackingItems', 'btnOk').click();
    assert.equal(await takeMessage(), 'Process Done ');
  }
  await comp(c, 'btnCollect').click();
  await form('UniFormSelectStore').waitFor();
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  assert.equal(await takeMessage(), 'Collection completed at Purchase price offer request number : 1');
  assert.equal(sqlite(program, 'SELECT Qty FROM Purchase_b_REQ WHERE Trans_id = 1;'), '40.0');
  await comp(c, 'btnClose').click();
  await form(c).waitFor({ state: 'detached' });

  // The chain bought 40 on invoice 9 of store 1: an offer answering the request, its order.
  sqlite(program, 'INSERT INTO Purchase_Offers_a (Trans_id, Trans_date, Vendor_ID, Deleted, Posted, Invoice_id, ' +
    'Inv_trans_type, Inv_Store_ID, P_Offer_Req_ID) VALUES (1, 20240101, 0, 0, 1, 1, 1, 1, 1);' +
    'INSERT INTO Purchase_a (Store_id, Trans_Type, Trans_id, Trans_date, Deleted, Posted, Invoice_id) VALUES ' +
    '(1, 1, 1, 20240101, 0, 1, 9);' +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Items_cost, Net_cost, Amount, ' +
    "Deleted, Postponed, Remarks) VALUES (1, 5, 9, 20240301, 0, 80, 80, 80, 0, 0, 'bought');" +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Trans_date, Item_id, Batch_id, Exp_date, Unit_id, ' +
    "Unit_qty, Qty, Qty_in, Qty_out, Price, Cost) VALUES (1, 5, 9, 1, 20240301, 'A1', 0, 0, 1, 1, 40, 40, 0, 3, 2);" +
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (1, 'A1', 0, 0, 40, 0);" +
    "INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) VALUES " +
    "(1, 'A1', 2024, 3, 0, 40, 0, 40);" +
    // Paid in full by bank transfer: the payment voucher and the vendor's month it settled.
    'INSERT INTO Vouchers (Trans_type, Trans_id, Trans_date, Vendor_id, Debits, Credits, Source_Store_id, ' +
    'Source_type, Source_id, Pay_mode, Deleted, Posted) VALUES (6, 1, 20240301, 0, 80, 0, 1, 5, 9, 1, 0, 0);' +
    'INSERT INTO Vendors_ledger (Vendor_id, Year_id, Month_id, Start_debits, Start_credits, Trans_debits, ' +
    'Trans_credits, End_debits, End_credits) VALUES (0, 2024, 3, 0, 0, 80, 80, 0, 0);');

  await openScreen('btnPurchaseInvoice', 'PurchaseInvoice');
  // A new invoice, where one is started, gives way to the last one.
  if (await comp('PurchaseInvoice', 'btnCancel_db1').isEnabled()) await comp('PurchaseInvoice', 'btnCancel_db1').click();
  await page.waitForFunction(() =>
    document.querySelector('[data-form-name="PurchaseInvoice"] [data-name="edtTrans_id"] input')?.value === '9');
  await comp('PurchaseInvoice', 'btnExportTransfer').click();
  // The collection behind the invoice is offered.
  await form('UniFormAskFor').waitFor();
  assert.equal(await input('UniFormAskFor', 'F1').inputValue(), '1');
  await comp('UniFormAskFor', 'btnOk').click();
  assert.equal(await takeMessage(), 'Stock out process completed successfully in voucher numbers : (1)(2)');
  assert.equal(sqlite(program, "SELECT GROUP_CONCAT(TStore_id || ':' || Qty, ' ') FROM " +
    '(SELECT a.TStore_id, b.Qty FROM Trans_a a JOIN Trans_b b ON b.Trans_id = a.Trans_ID AND ' +
    'b.Trans_type = a.Trans_type WHERE a.Trans_type = 4 ORDER BY a.TStore_id);'), '2:30.0 3:10.0');
  assert.equal(sqlite(program, "SELECT GROUP_CONCAT(Store_id || ':' || (Qty_in - Qty_out), ' ') FROM " +
    "(SELECT * FROM Items_stock WHERE Item_id = 'A1' ORDER BY Store_id);"), '1:0.0 2:30.0 3:10.0');
  await comp('PurchaseInvoice', 'btnClose').click();
  await form('PurchaseInvoice').waitFor({ state: 'detached' });

  // A request that branch store 3 sent here is taken into a new collection from the import menu.
  sqlite(program, 'INSERT INTO Rec_Lack_item_A (Store_id, Trans_id, Trans_Date, User_Id, Posted) VALUES ' +
    '(3, 6, 20240105, 1, 0);' +
    'INSERT INTO Rec_Lack_item_B (Store_id, Trans_id, Row_id, Item_id, Qty, Unit_id, Unit_qty, CurrentItemQty, ' +
    "LastMonthSoldItemQty) VALUES (3, 6, 1, 'A1', 7, 1, 1, 0, 2);");
  await openScreen('btnCollectLacking', c);
  await comp(c, 'btnImportMenu').click();
  await page.locator('.k-menu .k-menu-item', { hasText: /^Import items from lacking transfer$/ }).click();
  await form('SelectPostpondVouchers').waitFor();
  await comp('SelectPostpondVouchers', 'G').locator('.k-tr', { hasText: 'الفرع الثاني' }).click();
  await comp('SelectPostpondVouchers', 'btnSelect').click();
  assert.equal(await takeMessage(), 'Process Done ');
  assert.equal(sqlite(program, "SELECT Store_id || ':' || Item_id || ':' || Qty FROM Imported_Data_b " +
    'WHERE Source_Trans_Id = 6;'), '3:A1:7.0');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test('Fill adds what the list lacks under the reorder levels, says how many, and goes on after a line typed by hand', async () => {
  // Store 2 holds 2 of Gauze (level 5, ordered by 12) and 1 of Cotton (level 4, ordered by 6);
  // Syrup is above its level.
  sqlite(program, "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Qty_ask, Qty_order) VALUES " +
    "('G7', 'شاش', 'Gauze', 1, 0, 5, 12), ('C7', 'قطن', 'Cotton', 1, 0, 4, 6), ('S7', 'شراب', 'Syrup', 1, 0, 1, 3);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('G7', 1, 1, 1, 2), ('C7', 1, 1, 1, 2), " +
    "('S7', 1, 1, 1, 2);" +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted, Posted, Postponed) ' +
    'VALUES (2, 1, 70, 20240101, 0, 0, 0);' +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Trans_date, Item_id, Batch_id, Exp_date, Unit_id, ' +
    "Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES (2, 1, 70, 1, 20240101, 'G7', 0, 0, 1, 1, 2, 2, 0, 0), " +
    "(2, 1, 70, 2, 20240101, 'C7', 0, 0, 1, 1, 1, 1, 0, 0), (2, 1, 70, 3, 20240101, 'S7', 0, 0, 1, 1, 5, 5, 0, 0);" +
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (2, 'G7', 0, 0, 2, 0), " +
    "(2, 'C7', 0, 0, 1, 0), (2, 'S7', 0, 0, 5, 0);" +
    'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) VALUES ' +
    "(2, 'G7', 2024, 1, 0, 2, 0, 2), (2, 'C7', 2024, 1, 0, 1, 0, 1), (2, 'S7', 2024, 1, 0, 5, 0, 5);");
  // The collection the test before left open is closed first: it would cover the menu.
  if (await form('CollectImportPurchase').count()) {
    await comp('CollectImportPurchase', 'btnClose').click();
    await form('CollectImportPurchase').waitFor({ state: 'detached' });
  }
  const l = 'PurchaseItemsLacking';
  await openScreen('btnItemsLacking', l);
  await input(l, 'edtStore_id').fill('2');
  await input(l, 'edtStore_id').press('Tab');
  // Cotton typed by hand first, 3 of it.
  await comp(l, 'G').click();
  await page.keyboard.press('F4');
  await cellOf(l, 0, 'Item_id').waitFor();
  await typeInto(l, 0, 'Item_id', 'C7');
  await typeInto(l, 0, 'Qty', '3');
  await page.keyboard.press('F12');
  const id = () => sqlite(program, "SELECT MAX(Trans_id) FROM Purchase_b WHERE Trans_Type = 2 AND Item_id = 'C7';");
  await untilStored(page, program, "SELECT COUNT(*) FROM Purchase_b WHERE Trans_Type = 2 AND Item_id = 'C7';", '1');
  const lines = () => sqlite(program, "SELECT GROUP_CONCAT(Item_id || ':' || Qty, ' ') FROM (SELECT Item_id, Qty " +
    `FROM Purchase_b WHERE Trans_Type = 2 AND Trans_id = ${id()} ORDER BY Row_id);`);

  await comp(l, 'btnFill').click();
  assert.equal(await takeMessage(), 'The lacking list is filled: 1 lines added.');
  assert.equal(lines(), 'C7:3.0 G7:12.0');
  await comp(l, 'G').locator('.k-tr[data-row="1"]').waitFor();
  // Nothing more is lacking: filled again, nothing is added.
  await comp(l, 'btnFill').click();
  assert.equal(await takeMessage(), 'The lacking list is filled: 0 lines added.');
  assert.equal(lines(), 'C7:3.0 G7:12.0');
  await comp(l, 'btnClose').click();
  await form(l).waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
