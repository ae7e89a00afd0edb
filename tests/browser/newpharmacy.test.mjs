// A new pharmacy's first steps, from a fresh database and nothing typed into it by hand: the
// first administrator logs in, creates the first store, allows it to himself and chooses
// it, and the main form works in that store.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, firstAdminLogin, sqlite } from './harness.mjs';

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

async function openSetupScreen(button, name) {
  await comp('MainForm', 'btnSetupData').click();
  await comp('MainForm', button).waitFor({ state: 'visible' });
  await comp('MainForm', button).click();
  await form(name).waitFor();
}

test('the first administrator creates the first store, allows it and works in it', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  assert.match(await takeMessage(), /No store is set up yet/);

  await openSetupScreen('btnStores', 'StoreEdit');
  await input('StoreEdit', 'xStore_name').fill('الفرع الأول');
  await input('StoreEdit', 'xStore_nameE').fill('First branch');
  await comp('StoreEdit', 'btnSave').click();
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="StoreEdit"] [data-name="btnSave"]')?.disabled === true);
  assert.equal(await input('StoreEdit', 'xStore_id').inputValue(), '1');
  await comp('StoreEdit', 'btnClose').click();
  await form('StoreEdit').waitFor({ state: 'detached' });

  await openSetupScreen('btnStoresAllowed', 'StoresAllowed');
  await comp('StoresAllowed', 'grdUsers').getByRole('row', { name: 'Admin User', exact: true }).click();
  await comp('StoresAllowed', 'grdStores').locator('.k-tr', { hasText: 'First branch' }).click();
  await comp('StoresAllowed', 'btnAdd').click();
  await comp('StoresAllowed', 'grdStores').locator('.k-tr', { hasText: 'First branch' }).waitFor({ state: 'detached' });
  await comp('StoresAllowed', 'grdAllowed').locator('.k-tr').first().waitFor();
  await comp('StoresAllowed', 'btnClose').click();
  await form('StoresAllowed').waitFor({ state: 'detached' });

  await comp('MainForm', 'btnCurrStore').click();
  const row = comp('UniFormSelectStore', 'GridStores').locator('.k-tr', { hasText: 'First branch' });
  await row.dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="MainForm"] [data-name="btnCurrStore"]')?.textContent.includes('First branch'));
  assert.equal(sqlite(program, "SELECT Store_id || '|' || User_id FROM Stores_user"), '1|2');
});
