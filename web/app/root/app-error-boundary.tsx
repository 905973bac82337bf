import { Component, type ReactNode } from 'react';
import { RenderFailureScreen } from '../startup/render-failure-screen';

interface AppErrorBoundaryState {
  readonly failed: boolean;
}

/**
 * Any error thrown while rendering below it replaces the whole window with the restart screen.
 * It never resets by itself: the screen's button reloads the page, which starts over.
 */
export class AppErrorBoundary extends Component<
  { readonly children?: ReactNode },
  AppErrorBoundaryState
> {
  override state: AppErrorBoundaryState = { failed: false };

  static getDerivedStateFromError(): AppErrorBoundaryState {
    return { failed: true };
  }

  override render() {
    return this.state.failed ? <RenderFailureScreen /> : this.props.children;
  }
}
