// The sidebar's heading: the title, the chat options and filter menus and the new-conversation button.
import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { useMutation } from '@tanstack/react-query';
import { ListFilter, MoreHorizontal, SquarePen } from 'lucide-react';
import { toast } from 'sonner';
import { errorMessage } from '../service/api-error';
import { openSavedConversation } from '../service/endpoints';
import { IconButton } from '../kit';
import { useWorkspaceStore, workspaceStore } from '../kit/workspace-store';
import { CHAT_FILTERS } from './conversation-list-model';
import { focusSearch } from './sidebar-search';
import { SIDEBAR_TEXTS } from './sidebar-texts';

/**
 * The filter menu's choices. Only this part reads the filter, and only while the menu is open, so
 * that a filter change does not render the heading's menus again.
 */
function FilterMenuChoices() {
  const filter = useWorkspaceStore((state) => state.filter);
  const setFilter = useWorkspaceStore((state) => state.setFilter);
  return (
    <DropdownMenu.RadioGroup
      value={filter}
      onValueChange={(value) => {
        const entry = CHAT_FILTERS.find((candidate) => candidate.value === value);
        if (entry !== undefined) setFilter(entry.value);
      }}
    >
      {CHAT_FILTERS.map((entry) => (
        <DropdownMenu.RadioItem
          key={entry.value}
          value={entry.value}
          className="conversation-menu-item"
        >
          {entry.label}
        </DropdownMenu.RadioItem>
      ))}
    </DropdownMenu.RadioGroup>
  );
}

export function SidebarHeading() {
  const setFilter = useWorkspaceStore((state) => state.setFilter);
  const setNewOpen = useWorkspaceStore((state) => state.setNewConversationOpen);
  const saved = useMutation({
    mutationFn: openSavedConversation,
    onSuccess: (conversation) => {
      workspaceStore.getState().selectConversation(conversation.id);
    },
    onError: (failure) => {
      toast.error(errorMessage(failure));
    },
  });
  return (
    <div className="sidebar-heading">
      <h1 className="sidebar-title">{SIDEBAR_TEXTS.title}</h1>
      <div className="sidebar-heading-actions">
        <DropdownMenu.Root modal={false}>
          <DropdownMenu.Trigger asChild>
            <IconButton label={SIDEBAR_TEXTS.options}>
              <MoreHorizontal size={18} aria-hidden="true" />
            </IconButton>
          </DropdownMenu.Trigger>
          <DropdownMenu.Portal>
            <DropdownMenu.Content className="conversation-context-menu" side="bottom" align="end">
              <DropdownMenu.Item
                className="conversation-menu-item"
                onSelect={() => {
                  window.requestAnimationFrame(focusSearch);
                }}
              >
                {SIDEBAR_TEXTS.searchItem}
              </DropdownMenu.Item>
              <DropdownMenu.Item
                className="conversation-menu-item"
                disabled={saved.isPending}
                onSelect={() => {
                  saved.mutate();
                }}
              >
                {SIDEBAR_TEXTS.saved}
              </DropdownMenu.Item>
              <DropdownMenu.Item
                className="conversation-menu-item"
                onSelect={() => {
                  setFilter('requests');
                }}
              >
                {SIDEBAR_TEXTS.requests}
              </DropdownMenu.Item>
              <DropdownMenu.Item
                className="conversation-menu-item"
                onSelect={() => {
                  setFilter('archived');
                }}
              >
                {SIDEBAR_TEXTS.archive}
              </DropdownMenu.Item>
              <DropdownMenu.Item
                className="conversation-menu-item"
                onSelect={() => {
                  setNewOpen(true);
                }}
              >
                {SIDEBAR_TEXTS.communities}
              </DropdownMenu.Item>
            </DropdownMenu.Content>
          </DropdownMenu.Portal>
        </DropdownMenu.Root>
        <DropdownMenu.Root modal={false}>
          <DropdownMenu.Trigger asChild>
            <IconButton label={SIDEBAR_TEXTS.filterMenu}>
              <ListFilter size={18} aria-hidden="true" />
            </IconButton>
          </DropdownMenu.Trigger>
          <DropdownMenu.Portal>
            <DropdownMenu.Content className="conversation-context-menu" side="bottom" align="end">
              <FilterMenuChoices />
            </DropdownMenu.Content>
          </DropdownMenu.Portal>
        </DropdownMenu.Root>
        <IconButton
          label={SIDEBAR_TEXTS.newConversation}
          onClick={() => {
            setNewOpen(true);
          }}
        >
          <SquarePen size={18} aria-hidden="true" />
        </IconButton>
      </div>
    </div>
  );
}
