/// <reference types="vite/client" />

interface ImportMetaEnv {
  // The maker's support page, a setting of the build (empty in builds without one).
  readonly VITE_NEMORIKA_SUPPORT_URL?: string;
}
