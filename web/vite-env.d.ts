/// <reference types="vite/client" />

// Build-time settings; each is absent when the build environment does not set it.
interface ImportMetaEnv {
  readonly API_BASE_URL?: string;
  readonly SOCKET_ORIGIN?: string;
  readonly GOOGLE_MAPS_API_KEY?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
