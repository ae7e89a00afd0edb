// A kit typed on a cash invoice in headless Chromium: three gauze rolls a kit, the rolls
// costing 1.875 each (the kit's own card says 4.50). Two kits at 9.99 take six rolls off the
// shelf and out of the rolls' ledger month, nothing of the kit; the line costs the rolls,
// 2 x 5.625 = 11.25, and earns 19.98 - 11.25 = 8.73. The screen, the stored rows and the
// books check agree. The rolls' item transactions list the kits' line as 6 rolls out, down to
// the 18 on the shelf; the kit's own lists its line with no balance.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync } from 'node:fs';
import { join } from 'node:path';
import { root, startProgramPage, formsOn, logInAsNewAdministrator, sqlite, untilStored, expectBooksBalance, stockInByHand,
  printedText } from './harness.mjs';

let program, browser, page;
let form, comp, input, gridCell;
const pageErrors = [];

before(async () => {
  ({ program, browser, page } = await startProgramPage());
  ({ form, comp, input, cell: gridCell } = formsOn(page));
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  await logInAsNewAdministrator(page, program);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const typeInto = async (formName, row, field, text) => {
  await gridCell(formName, row, field).click();
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
};
const boxShows = (formName, name, amount) =>
  page.waitForFunction(
    ([f, n, a]) => {
      const v = document.querySelector(`[data-form-name="${f}"] [data-name="${n}"] input`)?.value;
      return v !== undefined && v !== '' && Number(v.replace(/,/g, '')) === a;
    },
    [formName, name, amount]);

test('a kit sold on the cash invoice takes its rolls off the shelf and costs what they cost', async () => {
  sqlite(program, "INSERT OR IGNORE INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, 'حبة', 'Piece');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Is_asm) VALUES ('G1', 'شاش', 'Gauze roll', 1, 0, 0), " +
    "('K1', 'طقم شاش', 'Gauze kit', 1, 0, 1);" +
    "INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('G1', 1, 1, 1.875, 2.5), " +
    "('K1', 1, 1, 4.5, 9.99);" +
    "INSERT INTO Items_asm (Item_id, Asm_id, Qty) VALUES ('K1', 'G1', 3);" +
    "INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE, Is_Active) VALUES " +
    "(0, '0', 'عميل نقدي', 'Sales Cash Customer', 1);");
  stockInByHand(program, [{ item: 'G1', qty: 24 }]);

  await comp('MainForm', 'btnSales').click();
  await comp('MainForm', 'btnSalesCashInvoice').click();
  await form('SalesCashInvoice').waitFor();
  await comp('SalesCashInvoice', 'G').click();
  await page.keyboard.press('F4');
  await gridCell('SalesCashInvoice', 0, 'Item_id').waitFor();
  await typeInto('SalesCashInvoice', 0, 'Item_id', 'K1');
  await typeInto('SalesCashInvoice', 0, 'Qty', '2');
  await typeInto('SalesCashInvoice', 0, 'Price', '9.99');
  await page.keyboard.press('F12');
  await boxShows('SalesCashInvoice', 'edtNet_cost', 19.98);
  await untilStored(page, program, "SELECT Qty_out || ' ' || Profit FROM Trans_b WHERE Trans_type = 7;", '2.0 8.73');
  // Six rolls left the shelf and the rolls' month; the kit holds no row and no month.
  assert.equal(sqlite(program, "SELECT Qty_in || ' ' || Qty_out FROM Items_stock WHERE Item_id = 'G1';"), '24.0 6.0');
  assert.equal(sqlite(program, "SELECT COUNT(*) FROM Items_stock WHERE Item_id = 'K1';"), '0');
  assert.equal(sqlite(program, "SELECT Qty_in || ' ' || Qty_out || ' ' || Qty_end FROM Items_ledger " +
    "WHERE Item_id = 'G1' ORDER BY Year_id DESC, Month_id DESC LIMIT 1;"), '0.0 6.0 18.0');
  assert.equal(sqlite(program, "SELECT COUNT(*) FROM Items_ledger WHERE Item_id = 'K1';"), '0');
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});

test("the rolls' item transactions list the kits sold as rolls, the kit's its line with no balance", async () => {
  cpSync(join(root, 'files', 'Reports'), join(program.dir, 'files', 'Reports'), { recursive: true });
  await comp('SalesCashInvoice', 'btnClose').click();
  await form('SalesCashInvoice').waitFor({ state: 'detached' });
  const now = new Date();
  const today = [now.getDate(), now.getMonth() + 1].map((n) => String(n).padStart(2, '0')).join('-') + '-' + now.getFullYear();
  const cashId = sqlite(program, 'SELECT Trans_id FROM Trans_b WHERE Trans_type = 7;');

  await comp('MainForm', 'btnReports').click();
  await form('RepGenric').waitFor();
  await comp('RepGenric', 'tv1').locator('.k-node', { hasText: 'Item transactions' }).dblclick();
  await form('Rep408_').waitFor();
  const printFor = async (item) => {
    await input('Rep408_', 'F2').click();
    await page.keyboard.press('Control+A');
    await page.keyboard.type(item);
    await page.keyboard.press('Tab');
    await input('Rep408_', 'DateRange_a').click();
    await page.keyboard.press('Control+A');
    await page.keyboard.type('01-01-2024');
    await page.keyboard.press('Tab');
    await input('Rep408_', 'DateRange_b').click();
    await page.keyboard.press('Control+A');
    await page.keyboard.type(today);
    await comp('Rep408_', 'btnOk').click();
    const text = await printedText(page, program);
    await comp('FormUrlView', 'btnClose').click();
    await form('FormUrlView').waitFor({ state: 'detached' });
    return text;
  };

  // 24 rolls in, the invoice's 2 kits as 6 rolls out: 18, what the shelf holds.
  const rolls = await printFor('G1');
  assert.match(rolls, /Opening quantity : 0\.00 Piece/);
  assert.match(rolls, /Addition\s+1\s+0\s+Piece\s+24\.00\s+0\.00\s+24\.00/);
  assert.match(rolls, new RegExp(`Sales\\s+${cashId}\\s+0\\s+Piece\\s+0\\.00\\s+6\\.00\\s+18\\.00`));
  assert.match(rolls, /Closing quantity : 18\.00 Piece/);
  assert.equal(sqlite(program, "SELECT Qty_in - Qty_out FROM Items_stock WHERE Item_id = 'G1';"), '18.0');

  // The kit: its line as sold, 2 kits, and no balance of its own.
  const kit = await printFor('K1');
  assert.match(kit, new RegExp(`Sales\\s+${cashId}\\s+0\\s+Piece\\s+0\\.00\\s+2\\.00\\s*\\n`));
  assert.match(kit, /Closing quantity : 0\.00 Piece/);
  assert.ok(!/-2\.00|-6\.00/.test(kit), kit);
  await comp('Rep408_', 'btnCancel').click();
  await form('Rep408_').waitFor({ state: 'detached' });
  assert.deepEqual(pageErrors, []);
  expectBooksBalance(program);
});
