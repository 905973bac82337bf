// The storage hosts whose media may be fetched through the shell. The shell's fetch scope is
// generated from the same file, so the two cannot drift apart.
import mediaFetchHosts from '../../../config/media-fetch-hosts.json';

export const MEDIA_FETCH_HOSTS: readonly string[] = Object.freeze([...mediaFetchHosts.hosts]);
