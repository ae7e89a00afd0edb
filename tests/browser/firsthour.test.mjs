// The first hour of a new installation in headless Chromium at 1280 x 800: names of the
// other script shown whole and in order in the header and in the users tree, a date picked
// with the calendar shown in the session's date format, and the calendar refusing a day
// that does not exist. The tests run in order on one database.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { startProgramPage, formsOn } from './harness.mjs';

let program, browser, page;
let form, comp, input, takeMessage;
const pageErrors = [];
const mainComp = (name) => comp('MainForm', name);

const longArabicFirm =
  'صيدلية النيل الكبرى للأدوية ومستحضرات التجميل والمستلزمات الطبية والعناية بالأم والطفل والأجهزة ' +
  'الطبية المنزلية - فرع مدينة نصر الجديدة بجوار المستشفى العام';

function sql(statement) {
  execFileSync('sqlite3', [join(program.dir, 'files', 'Kestrum.db'), statement]);
}

async function openToolsButton(name) {
  await mainComp('btnTools').click();
  await mainComp(name).waitFor({ state: 'visible' });
  await mainComp(name).click();
}

async function logInAdmin(first) {
  await mainComp('btnLogin').click();
  await form('SecLogin').waitFor();
  await input('SecLogin', 'XUserName').fill('Admin');
  await input('SecLogin', 'XPassword').fill('First-Pass-1');
  await input('SecLogin', 'XPassword').press('Enter');
  if (first) {
    await takeMessage();  // no password yet: choose one
    await input('SecLogin', 'XConfirm').fill('First-Pass-1');
    await input('SecLogin', 'XConfirm').press('Enter');
  }
  await form('SecLogin').waitFor({ state: 'detached' });
  await takeMessage();  // the new database has no store yet
}

// Where the characters of a text are drawn: the horizontal middle of the first character
// of each of the given pieces of the element's text, and the element's own box.
async function charPlaces(locator, pieces) {
  return locator.evaluate((el, wanted) => {
    const nodes = [];
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) nodes.push(n);
    const text = nodes.map((n) => n.data).join('');
    const at = (index) => {
      for (const n of nodes) {
        if (index < n.data.length) {
          const r = document.createRange();
          r.setStart(n, index);
          r.setEnd(n, index + 1);
          const b = r.getBoundingClientRect();
          return { left: b.left, right: b.right, middle: (b.left + b.right) / 2 };
        }
        index -= n.data.length;
      }
      return null;
    };
    const box = el.getBoundingClientRect();
    return {
      box: { left: box.left, right: box.right },
      places: Object.fromEntries(wanted.map((p) => [p, at(text.indexOf(p))])),
    };
  }, pieces);
}

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage } = formsOn(page));
  await page.setViewportSize({ width: 1280, height: 800 });
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  // The firm's name, and two users whose names are in the script of the other language.
  sql(`DELETE FROM Settings WHERE Setting_id = 100;
       INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID)
         VALUES (100, 'SetupData.FirmInfo.FirmName', '${longArabicFirm}', 0, 0);
       INSERT INTO secUsers (User_id, Parent_id, User_name, Features) VALUES (5, 1, '24h Night Shift', 0);
       INSERT INTO secUsers (User_id, Parent_id, User_name, Features) VALUES (6, 1, 'صيدلي أحمد', 0);`);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

test('a long Arabic firm name in the English header keeps its beginning in view', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  const header = mainComp('xFirmName');
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="MainForm"] [data-name="xFirmName"]')?.textContent.startsWith('صيدلية'));
  const { box, places } = await charPlaces(header, ['صيدلية']);
  const first = places['صيدلية'];
  assert.ok(await header.evaluate((el) => el.scrollWidth > el.clientWidth), 'the name is longer than its place');
  assert.ok(first.left >= box.left - 1 && first.right <= box.right + 1,
    `the first letter is drawn inside the header: ${JSON.stringify({ box, first })}`);
  await logInAdmin(true);
  assert.deepEqual(pageErrors, []);
});

test('an Arabic name in an English tree row stays after its number', async () => {
  await openToolsButton('btnUsers');
  await form('GroupsUsersSec').waitFor();
  const row = comp('GroupsUsersSec', 'Tree').locator('.k-node', { hasText: 'صيدلي أحمد' });
  const { places } = await charPlaces(row, ['6:', 'صيدلي']);
  assert.ok(places['6:'].middle < places['صيدلي'].middle,
    `"6:" on the left, before the name: ${JSON.stringify(places)}`);
  await comp('GroupsUsersSec', 'btnClose').click();
  await form('GroupsUsersSec').waitFor({ state: 'detached' });
});

test('a date picked with the calendar shows in the date format of the options; a day that does not exist is refused', async () => {
  sql("UPDATE Settings SET Setting_value = 'yyyy/mm/dd' WHERE Setting_id = 179;" +
      "UPDATE Settings SET Setting_value = '.' WHERE Setting_id = 180;");
  // The options are read again by the next login.
  await openToolsButton('btnChangeUser');
  await form('SecLogin').waitFor();
  await input('SecLogin', 'XUserName').fill('Admin');
  await input('SecLogin', 'XPassword').fill('First-Pass-1');
  await input('SecLogin', 'XPassword').press('Enter');
  await form('SecLogin').waitFor({ state: 'detached' });
  await takeMessage();

  await openToolsButton('btnUsers');
  await form('GroupsUsersSec').waitFor();
  await comp('GroupsUsersSec', 'Tree').locator('.k-node', { hasText: 'Admin' }).last().click();
  await comp('GroupsUsersSec', 'btnLog').click();
  await form('UserLog').waitFor();
  await comp('UserLog', 'xDateFrom').locator('.k-side').click();
  const cal = 'TUniFormCalendar';
  await form(cal).waitFor();
  const month = await input(cal, 'edtMonth').inputValue();
  const year = await input(cal, 'edtYear').inputValue();
  const names = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
    'October', 'November', 'December'];
  assert.equal(await comp(cal, 'lblMonthName').textContent(), names[Number(month) - 1]);

  // The 12th, then a day 40 typed over it: refused, and the 12th stays the chosen day.
  const twelfth = form(cal).locator('.k-button').filter({ hasText: /^12$/ });
  await twelfth.click();
  await page.waitForFunction(() => document.querySelector('.k-form[data-form-name="TUniFormCalendar"] [data-name="edtDay"] input')?.value === '12');
  await input(cal, 'edtDay').fill('40');
  assert.equal(await takeMessage(), 'This day does not exist in the chosen month.');
  await page.waitForFunction(() => document.querySelector('.k-form[data-form-name="TUniFormCalendar"] [data-name="edtDay"] input')?.value === '12');
  const framed = await form(cal).locator('.k-button').evaluateAll((buttons) =>
    buttons.filter((b) => b.style.backgroundColor !== '').map((b) => b.textContent.trim()));
  assert.deepEqual(framed, ['12'], 'the framed day is the one OK returns');
  await comp(cal, 'btnOk').click();
  await form(cal).waitFor({ state: 'detached' });
  const want = `${year}.${month.padStart(2, '0')}.12`;
  await page.waitForFunction((w) =>
    document.querySelector('.k-form[data-form-name="UserLog"] [data-name="xDateFrom"] input')?.value === w, want);
  // The visible way to clear it.
  await comp('UserLog', 'btnClearFrom').click();
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="UserLog"] [data-name="xDateFrom"] input')?.value === '');
  await comp('UserLog', 'btnOk').click();
  await form('UserLog').waitFor({ state: 'detached' });
  await comp('GroupsUsersSec', 'btnClose').click();
  await form('GroupsUsersSec').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});

test('an English name in an Arabic tree row keeps its own order and stays after its number', async () => {
  await mainComp('UniSpeedButton1').click();
  await page.waitForFunction(() => document.documentElement.dir === 'rtl');
  await form('MainForm').waitFor();
  await logInAdmin(false);
  await openToolsButton('btnUsers');
  await form('GroupsUsersSec').waitFor();
  const row = comp('GroupsUsersSec', 'Tree').locator('.k-node', { hasText: '24h Night Shift' });
  const { places } = await charPlaces(row, ['5:', '24h', 'Shift']);
  // Right to left: the number first, at the right; the name reads left to right after it.
  assert.ok(places['5:'].middle > places['24h'].middle, `"5:" at the right of the name: ${JSON.stringify(places)}`);
  assert.ok(places['24h'].middle < places.Shift.middle, `the name reads left to right: ${JSON.stringify(places)}`);
  await comp('GroupsUsersSec', 'btnClose').click();
  await form('GroupsUsersSec').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});
