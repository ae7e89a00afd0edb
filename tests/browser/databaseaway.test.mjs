// A pharmacy on PostgreSQL whose database server goes away for a while, stopped or paused
// (there but answering nothing): a new browser's page comes within seconds, and every login
// tried meanwhile (the Log in button, or a name and password typed and Enter, in a login
// opened before or after the server went away) is answered within seconds in the session's
// language that the database cannot be reached. Once the server is back the same login goes
// through. The same holds while sessions at work keep scanning; a sales invoice saved
// meanwhile is refused in one box, in the session's language, keeps what was typed, and is
// saved whole once the server is back. It holds too when the server is stopped, killed at
// once or paused in the middle of a save and a recalculation, and while the day's backup
// waits for a database another client holds. Runs a PostgreSQL cluster of its own, which it
// stops, pauses and starts again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { root, startProgramPage, startBrowser, formsOn, patient } from './harness.mjs';

const pgBin = (() => {
  try {
    const v = readdirSync('/usr/lib/postgresql').sort((a, b) => Number(a) - Number(b)).pop();
    return v ? `/usr/lib/postgresql/${v}/bin` : '';
  } catch {
    return '';
  }
})();
const skip = pgBin && existsSync(join(pgBin, 'pg_ctl')) ? false : 'no PostgreSQL server programs installed';

// The program waits this long for the database's answer to an event's statement (the default
// is five seconds; the test makes it short to run quickly).
process.env.KESTRUM_ANSWER_LIMIT_MS = '2000';

const unreachable = {
  en: /^The database cannot be reached: its server does not answer or refused the connection\./,
  ar: /^تعذر الوصول إلى قاعدة البيانات: خادمها لا يستجيب أو رفض الاتصال\./,
};
// An answer, and a new page, come within this long while the database is away (a connection
// attempt to a server that answers nothing is given up after four seconds).
const promptly = patient(6000);
const pageComes = patient(8000);

let cluster; // { dir, port }
let program, browser, page;
const others = [];

function asPostgres(args) {
  const cmd = process.getuid?.() === 0 ? ['runuser', ['-u', 'postgres', '--', ...args]] : [args[0], args.slice(1)];
  return execFileSync(cmd[0], cmd[1], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

// The cluster's processes, stopped where they stand while it is paused.
let paused = [];

function pauseCluster() {
  const postmaster = readFileSync(join(cluster.dir, 'data', 'postmaster.pid'), 'utf8').split('\n')[0].trim();
  const children = execFileSync('ps', ['-o', 'pid=', '--ppid', postmaster], { encoding: 'utf8' }).split(/\s+/).filter(Boolean);
  paused = [postmaster, ...children].map(Number);
  for (const pid of paused) process.kill(pid, 'SIGSTOP');
}

function resumeCluster() {
  for (const pid of paused) process.kill(pid, 'SIGCONT');
  paused = [];
}

function startCluster() {
  asPostgres([join(pgBin, 'pg_ctl'), '-D', join(cluster.dir, 'data'), '-l', join(cluster.dir, 'server.log'), '-w', '-o',
    `-c listen_addresses=127.0.0.1 -c port=${cluster.port} -c unix_socket_directories=${cluster.dir} -c fsync=off`, 'start']);
}

// pg_ctl's shutdown modes: "fast" ends the sessions and stops in order, "immediate" kills
// every process of the server at once.
function stopCluster(mode = 'fast') {
  asPostgres([join(pgBin, 'pg_ctl'), '-D', join(cluster.dir, 'data'), '-m', mode, '-w', 'stop']);
}

before(async () => {
  if (skip) return;
  const out = execFileSync(join(root, 'scripts', 'pg-start'), { encoding: 'utf8' });
  cluster = {
    dir: /KESTRUM_PG_DIR='([^']+)'/.exec(out)[1],
    port: /port=(\d+)/.exec(out)[1],
  };
  ({ program, browser, page } = await startProgramPage());
  const { form, comp, input, takeMessage } = formsOn(page);

  // The installation names a data source that is gone: the wizard makes the PostgreSQL one.
  const files = join(program.dir, 'files');
  mkdirSync(files, { recursive: true });
  writeFileSync(join(files, 'Database.ini'), `[Lost]\nEngine=1\nDataPath=${files}/\n`);
  writeFileSync(join(program.dir, 'Kestrum.ini'), '[Connection]\nDataSource=Lost\n');
  for (const f of ['Kestrum.db', 'Kestrum.db-wal', 'Kestrum.db-shm']) rmSync(join(files, f), { force: true });
  await page.goto(program.url);
  const wizard = 'SelectNewConnectionForm';
  await form(wizard).waitFor();
  await comp(wizard, 'btnNext').click();
  await input(wizard, 'CbSqlServersList').fill(`127.0.0.1:${cluster.port}`);
  await input(wizard, 'rbUserLogin').check();
  await input(wizard, 'eUserName').fill('kestrum');
  await comp(wizard, 'btnNext').click();
  await input(wizard, 'XDBDesc').fill('Pharmacy');
  await input(wizard, 'rbNewDB').check();
  await input(wizard, 'xNewDBName').fill('pharmacy');
  await comp(wizard, 'btnFinish').click();
  await form(wizard).waitFor({ state: 'detached', timeout: patient(60000) });
  assert.match(readFileSync(join(program.dir, 'Kestrum.ini'), 'utf8'), /DataSource=pharmacy/);
  // The administrator's first password.
  await form('SecLogin').waitFor();
  await input('SecLogin', 'XUserName').fill('Admin');
  await input('SecLogin', 'XPassword').fill('Away-Pass-1');
  await input('SecLogin', 'XPassword').press('Enter');
  assert.match(await takeMessage(), /has no password yet/);
  await input('SecLogin', 'XConfirm').fill('Away-Pass-1');
  await input('SecLogin', 'XConfirm').press('Enter');
  await form('SecLogin').waitFor({ state: 'detached' });
  await takeMessage(); // no store yet
});

after(async () => {
  if (paused.length) resumeCluster();
  for (const o of others) await o.close().catch(() => {});
  await browser?.close();
  await program?.stop();
  if (cluster) execFileSync(join(root, 'scripts', 'pg-stop'), [cluster.dir]);
});

// A browser of its own (a new session), its page, and how long the page took to come.
async function newBrowser() {
  const b = await startBrowser();
  others.push(b);
  const pg = b.context.pages()[0] ?? (await b.context.newPage());
  pg.setDefaultTimeout(patient(15000));
  await pg.setViewportSize({ width: 1280, height: 800 });
  return pg;
}

async function timed(fn) {
  const t0 = Date.now();
  const value = await fn();
  return { value, ms: Date.now() - t0 };
}

// The text of the message box that comes, answered, within `promptly`.
async function promptAnswer(pg) {
  const box = pg.locator('.k-dialog').first();
  await box.waitFor({ timeout: promptly });
  const text = await box.locator('.k-dialog-text').textContent();
  await box.locator('button').first().click();
  await box.waitFor({ state: 'detached' });
  return text;
}

// Types the name and the password over what the boxes hold and presses Enter, as a person does.
async function typeLogin(pg) {
  const { input } = formsOn(pg);
  await input('SecLogin', 'XUserName').click();
  await pg.keyboard.press('Control+A');
  await pg.keyboard.type('Admin');
  await pg.keyboard.press('Tab');
  await pg.keyboard.press('Control+A');
  await pg.keyboard.type('Away-Pass-1');
  await pg.keyboard.press('Enter');
}

const ways = [
  { how: 'stopped', away: stopCluster, back: startCluster },
  { how: 'paused', away: pauseCluster, back: resumeCluster },
];

for (const { how, away, back } of ways)
test(`while the database server is ${how} every login is answered within seconds, in the session's language`, { skip, timeout: patient(240000) }, async () => {
  // Sessions whose login was opened while the database was there, one per language.
  const early = {};
  for (const lang of ['en', 'ar']) {
    const pg = await newBrowser();
    const { form, comp } = formsOn(pg);
    await pg.goto(program.url);
    await comp('MainForm', 'btnLogin').waitFor();
    if (lang === 'ar') {
      await comp('MainForm', 'UniSpeedButton1').click();
      await pg.waitForFunction(() => document.documentElement.dir === 'rtl');
      await comp('MainForm', 'btnLogin').waitFor();
    }
    await comp('MainForm', 'btnLogin').click();
    await form('SecLogin').waitFor();
    early[lang] = pg;
  }
  // The language chosen last (Arabic) is this computer's: sessions start in it from now on.
  away();
  try {
    for (const lang of ['en', 'ar']) {
      const pg = early[lang];
      await typeLogin(pg);
      assert.match(await promptAnswer(pg), unreachable[lang], `${lang}: the login opened before`);
    }

    for (const lang of ['ar', 'en']) {
      const pg = await newBrowser();
      const { form, comp } = formsOn(pg);
      const load = await timed(async () => {
        await pg.goto(program.url);
        await comp('MainForm', 'btnLogin').waitFor({ timeout: patient(30000) });
      });
      assert.ok(load.ms < pageComes, `${lang}: the page came in ${load.ms} ms`);
      assert.match(await promptAnswer(pg), unreachable[lang], `${lang}: the page says why it has no database`);
      // The Log in button.
      await comp('MainForm', 'btnLogin').click();
      assert.match(await promptAnswer(pg), unreachable[lang], `${lang}: Log in`);
      // The login that opens anyway: a name and password typed, and Enter.
      await form('SecLogin').waitFor();
      await typeLogin(pg);
      assert.match(await promptAnswer(pg), unreachable[lang], `${lang}: Enter in the login`);
      // The English session of the next round: this computer's language back to English.
      if (lang === 'ar') {
        await form('SecLogin').locator('[data-name="btnCancel"]').click();
        await comp('MainForm', 'UniSpeedButton1').click();
        await pg.waitForFunction(() => document.documentElement.dir === 'ltr');
      }
    }
  } finally {
    back();
  }

  // The server is back: the login opened before it stopped goes through.
  const pg = early.en;
  const { form, comp } = formsOn(pg);
  await typeLogin(pg);
  await form('SecLogin').waitFor({ state: 'detached', timeout: patient(15000) });
  await pg.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="MainForm"] [data-name="xLogedin"]')?.textContent === 'Employee logged in :Admin');
  assert.ok(await comp('MainForm', 'PF1').isVisible());
});

// ---- A pharmacy at work when its database server goes away --------------------------------

// Statements on the program's database, by psql; returns psql's unaligned output.
function psql(sql) {
  return execFileSync('psql', [`host=127.0.0.1 port=${cluster.port} user=kestrum dbname=pharmacy`, '-v', 'ON_ERROR_STOP=1',
    '-qAtc', sql], { encoding: 'utf8' }).trim();
}

const now = new Date();
const today = now.getFullYear() * 10000 + (now.getMonth() + 1) * 100 + now.getDate();

// A store for the administrator, two items with barcodes and their stock, brought in by a
// stock-in voucher so that the books agree with their documents. Once.
let stocked = false;
function stockTheShop() {
  if (stocked) return;
  stocked = true;
  psql("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT) VALUES ('A1', 'أسبرين', 'Aspirin', 1, 0), " +
    "('B1', 'شاش', 'Bandage', 1, 0);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('A1', 1, 1, 2, 3), ('B1', 1, 1, 4, 5);" +
    "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('A1', '6220001'), ('B1', '6220002');" +
    `INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date) VALUES (1, 3, 1, ${today});` +
    'INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, ' +
    `Unit_qty, Qty, Qty_in) VALUES (1, 3, 1, 1, 'A1', 0, ${today}, 0, 1, 1, 500, 500), ` +
    `(1, 3, 1, 2, 'B1', 0, ${today}, 0, 1, 1, 500, 500);` +
    'INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) VALUES ' +
    "(1, 'A1', 0, 0, 500, 0), (1, 'B1', 0, 0, 500, 0);" +
    'INSERT INTO Items_ledger (Store_id, Item_id, Year_id, Month_id, Qty_start, Qty_in, Qty_out, Qty_end) VALUES ' +
    `(1, 'A1', ${now.getFullYear()}, ${now.getMonth() + 1}, 0, 500, 0, 500), ` +
    `(1, 'B1', ${now.getFullYear()}, ${now.getMonth() + 1}, 0, 500, 0, 500);`);
}

// A new browser whose administrator logged in (typed, as a person does) and took the store;
// its main form shows.
async function loggedInBrowser() {
  const pg = await newBrowser();
  const { form, comp } = formsOn(pg);
  await pg.goto(program.url);
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await typeLogin(pg);
  await form('SecLogin').waitFor({ state: 'detached', timeout: patient(30000) });
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
  return pg;
}

// Opens a new sales invoice on a logged-in page.
async function openSalesInvoice(pg) {
  const { form, comp } = formsOn(pg);
  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesInvoice').click();
  await form('SalesInvoice').waitFor();
}

// Types a line on the open sales invoice: F4 starts it, the barcode goes into the item
// column and Enter takes it. The line is not saved yet.
async function typeLine(pg, row, barcode) {
  const { comp, cell } = formsOn(pg);
  await comp('SalesInvoice', 'G').click();
  await pg.keyboard.press('F4');
  await cell('SalesInvoice', row, 'Item_id').waitFor();
  await cell('SalesInvoice', row, 'Item_id').click();
  await pg.keyboard.type(barcode);
  await pg.keyboard.press('Enter');
  await pg.waitForFunction(
    ([r]) => document.querySelector(
      `[data-form-name="SalesInvoice"] [data-name="G"] .k-tr[data-row="${r}"] .k-td[data-field="Item_id"]`)
      ?.textContent?.endsWith('1'),
    [row]);
}

const netShows = (pg, value) => pg.waitForFunction(
  ([v]) => document.querySelector('[data-form-name="SalesInvoice"] [data-name="edtNet_cost"] input')?.value === v,
  [value]);

// Sessions at work: each has a sales invoice open on which it scanned two items and saved
// them. Made once; their windows stay open.
const workers = [];
async function pharmacyAtWork() {
  stockTheShop();
  while (workers.length < 3) {
    const pg = await loggedInBrowser();
    await openSalesInvoice(pg);
    await typeLine(pg, 0, '6220001');
    await pg.keyboard.press('F12');
    await netShows(pg, '3.00');
    await typeLine(pg, 1, '6220002');
    await pg.keyboard.press('F12');
    await netShows(pg, '8.00');
    workers.push(pg);
  }
}

// The silence of the database as a screen at work says it: nothing of the event was saved.
const silent = {
  en: /^The database did not answer in time or cannot be reached: .*Nothing of this was saved and the screen is as it was before/,
  ar: /^لم تُجب قاعدة البيانات في الوقت المحدد أو تعذر الوصول إليها: .*لم يُحفظ شيء من هذه العملية، والشاشة كما كانت قبلها/,
};

// The texts of every message box open on a page once the first has come (within `promptly`)
// and the others had a moment to follow; each is answered.
async function answersOf(pg) {
  await pg.locator('.k-dialog').first().waitFor({ timeout: promptly });
  await pg.waitForTimeout(300);
  const texts = await pg.locator('.k-dialog .k-dialog-text').allTextContents();
  while (await pg.locator('.k-dialog').count()) {
    await pg.locator('.k-dialog button').last().click();
    await pg.waitForTimeout(50);
  }
  return texts;
}

for (const { how, away, back } of ways)
test(`while the database server is ${how} under sessions at work, their scans, a new page and its login are answered within seconds`, { skip, timeout: patient(300000) }, async () => {
  await pharmacyAtWork();
  away();
  try {
    // The sessions at work scan an item into a new line meanwhile, each once.
    const scans = workers.map(async (pg) => {
      const { comp, cell } = formsOn(pg);
      await comp('SalesInvoice', 'G').click();
      await pg.keyboard.press('F4');
      await cell('SalesInvoice', 2, 'Item_id').click();
      await pg.keyboard.type('6220002');
      return timed(async () => {
        await pg.keyboard.press('Enter');
        return answersOf(pg);
      });
    });
    for (const lang of ['en', 'ar']) {
      const pg = await newBrowser();
      const { form, comp } = formsOn(pg);
      if (lang === 'ar') {
        // This computer's language made Arabic, from a page opened with the rest.
        await pg.goto(program.url);
        await comp('MainForm', 'btnLogin').waitFor({ timeout: pageComes });
        await promptAnswer(pg);
      }
      // The Arabic page is the one that comes after the language button.
      const load = await timed(async () => {
        if (lang === 'en') {
          await pg.goto(program.url);
        } else {
          await comp('MainForm', 'UniSpeedButton1').click();
          await pg.waitForFunction(() => document.documentElement.dir === 'rtl');
        }
        await comp('MainForm', 'btnLogin').waitFor({ timeout: patient(30000) });
      });
      assert.ok(load.ms < pageComes, `${lang}: the page came in ${load.ms} ms`);
      assert.match(await promptAnswer(pg), unreachable[lang], `${lang}: the page says why it has no database`);
      const button = await timed(async () => {
        await comp('MainForm', 'btnLogin').click();
        return promptAnswer(pg);
      });
      assert.match(button.value, unreachable[lang], `${lang}: Log in`);
      await form('SecLogin').waitFor();
      const enter = await timed(async () => {
        await typeLogin(pg);
        return promptAnswer(pg);
      });
      assert.match(enter.value, unreachable[lang], `${lang}: Enter in the login`);
      console.log(`${how}, ${lang}: the page came in ${load.ms} ms, Log in was answered in ${button.ms} ms, ` +
        `the login's Enter in ${enter.ms} ms`);
      if (lang === 'ar') {
        await form('SecLogin').locator('[data-name="btnCancel"]').click();
        await comp('MainForm', 'UniSpeedButton1').click();
        await pg.waitForFunction(() => document.documentElement.dir === 'ltr');
      }
    }
    for (const { value: texts, ms } of await Promise.all(scans)) {
      assert.equal(texts.length, 1, `one box for one scan: ${texts.join(' | ')}`);
      assert.match(texts[0], silent.en);
      assert.ok(ms < promptly, `a scan was answered in ${ms} ms`);
    }
  } finally {
    back();
  }
  // Each session at work goes on: the scanned line is given up and the invoice shows what
  // was saved before.
  for (const pg of workers) {
    await pg.keyboard.press('Escape');
    await pg.waitForTimeout(300);
    while (await pg.locator('.k-dialog').count()) await pg.locator('.k-dialog button').last().click();
    await netShows(pg, '8.00');
  }
});

// Two new browsers that open their pages and log in at the same moment, in English and then
// in Arabic, while the database server is away: each page, its Log in and the Enter in its
// login are answered within seconds that the database cannot be reached.
async function twoNewBrowsersAtOnce() {
  for (const lang of ['en', 'ar']) {
    if (lang === 'ar') {
      // This computer's language made Arabic, from a page of its own.
      const pg = await newBrowser();
      const { comp } = formsOn(pg);
      await pg.goto(program.url);
      await comp('MainForm', 'btnLogin').waitFor({ timeout: pageComes });
      await promptAnswer(pg);
      await comp('MainForm', 'UniSpeedButton1').click();
      await pg.waitForFunction(() => document.documentElement.dir === 'rtl');
      await comp('MainForm', 'btnLogin').waitFor({ timeout: pageComes });
      await promptAnswer(pg);
    }
    const pages = [await newBrowser(), await newBrowser()];
    const rounds = await Promise.all(pages.map(async (pg) => {
      const { form, comp } = formsOn(pg);
      await pg.goto(program.url);
      await comp('MainForm', 'btnLogin').waitFor({ timeout: pageComes });
      const page = await promptAnswer(pg);
      const button = await timed(async () => {
        await comp('MainForm', 'btnLogin').click();
        return promptAnswer(pg);
      });
      await form('SecLogin').waitFor();
      const enter = await timed(async () => {
        await typeLogin(pg);
        return promptAnswer(pg);
      });
      return { page, button, enter };
    }));
    rounds.forEach(({ page, button, enter }, i) => {
      assert.match(page, unreachable[lang], `${lang}, browser ${i + 1}: the page says why it has no database`);
      assert.match(button.value, unreachable[lang], `${lang}, browser ${i + 1}: Log in`);
      assert.match(enter.value, unreachable[lang], `${lang}, browser ${i + 1}: Enter in the login`);
      console.log(`two at once, ${lang}, browser ${i + 1}: Log in was answered in ${button.ms} ms, ` +
        `the login's Enter in ${enter.ms} ms`);
    });
  }
}

test('while the database server is stopped under sessions at work, two new browsers logging in at once are each answered within seconds', { skip, timeout: patient(300000) }, async () => {
  await pharmacyAtWork();
  stopCluster();
  try {
    await twoNewBrowsersAtOnce();
  } finally {
    startCluster();
  }
  await englishAgain();
});

// Another client of the database (a long maintenance, a second program) holding what the
// statements given take; the promise comes once it holds it. end() lets go.
async function holdOnDatabase(sql) {
  const holder = spawn('psql', [`host=127.0.0.1 port=${cluster.port} user=kestrum dbname=pharmacy`, '-qAt'],
    { stdio: ['pipe', 'pipe', 'ignore'] });
  holder.on('error', () => {});
  holder.stdin.on('error', () => {});
  await new Promise((held, failed) => {
    let out = '';
    holder.stdout.on('data', (d) => {
      out += d;
      if (out.includes('held')) held();
    });
    holder.once('exit', () => failed(new Error(`the holder ended before it held: ${out}`)));
    holder.stdin.write(`BEGIN; ${sql}; SELECT 'held';\n`);
  });
  return { end: () => { holder.stdin.end(); holder.kill(); } };
}

// Sessions caught in the middle of their work when the server goes away: a sales invoice's
// save waiting for its stock row, and the recalculation of the item ledger waiting for its
// table, both held by another client. Two new browsers logging in at once meanwhile are each
// answered within seconds in their language; once the server is back the books agree.
const midWork = [
  { how: 'killed at once (pg_ctl -m immediate)', away: () => stopCluster('immediate'), back: startCluster },
  { how: 'paused', away: pauseCluster, back: resumeCluster },
];
for (const { how, away, back } of midWork)
test(`while the database server is ${how} under a save and a recalculation under way, two new browsers logging in at once are each answered within seconds`, { skip, timeout: patient(300000) }, async () => {
  stockTheShop();
  const saving = await loggedInBrowser();
  await openSalesInvoice(saving);
  await typeLine(saving, 0, '6220002');
  const recalculating = await loggedInBrowser();
  const holder = await holdOnDatabase("SELECT * FROM Items_stock WHERE Item_id = 'B1' FOR UPDATE; " +
    'LOCK TABLE Items_ledger IN ACCESS EXCLUSIVE MODE');
  try {
    {
      const { comp, answer } = formsOn(recalculating);
      await comp('MainForm', 'btnTools').click();
      await comp('MainForm', 'btnRecalc').click();
      await answer('Yes');
      // "fix problem only": No, the whole ledger.
      await recalculating.locator('.k-dialog').first().waitFor();
      await recalculating.locator('.k-dialog').first().getByRole('button', { name: 'No' }).click();
    }
    await saving.keyboard.press('F12');
    // Both are waiting on the held rows when the server goes.
    await saving.waitForTimeout(300);
    away();
    try {
      await twoNewBrowsersAtOnce();
    } finally {
      back();
    }
  } finally {
    holder.end();
  }
  await englishAgain();
  // Whatever the two were doing was finished or undone whole.
  await untilBooksAgree();
});

// The books agree with their documents once whatever was under way has ended (a
// recalculation the server's return let go on).
async function untilBooksAgree() {
  const bin = join(root, process.env.KESTRUM_BUILD_DIR ?? 'build', 'kestrum_books_check');
  const dsn = `host=127.0.0.1 port=${cluster.port} user=kestrum dbname=pharmacy`;
  for (let i = 0; ; i++) {
    try {
      execFileSync(bin, [dsn], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
      return;
    } catch (e) {
      if (i >= 20) throw e;
      await new Promise((r) => setTimeout(r, 500));
    }
  }
}

// The day's first login writes the backup. A database whose tables another client holds
// (a long maintenance) keeps the copy waiting, as a large database or a server that stopped
// answering would: the login is answered at once all the same, and the user is told of the
// backup once it is written.
test('the day\'s first login is answered while its backup waits for the database', { skip, timeout: patient(300000) }, async () => {
  stockTheShop();
  const folder = join(program.dir, 'backups');
  mkdirSync(folder, { recursive: true });
  psql("UPDATE Settings SET Setting_value = 'True' WHERE Setting_name = 'DoBackup';" +
    "UPDATE Settings SET Setting_value = '0' WHERE Setting_name = 'BackupLastDate';" +
    `UPDATE Settings SET Setting_value = '${folder}/' WHERE Setting_name = 'BackupPath';`);
  const holder = await holdOnDatabase('LOCK TABLE Items IN ACCESS EXCLUSIVE MODE');
  let pg;
  try {
    pg = await newBrowser();
    const { form, comp } = formsOn(pg);
    await pg.goto(program.url);
    await comp('MainForm', 'btnLogin').click();
    await form('SecLogin').waitFor();
    const login = await timed(async () => {
      await typeLogin(pg);
      await form('UniFormSelectStore').waitFor({ timeout: patient(15000) });
    });
    console.log(`the login was answered in ${login.ms} ms while its backup waited`);
    await pg.waitForFunction(() =>
      document.querySelector('.k-form[data-form-name="MainForm"] [data-name="xLogedin"]')?.textContent === 'Employee logged in :Admin');
    assert.deepEqual(readdirSync(folder).filter((f) => f.endsWith('.bak')), [], 'no copy while the database is held');
  } finally {
    holder.end();
  }
  const { form, comp } = formsOn(pg);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
  const told = await pg.locator('.k-dialog .k-dialog-text').first().textContent({ timeout: patient(30000) });
  assert.match(told, /^Today's backup was written: .*\/backups\/\d{6}\.bak$/);
  assert.equal(readdirSync(folder).filter((f) => f.endsWith('.bak')).length, 1);
  assert.equal(psql("SELECT Setting_value FROM Settings WHERE Setting_name = 'BackupLastDate'"), String(today));
  psql("UPDATE Settings SET Setting_value = 'False' WHERE Setting_name = 'DoBackup'");
});

// A new sales invoice with one line typed (a bandage scanned, quantity 3) whose save is
// pressed while the database server is away: refused in one box in the session's language,
// with what was typed still on the screen and nothing stored; pressed again once the server
// is back, the invoice is saved whole and the books agree with their documents.
const saves = [
  { how: 'paused', lang: 'ar', away: pauseCluster, back: resumeCluster },
  { how: 'stopped', lang: 'en', away: stopCluster, back: startCluster },
];
for (const { how, lang, away, back } of saves)
test(`a sales invoice saved while the database server is ${how} is refused whole and saved once it is back (${lang})`, { skip, timeout: patient(300000) }, async (t) => {
  stockTheShop();
  const pg = await newBrowser();
  const { form, comp, cell, cellShows } = formsOn(pg);
  await pg.goto(program.url);
  await comp('MainForm', 'btnLogin').waitFor();
  if (lang === 'ar') {
    await comp('MainForm', 'UniSpeedButton1').click();
    await pg.waitForFunction(() => document.documentElement.dir === 'rtl');
    await comp('MainForm', 'btnLogin').waitFor();
  }
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await typeLogin(pg);
  await form('SecLogin').waitFor({ state: 'detached', timeout: patient(30000) });
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
  if (lang === 'ar') t.after(englishAgain);
  await openSalesInvoice(pg);
  await typeLine(pg, 0, '6220002');
  await cell('SalesInvoice', 0, 'Qty').click();
  await pg.keyboard.type('3');
  await pg.keyboard.press('Enter');
  await cellShows('SalesInvoice', 0, 'Qty', '3');

  const stored = () => psql("SELECT (SELECT count(*) FROM Trans_a WHERE Trans_type = 7) || ':' || " +
    "(SELECT count(*) FROM Trans_b WHERE Trans_type = 7) || ':' || " +
    "(SELECT round(Qty_out) FROM Items_stock WHERE Item_id = 'B1')");
  const before = stored().split(':').map(Number);
  away();
  let refused;
  try {
    refused = await timed(async () => {
      await pg.keyboard.press('F12');
      return answersOf(pg);
    });
  } finally {
    back();
  }
  assert.equal(refused.value.length, 1, `one box: ${refused.value.join(' | ')}`);
  assert.match(refused.value[0], silent[lang]);
  assert.ok(refused.ms < promptly, `the save was answered in ${refused.ms} ms`);
  // The screen is as it was: the typed line is still there, unsaved, and nothing was stored.
  assert.equal(await cell('SalesInvoice', 0, 'Item_id').textContent(), 'B1');
  assert.equal(await cell('SalesInvoice', 0, 'Qty').textContent(), '3');
  assert.deepEqual(stored().split(':').map(Number), before);

  await pg.keyboard.press('F12');
  await netShows(pg, '15.00');
  // The invoice's header was kept when its line was begun; the line and its stock now.
  assert.deepEqual(stored().split(':').map(Number), [before[0], before[1] + 1, before[2] + 3]);
  assert.equal(psql("SELECT Item_id || ':' || round(Qty) || ':' || Net_cost FROM Trans_b b JOIN Trans_a a " +
    'USING (Store_id, Trans_type, Trans_id) WHERE a.Trans_type = 7 ORDER BY a.Trans_id DESC LIMIT 1'), 'B1:3:15.0000');
  execFileSync(join(root, process.env.KESTRUM_BUILD_DIR ?? 'build', 'kestrum_books_check'),
    [`host=127.0.0.1 port=${cluster.port} user=kestrum dbname=pharmacy`], { encoding: 'utf8' });
});

// This computer's language back to English for the sessions that follow, whatever a test
// left it in.
async function englishAgain() {
  const pg = await newBrowser();
  const { comp } = formsOn(pg);
  await pg.goto(program.url);
  await comp('MainForm', 'btnLogin').waitFor();
  if (await pg.evaluate(() => document.documentElement.dir) !== 'rtl') return;
  await comp('MainForm', 'UniSpeedButton1').click();
  await pg.waitForFunction(() => document.documentElement.dir === 'ltr');
}
