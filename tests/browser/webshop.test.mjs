// The web shop in the real program, as a customer meets it: the address "/?shop" opens the
// start page; a visitor types an address that is none and is refused, then registers and
// picks Dammam as the location; once the customer is
// approved and the login enabled, the customer logs in, opens an item from the start page,
// adds it twice, switches the cart line to its box and sees price and total follow, and
// goes on with "Make Order" to the order page, which books the cart. Then a second order's
// mail finds no mail server and waits, the first order is cancelled in the order list, and
// a staff user sees the waiting mail on the delivery board, which sends it once the server
// answers, then moves the second order on and prints it. The tests run in order.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createServer } from 'node:net';
import {
  startProgramPage, formsOn, logInAsNewAdministrator, sqlite, untilStored, root, startSmtp, expectBooksBalance, stockInByHand,
  patient, loginTime,
} from './harness.mjs';

let program, browser, page, smtp, mails;
let form, comp, input, takeMessage;

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage } = formsOn(page));
  // The administrator's first login creates the database.
  await logInAsNewAdministrator(page, program);
  sqlite(program,
    "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece'), (2, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, WebSitePrice, Visible_inWebPage, WebSiteShotDesc)" +
    " VALUES ('P1', 'بنادول', 'Panadol', 1, 10, 1, 'Pain relief'), ('H1', 'مخفي', 'Hidden', 1, 5, 0, '');" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Price) VALUES ('P1', 1, 1, 10), ('P1', 2, 12, 0), ('H1', 1, 1, 5);" +
    // A sales tax of 15 %.
    "DELETE FROM Settings WHERE Setting_id = 252;" +
    "INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES (252, 'SalesTax', '15', 0, 0);");
  stockInByHand(program, [{ item: 'P1', qty: 30, batch: 1 }]);
  // The shipped templates, as an installation has them.
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  // A browser of its own: the shop's session is not the administrator's.
  await browser.context.clearCookies();
});

after(async () => {
  await browser?.close();
  await program?.stop();
  smtp?.close();
});

const text = (f, n) => comp(f, n).textContent();

test('a visitor registers, is approved, logs in, fills the cart and makes the order', async () => {
  await page.goto(program.url + '?shop');
  await form('ShopStart').waitFor();
  assert.equal(await comp('ShopStart', 'item_0').count(), 1);
  assert.equal(await comp('ShopStart', 'item_1').count(), 0, 'an item not shown on the web stays off');

  await comp('ShopStart', 'btnRegister').click();
  await form('CustREgEdit').waitFor();
  await input('CustREgEdit', 'Cust_nameE').fill('Nour Pharmacy');
  await input('CustREgEdit', 'Mobile').fill('0500-1');
  await input('CustREgEdit', 'edUserName').fill('nour');
  await input('CustREgEdit', 'edPassword').fill('Shop-Pass-1');
  await input('CustREgEdit', 'edConfirm').fill('Shop-Pass-1');
  // An address without a domain, then one with a blank, typed by keys: refused, the typing
  // kept in the box, which has the focus again; nothing is registered.
  const email = input('CustREgEdit', 'EMail');
  for (const typed of ['x@example', 'a b@c.d']) {
    await email.click();
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Backspace');
    await page.keyboard.type(typed);
    await comp('CustREgEdit', 'btnSave').click();
    assert.equal(await takeMessage(), 'Incorrect Email: write it as name@example.com, without blanks.');
    assert.equal(await email.inputValue(), typed);
    await page.waitForFunction(() => document.activeElement?.closest('[data-name="EMail"]') !== null);
    assert.equal(sqlite(program, 'SELECT Count(*) FROM Customers WHERE Cust_id > 0'), '0');
  }
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('nour@example.test');
  await comp('CustREgEdit', 'UniSpeedButton1').click();
  await form('UniMiscellaneousGoogleMaps').waitFor();
  await comp('UniMiscellaneousGoogleMaps', 'gridCities').locator('.k-tr[data-row="4"]').click();
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="UniMiscellaneousGoogleMaps"] [data-name="lblLocation"]')
      ?.textContent.startsWith('Latitude: 26.399'));
  await comp('UniMiscellaneousGoogleMaps', 'btnOk').click();
  await form('UniMiscellaneousGoogleMaps').waitFor({ state: 'detached' });
  assert.match(await text('CustREgEdit', 'lblLocation'), /^Lat:26\.399\d\| Long:49\.9844$/);
  await comp('CustREgEdit', 'btnSave').click();
  assert.equal(await takeMessage(), 'Registration done, system will call you or send you email for activation');
  await form('CustREgEdit').waitFor({ state: 'detached' });
  assert.match(sqlite(program, "SELECT Is_active || EnableLogin || Approved || '|' || gps_location FROM Customers WHERE Cust_nameE = 'Nour Pharmacy'"),
    /^000\|Lat:26\.399\d\| Long:49\.9844$/);

  // Before staff approve the customer the login is refused.
  await comp('ShopStart', 'btnLogin').click();
  await form('ShopLogin').waitFor();
  await input('ShopLogin', 'XUserName').fill('nour');
  await input('ShopLogin', 'XPassword').fill('Shop-Pass-1');
  await comp('ShopLogin', 'btnOk').click();
  assert.equal(await takeMessage(), 'This account is not activated yet or has expired.');
  sqlite(program, "UPDATE Customers SET Is_active = 1, Approved = 1, EnableLogin = 1, Favourite_Store_id = 1 WHERE Cust_nameE = 'Nour Pharmacy'");
  await comp('ShopLogin', 'btnOk').click();
  await form('ShopLogin').waitFor({ state: 'detached' });
  await comp('ShopStart', 'btnCart').waitFor({ state: 'visible' });

  await comp('ShopStart', 'item_0').click();
  await form('ItemWebEdit').waitFor();
  assert.equal(await text('ItemWebEdit', 'lblPrice'), 'Piece : Price 10 : Tax 1.5   SAR');
  await comp('ItemWebEdit', 'btnCart').click();
  await comp('ItemWebEdit', 'btnCart').click();
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="ShopStart"] [data-name="btnCart"]')?.textContent.includes('Cart (1)'));
  await comp('ItemWebEdit', 'btnClose').click();
  await form('ItemWebEdit').waitFor({ state: 'detached' });

  await comp('ShopStart', 'btnCart').click();
  await form('CartForm').waitFor();
  assert.equal(await text('CartForm', 'lblMainNetCost'), 'Total :  23  SAR');
  await comp('CartForm', '_1_P1_ComboUnitType').locator('select').selectOption('Box');
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="CartForm"] [data-name="lblMainNetCost"]')?.textContent === 'Total :  138  SAR');
  assert.equal(await text('CartForm', '_1_P1_lb2'), '138  SAR');
  const quantities = await comp('CartForm', '_1_P1_CombQtyType').locator('select option').allTextContents();
  assert.deepEqual(quantities, ['0', '1', '2']);

  await comp('CartForm', 'btnCart').click();
  await form('CartPayment').waitFor();
  await comp('CartPayment', 'btnCart').click();
  assert.equal(await takeMessage(), 'Your Oderer will be delivered to you within two hours');
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="CartPayment"] [data-name="edInvoiceNo"] input')?.value === '1');
  assert.equal(await input('CartPayment', 'edNetCost').inputValue(), '138');
  assert.equal(sqlite(program, "SELECT DeliveryStatus_id || '|' || printf('%.2f', Net_cost) FROM Trans_a WHERE Trans_type = 9"), '3|138.00');
  assert.equal(sqlite(program, "SELECT printf('%.2f', Sum(Qty_book)) FROM Items_stock"), '12.00', 'a box of 12 reserved');
});

test('a second order is mailed, the first is cancelled, and staff deliver the second', async () => {
  ({ server: smtp, mails } = await startSmtp('Shop-Mail-1'));
  const setting = (id, value) =>
    `DELETE FROM Settings WHERE Setting_id = ${id};` +
    `INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES (${id}, 'Mail${id}', '${value}', 0, 0);`;
  // The mail server's port is wrong when the order is placed: nothing listens there.
  const deadPort = await new Promise((resolve) => {
    const probe = createServer();
    probe.listen(0, '127.0.0.1', () => { const port = probe.address().port; probe.close(() => resolve(port)); });
  });
  sqlite(program, setting(260, 'True') + setting(261, 'shop@example.test') + setting(262, 'Shop-Mail-1') +
    setting(263, '127.0.0.1') + setting(264, deadPort) + setting(266, 'copy@example.test'));
  await comp('CartPayment', 'btnClose').click();
  await form('CartPayment').waitFor({ state: 'detached' });

  await comp('ShopStart', 'item_0').click();
  await form('ItemWebEdit').waitFor();
  await comp('ItemWebEdit', 'btnCart').click();
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="ShopStart"] [data-name="btnCart"]')?.textContent.includes('Cart (1)'));
  await comp('ItemWebEdit', 'btnClose').click();
  await comp('ShopStart', 'btnCart').click();
  await form('CartForm').waitFor();
  await comp('CartForm', 'btnCart').click();
  await form('CartPayment').waitFor();
  await comp('CartPayment', 'btnCart').click();
  assert.equal(await takeMessage(), 'Your Oderer will be delivered to you within two hours');
  assert.equal(await input('CartPayment', 'edInvoiceNo').inputValue(), '2');
  await page.waitForFunction(() => document.querySelector('.k-form[data-form-name="CartPayment"] [data-name="gridLines"] .k-tr[data-row="0"]'));
  // The order stands; its mail did not go and waits with the reason.
  await untilStored(page, program, 'SELECT Sent || \'|\' || Tries || \'|\' || Failure FROM Order_Mail WHERE Trans_id = 2', '0|1|3');
  assert.equal(mails.length, 0);
  sqlite(program, setting(264, smtp.address().port));
  assert.equal(await page.content().then((html) => html.includes('Shop-Mail-1')), false, 'the mail password stays on the server');
  await comp('CartPayment', 'btnClose').click();
  await form('CartPayment').waitFor({ state: 'detached' });

  // The first order, still waiting, is cancelled from the order list.
  await comp('ShopStart', 'btnOrders').click();
  await form('OrderListsEdit').waitFor();
  assert.equal(await input('OrderListsEdit', 'edTrans_ID').inputValue(), '1');
  await comp('OrderListsEdit', 'btnDelete').click();
  const question = page.locator('.k-dialog');
  await question.waitFor();
  assert.equal(await question.locator('.k-dialog-text').textContent(), 'Attempt to delete transaction number (1).');
  await question.locator('button', { hasText: 'Yes' }).click();
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="OrderListsEdit"] [data-name="btnDelete"]')?.disabled === true);
  assert.equal(sqlite(program, 'SELECT DeliveryStatus_id || Deleted FROM Trans_a WHERE Trans_type = 9 AND Trans_ID = 1'), '11');
  assert.equal(sqlite(program, "SELECT printf('%.2f', Sum(Qty_book)) FROM Items_stock"), '1.00', 'only the second order holds stock');

  // A staff user in a browser of its own: the delivery board of store 1.
  await browser.context.clearCookies();
  await page.goto(program.url);
  await form('MainForm').waitFor();
  await comp('MainForm', 'btnLogin').click();
  await form('SecLogin').waitFor();
  await input('SecLogin', 'XUserName').fill('Admin');
  await input('SecLogin', 'XPassword').fill('First-Pass-1');
  await input('SecLogin', 'XPassword').press('Enter');
  await form('SecLogin').waitFor({ state: 'detached', timeout: loginTime });
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnDeliveryList').waitFor({ state: 'visible' });
  await comp('MainForm', 'btnDeliveryList').click();
  await form('BookCustomersDeliveryList').waitFor();
  // The order whose mail did not go is listed with why; once it is due, Find tries it again
  // and it goes, once.
  const unsent = comp('BookCustomersDeliveryList', 'gridUnsentMail');
  await unsent.locator('.k-tr[data-row="0"]').waitFor();
  assert.match(await unsent.textContent(), /nour@example\.test/);
  assert.match(await unsent.textContent(), /Not sent after 1 tries; it will be tried again: The mail server could not be reached\./);
  sqlite(program, 'UPDATE Order_Mail SET Next_try = 0');
  await comp('BookCustomersDeliveryList', 'btnFind').click();
  for (let i = 0; i < patient(100) && mails.length === 0; i++) await new Promise((r) => setTimeout(r, 100));
  assert.equal(mails.length, 1);
  assert.deepEqual(mails[0].recipients, ['nour@example.test', 'copy@example.test']);
  assert.match(mails[0].data, /Subject: Purchase Order/);
  assert.match(mails[0].data, /Purchase order released no :2/);
  await untilStored(page, program, 'SELECT Sent FROM Order_Mail WHERE Trans_id = 2', '1');
  await comp('BookCustomersDeliveryList', 'btnFind').click();
  await unsent.locator('.k-tr[data-row="0"]').waitFor({ state: 'detached' });
  assert.equal(mails.length, 1);
  const rows = comp('BookCustomersDeliveryList', 'gridBookings').locator('.k-tr[data-row]');
  await rows.nth(1).waitFor();
  await rows.nth(1).click();
  await comp('BookCustomersDeliveryList', 'btnSend').click();
  await page.waitForFunction(() => document.querySelector('.k-form[data-form-name="BookCustomersDeliveryList"] [data-name="gridBookings"]')?.textContent.includes('Sent'));
  await comp('BookCustomersDeliveryList', 'btnDelivered').click();
  await page.waitForFunction(() => document.querySelector('.k-form[data-form-name="BookCustomersDeliveryList"] [data-name="gridBookings"]')?.textContent.includes('Delivered'));
  assert.equal(sqlite(program, "SELECT group_concat(BeforeSate_ID || '>' || NextSate_ID || '@' || User_ID, ' ') FROM (SELECT * FROM Trans_A_Action_Log WHERE Trans_id = 2 ORDER BY Row_id)"),
    '0>3@0 3>4@2 4>5@2');

  await comp('BookCustomersDeliveryList', 'btnPrintCurrent').click();
  await form('FormUrlView').waitFor();
  const src = await comp('FormUrlView', 'URLFrame').locator('iframe').getAttribute('src');
  const reply = await page.request.get(new URL(src, program.url).href);
  assert.equal(reply.status(), 200);
  const dir = mkdtempSync(join(tmpdir(), 'kestrum-board-'));
  try {
    writeFileSync(join(dir, 'board.pdf'), await reply.body());
    const text = execFileSync('pdftotext', ['-layout', join(dir, 'board.pdf'), '-']).toString();
    assert.match(text, /Book Customers Delivery List/);
    assert.match(text, /Nour Pharmacy/);
    assert.match(text, /Panadol/);
    assert.match(text, /Delivered/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  expectBooksBalance(program);
});
