// In the shell, media the page cannot reach come through the shell's fetch as object URLs.
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, expect, it } from 'vitest';
import {
  installFakeHttpFetch,
  type FakeHttpFetch,
} from '../../service/native/fake-http-fetch.test-support';
import {
  COMMANDS,
  installFakeShell,
  type FakeShell,
} from '../../service/native/fake-shell.test-support';
import { installDialogSupport } from '../../kit/dialog.test-support';
import { IMAGE_FETCH_MAX_BYTES } from './fetch-media-blob-url';
import { MessageAttachments } from './message-attachments';
import { asset, stubMediaElements, type MediaElementStub } from './media.test-support';
import { trackObjectUrls, type ObjectUrlLedger } from './object-url-ledger';
import { VideoPlayer } from './video-player';

let shell: FakeShell;
let http: FakeHttpFetch;
let urls: ObjectUrlLedger;
let media: MediaElementStub;

const picture = asset({ id: 'p1' });
const video = asset({
  id: 'v1',
  kind: 'VIDEO',
  url: 'https://media.tavlo.uz/v1.mp4',
  thumbUrl: null,
  mimeType: 'video/mp4',
});

// The first mount in a fresh worker pays for compiling the view code: here, not in the first case.
beforeAll(() => {
  installDialogSupport();
  const shellForWarmUp = installFakeShell();
  render(<MessageAttachments attachments={[picture]} />);
  render(<VideoPlayer attachment={video} />);
  cleanup();
  shellForWarmUp.remove();
}, 120_000);

beforeEach(() => {
  installDialogSupport();
  shell = installFakeShell();
  http = installFakeHttpFetch(shell);
  urls = trackObjectUrls();
  media = stubMediaElements();
});

afterEach(() => {
  cleanup();
  media.restore();
  urls.restore();
  shell.remove();
});

it('shows a picture and a video the page cannot reach, and releases them on unmount', async () => {
  http.serve(picture.url ?? '', { headers: { 'Content-Type': 'image/jpeg' }, body: 2048 });
  http.serve(video.url ?? '', {
    headers: { 'Content-Type': 'video/mp4', 'Content-Length': '4096' },
    body: 4096,
  });
  const { unmount } = render(<MessageAttachments attachments={[picture]} />);
  const player = render(<VideoPlayer attachment={video} />);

  fireEvent.error(screen.getByRole('img'));
  fireEvent.error(screen.getByRole('img'));
  fireEvent.error(document.querySelector('video.video-player-video') as HTMLVideoElement);
  expect(document.querySelector('.video-player-spinner')).toHaveTextContent(
    'Video tayyorlanmoqda…',
  );

  await waitFor(() => {
    expect(urls.blobs.size).toBe(2);
  });
  const [imageUrl, videoUrl] = [...urls.blobs.keys()];
  await waitFor(() => {
    expect(screen.getByRole('img')).toHaveAttribute('src', imageUrl);
  });
  expect(document.querySelector('video.video-player-video')).toHaveAttribute('src', videoUrl);
  expect(urls.blobs.get(videoUrl ?? '')?.type).toBe('video/mp4');
  expect(http.openResources()).toBe(0);

  unmount();
  player.unmount();
  expect(urls.live()).toEqual([]);
});

it('ends in the error state when the answer is too large', async () => {
  http.serve(picture.url ?? '', {
    headers: { 'Content-Length': String(IMAGE_FETCH_MAX_BYTES + 1) },
    body: 16,
  });
  render(<MessageAttachments attachments={[picture]} />);
  fireEvent.error(screen.getByRole('img'));
  fireEvent.error(screen.getByRole('img'));
  await screen.findByRole('button', { name: 'Rasmni qayta yuklash 1/1' });
  expect(shell.callsOf(COMMANDS.httpFetch.readBody)).toEqual([]);
  expect(urls.blobs.size).toBe(0);
});

it('fetches a retried picture that fails again natively at once', async () => {
  render(<MessageAttachments attachments={[picture]} />);
  fireEvent.error(screen.getByRole('img'));
  fireEvent.error(screen.getByRole('img'));
  await screen.findByRole('button', { name: 'Rasmni qayta yuklash 1/1' });
  http.serve(picture.url ?? '', { headers: { 'Content-Type': 'image/jpeg' }, body: 10 });
  fireEvent.click(screen.getByRole('button', { name: 'Rasmni qayta yuklash 1/1' }));
  await act(async () => {
    fireEvent.error(screen.getByRole('img'));
    await Promise.resolve();
  });
  await waitFor(() => {
    expect(screen.getByRole('img').getAttribute('src')).toMatch(/^blob:/);
  });
  expect(shell.callsOf(COMMANDS.httpFetch.fetch)).toHaveLength(2);
});
