// The service's endpoints, one function each; screens call these and never build requests.

export * from './identity';
export * from './users';
export * from './conversations';
export * from './messages';
export * from './media';
export * from './notifications';
export * from './calls';
export * from './businesses';
export * from './operations';
export * from './food';
export * from './posts';
export * from './listings';
export * from './settings';
export { PathSegmentError } from './path';
