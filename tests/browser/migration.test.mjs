// A pharmacy working on the default SQLite database moves to PostgreSQL by following the
// README's steps: stop the server, point DataSource at a name that does not exist, start
// it, migrate with the wizard, choose the new database; the administrator then logs in
// to the migrated database with the password of the old one and finds its store. The move of
// the pharmacy's thirty thousand items shows its progress while it runs; a first move cut off
// by a kill is done again under the same name, and its copy of the pharmacy is gone at the
// next start.
// Needs the throw-away PostgreSQL that scripts/test starts (KESTRUM_PG_DSN).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startProgram, startProgramPage, formsOn, patient } from './harness.mjs';

const dsn = process.env.KESTRUM_PG_DSN ?? '';
const skip = dsn ? false : 'KESTRUM_PG_DSN is not set: no PostgreSQL to migrate into (scripts/test starts one)';
// The server of the throw-away cluster as the wizard takes it, and its login.
const dsnValue = (key) => new RegExp(`(?:^|\\s)${key}=(\\S+)`).exec(dsn)?.[1] ?? '';
const database = `pharmacy_${process.pid}_${Date.now() % 100000}`;

let program, browser, page;
let form, comp, input, takeMessage;

before(async () => {
  if (skip) return;
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage } = formsOn(page));
});

after(async () => {
  await browser?.close();
  await program?.stop();
  if (skip) return;
  try {
    execFileSync('psql', [dsn, '-qc', `DROP DATABASE IF EXISTS "${database}"`], { stdio: 'ignore' });
  } catch {
    // psql missing: the throw-away cluster goes away with its folder anyway
  }
});

async function logIn(password) {
  await form('SecLogin').waitFor();
  await input('SecLogin', 'XUserName').fill('Admin');
  await input('SecLogin', 'XPassword').fill(password);
  await input('SecLogin', 'XPassword').press('Enter');
}

async function loggedInAs(name) {
  await page.waitForFunction((n) =>
    document.querySelector('.k-form[data-form-name="MainForm"] [data-name="xLogedin"]')?.textContent ===
      `Employee logged in :${n}`, name);
}

test('a running SQLite pharmacy is migrated into PostgreSQL as the README says', { skip }, async () => {
  const files = join(program.dir, 'files');
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));

  // The pharmacy at work: a store, and the administrator's password set at the first login.
  await page.goto(program.url);
  await form('MainForm').waitFor();
  execFileSync('sqlite3', [join(files, 'Kestrum.db'),
    "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الفرع الأول', 'First branch');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);']);
  await comp('MainForm', 'btnLogin').click();
  await logIn('Shop-Pass-1');
  assert.match(await takeMessage(), /has no password yet/);
  await input('SecLogin', 'XConfirm').fill('Shop-Pass-1');
  await input('SecLogin', 'XConfirm').press('Enter');
  await loggedInAs('Admin');
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  // 1. Stop the server. 2. Note DataSource and name one that does not exist.
  await program.stop({ keep: true });
  const ini = join(program.dir, 'Kestrum.ini');
  const settings = readFileSync(ini, 'utf8');
  assert.match(settings, /^DataSource=Kestrum$/m);
  writeFileSync(ini, settings.replace(/^DataSource=.*$/m, 'DataSource=Migrate'));

  // 3. Start it again; the browser on the server computer gets the wizard, which says why.
  program = await startProgram(program);
  await page.goto(program.url);
  const wizard = 'SelectNewConnectionForm';
  await form(wizard).waitFor();
  assert.match(await comp(wizard, 'lblOpenReason').textContent(),
    /^The database configured for this server cannot be used: /);

  // 4. PostgreSQL, its server and a login that may create databases. 5. The migration from
  // the SQLite file, confirmed with the administrator's password.
  const toMigration = async () => {
    assert.equal(await input(wizard, 'rSQLServer').isChecked(), true);
    await comp(wizard, 'btnNext').click();
    await input(wizard, 'CbSqlServersList').fill(`${dsnValue('host') || 'localhost'}:${dsnValue('port') || '5432'}`);
    await input(wizard, 'rbUserLogin').check();
    await input(wizard, 'eUserName').fill(dsnValue('user'));
    await comp(wizard, 'btnNext').click();
    await input(wizard, 'XDBDesc').fill('Pharmacy');
    await input(wizard, 'rbMigrationAccess').check();
    await input(wizard, 'MigrationDBAccessName').fill('Kestrum.db');
    await input(wizard, 'MigrationAccessAdminPassword').fill('Shop-Pass-1');
    await input(wizard, 'MigrationSQLDBName').fill(database);
  };
  await toMigration();
  // The pharmacy's items, enough for the move to take a while.
  execFileSync('sqlite3', [join(files, 'Kestrum.db'),
    "INSERT OR IGNORE INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box');" +
    'INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL ' +
    "SELECT i + 1 FROM n WHERE i < 30000) SELECT 'M' || i, 'صنف ' || i, 'Item ' || i, 1 FROM n;"]);

  // A first move is cut off as it copies its tables: the program is killed. Its copy of the
  // pharmacy is left in the files folder until the next start removes it; the name then
  // serves the move again.
  const copies = () => [files, join(files, 'Temp')].flatMap((d) => existsSync(d) ? readdirSync(d) : [])
    .filter((f) => f.includes('$$QVN$$'));
  await comp(wizard, 'btnFinish').click();
  await page.waitForFunction(() => [...document.querySelectorAll('.k-progress-box')]
    .some((b) => /Table \d+\/\d+ /.test(b.textContent)), null, { timeout: patient(60000), polling: 5 });
  await program.kill();
  assert.notDeepEqual(copies(), [], 'the cut move left its copy');
  program = await startProgram(program);
  assert.deepEqual(copies(), [], 'the start removed the copy');
  await page.goto(program.url);
  await form(wizard).waitFor();
  await toMigration();

  // 6. Finish; the move shows its progress, table by table, then the message says how the new
  // database comes into use.
  await comp(wizard, 'btnFinish').click();
  // Read as it shows: the window goes away as soon as the move ends.
  const shown = await page.waitForFunction(() => [...document.querySelectorAll('.k-progress-box')]
    .map((b) => b.textContent).find((t) => t.startsWith('Moving the data into the new database')),
  null, { timeout: patient(60000) });
  assert.match(await shown.jsonValue(), /Table \d+\/\d+ \w+: \d+ rows copied$/);
  await page.locator('.k-dialog').waitFor({ timeout: patient(120000) });
  assert.equal(await page.locator('.k-progress-box').count(), 0, 'the progress window closed');
  assert.equal(await takeMessage(), `Migration process completed\nTo work in the new database "${database}", ` +
    'choose it under "Choose Existed Database" and press "Finish".');

  // 7. Choose the new database; the server takes it and asks for the login.
  await input(wizard, 'rbExistedDB').check();
  await input(wizard, 'ExistingSQLDbName').fill(database);
  await input(wizard, 'ExistingSQLDbName').press('Tab');
  await comp(wizard, 'btnFinish').click();
  await form(wizard).waitFor({ state: 'detached' });
  assert.match(readFileSync(ini, 'utf8'), new RegExp(`^DataSource=${database}$`, 'm'));
  assert.match(readFileSync(join(files, 'Database.ini'), 'utf8'), new RegExp(`\\[${database}\\][^[]*Engine=2`));

  // The migrated administrator logs in with the old password and works in the old store.
  await logIn('Shop-Pass-1');
  await loggedInAs('Admin');
  const row = comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]');
  await row.waitFor();
  assert.match(await row.textContent(), /First branch/);
  assert.ok(existsSync(join(files, 'Kestrum.db')), 'the SQLite file stays as it was');
  assert.deepEqual(errors, []);
});
