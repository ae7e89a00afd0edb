// The main form's top bar and button row stay in reach while screens are open, and a screen a
// person opened stays in sight: pressing the row (a panel, Reports) or an Options window's OK
// never brings the main form over it. Looked at as a person sees it: what lies under the
// pointer where they would click or read.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, logInAsNewAdministrator, logInAgainInArabic } from './harness.mjs';

let program, browser, page;
let form, comp;

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp } = formsOn(page));
  await page.setViewportSize({ width: 1024, height: 768 });
  await logInAsNewAdministrator(page, program);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

// The name of the form whose drawing lies under the middle of an element (what a click there
// would reach), and whether it is that element itself.
async function under(locator) {
  return locator.evaluate((el) => {
    const r = el.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + Math.min(r.height / 2, 10));
    return { form: hit?.closest('.k-form')?.dataset.formName ?? '', self: !!hit && el.contains(hit) };
  });
}

// Every button of the row can be pressed: nothing lies over it.
async function rowInReach() {
  const names = await comp('MainForm', 'PF1').locator(':scope .k-button').evaluateAll((bs) =>
    bs.filter((b) => b.offsetParent !== null).map((b) => b.dataset.name));
  assert.ok(names.includes('btnReports'), `the row shows Reports: ${names}`);
  for (const n of names) assert.deepEqual(await under(comp('MainForm', n)), { form: 'MainForm', self: true }, `${n} in reach`);
}

// The sales invoice's caption panel (its top) is what shows there: the window is in sight.
async function invoiceInSight() {
  const top = form('SalesInvoice').locator('.k-form-body');
  assert.equal((await under(top)).form, 'SalesInvoice', 'the sales invoice is in sight');
}

for (const lang of ['en', 'ar']) {
  test(`open screens stay in sight and the main form's row in reach (${lang})`, async () => {
    if (lang === 'ar') await logInAgainInArabic(page);
    await page.setViewportSize({ width: 1024, height: 768 });
    await comp('MainForm', 'btnSales').click();
    await comp('MainForm', 'btnSalesInvoice').click();
    await form('SalesInvoice').waitFor();

    // The window lies below the row, at every size.
    for (const size of [{ width: 1024, height: 768 }, { width: 768, height: 1024 }, { width: 1280, height: 800 }]) {
      await page.setViewportSize(size);
      await page.waitForTimeout(150);
      const [row, win] = await Promise.all([comp('MainForm', 'PF1').boundingBox(), form('SalesInvoice').boundingBox()]);
      assert.ok(win.y >= row.y + row.height - 1, `${size.width}: the window (top ${win.y}) below the row (bottom ${row.y + row.height})`);
      await rowInReach();
      await invoiceInSight();
    }
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.waitForTimeout(150);

    // A panel of the row drops down over the window and can be used; a press elsewhere on the
    // main form puts it back, and the window is in sight again.
    await comp('MainForm', 'btnPurchases').click();
    assert.deepEqual(await under(comp('MainForm', 'btnPurchaseInvoice')), { form: 'MainForm', self: true });
    await comp('MainForm', 'xFirmName').click();
    await invoiceInSight();
    await comp('MainForm', 'pnlTop').click({ position: { x: 5, y: 5 } });
    await invoiceInSight();

    // Reports is reached with the invoice open; closing the reports leaves the invoice.
    await comp('MainForm', 'btnReports').click();
    await form('RepGenric').waitFor();
    await form('RepGenric').locator('.k-titlebar .k-close').click();
    await form('RepGenric').waitFor({ state: 'detached' });
    await invoiceInSight();

    // Options' OK: the window that was open is still in sight.
    await comp('MainForm', 'btnTools').click();
    await comp('MainForm', 'btnOptions').click();
    await form('GeneralOptions').waitFor();
    await comp('GeneralOptions', 'btnOk').click();
    await form('GeneralOptions').waitFor({ state: 'detached' });
    await invoiceInSight();
    await rowInReach();

    await form('SalesInvoice').locator('.k-titlebar .k-close').click();
    await form('SalesInvoice').waitFor({ state: 'detached' });
  });
}
