export { SocketManager, type SocketManagerProps } from './socket-manager';
