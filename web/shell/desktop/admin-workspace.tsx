import { ShieldTask24Regular } from '@fluentui/react-icons';
import { PagePlace } from './page-place';

/** The super administrators' workspace, loaded on first use as a part of its own. */
export default function AdminWorkspace() {
  return <PagePlace title="Admin" Icon={ShieldTask24Regular} className="admin-workspace" />;
}
