// A digit is a digit, as a pharmacist on an Arabic keyboard types it, in the Arabic session:
// an item found by a Goto question typed in Eastern Arabic-Indic digits, a barcode typed in
// Arabic-Indic digits into the item's barcodes and kept in 0-9, the Items' stock report run
// for the item typed in either Arabic set, and the till selling that item from the Latin
// digits a scanner types.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync } from 'node:fs';
import { join } from 'node:path';
import {
  startProgramPage, formsOn, logInAsNewAdministrator, logInAgainInArabic, sqlite, untilStored, root,
  stockInByHand, expectBooksBalance, printedText,
} from './harness.mjs';

let program, browser, page;
let form, comp, input, cellShows;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, cellShows } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  await page.goto(program.url);
  await form('MainForm').waitFor();
  // A till for the administrator, and PAN500 at a cost of 1.00 a box with 48 boxes in store.
  sqlite(program, "INSERT INTO POS (POS_id, POS_name, Is_active) VALUES (1, 'Till 1', 1);" +
    'INSERT OR REPLACE INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES ' +
    "(249, 'UsePOS', '1', 0, 2), (250, 'POSNo', '1', 0, 2);" +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Use_date) VALUES " +
    "('PAN500', 'بانادول ٥٠٠', 'Panadol 500', 1, 0, 0), ('ZZ9', 'زنك', 'Zinc', 1, 0, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('PAN500', 1, 1, 1, 3), ('ZZ9', 1, 1, 1, 2);" +
    "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('PAN500', 'PAN500'), ('ZZ9', 'ZZ9');");
  stockInByHand(program, [{ item: 'PAN500', qty: 48 }]);
  await logInAsNewAdministrator(page, program);
  await logInAgainInArabic(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const item = (name) => comp('ItemEdit', name);
const shownCode = () => input('ItemEdit', 'xItem_id').inputValue();

async function openFromPanel(panel, button, name) {
  await comp('MainForm', panel).click();
  await comp('MainForm', button).waitFor({ state: 'visible' });
  await comp('MainForm', button).click();
  await form(name).waitFor();
}

test('the Goto question and the barcodes read Arabic digits; the till sells from the Latin scan', async () => {
  await openFromPanel('btnSetupData', 'btnItems', 'ItemEdit');
  await item('btnLast').click();
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="ItemEdit"] [data-name="xItem_id"] input')?.value === 'ZZ9');
  // Goto by the item's code typed in Eastern Arabic-Indic digits.
  await item('btnGoto').click();
  await page.locator('.k-menu').waitFor();
  await page.locator('.k-menu').getByText('رقم الصنف').click();
  const prompt = page.locator('.k-dialog');
  await prompt.waitFor();
  await prompt.locator('input.k-dialog-input').click();
  await page.keyboard.type('PAN۵۰۰');
  await page.keyboard.press('Enter');
  await prompt.waitFor({ state: 'detached' });
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="ItemEdit"] [data-name="xItem_id"] input')?.value === 'PAN500');

  // A barcode typed in Arabic-Indic digits is kept in 0-9.
  await item('btnAddBarcode').click();
  await item('GBrCode').locator('.k-tr').nth(1).waitFor();
  // F2 opens the cell's editor, as for any typing that no key of a US layout makes.
  await item('GBrCode').locator('.k-tr.k-current [data-field="BarCode"]').first().click();
  await page.keyboard.press('F2');
  await page.keyboard.type('٦٢٩١٢٣٤٥٦٧٨٩٠');
  await page.keyboard.press('Enter');
  await untilStored(page, program, "SELECT COUNT(*) FROM Items_Barcode WHERE Item_ID = 'PAN500' AND BarCode = '6291234567890'", '1');
  assert.equal(sqlite(program, "SELECT COUNT(*) FROM Items_Barcode WHERE BarCode LIKE '%٦%'"), '0');
  await item('GBrCode').locator('.k-tr', { hasText: '6291234567890' }).waitFor();
  // The same barcode in the other set is the same barcode: another item is refused it.
  await item('btnLast').click();
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="ItemEdit"] [data-name="xItem_id"] input')?.value === 'ZZ9');
  await item('btnAddBarcode').click();
  await item('GBrCode').locator('.k-tr').nth(1).waitFor();
  await item('GBrCode').locator('.k-tr.k-current [data-field="BarCode"]').first().click();
  await page.keyboard.press('F2');
  await page.keyboard.type('۶۲۹۱۲۳۴۵۶۷۸۹۰');
  await page.keyboard.press('Enter');
  const refusal = page.locator('.k-dialog');
  await refusal.waitFor();
  assert.match(await refusal.locator('.k-dialog-text').textContent(), /هذا الباركود مستخدم مع صنف آخر/);
  await refusal.locator('button').first().click();
  await refusal.waitFor({ state: 'detached' });
  assert.equal(sqlite(program, "SELECT COUNT(*) FROM Items_Barcode WHERE Item_ID = 'ZZ9'"), '1');
  await item('btnCancelBarcode').click();
  assert.equal(await shownCode(), 'ZZ9');
  await comp('ItemEdit', 'btnClose').click();
  await form('ItemEdit').waitFor({ state: 'detached' });

  // Items' stock for the item typed in either Arabic set: its 48 boxes at 1.00, 48.00.
  await comp('MainForm', 'btnReports').click();
  await form('RepGenric').waitFor();
  await comp('RepGenric', 'tv1').locator('.k-node', { hasText: 'أرصدة الأصناف بالمستودع' }).dblclick();
  await form('Rep406').waitFor();
  await comp('Rep406', 'C2').locator('input').check();
  for (const typed of ['PAN٥٠٠', 'PAN۵۰۰']) {
    await input('Rep406', 'F2').click();
    await page.keyboard.press('Control+A');
    await page.keyboard.type(typed);
    await page.keyboard.press('Tab');
    await page.waitForFunction(() =>
      document.querySelector('.k-form[data-form-name="Rep406"] [data-name="ItemName"] input')?.value === 'بانادول ٥٠٠');
    await input('Rep406', 'F2').click();
    await page.keyboard.press('F12');
    const text = await printedText(page, program);
    assert.match(text, /PAN500/, typed);
    assert.match(text, /48\.00/, typed);
    await comp('FormUrlView', 'btnClose').click();
    await form('FormUrlView').waitFor({ state: 'detached' });
  }
  await comp('Rep406', 'btnCancel').click();
  await form('Rep406').waitFor({ state: 'detached' });

  // The scanner types the barcode in 0-9 and Enter: the till sells PAN500; F11 pays.
  await comp('MainForm', 'btnPOS').click();
  await comp('MainForm', 'btnPOSInvoice').click();
  await form('PosInvoice').waitFor();
  await page.waitForFunction(() => document.activeElement?.closest('.k-form')?.dataset.formName === 'PosInvoice');
  await page.keyboard.type('6291234567890');
  await page.keyboard.press('Enter');
  await cellShows('PosInvoice', 0, 'Item_id', 'PAN500');
  await page.keyboard.press('F11');
  await untilStored(page, program, "SELECT Item_id || ':' || CAST(Qty AS INTEGER) FROM Trans_pos_b", 'PAN500:1');
  // 48 boxes less the one sold.
  await untilStored(page, program, "SELECT CAST(SUM(Qty_in - Qty_out) AS INTEGER) FROM Items_stock WHERE Item_id = 'PAN500'", '47');
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});
