import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { Mic } from 'lucide-react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CallControlButton } from './call-control-button';
import { CallDevicePanel, deviceEntries, selectedDevice } from './call-device-panel';
import { CallMediaElement, shouldLetterbox } from './call-media-element';
import { CallQualityBadge } from './call-quality-badge';
import type { CallDeviceKind, CallQuality } from './call-room-port';

afterEach(cleanup);

const device = (kind: MediaDeviceKind, deviceId: string, label = '') =>
  ({ kind, deviceId, label, groupId: '', toJSON: () => ({}) }) as MediaDeviceInfo;

describe('deviceEntries and selectedDevice', () => {
  const devices = [
    device('audioinput', 'a', ''),
    device('videoinput', 'v', ''),
    device('audioinput', 'b', 'Jabra Evolve'),
    device('audioinput', 'c', ''),
  ];

  it('names unlabelled devices by the word and their place among their kind', () => {
    expect(deviceEntries(devices, 'audioinput', 'Mikrofon')).toEqual([
      { id: 'a', label: 'Mikrofon 1' },
      { id: 'b', label: 'Jabra Evolve' },
      { id: 'c', label: 'Mikrofon 3' },
    ]);
  });

  it.each([
    ['the active device when listed', 'b', 'b'],
    ['the first when the active one is gone', 'z', 'a'],
    ['the first when none is active', null, 'a'],
  ])('selects %s', (_, active, expected) => {
    expect(selectedDevice(deviceEntries(devices, 'audioinput', 'Mikrofon'), active)).toBe(expected);
  });

  it('selects nothing among no devices', () => {
    expect(selectedDevice([], 'a')).toBeNull();
  });
});

describe('CallDevicePanel', () => {
  const panel = (props: Partial<Parameters<typeof CallDevicePanel>[0]> = {}) => {
    const onSwitch = vi.fn<(kind: CallDeviceKind, id: string) => Promise<void>>(() =>
      Promise.resolve(),
    );
    const onFailure = vi.fn();
    const onClose = vi.fn();
    render(
      <CallDevicePanel
        devices={[
          device('audioinput', 'mic-1'),
          device('audioinput', 'mic-2', 'USB Mikrofon'),
          device('videoinput', 'cam-1', 'Old kamera'),
        ]}
        activeMicrophoneId="mic-2"
        activeSpeakerId={null}
        activeCameraId={null}
        video
        onSwitch={onSwitch}
        onFailure={onFailure}
        onClose={onClose}
        {...props}
      />,
    );
    return { onSwitch, onFailure, onClose };
  };

  it('lists devices per kind, and a kind with none is disabled as the system device', () => {
    panel();
    expect(screen.getByRole('complementary', { name: 'Audio va video qurilmalari' })).toBeVisible();
    expect(screen.getByRole('heading', { name: 'Qurilmalar' })).toBeVisible();
    expect(screen.getByText("Qo'ng'iroq davomida almashtirish mumkin")).toBeVisible();
    const microphone = screen.getByRole('combobox', { name: 'Mikrofon' });
    expect(microphone).toHaveValue('mic-2');
    expect(screen.getByRole('option', { name: 'Mikrofon 1' })).toBeInTheDocument();
    const speaker = screen.getByRole('combobox', { name: 'Karnay' });
    expect(speaker).toBeDisabled();
    expect(speaker).toHaveDisplayValue('Tizim qurilmasi');
    expect(screen.getByRole('combobox', { name: 'Kamera' })).toHaveValue('cam-1');
  });

  it('has no camera selector in an audio call', () => {
    panel({ video: false });
    expect(screen.queryByRole('combobox', { name: 'Kamera' })).toBeNull();
  });

  it('switches the chosen device, and a refused switch becomes the notice', async () => {
    const { onSwitch, onFailure, onClose } = panel();
    onSwitch.mockRejectedValueOnce(new Error("Qurilmani almashtirib bo'lmadi"));
    fireEvent.change(screen.getByRole('combobox', { name: 'Mikrofon' }), {
      target: { value: 'mic-1' },
    });
    expect(onSwitch).toHaveBeenCalledWith('audioinput', 'mic-1');
    await waitFor(() => {
      expect(onFailure).toHaveBeenCalledWith("Qurilmani almashtirib bo'lmadi");
    });
    fireEvent.click(screen.getByRole('button', { name: 'Qurilmalarni yopish' }));
    expect(onClose).toHaveBeenCalled();
  });
});

describe('CallQualityBadge', () => {
  it.each([
    ['excellent', "Aloqa a'lo"],
    ['good', 'Aloqa yaxshi'],
    ['poor', 'Aloqa sust'],
    ['lost', "Aloqa yo'q"],
    ['unknown', 'Aloqa tekshirilmoqda'],
  ] as const)('reads %s as %s', (quality: CallQuality, text) => {
    render(<CallQualityBadge quality={quality} />);
    expect(screen.getByRole('status')).toHaveTextContent(text);
  });
});

describe('CallControlButton', () => {
  it('is named by its label, shows its caption, and reports pressed while active', () => {
    const onClick = vi.fn();
    render(
      <CallControlButton
        label="Mikrofonni o'chirish"
        caption="Mikrofon"
        icon={<Mic />}
        tone="danger"
        active
        onClick={onClick}
      />,
    );
    const button = screen.getByRole('button', { name: "Mikrofonni o'chirish" });
    expect(button).toHaveAttribute('aria-pressed', 'true');
    expect(button).toHaveTextContent('Mikrofon');
    expect(button).toHaveClass('call-control-danger');
    fireEvent.click(button);
    expect(onClick).toHaveBeenCalledOnce();
  });

  it('does nothing while disabled', () => {
    const onClick = vi.fn();
    render(
      <CallControlButton label="Ekran" caption="Ekran" icon={null} disabled onClick={onClick} />,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Ekran' }));
    expect(onClick).not.toHaveBeenCalled();
  });
});

describe('shouldLetterbox', () => {
  const landscape = { width: 1280, height: 720 };
  const portrait = { width: 720, height: 1280 };
  const unknown = { width: 0, height: 0 };
  it.each([
    ['a landscape video in a landscape area', landscape, landscape, false, false],
    ['a portrait video in a landscape area', portrait, landscape, false, true],
    ['a landscape video in a portrait area', landscape, portrait, false, true],
    ['a portrait video in a portrait area', portrait, portrait, false, false],
    ['a screen share that fits the area', landscape, landscape, true, true],
    ['a video of unknown size', unknown, landscape, false, false],
    ['a screen share of unknown size', unknown, landscape, true, true],
  ])('%s: %s', (_, video, area, screenShare, expected) => {
    expect(shouldLetterbox(video, area, screenShare)).toBe(expected);
  });
});

describe('CallMediaElement', () => {
  const size = (element: HTMLElement, name: string, value: number) =>
    Object.defineProperty(element, name, { configurable: true, value });

  it('attaches the track, rechecks the letterbox when the size is known, and detaches', () => {
    const attach = vi.fn();
    const detach = vi.fn();
    const track = { kind: 'video' as const, isRemote: true, attach, detach };
    const { container, unmount } = render(
      <CallMediaElement track={track} kind="video" main label="Dilnoza" />,
    );
    const video = container.querySelector('video');
    if (video === null) throw new Error('no video element');
    expect(attach).toHaveBeenCalledWith(video);
    expect(video).toHaveAttribute('data-fit', 'cover');
    size(video, 'clientWidth', 1280);
    size(video, 'clientHeight', 720);
    size(video, 'videoWidth', 720);
    size(video, 'videoHeight', 1280);
    act(() => {
      video.dispatchEvent(new Event('resize'));
    });
    expect(video).toHaveAttribute('data-fit', 'contain');
    // The window turns portrait too: the orientations agree again.
    size(video, 'clientWidth', 600);
    size(video, 'clientHeight', 900);
    act(() => {
      window.dispatchEvent(new Event('resize'));
    });
    expect(video).toHaveAttribute('data-fit', 'cover');
    unmount();
    expect(detach).toHaveBeenCalledWith(video);
  });
});
