'use strict';
// The Node.js binding against the real library and the virtual printer.
// Environment: VELMORA_LIBRARY (libvelmora.so) and VELMORA_SIM (velmora-sim),
// set by ctest.  The pages are those of tests/bindings/pages.json, checked by
// tests/bindings/check_pages.py.
const test = require('node:test');
const assert = require('node:assert');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const velmora = require('..');

const ROOT = path.resolve(__dirname, '..', '..', '..');
const SIM = process.env.VELMORA_SIM || path.join(ROOT, 'build/host/sim/velmora-sim');
const PAGES = path.join(ROOT, 'tests/bindings/pages.json');
const BOUND = 60000; // milliseconds any wait on the virtual printer may take

function englishTexts() {
  const header = fs.readFileSync(path.join(ROOT, 'Velmora/include/velmora.h'), 'utf8');
  const codes = { INT_MIN: -(2 ** 31), INT_MAX: 2 ** 31 - 1 };
  for (const m of header.matchAll(/#define (VELMORA_ERR_\w+) \((-?\d+)\)/g)) codes[m[1]] = Number(m[2]);
  const table = fs.readFileSync(path.join(ROOT, 'tests/cases/errors.h'), 'utf8').split('kEnglishTexts[] = {')[1].split('};')[0];
  return [...table.matchAll(/\{(VELMORA_ERR_\w+|INT_M[AI][XN]|-?\d+), "([^"]*)"\}/g)]
    .map((m) => [m[1] in codes ? codes[m[1]] : Number(m[1]), m[2]]);
}

async function startSim(...options) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-js-'));
  const child = spawn(SIM, ['--listen', '0', '--idle-timeout', '20', '--out', out, ...options], { stdio: ['ignore', 'pipe', 'inherit'] });
  const first = await new Promise((resolve) => readline.createInterface({ input: child.stdout }).once('line', resolve));
  assert.match(first, /^listening on 127\.0\.0\.1:\d+$/);
  const exited = new Promise((resolve) => child.once('exit', resolve));
  return { child, out, exited, address: `tcp:127.0.0.1:${first.split(':').pop()}`, stop: async () => { child.kill(); await exited; fs.rmSync(out, { recursive: true, force: true }); } };
}

async function printPages(address) {
  const { receipt: r, label: lab } = JSON.parse(fs.readFileSync(PAGES, 'utf8'));
  const p = await velmora.open(address);
  try {
    p.reset();
    p.align(velmora.Alignment.CENTER);
    p.text(`${r.title}\n`);
    p.align(velmora.Alignment.LEFT);
    for (const line of r.lines) p.text(`${line}\n`);
    p.text(`${r.coded.text}\n`, r.coded.code_page);
    p.barcode(r.barcode.data, { type: r.barcode.type });
    p.qrCode(r.qr, { module: 6 });
    p.feed(48);
    p.cut();
  } finally {
    p.close();
  }
  const l = await velmora.open(address);
  try {
    l.labelSize(...lab.size_mm);
    l.labelSetup(lab.setup.speed, lab.setup.density, lab.setup.direction);
    l.labelClear();
    l.labelText(lab.text.x, lab.text.y, lab.text.text, { font: lab.text.font });
    l.labelBarcode(lab.barcode.x, lab.barcode.y, lab.barcode.data, { type: lab.barcode.type, height: lab.barcode.height });
    l.labelQrCode(lab.qr.x, lab.qr.y, lab.qr.data, { cell: lab.qr.cell });
    l.labelPrint();
  } finally {
    l.close();
  }
}

test('a receipt and a label print as readable pages', async () => {
  const sim = await startSim('--jobs', '2');
  await printPages(sim.address);
  assert.strictEqual(await sim.exited, 0);
  execFileSync('/usr/bin/python3', [path.join(ROOT, 'tests/bindings/check_pages.py'), SIM, PAGES, sim.out], { timeout: BOUND, stdio: 'inherit' });
  fs.rmSync(sim.out, { recursive: true, force: true }); // kept when they are not accepted, to be looked at
});

test('every code has its English message; refusals throw with code and message', async () => {
  const texts = englishTexts();
  assert.ok(texts.length >= 10);
  for (const [code, text] of texts) assert.strictEqual(velmora.errorMessage(code), text);
  const table = new Map(texts);
  const sim = await startSim();
  const p = await velmora.open(sim.address);
  assert.throws(() => p.align(7), { name: 'VelmoraError', code: velmora.ErrorCode.ARGUMENT, message: table.get(-4) });
  assert.throws(() => p.picture('/nonexistent/missing.png'), { code: velmora.ErrorCode.NO_FILE, message: table.get(-3) });
  p.close();
  await sim.stop();
  const closed = await new Promise((resolve) => { const s = net.createServer().listen(0, '127.0.0.1', () => { const port = s.address().port; s.close(() => resolve(port)); }); });
  for (const [address, code] of [['lpt:LPT1x', -4], ['com:COM3?parity=Z', -4], [`tcp:127.0.0.1:${closed}`, -1]]) {
    await assert.rejects(velmora.open(address), { code, message: table.get(code) }, address);
  }
  await assert.rejects(velmora.open('fax:123'), { code: velmora.ErrorCode.ARGUMENT, message: /unknown printer address/ });
});

test('a printer closed twice, used after close or dropped leaks nothing', async () => {
  const server = net.createServer((s) => { s.on('error', () => {}); s.on('end', () => s.destroy()); s.resume(); });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = `tcp:127.0.0.1:${server.address().port}`;
  const fds = () => fs.readdirSync('/proc/self/fd').length;
  const p = await velmora.open(address);
  p.write([0x1b, 0x40]);
  p.close();
  p.close();
  assert.ok(p.closed);
  assert.throws(() => p.feed(10), { code: velmora.ErrorCode.NOT_CONNECTED });
  await new Promise((resolve) => setTimeout(resolve, 100)); // the server side of the first one ends
  const before = fds();
  for (let i = 0; i < 20; ++i) await velmora.open(address); // dropped without close
  for (let i = 0; i < 50 && fds() > before; ++i) {
    global.gc();
    await new Promise((resolve) => setTimeout(resolve, 20)); // finalisers run between turns
  }
  assert.ok(fds() <= before, `${fds()} descriptors open, ${before} before`);
  await new Promise((resolve) => server.close(resolve));
});

test('the printer list gives records and status reads give flags', async () => {
  for (const info of velmora.listPrinters()) {
    assert.ok(['queue', 'usb', 'serial', 'parallel'].includes(info.kind));
    assert.match(info.address, /^(queue|usb|com|lpt):/);
  }
  const sim = await startSim('--status', 'paper-out,cover-open');
  const p = await velmora.open(sim.address);
  const S = velmora.Status;
  assert.strictEqual((await p.status(velmora.StatusRequest.OFFLINE_CAUSE)).flags, S.COVER_OPEN | S.PAPER_OUT);
  assert.ok((await p.status()).flags & S.OFFLINE);
  p.close();
  const l = await velmora.open(sim.address); // a job of its own: the printer tells the language from its start
  assert.strictEqual((await l.labelStatus()).flags, S.HEAD_OPEN | S.PAPER_OUT);
  l.close();
  await sim.stop();
  const header = fs.readFileSync(path.join(ROOT, 'Velmora/include/velmora.h'), 'utf8');
  const v = (k) => Number(header.match(new RegExp(`#define VELMORA_VERSION_${k} (\\d+)`))[1]);
  assert.deepStrictEqual(velmora.libraryVersion(), { major: v('MAJOR'), minor: v('MINOR'), patch: v('PATCH') });
});

// What the barcode reader of check_pages.py (zbarimg) reads in a picture.
function symbols(png) {
  try {
    return execFileSync('zbarimg', ['--raw', '-q', png], { timeout: BOUND, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).split('\n').filter(Boolean);
  } catch (e) {
    if (e.status === 4) return []; // no symbol found
    throw e;
  }
}

function pngWidth(png) {
  const b = fs.readFileSync(png);
  assert.strictEqual(b.toString('latin1', 1, 4) + b.toString('latin1', 12, 16), 'PNGIHDR', `${png} is a PNG file`);
  return b.readUInt32BE(16);
}

test('a document previews as its printer draws it', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-js-'));
  const ours = process.env.VELMORA_SIM;
  process.env.VELMORA_SIM = SIM;
  t.after(() => {
    if (ours === undefined) delete process.env.VELMORA_SIM; else process.env.VELMORA_SIM = ours;
    fs.rmSync(dir, { recursive: true, force: true });
  });
  // Both command sets: a centred title, a QR code the reader takes back, and a cut
  // after which nothing is drawn.
  for (const [name, commandSet] of Object.entries(velmora.CommandSet)) {
    const d = new velmora.Document(commandSet, 384);
    d.markup('@align centre\nPreview\n@qr https://example.com/r/42\n@cut\n');
    const target = path.join(dir, `${name}.png`);
    assert.deepStrictEqual(await d.preview(target), [target], name);
    d.close();
    assert.strictEqual(pngWidth(target), 384, name);
    assert.deepStrictEqual(symbols(target), ['https://example.com/r/42'], name);
  }
  // A receipt cut in two: the pieces keep their order, the QR code on the first.
  const d = new velmora.Document(velmora.CommandSet.NATIVE, 576);
  d.markup('@qr https://example.com/r/43\n@cut\nSecond piece\n@cut\n');
  const [first, second] = [path.join(dir, 'two.png'), path.join(dir, 'two-2.png')];
  assert.deepStrictEqual(await d.preview(first), [first, second]);
  assert.deepStrictEqual([pngWidth(first), pngWidth(second)], [576, 576]);
  assert.deepStrictEqual(symbols(first), ['https://example.com/r/43']);
  assert.deepStrictEqual(symbols(second), []);
  // A virtual printer that is missing, and one that fails and says why.
  const failing = path.join(dir, 'failing-sim');
  fs.writeFileSync(failing, "#!/bin/sh\necho 'velmora-sim: the disk is full' >&2\nexit 3\n", { mode: 0o755 });
  const faults = [
    [path.join(dir, 'missing', 'velmora-sim'), { code: 'ENOENT', message: /velmora-sim is not installed/ }],
    [failing, { code: 3, stderr: 'velmora-sim: the disk is full\n' }],
  ];
  d.clear();
  d.markup('Nothing drawn\n');
  for (const [sim, fault] of faults) {
    process.env.VELMORA_SIM = sim;
    await assert.rejects(d.preview(path.join(dir, 'fault.png')), fault, sim);
    assert.ok(!fs.existsSync(path.join(dir, 'fault.png')), sim);
  }
  d.close();
});

test('the TypeScript declarations name every method and export', () => {
  const dts = fs.readFileSync(path.join(__dirname, '..', 'index.d.ts'), 'utf8');
  for (const cls of ['Printer', 'Document']) {
    for (const name of Object.getOwnPropertyNames(velmora[cls].prototype).filter((n) => n !== 'constructor')) {
      assert.match(dts, new RegExp(`\\n  (readonly )?${name}[(:]`), `${cls}.${name}`);
    }
  }
  for (const name of Object.keys(velmora)) assert.match(dts, new RegExp(`export declare (const|class|function) ${name}\\b`), name);
});
