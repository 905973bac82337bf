import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { MediaAsset } from '../../service/types';
import { REEL_VIDEO_TEXTS, ReelVideo } from './reel-video';

const CLIP: MediaAsset = {
  id: 'reel-1',
  kind: 'VIDEO',
  url: 'https://media.tavlo.uz/reels/1.mp4',
  thumbUrl: null,
  mimeType: 'video/mp4',
  width: 720,
  height: 1280,
  durationMs: 15_000,
};

const videoElement = () => screen.getByLabelText(REEL_VIDEO_TEXTS.name);
const retryButton = () =>
  screen.getByRole('button', { name: (name) => name.includes(REEL_VIDEO_TEXTS.retryName) });

/** What the button shows is in its name, so a person can call it by what they see. */
function expectNameHoldsShownText(button: HTMLElement) {
  expect(button).toHaveAccessibleName(expect.stringContaining(button.textContent.trim()));
}

/** In a plain browser there is no native fetch to fall back on: a direct failure is final. */
function failPlayback() {
  act(() => {
    fireEvent.error(videoElement());
  });
}

describe('ReelVideo', () => {
  afterEach(cleanup);

  it('moves the focus from a failing video to the retry, and back once the retry plays', () => {
    render(<ReelVideo medium={CLIP} />);
    // A browser focuses a video with controls; jsdom needs it said.
    videoElement().tabIndex = 0;
    videoElement().focus();
    failPlayback();
    expect(screen.getByRole('alert').textContent).toContain(REEL_VIDEO_TEXTS.failed);
    expect(document.activeElement).toBe(retryButton());

    fireEvent.click(retryButton());
    expect(screen.queryByRole('alert')).toBeNull();
    expect(retryButton().textContent).toBe(REEL_VIDEO_TEXTS.retrying);
    // A fresh element replaces the failed one, so the browser loads the source anew.
    const fresh = videoElement();
    fresh.tabIndex = 0;
    act(() => {
      fireEvent.playing(fresh);
    });
    expect(document.activeElement).toBe(fresh);
    expect(retryButton().textContent).toBe(REEL_VIDEO_TEXTS.retry);
  });

  it('names the retry with the text it shows, after the failure and while it loads', () => {
    render(<ReelVideo medium={CLIP} />);
    failPlayback();
    expect(retryButton().textContent).toBe(REEL_VIDEO_TEXTS.retry);
    expectNameHoldsShownText(retryButton());
    fireEvent.click(retryButton());
    expect(retryButton().textContent).toBe(REEL_VIDEO_TEXTS.retrying);
    expectNameHoldsShownText(retryButton());
  });

  it('leaves the focus where it was when the video did not hold it', () => {
    render(
      <>
        <button type="button">Keyingi</button>
        <ReelVideo medium={CLIP} />
      </>,
    );
    const elsewhere = screen.getByRole('button', { name: 'Keyingi' });
    elsewhere.focus();
    failPlayback();
    expect(document.activeElement).toBe(elsewhere);

    fireEvent.click(retryButton());
    act(() => {
      fireEvent.playing(videoElement());
    });
    expect(document.activeElement).toBe(elsewhere);
  });

  it('takes one retry at a time', () => {
    render(<ReelVideo medium={CLIP} />);
    failPlayback();
    const first = videoElement();
    fireEvent.click(retryButton());
    const second = videoElement();
    expect(second).not.toBe(first);
    fireEvent.click(retryButton());
    expect(videoElement()).toBe(second);
  });
});
