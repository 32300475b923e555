// Pure rules of the library screen, kept apart so they can be tested without mounting it.

import { formatBytes } from '../helpers.js'

export const LAST_GAME_KEY = 'quorvel_last_game'

/** The id of the last shown game, or null when none is stored or it is not a usable id. */
export function readLastGame() {
  try {
    const text = globalThis.localStorage?.getItem(LAST_GAME_KEY)
    if (text === null || text === undefined) return null
    const id = Number(text)
    return Number.isNaN(id) || id === 0 ? null : id
  } catch {
    return null
  }
}

export function rememberLastGame(id) {
  try {
    globalThis.localStorage?.setItem(LAST_GAME_KEY, String(id))
  } catch {
    // Without storage the library simply opens on the first game next time.
  }
}

/** The amount downloaded so far as the library words it. */
export function downloadProgressText(game) {
  if (game.totalSizeBytes > 0 && game.downloadedBytes !== undefined && game.downloadedBytes !== null) {
    return `${formatBytes(game.downloadedBytes)} / ${formatBytes(game.totalSizeBytes)}`
  }
  return `${clampPercent(game.downloadProgress ?? 0)}%`
}

/** Shown percentages never exceed 100, whatever the byte counts said. */
export function clampPercent(value) {
  return Math.min(100, value)
}

/** The state line of a game in the sidebar: a text and its tone. */
export function gameStateLabel(game) {
  if (game.isDownloading) return { text: `Lädt ${downloadProgressText(game)}`, tone: 'busy' }
  if (game.hasUpdate) return { text: 'Update verfügbar', tone: 'update' }
  if (game.isInstalled) return { text: 'Installiert', tone: 'ready' }
  return { text: 'Nicht installiert', tone: 'idle' }
}

const nextFrame =
  typeof globalThis.requestAnimationFrame === 'function'
    ? (run) => globalThis.requestAnimationFrame(run)
    : (run) => setTimeout(run, 16)
const cancelFrame =
  typeof globalThis.cancelAnimationFrame === 'function'
    ? (handle) => globalThis.cancelAnimationFrame(handle)
    : (handle) => clearTimeout(handle)

/**
 * Hands `apply` at most one value per animation frame, the newest one. `flush` applies a
 * value still waiting at once, so a final state set afterwards is never overwritten.
 */
export function coalesceByFrame(apply) {
  let waiting = null
  let handle = null
  const run = () => {
    handle = null
    if (waiting === null) return
    const value = waiting
    waiting = null
    apply(value)
  }
  return {
    push(value) {
      waiting = value
      if (handle === null) handle = nextFrame(run)
    },
    flush() {
      if (handle !== null) cancelFrame(handle)
      run()
    },
  }
}
