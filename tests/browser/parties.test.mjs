// Vendors, customers, zones, banks, stores and terminals as a pharmacist keeps them, in the
// real program, each opened from the Setup Data panel: a customer with a zone picked by
// Space and a discount class, printed and sent a status e-mail (a local SMTP server takes
// it), and the stores' main-store box. One database for the file; the tests run in order.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startProgramPage, formsOn, logInAsNewAdministrator, sqlite, root, startSmtp } from './harness.mjs';

let program, browser, page, smtp;
let form, comp, input, takeMessage, answer, answerPrompt;
let mails;

before(async () => {
  ({ server: smtp, mails } = await startSmtp('Mail-Pass-9'));
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage, answer, answerPrompt } = formsOn(page));
  await logInAsNewAdministrator(page, program);
  // The shipped templates, as an installation has them.
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
});

after(async () => {
  await browser?.close();
  await program?.stop();
  smtp?.close();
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

async function buttonEnabled(formName, name, enabled = true) {
  await page.waitForFunction(([f, n, on]) => {
    const b = document.querySelector(`.k-form[data-form-name="${f}"] [data-name="${n}"]`);
    return b && b.disabled === !on;
  }, [formName, name, enabled]);
}

// The text of the PDF the report page shows; the page is closed.
async function reportText() {
  await form('FormUrlView').waitFor();
  const src = await comp('FormUrlView', 'URLFrame').locator('iframe').getAttribute('src');
  const reply = await page.request.get(new URL(src, program.url).href);
  assert.equal(reply.status(), 200);
  const dir = mkdtempSync(join(tmpdir(), 'kestrum-card-'));
  try {
    writeFileSync(join(dir, 'card.pdf'), await reply.body());
    return execFileSync('pdftotext', ['-layout', join(dir, 'card.pdf'), '-']).toString();
  } finally {
    rmSync(dir, { recursive: true, force: true });
    await comp('FormUrlView', 'btnClose').click();
    await form('FormUrlView').waitFor({ state: 'detached' });
  }
}

test('a customer gets a zone by Space and a discount class, prints a card and is sent a status e-mail', async () => {
  const setting = (id, value) =>
    `DELETE FROM Settings WHERE Setting_id = ${id};` +
    `INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES (${id}, 'Mail${id}', '${value}', 0, 0);`;
  sqlite(program, "INSERT INTO Areas (Area_id, Area_name, Parent_id) VALUES (1, 'Cairo', 0), (2, 'Giza', 0);" +
    "INSERT INTO Cust_class (Class_id, Name_a, Name_e, Disc) VALUES (1, 'تجزئة', 'Retail', 5);" +
    setting(260, 'True') + setting(261, 'pharmacy@example.test') + setting(262, 'Mail-Pass-9') +
    setting(263, '127.0.0.1') + setting(264, smtp.address().port) + setting(266, 'copy@example.test'));
  // The options are read again by the next login.
  await comp('MainForm', 'btnTools').click();
  await comp('MainForm', 'btnChangeUser').click();
  await form('SecLogin').waitFor();
  await input('SecLogin', 'XUserName').fill('Admin');
  await input('SecLogin', 'XPassword').fill('First-Pass-1');
  await input('SecLogin', 'XPassword').press('Enter');
  await form('SecLogin').waitFor({ state: 'detached' });
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  await openSetupScreen('btnCustomers', 'CustEdit');
  await input('CustEdit', 'xCust_name').fill('صيدلية الشفاء');
  await input('CustEdit', 'xCust_nameE').fill('Shifa Pharmacy');
  await input('CustEdit', 'xEMail').fill('shifa@example.test');
  await input('CustEdit', 'xArea_id').focus();
  await page.keyboard.press('Space');
  await form('UniFormSelectArea').waitFor();
  await comp('UniFormSelectArea', 'Tree').locator('.k-node', { hasText: 'Giza' }).click();
  await comp('UniFormSelectArea', 'btnOk').click();
  await form('UniFormSelectArea').waitFor({ state: 'detached' });
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="CustEdit"] [data-name="xAreaName"] input')?.value === 'Giza');
  await comp('CustEdit', 'xClass_id').locator('.k-side:not(.k-clear)').click();
  await page.locator('.k-droplist .k-option', { hasText: 'Retail' }).click();
  await comp('CustEdit', 'btnSave').click();
  await buttonEnabled('CustEdit', 'btnSave', false);
  assert.equal(sqlite(program, "SELECT Cust_id || '|' || Cust_Code || '|' || Area_id || '|' || Class_id FROM Customers WHERE Cust_nameE = 'Shifa Pharmacy'"),
    '1|1|2|1');

  await comp('CustEdit', 'btnPrint').click();
  const card = await reportText();
  assert.match(card, /Customer details/);
  assert.match(card, /Shifa Pharmacy/);
  assert.match(card, /Giza/);
  assert.match(card, /Retail/);

  await comp('CustEdit', 'PageControl1').locator('.k-tab-btn', { hasText: 'Mail Sender' }).click();
  assert.equal(await input('CustEdit', 'MTo').inputValue(), 'shifa@example.test');
  assert.equal(await input('CustEdit', 'edTUniForm').inputValue(), 'pharmacy@example.test');
  await comp('CustEdit', 'btnSendMail').click();
  assert.equal(await takeMessage(), 'The e-mail was sent.');
  assert.equal(mails.length, 1);
  assert.deepEqual(mails[0].recipients, ['shifa@example.test', 'copy@example.test']);
  assert.match(mails[0].data, /Subject: Customer Status/);
  assert.match(mails[0].data, /You ACtivation status is/);
  assert.equal(await page.content().then((html) => html.includes('Mail-Pass-9')), false, 'the password stays on the server');
  await closeScreen('CustEdit');
});

test('the main store box is disabled on a second store while the first holds it', async () => {
  sqlite(program, 'UPDATE Stores SET Is_Main_store = 1 WHERE Store_id = 1;');
  await openSetupScreen('btnStores', 'StoreEdit');
  await input('StoreEdit', 'xStore_nameE').fill('North branch');
  await comp('StoreEdit', 'btnSave').click();
  await buttonEnabled('StoreEdit', 'btnSave', false);
  assert.equal(sqlite(program, "SELECT Store_id || '|' || Store_name FROM Stores WHERE Store_nameE = 'North branch'"),
    '2|North branch');
  assert.equal(await comp('StoreEdit', 'xIs_Main_store').locator('input').isDisabled(), true);
  await comp('StoreEdit', 'btnFirst').click();
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="StoreEdit"] [data-name="xStore_id"] input')?.value === '1');
  assert.equal(await comp('StoreEdit', 'xIs_Main_store').locator('input').isDisabled(), false);
  await closeScreen('StoreEdit');
});

test('a vendor typed with a code is stored with its number as its code, and its details print', async () => {
  await openSetupScreen('btnVendors', 'VendorEdit');
  await input('VendorEdit', 'xVendor_Code').fill('ABC');
  await input('VendorEdit', 'xVendor_name').fill('شركة النور');
  await input('VendorEdit', 'xVendor_nameE').fill('Nour Trading');
  await comp('VendorEdit', 'btnSave').click();
  // The screen tells which code the record took instead of the one typed.
  const told = await takeMessage();
  await buttonEnabled('VendorEdit', 'btnSave', false);
  const id = sqlite(program, "SELECT Vendor_id FROM Vendors WHERE Vendor_nameE = 'Nour Trading'");
  assert.equal(sqlite(program, `SELECT Vendor_Code FROM Vendors WHERE Vendor_id = ${id}`), id);
  assert.equal(told, `The program gives the code: the record was saved with code ${id}; the code typed, "ABC", was not kept.`);
  await comp('VendorEdit', 'btnPrint').click();
  const details = await reportText();
  assert.match(details, /Vendor details/);
  assert.match(details, /Nour Trading/);
  await closeScreen('VendorEdit');
});

test('zones: a city at the top and a district under it', async () => {
  await openSetupScreen('btnAreas', 'AreaTree');
  await comp('AreaTree', 'btnRoot').click();
  await answerPrompt('Alexandria');
  const city = comp('AreaTree', 'Tree').locator('.k-node', { hasText: 'Alexandria' });
  await city.click();
  await comp('AreaTree', 'btnAdd').click();
  await answerPrompt('Smouha');
  await comp('AreaTree', 'Tree').locator('.k-node', { hasText: 'Smouha' }).waitFor();
  assert.equal(sqlite(program,
    "SELECT c.Area_name || '<' || p.Area_name FROM Areas c JOIN Areas p ON c.Parent_id = p.Area_id WHERE c.Area_name = 'Smouha'"),
    'Smouha<Alexandria');
  await closeScreen('AreaTree');
});

test('a bank keeps its typed code and one left at 0 gets its number', async () => {
  await openSetupScreen('btnBanks', 'BankEdit');
  await input('BankEdit', 'xBank_Code').fill('B-01');
  await input('BankEdit', 'xBank_name').fill('بنك مصر');
  await comp('BankEdit', 'btnSave').click();
  await buttonEnabled('BankEdit', 'btnSave', false);
  await comp('BankEdit', 'btnAdd').click();
  await input('BankEdit', 'xBank_nameE').fill('National Bank');
  await comp('BankEdit', 'btnSave').click();
  await buttonEnabled('BankEdit', 'btnSave', false);
  assert.equal(sqlite(program, "SELECT group_concat(Bank_id || '|' || Bank_Code, ' ') FROM (SELECT * FROM Banks ORDER BY Bank_id)"),
    '1|B-01 2|2');
  await closeScreen('BankEdit');
});

test('a terminal saved with number 0 takes the next number and Delete asked No leaves it', async () => {
  await openSetupScreen('btnPOSEdit', 'POSEdit');
  await input('POSEdit', 'xPOS_name').fill('Front till');
  await comp('POSEdit', 'btnSave').click();
  await buttonEnabled('POSEdit', 'btnSave', false);
  await comp('POSEdit', 'btnDel').click();
  assert.match(await answer('No'), /^Attempt to delete point of sale number \(\d+\): Front till$/);
  assert.equal(sqlite(program, "SELECT POS_id || '|' || POS_name FROM POS WHERE POS_name = 'Front till'"),
    `${Number(sqlite(program, "SELECT count(*) FROM POS"))}|Front till`);
  await closeScreen('POSEdit');
});
