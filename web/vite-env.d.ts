/// <reference types="vite/client" />

// Build-time settings; each is absent when the build environment does not set it.
interface ImportMetaEnv {
  readonly API_BASE_URL?: string;
  readonly SOCKET_ORIGIN?: string;
  readonly GOOGLE_MAPS_API_KEY?: string;
  /** "1" builds with React's profiling build and counts the lists' render time for the bench. */
  readonly TAVLO_RENDER_TIMING?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
