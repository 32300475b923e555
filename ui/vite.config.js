import vue from '@vitejs/plugin-vue'
import { defineConfig } from 'vite'

// The launcher serves the build from the root of its own page scheme under a strict
// Content-Security-Policy: no inline script, and every asset as a file of its own.
export default defineConfig({
  base: '/',
  plugins: [vue()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'jsdom',
    include: ['tests/unit/**/*.test.js'],
    env: { TZ: 'Europe/Berlin' },
  },
})
