import { AdminWorkspace } from '../../admin';

/** The super administrators' workspace, loaded on first use as a part of its own. */
export default function AdminWorkspacePage() {
  return <AdminWorkspace />;
}
