// Test support: the chat list's search field as the list registers it, for tests that draw no list.
import { useRef } from 'react';
import { useFocusTarget } from './workspace-actions';

export function ChatSearchStandIn({ defaultValue }: { readonly defaultValue?: string }) {
  const inputRef = useRef<HTMLInputElement>(null);
  useFocusTarget('chat-search', inputRef);
  return (
    <div className="sidebar-search">
      <input ref={inputRef} aria-label="Suhbatlarni qidirish" defaultValue={defaultValue} />
    </div>
  );
}
