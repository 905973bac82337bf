// The super administrators' workspace; only the shell's lazily loaded admin page imports it.
export { AdminWorkspace } from './admin-workspace';
