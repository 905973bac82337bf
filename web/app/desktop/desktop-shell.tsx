import { lazy, Suspense, useDeferredValue, useState } from 'react';
import { CommandHost } from '../../palette';
import { useWorkspaceStore } from '../../kit/workspace-store';
import { NavigationRail } from './navigation-rail';
import { RailPage } from './rail-page';
import { TitleBar } from './title-bar';
import { useInputModality } from './use-input-modality';

const NewConversationDialog = lazy(() =>
  import('../../chats').then((chats) => ({ default: chats.NewConversationDialog })),
);

/** Loaded on its first opening, then kept mounted so its tab lasts. */
function NewConversationHost() {
  const open = useWorkspaceStore((state) => state.newConversationOpen);
  const [wanted, setWanted] = useState(open);
  if (open && !wanted) setWanted(true);
  return wanted ? (
    <Suspense fallback={null}>
      <NewConversationDialog />
    </Suspense>
  ) : null;
}

/**
 * The frame of the main window: the title bar, the navigation rail and the page of the rail.
 * The command palette, the keyboard-shortcuts dialog and the new-conversation dialog are hosted
 * here for every page once they exist.
 */
export function DesktopShell() {
  const density = useWorkspaceStore((state) => state.density);
  const rail = useWorkspaceStore((state) => state.rail);
  // The previous page stays shown and responsive while the next one renders.
  const shownRail = useDeferredValue(rail);
  useInputModality();

  return (
    <div className="desktop-shell" data-density={density}>
      <TitleBar />
      <div className="desktop-body">
        <NavigationRail />
        <div className="desktop-page">
          <RailPage rail={shownRail} />
        </div>
      </div>
      <NewConversationHost />
      <CommandHost />
    </div>
  );
}
