// The account vouchers in headless Chromium: a pharmacist records a cash receipt against a
// customer's sales invoice (the invoice picked with Space), deletes it, then records a
// cheque payment to the customer and prints it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startProgramPage, formsOn, firstAdminLogin, root, expectBooksBalance, patient } from './harness.mjs';

let program, browser, page;
let form, comp, input, takeMessage;

before(async () => {
  ({ program, browser, page } = await startProgramPage({}));
  ({ form, comp, input, takeMessage } = formsOn(page));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const database = () => join(program.dir, 'files', 'Kestrum.db');
const sql = (statement) => execFileSync('sqlite3', [database(), statement]).toString().trim();
const paid = () => sql('SELECT Amount FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = 12;');
const cash = () => sql('SELECT COALESCE(SUM(Trans_debits - Trans_credits), 0) FROM Cash_ledger;');

async function waitFor(check, expected) {
  for (let i = 0; i < patient(50) && Number(check()) !== expected; i++) await page.waitForTimeout(100);
  assert.equal(Number(check()), expected);
}

async function pdfText() {
  await form('FormUrlView').waitFor();
  const src = await comp('FormUrlView', 'URLFrame').locator('iframe').getAttribute('src');
  const reply = await page.request.get(new URL(src, program.url).href);
  assert.equal(reply.status(), 200);
  const dir = mkdtempSync(join(tmpdir(), 'kestrum-voucher-'));
  try {
    const pdf = join(dir, 'voucher.pdf');
    writeFileSync(pdf, await reply.body());
    return execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('a cash receipt settles an invoice and its deletion gives everything back; a cheque payment prints', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  execFileSync('sqlite3', [database(),
    "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (1, 'C1', 'صيدلية النور', 'Al Noor');" +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Items_cost, Net_cost, Amount, Deleted) ' +
    'VALUES (1, 7, 12, 20240105, 1, 300.5, 300.5, 0, 0);' +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Cust_id, Items_cost, Net_cost, Amount, Deleted) ' +
    'VALUES (1, 7, 13, 20240106, 1, 100, 100, 100, 0);' +
    // Their lines: 601 and 200 pieces at 0.50, out of stock the store never had.
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 0.25, 0.5);" +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Trans_date, Item_id, Batch_id, Exp_date, Unit_id, ' +
    "Unit_qty, Qty, Qty_in, Qty_out, Price, Disc_a, Cost) VALUES (1, 7, 12, 1, 20240105, 'A1', 0, 0, 1, 1, 601, 0, " +
    "601, 0.5, 0, 0.25), (1, 7, 13, 1, 20240106, 'A1', 0, 0, 1, 1, 200, 0, 200, 0.5, 0, 0.25);" +
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (1, 'A1', 0, 0, 0, 801);" +
    'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) VALUES ' +
    "(1, 'A1', 2024, 1, 0, 0, 801, -801);" +
    // The two invoices' debit on the customer's books, as saving them posted it.
    'INSERT INTO Cust_ledger (Cust_id, Year_id, Month_id, Start_debits, Start_credits, Trans_debits, Trans_credits, ' +
    'End_debits, End_credits) VALUES (1, 2024, 1, 0, 0, 400.5, 0, 400.5, 0);' +
    'UPDATE Customers SET Debits = 400.5, Credits = 0 WHERE Cust_id = 1;' +
    "INSERT INTO Banks (Bank_id, Bank_Code, Bank_name, Bank_nameE) VALUES (1, 'B1', 'بنك', 'Bank');"]);
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });

  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  // The receipt: the customer typed, his invoice picked with Space, its due typed, saved.
  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnCustPay').click();
  await form('CustPay').waitFor();
  await input('CustPay', 'xCust_id').fill('1');
  await input('CustPay', 'xCust_id').press('Tab');
  await input('CustPay', 'xSource_id').click();
  await page.keyboard.press(' ');
  await form('UniFormCustInvoice').waitFor();
  // The picker shows the invoice's net and due with two decimals.
  const picked = comp('UniFormCustInvoice', 'G').locator('.k-tr[data-row="0"]');
  assert.match(await picked.innerText(), /300\.50[\s\S]*300\.50/);
  assert.doesNotMatch(await picked.innerText(), /300\.5(?!0)/);
  await picked.click();
  await comp('UniFormCustInvoice', 'btnOk').click();
  await form('UniFormCustInvoice').waitFor({ state: 'detached' });
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="CustPay"] [data-name="xSource_id"] input')?.value === '12');
  // The amount typed as a person types it shows with its two decimals once left.
  await input('CustPay', 'xCredits').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('300.5');
  await page.keyboard.press('Tab');
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="CustPay"] [data-name="xCredits"] input')?.value === '300.50');
  await comp('CustPay', 'btnSave_db1').click();
  await waitFor(paid, 300.5);
  await waitFor(cash, 300.5);
  assert.equal(await input('CustPay', 'xCredits').inputValue(), '300.50');

  // Deleted: the invoice is due again and the money leaves the box.
  await comp('CustPay', 'btnDel_db1').click();
  const question = page.locator('.k-dialog');
  await question.waitFor();
  await question.locator('button', { hasText: 'Yes' }).click();
  await waitFor(paid, 0);
  await waitFor(cash, 0);
  assert.equal(sql('SELECT Deleted FROM Vouchers WHERE Trans_type = 0;'), '1');
  // Its list now empty, the screen closes by itself.
  await form('CustPay').waitFor({ state: 'detached' });

  // A cheque payment to the customer, saved and printed.
  if (!(await comp('MainForm', 'btnCustOutlay').isVisible())) await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnCustOutlay').click();
  await form('CustOutlay').waitFor();
  await input('CustOutlay', 'xCust_id').fill('1');
  await input('CustOutlay', 'xSource_id').fill('12');
  await input('CustOutlay', 'xDebits').fill('45.5');
  await comp('CustOutlay', 'cbPay_mode').locator('button.k-side').first().click();
  await page.locator('.k-droplist .k-option', { hasText: 'Cheque' }).click();
  await input('CustOutlay', 'xCheck_id').waitFor();
  await input('CustOutlay', 'xCheck_id').fill('CH-77');
  await input('CustOutlay', 'xCheck_date').fill('31/01/2030');
  await input('CustOutlay', 'xBank_ID').fill('1');
  await input('CustOutlay', 'xBank_ID').press('Tab');
  // Against invoice 12, on which nothing is paid now, the payment would take its paid
  // amount below nothing: refused, and nothing is stored.
  await comp('CustOutlay', 'btnSave_db1').click();
  assert.equal(await takeMessage(), 'The paid amount of invoice no. (12) cannot go below 0 or above its net.');
  assert.equal(Number(paid()), 0);
  assert.equal(sql('SELECT COUNT(*) FROM Vouchers WHERE Trans_type = 1;'), '0');
  // Against invoice 13, paid in full at the sale, it is saved and gives back part of it.
  await input('CustOutlay', 'xSource_id').fill('13');
  await input('CustOutlay', 'xSource_id').press('Tab');
  await comp('CustOutlay', 'btnSave_db1').click();
  await waitFor(() => sql('SELECT Amount FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = 13;'), 54.5);
  assert.equal(sql('SELECT COUNT(*) FROM Vouchers WHERE Trans_type = 1;'), '1');
  assert.equal(Number(paid()), 0);
  assert.equal(sql("SELECT Check_bank || '/' || Check_date FROM Vouchers WHERE Trans_type = 1;"), 'بنك/20300131');
  await comp('CustOutlay', 'btnPrint').click();
  const text = await pdfText();
  assert.match(text, /Payment Voucher/);
  assert.match(text, /45\.50/);
  assert.match(text, /ONLY Forty Five Riyals/);
  assert.match(text, /and 50\/100/);
  expectBooksBalance(program);
});
