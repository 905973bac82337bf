// Test support for the desktop shell's components: a signed-in session, a fresh workspace and
// the query cache and the Fluent provider around what is rendered. Only tests import it.
import { FluentProvider } from '@fluentui/react-components';
import { QueryClientProvider } from '@tanstack/react-query';
import { render, type RenderResult } from '@testing-library/react';
import type { ReactElement } from 'react';
import { Toaster } from 'sonner';
import { createQueryClient } from '../../service/query-client';
import { sessionStore } from '../../service/session-store';
import { BootstrapSchema } from '../../service/types';
import { bootstrapJson, viewerJson } from '../../service/types/fixtures.test-support';
import { LIGHT_THEME } from '../root/themes';
import { createWorkspaceStore, workspaceStore } from '../../kit/workspace-store';

export interface SignInOptions {
  readonly unreadMessages?: number;
  readonly viewer?: Record<string, unknown>;
}

export function signIn({ unreadMessages = 0, viewer = {} }: SignInOptions = {}): void {
  const json = bootstrapJson();
  json.viewer = { ...viewerJson(), ...viewer };
  json.unread = { conversations: 0, messages: unreadMessages, mentions: 0, requests: 0 };
  sessionStore.getState().setSignedIn(BootstrapSchema.parse(json));
}

/** The workspace as a newly started window has it (with what local storage holds now). */
export function resetWorkspace(): void {
  // Fields only: the window's actions stay bound to its own store.
  const fresh = createWorkspaceStore().getState();
  workspaceStore.setState(
    Object.fromEntries(Object.entries(fresh).filter(([, value]) => typeof value !== 'function')),
  );
}

/** With a fresh query cache: the messages page, the first one shown, reads the service. */
export function renderInShell(ui: ReactElement): RenderResult {
  return render(
    <QueryClientProvider client={createQueryClient()}>
      <FluentProvider theme={LIGHT_THEME}>
        {ui}
        <Toaster />
      </FluentProvider>
    </QueryClientProvider>,
  );
}

export { installDialogSupport } from '../../kit/dialog.test-support';

/** jsdom has no pointer capture; components and the toast library use it on every press. */
export function installPointerCapture(): void {
  if ('setPointerCapture' in Element.prototype) return;
  Object.assign(Element.prototype, {
    setPointerCapture: () => undefined,
    releasePointerCapture: () => undefined,
    hasPointerCapture: () => false,
  });
}
