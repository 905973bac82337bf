export * from './rich-text';
export * from './emoji';
export * from './pins';
export * from './read-receipts';
export * from './typing';
export * from './message-item';
