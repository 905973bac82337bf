// A small client of the W3C WebDriver protocol over plain HTTP, for WebKitGTK's driver
// (WebKitWebDriver): sessions, elements, input, scripts, title and screenshots. Only what the
// suite uses; every failure carries the driver's own error code and message.

/** The key under which the protocol passes element references. */
const ELEMENT_KEY = 'element-6066-11e4-a52e-4f735466cecf';
/** A command the driver does not answer in this time has hung with the program. */
const COMMAND_TIMEOUT_MS = 60_000;

export interface ElementReference {
  readonly [ELEMENT_KEY]: string;
}

export class WebDriverError extends Error {
  constructor(
    readonly command: string,
    readonly code: string,
    message: string,
  ) {
    super(`${command}: ${code}: ${message}`);
    this.name = 'WebDriverError';
  }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

function isElementReference(value: unknown): value is ElementReference {
  return isRecord(value) && typeof value[ELEMENT_KEY] === 'string';
}

/** Sends one command to the driver and returns the answer's `value`. */
async function command(
  driverUrl: string,
  method: 'GET' | 'POST' | 'DELETE',
  path: string,
  body?: unknown,
): Promise<unknown> {
  const name = `${method} ${path}`;
  const response = await fetch(`${driverUrl}${path}`, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(COMMAND_TIMEOUT_MS),
  });
  const text = await response.text();
  let answer: unknown;
  try {
    answer = JSON.parse(text);
  } catch {
    throw new WebDriverError(name, `http ${String(response.status)}`, text);
  }
  const value = isRecord(answer) ? answer.value : undefined;
  if (!response.ok) {
    const code = isRecord(value) && typeof value.error === 'string' ? value.error : 'unknown';
    const message = isRecord(value) && typeof value.message === 'string' ? value.message : text;
    throw new WebDriverError(name, code, message);
  }
  return value;
}

/** Whether the driver at `driverUrl` answers and accepts a new session. */
export async function driverReady(driverUrl: string): Promise<boolean> {
  try {
    const status = await command(driverUrl, 'GET', '/status');
    return isRecord(status) && status.ready === true;
  } catch {
    return false;
  }
}

export class WebDriverSession {
  private constructor(
    private readonly driverUrl: string,
    readonly id: string,
    readonly capabilities: Record<string, unknown>,
  ) {}

  /** Opens a session; the driver starts the browser its capabilities name. */
  static async create(
    driverUrl: string,
    capabilities: Record<string, unknown>,
  ): Promise<WebDriverSession> {
    const created = await command(driverUrl, 'POST', '/session', {
      capabilities: { alwaysMatch: capabilities },
    });
    if (!isRecord(created) || typeof created.sessionId !== 'string') {
      throw new WebDriverError('POST /session', 'invalid answer', JSON.stringify(created));
    }
    const granted = isRecord(created.capabilities) ? created.capabilities : {};
    return new WebDriverSession(driverUrl, created.sessionId, granted);
  }

  private send(method: 'GET' | 'POST' | 'DELETE', path: string, body?: unknown) {
    return command(this.driverUrl, method, `/session/${this.id}${path}`, body);
  }

  /** Ends the session; the driver closes the browser. */
  async delete(): Promise<void> {
    await command(this.driverUrl, 'DELETE', `/session/${this.id}`);
  }

  async title(): Promise<string> {
    return String(await this.send('GET', '/title'));
  }

  async url(): Promise<string> {
    return String(await this.send('GET', '/url'));
  }

  /** The first element matching the CSS selector, or null. */
  async find(selector: string): Promise<ElementReference | null> {
    const found = await this.findAll(selector);
    return found[0] ?? null;
  }

  async findAll(selector: string): Promise<ElementReference[]> {
    const found = await this.send('POST', '/elements', { using: 'css selector', value: selector });
    return Array.isArray(found) ? found.filter(isElementReference) : [];
  }

  /** Clicks the element as a user would: the driver moves the pointer there and presses. */
  async click(element: ElementReference): Promise<void> {
    await this.send('POST', `/element/${element[ELEMENT_KEY]}/click`, {});
  }

  async sendKeys(element: ElementReference, text: string): Promise<void> {
    await this.send('POST', `/element/${element[ELEMENT_KEY]}/value`, { text });
  }

  async text(element: ElementReference): Promise<string> {
    return String(await this.send('GET', `/element/${element[ELEMENT_KEY]}/text`));
  }

  async attribute(element: ElementReference, name: string): Promise<string | null> {
    const value = await this.send('GET', `/element/${element[ELEMENT_KEY]}/attribute/${name}`);
    return typeof value === 'string' ? value : null;
  }

  /**
   * Runs `script` as the body of a function in the page, with `args` as its `arguments`.
   * Element references among the arguments arrive as elements; elements returned come back as
   * references.
   */
  async execute(script: string, ...args: unknown[]): Promise<unknown> {
    return this.send('POST', '/execute/sync', { script, args });
  }

  /** Like `execute`, for a script that calls `arguments[arguments.length - 1]` when done. */
  async executeAsync(script: string, ...args: unknown[]): Promise<unknown> {
    return this.send('POST', '/execute/async', { script, args });
  }

  /** The text of the open user prompt (alert, confirm or prompt). */
  async alertText(): Promise<string> {
    return String(await this.send('GET', '/alert/text'));
  }

  async acceptAlert(): Promise<void> {
    await this.send('POST', '/alert/accept', {});
  }

  async dismissAlert(): Promise<void> {
    await this.send('POST', '/alert/dismiss', {});
  }

  /** The handles of the windows the driver can reach. */
  async windowHandles(): Promise<string[]> {
    const handles = await this.send('GET', '/window/handles');
    return Array.isArray(handles) ? handles.filter((h): h is string => typeof h === 'string') : [];
  }

  async switchToWindow(handle: string): Promise<void> {
    await this.send('POST', '/window', { handle });
  }

  /** Asks for the current window to take this outer size. */
  async setWindowSize(size: { readonly width: number; readonly height: number }): Promise<void> {
    await this.send('POST', '/window/rect', size);
  }

  /** The web view's visible area as PNG bytes. */
  async screenshot(): Promise<Buffer> {
    const encoded = await this.send('GET', '/screenshot');
    if (typeof encoded !== 'string') throw new Error('the driver sent no screenshot');
    return Buffer.from(encoded, 'base64');
  }

  /** The element from an `execute` answer, or null when the script found none. */
  static element(value: unknown): ElementReference | null {
    return isElementReference(value) ? value : null;
  }
}
