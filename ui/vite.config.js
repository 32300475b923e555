import { defineConfig } from 'vite'

// The launcher serves the build from the root of its own page scheme.
export default defineConfig({
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
  },
})
