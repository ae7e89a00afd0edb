// Starts the demo server and a headless Chromium for the browser tests.
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { createInterface } from 'node:readline';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import assert from 'node:assert/strict';

const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, '../..');
const require = createRequire(join(root, 'client', 'package.json'));
const { chromium } = require('playwright-core');

const buildDir = resolve(root, process.env.KESTRUM_BUILD_DIR ?? 'build');

// How many times slower than a quiet developer's machine this one may answer (a busy
// machine, a small CI runner): every wait and time limit of the tests is that many times
// longer. tests/browser/run sets it from the machine; 1 when unset.
const slowness = Math.max(1, Number(process.env.KESTRUM_TEST_SLOWNESS) || 1);
export function patient(ms) {
  return Math.round(ms * slowness);
}
// How long a step that checks a password may take: the hash is slow by design, and on a
// busy machine one check alone has taken over five seconds.
export const loginTime = patient(60000);
const serverBin = join(buildDir, 'kestrum_demo_server');
const programBin = join(buildDir, 'kestrum');
const clientDir = join(root, 'client', 'dist');

// Runs the demo server; resolves once it accepts connections.
export function startServer(port = 0) {
  return new Promise((ok, fail) => {
    const proc = spawn(serverBin, ['--client', clientDir, '--port', String(port)], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    const timer = setTimeout(() => fail(new Error('demo server did not start: ' + out)), patient(10000));
    proc.stdout.on('data', (d) => {
      out += d;
      const m = /listening on (\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        ok({
          port: Number(m[1]),
          url: `http://127.0.0.1:${m[1]}/`,
          stop: () =>
            new Promise((done) => {
              if (proc.exitCode !== null) return done();
              proc.once('exit', () => done());
              proc.kill('SIGTERM');
            }),
        });
      }
    });
    proc.stderr.on('data', (d) => {
      out += d;
      if (process.env.KESTRUM_BROWSER_VERBOSE) process.stderr.write(d);
    });
    proc.once('error', (e) => {
      clearTimeout(timer);
      fail(e);
    });
  });
}

// A fresh headless Chromium (Debian's; never a downloaded one) with its own profile.
export async function startBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'kestrum-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.KESTRUM_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
    viewport: { width: 1100, height: 750 },
    timeout: patient(30000),
  });
  context.setDefaultTimeout(patient(30000));
  await context.addInitScript(countUnanswered);
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Runs in every page before the program's client: counts the events the page has sent the
// server that it has not answered yet (each event and each dialog's answer carries a number
// its reply names; a new connection numbers them again).
function countUnanswered() {
  const unanswered = new Set();
  window.__kestrumUnanswered = unanswered;
  const Native = window.WebSocket;
  const send = Native.prototype.send;
  Native.prototype.send = function (data) {
    try {
      const m = JSON.parse(data);
      if (m.seq) unanswered.add(m.seq);
    } catch { /* not the program's message */ }
    return send.call(this, data);
  };
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      // Registered before the client's own handler: the reply is counted answered in the
      // same task that applies it.
      this.addEventListener('open', () => unanswered.clear());
      this.addEventListener('message', (e) => {
        try {
          const m = JSON.parse(e.data);
          if (m.t === 'reply') unanswered.delete(m.seq);
          else if (m.t === 'state') unanswered.clear();
        } catch { /* not the program's message */ }
      });
    }
  };
}

// Waits until the server has answered every event the page sent: what a key or a click
// asked of it has come back and is on the screen. The way to look at what an action must
// NOT have done (no box asked, the number not moved), which no wait for a change can show.
export async function answered(page) {
  await page.waitForFunction(() => window.__kestrumUnanswered?.size === 0);
}

// A port nobody listens on right now.
function freePort() {
  return new Promise((ok, fail) => {
    const srv = createServer();
    srv.once('error', fail);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => ok(port));
    });
  });
}

// Runs the real program from a fresh program folder in a temporary directory: its own
// settings file naming a free port and an empty files folder, so the first session
// creates a new database. Resolves once it listens; stop() ends it and removes the folder,
// stop({ keep: true }) only ends it, kill() ends it at once. log() returns what the program wrote to its error
// output so far. startProgram(earlier) starts a stopped program again in its own folder;
// binary names another program built beside it (a test program with screens of its own).
export async function startProgram(earlier, { binary = 'kestrum' } = {}) {
  const dir = earlier?.dir ?? mkdtempSync(join(tmpdir(), 'kestrum-program-'));
  // The program finds its folder from its own file: a copy of it lives in the fresh folder.
  const bin = join(dir, 'kestrum');
  let port = earlier?.port;
  if (!earlier) {
    copyFileSync(binary === 'kestrum' ? programBin : join(buildDir, binary), bin);
    port = await freePort();
    writeFileSync(join(dir, 'kestrum.ini'), `[Port]\nHTTP=${port}\n`);
  }
  const proc = spawn(bin, [], {
    cwd: dir,
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, KESTRUM_CLIENT_DIR: clientDir, KESTRUM_DEBUG_LOG: '1' },
  });
  let out = '';
  const collect = (d) => {
    out += d;
    if (process.env.KESTRUM_BROWSER_VERBOSE) process.stderr.write(d);
  };
  proc.stdout.on('data', collect);
  // A program nobody stopped (its test file failed before it could) ends with the tests.
  const orphan = () => proc.kill('SIGKILL');
  process.once('exit', orphan);
  proc.once('exit', () => process.off('exit', orphan));
  const stop = ({ keep = false } = {}) =>
    new Promise((done) => {
      const clean = () => {
        if (!keep) rmSync(dir, { recursive: true, force: true });
        done();
      };
      if (proc.exitCode !== null || proc.signalCode !== null) return clean();
      proc.once('exit', clean);
      proc.kill('SIGTERM');
    });
  await new Promise((ok, fail) => {
    const timer = setTimeout(() => {
      proc.kill('SIGKILL');
      fail(new Error('the program did not start: ' + out));
    }, patient(15000));
    proc.stderr.on('data', (d) => {
      collect(d);
      if (/listening on port \d+/.test(out)) {
        clearTimeout(timer);
        ok();
      }
    });
    proc.once('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`the program ended (${code}) before listening: ${out}`));
    });
  });
  // kill() ends it at once, as a crash or a power cut would: nothing of it runs to its end.
  const kill = () =>
    new Promise((done) => {
      if (proc.exitCode !== null || proc.signalCode !== null) return done();
      proc.once('exit', () => done());
      proc.kill('SIGKILL');
    });
  return { dir, port, url: `http://127.0.0.1:${port}/`, log: () => out, stop, kill };
}

// The program from a fresh folder and a browser page on it, for a test file's before();
// browser.close() and program.stop() end them.
export async function startProgramPage(options) {
  const program = await startProgram(undefined, options);
  let browser;
  try {
    browser = await startBrowser();
  } catch (e) {
    await program.stop();
    throw e;
  }
  const page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.setDefaultTimeout(patient(15000));
  // KESTRUM_TEST_DIALOGS=1 writes every message box the program opens to the test's output:
  // what a click that timed out behind a dialog was waiting for.
  if (process.env.KESTRUM_TEST_DIALOGS) {
    page.on('console', (m) => { if (m.text().startsWith('[dialog] ')) console.log(m.text()); });
    await page.addInitScript(() => {
      const seen = new WeakSet();
      new MutationObserver(() => {
        for (const d of document.querySelectorAll('.k-dialog-text'))
          if (!seen.has(d)) { seen.add(d); console.log('[dialog] ' + d.textContent); }
      }).observe(document, { childList: true, subtree: true });
    });
  }
  return { program, browser, page };
}

// The program's forms on a page: a form, a component of it, the input of an edit, the
// answer to the open message box or question, and a grid's cells.
export function formsOn(page) {
  const form = (name) => page.locator(`.k-form[data-form-name="${name}"]`);
  const comp = (formName, name) => form(formName).locator(`[data-name="${name}"]`);
  const input = (formName, name) => comp(formName, name).locator('input');
  // Answers the open message box and returns its text, once the server has answered every
  // event of the page: what the box's answer did (a number shown, a row stored, the next
  // box) is there to read. `timeout` is the wait for the box to come (a login's takes
  // loginTime). A test that acts while the answer's work still runs (a long task it
  // watches or kills part way) passes whileRunning: true, and waits for its end itself.
  async function takeMessage({ timeout, whileRunning = false } = {}) {
    const box = page.locator('.k-dialog');
    await box.waitFor({ timeout });
    const text = await box.locator('.k-dialog-text').textContent();
    await box.locator('button').first().click();
    await box.waitFor({ state: 'detached' });
    if (!whileRunning) await answered(page);
    return text;
  }
  // Answers the open question with the button named, waits until that box (not one its
  // answer opens) is gone and, as takeMessage does, until the server has answered; returns
  // the question's text.
  async function answer(button, { whileRunning = false } = {}) {
    await page.locator('.k-dialog').first().waitFor();
    const id = await page.locator('.k-dialog').first().getAttribute('data-dialog');
    const box = page.locator(`.k-dialog[data-dialog="${id}"]`);
    const text = await box.locator('.k-dialog-text').textContent();
    await box.getByRole('button', { name: button }).click();
    await box.waitFor({ state: 'detached' });
    if (!whileRunning) await answered(page);
    return text;
  }
  // Answers the open prompt with a text (typed, then Enter) and, as takeMessage does, waits
  // until the server has answered that.
  async function answerPrompt(text) {
    const box = page.locator('.k-dialog');
    await box.waitFor();
    await box.locator('input.k-dialog-input').fill(text);
    await box.locator('input.k-dialog-input').press('Enter');
    await box.waitFor({ state: 'detached' });
    await answered(page);
  }
  // A cell of a form's grid, and a wait until it shows a text.
  const cell = (formName, row, field, grid = 'G') =>
    comp(formName, grid).locator(`.k-tr[data-row="${row}"] .k-td[data-field="${field}"]`);
  const cellShows = (formName, row, field, text, grid = 'G') =>
    page.waitForFunction(
      ([s, g, r, f, t]) => document.querySelector(
        `[data-form-name="${s}"] [data-name="${g}"] .k-tr[data-row="${r}"] .k-td[data-field="${f}"]`)?.textContent === t,
      [formName, grid, row, field, text]);
  // Chooses a row of an open picker with a click and OK, and waits until the picker is gone.
  async function pickRow(picker, row) {
    await form(picker).waitFor();
    await comp(picker, 'G').locator(`.k-tr[data-row="${row}"]`).click();
    await comp(picker, 'btnOk').click();
    await form(picker).waitFor({ state: 'detached' });
  }
  return { form, comp, input, takeMessage, answer, answerPrompt, cell, cellShows, pickRow };
}

// Where the keyboard is on a page, and the keys that move it: focused() names the window and
// the innermost named component holding the focus; tabTo() presses Tab (Shift+Tab going
// back) until the keyboard is on the component, looking after each key once the server has
// answered it (its answer may place the keyboard), and failing when it leaves the window on
// the way; keyboardIn() waits until the keyboard is in the window; openFromPanel() opens one.
export function keysOn(page) {
  const focused = () => page.evaluate(() => {
    const a = document.activeElement;
    return { form: a?.closest('.k-form')?.dataset.formName ?? '', name: a?.closest('[data-name]')?.dataset.name ?? '' };
  });
  async function tabTo(formName, name, { back = false } = {}) {
    const passed = [];
    for (let i = 0; i < 80; i++) {
      const at = await focused();
      if (at.form === formName && at.name === name) return;
      assert.equal(at.form, formName, `the keyboard left ${formName} for ${at.form} on the way to ${name}`);
      passed.push(at.name);
      await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
      await answered(page);
    }
    assert.fail(`${name} of ${formName} is never reached with ${back ? 'Shift+Tab' : 'Tab'}: ${[...new Set(passed)].join(' ')}`);
  }
  const keyboardIn = (formName) =>
    page.waitForFunction((f) => document.activeElement?.closest('.k-form')?.dataset.formName === f, formName);
  // Opens a window from a panel of the main page's button row; the keyboard is in it then.
  const { form, comp } = formsOn(page);
  async function openFromPanel(panel, button, name) {
    await comp('MainForm', panel).click();
    await comp('MainForm', button).waitFor({ state: 'visible' });
    await comp('MainForm', button).click();
    await form(name).waitFor();
    await keyboardIn(name);
  }
  return { focused, tabTo, keyboardIn, openFromPanel };
}

// The administrator's first login on a new database, from the open login dialog: the name,
// the first password, the box that asks to confirm it, and the confirmation.
export async function firstAdminLogin(page, password = 'First-Pass-1') {
  const { form, input, takeMessage } = formsOn(page);
  await input('SecLogin', 'XUserName').fill('Admin');
  await input('SecLogin', 'XPassword').fill(password);
  await input('SecLogin', 'XPassword').press('Enter');
  await takeMessage({ timeout: loginTime });
  await input('SecLogin', 'XConfirm').fill(password);
  await input('SecLogin', 'XConfirm').press('Enter');
  await form('SecLogin').waitFor({ state: 'detached', timeout: loginTime });
}

// On a fresh program: a store the administrator may use, the administrator's first login
// and the choice of that store.
export async function logInAsNewAdministrator(page, program) {
  const { form, comp } = formsOn(page);
  await page.goto(program.url);
  await form('MainForm').waitFor();
  sqlite(program, "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);');
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
}

// The language button starts the session again in Arabic: the administrator logs in once
// more (password already set) and takes the first store.
export async function logInAgainInArabic(page, password = 'First-Pass-1') {
  const { comp } = formsOn(page);
  await comp('MainForm', 'UniSpeedButton1').click();
  await page.waitForFunction(() => document.documentElement.dir === 'rtl');
  await logInAgain(page, password);
}

// The administrator logs in once more (password already set) and takes the first store.
// The password's check is slow by design: it may take loginTime, or a longer `timeout`.
export async function logInAgain(page, password = 'First-Pass-1', { timeout = loginTime } = {}) {
  const { form, comp, input } = formsOn(page);
  await form('MainForm').waitFor();
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await input('SecLogin', 'XUserName').fill('Admin');
  await input('SecLogin', 'XPassword').fill(password);
  await input('SecLogin', 'XPassword').press('Enter');
  await form('SecLogin').waitFor({ state: 'detached', timeout });
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
}

// Runs statements on the program's database with the sqlite3 command; returns its output.
export function sqlite(program, sql) {
  return execFileSync('sqlite3', [join(program.dir, 'files', 'Kestrum.db'), sql], { encoding: 'utf8' }).trim();
}

// Kills the program once a long task it runs has stored some of its work, before it stores
// the rest: the statement (a count of what the task writes) is asked every few milliseconds
// on one open connection, so that no more than a slice or two lands between the first look
// that sees some and the kill. `start`, when given, is what starts the task: it runs once that
// connection answers, so a busy machine's slow start of the watcher cannot let the whole task
// pass unseen. Answers the count seen.
export async function killOnceStored(program, countSql, start) {
  const db = spawn('sqlite3', ['-batch', join(program.dir, 'files', 'Kestrum.db')], { stdio: ['pipe', 'pipe', 'inherit'] });
  const answers = createInterface({ input: db.stdout })[Symbol.asyncIterator]();
  const ask = async (sql) => {
    db.stdin.write(`${sql}\n.print --asked--\n`);
    const lines = [];
    for (;;) {
      const { value, done } = await answers.next();
      if (done) throw new Error(`sqlite3 ended while asked: ${sql}`);
      if (value === '--asked--') return lines;
      lines.push(value);
    }
  };
  try {
    await ask('.timeout 60000');
    await ask(countSql);
    if (start) await start();
    const until = Date.now() + patient(60000);
    while (Date.now() < until) {
      const [count] = await ask(countSql);
      if (Number(count) > 0) {
        await program.kill();
        return Number(count);
      }
      await new Promise((wake) => setTimeout(wake, 5));
    }
    throw new Error(`nothing was stored in time: ${countSql}`);
  } finally {
    db.stdin.end();
    if (db.exitCode === null && db.signalCode === null) await new Promise((done) => db.once('exit', done));
  }
}

// Waits until the statement's answer is the expected one (a save has reached the database).
export async function untilStored(page, program, sql, expected) {
  for (let i = 0; i < patient(50) && sqlite(program, sql) !== expected; i++) await page.waitForTimeout(100);
  assert.equal(sqlite(program, sql), expected, sql);
}

// Stock a test starts with, written as the stock-in voucher (type 1, number 1, 1 January
// 2024, store 1) that brought it: its lines, the batch rows and the item ledger months, so
// the books agree with their documents. Lines: { item, qty, batch = 0, exp = 0, unit = 1 }.
// A later voucher of that day (number above 1) brings new batches of items the first one
// brought: each item's ledger months from January 2024 on take them in.
export function stockInByHand(program, lines, { number = 1 } = {}) {
  const rows = lines.map((l) => ({ batch: 0, exp: 0, unit: 1, ...l }));
  const items = [...new Set(rows.map((l) => l.item))];
  const sumOf = (item) => rows.filter((l) => l.item === item).reduce((t, l) => t + l.qty, 0);
  const ledger = number === 1
    ? items.map((item) => 'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, ' +
      `Qty_end) VALUES (1, '${item}', 2024, 1, 0, ${sumOf(item)}, 0, ${sumOf(item)});`)
    : items.map((item) => `UPDATE Items_ledger SET Qty_in = Qty_in + ${sumOf(item)} WHERE Store_id = 1 AND ` +
      `Item_id = '${item}' AND Year_id = 2024 AND Month_id = 1;` +
      `UPDATE Items_ledger SET Qty_start = Qty_start + ${sumOf(item)} WHERE Store_id = 1 AND Item_id = '${item}' ` +
      'AND Year_id * 100 + Month_id > 202401;' +
      `UPDATE Items_ledger SET Qty_end = Qty_end + ${sumOf(item)} WHERE Store_id = 1 AND Item_id = '${item}';`);
  sqlite(program,
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted, Posted, Postponed) ' +
    `VALUES (1, 1, ${number}, 20240101, 0, 0, 0);` +
    rows.map((l, i) => 'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Trans_date, Item_id, Batch_id, ' +
      `Exp_date, Unit_id, Unit_qty, Qty, Qty_in, Qty_out, Deleted) VALUES (1, 1, ${number}, ${i + 1}, 20240101, ` +
      `'${l.item}', ${l.batch}, ${l.exp}, ${l.unit}, 1, ${l.qty}, ${l.qty}, 0, 0);` +
      'INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) ' +
      `VALUES (1, '${l.item}', ${l.batch}, ${l.exp}, ${l.qty}, 0);`).join('') +
    ledger.join(''));
}

// Item C1, capsules (unit 5, its base) sold by the capsule and bought by the box of 28 (unit
// 6): batch 21 received on 10 January 2024 as 10 boxes at 18.80, 280 capsules in store 1;
// the capsule's cost kept as 18.80 / 28 = 0.6714.
export function capsulesBoughtInBoxesOf28(program) {
  sqlite(program,
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (5, 'كبسولة', 'Capsule'), (6, 'علبة 28', 'Box28');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Use_date, Is_asm, Has_VAT) VALUES " +
    "('C1', 'كبسول', 'Kapsules', 5, 1, 0, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('C1', 5, 1, 0.6714, 0.95), " +
    "('C1', 6, 28, 18.80, 26.60);" +
    "INSERT INTO Items_prices (Item_Id, Unit_Id, Batch_Id, Exp_date, Purch_Price, Sales_Price) VALUES " +
    "('C1', 6, 21, 20301231, 18.80, 26.60);" +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Deleted, Posted, Postponed) VALUES ' +
    '(1, 1, 43, 20240110, 0, 0, 0);' +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Trans_date, Item_id, Batch_id, Exp_date, Unit_id, ' +
    "Unit_qty, Qty, Qty_in, Qty_out, Cost, Price, Deleted) VALUES (1, 1, 43, 1, 20240110, 'C1', 21, 20301231, 6, 28, " +
    '10, 280, 0, 18.80, 26.60, 0);' +
    "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES (1, 'C1', 21, 20301231, 280, 0);" +
    'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) ' +
    "VALUES (1, 'C1', 2024, 1, 0, 280, 0, 280);");
}

// Fails with every disagreement when the program's books do not add up to their documents:
// batch stock, item ledgers, customers', vendors', cash box and tills' ledgers (the books
// check of the build folder on the program's database).
export function expectBooksBalance(program) {
  const db = join(program.dir, 'files', 'Kestrum.db');
  try {
    execFileSync(join(buildDir, 'kestrum_books_check'), [db], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (e) {
    throw new Error(`the books disagree with their documents:\n${e.stdout ?? ''}${e.stderr ?? ''}`);
  }
}

// The text of the PDF the open print view ("FormUrlView") of a page shows, by pdftotext.
export async function printedText(page, program) {
  const { form, comp } = formsOn(page);
  await form('FormUrlView').waitFor();
  const src = await comp('FormUrlView', 'URLFrame').locator('iframe').getAttribute('src');
  const reply = await page.request.get(new URL(src, program.url).href);
  if (reply.status() !== 200) throw new Error(`the print answered ${reply.status()}`);
  const dir = mkdtempSync(join(tmpdir(), 'kestrum-print-'));
  try {
    const pdf = join(dir, 'print.pdf');
    writeFileSync(pdf, await reply.body());
    return execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// A local SMTP server for the mail tests: PLAIN login with one password (when the client
// logs in), every accepted message kept with its envelope. Resolves to { server, mails }.
export function startSmtp(password) {
  const mails = [];
  return new Promise((ready) => {
    const server = createServer((socket) => {
      let buffer = '';
      let data = null;
      let authing = false;
      let mail = { recipients: [] };
      const say = (line) => socket.write(line + '\r\n');
      say('220 fake.test ESMTP');
      socket.on('data', (chunk) => {
        buffer += chunk.toString('utf8');
        let at;
        while ((at = buffer.indexOf('\r\n')) >= 0) {
          const line = buffer.slice(0, at);
          buffer = buffer.slice(at + 2);
          if (data !== null) {
            if (line === '.') {
              mails.push({ ...mail, data });
              mail = { recipients: [] };
              data = null;
              say('250 OK queued');
            } else {
              data += line + '\n';
            }
          } else if (/^EHLO/i.test(line)) {
            say('250-fake.test\r\n250-AUTH PLAIN\r\n250 8BITMIME');
          } else if (authing || /^AUTH PLAIN/i.test(line)) {
            // The credentials come with the command or on the next line.
            const encoded = authing ? line : line.slice(11);
            authing = !authing && encoded === '';
            if (authing) {
              say('334 ');
              continue;
            }
            const parts = Buffer.from(encoded, 'base64').toString('utf8').split('\0');
            say(parts[2] === password ? '235 OK' : '535 Authentication credentials invalid');
          } else if (/^MAIL FROM:/i.test(line)) {
            mail.from = line.slice(line.indexOf('<') + 1, line.lastIndexOf('>'));
            say('250 OK');
          } else if (/^RCPT TO:/i.test(line)) {
            mail.recipients.push(line.slice(line.indexOf('<') + 1, line.lastIndexOf('>')));
            say('250 OK');
          } else if (/^DATA/i.test(line)) {
            data = '';
            say('354 End data with <CR><LF>.<CR><LF>');
          } else if (/^QUIT/i.test(line)) {
            say('221 Bye');
            socket.end();
          } else {
            say('250 OK');
          }
        }
      });
    });
    server.listen(0, '127.0.0.1', () => ready({ server, mails }));
  });
}
