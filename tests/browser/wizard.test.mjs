// The real program with a data source that no longer opens: the server prints its setup
// key at start, the browser on the server computer gets the new-connection wizard, makes a
// new SQLite database through it and lands on the login of that database.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { startProgramPage, formsOn, patient } from './harness.mjs';

let program, browser, page;
let form, comp, input, takeMessage;

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage } = formsOn(page));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

test('the server prints a setup key at start', async () => {
  let m = null;
  for (let i = 0; i < patient(50) && !m; i++) {
    m = /Setup key \(to configure this server[^\n]*from another computer\): ([0-9a-f]{32})/.exec(program.log());
    if (!m) await sleep(100);
  }
  assert.ok(m, `no setup key in the server output:\n${program.log()}`);
});

test('a broken data source leads to the wizard, which makes a new database and hands over to the login', async () => {
  const files = join(program.dir, 'files');
  mkdirSync(files, { recursive: true });
  // The installation names a SQLite data source whose file is gone (the sessions' settings
  // file is "Kestrum.ini"; "kestrum.ini" holds the server's port).
  writeFileSync(join(files, 'Database.ini'), `[Lost]\nEngine=1\nDataPath=${files}/\n`);
  writeFileSync(join(program.dir, 'Kestrum.ini'), '[Connection]\nDataSource=Lost\n');
  // The default database the program made at start goes too: nothing usable is left.
  for (const f of ['Kestrum.db', 'Kestrum.db-wal', 'Kestrum.db-shm']) rmSync(join(files, f), { force: true });

  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(program.url);
  await form('MainForm').waitFor();
  const wizard = 'SelectNewConnectionForm';
  await form(wizard).waitFor();
  // No default database was made behind the wizard's back.
  assert.equal(existsSync(join(files, 'Kestrum.db')), false);
  assert.equal(await form('SecLogin').count(), 0);

  // Each caption of the wizard's boxes sits on the row of its edit, and the edits of a box
  // start at one edge: the server's user and password, and the old database's migration.
  const sameRow = async (pairs) => {
    const lefts = [];
    for (const [caption, edit] of pairs) {
      await comp(wizard, edit).waitFor({ state: 'visible' });
      const c = await comp(wizard, caption).boundingBox();
      const e = await comp(wizard, edit).boundingBox();
      assert.ok(Math.abs(c.y + c.height / 2 - (e.y + e.height / 2)) < 6, `${caption} on the row of ${edit}`);
      lefts.push(Math.round(e.x));
    }
    assert.equal(new Set(lefts).size, 1, `the edits start at one edge: ${lefts}`);
  };
  await comp(wizard, 'btnNext').click();
  await sameRow([['lbleUserName', 'eUserName'], ['lblePassword', 'ePassword']]);
  await comp(wizard, 'btnPrev').click();
  await input(wizard, 'RAccess').check();
  await comp(wizard, 'btnNext').click();
  await input(wizard, 'xNewDBName_A').waitFor({ state: 'visible' });
  await sameRow([['lblMigrationDBAccessName2', 'MigrationDBAccessName2'],
    ['lblMigrationAccessAdminPassword2', 'MigrationAccessAdminPassword2'], ['lblxNewDBName_A_2', 'xNewDBName_A_2']]);
  // A name typed with a blank is refused whole when the box is left, naming the box, and
  // stays as typed (no key is dropped); the keyboard is back in the box to mend it.
  await input(wizard, 'xNewDBName_A').click();
  await page.keyboard.type('Branch 2');
  assert.equal(await input(wizard, 'xNewDBName_A').inputValue(), 'Branch 2');
  await page.keyboard.press('Tab');
  assert.equal(await takeMessage(), "Database Name: takes Latin letters, digits, _ and - only, without spaces. ('Branch 2')");
  assert.equal(await input(wizard, 'xNewDBName_A').inputValue(), 'Branch 2');
  await page.waitForFunction(() => document.activeElement?.closest('[data-name="xNewDBName_A"]') !== null);
  // Finish with the refused name makes nothing.
  await comp(wizard, 'btnFinish').click();
  assert.equal(await takeMessage(),
    "Database Name still shows 'Branch 2', which was refused: type a value it takes, or press Escape to give up the change.");
  assert.equal(existsSync(join(files, 'Branch 2.db')), false);
  await input(wizard, 'xNewDBName_A').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('Branch');
  await comp(wizard, 'btnFinish').click();
  await form(wizard).waitFor({ state: 'detached' });

  assert.ok(existsSync(join(files, 'Branch.db')), 'the wizard made the database file');
  assert.match(readFileSync(join(program.dir, 'Kestrum.ini'), 'utf8'), /DataSource=Branch/);
  assert.match(readFileSync(join(files, 'Database.ini'), 'utf8'), /\[Branch\]/);

  // The session is connected: the firm line is filled and the login opens on the new database,
  // whose administrator sets the password at the first login.
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="MainForm"] [data-name="xFirmName2"]')?.textContent.startsWith('Firm name :'));
  await form('SecLogin').waitFor();
  await input('SecLogin', 'XUserName').fill('Admin');
  await input('SecLogin', 'XPassword').fill('Branch-Pass-1');
  await input('SecLogin', 'XPassword').press('Enter');
  assert.match(await takeMessage(), /has no password yet/);
  await comp('SecLogin', 'XConfirm').waitFor({ state: 'visible' });
  await input('SecLogin', 'XConfirm').fill('Branch-Pass-1');
  await input('SecLogin', 'XConfirm').press('Enter');
  await form('SecLogin').waitFor({ state: 'detached' });
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="MainForm"] [data-name="xLogedin"]')?.textContent === 'Employee logged in :Admin');
  // The new database has no store yet: the login says so and where stores are set up.
  assert.match(await takeMessage(), /^No store is set up yet\./);
  assert.deepEqual(errors, []);
});

test('once a database is configured a new browser session connects without the wizard', async () => {
  // Without the session cookie the next page is a session of its own.
  await browser.context.clearCookies();
  const other = await browser.context.newPage();
  try {
    await other.goto(program.url);
    await other.locator('.k-form[data-form-name="MainForm"] [data-name="btnLogin"]').waitFor();
    await sleep(500);
    assert.equal(await other.locator('.k-form[data-form-name="SelectNewConnectionForm"]').count(), 0);
    assert.equal(await other.locator('.k-dialog').count(), 0, await other.locator('.k-dialog').allTextContents().then(String));
    // It works on the new database: the password set there is the one that logs in.
    await other.locator('.k-form[data-form-name="MainForm"] [data-name="btnLogin"]').click();
    const login = (name) => other.locator(`.k-form[data-form-name="SecLogin"] [data-name="${name}"] input`);
    await login('XUserName').fill('Admin');
    await login('XPassword').fill('Branch-Pass-1');
    await login('XPassword').press('Enter');
    await other.waitForFunction(() =>
      document.querySelector('.k-form[data-form-name="MainForm"] [data-name="xLogedin"]')?.textContent === 'Employee logged in :Admin');
  } finally {
    await other.close();
  }
});
