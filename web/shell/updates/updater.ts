// The native self-update, process and opener commands the update flow uses. Only this module
// knows their keys and shapes; the flow and the screens call these functions.
import { z } from 'zod';
import { invoke, listen } from '../../service/desktop-bridge';
import { openObject } from '../../service/schema/notation';

export const UPDATE_CHECK_TIMEOUT_MS = 30_000;

const CHECK_COMMAND = 'plugin:updater|check';
const DOWNLOAD_AND_INSTALL_COMMAND = 'plugin:updater|download_and_install';
const RELEASE_COMMAND = 'plugin:resources|close';
const RESTART_COMMAND = 'plugin:process|restart';
const OPEN_URL_COMMAND = 'plugin:opener|open_url';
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

/** Asks the updater for a newer version: its handle, or null when there is none. */
export async function checkUpdate(): Promise<UpdateHandle | null> {
  const answer = await invoke(CHECK_COMMAND, { timeout: UPDATE_CHECK_TIMEOUT_MS });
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
    await invoke(DOWNLOAD_AND_INSTALL_COMMAND, { rid: update.rid, onEvent: channel });
  } finally {
    stop();
  }
}

/** Lets the native side free a superseded update. */
export async function releaseUpdate(update: UpdateHandle): Promise<void> {
  await invoke(RELEASE_COMMAND, { rid: update.rid });
}

export async function restartApp(): Promise<void> {
  await invoke(RESTART_COMMAND);
}

/** Opens `url` with the system's default handler. */
export async function openWithSystem(url: string): Promise<void> {
  await invoke(OPEN_URL_COMMAND, { url });
}
