// The item screens as a pharmacist uses them, in the program with the item picker's probe
// behind the stocktaking button: the groups tree, the units of measure, and the item picker
// narrowing its list as an Arabic name is typed. One database for the file; the tests run
// in order (the first one logs the administrator in).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startProgramPage, formsOn, logInAsNewAdministrator, logInAgainInArabic, sqlite, patient } from './harness.mjs';

let program, browser, page;
let form, comp, input, takeMessage, answerPrompt;

before(async () => {
  ({ program, browser, page } = await startProgramPage({ binary: 'kestrum_items_program' }));
  ({ form, comp, input, takeMessage, answerPrompt } = formsOn(page));
  await logInAsNewAdministrator(page, program);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

async function openPanelButton(panel, button, name) {
  await comp('MainForm', panel).click();
  await comp('MainForm', button).waitFor({ state: 'visible' });
  await comp('MainForm', button).click();
  await form(name).waitFor();
}

async function closeScreen(name) {
  await comp(name, 'btnClose').click();
  await form(name).waitFor({ state: 'detached' });
}

const node = (text) => comp('GroupTree', 'Tree').locator('.k-node', { hasText: text });

test('a top group and a sub-group are added and the sub-group is found by its name', async () => {
  await openPanelButton('btnSetupData', 'btnGroups', 'GroupTree');
  await comp('GroupTree', 'btnRoot').click();
  await input('GroupTree', 'xS1').fill('أدوية');
  await input('GroupTree', 'xS2').fill('Medicines');
  await comp('GroupTree', 'btnOk').click();
  await node('1:0: Medicines').waitFor();
  await node('1:0: Medicines').click();
  await comp('GroupTree', 'btnAdd').click();
  await input('GroupTree', 'xS1').fill('شراب');
  await input('GroupTree', 'xS2').fill('Syrups');
  await comp('GroupTree', 'btnOk').click();
  await node('2:1: Syrups').waitFor();
  await comp('GroupTree', 'btnFind').click();
  await answerPrompt('syr');
  await comp('GroupTree', 'Tree').locator('.k-node.k-selected', { hasText: '2:1: Syrups' }).waitFor();
  assert.equal(sqlite(program, 'SELECT Group_id || Group_name_e || coalesce(Parent_id, \'-\') FROM IGroups ORDER BY 1'),
    '1Medicines-\n2Syrups1');
  await closeScreen('GroupTree');
});

test('a unit of measure is added with its English name in both columns', async () => {
  await openPanelButton('btnSetupData', 'btnUnits', 'ListUnits');
  await comp('ListUnits', 'btnAdd').click();
  const row = comp('ListUnits', 'G').locator('.k-tr.k-current');
  await row.locator('[data-field="Name_e"]').click();
  await page.keyboard.type('Strip');
  await page.keyboard.press('Enter');
  await comp('ListUnits', 'G').locator('.k-tr', { hasText: 'Strip' }).waitFor();
  let stored = '';
  for (let i = 0; i < patient(50) && !stored; i++) {
    stored = sqlite(program, "SELECT Item_id || '|' || Name_a || '|' || Name_e FROM LUnit WHERE Name_e = 'Strip'");
    if (!stored) await page.waitForTimeout(100);
  }
  assert.match(stored, /^\d+\|Strip\|Strip$/);
  await closeScreen('ListUnits');
});

// A 1x1 PNG picture.
const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
  'base64');

const item = (name) => comp('ItemEdit', name);

test('an item is added with its code in lower case, gets its base unit, barcode, a second unit and a photo, and is found by a barcode', async () => {
  sqlite(program, "INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (10, 'علبة', 'Box'), (11, 'شريط', 'Tape');" +
    "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('ZZ9', 'زنك', 'Zinc', 10);");
  await openPanelButton('btnSetupData', 'btnItems', 'ItemEdit');
  await item('btnAdd').click();
  await input('ItemEdit', 'xItem_id').fill('pan-12');
  await input('ItemEdit', 'xName_e').fill('Panadol Extra');
  await input('ItemEdit', 'xUnit_id').fill('10');
  await item('btnSave').click();
  await item('G2').locator('.k-tr', { hasText: 'Box' }).waitFor();
  await item('GBrCode').locator('.k-tr', { hasText: 'PAN-12' }).waitFor();
  assert.equal(sqlite(program, "SELECT Item_id || '|' || Name_a FROM Items WHERE Item_id = 'PAN-12'"), 'PAN-12|Panadol Extra');

  await item('btnAdd2').click();
  const row = item('G2').locator('.k-tr.k-current');
  await row.locator('[data-field="Unit_id"]').first().click();
  await page.keyboard.type('11');
  await row.locator('[data-field="Qty"]').click();
  await page.keyboard.type('12');
  await item('btnSave2').click();
  await item('G2').locator('.k-tr', { hasText: 'Tape' }).waitFor();
  assert.equal(sqlite(program, "SELECT CAST(Qty AS INTEGER) FROM Items_units WHERE Item_id = 'PAN-12' AND Unit_id = 11"), '12');

  await item('Pages').getByText('Item photo').click();
  await item('btnAddPhoto').click();
  await item('UniFileUpload1').locator('input[type=file]').setInputFiles({ name: 'pan.png', mimeType: 'image/png', buffer: png });
  await item('UniFileUpload1').getByRole('button', { name: 'Upload' }).click();
  await page.waitForFunction(() => {
    const img = document.querySelector('.k-form[data-form-name="ItemEdit"] [data-name="Img"] img');
    return img && img.complete && img.naturalWidth > 0;
  });
  assert.match(sqlite(program, "SELECT Photo FROM Items_Photos WHERE Item_ID = 'PAN-12'"), /^[0-9A-F]{32}\.png$/);

  sqlite(program, "INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('PAN-12', '6221234')");
  await item('btnLast').click();
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="ItemEdit"] [data-name="xItem_id"] input')?.value === 'ZZ9');
  await item('btnGoto').click();
  await page.locator('.k-menu').waitFor();
  await page.locator('.k-menu').getByText('Item Code').click();
  await answerPrompt('6221234');
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="ItemEdit"] [data-name="xItem_id"] input')?.value === 'PAN-12');
  await closeScreen('ItemEdit');
});

// Typed as a person types: each box clicked and typed into, the focus moved by the next click.
async function typeInto(name, text) {
  await input('ItemEdit', name).click();
  await page.keyboard.type(text);
}

test('values typed again after Cancel and Add reach the new item', async () => {
  await openPanelButton('btnSetupData', 'btnItems', 'ItemEdit');
  await item('btnAdd').click();
  await typeInto('xItem_id', 'AMX-5');
  await typeInto('xName_e', 'Amoxil 500');
  await typeInto('xUnit_id', '10');
  await input('ItemEdit', 'xName_e').click();
  await item('btnCancel').click();
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="ItemEdit"] [data-name="xItem_id"] input')?.value !== 'AMX-5');
  await item('btnAdd').click();
  await typeInto('xItem_id', 'AMX-5');
  await typeInto('xName_e', 'Amoxil 500');
  await typeInto('xUnit_id', '10');
  await input('ItemEdit', 'xName_e').click();
  for (const [box, shown] of [['xItem_id', 'AMX-5'], ['xName_e', 'Amoxil 500'], ['xUnit_id', '10']])
    assert.equal(await input('ItemEdit', box).inputValue(), shown, `${box} keeps what was typed`);
  await item('btnSave').click();
  await item('G2').locator('.k-tr', { hasText: 'Box' }).waitFor();
  assert.equal(sqlite(program, "SELECT Item_id || '|' || Name_e || '|' || Unit_id FROM Items WHERE Item_id = 'AMX-5'"),
    'AMX-5|Amoxil 500|10');
  await closeScreen('ItemEdit');
});

// Where the keyboard is in the units grid: its current row and column.
const unitsCell = () => page.evaluate(() => {
  const grid = document.querySelector('.k-form[data-form-name="ItemEdit"] [data-name="G2"]');
  const cell = grid?.querySelector('.k-cell, .k-editing');
  return {
    inGrid: !!grid && grid.contains(document.activeElement),
    row: Number(cell?.closest('.k-tr')?.dataset.row ?? -1),
    field: cell?.dataset.field ?? '',
  };
});
async function unitsCellIs(row, field) {
  for (let i = 0; i < patient(50); i++) {
    const at = await unitsCell();
    if (at.inGrid && at.row === row && at.field === field) return;
    await page.waitForTimeout(100);
  }
  assert.deepEqual(await unitsCell(), { inGrid: true, row, field });
}
const unitRows = () => sqlite(program,
  "SELECT Unit_id || '|' || Qty || '|' || Cost || '|' || Price FROM Items_units WHERE Item_id = 'AMX-5' ORDER BY Unit_id");

test('a unit added from the keyboard goes into its own new row, and a unit that does not exist is refused', async () => {
  sqlite(program, "UPDATE Items_units SET Cost = 10, Price = 12.5 WHERE Item_id = 'AMX-5' AND Unit_id = 10");
  await openPanelButton('btnSetupData', 'btnItems', 'ItemEdit');
  await item('btnGoto').click();
  await page.locator('.k-menu').getByText('Item Code').click();
  await answerPrompt('AMX-5');
  await item('G2').locator('.k-tr', { hasText: 'Box' }).waitFor();

  // Add: the keyboard is in the new row's first column. Home first, as a careful person
  // does; the unit's number, quantity, cost and price, each ended with Enter.
  await item('btnAdd2').click();
  await unitsCellIs(1, 'Unit_id');
  await page.keyboard.press('Home');
  await page.keyboard.type('11');
  await page.keyboard.press('Enter');
  await unitsCellIs(1, 'Qty');
  for (const typed of ['3', '15', '20']) {
    await page.keyboard.type(typed);
    await page.keyboard.press('Enter');
  }
  await item('G2').locator('.k-tr', { hasText: 'Tape' }).waitFor();
  for (let i = 0; i < patient(50) && unitRows() !== '10|1.0|10.0|12.5\n11|3.0|15.0|20.0'; i++) await page.waitForTimeout(100);
  assert.equal(unitRows(), '10|1.0|10.0|12.5\n11|3.0|15.0|20.0', 'the new row holds what was typed; the box is as it was');

  // A unit that does not exist: refused as it is typed, with a message, and nothing stored.
  await item('btnAdd2').click();
  await unitsCellIs(2, 'Unit_id');
  await page.keyboard.type('65');
  await page.keyboard.press('Enter');
  assert.equal(await takeMessage(), 'Incorrect measurement unit.');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="ItemEdit"] [data-name="G2"]')?.dataset.state === 'browse');
  assert.equal(unitRows(), '10|1.0|10.0|12.5\n11|3.0|15.0|20.0');
  await closeScreen('ItemEdit');
});

test('the code of an item in use is changed on the item-code screen and the item is found under it', async () => {
  sqlite(program, "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Trans_date, Unit_id, Unit_qty) " +
    "VALUES (1, 7, 1, 1, 'PAN-12', 20240105, 10, 1);");
  await openPanelButton('btnItemsPanel', 'btnStockAdjust', 'secItemID');
  await input('secItemID', 'CurItemID').fill('PAN-12');
  await input('secItemID', 'NewItemID').fill('PAN-13');
  await comp('secItemID', 'btnOk').click();
  assert.equal(await takeMessage(), 'Item Code is Changed Successfully.');
  assert.equal(sqlite(program, "SELECT Item_id FROM Trans_b WHERE Trans_id = 1 AND Trans_type = 7"), 'PAN-13');
  await comp('secItemID', 'btnCancel').click();
  await form('secItemID').waitFor({ state: 'detached' });
  await openPanelButton('btnSetupData', 'btnItems', 'ItemEdit');
  await item('btnGoto').click();
  await page.locator('.k-menu').waitFor();
  await page.locator('.k-menu').getByText('Item Code').click();
  await answerPrompt('PAN-13');
  await page.waitForFunction(() =>
    document.querySelector('.k-form[data-form-name="ItemEdit"] [data-name="xItem_id"] input')?.value === 'PAN-13');
  await item('GBrCode').locator('.k-tr', { hasText: 'PAN-13' }).waitFor();
  await closeScreen('ItemEdit');
});

test('in an Arabic session the item picker narrows as the first letters of a name are typed', async () => {
  sqlite(program, "INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id) VALUES ('P1', 'بنادول', 'Panadol', 1)," +
    " ('P2', 'بنسلين', 'Penicillin', 1), ('V1', 'فيتامين', 'Vitamin', 1);");
  await logInAgainInArabic(page);

  await openPanelButton('btnItemsPanel', 'btnStockTaking', 'ItemPickerProbe');
  await comp('ItemPickerProbe', 'btnPick').click();
  await form('FormSelectItem').waitFor();
  const rows = comp('FormSelectItem', 'G').locator('.k-tr');
  assert.equal(await rows.count(), 0, 'nothing listed before typing');
  const box = input('FormSelectItem', 'xUnitName');
  await box.click();
  await page.keyboard.type('بن');
  await comp('FormSelectItem', 'G').locator('.k-tr', { hasText: 'بنسلين' }).waitFor();
  assert.equal(await rows.count(), 2);
  await page.keyboard.type('س');
  await comp('FormSelectItem', 'G').locator('.k-tr', { hasText: 'بنادول' }).waitFor({ state: 'detached' });
  assert.equal(await rows.count(), 1);
  await page.keyboard.press('Enter');
  await form('FormSelectItem').waitFor({ state: 'detached' });
  await comp('ItemPickerProbe', 'lblChosen').filter({ hasText: 'P2/1' }).waitFor();
});
