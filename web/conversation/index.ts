export * from './rich-text';
export { useImageSource, type ImageSource } from './media/use-image-source';
