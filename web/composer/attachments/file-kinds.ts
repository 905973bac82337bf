// Which chosen files count as a video: by MIME type, else by the name's extension, since some
// systems hand over files with an empty or generic type.

const VIDEO_TYPES: readonly string[] = ['video/mp4', 'video/quicktime', 'video/x-m4v'];
const VIDEO_EXTENSIONS: readonly string[] = ['mp4', 'mov', 'm4v'];

function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function isVideoFile(file: Pick<File, 'name' | 'type'>): boolean {
  return VIDEO_TYPES.includes(file.type) || VIDEO_EXTENSIONS.includes(extensionOf(file.name));
}
