// A long report never stops a till: while one pharmacist's Items' stock of a big store is
// still being read (its window says so), a clerk in another browser sells an item and the
// sale is saved and answered at once; the report then shows every item, and the books add up.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  root, startProgramPage, startBrowser, formsOn, firstAdminLogin, logInAgain, sqlite, expectBooksBalance, patient,
} from './harness.mjs';

let program, browser, page, clerkBrowser, clerk;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  clerkBrowser = await startBrowser();
  clerk = clerkBrowser.context.pages()[0] ?? (await clerkBrowser.context.newPage());
  clerk.setDefaultTimeout(patient(15000));
  clerk.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await clerkBrowser?.close();
  await browser?.close();
  await program?.stop();
});

const now = new Date();
const year = now.getFullYear(), month = now.getMonth() + 1;
const today = year * 10000 + month * 100 + now.getDate();
// Enough items that reading their stock keeps the pharmacist waiting for seconds.
const kItems = 60000;

// The number of pages of the PDF the print view shows, and the text of its first and last.
async function printedEnds() {
  const { comp } = formsOn(page);
  const src = await comp('FormUrlView', 'URLFrame').locator('iframe').getAttribute('src');
  const reply = await page.request.get(new URL(src, program.url).href);
  assert.equal(reply.status(), 200);
  const dir = mkdtempSync(join(tmpdir(), 'kestrum-print-'));
  try {
    const pdf = join(dir, 'print.pdf');
    writeFileSync(pdf, await reply.body());
    const pages = Number(/Pages:\s+(\d+)/.exec(execFileSync('pdfinfo', [pdf]).toString())[1]);
    const text = (n) => execFileSync('pdftotext', ['-layout', '-f', String(n), '-l', String(n), pdf, '-']).toString();
    return { pages, first: text(1), last: text(pages) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Aspirin (barcode 6220001) and the big store's items, 5 of each, in by a stock-in voucher,
// so that the books add up to their documents.
function seed() {
  sqlite(program, "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 0);" +
    `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${kItems}) ` +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT) SELECT 'X' || i, 'صنف ' || i, 'Item ' || i, 1, 0 FROM n;" +
    'INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) SELECT Item_id, 1, 1, 2, 3 FROM Items;' +
    "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('A1', '6220001');" +
    `INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 3, 1, ${today});` +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, ' +
    `Unit_qty, Qty, Qty_in) SELECT 1, 3, 1, rowid, Item_id, 0, ${today}, 0, 1, 1, 5, 5 FROM Items;` +
    'INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) SELECT 1, Item_id, 0, 0, 5, 0 FROM Items;' +
    'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) ' +
    `SELECT 1, Item_id, ${year}, ${month}, 0, 5, 0, 5 FROM Items;`);
}

test("a clerk's sale is saved and answered while a long Items' stock report is still reading", async () => {
  const { form, comp } = formsOn(page);
  await page.goto(program.url);
  await form('MainForm').waitFor();
  seed();
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  // The clerk logs in in another browser and opens a sales invoice.
  const till = formsOn(clerk);
  await clerk.goto(program.url);
  await logInAgain(clerk, 'First-Pass-1', { timeout: patient(30000) });
  await till.comp('MainForm', 'btnSales').click();
  await till.comp('MainForm', 'btnSalesInvoice').click();
  await till.form('SalesInvoice').waitFor();

  // The pharmacist runs Items' stock of the whole store.
  await comp('MainForm', 'btnReports').click();
  await form('RepGenric').waitFor();
  await comp('RepGenric', 'tv1').locator('.k-node', { hasText: "Items' stock" }).dblclick();
  await form('Rep406').waitFor();
  await comp('Rep406', 'btnOk').click();
  const reading = page.locator('.k-progress-box', { hasText: 'Reading the data' });
  await reading.waitFor({ timeout: patient(30000) });

  // Meanwhile the clerk scans Aspirin and saves the line: saved and answered.
  await till.comp('SalesInvoice', 'G').click();
  await clerk.keyboard.press('F4');
  await till.cell('SalesInvoice', 0, 'Item_id').waitFor();
  await till.cell('SalesInvoice', 0, 'Item_id').click();
  await clerk.keyboard.type('6220001');
  await clerk.keyboard.press('Enter');
  await clerk.keyboard.press('F12');
  await clerk.waitForFunction(
    () => Number(document.querySelector('[data-form-name="SalesInvoice"] [data-name="edtNet_cost"] input')?.value) === 3);
  assert.equal(await clerk.locator('.k-dialog').count(), 0, 'no refusal: ' + (await clerk.locator('.k-dialog-text').allTextContents()));
  assert.equal(await reading.count(), 1, 'the report was still reading when the sale was answered');
  assert.equal(sqlite(program, "SELECT Qty_out FROM Items_stock WHERE Item_id = 'A1';"), '1.0');

  // The report comes, every item in it.
  await form('FormUrlView').waitFor({ timeout: patient(300000) });
  const { pages, first, last } = await printedEnds();
  assert.ok(pages > 100, `a report of many pages: ${pages}`);
  assert.match(first, /Aspirin/);
  assert.match(last, /Item 9999\b/, 'the last item by code, X9999, on the last page');
  assert.equal(await reading.count(), 0, 'the reading window closed');
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});
