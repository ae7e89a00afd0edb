import { startProgramPage, formsOn } from './harness.mjs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
const { program, browser, page } = await startProgramPage();
const { form, comp, input, takeMessage } = formsOn(page);
const out = process.env.SHOT_DIR ?? '/tmp';
try {
  await page.setViewportSize({ width: 1280, height: 800 });
  const file = join(program.dir, 'files', 'Kestrum.db');
  execFileSync('sqlite3', [file, "UPDATE Settings SET Setting_value = 'صيدلية النيل الكبرى للأدوية ومستحضرات التجميل والمستلزمات الطبية - فرع مدينة نصر الجديدة' WHERE Setting_id = 100;"]);
  await page.goto(program.url);
  await form('MainForm').waitFor();
  await page.screenshot({ path: `${out}/s1-main.png` });
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await page.screenshot({ path: `${out}/s2-login.png` });
  await input('SecLogin', 'XUserName').fill('Admin');
  await input('SecLogin', 'XPassword').fill('First-Pass-1');
  await input('SecLogin', 'XPassword').press('Enter');
  await takeMessage();
  await input('SecLogin', 'XConfirm').fill('First-Pass-1');
  await input('SecLogin', 'XConfirm').press('Enter');
  await form('SecLogin').waitFor({ state: 'detached' });
  await page.waitForTimeout(800);
  await page.screenshot({ path: `${out}/s3-afterlogin.png` });
  try { await takeMessage(); } catch {}
  await page.screenshot({ path: `${out}/s4-main-in.png` });
  await comp('MainForm', 'btnTools').click();
  await page.waitForTimeout(300);
  await page.screenshot({ path: `${out}/s5-tools.png` });
  await comp('MainForm', 'btnOptions').click();
  await form('GeneralOptions').waitFor();
  await page.waitForTimeout(300);
  await page.screenshot({ path: `${out}/s6-options.png` });
} finally {
  await browser.close();
  await program.stop();
}
