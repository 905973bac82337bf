// The shell's self-update: checking for a newer version, downloading and installing it. A plain
// browser has no updater: the page is as new as the site that serves it.
import { z } from 'zod';
import { openObject } from '../schema/notation';
import { invoke, isDesktopShell, listen } from './bridge';

export const UPDATE_CHECK_TIMEOUT_MS = 30_000;

/** The shell's updater commands. */
export const UPDATER_COMMANDS = {
  check: 'plugin:updater|check',
  downloadAndInstall: 'plugin:updater|download_and_install',
  /** Frees the resource id of an update the page no longer needs. */
  release: 'plugin:resources|close',
} as const;
/** The shell delivers a download's progress as page events of this name and the channel id. */
const CHANNEL_EVENT_PREFIX = 'channel:';

/** The updater's handle of an update it found. */
export const UpdateHandleSchema = openObject({
  rid: z.int().min(0),
  version: z.string(),
  currentVersion: z.string(),
  date: z.string().nullish(),
  /** The release notes. */
  body: z.string().nullish(),
});
export type UpdateHandle = z.infer<typeof UpdateHandleSchema>;

export type DownloadEvent =
  | { readonly event: 'Started'; readonly contentLength: number | null }
  | { readonly event: 'Progress'; readonly chunkLength: number }
  | { readonly event: 'Finished' };

const ChannelMessageSchema = z.discriminatedUnion('event', [
  z.object({
    event: z.literal('Started'),
    data: z.object({ contentLength: z.number().min(0).nullish() }).optional(),
  }),
  z.object({ event: z.literal('Progress'), data: z.object({ chunkLength: z.number().min(0) }) }),
  z.object({ event: z.literal('Finished') }),
]);

function downloadEvent(message: unknown): DownloadEvent | null {
  const parsed = ChannelMessageSchema.safeParse(message);
  if (!parsed.success) return null;
  const value = parsed.data;
  switch (value.event) {
    case 'Started':
      return { event: 'Started', contentLength: value.data?.contentLength ?? null };
    case 'Progress':
      return { event: 'Progress', chunkLength: value.data.chunkLength };
    case 'Finished':
      return { event: 'Finished' };
  }
}

/** True where the program can update itself. */
export function hasUpdater(): boolean {
  return isDesktopShell();
}

/** Asks the updater for a newer version: its handle, or null when there is none. */
export async function checkUpdate(): Promise<UpdateHandle | null> {
  const answer = await invoke(UPDATER_COMMANDS.check, { timeout: UPDATE_CHECK_TIMEOUT_MS });
  return answer === null ? null : UpdateHandleSchema.parse(answer);
}

let nextChannel = 0;

/** Downloads and installs `update`; resolves once the installer has been started. */
export async function downloadAndInstall(
  update: UpdateHandle,
  onEvent: (event: DownloadEvent) => void,
): Promise<void> {
  nextChannel += 1;
  const channel = `update-${Date.now().toString(36)}-${nextChannel}`;
  const stop = listen(`${CHANNEL_EVENT_PREFIX}${channel}`, ({ payload }) => {
    const event = downloadEvent(payload);
    if (event !== null) onEvent(event);
  });
  try {
    await invoke(UPDATER_COMMANDS.downloadAndInstall, { rid: update.rid, onEvent: channel });
  } finally {
    stop();
  }
}

/** Lets the native side free a superseded update. */
export async function releaseUpdate(update: UpdateHandle): Promise<void> {
  await invoke(UPDATER_COMMANDS.release, { rid: update.rid });
}
