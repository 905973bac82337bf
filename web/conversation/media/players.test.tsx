import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installDialogSupport } from '../../kit/dialog.test-support';
import { MessageAttachments } from './message-attachments';
import { asset, reportTime, stubMediaElements, type MediaElementStub } from './media.test-support';
import { isBarPlayed, VoicePlayer, waveformBars } from './voice-player';
import { VideoPlayer } from './video-player';

let media: MediaElementStub;

beforeEach(() => {
  installDialogSupport();
  media = stubMediaElements();
});

afterEach(() => {
  cleanup();
  media.restore();
});

const video = asset({
  id: 'v1',
  kind: 'VIDEO',
  url: 'https://media.tavlo.uz/v1.mp4',
  thumbUrl: 'https://media.tavlo.uz/v1.jpg',
  mimeType: 'video/mp4',
  width: 1280,
  height: 720,
  durationMs: 95_400,
});

function videoElement(): HTMLVideoElement {
  const element = document.querySelector('video.video-player-video');
  if (!(element instanceof HTMLVideoElement)) throw new Error('no video element');
  return element;
}

describe('VideoPlayer', () => {
  it('plays and pauses, and names its controls by state', async () => {
    render(<VideoPlayer attachment={video} />);
    expect(videoElement()).toHaveAttribute('preload', 'none');
    expect(screen.getByRole('slider', { name: 'Video pozitsiyasi' })).toBeDisabled();
    expect(screen.getByRole('slider')).toHaveAttribute('aria-valuetext', '0:00 / 1:35');
    await act(async () => {
      fireEvent.click(
        screen.getAllByRole('button', { name: 'Videoni ijro etish' })[0] as HTMLElement,
      );
      await Promise.resolve();
    });
    const pause = screen.getByRole('button', { name: "Videoni to'xtatish" });
    expect(pause).toHaveAttribute('title', 'Pauza');
    fireEvent.click(pause);
    expect(screen.getByRole('button', { name: 'Videoni davom ettirish' })).toHaveAttribute(
      'title',
      'Davom ettirish',
    );
  });

  // Autoplay without a gesture is refused by the browser; that is not a broken video.
  it('shows no error when a start is refused with NotAllowedError', async () => {
    media.nextPlay = 'NotAllowedError';
    render(<VideoPlayer attachment={video} />);
    await act(async () => {
      fireEvent.click(
        screen.getAllByRole('button', { name: 'Videoni ijro etish' })[0] as HTMLElement,
      );
      await Promise.resolve();
    });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(videoElement()).toHaveAttribute('src', video.url);
  });

  it('shows the error after the element fails outside the shell, and retries', () => {
    render(<VideoPlayer attachment={video} />);
    fireEvent.error(videoElement());
    const alert = screen.getByRole('alert');
    expect(alert).toHaveTextContent("Videoni ijro etib bo'lmadi");
    expect(screen.getByRole('button', { name: 'Videoni ijro etish' })).toBeDisabled();
    fireEvent.click(within(alert).getByRole('button', { name: 'Qayta yuklash' }));
    expect(screen.getByRole('alert')).toBeInTheDocument();
  });

  it('cycles the speed 1x, 1.5x, 2x and back, applying it at once', () => {
    render(<VideoPlayer attachment={video} />);
    const names: string[] = [];
    const rates: number[] = [];
    for (let i = 0; i < 3; i += 1) {
      const speed = document.querySelector('.video-attachment-speed') as HTMLElement;
      fireEvent.click(speed);
      names.push(speed.getAttribute('aria-label') ?? '');
      rates.push(videoElement().playbackRate);
    }
    expect(names).toEqual([
      "Ijro tezligi 1.5x. O'zgartirish",
      "Ijro tezligi 2x. O'zgartirish",
      "Ijro tezligi 1x. O'zgartirish",
    ]);
    expect(rates).toEqual([1.5, 2, 1]);
  });

  it('enables the position once the element knows the duration, and seeks', () => {
    render(<VideoPlayer attachment={{ ...video, thumbUrl: null, durationMs: null }} />);
    expect(screen.getByRole('slider')).toHaveAttribute('aria-valuetext', '0:00 / --:--');
    const element = videoElement();
    expect(element).toHaveAttribute('preload', 'metadata');
    reportTime(element, 12.4, 0);
    fireEvent.loadedMetadata(element);
    // Without a poster a frame just after the start stands in for it.
    expect(element.currentTime).toBe(0.1);
    const slider = screen.getByRole('slider', { name: 'Video pozitsiyasi' });
    expect(slider).toBeEnabled();
    fireEvent.change(slider, { target: { value: '6' } });
    expect(element.currentTime).toBe(6);
  });

  it('toggles the sound', () => {
    render(<VideoPlayer attachment={video} />);
    fireEvent.click(screen.getByRole('button', { name: "Video ovozini o'chirish" }));
    const unmute = screen.getByRole('button', { name: 'Video ovozini yoqish' });
    expect(unmute).toHaveAttribute('aria-pressed', 'true');
    expect(videoElement().muted).toBe(true);
  });

  it('disables fullscreen after a refused request', async () => {
    render(<VideoPlayer attachment={video} />);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: "Videoni to'liq ekranda ko'rish" }));
      await Promise.resolve();
    });
    const button = screen.getByRole('button', { name: "Videoni to'liq ekranda ko'rish" });
    expect(button).toBeDisabled();
    expect(button).toHaveAttribute('title', "To'liq ekran mavjud emas");
    expect(document.querySelector('.video-player-notice')).toHaveTextContent(
      "To'liq ekran mavjud emas",
    );
  });
});

describe('VideoMessagePreview', () => {
  it('opens the viewer, which starts playing, and closes back to the tile', () => {
    render(<MessageAttachments attachments={[video]} />);
    const tile = screen.getByRole('button', { name: 'Videoni katta oynada ijro etish' });
    expect(tile.parentElement).toHaveTextContent("Katta oynada ko'rish 1:35");
    expect(tile.parentElement?.style.aspectRatio).toBe(`${1280 / 720} / 1`);
    fireEvent.click(tile);
    const viewer = screen.getByRole('dialog', { name: 'Video xabar' });
    expect(viewer).toHaveClass('video-viewer');
    expect(document.activeElement).toBe(
      within(viewer).getByRole('button', { name: 'Videoni yopish' }),
    );
    expect(within(viewer).getByRole('button', { name: "Videoni to'xtatish" })).toBeInTheDocument();
    fireEvent.keyDown(viewer, { key: 'Escape' });
    fireEvent(viewer, new Event('cancel', { cancelable: true }));
    expect(viewer).not.toHaveAttribute('open');
    // Leaving pauses it.
    expect(within(viewer).queryByRole('button', { name: "Videoni to'xtatish" })).toBeNull();
  });
});

describe('VoicePlayer', () => {
  function voice(waveform: number[], durationMs = 8_000) {
    return render(
      <VoicePlayer
        source="https://media.tavlo.uz/a.m4a"
        durationMs={durationMs}
        waveform={waveform}
        loading={false}
        sourceError={false}
        onSourceError={() => undefined}
        onRetry={() => undefined}
      />,
    );
  }

  it.each([
    [[], 0],
    [Array.from({ length: 64 }, () => 50), 64],
    [Array.from({ length: 100 }, () => 50), 64],
  ])('draws at most 64 bars', (waveform, count) => {
    const { container } = voice(waveform);
    expect(container.querySelectorAll('.voice-player-bars span')).toHaveLength(count);
  });

  it('keeps bar heights within 18-100 percent', () => {
    expect(waveformBars([0, 18, 50, 100, 250, Number.NaN])).toEqual([18, 18, 50, 100, 100, 18]);
  });

  it('draws the first 32 of 64 bars as played at 50 %', () => {
    const { container } = voice(
      Array.from({ length: 64 }, (_, i) => i),
      10_000,
    );
    const audio = container.querySelector('audio') as HTMLAudioElement;
    reportTime(audio, 10, 5);
    fireEvent.loadedMetadata(audio);
    fireEvent.timeUpdate(audio);
    const bars = [...container.querySelectorAll('.voice-player-bars span')];
    expect(bars.filter((bar) => bar.classList.contains('played'))).toHaveLength(32);
    expect(bars[31]).toHaveClass('played');
    expect(bars[32]).not.toHaveClass('played');
    expect(container.querySelector('.voice-player')?.getAttribute('style')).toContain(
      '--voice-progress: 50%',
    );
    expect(screen.getByRole('heading')).toHaveTextContent('Ovozli xabar 0:05 / 0:10');
    expect(isBarPlayed(0, 64, 0)).toBe(false);
  });

  it('shows the alert when a start is refused', async () => {
    media.nextPlay = 'NotSupportedError';
    voice([]);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Ovozni ijro etish' }));
      await Promise.resolve();
    });
    expect(screen.getByRole('alert')).toHaveTextContent("Ovozni ijro etib bo'lmadi.");
  });

  it('offers a retry after a source error outside the shell', () => {
    render(
      <MessageAttachments
        attachments={[
          asset({
            id: 'a',
            kind: 'AUDIO',
            url: 'https://media.tavlo.uz/a.ogg',
            mimeType: 'audio/ogg',
          }),
        ]}
      />,
    );
    expect(screen.getByRole('article', { name: 'Ovozli xabar' })).toBeInTheDocument();
    fireEvent.error(document.querySelector('audio') as HTMLAudioElement);
    expect(screen.getByRole('button', { name: 'Ovozni ijro etish' })).toBeDisabled();
    expect(document.querySelector('.voice-player-retry')).toHaveTextContent('Qayta yuklash');
  });
});
