// Builds the kit test page (e2e/kit/) on its own; the product's build never sees it.
import { fileURLToPath } from 'node:url';
import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

export default defineConfig({
  root: fileURLToPath(new URL('./kit', import.meta.url)),
  base: '/',
  plugins: [react(), tailwindcss()],
  logLevel: 'warn',
  build: {
    emptyOutDir: true,
    rolldownOptions: {
      output: { assetFileNames: 'assets/[name]-[hash][extname]' },
    },
  },
});
