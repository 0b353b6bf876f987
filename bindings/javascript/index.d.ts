// Type declarations of the velmora package (index.js).

/** The library's error codes (VELMORA_ERR_* in velmora.h). */
export declare const ErrorCode: Readonly<{
  NOT_CONNECTED: -1; SERIAL_SETUP: -2; NO_FILE: -3; ARGUMENT: -4; NOT_BITMAP: -5;
  SIXTEEN_COLOUR: -6; NO_MEMORY: -7; ACCESS_DENIED: -8; UNSUPPORTED: -9; MARKUP: -10;
}>;
/** How a picture becomes dots. */
export declare const Tone: Readonly<{ THRESHOLD: 0; FLOYD_STEINBERG: 1; ATKINSON: 2; ORDERED: 3 }>;
/** Code pages by their Windows numbers (UTF8: labels only). */
export declare const CodePage: Readonly<{
  CP437: 437; CP850: 850; CP852: 852; CP858: 858; CP860: 860; CP863: 863; CP865: 865; CP866: 866;
  CP1252: 1252; GBK: 936; GB18030: 54936; BIG5: 950; UTF8: 65001;
}>;
/** Status flags (or-ed together in StatusReport.flags). */
export declare const Status: Readonly<{
  NONE: 0; PAPER_OUT: 0x1; PAPER_NEAR_END: 0x2; COVER_OPEN: 0x4; DRAWER_OPEN: 0x8; OFFLINE: 0x10;
  CUTTER_ERROR: 0x20; UNRECOVERABLE_ERROR: 0x40; RECOVERABLE_ERROR: 0x80; ERROR: 0x100;
  WAITING_ONLINE: 0x200; FEED_BUTTON: 0x400; PAPER_FEEDING: 0x800; HEAD_OPEN: 0x1000;
  PAPER_JAM: 0x2000; RIBBON_OUT: 0x4000; PAUSED: 0x8000; PRINTING: 0x10000; OTHER_ERROR: 0x20000;
}>;
export declare const StatusRequest: Readonly<{ PRINTER: 1; OFFLINE_CAUSE: 2; ERROR_CAUSE: 3; PAPER: 4 }>;
export declare const Alignment: Readonly<{ LEFT: 0; CENTER: 1; RIGHT: 2 }>;
export declare const BarcodeType: Readonly<{
  UPC_A: 65; UPC_E: 66; EAN13: 67; EAN8: 68; CODE39: 69; ITF: 70; CODABAR: 71; CODE93: 72; CODE128: 73;
}>;
/** Receipt command sets of a printer profile or document. */
export declare const CommandSet: Readonly<{ NATIVE: 0; COMMON: 1 }>;
export declare const QrEcc: Readonly<{ L: 1; M: 2; Q: 3; H: 4 }>;
/** The C prototypes the package declares. */
export declare const DECLARATIONS: readonly string[];

/** A negative result of the library. */
export declare class VelmoraError extends Error {
  readonly code: number;
  constructor(code: number, message?: string);
}

/** Markup with a fault: the message names its line and column; nothing was sent. */
export declare class MarkupError extends VelmoraError {
  constructor(message: string);
}

export interface LayoutOptions { style?: number; codePage?: number }

/** What printers and documents share: the profile, laid-out text and markup. */
export declare class Composer {
  /** Calls any export that takes the handle first; throws on a negative result. */
  call(name: string, ...args: unknown[]): number;
  setProfile(commandSet: number, paperDots?: number): void;
  readonly profile: { commandSet: number; paperDots: number };
  layoutText(text: string, options?: LayoutOptions & { alignment?: number }): void;
  layoutRow(cells: string[], options?: LayoutOptions & { columns?: string }): void;
  layoutLeftRight(left: string, right: string, options?: LayoutOptions): void;
  layoutRule(thickness?: number): void;
  /** Throws MarkupError on a fault of the markup. */
  markup(markup: string): void;
}

/** Receipt bytes composed in memory, printed to any printer as often as needed. */
export declare class Document extends Composer {
  constructor(commandSet?: number, paperDots?: number);
  readonly closed: boolean;
  close(): void;
  read(): Buffer;
  clear(): void;
  printTo(printer: Printer): void;
  /** Draws the document as its printer would, through the virtual printer (velmora-sim,
   * or VELMORA_SIM): `target`, then `target` with -2, -3, ... for the pieces of a cut
   * receipt.  Resolves to the files written; rejects with code 'ENOENT' when the virtual
   * printer is not installed. */
  preview(target: string): Promise<string[]>;
}

export interface StatusReport { byte: number; flags: number }
export interface PrinterInfo {
  kind: 'queue' | 'usb' | 'serial' | 'parallel';
  name: string;
  /** What open() takes. */
  address: string;
  position?: number;
  vendorId?: number;
  productId?: number;
}
/** Pixels held in memory: rows of width bytes (grey, 0 black) or 4 x width (RGBA). */
export interface Pixels { data: Uint8Array | Buffer; width: number; height: number; format?: 'grey' | 'rgba' }

export declare class Printer extends Composer {
  readonly address: string;
  readonly closed: boolean;
  /** Closes the printer; again: nothing happens. */
  close(): void;
  write(data: Uint8Array | Buffer | number[]): void;
  read(size: number): Promise<Buffer>;
  setTimeLimits(writeMs: number, readMs: number): void;
  endJob(): boolean;
  // receipts
  /** Prints text in a code page of the printer ('?' for what it lacks). */
  text(text: string, codePage?: number, table?: number): void;
  lineFeed(): void;
  feed(dots: number): void;
  carriageReturn(): void;
  tab(): void;
  /** Tab stops (none: cleared). */
  setTabs(stops?: number[]): void;
  overline(on?: boolean): void;
  superscript(on?: boolean): void;
  rightIndent(right: number): void;
  reverse(on?: boolean): void;
  underline(on?: boolean): void;
  highlight(on?: boolean): void;
  rotation(quarterTurns: number): void;
  position(dots: number): void;
  move(dots: number): void;
  printArea(leftDots: number, widthDots: number): void;
  indent(left: number): void;
  lineSpacing(dots: number): void;
  charSpacing(dots: number): void;
  align(alignment: number): void;
  magnify(width: number, height: number): void;
  style(options?: { bold?: boolean; doubleHeight?: boolean; doubleWidth?: boolean }): void;
  /** Code 128 data starts with its code set ("{B" for text). */
  barcode(data: string, options?: { type?: number; height?: number; module?: number; textPosition?: number }): void;
  qrCode(data: string, options?: { module?: number; ecc?: number; version?: number }): void;
  cut(options?: { partial?: boolean; feed?: number }): void;
  openDrawer(options?: { connector?: number; onTime?: number; offTime?: number }): void;
  reset(): void;
  nextLabel(): void;
  backFeed(distance: number): void;
  // pictures
  picture(picture: string | Pixels, options?: { width?: number; tone?: number; bandRows?: number }): void;
  bitmap(path: string): void;
  bitmapColumn(path: string): void;
  downloadLogo(path: string): void;
  printLogo(): void;
  // status: null when the printer did not answer in time
  status(request?: number): Promise<StatusReport | null>;
  labelStatus(): Promise<StatusReport | null>;
  /** The status byte (1B 76), null when none came. */
  printState(): Promise<number | null>;
  // labels
  labelSize(widthMm: number, heightMm: number, gapMm?: number, gapOffsetMm?: number): void;
  labelSetup(speed?: number, density?: number, direction?: number): void;
  labelClear(): void;
  labelReference(x: number, y: number): void;
  labelShift(dots: number): void;
  labelCodePage(codePage: number): void;
  labelHome(): void;
  labelSelfTest(): void;
  labelErase(x: number, y: number, width: number, height: number): void;
  /** Raw BITMAP data (a 0 bit prints). */
  labelBitmap(x: number, y: number, widthBytes: number, height: number, data: Uint8Array | Buffer, mode?: number): void;
  labelBitmapFile(x: number, y: number, path: string, mode?: number): void;
  labelStoredPicture(x: number, y: number, fileName: string): void;
  labelDownload(name: string, data?: string | null): void;
  labelPrint(sets?: number, copies?: number): void;
  labelSound(level: number, interval: number): void;
  labelBar(x: number, y: number, width: number, height: number): void;
  labelBox(x0: number, y0: number, x1: number, y1: number, thickness?: number): void;
  labelReverse(x: number, y: number, width: number, height: number): void;
  labelText(x: number, y: number, text: string,
            options?: { font?: string; rotation?: number; xScale?: number; yScale?: number; codePage?: number }): void;
  labelBarcode(x: number, y: number, data: string,
               options?: { type?: string; height?: number; readable?: boolean; rotation?: number; narrow?: number; wide?: number }): void;
  labelQrCode(x: number, y: number, data: string, options?: { cell?: number; ecc?: string; rotation?: number }): void;
  labelPicture(x: number, y: number, picture: string | Pixels, options?: { width?: number; tone?: number; mode?: number }): void;
}

/** Opens a printer: usb:, usb:VID:PID, usb:#N, com:PORT?baud=..., lpt:PORT, tcp:HOST:PORT, queue:NAME, device paths. */
export declare function open(address: string): Promise<Printer>;
export declare function listPrinters(): PrinterInfo[];
/** The library's English message for an error code. */
export declare function errorMessage(code: number): string;
export declare function libraryVersion(): { major: number; minor: number; patch: number };
