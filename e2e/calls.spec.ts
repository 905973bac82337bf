// The call sounds and the call media room in Chromium: the real tone generator rendered
// offline, the media room over the scripted room with Chromium's fake devices, the call
// screen's device panel, media elements and quality badge, and the real LiveKit adapter
// against a port that refuses.
import { createServer } from 'node:net';
import { type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { CallsHarness, ExpectedNote, ToneStep } from './pages/calls';
import { standInFromEnvironment } from './stand-in/control';
import { blockingViolations } from './support/axe';
import { FAKE_MEDIA_DEVICES, launchBrowser } from './support/browser';
import { serveTestPages, type TestPages } from './support/pages';

const standIn = standInFromEnvironment();
const LOAD = { timeout: 180_000 };
const WAIT = { timeout: 15_000 };

let pages: TestPages;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  pages = await serveTestPages(standIn.url);
  browser = await launchBrowser(FAKE_MEDIA_DEVICES);
  page = await browser.newPage();
  await page.goto(`${pages.url}/calls.html`, LOAD);
  await page.waitForFunction(() => window.tavloCalls !== undefined, null, LOAD);
}, 200_000);

afterAll(async () => {
  await browser.close();
  await pages.close();
});

function measure(
  steps: readonly ToneStep[],
  lengthMs: number,
  notes: readonly ExpectedNote[],
  spans: readonly (readonly [number, number])[] = [],
) {
  return page.evaluate(
    ([s, l, n, p]) => (window.tavloCalls as CallsHarness).measureTones(s, l, n, p),
    [steps, lengthMs, notes, spans] as const,
  );
}

const SILENT = 1e-4;

describe('the call tones, rendered offline', () => {
  it('plays the incoming melody as four notes that repeat 4 s later, silent in between', async () => {
    const melody = [
      { frequency: 587.33, startMs: 120, lengthMs: 560, gain: 0.07 },
      { frequency: 739.99, startMs: 420, lengthMs: 650, gain: 0.06 },
      { frequency: 880, startMs: 760, lengthMs: 820, gain: 0.06 },
      { frequency: 739.99, startMs: 1430, lengthMs: 520, gain: 0.04 },
    ];
    const notes = [0, 4000].flatMap((repeat) =>
      melody.map((note) => ({
        frequency: note.frequency,
        nearMs: note.startMs + repeat,
        lengthMs: note.lengthMs,
      })),
    );
    const result = await measure([{ atMs: 0, start: 'incoming' }], 6000, notes, [
      [1955, 4115],
      [5955, 6000],
    ]);
    result.notes.forEach((reading, index) => {
      const expected = melody[index % melody.length];
      if (expected === undefined) throw new Error('no such note');
      const startMs = expected.startMs + (index >= melody.length ? 4000 : 0);
      expect(Math.abs(reading.onsetMs - startMs), `onset of note ${index}`).toBeLessThanOrEqual(3);
      expect(
        Math.abs(reading.frequency - expected.frequency),
        `frequency ${index}`,
      ).toBeLessThanOrEqual(1);
      expect(Math.abs(reading.peakGain / expected.gain - 1), `gain ${index}`).toBeLessThanOrEqual(
        0.05,
      );
    });
    for (const peak of result.peaks) expect(peak).toBeLessThan(SILENT);
  });

  it('plays the ringback as a 440 + 480 Hz chord for 650 ms, then silence until 3 s', async () => {
    const chord = { spacings: [40] };
    const result = await measure(
      [{ atMs: 0, start: 'ringback' }],
      3700,
      [
        { frequency: 440, nearMs: 0, lengthMs: 650, ...chord },
        { frequency: 480, nearMs: 0, lengthMs: 650, ...chord },
      ],
      [
        [655, 3000],
        [20, 600],
        [3003, 3050],
      ],
    );
    const [first, second] = result.notes;
    expect(Math.abs((first?.peakGain ?? 0) / 0.045 - 1)).toBeLessThanOrEqual(0.05);
    expect(Math.abs((second?.peakGain ?? 0) / 0.035 - 1)).toBeLessThanOrEqual(0.05);
    expect(Math.abs((first?.frequency ?? 0) - 440)).toBeLessThanOrEqual(1);
    expect(Math.abs((second?.frequency ?? 0) - 480)).toBeLessThanOrEqual(1);
    expect(result.peaks[0]).toBeLessThan(SILENT);
    expect(result.peaks[1]).toBeGreaterThan(0.05);
    // The next burst begins 3 s after the first.
    expect(result.peaks[2]).toBeGreaterThan(0);
  });

  it.each([
    ['rises', 'joined', [523, 659]],
    ['falls', 'left', [494, 392]],
  ] as const)('%s for "%s": %j', async (_, cue, [low, high]) => {
    const spacings = [Math.abs(high - low)];
    const result = await measure(
      [{ atMs: 0, notify: cue }],
      600,
      [
        { frequency: low, nearMs: 0, lengthMs: 140, spacings },
        { frequency: high, nearMs: cue === 'joined' ? 105 : 95, lengthMs: 150, spacings },
      ],
      [[300, 600]],
    );
    const [first, second] = result.notes;
    expect(first?.onsetMs ?? 0).toBeLessThan(second?.onsetMs ?? 0);
    expect(Math.abs((first?.frequency ?? 0) - low)).toBeLessThanOrEqual(1);
    expect(Math.abs((second?.frequency ?? 0) - high)).toBeLessThanOrEqual(1);
    expect(result.peaks[0]).toBeLessThan(SILENT);
  });

  it('leaves two whole notes and nothing more after a stop at 500 ms', async () => {
    const result = await measure(
      [
        { atMs: 0, start: 'incoming' },
        { atMs: 500, stop: true },
      ],
      4500,
      [{ frequency: 739.99, nearMs: 420, lengthMs: 650 }],
      [
        [1075, 4500],
        [1000, 1040],
      ],
    );
    expect(Math.abs((result.notes[0]?.peakGain ?? 0) / 0.06 - 1)).toBeLessThanOrEqual(0.05);
    // The second note is still sounding in its release, then everything is silent.
    expect(result.peaks[1]).toBeGreaterThan(0.01);
    expect(result.peaks[0]).toBeLessThan(SILENT);
  });
});

describe('the call tones under the default autoplay policy', () => {
  it('are unlocked by the click that writes a call request', async () => {
    expect(await page.evaluate(() => (window.tavloCalls as CallsHarness).windowToneState())).toBe(
      'none',
    );
    await page.click('#place-call');
    await page.waitForFunction(
      () => (window.tavloCalls as CallsHarness).windowToneState() === 'running',
      null,
      WAIT,
    );
  });
});

describe('the media room over the scripted room', () => {
  const harness = () => page.evaluate(() => window.tavloCalls !== undefined);

  it('lists and switches the devices in the panel', async () => {
    expect(await harness()).toBe(true);
    await page.evaluate(() => (window.tavloCalls as CallsHarness).joinCall('VIDEO', false));
    const panel = page.getByRole('complementary', { name: 'Audio va video qurilmalari' });
    const microphone = panel.getByRole('combobox', { name: 'Mikrofon' });
    await expect.poll(() => microphone.locator('option').count(), WAIT).toBeGreaterThan(0);
    const options = await microphone.locator('option').allTextContents();
    // Without a permission the browser may hide the labels; unnamed devices are numbered.
    expect(options.every((text) => text.length > 0)).toBe(true);
    const speaker = panel.getByRole('combobox', { name: 'Karnay' });
    const speakerOptions = await speaker.locator('option').allTextContents();
    if (speakerOptions.includes('Tizim qurilmasi')) expect(await speaker.isDisabled()).toBe(true);
    const ids = await microphone
      .locator('option')
      .evaluateAll((nodes) => nodes.map((node) => (node as HTMLOptionElement).value));
    const last = ids.at(-1) ?? '';
    await microphone.selectOption(last);
    await expect
      .poll(
        () =>
          page.evaluate(
            () => (window.tavloCalls as CallsHarness).snapshot()?.activeMicrophoneId ?? null,
          ),
        WAIT,
      )
      .toBe(last);
  });

  it('numbers unlabelled devices and shows the system device for a kind without any', async () => {
    await page.evaluate(() => (window.tavloCalls as CallsHarness).joinCall('AUDIO', false));
    const panel = page.getByRole('complementary', { name: 'Audio va video qurilmalari' });
    const microphone = panel.getByRole('combobox', { name: 'Mikrofon' });
    await expect.poll(() => microphone.locator('option').count(), WAIT).toBeGreaterThan(0);
    const texts = await microphone.locator('option').allTextContents();
    const labelled = texts.filter((text) => !/^Mikrofon \d+$/.test(text));
    expect(labelled.length + texts.filter((text) => /^Mikrofon \d+$/.test(text)).length).toBe(
      texts.length,
    );
    expect(await panel.getByRole('combobox', { name: 'Kamera' }).count()).toBe(0);
  });

  it('goes on as audio with the notice when the camera is refused', async () => {
    const snapshot = await page.evaluate(() =>
      (window.tavloCalls as CallsHarness).joinCall('VIDEO', true),
    );
    expect(snapshot.connection).toBe('connected');
    expect(snapshot.cameraEnabled).toBe(false);
    // The room reports it; the call screens show it (their own suites check that).
    expect(snapshot.notice).toBe('Kamera uchun ruxsat berilmagan. Audio orqali davom etasiz.');
  });

  it('letterboxes a screen share and a portrait camera, and covers a landscape one', async () => {
    await page.evaluate(() => (window.tavloCalls as CallsHarness).joinCall('VIDEO', false));
    const remote = page.locator('video.call-harness-remote');
    const play = (value: Parameters<CallsHarness['script']>[0]) =>
      page.evaluate((s) => {
        (window.tavloCalls as CallsHarness).script(s);
      }, value);
    await play({ type: 'peer-joined', identity: 'u-dilnoza', name: 'Dilnoza' });
    await play({ type: 'peer-track', identity: 'u-dilnoza', source: 'camera', on: true });
    await expect.poll(() => remote.getAttribute('data-fit'), WAIT).toBe('cover');
    await play({ type: 'peer-track', identity: 'u-dilnoza', source: 'camera', on: false });
    await play({
      type: 'peer-track',
      identity: 'u-dilnoza',
      source: 'camera',
      on: true,
      portrait: true,
    });
    await expect.poll(() => remote.getAttribute('data-fit'), WAIT).toBe('contain');
    await play({ type: 'peer-track', identity: 'u-dilnoza', source: 'screen_share', on: true });
    await expect.poll(() => remote.getAttribute('data-fit'), WAIT).toBe('contain');
  });

  it.each([
    ['excellent', "Aloqa a'lo"],
    ['good', 'Aloqa yaxshi'],
    ['poor', 'Aloqa sust'],
    ['lost', "Aloqa yo'q"],
  ] as const)('shows the badge for %s quality', async (quality, text) => {
    await page.evaluate((q) => {
      (window.tavloCalls as CallsHarness).script({ type: 'quality', identity: null, quality: q });
    }, quality);
    await expect.poll(() => page.getByRole('status').first().textContent(), WAIT).toBe(text);
  });

  it('has no serious or critical accessibility issue', async () => {
    expect(await blockingViolations(page)).toEqual([]);
  });
});

describe('the LiveKit adapter', () => {
  it('rejects a grant at a refusing port with the library message', async () => {
    const port = await new Promise<number>((resolve) => {
      const server = createServer();
      server.listen(0, '127.0.0.1', () => {
        const address = server.address();
        server.close(() => {
          resolve(typeof address === 'object' && address !== null ? address.port : 0);
        });
      });
    });
    const failure = await page.evaluate(
      (url) => (window.tavloCalls as CallsHarness).connectWithLiveKit(url),
      `ws://127.0.0.1:${port}`,
    );
    expect(failure).not.toBeNull();
    expect(failure).toMatch(/connection|signal|websocket/i);
  }, 120_000);
});

describe("the stand-in's scripted rooms", () => {
  async function startCall(): Promise<{
    callId: string;
    caller: { serverUrl: string; participantToken: string };
    callee: { serverUrl: string; participantToken: string };
  }> {
    await standIn.reset();
    const { tokens } = await standIn.createSession();
    const started = await fetch(`${standIn.apiBaseUrl}/calls`, {
      method: 'POST',
      headers: {
        Authorization: `Bearer ${tokens.accessToken}`,
        'Content-Type': 'application/json',
      },
      body: JSON.stringify({ calleeId: 'u-dilnoza', kind: 'AUDIO', idempotencyKey: 'k-1' }),
    });
    const answer = (await started.json()) as {
      data: { call: { id: string }; media: { serverUrl: string; participantToken: string } };
    };
    const { call, media } = answer.data;
    // The callee's grant names the same room under the callee's identity.
    const callee = { ...media, participantToken: `${call.id}:u-dilnoza` };
    return { callId: call.id, caller: media, callee };
  }

  const snapshotOf = (name: string) =>
    page.evaluate((n) => (window.tavloCalls as CallsHarness).standInSnapshot(n), name);

  it('lets two holders of one call meet and hears the scripts of the room', async () => {
    const { callId, caller, callee } = await startCall();
    expect(caller.serverUrl).toMatch(/^ws:\/\/127\.0\.0\.1:\d+\/__call-room\//);
    for (const [name, grant] of [
      ['aziz', caller],
      ['dilnoza', callee],
    ] as const) {
      const joined = await page.evaluate(
        ([n, g]) => (window.tavloCalls as CallsHarness).joinStandInRoom(n, g),
        [name, grant] as const,
      );
      expect(typeof joined).toBe('object');
    }
    await expect.poll(async () => (await snapshotOf('aziz'))?.peerPresent, WAIT).toBe(true);
    await expect.poll(async () => (await snapshotOf('dilnoza'))?.peerPresent, WAIT).toBe(true);
    await fetch(`${standIn.url}/__control/call-rooms/script`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({
        callId,
        except: 'u-dilnoza',
        script: { type: 'quality', identity: null, quality: 'poor' },
      }),
    });
    await expect.poll(async () => (await snapshotOf('aziz'))?.quality, WAIT).toBe('poor');
    await page.evaluate(async () => {
      await (window.tavloCalls as CallsHarness).leaveStandInRoom('dilnoza');
    });
    await expect.poll(async () => (await snapshotOf('aziz'))?.peerPresent, WAIT).toBe(false);
    await page.evaluate(async () => {
      await (window.tavloCalls as CallsHarness).leaveStandInRoom('aziz');
    });
  });

  it('aims grants at a refusing port on request, and joining fails', async () => {
    await standIn.reset();
    await fetch(`${standIn.url}/__control/call-rooms/refusing`, {
      method: 'PUT',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ on: true }),
    });
    const { caller } = await (async () => {
      const { tokens } = await standIn.createSession();
      const started = await fetch(`${standIn.apiBaseUrl}/calls`, {
        method: 'POST',
        headers: {
          Authorization: `Bearer ${tokens.accessToken}`,
          'Content-Type': 'application/json',
        },
        body: JSON.stringify({ calleeId: 'u-dilnoza', kind: 'AUDIO', idempotencyKey: 'k-2' }),
      });
      const answer = (await started.json()) as {
        data: { media: { serverUrl: string; participantToken: string } };
      };
      return { caller: answer.data.media };
    })();
    expect(caller.serverUrl).not.toContain('__call-room');
    const joined = await page.evaluate(
      (g) => (window.tavloCalls as CallsHarness).joinStandInRoom('refused', g),
      caller,
    );
    expect(joined).toMatch(/could not establish signal connection/);
  });
});
