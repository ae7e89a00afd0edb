// A pharmacy on PostgreSQL whose database server goes away for a while, stopped or paused
// (there but answering nothing): a new browser's page comes within seconds, and every login
// tried meanwhile (the Log in button, or a name and password typed and Enter, in a login
// opened before or after the server went away) is answered within seconds in the session's
// language that the database cannot be reached. Once the server is back the same login goes
// through. Runs a PostgreSQL cluster of its own, which it stops, pauses and starts again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { root, startProgramPage, startBrowser, formsOn } from './harness.mjs';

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
const promptly = 6000;
const pageComes = 8000;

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

function stopCluster() {
  asPostgres([join(pgBin, 'pg_ctl'), '-D', join(cluster.dir, 'data'), '-m', 'fast', '-w', 'stop']);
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
  await form(wizard).waitFor({ state: 'detached', timeout: 60000 });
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
  pg.setDefaultTimeout(15000);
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
test(`while the database server is ${how} every login is answered within seconds, in the session's language`, { skip, timeout: 240000 }, async () => {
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
        await comp('MainForm', 'btnLogin').waitFor({ timeout: 30000 });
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
  await form('SecLogin').waitFor({ state: 'detached', timeout: 15000 });
  await pg.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="MainForm"] [data-name="xLogedin"]')?.textContent === 'Employee logged in :Admin');
  assert.ok(await comp('MainForm', 'PF1').isVisible());
});
