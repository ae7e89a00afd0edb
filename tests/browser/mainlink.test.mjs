// The main-stock link between two running programs in headless Chromium: on the branch,
// the administrator opens the options, ticks "Link to main Stock", presses "Build
// connection", chooses "Network" with the main stock's address, port and the branch's user
// there, and the three store lists fill from the main stock's stores. Then "Import/Export"
// downloads the main stock's stores and items and uploads the branch store's stock. Last,
// the link goes through a relay that can hang: an upload under way shows its box, the
// session's other screens answer meanwhile, Cancel stops it, and sent again it arrives once.
// A package the main stock refuses is said to the branch's user in words.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { join } from 'node:path';
import {
  startProgram, startProgramPage, formsOn, firstAdminLogin, expectBooksBalance, patient, loginTime,
} from './harness.mjs';

let main, program, browser, page, relay;
let form, comp, input, takeMessage;
const pageErrors = [];

const mainComp = (name) => comp('MainForm', name);
// What the branch is told when a link operation ends. The operation may log in at the main
// stock first, and that login's password check may take as long as one at the login screen.
const linkSaid = () => takeMessage({ timeout: loginTime });

function sql(prog, statement) {
  execFileSync('sqlite3', [join(prog.dir, 'files', 'Kestrum.db'), statement]);
}

// The letter code of stored credentials: each character as two letters of A..P, low four
// bits first (how an older database kept a password; the first login stores its hash).
function letterCode(text) {
  const letters = 'ABCDEFGHIJKLMNOP';
  return [...text].map((c) => letters[c.charCodeAt(0) & 15] + letters[c.charCodeAt(0) >> 4]).join('');
}

const options = (name) => comp('GeneralOptions', name).locator('select option');

before(async () => {
  main = await startProgram();
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, takeMessage } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  // The main stock: its stores, and the branch's user allowed the branch's store.
  sql(main,
    "INSERT INTO Stores (Store_id, Store_name, Store_nameE, Is_Main_store, Is_Expiry_store) VALUES " +
    "(1, 'المستودع الرئيسي', 'Head office', 1, 0), (2, 'مستودع الصلاحية', 'Expired goods', 0, 1), " +
    "(5, 'فرع الشمال', 'North branch', 0, 0), (6, 'فرع الجنوب', 'South branch', 0, 0);" +
    `INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features) VALUES (3, 1, 'North', '${letterCode('North-Pass-1')}', 4095);` +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (5, 3);');
  // The branch: its own store for its administrator.
  sql(program,
    "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'الفرع', 'Branch store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);');
});

after(async () => {
  relay?.close();
  await browser?.close();
  await program?.stop();
  await main?.stop();
});

test('Build connection fills the three store lists from the main stock', async () => {
  await page.goto(program.url);
  await form('MainForm').waitFor();
  await mainComp('btnLogin').click();
  await form('SecLogin').waitFor();
  await firstAdminLogin(page);
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr[data-row="0"]').dblclick();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  await mainComp('btnTools').click();
  await mainComp('btnOptions').waitFor({ state: 'visible' });
  await mainComp('btnOptions').click();
  await form('GeneralOptions').waitFor();
  await comp('GeneralOptions', 'cbLinktomainStock').locator('input').check();
  await comp('GeneralOptions', 'btnLinkmainstock').click();

  await form('SetupConnection').waitFor();
  assert.equal(await comp('SetupConnection', 'rrLocal').locator('input').isChecked(), true);
  await comp('SetupConnection', 'rrNetwork').locator('input').check();
  await input('SetupConnection', 'xTCP2').fill(String(main.port));
  await input('SetupConnection', 'xHost2').fill('127.0.0.1');
  await input('SetupConnection', 'xUserName').fill('North');
  await input('SetupConnection', 'xPassword').fill('North-Pass-1');
  await comp('SetupConnection', 'btnOk').click();
  await form('SetupConnection').waitFor({ state: 'detached', timeout: loginTime });

  await options('cbClientStock_ID').first().waitFor({ state: 'attached', timeout: loginTime });
  assert.deepEqual(await options('cbServerStock_ID').allTextContents(), ['1: Head office']);
  assert.deepEqual(await options('cbExpiryStock_ID').allTextContents(), ['2: Expired goods']);
  assert.deepEqual(await options('cbClientStock_ID').allTextContents(), ['5: North branch', '6: South branch']);

  // Chosen and saved with the options.
  await comp('GeneralOptions', 'cbServerStock_ID').locator('select').selectOption('1: Head office');
  await comp('GeneralOptions', 'cbExpiryStock_ID').locator('select').selectOption('2: Expired goods');
  await comp('GeneralOptions', 'cbClientStock_ID').locator('select').selectOption('5: North branch');
  await comp('GeneralOptions', 'btnOk').click();
  await form('GeneralOptions').waitFor({ state: 'detached' });

  // The branch's settings file keeps the link and the user; the password is not plain.
  const ini = readFileSync(join(program.dir, 'Kestrum.ini'), 'utf8');
  assert.match(ini, new RegExp(`TCP=${main.port}`));
  assert.match(ini, /User name=North/);
  assert.doesNotMatch(ini, /North-Pass-1/);
  assert.deepEqual(pageErrors, []);
});

// Opens a menu button's menu and runs the entry of a group; the server groups show once the
// main form's timer has seen the link switched on, so the menu is opened again until then
// (the timer looks every 5 s; a busy machine runs it late).
async function runMenuEntry(button, group, entry) {
  const groupItem = page.locator('.k-menu .k-menu-item', { hasText: new RegExp(`^${group}$`) });
  for (const until = Date.now() + patient(10000); ;) {
    await mainComp(button).click();
    await page.locator('.k-menu').first().waitFor();
    if (await groupItem.count() || Date.now() > until) break;
    await page.keyboard.press('Escape');
    await page.waitForTimeout(500);
  }
  await groupItem.click();
  await page.locator('.k-menu .k-menu-item', { hasText: new RegExp(`^${entry}$`) }).last().click();
}

test('Import/Export brings the main stock\'s stores and items and sends the branch\'s stock', async () => {
  sql(main, "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'علبة', 'Box');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('P1', 'بانادول', 'Panadol', 1);");
  sql(program, "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) " +
    "VALUES (5, 'P1', 0, 0, 12, 2);");

  await mainComp('btnSetupData').click();
  await mainComp('btnImportMenu').waitFor({ state: 'visible' });
  await runMenuEntry('btnImportMenu', 'Import From Server', 'Download stores data');
  assert.equal(await linkSaid(), 'Operation done Successfully');
  // The branch's store 1 now carries the main stock's name for it.
  await mainComp('btnCurrStore').click();
  await form('UniFormSelectStore').waitFor();
  await comp('UniFormSelectStore', 'GridStores').locator('.k-tr', { hasText: 'Head office' }).waitFor();
  await comp('UniFormSelectStore', 'btnCancel').click();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });

  await runMenuEntry('btnImportMenu', 'Import From Server', 'Download all items data');
  assert.equal(await linkSaid(), 'Operation done Successfully');
  assert.equal(sqlite3(program, "SELECT Name_e FROM Items WHERE Item_id = 'P1'"), 'Panadol');

  await mainComp('btnItemsPanel').click();
  await mainComp('btnItemsImport').waitFor({ state: 'visible' });
  await runMenuEntry('btnItemsImport', 'Export To Server', 'Upload all Items stocks to server');
  assert.equal(await linkSaid(), 'Operation done Successfully');
  // The main stock holds the branch store's stock, and both sides recorded the operations.
  assert.equal(sqlite3(main, 'SELECT Item_id, CAST(Qty_in AS INTEGER), CAST(Qty_out AS INTEGER) FROM Items_stock WHERE Store_id = 5'), 'P1|12|2');
  assert.equal(sqlite3(program, 'SELECT Operation_Id, Operation_Status FROM Operation_Log ORDER BY P_Id'),
    '6|-1\n4|-1\n7|-1');
  assert.deepEqual(pageErrors, []);
});

// A relay to a port that can go silent: it then accepts connections and takes what they
// send, and never answers (a main stock that hung); resumed, it relays again.
function startRelay(target) {
  let silent = false;
  const silenced = new Set();
  const server = createServer((client) => {
    client.on('error', () => {});
    if (silent) {
      silenced.add(client);
      client.on('close', () => silenced.delete(client));
      return;
    }
    const upstream = connect(target, '127.0.0.1');
    upstream.on('error', () => client.destroy());
    client.on('data', (d) => { if (!silent) upstream.write(d); });
    upstream.on('data', (d) => { if (!silent) client.write(d); });
    client.on('close', () => upstream.destroy());
    upstream.on('close', () => client.destroy());
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok({
    port: server.address().port,
    silence: () => { silent = true; },
    resume: () => {
      silent = false;
      for (const c of silenced) c.destroy();
    },
    close: () => server.close(),
  })));
}

test('A main stock that hangs leaves the session usable: the upload box cancels, and sent again the changes arrive once', async () => {
  relay = await startRelay(main.port);
  // The link now goes through the relay: its port typed into the connection settings.
  await mainComp('btnTools').click();
  await mainComp('btnOptions').waitFor({ state: 'visible' });
  await mainComp('btnOptions').click();
  await form('GeneralOptions').waitFor();
  await comp('GeneralOptions', 'btnLinkmainstock').click();
  await form('SetupConnection').waitFor();
  await input('SetupConnection', 'xTCP2').click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(String(relay.port));
  await page.keyboard.press('Tab');
  await comp('SetupConnection', 'btnOk').click();
  await form('SetupConnection').waitFor({ state: 'detached', timeout: loginTime });
  await comp('GeneralOptions', 'btnOk').click();
  await form('GeneralOptions').waitFor({ state: 'detached' });
  assert.match(readFileSync(join(program.dir, 'Kestrum.ini'), 'utf8'), new RegExp(`TCP=${relay.port}`));

  // A stock change at the branch; the main stock hangs when it is sent.
  sql(program, "UPDATE Items_stock SET Qty_in = 20 WHERE Store_id = 5 AND Item_id = 'P1';");
  relay.silence();
  await mainComp('btnItemsPanel').click();
  await mainComp('btnItemsImport').waitFor({ state: 'visible' });
  await runMenuEntry('btnItemsImport', 'Export To Server', 'Upload items stock updates to server');
  await form('LinkTransferBox').waitFor();
  assert.match(await comp('LinkTransferBox', 'lblWhat').textContent(),
    /Uploading the stock changes to the main stock\.[\s\S]*This may take up to 5 minutes; you may go on working on other screens\./);

  // Meanwhile another screen of the session opens and closes.
  await mainComp('btnCurrStore').click();
  await form('UniFormSelectStore').waitFor();
  await comp('UniFormSelectStore', 'btnCancel').click();
  await form('UniFormSelectStore').waitFor({ state: 'detached' });
  assert.equal(await form('LinkTransferBox').count(), 1, 'the upload is still under way');

  await comp('LinkTransferBox', 'btnCancel').click();
  assert.equal(await linkSaid(), 'Operation failed.\r\nCancelled. Nothing was changed here; the main stock may have ' +
    'taken the package, and sending it again does not take it twice.');
  await form('LinkTransferBox').waitFor({ state: 'detached' });
  assert.equal(sqlite3(main, 'SELECT CAST(Qty_in AS INTEGER) FROM Items_stock WHERE Store_id = 5'), '12');

  // Answered again: sent once more, the change arrives once.
  relay.resume();
  await runMenuEntry('btnItemsImport', 'Export To Server', 'Upload items stock updates to server');
  assert.equal(await linkSaid(), 'Operation done Successfully');
  assert.equal(sqlite3(main, 'SELECT Item_id, CAST(Qty_in AS INTEGER), CAST(Qty_out AS INTEGER) FROM Items_stock WHERE Store_id = 5'), 'P1|20|2');
  assert.equal(sqlite3(program, 'SELECT Operation_Id, Operation_Status FROM Operation_Log ORDER BY P_Id'),
    '6|-1\n4|-1\n7|-1\n8|0\n8|-1');
  assert.equal(sqlite3(main, 'SELECT Operation_Id, Operation_Status FROM Operation_Log ORDER BY P_Id'), '7|-1\n8|-1');
  assert.deepEqual(pageErrors, []);
});

test('A package the main stock refuses tells the branch\'s user why, in words', async () => {
  // Stock of an item the main stock does not have.
  sql(program, "INSERT INTO Items_stock (Store_id, Item_id, Batch_id, Exp_date, Qty_in, Qty_out) " +
    "VALUES (5, 'P7', 0, 0, 3, 0);");
  await runMenuEntry('btnItemsImport', 'Export To Server', 'Upload items stock updates to server');
  assert.equal(await linkSaid(), 'Operation failed.\r\nThe main stock refused the package. Stock (row 1): ' +
    "The main stock has no item 'P7', so the whole package was refused and nothing was changed. Add the item at the " +
    'main stock first, then send again.');
  assert.equal(sqlite3(main, 'SELECT Item_id, CAST(Qty_in AS INTEGER) FROM Items_stock WHERE Store_id = 5'), 'P1|20');
  assert.equal(sqlite3(main, 'SELECT Operation_Id, Operation_Status FROM Operation_Log ORDER BY P_Id'),
    '7|-1\n8|-1\n8|0');
  assert.deepEqual(pageErrors, []);
});

// A day's work at the main stock moves names and a barcode between items; the branch's
// "Download all items data" takes them. An item the branch deleted, changed at the main
// stock, stops "Download items data updates" with the way out, and the way out brings it whole.
test('A full download takes names and a barcode moved at the main stock, and brings back an item deleted here', async () => {
  const masters = 'SELECT Item_id, Name_a, Name_e FROM Items ORDER BY Item_id; ' +
    'SELECT Item_ID, BarCode FROM Items_Barcode ORDER BY Item_ID, BarCode; ' +
    'SELECT Item_id, Unit_id, CAST(Price * 100 AS INTEGER) FROM Items_units ORDER BY Item_id, Unit_id';
  // The stock rows the tests above wrote by hand, without documents, go: the books are checked
  // at the end, and no download moves stock.
  sql(program, 'DELETE FROM Items_stock;');
  sql(main, "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('P2', 'بروفين', 'Brufen', 1);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('P1', 1, 1, 2, 4.25), ('P2', 1, 1, 3, 6.5);" +
    "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('P1', '6220000000011');");
  await mainComp('btnSetupData').click();
  await mainComp('btnImportMenu').waitFor({ state: 'visible' });
  await runMenuEntry('btnImportMenu', 'Import From Server', 'Download all items data');
  assert.equal(await linkSaid(), 'Operation done Successfully');
  assert.equal(sqlite3(program, masters), sqlite3(main, masters));

  // The English names swapped through a temporary one, the barcode given to the other item.
  sql(main, "UPDATE Items SET Name_e = 'Temp' WHERE Item_id = 'P1';" +
    "UPDATE Items SET Name_e = 'Panadol' WHERE Item_id = 'P2';" +
    "UPDATE Items SET Name_e = 'Brufen' WHERE Item_id = 'P1';" +
    "DELETE FROM Items_Barcode WHERE Item_ID = 'P1';" +
    "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('P2', '6220000000011');");
  await runMenuEntry('btnImportMenu', 'Import From Server', 'Download all items data');
  assert.equal(await linkSaid(), 'Operation done Successfully');
  assert.equal(sqlite3(program, masters), sqlite3(main, masters));
  assert.equal(sqlite3(program, "SELECT Name_e FROM Items WHERE Item_id = 'P2'"), 'Panadol');

  // The branch deletes P2; the main stock then changes its price.
  sql(program, "DELETE FROM Items_Barcode WHERE Item_ID = 'P2'; DELETE FROM Items_units WHERE Item_id = 'P2';" +
    "DELETE FROM Items WHERE Item_id = 'P2';");
  sql(main, "UPDATE Items_units SET Price = 6.75 WHERE Item_id = 'P2'");
  await runMenuEntry('btnImportMenu', 'Import From Server', 'Download items data updates');
  assert.equal(await linkSaid(), 'Operation failed.\r\nItem units (row 1): The item \'P2\' was deleted here, so ' +
    'the whole package was refused and nothing was changed. Use "Download all items data" first, then the updates go.');
  await runMenuEntry('btnImportMenu', 'Import From Server', 'Download all items data');
  assert.equal(await linkSaid(), 'Operation done Successfully');
  assert.equal(sqlite3(program, masters), sqlite3(main, masters));
  assert.equal(sqlite3(program, "SELECT CAST(Price * 100 AS INTEGER) FROM Items_units WHERE Item_id = 'P2'"), '675');
  // The updates go on from there.
  sql(main, "UPDATE Items_units SET Price = 7 WHERE Item_id = 'P2'");
  await runMenuEntry('btnImportMenu', 'Import From Server', 'Download items data updates');
  assert.equal(await linkSaid(), 'Operation done Successfully');
  assert.equal(sqlite3(program, masters), sqlite3(main, masters));
  expectBooksBalance(program);
  assert.deepEqual(pageErrors, []);
});

function sqlite3(prog, statement) {
  return execFileSync('sqlite3', [join(prog.dir, 'files', 'Kestrum.db'), statement], { encoding: 'utf8' }).trim();
}
