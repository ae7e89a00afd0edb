// Every window takes the keys and gives them back, in English and then in Arabic, typed as a
// person types: Go to by number replaces the number it shows; Cancel and Close leave while a
// box shows a typing it refused; a Save message gives the keys back to its window; Escape
// and Alt+X close the documents and the report windows; Tab leaves an empty grid; Escape on
// a record with a change not saved asks first; F9 draws no cash with a refused remark; and a
// mail host refused before its box was switched off is never stored.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startProgramPage, formsOn, keysOn, firstAdminLogin, logInAgainInArabic, sqlite, untilStored, stockInByHand,
  expectBooksBalance, answered,
} from './harness.mjs';
import { tillShop, tillItems } from './tillsetup.mjs';

let program, browser, page;
let form, comp, input, focused, tabTo, keyboardIn, openFromPanel;
const pageErrors = [];
const sql = (text) => sqlite(program, text);

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input } = formsOn(page));
  ({ focused, tabTo, keyboardIn, openFromPanel } = keysOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  await page.goto(program.url);
  await form('MainForm').waitFor();
  tillShop(program);
  sql("INSERT INTO Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE, Is_active) VALUES (1, 'SH1', 'الشفاء', 'Shifa', 1);");
  tillItems(program, [{ id: 'S1', name: ['شراب', 'Syrup'], cost: 20, price: 66.99, barcode: '6220001' }]);
  stockInByHand(program, [{ item: 'S1', qty: 10 }]);
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const dialog = () => page.locator('.k-dialog');
// The message box open now: its text, once Enter has answered it.
async function messageByEnter() {
  await dialog().waitFor();
  const text = await dialog().locator('.k-dialog-text').textContent();
  await page.keyboard.press('Enter');
  await dialog().waitFor({ state: 'detached' });
  return text;
}
const valueIs = (formName, name, value) => page.waitForFunction(([f, n, v]) =>
  document.querySelector(`[data-form-name="${f}"] [data-name="${n}"] input`)?.value === v, [formName, name, value]);
// The text the person would replace: what the box holds selected.
const selectedIn = () => page.evaluate(() => {
  const a = document.activeElement;
  return a instanceof HTMLInputElement ? a.value.slice(a.selectionStart ?? 0, a.selectionEnd ?? 0) : null;
});

// Two purchase invoices without lines (a closed window drops the one it shows: each test
// writes them again).
function twoPurchaseInvoices() {
  sql('DELETE FROM Trans_a WHERE Trans_type = 5;' +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Vendor_id, Deleted, Posted, Postponed) VALUES ' +
    '(1, 5, 1, 20260101, 1, 0, 0, 0), (1, 5, 2, 20260102, 1, 0, 0, 0);');
}

for (const lang of ['en', 'ar']) {
  const ar = lang === 'ar';

  test(`${lang}: Go to by number shows the number selected, so the number typed replaces it; a code box showing 0 too`, async () => {
    if (ar) await logInAgainInArabic(page);
    twoPurchaseInvoices();
    await openFromPanel('btnPurchases', 'btnPurchaseInvoice', 'PurchaseInvoice');
    for (const [from, to] of [['1', '2'], ['2', '1']]) {
      await valueIs('PurchaseInvoice', 'edtTrans_id', from);
      await tabTo('PurchaseInvoice', 'btnGoto');
      await page.keyboard.press('Enter');
      await page.locator('.k-menu').waitFor();
      await page.keyboard.press('Enter');  // the first entry: by number
      await form('UniFormAskFor').waitFor();
      await keyboardIn('UniFormAskFor');
      assert.equal(await selectedIn(), from, 'the number shown is selected');
      await page.keyboard.type(to);
      await page.keyboard.press('Enter');
      await form('UniFormAskFor').waitFor({ state: 'detached' });
      await valueIs('PurchaseInvoice', 'edtTrans_id', to);
      assert.equal(await dialog().count(), 0, `typing ${to} over ${from} found invoice ${to}`);
    }
    await page.keyboard.press('Alt+X');
    await form('PurchaseInvoice').waitFor({ state: 'detached' });

    // A new vendor's code box shows 0, selected: V200 typed is V200.
    await openFromPanel('btnSetupData', 'btnVendors', 'VendorEdit');
    await valueIs('VendorEdit', 'xVendor_Code', '0');
    await tabTo('VendorEdit', 'xVendor_Code');
    await page.keyboard.type('V200');
    await valueIs('VendorEdit', 'xVendor_Code', 'V200');
    await comp('VendorEdit', 'btnCancel').click();
    await comp('VendorEdit', 'btnClose').click();
    await form('VendorEdit').waitFor({ state: 'detached' });
  });

  // Each window, a box of it holding a typing it refuses, and the buttons that leave, each
  // with what follows: the window gone, or either gone or there with the typing given up (a
  // Cancel that leaves an empty list closes its window).
  // start: the button that starts a record first.
  const windows = [
    { panel: 'btnPurchases', button: 'btnPurchaseInvoice', name: 'PurchaseInvoice', box: 'xVendor_Code', typed: '99',
      start: 'btnAdd_db1', leave: [['btnCancel_db1', 'either'], ['btnClose', 'gone']] },
    { panel: 'btnTools', button: 'btnOptions', name: 'GeneralOptions', box: 'txtSalesTax', typed: '1x',
      leave: [['btnCancel', 'gone']] },
    { panel: 'btnItemsPanel', button: 'btnStockTaking', name: 'StockTaking', box: 'edtFilterCode', typed: 'A B',
      leave: [['btnCancel_db1', 'either'], ['btnClose', 'gone']] },
    { panel: 'btnPOS', button: 'btnPOSCheckOut', name: 'POSBOXCheckOUT', box: 'txtDebits', typed: '5x',
      leave: [['btnClose', 'gone']] },
    { panel: 'btnSales', button: 'btnSalesNotPaid', name: 'NotPaiedSalesForm', box: 'xTrans_date', typed: '2026-13-45',
      leave: [['btnCancel', 'gone']] },
    { panel: 'btnSales', button: 'btnSalesPostponed', name: 'PostPonedSalesForm', box: 'xTrans_date', typed: '2026-13-45',
      leave: [['btnCancel', 'gone']] },
  ];

  test(`${lang}: Cancel and Close leave while a box shows a typing it refused, giving the typing up`, async () => {
    for (const w of windows) {
      for (const [button, after] of w.leave) {
        // A new invoice is started on an empty list (an invoice without lines takes no other).
        if (w.name === 'PurchaseInvoice') sql('DELETE FROM Trans_a WHERE Trans_type = 5');
        if (!(await form(w.name).count())) await openFromPanel(w.panel, w.button, w.name);
        if (w.start && await comp(w.name, button).isDisabled()) {
          await comp(w.name, w.start).click();
          await page.locator(`[data-form-name="${w.name}"] [data-name="${button}"]:enabled`).waitFor();
        }
        await input(w.name, w.box).click();
        await page.keyboard.press('ControlOrMeta+a');
        await page.keyboard.type(w.typed);
        await page.keyboard.press('Tab');
        await messageByEnter();
        assert.equal(await input(w.name, w.box).inputValue(), w.typed, `${w.name}: the refused typing stays to be mended`);
        await comp(w.name, button).click();
        const given = page.waitForFunction(([f, n, t]) => {
          const i = document.querySelector(`[data-form-name="${f}"] [data-name="${n}"] input`);
          return !i || i.value !== t;
        }, [w.name, w.box, w.typed]);
        if (after === 'gone') await form(w.name).waitFor({ state: 'detached' });
        else await given;
        assert.equal(await dialog().count(), 0, `${w.name} ${button} acted without a word`);
      }
      if (await form(w.name).count()) {
        await comp(w.name, 'btnClose').click();
        await form(w.name).waitFor({ state: 'detached' });
      }
    }
    expectBooksBalance(program);
  });

  test(`${lang}: after a new record's Save message the keys are back in the window: Escape and Alt+X close it`, async () => {
    for (const [button, name, key] of [['btnVendors', 'VendorEdit', 'Escape'], ['btnCustomers', 'CustEdit', 'Alt+X']]) {
      await openFromPanel('btnSetupData', button, name);
      const nameBox = name === 'VendorEdit' ? 'xVendor_name' : 'xCust_name';
      const codeBox = name === 'VendorEdit' ? 'xVendor_Code' : 'xCust_Code';
      await tabTo(name, codeBox);
      await page.keyboard.type(ar ? 'K2' : 'K1');
      await tabTo(name, nameBox);
      await page.keyboard.type(`${name} ${lang}`);
      await tabTo(name, 'btnSave');
      await page.keyboard.press('Enter');
      assert.match(await messageByEnter(), ar ? /الكود يعطيه البرنامج/ : /The program gives the code/);
      await keyboardIn(name);
      await page.keyboard.press(key);
      await form(name).waitFor({ state: 'detached' });
    }
    assert.equal(sql(`SELECT COUNT(*) FROM Vendors WHERE Vendor_name = 'VendorEdit ${lang}'`), '1');
  });

  test(`${lang}: Escape on a record with a change not saved asks first; No stays, Yes closes without saving`, async () => {
    await openFromPanel('btnSetupData', 'btnVendors', 'VendorEdit');
    await tabTo('VendorEdit', 'xVendor_name');
    await page.keyboard.type('Unsaved');
    await page.keyboard.press('Escape');
    await dialog().waitFor();
    assert.equal(await dialog().locator('.k-dialog-text').textContent(), ar
      ? 'لم تحفظ التعديلات على هذا السجل. هل تغلق النافذة دون حفظها؟'
      : 'The changes to this record are not saved. Close the window without saving them?');
    await page.keyboard.press('Enter');  // No, the default
    await dialog().waitFor({ state: 'detached' });
    assert.equal(await form('VendorEdit').count(), 1);
    await keyboardIn('VendorEdit');
    await page.keyboard.press('Escape');
    await dialog().waitFor();
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');  // Yes
    await form('VendorEdit').waitFor({ state: 'detached' });
    assert.equal(sql("SELECT COUNT(*) FROM Vendors WHERE Vendor_name = 'Unsaved'"), '0');
  });

  test(`${lang}: Escape and Alt+X close the document windows and the report windows`, async () => {
    for (const [panel, button, name, key] of [
      ['btnPurchases', 'btnPurchaseInvoice', 'PurchaseInvoice', 'Escape'],
      ['btnSales', 'btnSalesInvoice', 'SalesInvoice', 'Escape'],
      ['btnPurchases', 'btnPurchaseOrder', 'PurchaseOrder', 'Escape'],
      ['btnItemsPanel', 'btnStockTransfer', 'StockTransfer', 'Alt+X'],
    ]) {
      if (name === 'PurchaseInvoice') twoPurchaseInvoices();
      await openFromPanel(panel, button, name);
      await page.keyboard.press(key);
      await form(name).waitFor({ state: 'detached' });
    }
    await comp('MainForm', 'btnReports').click();
    await form('RepGenric').waitFor();
    await comp('RepGenric', 'tv1').locator('.k-node', { hasText: ar ? 'قوائم الموردين' : 'Vendors list' }).first().dblclick();
    await form('Rep417').waitFor();
    await keyboardIn('Rep417');
    await page.keyboard.press('Alt+X');
    await form('Rep417').waitFor({ state: 'detached' });
    await keyboardIn('RepGenric');
    await page.keyboard.press('Alt+X');
    await form('RepGenric').waitFor({ state: 'detached' });
  });

  test(`${lang}: Tab leaves an empty grid for the next control`, async () => {
    await openFromPanel('btnItemsPanel', 'btnStockTransfer', 'StockTransfer');
    await tabTo('StockTransfer', 'G');
    assert.equal(await page.locator('[data-form-name="StockTransfer"] [data-name="G"] .k-tr[data-row]').count(), 0);
    await page.keyboard.press('Tab');
    const at = await focused();
    assert.equal(at.form, 'StockTransfer');
    assert.notEqual(at.name, 'G', 'Tab left the empty grid');
    await page.keyboard.press('Alt+X');
    await form('StockTransfer').waitFor({ state: 'detached' });
  });

  test(`${lang}: F9 draws no cash while the remark shows a typing it refused`, async () => {
    // Cash in the till: one sale of 66.99, paid by F11.
    await comp('MainForm', 'btnPOS').click();
    await comp('MainForm', 'btnPOSInvoice').click();
    await form('PosInvoice').waitFor();
    await page.keyboard.type('6220001');
    await page.keyboard.press('Enter');
    await page.keyboard.press('F11');
    await untilStored(page, program, 'SELECT COUNT(*) FROM Trans_pos_a WHERE Trans_type = 7 AND Amount_Cash > 0',
      ar ? '2' : '1');
    await comp('PosInvoice', 'btnClose').click();
    await form('PosInvoice').waitFor({ state: 'detached' });

    const draws = sql('SELECT COUNT(*) FROM POS_Vouchers WHERE Trans_type = 4');
    await openFromPanel('btnPOS', 'btnPOSCheckOut', 'POSBOXCheckOUT');
    await input('POSBOXCheckOUT', 'txtDebits').click();
    await page.keyboard.type('10');
    await page.keyboard.press('Tab');
    await page.keyboard.type('x'.repeat(157));  // the box takes 100
    await page.keyboard.press('Tab');
    await messageByEnter();
    await keyboardIn('POSBOXCheckOUT');
    await page.keyboard.press('F9');
    assert.match(await messageByEnter(), ar ? /ما زال يعرض/ : /still shows/);
    await answered(page);
    assert.equal(sql('SELECT COUNT(*) FROM POS_Vouchers WHERE Trans_type = 4'), draws, 'no cash draw stored');
    await comp('POSBOXCheckOUT', 'btnClose').click();
    await form('POSBOXCheckOUT').waitFor({ state: 'detached' });
    expectBooksBalance(program);
  });

  test(`${lang}: a mail host refused, then its box switched off, is not stored by OK`, async () => {
    const hostBefore = sql("SELECT COALESCE(MAX(Setting_value), '') FROM Settings WHERE Setting_name = 'MailHost'");
    await openFromPanel('btnTools', 'btnOptions', 'GeneralOptions');
    await form('GeneralOptions').getByRole('tab', { name: /Mail Sender|مرسل الايميل/ }).click();
    const allow = comp('GeneralOptions', 'cAllowMailSender').locator('input');
    if (!(await allow.isChecked())) {
      await allow.focus();
      await page.keyboard.press(' ');
      await page.locator('[data-form-name="GeneralOptions"] [data-name="edtHost"] input:enabled').waitFor();
    }
    await input('GeneralOptions', 'edtHost').click();
    await page.keyboard.press('ControlOrMeta+a');
    await page.keyboard.type('smtp.bad\uFFFEhost');
    await page.keyboard.press('Tab');
    await messageByEnter();
    await allow.focus();
    await page.keyboard.press(' ');
    await page.locator('[data-form-name="GeneralOptions"] [data-name="edtHost"] input:disabled').waitFor();
    await comp('GeneralOptions', 'btnOk').click();
    await form('GeneralOptions').waitFor({ state: 'detached' });
    const stored = sql("SELECT COALESCE(MAX(Setting_value), '') FROM Settings WHERE Setting_name = 'MailHost'");
    assert.doesNotMatch(stored, /bad/, 'the refused host is never stored');
    assert.ok(stored === hostBefore || stored === 'smtp.gmail.com', `the host held before: ${stored}`);
    assert.deepEqual(pageErrors, []);
  });
}
