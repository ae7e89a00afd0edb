// The reports in headless Chromium, as a pharmacist uses them: the Reports button, the
// reports browser, a criteria screen with its pickers and calendar, and the PDF it shows.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { root, startProgramPage, formsOn, firstAdminLogin } from './harness.mjs';

let program, browser, page;
let form, comp, input, takeMessage;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

// The text of the PDF a report page shows.
async function reportText() {
  await form('FormUrlView').waitFor();
  const src = await comp('FormUrlView', 'URLFrame').locator('iframe').getAttribute('src');
  const reply = await page.request.get(new URL(src, program.url).href);
  assert.equal(reply.status(), 200);
  const dir = mkdtempSync(join(tmpdir(), 'kestrum-report-'));
  try {
    const pdf = join(dir, 'report.pdf');
    writeFileSync(pdf, await reply.body());
    return execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The month names the calendar shows in English.
const gregorianMonths = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October',
  'November', 'December'];
const hijriMonths = ['Muharram', 'Safar', 'Rabei 1st', 'Rabei 2nd', 'Jumada 1st', 'Jumada 2nd', 'Rajab', "Sha'ban", 'Ramadan',
  'Shawwal', 'Dul-Quida', 'Dul-Hija'];

// Picks a day in the calendar a date button opens, in the Gregorian or the Hijri calendar.
async function pickDate(button, { hijri, day, month, year }) {
  await comp('Rep402', button).click();
  const calendar = 'TUniFormCalendar';
  await form(calendar).waitFor();
  if (hijri) {
    await comp(calendar, 'G').locator('label', { hasText: 'Hijri' }).click();
    await page.waitForFunction(() =>
      document.querySelector('.k-form[data-form-name="TUniFormCalendar"] [data-name="edtYear"] input')?.value.startsWith('14'));
  }
  // The server answers the typed month by showing the whole date again; the day is typed
  // only once that answer is shown, so that it cannot write over the day.
  const names = hijri ? hijriMonths : gregorianMonths;
  await input(calendar, 'edtYear').fill(String(year));
  await input(calendar, 'edtMonth').fill(String(month).padStart(2, '0'));
  await page.waitForFunction((name) =>
    document.querySelector('.k-form[data-form-name="TUniFormCalendar"] [data-name="lblMonthName"]')?.textContent?.includes(name),
    names[month - 1]);
  await input(calendar, 'edtDay').fill(String(day).padStart(2, '0'));
  await comp(calendar, 'btnOk').click();
  await form(calendar).waitFor({ state: 'detached' });
}

test('a pharmacist prints the purchases and rejections of a store for a period picked in both calendars, then the areas and the commissaries', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  const db = join(program.dir, 'files', 'Kestrum.db');
  execFileSync('sqlite3', [db], { input: readFileSync(join(root, 'tests', 'reports', 'kit', 'fixture.sql')) });
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });

  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr', { hasText: 'North branch' }).dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  await comp('MainForm', 'btnReports').click();
  await form('RepGenric').waitFor();
  await comp('RepGenric', 'tv1').locator('.k-node', { hasText: 'Purchases && rejections' }).dblclick();
  await form('Rep402').waitFor();
  // The screen starts on the store the user works in; the picker changes it.
  assert.equal(await input('Rep402', 'F1').inputValue(), '4');
  await comp('Rep402', 'B1').click();
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr', { hasText: 'Main branch' }).dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
  assert.equal(await input('Rep402', 'F1').inputValue(), '1');
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="Rep402"] [data-name="StoreName"] input')?.value === 'Main branch');

  await comp('Rep402', 'C3').locator('input').check();
  // 10 Jumada al-Thani 1445 is late December 2023: before the first document.
  await pickDate('btnPickDate_a', { hijri: true, day: 10, month: 6, year: 1445 });
  await pickDate('btnPickDate_b', { hijri: false, day: 29, month: 2, year: 2024 });
  assert.equal(await input('Rep402', 'DateRange_a').inputValue(), '10-06-1445');
  assert.equal(await input('Rep402', 'DateRange_b').inputValue(), '29-02-2024');

  await comp('Rep402', 'btnOk').click();
  const text = await reportText();
  for (const expected of ['Purchases & rejections', 'Main branch', 'United Medicine Co.', "O'Neil Pharma", '9001', '9002', '9003', '2,740.75'])
    assert.ok(text.includes(expected), `${expected} in\n${text}`);
  assert.ok(!text.includes('9004'), 'the postponed invoice is left out');
  await comp('FormUrlView', 'btnClose').click();
  await form('FormUrlView').waitFor({ state: 'detached' });

  // An end left empty is refused and nothing is shown.
  await input('Rep402', 'DateRange_b').fill('');
  await comp('Rep402', 'btnOk').click();
  assert.equal(await takeMessage(), 'Please enter date or date range.');
  assert.equal(await form('FormUrlView').count(), 0);
  await comp('Rep402', 'btnCancel').click();
  await form('Rep402').waitFor({ state: 'detached' });

  // The master lists print straight from the browser, without criteria.
  for (const [entry, expected] of [['Areas', ['Zones & Cities', 'Cairo', 'Giza', 'Maadi']],
                                   ['Commissary list', ['Commissary list', 'Hassan Ali', 'Revenue', 'Mona Fathy']]]) {
    await comp('RepGenric', 'tv1').locator('.k-node', { hasText: entry }).first().dblclick();
    const list = await reportText();
    for (const t of expected) assert.ok(list.includes(t), `${t} in\n${list}`);
    await comp('FormUrlView', 'btnClose').click();
    await form('FormUrlView').waitFor({ state: 'detached' });
  }
  await comp('RepGenric', 'btnClose').click();
  await form('RepGenric').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
});
