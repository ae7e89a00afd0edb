// The browser client against the demo server in headless Chromium.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, startBrowser, patient, answered } from './harness.mjs';

let server, browser, page;
const form = () => page.locator('.k-form[data-form-name="DemoForm"]');
const comp = (name) => form().locator(`[data-name="${name}"]`);

before(async () => {
  server = await startServer();
  browser = await startBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.setDefaultTimeout(patient(10000));
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('the page loads and shows the first form', async () => {
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const res = await page.goto(server.url);
  assert.equal(res.status(), 200);
  await form().waitFor();
  assert.equal(await form().locator('.k-caption').first().textContent(), 'Demo form');
  assert.equal(await page.locator('#k-conn').isVisible(), false);
  // The script and style sheet are named by content and served compressed.
  const js = await page.evaluate(() => document.querySelector('script[src]').getAttribute('src'));
  assert.match(js, /^app-[A-Z0-9]{8}\.js$/);
  assert.deepEqual(errors, []);
});

test('a form renders in English, then mirrored in Arabic', async () => {
  assert.equal(await form().getAttribute('dir'), 'ltr');
  assert.equal(await comp('lblName').textContent(), 'Name');
  const ltrLabel = await comp('lblName').boundingBox();
  const ltrEdit = await comp('edName').boundingBox();
  assert.ok(ltrLabel.x < ltrEdit.x, 'label left of the edit in English');

  await comp('btnLang').click();
  await page.waitForFunction(() => document.querySelector('.k-form[dir="rtl"]'));
  assert.equal(await form().locator('.k-caption').first().textContent(), 'نموذج تجريبي');
  assert.equal(await comp('lblName').textContent(), 'الاسم');
  const rtlLabel = await comp('lblName').boundingBox();
  const rtlEdit = await comp('edName').boundingBox();
  assert.ok(rtlLabel.x > rtlEdit.x, 'label right of the edit in Arabic');
  // Grid columns run from the right.
  const heads = form().locator('.k-th');
  assert.equal(await heads.first().textContent(), 'الرمز');
  assert.ok((await heads.nth(0).boundingBox()).x > (await heads.nth(1).boundingBox()).x);

  await comp('btnLang').click();
  await page.waitForFunction(() => document.querySelector('.k-form[dir="ltr"]'));
  assert.equal(await comp('lblName').textContent(), 'Name');
});

test('a click reaches the server and its message box appears', async () => {
  await comp('edName').locator('input').fill('Sara');
  await comp('btnGreet').click();
  const box = page.locator('.k-dialog');
  await box.waitFor();
  assert.equal(await box.locator('.k-dialog-text').textContent(), 'Hello, Sara');
  await page.keyboard.press('Enter');
  await box.waitFor({ state: 'detached' });
});

test('a box of six hundred lines scrolls its text inside the window and its OK stays in reach of the mouse', async () => {
  for (const size of [{ width: 1280, height: 800 }, { width: 900, height: 520 }]) {
    await page.setViewportSize(size);
    await comp('btnLongList').click();
    const box = page.locator('.k-dialog');
    await box.waitFor();
    const frame = await box.boundingBox();
    assert.ok(frame.y >= 0 && frame.y + frame.height <= size.height, `the box stays inside the window: ${JSON.stringify(frame)}`);
    const ok = box.locator('button', { hasText: 'OK' });
    const at = await ok.boundingBox();
    assert.ok(at.y >= 0 && at.y + at.height <= size.height, `OK inside the window: ${JSON.stringify(at)}`);
    // The text scrolls inside the box: its last line comes into sight, the buttons staying.
    const message = box.locator('.k-dialog-message');
    assert.ok(await message.evaluate((m) => m.scrollHeight > m.clientHeight + 1000), 'the text is longer than its place');
    await page.keyboard.press('PageDown');
    assert.ok(await message.evaluate((m) => m.scrollTop > 0), 'Page Down pages through the text');
    await message.evaluate((m) => { m.scrollTop = m.scrollHeight; });
    assert.ok(await message.evaluate((m) => {
      const last = m.getBoundingClientRect();
      return m.scrollTop + m.clientHeight >= m.scrollHeight - 1 && last.bottom <= window.innerHeight;
    }));
    assert.match(await message.textContent(), /Item 600: stock rebuilt$/);
    assert.deepEqual(await ok.boundingBox(), at, 'OK did not move');
    // A mouse click where OK is shown answers it.
    await page.mouse.click(at.x + at.width / 2, at.y + at.height / 2);
    await box.waitFor({ state: 'detached' });
  }
  await page.setViewportSize({ width: 1100, height: 750 });
});

test('a number prompt keeps every key typed, refuses what is no whole number in range, and reads Arabic-Indic digits', async () => {
  await comp('btnCount').click();
  const box = page.locator('.k-dialog');
  await box.waitFor();
  const field = box.locator('input');
  // The whole text is selected: what is typed replaces it, and no key is dropped.
  await page.keyboard.type('1x');
  assert.equal(await field.inputValue(), '1x');
  await page.keyboard.press('Enter');
  assert.equal(await box.locator('.k-dialog-why').textContent(), 'Type a whole number from 1 to 99.');
  assert.equal(await field.inputValue(), '1x', 'the box stays open with the typing');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('120');
  await page.keyboard.press('Enter');
  assert.equal(await box.locator('.k-dialog-why').isVisible(), true);
  await page.keyboard.press('Control+A');
  await page.keyboard.type('١٢');
  await page.keyboard.press('Enter');
  await page.locator('.k-dialog-text', { hasText: 'Count 12' }).waitFor();
  await page.keyboard.press('Enter');
  await box.waitFor({ state: 'detached' });
});

test('a grid edits a row', async () => {
  const grid = comp('grdItems');
  await grid.locator('.k-tr[data-row="2"]').waitFor();
  const qty = grid.locator('.k-tr[data-row="1"] .k-td[data-field="Qty"]');
  await qty.click();
  await page.keyboard.type('42');
  await page.keyboard.press('Enter');  // ends the cell; moves to the next column
  await page.keyboard.press('ArrowUp'); // leaving the row posts it
  await page.waitForFunction(
    () => document.querySelector('[data-name="grdItems"] .k-tr[data-row="1"] .k-td[data-field="Qty"]')?.textContent === '42',
  );
  await comp('btnTotal').click();
  const box = page.locator('.k-dialog');
  await box.waitFor();
  assert.equal(await box.locator('.k-dialog-text').textContent(), 'Total 59 Aspirin;Bandage;Cough syrup;');
  await box.locator('button').first().click();
  await box.waitFor({ state: 'detached' });
});

// Answers the open message box and returns its text once the server has answered that.
async function takeMessage() {
  const box = page.locator('.k-dialog');
  await box.waitFor();
  const text = await box.locator('.k-dialog-text').textContent();
  await page.keyboard.press('Enter');
  await box.waitFor({ state: 'detached' });
  await answered(page);
  return text;
}

test('function keys and Ctrl combinations reach the server with the grid row', async () => {
  const grid = comp('grdItems');
  await grid.locator('.k-tr[data-row="2"] .k-td[data-field="Name"]').click();
  await page.keyboard.press('F4');
  assert.equal(await takeMessage(), 'F4 on C3');
  await grid.locator('.k-tr[data-row="0"] .k-td[data-field="Name"]').click();
  await page.keyboard.press('Control+z');
  assert.equal(await takeMessage(), 'ctrl+z on A1');
});

test('a popup menu opens at the left edge in English and the right edge in Arabic', async () => {
  for (const lang of ['ltr', 'rtl']) {
    if (lang === 'rtl') {
      await comp('btnLang').click();
      await page.waitForFunction(() => document.querySelector('.k-form[dir="rtl"]'));
    }
    await comp('btnMore').click();
    const menu = page.locator('.k-menu');
    await menu.waitFor();
    const b = await comp('btnMore').boundingBox();
    const m = await menu.boundingBox();
    if (lang === 'ltr') assert.ok(Math.abs(m.x - b.x) <= 1, `menu starts at the button's left edge (${m.x} vs ${b.x})`);
    else assert.ok(Math.abs(m.x + m.width - (b.x + b.width)) <= 1, 'menu ends at the button\'s right edge');
    assert.ok(m.y >= b.y + b.height - 1, 'menu under the button');
    await page.keyboard.press('ArrowDown'); // past the separator to the second item
    await page.keyboard.press('Enter');
    assert.equal(await takeMessage(), 'Menu: Second');
  }
  await comp('btnLang').click();
  await page.waitForFunction(() => document.querySelector('.k-form[dir="ltr"]'));
});

test('a file upload reaches its control, and one over the limit is refused', async () => {
  const up = comp('upPhoto');
  assert.equal(await up.locator('button').first().textContent(), 'Browse...');
  await up.locator('input[type=file]').setInputFiles({ name: 'note.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
  await up.getByRole('button', { name: 'Upload' }).click();
  assert.equal(await takeMessage(), 'Uploaded note.txt 5');
  await up.locator('input[type=file]').setInputFiles({ name: 'big.txt', mimeType: 'text/plain', buffer: Buffer.alloc(5000, 65) });
  await up.getByRole('button', { name: 'Upload' }).click();
  await page.waitForFunction(() => document.querySelector('[data-name="upPhoto"]').classList.contains('k-error'));
  assert.match(await up.locator('.k-upload-status').textContent(), /Upload Error/);
});

// A second browser on the demo form whose server messages can be held back 600 ms, as on a
// slow line: holdReplies() starts holding them and answers a promise that settles once a
// held reply has come; release() lets them through at once again.
async function browserOnASlowLine() {
  const other = await startBrowser();
  const p = other.context.pages()[0] ?? (await other.context.newPage());
  p.setDefaultTimeout(patient(10000));
  let slow = false;
  let replied = () => {};
  await p.routeWebSocket(/\/ws$/, (ws) => {
    const srv = ws.connectToServer();
    ws.onMessage((m) => srv.send(m));
    srv.onMessage((m) => {
      if (!slow) return ws.send(m);
      setTimeout(() => {
        ws.send(m);
        if (JSON.parse(m).t === 'reply') replied();
      }, 600);
    });
  });
  await p.goto(server.url);
  return {
    other,
    p,
    c: (n) => p.locator(`.k-form[data-form-name="DemoForm"] [data-name="${n}"]`),
    holdReplies() {
      slow = true;
      return new Promise((ok) => (replied = ok));
    },
    release() {
      slow = false;
    },
  };
}

test('text typed right after a click survives the slow reply to the click', async () => {
  const { other, p, c, holdReplies, release } = await browserOnASlowLine();
  try {
    const input = c('edName').locator('input');
    await input.fill('Old');
    const replyArrived = holdReplies();
    await c('btnClear').click();  // the server clears the edit, but its answer is late
    await input.selectText();
    await input.pressSequentially('New');
    await replyArrived;
    await p.evaluate(() => new Promise((ok) => setTimeout(ok, 100)));
    assert.equal(await input.inputValue(), 'New');
    // The typing reaches the server with the next event.
    release();
    await c('btnGreet').click();
    await p.locator('.k-dialog').waitFor();
    assert.equal(await p.locator('.k-dialog-text').textContent(), 'Hello, New');
  } finally {
    await other.close();
  }
});

test('a box left while the reply that fills it is late keeps the server\'s text', async () => {
  const { other, p, c, holdReplies, release } = await browserOnASlowLine();
  try {
    const input = c('edName').locator('input');
    await input.click();
    await input.pressSequentially('Old');
    await p.keyboard.press('Tab');  // the server has the typed name
    await input.click();
    const replyArrived = holdReplies();
    await p.keyboard.press('F2');   // the server fills the box; its answer is late
    await p.keyboard.press('Tab');  // and the user moves on before it comes
    await replyArrived;
    await p.evaluate(() => new Promise((ok) => setTimeout(ok, 100)));
    release();
    assert.equal(await input.inputValue(), 'From server');
    await c('btnGreet').click();
    await p.locator('.k-dialog').waitFor();
    assert.equal(await p.locator('.k-dialog-text').textContent(), 'Hello, From server');
  } finally {
    await other.close();
  }
});

// A second browser on the demo form whose server messages can be held: hold() keeps them
// back from now on; releaseReply() lets them through up to the first reply held, and
// answers once it is drawn; releaseAll() lets everything through again.
async function browserWithHeldReplies() {
  const other = await startBrowser();
  const p = other.context.pages()[0] ?? (await other.context.newPage());
  p.setDefaultTimeout(patient(10000));
  let holding = false;
  const held = [];
  let toClient = () => {};
  await p.routeWebSocket(/\/ws$/, (ws) => {
    const srv = ws.connectToServer();
    ws.onMessage((m) => srv.send(m));
    toClient = (m) => ws.send(m);
    srv.onMessage((m) => (holding ? held.push(m) : ws.send(m)));
  });
  await p.goto(server.url);
  const waitFor = async (what) => {
    for (let i = 0; i < patient(200) && !what(); i++) await p.evaluate(() => new Promise((ok) => setTimeout(ok, 10)));
  };
  return {
    other,
    p,
    c: (n) => p.locator(`.k-form[data-form-name="DemoForm"] [data-name="${n}"]`),
    hold() {
      holding = true;
    },
    async releaseReply() {
      await waitFor(() => held.some((m) => JSON.parse(m).t === 'reply'));
      while (held.length) {
        const m = held.shift();
        toClient(m);
        if (JSON.parse(m).t === 'reply') break;
      }
      await p.evaluate(() => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 50))));
    },
    releaseAll() {
      holding = false;
      while (held.length) toClient(held.shift());
    },
  };
}

test('typing in the grid cell the user moved to survives a late reply that names the cell before', async () => {
  const { other, p, c, hold, releaseReply, releaseAll } = await browserWithHeldReplies();
  try {
    const cell = (row, field) => c('grdItems').locator(`.k-tr[data-row="${row}"] .k-td[data-field="${field}"]`);
    await cell(2, 'Code').waitFor();
    await cell(0, 'Code').click();
    await answered(p);  // the click answered
    hold();
    await p.keyboard.type('Z9');
    await p.keyboard.press('Enter');  // the server goes on to the name; its answer is held
    await cell(0, 'Qty').click();     // and the user goes to the quantity before it comes
    await releaseReply();             // the answer to the edit arrives, the click's not yet
    await p.keyboard.type('8');
    await p.keyboard.press('Enter');
    releaseAll();
    await p.waitForFunction(() => {
      const text = (f) => document.querySelector(`[data-name="grdItems"] .k-tr[data-row="0"] .k-td[data-field="${f}"]`)?.textContent;
      return text('Qty') === '8' && text('Code') === 'Z9';
    });
    assert.equal(await cell(0, 'Name').textContent(), 'Aspirin');
  } finally {
    await other.close();
  }
});

test('a dropped connection shows its state and finds its session again', async () => {
  await comp('edName').locator('input').fill('Kept');
  await comp('btnGreet').click();  // the text reaches the server with the click
  await page.locator('.k-dialog').waitFor();
  await page.keyboard.press('Enter');
  await page.evaluate(() => window.kestrum.conn.ws.close());
  await page.locator('#k-conn').waitFor({ state: 'visible' });
  await page.locator('#k-conn').waitFor({ state: 'hidden' });
  assert.equal(await comp('edName').locator('input').inputValue(), 'Kept');
});

test('a stopped server shows the lost connection, and a restarted one is found again', async () => {
  const port = server.port;
  await server.stop();
  const status = page.locator('#k-conn');
  await status.waitFor({ state: 'visible' });
  assert.match(await status.textContent(), /Connection lost, reconnecting/);
  server = await startServer(port);
  await status.waitFor({ state: 'hidden' });
  await form().waitFor();
  // A new server means a new session: the first form again, working.
  await comp('btnGreet').click();
  await page.locator('.k-dialog').waitFor();
  assert.equal(await page.locator('.k-dialog-text').textContent(), 'Hello, ');
});
