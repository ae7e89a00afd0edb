// The main cash box in headless Chromium: a cashier deposits 500, is refused a draw of 700,
// draws 200, then reads the day in the journal, steps to the next day and back, and prints
// the day.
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
const cash = () => Number(sql('SELECT COALESCE(SUM(Trans_debits - Trans_credits), 0) FROM Cash_ledger;'));

async function waitFor(check, expected) {
  for (let i = 0; i < patient(50) && check() !== expected; i++) await page.waitForTimeout(100);
  assert.equal(check(), expected);
}

async function labelIs(name, text) {
  const label = comp('DailyTrans', name);
  for (let i = 0; i < patient(50) && (await label.textContent()).trim() !== text; i++) await page.waitForTimeout(100);
  assert.equal((await label.textContent()).trim(), text);
}

async function pdfText() {
  await form('FormUrlView').waitFor();
  const src = await comp('FormUrlView', 'URLFrame').locator('iframe').getAttribute('src');
  const reply = await page.request.get(new URL(src, program.url).href);
  assert.equal(reply.status(), 200);
  const dir = mkdtempSync(join(tmpdir(), 'kestrum-cashbox-'));
  try {
    const pdf = join(dir, 'day.pdf');
    writeFileSync(pdf, await reply.body());
    return execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function openAccounting(button) {
  if (!(await comp('MainForm', button).isVisible())) await comp('MainForm', 'btnAccounting').click();
  await comp('MainForm', button).click();
}

test('a deposit, a refused and an accepted draw, and the day in the journal', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  execFileSync('sqlite3', [database(),
    "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);']);
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });

  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  // 500 into the box.
  await openAccounting('btnCashDeposit');
  await form('CashDeposit').waitFor();
  await input('CashDeposit', 'xCredits').fill('500');
  await input('CashDeposit', 'xCredits').press('Tab');
  await comp('CashDeposit', 'btnSave_db1').click();
  await waitFor(cash, 500);
  await comp('CashDeposit', 'btnClose').click();
  await form('CashDeposit').waitFor({ state: 'detached' });

  // 700 is more than the box holds; 200 is drawn.
  await openAccounting('btnCashDraw');
  await form('CashDraw').waitFor();
  await input('CashDraw', 'xDebits').fill('700');
  await input('CashDraw', 'xDebits').press('Tab');
  await comp('CashDraw', 'btnSave_db1').click();
  assert.equal(await takeMessage(), "Cash becomes negative amount. Can't continue this process. " +
    'The main cash box holds too little: put cash in it first on Accounting > Cash deposit.');
  assert.equal(cash(), 500);
  await input('CashDraw', 'xDebits').fill('200');
  await input('CashDraw', 'xDebits').press('Tab');
  await comp('CashDraw', 'btnSave_db1').click();
  await waitFor(cash, 300);
  await comp('CashDraw', 'btnClose').click();
  await form('CashDraw').waitFor({ state: 'detached' });

  // The journal of today: both vouchers, their totals and count.
  await openAccounting('btnDailyTrans');
  await form('DailyTrans').waitFor();
  await labelIs('LCount', 'Record count = 2');
  await labelIs('LDebits', '200.00');
  await labelIs('LCredits', '500.00');
  assert.equal(await comp('DailyTrans', 'G').locator('.k-tr').count(), 2);
  await comp('DailyTrans', 'btnDayNext').click();
  await labelIs('LCount', 'Record count = 0');
  await comp('DailyTrans', 'btnDayPrior').click();
  await labelIs('LCount', 'Record count = 2');

  await comp('DailyTrans', 'btnPrint').click();
  const text = await pdfText();
  assert.match(text, /Daily transactions/);
  assert.match(text, /Deposit/);
  assert.match(text, /Draw/);
  assert.match(text, /500\.00/);
  assert.match(text, /200\.00/);
  expectBooksBalance(program);
});
