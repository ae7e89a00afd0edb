// The master lists as a pharmacist keeps them, in the real program: customer classes with
// their discount, sales representatives, drivers, the lowest-cost list, the terminals, and the
// names of groups and zones refusing what no box takes, each opened from the Setup Data
// panel. One database for the file; the tests run in order (the first one
// logs the administrator in).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, logInAsNewAdministrator, sqlite, untilStored } from './harness.mjs';

let program, browser, page;
let form, comp, input, takeMessage, answer, answerPrompt;

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage, answer, answerPrompt } = formsOn(page));
  await logInAsNewAdministrator(page, program);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

async function openSetupScreen(button, name) {
  await comp('MainForm', 'btnSetupData').click();
  await comp('MainForm', button).waitFor({ state: 'visible' });
  await comp('MainForm', button).click();
  await form(name).waitFor();
}

async function closeScreen(name) {
  await comp(name, 'btnClose').click();
  await form(name).waitFor({ state: 'detached' });
}

// Waits until a button of a form is enabled (or disabled): the screen's state after an event.
async function buttonEnabled(formName, name, enabled = true) {
  await page.waitForFunction(([f, n, on]) => {
    const b = document.querySelector(`.k-form[data-form-name="${f}"] [data-name="${n}"]`);
    return b && b.disabled === !on;
  }, [formName, name, enabled]);
}

// Waits until an edit of a form shows a text: the prompt closes before the server's answer
// to it has arrived.
async function inputShows(formName, name, text) {
  await page.waitForFunction(([f, n, t]) => {
    const i = document.querySelector(`.k-form[data-form-name="${f}"] [data-name="${n}"] input`);
    return i && i.value === t;
  }, [formName, name, text]);
}

// Types a new row into the classes grid: its English name and discount, then Enter.
async function typeClass(name, disc) {
  // The new row is typed into once the server's answer shows it: before that the current
  // row is still the one saved last.
  const rows = '.k-form[data-form-name="CustClasses"] [data-name="G"] .k-tr';
  const before = await page.locator(rows).count();
  await comp('CustClasses', 'btnAdd').click();
  await page.waitForFunction(([sel, n]) => document.querySelectorAll(sel).length > n, [rows, before]);
  const row = comp('CustClasses', 'G').locator('.k-tr.k-current');
  await row.locator('[data-field="Name_e"]').click();
  await page.keyboard.type(name);
  await page.keyboard.press('Tab');
  await page.keyboard.type(disc);
  await page.keyboard.press('Enter');
}

test('a customer class of 10 % is kept and 100.0001 % is refused', async () => {
  await openSetupScreen('btnCustClasses', 'CustClasses');
  await typeClass('Retail', '10');
  await comp('CustClasses', 'G').locator('.k-tr', { hasText: 'Retail' }).waitFor();
  await typeClass('Over', '100.0001');
  assert.equal(await takeMessage(), 'Incorrect discount value.');
  await comp('CustClasses', 'btnCancel').click();
  await comp('CustClasses', 'G').locator('.k-tr', { hasText: 'Over' }).waitFor({ state: 'detached' });
  assert.equal(sqlite(program, "SELECT Class_id || '|' || Name_a || '|' || Name_e || '|' || Disc FROM Cust_class"),
    '1|Retail|Retail|10.0');
  await closeScreen('CustClasses');
});

test('a representative is added, found by a name ending in *, and one named on a sale stays', async () => {
  sqlite(program, "INSERT INTO Commissary (Comm_id, Comm_name) VALUES (7, 'Mona Saleh');" +
    'INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, Comm_id) VALUES (1, 7, 1, 20240105, 7);');
  await openSetupScreen('btnCommissary', 'CommEdit');
  await input('CommEdit', 'xComm_name').fill('Hassan Ali');
  await input('CommEdit', 'xAmount').fill('5000');
  await input('CommEdit', 'xRate').fill('5');
  await comp('CommEdit', 'xDeal_type').locator('.k-side').click();
  await page.locator('.k-droplist .k-option', { hasText: 'Profit' }).click();
  await comp('CommEdit', 'btnSave').click();
  await buttonEnabled('CommEdit', 'btnSave', false);
  assert.equal(sqlite(program, "SELECT Comm_id || '|' || Amount || '|' || Rate || '|' || Deal_type FROM Commissary WHERE Comm_name = 'Hassan Ali'"),
    '8|5000.0|5.0|2');

  await comp('CommEdit', 'btnFirst').click();
  await comp('CommEdit', 'btnGoto').click();
  await answerPrompt('Hass*');
  await inputShows('CommEdit', 'xComm_id', '8');
  assert.equal(await input('CommEdit', 'xComm_name').inputValue(), 'Hassan Ali');

  await comp('CommEdit', 'btnGoto').click();
  await answerPrompt('Mona Saleh');
  await inputShows('CommEdit', 'xComm_id', '7');
  await comp('CommEdit', 'btnDel').click();
  assert.equal(
    await takeMessage(),
    "Can't delete this record because it is currently deployed. It is used by the documents (invoices, returns, transfers, bookings).",
  );
  assert.equal(sqlite(program, 'SELECT COUNT(*) FROM Commissary WHERE Comm_id = 7'), '1');
  await closeScreen('CommEdit');
});

test('a driver is added with remarks and an unused one is deleted without a question', async () => {
  await openSetupScreen('btnDrivers', 'DriverEdit');
  await input('DriverEdit', 'xDriver_name').fill('Karim Adel');
  await comp('DriverEdit', 'xRemarks').fill('Night deliveries');
  await comp('DriverEdit', 'btnSave').click();
  await buttonEnabled('DriverEdit', 'btnSave', false);
  await comp('DriverEdit', 'btnAdd').click();
  // The new row is on screen (Add greyed) before the name is typed into it.
  await buttonEnabled('DriverEdit', 'btnAdd', false);
  await input('DriverEdit', 'xDriver_name').fill('Temporary');
  await comp('DriverEdit', 'btnSave').click();
  await buttonEnabled('DriverEdit', 'btnSave', false);
  assert.equal(await input('DriverEdit', 'xDriver_id').inputValue(), '2');
  await comp('DriverEdit', 'btnDel').click();
  // Gone at once, without a question: the screen shows the driver before it.
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="DriverEdit"] [data-name="xDriver_id"] input')?.value === '1');
  assert.equal(await page.locator('.k-dialog').count(), 0, 'no question');
  assert.equal(sqlite(program, "SELECT Driver_id || '|' || Driver_name || '|' || Remarks FROM Drivers"), '1|Karim Adel|Night deliveries');
  await closeScreen('DriverEdit');
});

test('the lowest cost of an item is recorded and an unknown item is refused', async () => {
  sqlite(program, "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('PAN500', 'بانادول', 'Panadol', 1);");
  await openSetupScreen('btnLowItemCost', 'LowestItemCost');
  await comp('LowestItemCost', 'btnAdd_db_').click();
  await input('LowestItemCost', 'xItem_id').fill('NOPE');
  await input('LowestItemCost', 'xCost').fill('2.25');
  await comp('LowestItemCost', 'btnSave_db_').click();
  assert.equal(await takeMessage(), 'Invalid Item No.');
  await input('LowestItemCost', 'xItem_id').fill('PAN500');
  await input('LowestItemCost', 'xPrice').fill('3.5');
  await comp('LowestItemCost', 'btnSave_db_').click();
  await page.waitForFunction(() => document.querySelector('[data-name="xItemName"] input')?.value === 'Panadol');
  await untilStored(page, program, "SELECT Trans_ID || '|' || Item_id || '|' || Cost || '|' || Price FROM LowestItemCost",
    '1|PAN500|2.25|3.5');
  await closeScreen('LowestItemCost');
});

test('a terminal typed in is deleted after its question, and one a till voucher names is refused', async () => {
  sqlite(program, "INSERT INTO POS (POS_id, POS_name) VALUES (6, 'Back till');" +
    'INSERT INTO POS_Vouchers (POS_id, Store_id, Trans_type, Trans_id) VALUES (6, 1, 1, 1);');
  await openSetupScreen('btnPOSEdit', 'POSEdit');
  // The screen opens on a new row: the name is typed and saved by keyboard.
  await input('POSEdit', 'xPOS_name').click();
  await page.keyboard.type('Front till');
  await comp('POSEdit', 'btnSave').focus();
  await page.keyboard.press('Enter');
  await buttonEnabled('POSEdit', 'btnSave', false);
  await untilStored(page, program, "SELECT POS_id || '|' || POS_name FROM POS WHERE POS_name = 'Front till'", '7|Front till');

  await comp('POSEdit', 'btnDel').focus();
  await page.keyboard.press('Enter');
  assert.equal(await answer('Yes'), 'Attempt to delete point of sale number (7): Front till');
  await untilStored(page, program, 'SELECT COUNT(*) FROM POS WHERE POS_id = 7', '0');

  await comp('POSEdit', 'btnGoto').click();
  await page.locator('.k-menu').waitFor();
  await page.locator('.k-menu').getByText('ID').click();
  await answerPrompt('6');
  await inputShows('POSEdit', 'xPOS_id', '6');
  await comp('POSEdit', 'btnDel').click();
  assert.equal(await takeMessage(),
    "Can't delete this record because it is already deployed. It is used by the terminal vouchers.");
  assert.equal(sqlite(program, 'SELECT COUNT(*) FROM POS WHERE POS_id = 6'), '1');
  await closeScreen('POSEdit');
});

// Texts no box takes, typed as a person types them (a pasted noncharacter, a control
// character): the groups' name box refuses one and OK then stores nothing until it is mended
// or given up by Escape; the zones' name question refuses one in words and asks again.
test('a group name with a noncharacter is refused and OK stores nothing until Escape gives it up', async () => {
  await openSetupScreen('btnGroups', 'GroupTree');
  const groups = sqlite(program, 'SELECT count(*) FROM IGroups');
  await comp('GroupTree', 'btnRoot').click();
  await input('GroupTree', 'xS1').click();
  await page.keyboard.type('مستلزمات');
  await page.keyboard.press('Tab');
  await page.keyboard.type('Zq');
  await page.keyboard.insertText('\uFFFE');
  await page.keyboard.press('Tab');
  assert.equal(await takeMessage(),
    "English Group name: takes no control characters or noncharacters (U+FFFE). ('Zq\uFFFE')");
  await comp('GroupTree', 'btnOk').click();
  assert.equal(await takeMessage(),
    "English Group name still shows 'Zq\uFFFE', which was refused: type a value it takes, or press Escape to give up the change.");
  assert.equal(sqlite(program, 'SELECT count(*) FROM IGroups'), groups);

  // Escape in the box gives the typing up; the mended name is stored.
  await input('GroupTree', 'xS2').click();
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => {
    const i = document.querySelector('.k-form[data-form-name="GroupTree"] [data-name="xS2"] input');
    return i && i.value === '';
  });
  await page.keyboard.type('Supplies');
  await comp('GroupTree', 'btnOk').click();
  await comp('GroupTree', 'Tree').locator('.k-node', { hasText: 'Supplies' }).waitFor();
  assert.equal(sqlite(program, "SELECT Group_name || '|' || Group_name_e FROM IGroups WHERE Group_name_e = 'Supplies'"),
    'مستلزمات|Supplies');
  await closeScreen('GroupTree');
});

test('the zone name question refuses a noncharacter and a control character and asks again', async () => {
  await openSetupScreen('btnAreas', 'AreaTree');
  const zones = sqlite(program, 'SELECT count(*) FROM Areas');
  await comp('AreaTree', 'btnRoot').click();
  const prompt = page.locator('.k-dialog-prompt');
  const box = prompt.locator('input.k-dialog-input');
  for (const [bad, said] of [['\uFFFE', 'U+FFFE'], ['\u0001', 'U+0001']]) {
    await box.waitFor();
    await box.click();
    await page.keyboard.press('Control+A');
    await page.keyboard.type('Giza');
    await page.keyboard.insertText(bad);
    await page.keyboard.press('Enter');
    // The refusal comes over the question, which opens again beneath it when it is answered.
    const refusal = page.locator('.k-dialog:not(.k-dialog-prompt)');
    await refusal.waitFor();
    assert.ok((await refusal.locator('.k-dialog-text').textContent())
      .startsWith(`Name: takes no control characters or noncharacters (${said}).`));
    await refusal.locator('button').first().click();
    await refusal.waitFor({ state: 'detached' });
    // Asked again, with the typing to mend.
    await box.waitFor();
    assert.equal(await box.inputValue(), 'Giza' + bad);
    assert.equal(sqlite(program, 'SELECT count(*) FROM Areas'), zones);
  }
  await box.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type('Giza');
  await page.keyboard.press('Enter');
  await comp('AreaTree', 'Tree').locator('.k-node', { hasText: 'Giza' }).waitFor();
  assert.equal(sqlite(program, "SELECT count(*) FROM Areas WHERE Area_name = 'Giza'"), '1');
  await closeScreen('AreaTree');
});
