// The shop a till test opens on, written straight into the program's database before the
// first login.
import { cpSync } from 'node:fs';
import { join } from 'node:path';
import {
  startProgramPage, startBrowser, formsOn, firstAdminLogin, root, sqlite, stockInByHand, patient, answered,
  loginTime,
} from './harness.mjs';

// The main store, the first user's right to it, till 1 switched on for that user, and unit
// 1 (the box unless named).
export function tillShop(program, { unit = ['علبة', 'Box'] } = {}) {
  sqlite(program,
    "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    "INSERT INTO POS (POS_id, POS_name, Is_active) VALUES (1, 'Till 1', 1);" +
    'INSERT OR REPLACE INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES ' +
    "(249, 'UsePOS', '1', 0, 2), (250, 'POSNo', '1', 0, 2);" +
    `INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, '${unit[0]}', '${unit[1]}');`);
}

// Items sold by unit 1 without VAT, one barcode each:
// { id, name: [arabic, english], cost, price, barcode, dated = false } (dated: sold by batch and expiry).
export function tillItems(program, items) {
  sqlite(program, items.map((i) =>
    'INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Use_date) ' +
    `VALUES ('${i.id}', '${i.name[0]}', '${i.name[1]}', 1, 0, ${i.dated ? 1 : 0});` +
    `INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('${i.id}', 1, 1, ${i.cost}, ${i.price});` +
    `INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('${i.id}', '${i.barcode}');`).join(''));
}

// The keys of a cashier at the till: a key as a keyboard sends it (a key outside the US
// layout, an Arabic-Indic digit, goes as the key event an Arabic keyboard makes, with its
// character), and a scan: the code's keys a few milliseconds apart, then Enter.
export function tillKeys(page) {
  let cdp;
  async function pressKey(ch) {
    if (/^[\x20-\x7e]$/.test(ch)) return page.keyboard.press(ch);
    cdp ??= await page.context().newCDPSession(page);
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
  }
  async function scan(code) {
    for (const ch of code) {
      await pressKey(ch);
      await page.waitForTimeout(3);
    }
    await page.keyboard.press('Enter');
  }
  return { pressKey, scan };
}

// A code written in one of the digit sets a person types: 'latin', 'arabic' (٠-٩) or
// 'persian' (۰-۹).
export function inDigits(code, set) {
  const digits = { latin: '0123456789', arabic: '٠١٢٣٤٥٦٧٨٩', persian: '۰۱۲۳۴۵۶۷۸۹' }[set];
  return code.replace(/[0-9]/g, (d) => digits[Number(d)]);
}

// Two cashiers of one store at once, each in a browser of its own: the administrator at
// terminal 1 in English at 1280x800, Huda at terminal 2 in Arabic at 1024x768 with Hijri
// dates (her own settings rows `hudaSettings` added, e.g. a date format). Both are logged
// in to the main store with `items` (tillItems) and `stock` (stockInByHand) in it; with
// `reports` the shipped report templates are in the program's files folder. Gives
// { program, browser, other, en, ar, pageErrors }: en and ar hold their page, the forms'
// lookups and the till's keys; pageErrors collects what either page threw. Should any step
// fail, both browsers and the program are ended before the failure is passed on: the test
// file's after() never had them, and a program or browser left running keeps node waiting.
export async function openTwoTills(options) {
  const started = {};
  try {
    return await twoTills(options, started);
  } catch (e) {
    await started.other?.close();
    await started.browser?.close();
    await started.program?.stop();
    throw e;
  }
}

async function twoTills({ unit, items, stock, hudaSettings = '', reports = false }, started) {
  const en = {}, ar = {}, pageErrors = [];
  const cashier = (who, page) => {
    who.page = page;
    Object.assign(who, formsOn(page), tillKeys(page));
    page.on('pageerror', (e) => pageErrors.push(String(e)));
  };
  const { program, browser, page } = await startProgramPage();
  Object.assign(started, { program, browser });
  cashier(en, page);
  await page.setViewportSize({ width: 1280, height: 800 });
  if (reports) cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  await page.goto(program.url);
  await en.form('MainForm').waitFor();
  tillShop(program, unit ? { unit } : {});
  sqlite(program, "INSERT INTO POS (POS_id, POS_name, Is_active) VALUES (2, 'Till 2', 1);" +
    "INSERT INTO secUsers (User_id, Parent_id, User_name, Features) VALUES (3, 1, 'Huda', 4095);" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 3);' +
    'INSERT OR REPLACE INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES ' +
    "(249, 'UsePOS', '1', 0, 3), (250, 'POSNo', '2', 0, 3)" + (hudaSettings ? `, ${hudaSettings}` : '') + ';');
  tillItems(program, items);
  stockInByHand(program, stock);
  await en.comp('MainForm', 'btnLogin').click();
  await en.form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await en.form('UniFormSelectStore').waitFor();
  await page.keyboard.press('Enter');
  await en.form('UniFormSelectStore').waitFor({ state: 'detached' });

  // Huda's password is the administrator's; the program uses the Hijri calendar from her
  // login on (terminal 1 read its settings at its own login, before).
  sqlite(program, "UPDATE secUsers SET User_pass = (SELECT User_pass FROM secUsers WHERE User_name = 'Admin') WHERE User_id = 3;" +
    "INSERT OR REPLACE INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES " +
    "(146, 'UseHijri', 'True', 0, 0);");
  const other = await startBrowser();
  started.other = other;
  const arPage = other.context.pages()[0] ?? (await other.context.newPage());
  arPage.setDefaultTimeout(patient(15000));
  cashier(ar, arPage);
  await arPage.setViewportSize({ width: 1024, height: 768 });
  await arPage.goto(program.url);
  await ar.form('MainForm').waitFor();
  await ar.comp('MainForm', 'UniSpeedButton1').click();
  await arPage.waitForFunction(() => document.documentElement.dir === 'rtl');
  await ar.form('MainForm').waitFor();
  await ar.comp('MainForm', 'btnLogin').click();
  await ar.form('SecLogin').waitFor();
  await ar.input('SecLogin', 'XUserName').fill('Huda');
  await ar.input('SecLogin', 'XPassword').fill('First-Pass-1');
  await ar.input('SecLogin', 'XPassword').press('Enter');
  await ar.form('SecLogin').waitFor({ state: 'detached', timeout: loginTime });
  await ar.comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await ar.form('UniFormSelectStore').waitFor({ state: 'detached' });
  return { program, browser, other, en, ar, pageErrors };
}

// What a cashier at one of the tills of openTwoTills (`who`) does and sees.
export const invoiceNo = (who) => who.input('PosInvoice', 'edtTrans_id').inputValue();
export const invoiceIs = (who, no) => who.page.waitForFunction((n) =>
  document.querySelector('[data-form-name="PosInvoice"] [data-name="edtTrans_id"] input')?.value === String(n), no);
export const shows = (who, formName, name, wanted) => who.page.waitForFunction(([f, n, w]) =>
  document.querySelector(`[data-form-name="${f}"] [data-name="${n}"]`)?.textContent === w, [formName, name, wanted]);
// The keyboard is in the till's lines, on the item cell.
export async function inItemCell(who) {
  await who.page.waitForFunction(() => {
    const a = document.activeElement;
    return a?.closest('.k-form')?.dataset.formName === 'PosInvoice' &&
      a.closest('.k-grid')?.querySelector('.k-cell')?.dataset.field === 'Item_id';
  }).catch(async () => { throw new Error(`the keyboard is not in the item cell: ${await who.page.evaluate(() =>
    document.activeElement?.closest('[data-name]')?.dataset.name)}`); });
}
export async function openFromPOS(who, button, formName) {
  if (!(await who.comp('MainForm', button).isVisible())) await who.comp('MainForm', 'btnPOS').click();
  await who.comp('MainForm', button).click();
  await who.form(formName).waitFor();
}
export const openTill = (who) => openFromPOS(who, 'btnPOSInvoice', 'PosInvoice');
// The open box's text, once Enter has answered it (No on a question, Ok on a message) and
// the server has answered that: what the answer did is there to read.
export async function byEnter(who) {
  await who.page.locator('.k-dialog').waitFor();
  const t = await who.page.locator('.k-dialog .k-dialog-text').textContent();
  await who.page.keyboard.press('Enter');
  await who.page.locator('.k-dialog').waitFor({ state: 'detached' });
  await answered(who.page);
  return t;
}
// The open question's text, once Tab and Enter have answered Yes and the server that.
export async function yesByKeys(who) {
  await who.page.locator('.k-dialog').waitFor();
  const t = await who.page.locator('.k-dialog .k-dialog-text').textContent();
  await who.page.keyboard.press('Tab');
  await who.page.keyboard.press('Enter');
  await who.page.locator('.k-dialog').waitFor({ state: 'detached' });
  await answered(who.page);
  return t;
}
// A code scanned into the till's lines and saved with F12; the till then shows `due`.
export async function sell(who, code, due) {
  await inItemCell(who);
  await who.scan(code);
  await who.page.keyboard.press('F12');
  await shows(who, 'PosInvoice', 'lblDue', due);
}
