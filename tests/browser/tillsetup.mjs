// The shop a till test opens on, written straight into the program's database before the
// first login.
import { sqlite } from './harness.mjs';

// The main store, the first user's right to it, till 1 switched on for that user, and unit
// 1 (the box unless named).
export function tillShop(program, { unit = ['علبة', 'Box'] } = {}) {
  sqlite(program,
    "INSERT INTO Stores (Store_id, Store_name, Store_nameE) VALUES (1, 'المخزن الرئيسي', 'Main store');" +
    'INSERT INTO Stores_user (Store_id, User_id) VALUES (1, 2);' +
    "INSERT INTO POS (POS_id, POS_name, Is_active) VALUES (1, 'Till 1', 1);" +
    'INSERT OR REPLACE INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES ' +
    "(249, 'UsePOS', '1', 0, 2), (250, 'POSNo', '1', 0, 2);" +
    `INSERT INTO LUnit (Item_id, Name_a, Name_e) VALUES (1, '${unit[0]}', '${unit[1]}');`);
}

// Items sold by unit 1 without VAT, one barcode each:
// { id, name: [arabic, english], cost, price, barcode, dated = false } (dated: sold by batch and expiry).
export function tillItems(program, items) {
  sqlite(program, items.map((i) =>
    'INSERT INTO Items (Item_id, Name_a, Name_e, Unit_id, Has_VAT, Use_date) ' +
    `VALUES ('${i.id}', '${i.name[0]}', '${i.name[1]}', 1, 0, ${i.dated ? 1 : 0});` +
    `INSERT INTO Items_units (Item_id, Unit_id, Qty, Cost, Price) VALUES ('${i.id}', 1, 1, ${i.cost}, ${i.price});` +
    `INSERT INTO Items_Barcode (Item_ID, BarCode) VALUES ('${i.id}', '${i.barcode}');`).join(''));
}

// The keys of a cashier at the till: a key as a keyboard sends it (a key outside the US
// layout, an Arabic-Indic digit, goes as the key event an Arabic keyboard makes, with its
// character), and a scan: the code's keys a few milliseconds apart, then Enter.
export function tillKeys(page) {
  let cdp;
  async function pressKey(ch) {
    if (/^[\x20-\x7e]$/.test(ch)) return page.keyboard.press(ch);
    cdp ??= await page.context().newCDPSession(page);
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
  }
  async function scan(code) {
    for (const ch of code) {
      await pressKey(ch);
      await page.waitForTimeout(3);
    }
    await page.keyboard.press('Enter');
  }
  return { pressKey, scan };
}

// A code written in one of the digit sets a person types: 'latin', 'arabic' (٠-٩) or
// 'persian' (۰-۹).
export function inDigits(code, set) {
  const digits = { latin: '0123456789', arabic: '٠١٢٣٤٥٦٧٨٩', persian: '۰۱۲۳۴۵۶۷۸۹' }[set];
  return code.replace(/[0-9]/g, (d) => digits[Number(d)]);
}
