// The client's own share of a list's work, for the window benchmark: React's render of the list
// and the part of its commit that runs before the list's layout effects (DOM writes included),
// summed per list under `window.__tavloRenderTiming`. Only a build made with
// TAVLO_RENDER_TIMING=1 (React's profiling build) counts; any other build renders the children
// alone, with no profiler around them.
import { Profiler, type ProfilerOnRenderCallback, type ReactNode } from 'react';

export type RenderTimingId = 'chat-list' | 'timeline' | 'thread';

export interface RenderTimingTotals {
  renderMs: number;
  commitMs: number;
  commits: number;
}

declare global {
  interface Window {
    __tavloRenderTiming?: Partial<Record<RenderTimingId, RenderTimingTotals>>;
  }
}

export const RENDER_TIMING = import.meta.env.TAVLO_RENDER_TIMING === '1';

const noteRender: ProfilerOnRenderCallback = (
  id,
  _phase,
  actualDuration,
  _base,
  _start,
  commitTime,
) => {
  const all = (window.__tavloRenderTiming ??= {});
  const totals = (all[id as RenderTimingId] ??= { renderMs: 0, commitMs: 0, commits: 0 });
  totals.renderMs += actualDuration;
  // The profiler is told during the layout effects; the commit began at `commitTime`.
  totals.commitMs += Math.max(0, performance.now() - commitTime);
  totals.commits += 1;
};

export function RenderTiming({
  id,
  children,
}: {
  readonly id: RenderTimingId;
  readonly children: ReactNode;
}) {
  if (!RENDER_TIMING) return children;
  return (
    <Profiler id={id} onRender={noteRender}>
      {children}
    </Profiler>
  );
}
