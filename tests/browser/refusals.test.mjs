// What a person reads when the program cannot do what was asked, in headless Chromium on the
// real program, in English and then in Arabic: a text pasted into a vendor's find that is
// longer than anything it could find is refused as a search (nothing was "saved"), and an
// adjustment voucher saved without its store is refused by the screen with its own words
// before anything reaches the database; in both the typing stays and nothing is stored.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, logInAsNewAdministrator, logInAgainInArabic, sqlite, expectBooksBalance } from './harness.mjs';

let program, browser, page;
let form, comp, input, takeMessage;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  await logInAsNewAdministrator(page, program);
  sqlite(program, "INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES " +
    "(1, '101', 'شركة النور', 'Nour Trading', 1), (2, '102', 'شركة الأمل', 'Amal Trading', 1);");
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const texts = {
  en: {
    tooLong: 'The text to find is too long: at most 250 characters. Nothing was searched.',
    code: 'Code',
    store: 'Please, enter a valid Store number.',
  },
  ar: {
    tooLong: 'النص المطلوب البحث عنه طويل جداً: 250 حرفاً على الأكثر. لم يتم البحث.',
    code: 'الكود',
    store: 'من فضلك أدخل رقم مستودع صحيح.',
  },
};

async function openFrom(panel, button, name) {
  await comp('MainForm', panel).click();
  await comp('MainForm', button).waitFor({ state: 'visible' });
  await comp('MainForm', button).click();
  await form(name).waitFor();
}

// The vendors' find by code: a pasted text of 100,000 characters, then a code that exists.
async function vendorFind(lang) {
  await openFrom('btnSetupData', 'btnVendors', 'VendorEdit');
  const shows = (code) => page.waitForFunction((c) =>
    document.querySelector('.k-form[data-form-name="VendorEdit"] [data-name="xVendor_Code"] input')?.value === c, code);
  const ask = async (typed) => {
    await comp('VendorEdit', 'btnGoto').click();
    await page.locator('.k-menu').waitFor();
    await page.locator('.k-menu').getByText(texts[lang].code, { exact: true }).click();
    await page.locator('.k-dialog').first().waitFor();
    const id = await page.locator('.k-dialog').first().getAttribute('data-dialog');
    const box = page.locator(`.k-dialog[data-dialog="${id}"]`);
    await box.locator('input.k-dialog-input').click();
    // Pasted, as a person brings in a text that long.
    await page.keyboard.insertText(typed);
    await page.keyboard.press('Enter');
    await box.waitFor({ state: 'detached' });
  };
  await ask('101');
  await shows('101');
  await ask('7'.repeat(100000));
  assert.equal(await takeMessage(), texts[lang].tooLong);
  // The screen stays on the vendor it showed, and a find that fits goes on working.
  assert.equal(await input('VendorEdit', 'xVendor_Code').inputValue(), '101');
  await ask('102');
  await shows('102');
  assert.equal(await page.locator('.k-dialog').count(), 0);
  await comp('VendorEdit', 'btnClose').click();
  await form('VendorEdit').waitFor({ state: 'detached' });
}

// A new adjustment voucher whose store number the storekeeper deletes before pressing Save.
async function adjustmentWithoutStore(lang) {
  const stored = () => Number(sqlite(program, 'SELECT COUNT(*) FROM Trans_a WHERE Trans_type = 3;'));
  const before = stored();
  await openFrom('btnItemsPanel', 'btnStockAdjust', 'StockAdjust');
  const store = input('StockAdjust', 'edtStore_id');
  await store.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await comp('StockAdjust', 'btnSave_db1').click();
  assert.equal(await takeMessage(), texts[lang].store);
  assert.equal(stored(), before);
  // The store typed in: the voucher is saved.
  await store.click();
  await page.keyboard.type('1');
  await comp('StockAdjust', 'btnSave_db1').click();
  await page.waitForFunction(() =>
    Number(document.querySelector('.k-form[data-form-name="StockAdjust"] [data-name="edtTrans_id"] input')?.value) > 0);
  assert.equal(stored(), before + 1);
  await comp('StockAdjust', 'btnClose').click();
  await form('StockAdjust').waitFor({ state: 'detached' });
}

test('a find too long to run and an adjustment without its store are refused in the person\'s language', async () => {
  await vendorFind('en');
  await adjustmentWithoutStore('en');
  await logInAgainInArabic(page);
  await vendorFind('ar');
  await adjustmentWithoutStore('ar');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
