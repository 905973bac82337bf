// Reading and using the page of a window driven through WebDriver, as a user sees it: elements
// by CSS or by the name a screen reader gives them, waits for what should appear, screenshots.
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { WebDriverSession, type ElementReference } from './client';

/** Room for a screen to appear on a loaded two-core machine running other suites beside. */
export const UI_TIMEOUT_MS = 30_000;
/** The navigation rail of the desktop window. */
export const RAIL = 'nav[aria-label="Asosiy bo\'limlar"]';
const POLL_INTERVAL_MS = 200;

export const SCREENSHOTS = fileURLToPath(new URL('../../test-results/webdriver/', import.meta.url));

/**
 * The accessible name, near enough for this client's controls: aria-label, else the text that is
 * not hidden from assistive technology (so a badge's count is not part of a rail item's name).
 */
const NAME_OF = `
  const nameOf = (element) => {
    const text = (node) => {
      if (node.nodeType === Node.TEXT_NODE) return node.textContent;
      if (node.nodeType !== Node.ELEMENT_NODE || node.getAttribute('aria-hidden') === 'true') return '';
      return Array.from(node.childNodes).map(text).join('');
    };
    return (element.getAttribute('aria-label') || text(element)).replace(/\\s+/g, ' ').trim();
  };
`;
const FIND_BY_NAME = `${NAME_OF}
  const [selector, name, scope] = arguments;
  return Array.from((scope || document).querySelectorAll(selector))
    .find((element) => nameOf(element) === name) || null;
`;

/** The names of the first elements matching a selector, read as FIND_BY_NAME reads them. */
const NAMES_IN = `${NAME_OF}
  const [selector, scope] = arguments;
  return Array.from((scope || document).querySelectorAll(selector)).slice(0, 12).map(nameOf);
`;

/** Notes when `button` goes disabled (its action runs) and enabled again (the action ended). */
const WATCH_ACTION = `
  const [button] = arguments;
  window.__webdriverActionEnded = new Promise((ended) => {
    let running = button.disabled;
    const observer = new MutationObserver(() => {
      if (button.disabled) {
        running = true;
      } else if (running) {
        observer.disconnect();
        ended();
      }
    });
    observer.observe(button, { attributes: true, attributeFilter: ['disabled'] });
  });
`;
/**
 * Answers once the watched action ended and the page has drawn what followed it (a hidden page
 * draws nothing, so there the next task stands in for the next frame).
 */
const AWAIT_ACTION = `
  const done = arguments[arguments.length - 1];
  window.__webdriverActionEnded.then(() => {
    if (document.hidden) {
      setTimeout(() => done(true), 0);
      return;
    }
    // An action that hides the window (closing it to the tray) may hide the page only after it
    // ended: a hidden page draws no frame, so its hiding ends the wait as well, and a window
    // unmapped before the page hears of it draws none either, so a second ends it at the latest.
    let answered = false;
    const answer = () => {
      if (answered) return;
      answered = true;
      document.removeEventListener('visibilitychange', answerIfHidden);
      done(true);
    };
    const answerIfHidden = () => {
      if (document.hidden) answer();
    };
    document.addEventListener('visibilitychange', answerIfHidden);
    requestAnimationFrame(answer);
    setTimeout(answer, 1000);
  });
`;

/*
 * Engine workaround. Where the web view renders without compositing (no GPU, as on the virtual
 * display) the driver's screenshot waits for the page's next paint, and an idle page never paints.
 * While a screenshot is taken the page keeps repainting without changing a pixel: a transparent
 * outline on the root, toggled. Remove once the engine's screenshot draws an idle page by itself.
 */
const KEEP_PAINTING = `
  const root = document.documentElement;
  window.__webdriverRepaint = setInterval(() => {
    root.style.outline = root.style.outline === '' ? '1px solid transparent' : '';
  }, 50);
`;
const STOP_PAINTING = `
  clearInterval(window.__webdriverRepaint);
  document.documentElement.style.outline = '';
`;

/** Waits until `check` gives a value other than null or false; `stop` may end the wait early. */
export async function waitUntil<T>(
  what: string,
  check: () => Promise<T | null | false>,
  options: {
    timeout?: number;
    stop?: () => string | null;
    /** What was last seen, for the failure message. */
    seen?: () => string;
  } = {},
): Promise<T> {
  const deadline = Date.now() + (options.timeout ?? UI_TIMEOUT_MS);
  let lastError: unknown = null;
  for (;;) {
    const stopped = options.stop?.() ?? null;
    if (stopped !== null) throw new Error(`while waiting for ${what}: ${stopped}`);
    try {
      const value = await check();
      if (value !== null && value !== false) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) {
      const reason = lastError instanceof Error ? ` (last error: ${lastError.message})` : '';
      const seen = options.seen === undefined ? '' : `; last seen: ${options.seen()}`;
      throw new Error(`timed out waiting for ${what}${reason}${seen}`);
    }
    await new Promise((resolve) => setTimeout(resolve, POLL_INTERVAL_MS));
  }
}

export class Page {
  /** `stop` says why waiting is pointless (the program ended), or null. */
  constructor(
    readonly session: WebDriverSession,
    private readonly stop: () => string | null = () => null,
  ) {}

  /** The first element matching `selector` whose accessible name is `name`, or null. */
  async byName(
    selector: string,
    name: string,
    within?: ElementReference,
  ): Promise<ElementReference | null> {
    return WebDriverSession.element(
      await this.session.execute(FIND_BY_NAME, selector, name, within ?? null),
    );
  }

  /** Waits for an element matching `selector` (and named `name`, if given). */
  waitFor(selector: string, name?: string, timeout?: number): Promise<ElementReference> {
    const what = name === undefined ? selector : `${selector} named "${name}"`;
    return waitUntil(
      what,
      () => (name === undefined ? this.session.find(selector) : this.byName(selector, name)),
      { timeout, stop: this.stop },
    );
  }

  /** Waits until nothing matches `selector`. */
  async waitForNone(selector: string, timeout?: number): Promise<void> {
    await waitUntil(
      `no ${selector}`,
      async () => (await this.session.findAll(selector)).length === 0,
      { timeout, stop: this.stop },
    );
  }

  /** Waits until the script's answer equals `expected`. */
  async waitForValue(what: string, script: string, expected: unknown): Promise<void> {
    let last: unknown;
    await waitUntil(
      what,
      async () => {
        last = await this.session.execute(script);
        return JSON.stringify(last) === JSON.stringify(expected);
      },
      { stop: this.stop, seen: () => JSON.stringify(last) },
    );
  }

  /** Clicks the first `selector` element whose text contains `text`, once it is there. */
  async clickWithText(selector: string, text: string): Promise<void> {
    const found = await waitUntil(
      `${selector} with the text "${text}"`,
      async () =>
        WebDriverSession.element(
          await this.session.execute(
            `return [...document.querySelectorAll(arguments[0])]
               .find((element) => element.textContent.includes(arguments[1])) ?? null;`,
            selector,
            text,
          ),
        ),
      { stop: this.stop },
    );
    await this.session.click(found);
  }

  /** Clicks the button named `name` (inside `within`, if given), once it is there. */
  async clickButton(name: string, within?: string): Promise<void> {
    await this.session.click(await this.button(name, within));
  }

  /**
   * Clicks a button that is disabled while its action runs, and waits until the action has
   * ended: the page's answer to it (a changed label, a failure notice) is there afterwards.
   * `press` clicks it (the driver's own click unless given).
   */
  async clickAndAwaitAction(
    name: string,
    within?: string,
    press: (button: ElementReference) => Promise<void> = (button) => this.session.click(button),
  ): Promise<void> {
    const button = await this.button(name, within);
    await this.session.execute(WATCH_ACTION, button);
    await press(button);
    await this.session.executeAsync(AWAIT_ACTION);
  }

  /** Waits for the button named `name` (inside `within`, if given). */
  button(name: string, within?: string): Promise<ElementReference> {
    const selector = 'button, [role="button"], [role="menuitem"]';
    // A failure says which buttons were there instead.
    let seen = within === undefined ? '' : `no ${within}`;
    return waitUntil(
      `the button "${name}"${within === undefined ? '' : ` in ${within}`}`,
      async () => {
        const scope = within === undefined ? undefined : await this.session.find(within);
        if (scope === null) return null;
        const found = await this.byName(selector, name, scope);
        if (found === null) {
          seen = JSON.stringify(await this.session.execute(NAMES_IN, selector, scope ?? null));
        }
        return found;
      },
      { stop: this.stop, seen: () => seen },
    );
  }

  /**
   * Waits until the element's text (with its white space collapsed) is `expected`. Read from the
   * page: the driver's own "element text" leaves out text it judges hidden, such as a menu's while
   * it fades in.
   */
  async waitForText(selector: string, expected: string): Promise<void> {
    await this.waitForValue(
      `"${expected}" in ${selector}`,
      `const element = document.querySelector(${JSON.stringify(selector)});
       return element === null ? null : element.textContent.replace(/\\s+/g, ' ').trim();`,
      expected,
    );
  }

  /** What the page's body says, as a user reads it. */
  async bodyText(): Promise<string> {
    return String(await this.session.execute('return document.body.innerText;'));
  }

  /** Saves what the window's page shows as test-results/webdriver/NAME.png. */
  async screenshot(name: string): Promise<void> {
    await mkdir(SCREENSHOTS, { recursive: true });
    await this.session.execute(KEEP_PAINTING);
    try {
      await writeFile(join(SCREENSHOTS, `${name}.png`), await this.session.screenshot());
    } finally {
      await this.session.execute(STOP_PAINTING);
    }
  }
}
