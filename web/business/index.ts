// The business workspace's rail page, loaded lazily by the shell.
export { default } from './business-workspace';
