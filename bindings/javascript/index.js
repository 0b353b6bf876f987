'use strict';
// Velmora for Node.js: receipt (ESC/POS) and label (TSPL) printers through the
// Velmora library (Velmora.dll on Windows, libvelmora.so elsewhere), over koffi.

const koffi = require('koffi');
const { execFile } = require('node:child_process');
const dns = require('node:dns').promises;
const fsp = require('node:fs').promises;
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { promisify } = require('node:util');

const execFileAsync = promisify(execFile);

// The one table of the C functions this package calls, as in velmora.h: a new
// export is one line here.  On 32-bit Windows each is stdcall.
const DECLARATIONS = [
  // connection and raw I/O
  'int uniOpenUsb()',
  'int uniOpenUsbByVidPid(int vid, int pid)',
  'int uniOpenUsbEx(int position)',
  'int uniOpenComEx(const char *port, int baud, int dataBits, int parity, int stopBits, int flow)',
  'int uniOpenLpt(const char *port)',
  'int uniOpenPrinterQueue(const char *queue)',
  'int uniInitNetSev()',
  'int uniConnectNetPortByIp(const char *ip, int port, int unused)',
  'int uniListPrinters(uint8_t *buffer, int size)',
  'int uniWrite(int h, const uint8_t *data, int size)',
  'int uniRead(int h, uint8_t *buffer, int size)',
  'int uniClose(int h)',
  'int uniEndPrintJob(int h)',
  'int uniSetTimeLimits(int h, int writeMs, int readMs)',
  'const char *uniErrorMessage(int code)',
  'int uniGetVersion()',
  'int uniSetPrinterProfile(int h, int commandSet, int paperDots)',
  'int uniGetPrinterProfile(int h, _Out_ int *commandSet, _Out_ int *paperDots)',
  // receipts
  'int PrintWithLF(int h)',
  'int PrintWithFeed(int h, int dots)',
  'int PrintWithCR(int h)',
  'int MovetoHT(int h)',
  'int SetHT(int h, const uint8_t *stops)',
  'int SetOverline(int h, int on)',
  'int SetSuperscriptSubscript(int h, int on)',
  'int SetRightIndent(int h, int indent)',
  'int PrintReverse(int h, int on)',
  'int SetUnderline(int h, int on)',
  'int SetHighlight(int h, int on)',
  'int SetRevolve(int h, int rotation)',
  'int SetAbsolutePos(int h, int dots)',
  'int SetRelativePos(int h, int dots)',
  'int SetPrintArea(int h, int leftDots, int widthDots)',
  'int SetLeftIndent(int h, int indent)',
  'int SetLineSpace(int h, int dots)',
  'int SetFontSpace(int h, int dots)',
  'int SetAlignment(int h, int alignment)',
  'int Setmagnification(int h, int width, int height)',
  'int SetCharacterFormat(int h, int bold, int doubleHeight, int doubleWidth)',
  'int SetBarCodeHeight(int h, int height)',
  'int SetBarCodeWidth(int h, int width)',
  'int SetBarCodeText(int h, int position)',
  'int PrintBarCode(int h, int counted, int symbology, int length, const uint8_t *data)',
  'int SetQRcodeMagnification(int h, int size)',
  'int PrintQRcode(int h, int counted, int version, int ecc, int length, const uint8_t *data)',
  'int PrintTextUtf8(int h, int codePage, int table, const uint8_t *utf8, int length)',
  'int CutPaper(int h, int partial, int feed)',
  'int OpenCashDrawer(int h, int connector, int onTime, int offTime)',
  'int factoryReset(int h)',
  'int NextLabel(int h)',
  'int Label_BackFeed(int h, int distance)',
  // documents and layout
  'int uniDocCreate(int commandSet, int paperDots)',
  'int uniDocFree(int document)',
  'int uniDocClear(int document)',
  'int uniDocRead(int document, uint8_t *buffer, int size)',
  'int uniDocPrint(int document, int h)',
  'int uniLayoutText(int h, int codePage, int style, int alignment, const char *utf8)',
  'int uniLayoutRow(int h, int codePage, int style, const char *columns, const char *cells)',
  'int uniLayoutLeftRight(int h, int codePage, int style, const char *left, const char *right)',
  'int uniLayoutRule(int h, int thickness)',
  'int uniPrintMarkup(int h, const char *utf8, uint8_t *errorText, int errorSize)',
  // pictures
  'int uniPrintImg1d76(int h, const char *path, int unused)',
  'int uniPrintImg1b2a(int h, const char *path)',
  'int uniDownLogo(int h, const char *path)',
  'int uniprintBmpInFlash(int h, int unused1, int unused2)',
  'int uniPrintPicture(int h, const char *path, int width, int tone, int bandRows)',
  'int uniPrintPixels(int h, const uint8_t *pixels, int format, int width, int height, int stride, int targetWidth, int tone, int bandRows)',
  // status
  'int ReadPrintState(int h, _Out_ uint8_t *status)',
  'int uniReadRealTimeStatus(int h, int request, _Out_ uint8_t *status, _Out_ uint32_t *flags)',
  'int TSPL_ReadStatus(int h, _Out_ uint8_t *status, _Out_ uint32_t *flags)',
  // labels
  'int TSPL_SetPageSize(int h, int widthMm, int heightMm, int gapMm, int gapOffsetMm)',
  'int TSPL_SetPrintParam(int h, int speed, int density, int direction)',
  'int TSPL_Clear(int h)',
  'int TSPL_SetReference(int h, int x, int y)',
  'int TSPL_SetPrintShift(int h, int shift)',
  'int TSPL_SetCodePage(int h, int codePage)',
  'int TSPL_HOME(int h)',
  'int TSPL_SELFTEST(int h)',
  'int TSPL_ERASE(int h, int x, int y, int width, int height)',
  'int TSPL_DrawBitmap(int h, int x, int y, int widthBytes, int height, int mode, const uint8_t *data)',
  'int TSPL_DrawBitmapFromDisk(int h, int x, int y, int mode, const char *path)',
  'int TSPL_DrawPicFile(int h, int x, int y, const char *fileName)',
  'int TSPL_DOWNLOAD(int h, const char *name, int size, const char *data)',
  'int TSPL_PRINT(int h, int sets, int copies)',
  'int TSPL_SOUND(int h, int level, int interval)',
  'int TSPL_DrawLine(int h, int x, int y, int width, int height)',
  'int TSPL_DrawRectangle(int h, int x0, int y0, int x1, int y1, int thickness)',
  'int TSPL_REVERSE(int h, int x, int y, int width, int height)',
  'int TSPL_DrawTextUtf8(int h, int x, int y, const char *font, int rotation, int xScale, int yScale, int codePage, const char *utf8)',
  'int TSPL_DrawBarCodeUtf8(int h, int x, int y, const char *type, int height, int readable, int rotation, int narrow, int wide, int codePage, const char *utf8)',
  'int TSPL_DrawQRcodeUtf8(int h, int x, int y, const char *ecc, int cell, const char *mode, int rotation, const char *model, const char *mask, int codePage, const char *utf8)',
  'int TSPL_DrawPicture(int h, int x, int y, int mode, const char *path, int width, int tone, int bandRows)',
  'int TSPL_DrawPixels(int h, int x, int y, int mode, const uint8_t *pixels, int format, int width, int height, int stride, int targetWidth, int tone, int bandRows)',
];

let native = null;
function lib() {
  if (native) return native;
  const stdcall = process.platform === 'win32' && process.arch === 'ia32';
  const file = process.env.VELMORA_LIBRARY ||
    (process.platform === 'win32' ? 'Velmora.dll' : 'libvelmora.so.1');
  const loaded = koffi.load(file);
  native = {};
  for (const declaration of DECLARATIONS) {
    const name = declaration.match(/(\w+)\(/)[1];
    const prototype = stdcall ? declaration.replace(name + '(', '__stdcall ' + name + '(') : declaration;
    try {
      native[name] = loaded.func(prototype);
    } catch (e) {
      // an older library without this export: calling it throws
    }
  }
  return native;
}

function fn(name) {
  const f = lib()[name];
  if (!f) throw new Error(`the loaded Velmora library has no ${name} (it is older than this package)`);
  return f;
}

// Runs an export on a worker thread (for calls that can wait on the printer).
function callAsync(name, ...args) {
  return new Promise((resolve, reject) =>
    fn(name).async(...args, (err, result) => (err ? reject(err) : resolve(result))));
}

const ErrorCode = Object.freeze({
  NOT_CONNECTED: -1, SERIAL_SETUP: -2, NO_FILE: -3, ARGUMENT: -4, NOT_BITMAP: -5,
  SIXTEEN_COLOUR: -6, NO_MEMORY: -7, ACCESS_DENIED: -8, UNSUPPORTED: -9, MARKUP: -10,
});
const Tone = Object.freeze({ THRESHOLD: 0, FLOYD_STEINBERG: 1, ATKINSON: 2, ORDERED: 3 });
const CodePage = Object.freeze({
  CP437: 437, CP850: 850, CP852: 852, CP858: 858, CP860: 860, CP863: 863, CP865: 865, CP866: 866,
  CP1252: 1252, GBK: 936, GB18030: 54936, BIG5: 950, UTF8: 65001,
});
const Status = Object.freeze({
  NONE: 0, PAPER_OUT: 0x1, PAPER_NEAR_END: 0x2, COVER_OPEN: 0x4, DRAWER_OPEN: 0x8, OFFLINE: 0x10,
  CUTTER_ERROR: 0x20, UNRECOVERABLE_ERROR: 0x40, RECOVERABLE_ERROR: 0x80, ERROR: 0x100,
  WAITING_ONLINE: 0x200, FEED_BUTTON: 0x400, PAPER_FEEDING: 0x800, HEAD_OPEN: 0x1000,
  PAPER_JAM: 0x2000, RIBBON_OUT: 0x4000, PAUSED: 0x8000, PRINTING: 0x10000, OTHER_ERROR: 0x20000,
});
const StatusRequest = Object.freeze({ PRINTER: 1, OFFLINE_CAUSE: 2, ERROR_CAUSE: 3, PAPER: 4 });
const Alignment = Object.freeze({ LEFT: 0, CENTER: 1, RIGHT: 2 });
const BarcodeType = Object.freeze({
  UPC_A: 65, UPC_E: 66, EAN13: 67, EAN8: 68, CODE39: 69, ITF: 70, CODABAR: 71, CODE93: 72, CODE128: 73,
});
const CommandSet = Object.freeze({ NATIVE: 0, COMMON: 1 });
const QrEcc = Object.freeze({ L: 1, M: 2, Q: 3, H: 4 });
const FLOWS = { none: 0, xon: 1, xonxoff: 1, rts: 2, rtscts: 2, dtr: 3, dtrdsr: 3 };

function errorMessage(code) {
  return fn('uniErrorMessage')(code);
}

function libraryVersion() {
  const v = fn('uniGetVersion')();
  return { major: Math.floor(v / 10000), minor: Math.floor(v / 100) % 100, patch: v % 100 };
}

/** A negative result of the library: `code` and its English `message`. */
class VelmoraError extends Error {
  constructor(code, message) {
    super(message === undefined ? errorMessage(code) : message);
    this.name = 'VelmoraError';
    this.code = code;
  }
}

function check(result) {
  if (result < 0) throw new VelmoraError(result);
  return result;
}

function z(text) {
  return Buffer.from(String(text) + '\0', 'utf8');
}

async function openHandle(address) {
  let kind;
  let rest;
  if (address.startsWith('/')) {
    rest = address;
    kind = path.basename(address.split('?')[0]).startsWith('tty') ? 'com' : 'lpt';
  } else {
    const colon = address.indexOf(':');
    if (colon < 0) throw new VelmoraError(ErrorCode.ARGUMENT, `unknown printer address '${address}'`);
    kind = address.slice(0, colon).toLowerCase();
    rest = address.slice(colon + 1);
  }
  const q = rest.indexOf('?');
  const query = new URLSearchParams(q >= 0 ? rest.slice(q + 1) : '');
  if (q >= 0) rest = rest.slice(0, q);
  switch (kind) {
    case 'usb': {
      if (rest === '') return callAsync('uniOpenUsb');
      if (/^#\d+$/.test(rest)) return callAsync('uniOpenUsbEx', Number(rest.slice(1)));
      const m = /^([0-9a-fA-F]{1,4}):([0-9a-fA-F]{1,4})$/.exec(rest);
      if (!m) return ErrorCode.ARGUMENT;
      return callAsync('uniOpenUsbByVidPid', parseInt(m[1], 16), parseInt(m[2], 16));
    }
    case 'com': {
      const number = (k, d) => (query.has(k) && /^\d+$/.test(query.get(k)) ? Number(query.get(k)) : query.has(k) ? NaN : d);
      const parity = (query.get('parity') || 'N').toUpperCase();
      const flow = FLOWS[(query.get('flow') || 'none').toLowerCase().replace('/', '')];
      const [baud, data, stop] = [number('baud', 9600), number('data', 8), number('stop', 1)];
      if ([baud, data, stop].some(Number.isNaN) || !/^[NEOMS]$/.test(parity) || flow === undefined) return ErrorCode.ARGUMENT;
      return callAsync('uniOpenComEx', rest, baud, data, parity.charCodeAt(0), stop, flow);
    }
    case 'lpt':
      return callAsync('uniOpenLpt', rest);
    case 'queue':
      return callAsync('uniOpenPrinterQueue', decodeURIComponent(rest));
    case 'tcp': {
      const at = rest.lastIndexOf(':');
      const host = at < 0 ? rest : rest.slice(0, at);
      const port = at < 0 ? 9100 : Number(rest.slice(at + 1));
      if (!Number.isInteger(port)) return ErrorCode.ARGUMENT;
      let ip = host;
      if (!net.isIPv4(host)) {
        try {
          ip = (await dns.lookup(host, { family: 4 })).address;
        } catch (e) {
          return ErrorCode.ARGUMENT;
        }
      }
      if (!fn('uniInitNetSev')()) return ErrorCode.NOT_CONNECTED;
      return callAsync('uniConnectNetPortByIp', ip, port, 0);
    }
    default:
      throw new VelmoraError(ErrorCode.ARGUMENT, `unknown printer address '${address}' ` +
        '(usb:, usb:VID:PID, usb:#N, com:PORT?baud=..., lpt:PORT, tcp:HOST:PORT, queue:NAME)');
  }
}

/** Markup with a fault (ErrorCode.MARKUP): the message names its line and column;
 * nothing was sent. */
class MarkupError extends VelmoraError {
  constructor(message) {
    super(ErrorCode.MARKUP, message);
    this.name = 'MarkupError';
  }
}

/** What printers and documents share: the profile, laid-out text and markup. */
class Composer {
  /** Calls any export that takes the handle first; throws on a negative result. */
  call(name, ...args) { return check(fn(name)(this.handle, ...args)); }

  /** Sets the receipt command set and the paper's width in dots (0: not known). */
  setProfile(commandSet, paperDots = 0) { this.call('uniSetPrinterProfile', commandSet, paperDots); }
  get profile() {
    const commandSet = [0], paperDots = [0];
    this.call('uniGetPrinterProfile', commandSet, paperDots);
    return { commandSet: commandSet[0], paperDots: paperDots[0] };
  }

  layoutText(text, { alignment = Alignment.LEFT, style = 0, codePage = CodePage.CP437 } = {}) {
    this.call('uniLayoutText', codePage, style, alignment, String(text));
  }
  layoutRow(cells, { columns = '', style = 0, codePage = CodePage.CP437 } = {}) {
    this.call('uniLayoutRow', codePage, style, columns, cells.join('\t'));
  }
  layoutLeftRight(left, right, { style = 0, codePage = CodePage.CP437 } = {}) {
    this.call('uniLayoutLeftRight', codePage, style, String(left), String(right));
  }
  layoutRule(thickness = 1) { this.call('uniLayoutRule', thickness); }

  /** A whole receipt from its markup, in one write; a fault throws MarkupError. */
  markup(markup) {
    const why = Buffer.alloc(512);
    const result = fn('uniPrintMarkup')(this.handle, String(markup), why, why.length);
    if (result === ErrorCode.MARKUP) throw new MarkupError(why.toString('utf8', 0, Math.max(0, why.indexOf(0))));
    check(result);
  }
}

const droppedDocuments = new FinalizationRegistry((handle) => fn('uniDocFree')(handle));

/** Receipt bytes composed in memory for a command set and paper width; print them to
 * any printer, as often as needed.  close() frees it (again: nothing happens). */
class Document extends Composer {
  constructor(commandSet = CommandSet.NATIVE, paperDots = 576) {
    super();
    this.handle = check(fn('uniDocCreate')(commandSet, paperDots));
    droppedDocuments.register(this, this.handle, this);
  }

  get closed() { return this.handle < 0; }
  close() {
    if (this.handle < 0) return;
    droppedDocuments.unregister(this);
    fn('uniDocFree')(this.handle);
    this.handle = -1;
  }
  [Symbol.dispose]() { this.close(); }

  /** The document's bytes. */
  read() {
    for (;;) {
      const size = this.call('uniDocRead', null, 0);
      const b = Buffer.alloc(size);
      if (this.call('uniDocRead', b, size) === size) return b;
    }
  }
  clear() { this.call('uniDocClear'); }
  /** Sends the bytes to a printer in one write; the document keeps them. */
  printTo(printer) { this.call('uniDocPrint', printer.handle); }

  /**
   * Draws the document as its printer would, without a printer: the kit's virtual
   * printer (velmora-sim, from the velmora-tools package; VELMORA_SIM names another)
   * renders the bytes of the document's command set to PNG.  A receipt cut into pieces
   * gives `target`, then `target` with -2, -3, ... before its extension.
   * @param {string} target the PNG file to write
   * @returns {Promise<string[]>} the files written, in the order printed
   * @throws {Error} code 'ENOENT' when the virtual printer is not installed; the
   *   virtual printer's own error (with its `stderr`) when it fails
   */
  async preview(target) {
    const sim = process.env.VELMORA_SIM || 'velmora-sim';
    const { commandSet, paperDots } = this.profile;
    const bytes = this.read();
    const extension = path.extname(target);
    const stem = target.slice(0, target.length - extension.length);
    const work = await fsp.mkdtemp(path.join(os.tmpdir(), 'velmora-preview-'));
    try {
      const capture = path.join(work, 'document.bin');
      await fsp.writeFile(capture, bytes);
      let drawn;
      try {
        drawn = await execFileAsync(sim, ['--file', capture, '--out', work, '--lang', 'escpos',
          '--width', paperDots > 0 && paperDots <= 384 ? '384' : '576',
          '--profile', commandSet === CommandSet.COMMON ? 'common' : 'own']);
      } catch (e) {
        if (e.code !== 'ENOENT') throw e;
        throw Object.assign(new Error('velmora-sim is not installed (package velmora-tools); VELMORA_SIM may name it'),
          { code: 'ENOENT', errno: e.errno, syscall: e.syscall, path: sim });
      }
      // The virtual printer names its pictures one a line, in the order printed.
      const pictures = drawn.stdout.split(/\r?\n/).filter((line) => line.endsWith('.png'));
      const written = [];
      for (const [i, picture] of pictures.entries()) {
        const name = i === 0 ? target : `${stem}-${i + 1}${extension}`;
        await fsp.copyFile(picture, name);
        written.push(name);
      }
      return written;
    } finally {
      await fsp.rm(work, { recursive: true, force: true });
    }
  }
}

// A printer dropped without close() is closed when it is collected.
const dropped = new FinalizationRegistry((handle) => fn('uniClose')(handle));

/** An open printer (see README.md).  Methods throw VelmoraError on a refusal or a
 * failed write; after close() with ErrorCode.NOT_CONNECTED. */
class Printer extends Composer {
  constructor(handle, address) {
    super();
    this.handle = handle;
    this.address = address;
    dropped.register(this, handle, this);
  }

  get closed() { return this.handle < 0; }

  /** Closes the printer; again: nothing happens. */
  close() {
    if (this.handle < 0) return;
    dropped.unregister(this);
    fn('uniClose')(this.handle);
    this.handle = -1;
  }

  write(data) { const b = Buffer.from(data); this.call('uniWrite', b, b.length); }
  async read(size) {
    const b = Buffer.alloc(size);
    if (!(await callAsync('uniRead', this.handle, b, size))) throw new VelmoraError(ErrorCode.NOT_CONNECTED);
    return b;
  }
  setTimeLimits(writeMs, readMs) { this.call('uniSetTimeLimits', writeMs, readMs); }
  endJob() { return this.call('uniEndPrintJob') === 1; }

  // receipts
  text(text, codePage = CodePage.CP437, table = -1) {
    const b = Buffer.from(text, 'utf8');
    this.call('PrintTextUtf8', codePage, table, b, b.length);
  }
  lineFeed() { this.call('PrintWithLF'); }
  feed(dots) { this.call('PrintWithFeed', dots); }
  carriageReturn() { this.call('PrintWithCR'); }
  tab() { this.call('MovetoHT'); }
  setTabs(stops = []) {
    if (stops.includes(0)) throw new VelmoraError(ErrorCode.ARGUMENT);
    this.call('SetHT', stops.length ? Buffer.from([...stops, 0]) : null);
  }
  overline(on = true) { this.call('SetOverline', on ? 1 : 0); }
  superscript(on = true) { this.call('SetSuperscriptSubscript', on ? 1 : 0); }
  rightIndent(right) { this.call('SetRightIndent', right); }
  reverse(on = true) { this.call('PrintReverse', on ? 1 : 0); }
  underline(on = true) { this.call('SetUnderline', on ? 1 : 0); }
  highlight(on = true) { this.call('SetHighlight', on ? 1 : 0); }
  rotation(quarterTurns) { this.call('SetRevolve', quarterTurns); }
  position(dots) { this.call('SetAbsolutePos', dots); }
  move(dots) { this.call('SetRelativePos', dots); }
  printArea(leftDots, widthDots) { this.call('SetPrintArea', leftDots, widthDots); }
  indent(left) { this.call('SetLeftIndent', left); }
  lineSpacing(dots) { this.call('SetLineSpace', dots); }
  charSpacing(dots) { this.call('SetFontSpace', dots); }
  align(alignment) { this.call('SetAlignment', alignment); }
  magnify(width, height) { this.call('Setmagnification', width, height); }
  style({ bold = false, doubleHeight = false, doubleWidth = false } = {}) {
    this.call('SetCharacterFormat', +bold, +doubleHeight, +doubleWidth);
  }
  barcode(data, { type = BarcodeType.CODE128, height = 80, module = 2, textPosition = 2 } = {}) {
    const b = Buffer.from(data, 'utf8');
    this.call('SetBarCodeHeight', height);
    this.call('SetBarCodeWidth', module);
    this.call('SetBarCodeText', textPosition);
    this.call('PrintBarCode', 1, type, b.length, z(data));
  }
  qrCode(data, { module = 4, ecc = QrEcc.M, version = 0 } = {}) {
    const b = Buffer.from(data, 'utf8');
    this.call('SetQRcodeMagnification', module);
    this.call('PrintQRcode', 1, version, ecc, b.length, z(data));
  }
  cut({ partial = false, feed = 0 } = {}) { this.call('CutPaper', +partial, feed); }
  openDrawer({ connector = 0, onTime = 50, offTime = 50 } = {}) { this.call('OpenCashDrawer', connector, onTime, offTime); }
  reset() { this.call('factoryReset'); }
  nextLabel() { this.call('NextLabel'); }
  backFeed(distance) { this.call('Label_BackFeed', distance); }

  // pictures: a file path, or { data, width, height, format: 'grey' | 'rgba' }
  picture(picture, { width = 0, tone = Tone.FLOYD_STEINBERG, bandRows = 0 } = {}) {
    if (typeof picture === 'string') return void this.call('uniPrintPicture', picture, width, tone, bandRows);
    const [data, format, stride] = pixels(picture);
    this.call('uniPrintPixels', data, format, picture.width, picture.height, stride, width, tone, bandRows);
  }
  bitmap(path) { this.call('uniPrintImg1d76', path, 0); }
  bitmapColumn(path) { this.call('uniPrintImg1b2a', path); }
  downloadLogo(path) { this.call('uniDownLogo', path); }
  printLogo() { this.call('uniprintBmpInFlash', 0, 0); }

  // status: resolves to { byte, flags } or null when the printer did not answer in time
  async status(request = StatusRequest.PRINTER) {
    const b = [0];
    const f = [0];
    return check(await callAsync('uniReadRealTimeStatus', this.handle, request, b, f)) ? { byte: b[0], flags: f[0] } : null;
  }
  async printState() {
    const b = [0];
    return (await callAsync('ReadPrintState', this.handle, b)) === 1 ? b[0] : null;
  }
  async labelStatus() {
    const b = [0];
    const f = [0];
    return check(await callAsync('TSPL_ReadStatus', this.handle, b, f)) ? { byte: b[0], flags: f[0] } : null;
  }

  // labels
  labelSize(widthMm, heightMm, gapMm = 2, gapOffsetMm = 0) { this.call('TSPL_SetPageSize', widthMm, heightMm, gapMm, gapOffsetMm); }
  labelSetup(speed = 2, density = 8, direction = 0) { this.call('TSPL_SetPrintParam', speed, density, direction); }
  labelClear() { this.call('TSPL_Clear'); }
  labelReference(x, y) { this.call('TSPL_SetReference', x, y); }
  labelShift(dots) { this.call('TSPL_SetPrintShift', dots); }
  labelCodePage(codePage) { this.call('TSPL_SetCodePage', codePage); }
  labelHome() { this.call('TSPL_HOME'); }
  labelSelfTest() { this.call('TSPL_SELFTEST'); }
  labelErase(x, y, width, height) { this.call('TSPL_ERASE', x, y, width, height); }
  labelBitmap(x, y, widthBytes, height, data, mode = 0) {
    const b = Buffer.from(data);
    if (b.length < widthBytes * height) throw new VelmoraError(ErrorCode.ARGUMENT);
    this.call('TSPL_DrawBitmap', x, y, widthBytes, height, mode, b);
  }
  labelBitmapFile(x, y, path, mode = 0) { this.call('TSPL_DrawBitmapFromDisk', x, y, mode, path); }
  labelStoredPicture(x, y, fileName) { this.call('TSPL_DrawPicFile', x, y, fileName); }
  labelDownload(name, data = null) {
    this.call('TSPL_DOWNLOAD', name, data === null ? 0 : Buffer.byteLength(data, 'utf8'), data);
  }
  labelPrint(sets = 1, copies = 1) { this.call('TSPL_PRINT', sets, copies); }
  labelSound(level, interval) { this.call('TSPL_SOUND', level, interval); }
  labelBar(x, y, width, height) { this.call('TSPL_DrawLine', x, y, width, height); }
  labelBox(x0, y0, x1, y1, thickness = 2) { this.call('TSPL_DrawRectangle', x0, y0, x1, y1, thickness); }
  labelReverse(x, y, width, height) { this.call('TSPL_REVERSE', x, y, width, height); }
  labelText(x, y, text, { font = '3', rotation = 0, xScale = 1, yScale = 1, codePage = CodePage.CP1252 } = {}) {
    this.call('TSPL_DrawTextUtf8', x, y, font, rotation, xScale, yScale, codePage, text);
  }
  labelBarcode(x, y, data, { type = '128', height = 80, readable = true, rotation = 0, narrow = 2, wide = 2 } = {}) {
    this.call('TSPL_DrawBarCodeUtf8', x, y, type, height, +readable, rotation, narrow, wide, CodePage.CP1252, data);
  }
  labelQrCode(x, y, data, { cell = 4, ecc = 'M', rotation = 0 } = {}) {
    this.call('TSPL_DrawQRcodeUtf8', x, y, ecc, cell, 'A', rotation, 'M2', 'S7', CodePage.UTF8, data);
  }
  labelPicture(x, y, picture, { width = 0, tone = Tone.FLOYD_STEINBERG, mode = 0 } = {}) {
    if (typeof picture === 'string') return void this.call('TSPL_DrawPicture', x, y, mode, picture, width, tone, 0);
    const [data, format, stride] = pixels(picture);
    this.call('TSPL_DrawPixels', x, y, mode, data, format, picture.width, picture.height, stride, width, tone, 0);
  }
}

// `using p = await open(...)` where the language has it (Node.js 20 and later).
if (typeof Symbol.dispose === 'symbol') Printer.prototype[Symbol.dispose] = Printer.prototype.close;

function pixels({ data, width, height, format = 'grey' }) {
  const bytes = format === 'rgba' ? 4 : 1;
  const b = Buffer.from(data.buffer ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength) : data);
  if (!(width > 0 && height > 0) || b.length < width * height * bytes) throw new VelmoraError(ErrorCode.ARGUMENT);
  return [b, bytes === 4 ? 1 : 0, width * bytes];
}

/** Opens a printer by its address (see README.md); resolves to a Printer. */
async function open(address) {
  return new Printer(check(await openHandle(address)), address);
}

/** The printers the library finds now: [{ kind, name, address, position?, vendorId?, productId? }]. */
function listPrinters() {
  let size = check(fn('uniListPrinters')(null, 0));
  let buffer;
  for (;;) {
    buffer = Buffer.alloc(size);
    const need = check(fn('uniListPrinters')(buffer, size));
    if (need <= size) break;
    size = need;
  }
  const text = buffer.subarray(0, buffer.indexOf(0)).toString('utf8');
  const found = [];
  for (const line of text.split('\n').filter(Boolean)) {
    const f = line.split('\t');
    if (f[0] === 'usb' && f.length === 4) {
      found.push({ kind: 'usb', name: `${f[2]}:${f[3]}`, address: `usb:#${f[1]}`, position: Number(f[1]),
        vendorId: parseInt(f[2], 16), productId: parseInt(f[3], 16) });
    } else if (f.length === 2 && ['queue', 'serial', 'parallel'].includes(f[0])) {
      found.push({ kind: f[0], name: f[1], address: { queue: 'queue:', serial: 'com:', parallel: 'lpt:' }[f[0]] + f[1] });
    }
  }
  return found;
}

module.exports = {
  DECLARATIONS, ErrorCode, Tone, CodePage, Status, StatusRequest, Alignment, BarcodeType, QrEcc,
  CommandSet, VelmoraError, MarkupError, Document, Printer, open, listPrinters, errorMessage, libraryVersion,
};
