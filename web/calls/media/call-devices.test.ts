// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { deviceErrorText, prepareCallDevices, tryStartCallAudio } from './call-devices';

const refusal = (name: string) => new DOMException('refused', name);

function devices(microphone: Error | null, camera: Error | null) {
  const stopped: string[] = [];
  const stream = (kind: string) => ({ getTracks: () => [{ stop: () => stopped.push(kind) }] });
  const getUserMedia = vi.fn((constraints: MediaStreamConstraints) => {
    const kind = constraints.audio !== undefined ? 'microphone' : 'camera';
    const failure = kind === 'microphone' ? microphone : camera;
    return failure === null ? Promise.resolve(stream(kind)) : Promise.reject(failure);
  });
  return { media: { getUserMedia } as unknown as MediaDevices, getUserMedia, stopped };
}

describe('deviceErrorText', () => {
  it.each([
    ['NotAllowedError', 'microphone', 'Mikrofon uchun ruxsat berilmagan'],
    ['SecurityError', 'camera', 'Kamera uchun ruxsat berilmagan'],
    ['NotFoundError', 'microphone', 'Mikrofon topilmadi'],
    ['OverconstrainedError', 'camera', 'Kamera topilmadi'],
    ['NotReadableError', 'camera', 'Kamera boshqa dastur tomonidan band'],
    ['AbortError', 'microphone', 'Mikrofon boshqa dastur tomonidan band'],
    ['TypeError', 'microphone', "Mikrofonni ishga tushirib bo'lmadi"],
  ] as const)('%s of the %s reads %s', (name, role, text) => {
    expect(deviceErrorText(role, refusal(name))).toBe(text);
  });

  it.each([
    ['a plain text', 'NotAllowedError'],
    ['null', null],
    ['an object with a numeric name', { name: 3 }],
  ])('reads %s as an unknown failure', (_, error) => {
    expect(deviceErrorText('camera', error)).toBe("Kamerani ishga tushirib bo'lmadi");
  });
});

describe('prepareCallDevices', () => {
  it.each([
    // kind, check microphone, microphone failure, camera failure, answer or failure text, devices opened
    ['AUDIO', true, null, null, { cameraAvailable: false, notice: null }, ['microphone']],
    ['AUDIO', false, null, null, { cameraAvailable: false, notice: null }, []],
    ['VIDEO', true, null, null, { cameraAvailable: true, notice: null }, ['microphone', 'camera']],
    ['VIDEO', false, null, null, { cameraAvailable: true, notice: null }, ['camera']],
    [
      'VIDEO',
      true,
      null,
      refusal('NotAllowedError'),
      {
        cameraAvailable: false,
        notice: 'Kamera uchun ruxsat berilmagan. Audio orqali davom etasiz.',
      },
      ['microphone'],
    ],
    [
      'VIDEO',
      true,
      null,
      refusal('NotFoundError'),
      { cameraAvailable: false, notice: 'Kamera topilmadi. Audio orqali davom etasiz.' },
      ['microphone'],
    ],
    ['VIDEO', true, refusal('NotAllowedError'), null, 'Mikrofon uchun ruxsat berilmagan', []],
    ['AUDIO', true, refusal('NotReadableError'), null, 'Mikrofon boshqa dastur tomonidan band', []],
    ['AUDIO', true, new Error('x'), null, "Mikrofonni ishga tushirib bo'lmadi", []],
  ] as const)(
    '%s (microphone checked: %s) with failures %s / %s',
    async (kind, checkMicrophone, microphone, camera, expected, opened) => {
      const fake = devices(microphone, camera);
      const result = prepareCallDevices(kind, checkMicrophone, fake.media);
      if (typeof expected === 'string') await expect(result).rejects.toThrow(expected);
      else await expect(result).resolves.toEqual(expected);
      // Every device that opened is closed again at once.
      expect(fake.stopped).toEqual(opened);
    },
  );

  it.each([
    ['no media devices', undefined],
    ['no capture function', {} as MediaDevices],
  ])('fails with %s, even without the microphone check', async (_, media) => {
    await expect(prepareCallDevices('AUDIO', false, media)).rejects.toThrow(
      "Bu qurilmada mikrofon qo'llab-quvvatlanmaydi",
    );
  });
});

describe('tryStartCallAudio', () => {
  it.each([
    ['starts and can play', () => Promise.resolve(), true, true],
    ['starts but cannot play', () => Promise.resolve(), false, false],
    ['fails to start', () => Promise.reject(new Error('gesture')), true, false],
  ])('%s', async (_, start, canPlay, expected) => {
    await expect(tryStartCallAudio(start, () => canPlay)).resolves.toBe(expected);
  });
});
