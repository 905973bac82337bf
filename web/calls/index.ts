export { GroupCallWindowLauncher } from './group-call-window-launcher';
export { PersonCallWindowManager } from './person-call-window-manager';
