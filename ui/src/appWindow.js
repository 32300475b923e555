// The launcher window as the page drives it: sizes per view, the close request, the title
// bar's drag region, and opening addresses in the system browser.
//
// Wire shapes (arguments -> answer):
//   plugin:window|current_monitor  {} -> null | { scaleFactor, workArea: { position: {x, y}, size: {width, height} } }
//                                  (work area in physical pixels)
//   plugin:window|set_min_size, plugin:window|set_size  { width, height } (logical pixels) -> null
//   plugin:window|center, minimize, toggle_maximize, close, hide, start_dragging,
//   internal_toggle_maximize  {} -> null
//   plugin:window|set_skip_taskbar  { skip: boolean } -> null
//   plugin:dialog|message  { title, message, buttons: [first, second] } -> the pressed label, or null
//   plugin:dialog|open  { directory, multiple, defaultPath? } -> the chosen path, or null when cancelled
//   plugin:opener|open_url  { url } -> null

import { invoke, listen } from './bridge.js'

export const CLOSE_REQUESTED_EVENT = 'quorvel://close-requested'
export const FOCUS_CHANGED_EVENT = 'quorvel://focus-changed'
export const DRAG_REGION_ATTRIBUTE = 'data-quorvel-drag-region'

export const windowSizes = {
  login: { width: 960, height: 720, minWidth: 800, minHeight: 600 },
  library: { width: 1440, height: 900, minWidth: 1024, minHeight: 640 },
}

/** The view's size row limited to 90 % of the monitor's work area (logical pixels). */
export function windowSizeFor(view, monitor) {
  const row = windowSizes[view]
  if (!monitor?.workArea?.size) return { ...row }
  const scale = monitor.scaleFactor > 0 ? monitor.scaleFactor : 1
  // Multiplying by 9 first keeps whole-pixel work areas exact.
  const maxWidth = (monitor.workArea.size.width * 9) / 10 / scale
  const maxHeight = (monitor.workArea.size.height * 9) / 10 / scale
  return {
    width: Math.min(row.width, maxWidth),
    height: Math.min(row.height, maxHeight),
    minWidth: Math.min(row.minWidth, maxWidth),
    minHeight: Math.min(row.minHeight, maxHeight),
  }
}

/** Sizes and centres the window for a view; a failing step leaves the window as it is. */
export async function sizeWindowFor(view) {
  try {
    const monitor = await invoke('plugin:window|current_monitor')
    const size = windowSizeFor(view, monitor)
    await invoke('plugin:window|set_min_size', { width: size.minWidth, height: size.minHeight })
    await invoke('plugin:window|set_size', { width: size.width, height: size.height })
    await invoke('plugin:window|center')
  } catch (error) {
    console.debug('Window sizing failed:', error)
  }
}

/** The longest a view waits for the window's sizing before it is shown. */
const VIEW_SIZING_WAIT_MS = 1000

/** Sizes the window for a view; resolves once that is done, or after VIEW_SIZING_WAIT_MS at most. */
export function sizeWindowBeforeShowing(view) {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, VIEW_SIZING_WAIT_MS)
    sizeWindowFor(view).then(() => {
      clearTimeout(timer)
      resolve()
    })
  })
}

export const closeDialog = {
  title: 'Launcher schließen?',
  message: 'Soll der Launcher beendet oder in den Tray minimiert werden?',
  quit: 'Beenden',
  toTray: 'In Tray minimieren',
}

let closeDialogOpen = false

/** Asks whether to quit or stay in the tray; only "Beenden" quits. */
export async function handleCloseRequest() {
  // A second close request while the box is open would stack a second box.
  if (closeDialogOpen) return
  closeDialogOpen = true
  let answer = null
  try {
    answer = await invoke('plugin:dialog|message', {
      title: closeDialog.title,
      message: closeDialog.message,
      buttons: [closeDialog.quit, closeDialog.toTray],
    })
  } catch (error) {
    console.warn('Close dialog failed:', error)
  } finally {
    closeDialogOpen = false
  }
  if (answer === closeDialog.quit) {
    invoke('app_quit').catch((error) => console.error('Quit failed:', error))
    return
  }
  try {
    await invoke('plugin:window|set_skip_taskbar', { skip: true })
  } catch (error) {
    console.warn('Removing the window from the task bar failed:', error)
  }
  try {
    await invoke('plugin:window|hide')
  } catch (error) {
    console.warn('Hiding the window failed:', error)
  }
}

/** Intercepts every close request of the window; resolves with the unlisten function. */
export function interceptCloseRequests() {
  return listen(CLOSE_REQUESTED_EVENT, () => handleCloseRequest())
}

export function windowCommand(command) {
  return invoke(`plugin:window|${command}`).catch((error) => console.warn(`Window ${command} failed:`, error))
}

/**
 * A primary press directly on an element marked as drag region moves the window; a double
 * press toggles maximised. Unmarked children (the buttons) keep their clicks.
 */
export function installDragRegions(target = document) {
  const onMouseDown = (event) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return
    if (!event.target.hasAttribute(DRAG_REGION_ATTRIBUTE)) return
    event.preventDefault()
    windowCommand(event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging')
  }
  target.addEventListener('mousedown', onMouseDown)
  return () => target.removeEventListener('mousedown', onMouseDown)
}

/** Asks for one folder; resolves with its path, or null when the player cancelled. */
export async function chooseFolder(defaultPath) {
  const answer = await invoke('plugin:dialog|open', {
    directory: true,
    multiple: false,
    defaultPath: defaultPath || undefined,
  })
  return typeof answer === 'string' && answer !== '' ? answer : null
}

/** Opens an address in the system browser; the launcher decides which schemes it opens. */
export function openUrl(url) {
  invoke('plugin:opener|open_url', { url }).catch((error) => console.warn('Opening the address failed:', error))
}

/**
 * Writes a text, or the promise of one, to the system clipboard. The web view lets a page write
 * only while it handles the player's click, so a caller passes the text still on its way
 * instead of awaiting it first: the clipboard item takes the promise within the click.
 */
export function copyText(text) {
  const clipboard = globalThis.navigator?.clipboard
  if (!clipboard) return Promise.reject(new Error('Die Zwischenablage ist nicht verfügbar'))
  if (typeof globalThis.ClipboardItem !== 'function') return Promise.resolve(text).then((value) => clipboard.writeText(value))
  const blob = Promise.resolve(text).then((value) => new Blob([value], { type: 'text/plain' }))
  return clipboard.write([new globalThis.ClipboardItem({ 'text/plain': blob })])
}
