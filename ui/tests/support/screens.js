// Mounting screens against the fake launcher side, each test starting from a clean page.

import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, vi } from 'vitest'
import { installFakeNative, removeFakeNative } from './fakeNative.js'

/**
 * Registers the clean-up around every test of the file and returns `mountScreen`, which
 * installs `handlers` as the launcher's side, mounts `component` and lets it settle.
 * The recorded calls are `screens.calls`; `screens.commands(name)` filters them.
 */
export function useScreens() {
  const screens = {
    calls: [],
    mounted: [],
    commands: (name) => screens.calls.filter((call) => call.cmd === name),
    async mountScreen(component, handlers, options = {}) {
      if (handlers) screens.calls = installFakeNative(window, handlers)
      const wrapper = mount(component, { attachTo: document.body, ...options })
      screens.mounted.push(wrapper)
      await flushPromises()
      return wrapper
    },
  }
  beforeEach(() => {
    localStorage.clear()
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    vi.spyOn(console, 'error').mockImplementation(() => {})
  })
  afterEach(() => {
    // Unmounted, so no earlier screen keeps listening to the next test's events.
    for (const wrapper of screens.mounted) wrapper.unmount()
    screens.mounted = []
    document.body.innerHTML = ''
    removeFakeNative(window)
    vi.useRealTimers()
    vi.restoreAllMocks()
  })
  return screens
}
