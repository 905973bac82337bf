// Test support: messages as the service sends them, and cards rendered inside a query cache.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { render } from '@testing-library/react';
import type { ReactElement, ReactNode } from 'react';
import { messageJson } from '../../service/types/fixtures.test-support';
import { MessageSchema, type Message } from '../../service/types';

export function message(overrides: Record<string, unknown> = {}): Message {
  return MessageSchema.parse({ ...messageJson(), ...overrides });
}

export function mediaJson(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: 'a1',
    kind: 'IMAGE',
    url: 'https://storage.tavlo.uz/a1.jpg',
    thumbUrl: 'https://storage.tavlo.uz/a1-thumb.jpg',
    mimeType: 'image/jpeg',
    width: 800,
    height: 600,
    durationMs: null,
    ...overrides,
  };
}

export function renderWithQueries(element: ReactElement) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  );
  return { client, ...render(element, { wrapper }) };
}
