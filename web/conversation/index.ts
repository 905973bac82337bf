export * from './rich-text';
export * from './emoji';
export * from './pins';
export * from './read-receipts';
export * from './typing';
export * from './message-item';
export { useImageSource, type ImageSource } from './media/use-image-source';
export * from './members';
export * from './timeline';
