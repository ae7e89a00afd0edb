// The real program in headless Chromium, from a fresh program folder: the first
// administrator's login, a new user with screen rights, and the language switch.
// The tests run in order and build on each other (one database for the whole file).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { startProgramPage, formsOn, patient } from './harness.mjs';

let program, browser, page;
let form, comp, input, takeMessage;
const refusalsSeen = [];

const mainComp = (name) => comp('MainForm', name);

// Runs SQL on the program's database (the fresh installation's default file).
function sql(statement) {
  const file = join(program.dir, 'files', 'Kestrum.db');
  assert.ok(existsSync(file), 'the first session created the database');
  execFileSync('sqlite3', [file, statement]);
}

// Types name and password into the login dialog and presses Enter there, as users do.
async function typeLogin(name, password) {
  await form('SecLogin').waitFor();
  await input('SecLogin', 'XUserName').fill(name);
  await input('SecLogin', 'XPassword').fill(password);
  await input('SecLogin', 'XPassword').press('Enter');
}

async function openToolsButton(name) {
  await mainComp('btnTools').click();
  await mainComp(name).waitFor({ state: 'visible' });
  await mainComp(name).click();
}

// What the program refused since the last call: refusal lines of the server log, the
// notices the page showed for them, and (the program runs with its debug lines on) events
// the page sent for a form it had been told was closed.
let logRefusalsReported = 0;
function newRefusals() {
  const lines = program.log().split('\n').filter((l) => /: refused |closed a moment ago/.test(l));
  const fresh = lines.slice(logRefusalsReported);
  logRefusalsReported = lines.length;
  return [...fresh, ...refusalsSeen.splice(0)];
}

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage } = formsOn(page));
  page.on('console', (m) => {
    if (m.text().includes('kestrum: refused')) refusalsSeen.push(m.text());
  });
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

test('a fresh installation has its default database once the program listens, before any browser', async () => {
  assert.ok(existsSync(join(program.dir, 'files', 'Kestrum.db')), 'files/Kestrum.db made at start');
});

test('the first administrator of a new database sets the password, chooses a store and sees the panels', async () => {
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(program.url);
  await form('MainForm').waitFor();
  // Nobody is logged in: no panels, no store.
  assert.equal(await mainComp('PF1').isVisible(), false);
  assert.equal(await mainComp('btnCurrStore').isVisible(), false);

  // The new database has no store: the first one, and the administrator may work in it.
  sql("INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
      'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
      // and the daily backup switched on: the first login of the day writes it.
      "UPDATE Settings SET Setting_value = 'True' WHERE Setting_name = 'DoBackup';");

  await mainComp('btnLogin').click();
  await typeLogin('Admin', 'First-Pass-1');
  assert.match(await takeMessage(), /has no password yet/);
  await comp('SecLogin', 'XConfirm').waitFor({ state: 'visible' });
  // A confirmation that differs is refused and the dialog stays.
  await input('SecLogin', 'XConfirm').fill('Other-Pass');
  await input('SecLogin', 'XConfirm').press('Enter');
  assert.equal(await takeMessage(), 'The two passwords differ.');
  await input('SecLogin', 'XPassword').fill('First-Pass-1');
  await input('SecLogin', 'XConfirm').fill('First-Pass-1');
  await input('SecLogin', 'XConfirm').press('Enter');
  await form('SecLogin').waitFor({ state: 'detached' });

  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="MainForm"] [data-name="xLogedin"]')?.textContent === 'Employee logged in :Admin');
  // The first login of the day wrote the backup and says so.
  assert.match(await takeMessage(), /^Today's backup was written: .*\/BackUp\/\d{6}\.bak$/);
  // The store picker lists the stores the administrator may use.
  const picker = form('UniFormSelectStore');
  await picker.waitFor();
  const row = comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]');
  await row.waitFor();
  assert.match(await row.textContent(), /Main store/);
  assert.equal(await comp('UniFormSelectStore', 'GridStores').locator('.k-tr').count(), 1);
  await row.dblclick();
  await picker.waitFor({ state: 'detached' });
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="MainForm"] [data-name="btnCurrStore"]')?.textContent.includes('Main store'));

  const backups = readdirSync(join(program.dir, 'files', 'BackUp'));
  assert.equal(backups.length, 1);
  assert.match(backups[0], /^\d{6}\.bak$/);

  // The panel buttons, and a panel with its buttons.
  assert.equal(await mainComp('PF1').isVisible(), true);
  await mainComp('btnTools').click();
  await mainComp('btnUsers').waitFor({ state: 'visible' });
  for (const b of ['btnUsers', 'btnOptions', 'btnChangeUser', 'btnAbout'])
    assert.equal(await mainComp(b).isVisible(), true, `${b} on the Tools panel`);
  await mainComp('btnSetupData').click();
  await mainComp('btnStoresAllowed').waitFor({ state: 'visible' });
  await mainComp('btnUsers').waitFor({ state: 'hidden' });

  // Closing the login and the picker left no event behind for a form already gone.
  assert.deepEqual(newRefusals(), []);
  assert.equal(await page.locator('#k-toast').isVisible(), false);
  assert.deepEqual(errors, []);
});

test('a user created with screen rights logs in and is refused a screen without the right', async () => {
  // The administrator may open the options screen.
  await openToolsButton('btnOptions');
  await form('GeneralOptions').waitFor();
  await comp('GeneralOptions', 'btnCancel').click();
  await form('GeneralOptions').waitFor({ state: 'detached' });

  await openToolsButton('btnUsers');
  await form('GroupsUsersSec').waitFor();
  // The tree starts on the administrators' group: the new user goes there.
  await comp('GroupsUsersSec', 'btnAddUser').click();
  const editor = 'UserDetails';
  await form(editor).waitFor();
  await input(editor, 'xUser_name').fill('clerk');
  await input(editor, 'xUser_pass').fill('Clerk-Pass-2');
  await input(editor, 'xpass').fill('Clerk-Pass-2');
  // A new user starts with every right; "Operate All" twice takes the Open right of every
  // screen away, and the user gets it back on the groups and users screen only.
  const grid = comp(editor, 'grdScreens');
  await grid.locator('.k-tr').first().waitFor();
  const openRights = () =>
    grid.locator('.k-tr').evaluateAll((rows) =>
      Object.fromEntries(rows.map((r) => [
        r.querySelector('[data-field="FormNameE"]').textContent,
        r.querySelector('[data-field="CanOperate"] .k-check').classList.contains('k-on'),
      ])));
  const until = async (want) => {
    for (let i = 0; i < patient(100) && !want(await openRights()); i++) await sleep(100);
    return openRights();
  };
  assert.ok(Object.values(await openRights()).every(Boolean));
  await comp(editor, 'chkOperateAll').click();
  await comp(editor, 'chkOperateAll').click();
  await until((r) => !Object.values(r).some(Boolean));
  await grid.locator('.k-tr').filter({ hasText: 'Group_Sec' }).locator('[data-field="CanOperate"] .k-check').click();
  const given = await until((r) => r.Group_Sec);
  // The grid lists every screen key (the reports' too); only Group_Sec keeps its Open right.
  assert.deepEqual(Object.keys(given).filter((k) => given[k]), ['Group_Sec']);
  for (const key of ['Stores Allowed for users', 'Settings_General', 'Group_Details', 'User_Details'])
    assert.equal(given[key], false, key);
  await comp(editor, 'btnSave').click();
  await form(editor).waitFor({ state: 'detached' });
  await comp('GroupsUsersSec', 'btnClose').click();
  await form('GroupsUsersSec').waitFor({ state: 'detached' });

  // The administrator leaves; the new user logs in with the password just given.
  await openToolsButton('btnChangeUser');
  await typeLogin('clerk', 'Clerk-Pass-2');
  await form('SecLogin').waitFor({ state: 'detached' });
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="MainForm"] [data-name="xLogedin"]')?.textContent === 'Employee logged in :clerk');
  // No store is allowed to this user yet: the login says so and where it is set up.
  assert.match(await takeMessage(), /^No store is allowed for this user yet\./);

  // A screen without the Open right is refused with the reason.
  await mainComp('btnSetupData').click();
  await mainComp('btnStoresAllowed').click();
  assert.equal(await takeMessage(), 'You do not have permission to do this task');
  assert.equal(await form('StoresAllowed').count(), 0);
  // The options screen does not open either.
  await openToolsButton('btnOptions');
  await sleep(500);
  assert.equal(await form('GeneralOptions').count(), 0);
  // A screen the user was given opens.
  await openToolsButton('btnUsers');
  await form('GroupsUsersSec').waitFor();
  await comp('GroupsUsersSec', 'btnClose').click();
  await form('GroupsUsersSec').waitFor({ state: 'detached' });
  assert.deepEqual(newRefusals(), []);
});

test('the language button starts the session again in Arabic, mirrored', async () => {
  assert.equal(await page.evaluate(() => document.documentElement.dir), 'ltr');
  await mainComp('UniSpeedButton1').click();
  await page.waitForFunction(() => document.documentElement.dir === 'rtl');
  await form('MainForm').waitFor();
  assert.equal(await form('MainForm').getAttribute('dir'), 'rtl');
  assert.equal(await mainComp('xappName').textContent(), 'نظام ادارة الصيدليات');
  assert.equal(await mainComp('btnLogin').textContent(), 'دخول ');
  // A new session: nobody is logged in any more.
  assert.equal(await mainComp('PF1').isVisible(), false);
  // Mirrored: the language button, first in the top bar, is now at the right.
  const lang = await mainComp('UniSpeedButton1').boundingBox();
  const login = await mainComp('btnLogin').boundingBox();
  assert.ok(lang.x > login.x, 'the top bar runs from the right');

  // The choice is kept for this browser: a reload stays Arabic.
  await page.reload();
  await form('MainForm').waitFor();
  await page.waitForFunction(() => document.documentElement.dir === 'rtl');
  assert.deepEqual(newRefusals(), []);
});
